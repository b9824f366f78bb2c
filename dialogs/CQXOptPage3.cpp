/*
 * Offers a choice among the language files reported by a service and the built-in entry. Load
 * turns the file names and the stored setting into m_choice and shows its items in the same order.
 * Store passes the selected row back through m_choice to get the two form fields, so the list must
 * not be sorted or changed in between.
 */
#include "dialogs/CQXOptPage3.h"

#include "dialogs/QXDialogControls.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CQXOptPage3::CQXOptPage3(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(209, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Choose the Language"), this);
    group->setObjectName(QStringLiteral("ctl_1255"));
    auto* gl = new QVBoxLayout(group);
    m_list = new QComboBox(group);
    m_list->setObjectName(QStringLiteral("ctl_1256"));
    gl->addWidget(m_list);
    auto* visit = new QHBoxLayout;
    visit->addWidget(QXText(group, 1387, tr("Please visit")));
    // The "#" target is only there to make the text clickable. The activation is caught below, and
    // OpenLink gets a number instead of an address.
    QLabel* link = QXText(group, 1389, QStringLiteral("<a href=\"#\">%1</a>").arg(tr("Quarrydex web site")));
    link->setTextFormat(Qt::RichText);
    link->setWordWrap(false);
    visit->addWidget(link);
    visit->addWidget(QXText(group, 1388, tr("for more languages support.")));
    visit->addStretch();
    gl->addLayout(visit);
    auto* line = new QFrame(group);
    line->setObjectName(QStringLiteral("ctl_1263"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gl->addWidget(line);
    gl->addWidget(QXText(group, 1258, tr("To add a new language:")));
    gl->addWidget(QXText(group, 1259, tr("- Download the Quarrydex language file")));
    gl->addWidget(QXText(group, 1260, tr("- Copy it to your Quarrydex directory")));
    gl->addWidget(QXText(group, 1261, QStringLiteral("(%1)").arg(QString::fromStdString(GetProgramDir()))));
    gl->addWidget(QXText(group, 1262, tr("- Open this window again and choose the language")));
    col->addWidget(group);
    col->addStretch();
    connect(link, &QLabel::linkActivated, this, [this] { OpenLink(65204); });
}

void CQXOptPage3::Load(const QXOptionsForm& f)
{
    // With no languageFiles service the list of files is empty, and only what MakeFileChoice adds
    // itself can be shown.
    const std::vector<std::string> files =
        Services().languageFiles ? Services().languageFiles() : std::vector<std::string>{};
    m_choice = MakeFileChoice(files, "English", f.v.UseLngFile != 0, f.v.LngFile, false);
    m_list->clear();
    for (const auto& item : m_choice.items)
        m_list->addItem(QString::fromStdString(item.shown));
    // The selection is an index into m_choice.items, so it is valid only after the loop has added
    // them all.
    m_list->setCurrentIndex(m_choice.selection);
}

bool CQXOptPage3::Store(QXOptionsForm& f)
{
    // One lookup sets both fields together, so the use-a-file switch and the file name cannot come
    // from different rows.
    std::tie(f.v.UseLngFile, f.v.LngFile) = ReadFileChoice(m_choice, m_list->currentIndex());
    return true;
}

void CQXOptPage3::EnableControls(int locked)
{
    CQXOptPage::EnableControls(locked);
    m_list->setEnabled(!locked);
}
