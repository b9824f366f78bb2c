/*
 * Lists skin files beside a built-in entry and shows a picture of the current row. Load builds
 * m_choice and fills the list in the same order, so a row number serves as an index for both
 * ShowPreview and Store. Store also compares the row with m_loadedRow to tell a new choice from an
 * untouched one.
 */
#include "dialogs/CQXOptPage5.h"

#include "dialogs/QXDialogControls.h"
#include "views/CQXLogoBmp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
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
    auto* row = new QHBoxLayout;
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("ctl_1381"));
    row->addWidget(m_list, 1);
    m_preview = new CQXLogoBmp(group);
    m_preview->setObjectName(QStringLiteral("ctl_1382"));
    row->addWidget(m_preview, 0, Qt::AlignTop | Qt::AlignHCenter);
    gl->addLayout(row, 1);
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
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int r) { ShowPreview(r); });
}

void CQXOptPage5::Load(const QXOptionsForm& f)
{
    const std::vector<std::string> files =
        Services().skinFiles ? Services().skinFiles() : std::vector<std::string>{};
    m_choice = MakeFileChoice(files, "Classic", f.v.UseSkinFile != 0, f.v.SkinFile, false);
    // Clearing and filling the list changes the current row, and each change would load a preview.
    // The signals are held back for that time, which is why ShowPreview is called directly at the
    // end.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const auto& item : m_choice.items)
        m_list->addItem(QString::fromStdString(item.shown));
    m_list->setCurrentRow(m_choice.selection);
    m_loadedRow = m_choice.selection;
    ShowPreview(m_choice.selection);
}

void CQXOptPage5::ShowPreview(int row)
{
    // The row is -1 when nothing is selected, so it is checked against both ends before it is used
    // as an index.
    const std::string file =
        row >= 0 && row < static_cast<int>(m_choice.items.size()) ? m_choice.items[static_cast<std::size_t>(row)].file
                                                                  : std::string();
    QImage picture;
    if (!file.empty() && Services().skinPreview)
        picture = Services().skinPreview(file);
    // Reached with no file name, no preview service or a picture that could not be had. The
    // program's icon stands in, drawn for the screen's pixel ratio so that it stays sharp.
    if (picture.isNull()) {
        const qreal dpr = devicePixelRatioF();
        picture = QIcon(QStringLiteral(":/qx/icons/quarrydex.svg")).pixmap(QSize(96, 96), dpr).toImage();
    }
    m_preview->SetBitmap(picture, false);
}

bool CQXOptPage5::Store(QXOptionsForm& f)
{
    const int row = m_list->currentRow();
    std::tie(f.v.UseSkinFile, f.v.SkinFile) = ReadFileChoice(m_choice, row);
    // A newly chosen skin file takes the place of the theme.
    if (row != m_loadedRow && f.v.UseSkinFile) {
        // With row 0 loaded and a file in row 2 chosen, both theme fields become 0. If the loaded
        // row is still current, they are left alone.
        f.v.SkinType = 0;
        f.v.SkinStyle = 0;
    }
    return true;
}
