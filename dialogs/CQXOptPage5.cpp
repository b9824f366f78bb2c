#include "dialogs/CQXOptPage5.h"

#include "dialogs/QXDialogControls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CQXOptPage5::CQXOptPage5(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(237, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Choose the Skin"), this);
    group->setObjectName(QStringLiteral("ctl_1380"));
    auto* gl = new QVBoxLayout(group);
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("ctl_1381"));
    gl->addWidget(m_list);
    auto* more = new QHBoxLayout;
    QLabel* link = QXText(group, 1384, QStringLiteral("<a href=\"#\">%1</a>").arg(tr("Click here")));
    link->setTextFormat(Qt::RichText);
    link->setWordWrap(false);
    more->addWidget(link);
    more->addWidget(QXText(group, 1387, tr("to Download more Skins")));
    more->addStretch();
    gl->addLayout(more);
    col->addWidget(group);
    connect(link, &QLabel::linkActivated, this, [this] { OpenLink(65203); });
}

void CQXOptPage5::Load(const QXOptionsForm& f)
{
    const std::vector<std::string> files =
        Services().skinFiles ? Services().skinFiles() : std::vector<std::string>{};
    m_choice = MakeFileChoice(files, "Classic", f.v.UseSkinFile != 0, f.v.SkinFile, false);
    m_list->clear();
    for (const auto& item : m_choice.items)
        m_list->addItem(QString::fromStdString(item.shown));
    m_list->setCurrentRow(m_choice.selection);
}

bool CQXOptPage5::Store(QXOptionsForm& f)
{
    std::tie(f.v.UseSkinFile, f.v.SkinFile) = ReadFileChoice(m_choice, m_list->currentRow());
    return true;
}
