/*
 * Edits the project title, the folder and either one address or a list of start URLs. m_model
 * holds the list and m_urls displays it. Text typed into a row reaches the model through
 * SyncFromWidget, while adding, removing or moving changes the model and then redraws with
 * ShowList. Handlers therefore sync first, change the model second and show last. What is enabled
 * follows from the chosen radio, the running flag, the current row and the clipboard.
 */
#include "dialogs/CQXPrjPage1.h"

#include "dialogs/QXDialogControls.h"
#include "dialogs/QXImport.h"
#include "platform/AppServices.h"

#include <QLabel>
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
struct ListCmd { int id; const char* tip; const char* icon; };
// The row number is also the index into m_cmd: the connections in the constructor and the on[]
// array in UpdateToolbar use the same order, so moving a row here means changing both.
constexpr ListCmd kCmds[7] = {
    {32842, "Add URL to the list", "list-add"},
    {32843, "Import URLs", "document-import"},
    {32877, "Paste URLs from Clipboard", "edit-paste"},
    {32844, "Edit URL", "document-edit"},
    {32845, "Delete URL from the list", "list-remove"},
    {32878, "Move the URL up", "go-up"},
    {32879, "Move the URL down", "go-down"},
};
} // namespace

CQXPrjPage1::CQXPrjPage1(QWidget* parent) : CQXPrjPage(144, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* project = new QGroupBox(tr("Project"), this);
    auto* pf = new QFormLayout(project);
    m_title = QXEdit(project, 1035);
    pf->addRow(tr("Title:"), m_title);
    auto* folderRow = new QHBoxLayout;
    m_folder = QXEdit(project, 1049);
    folderRow->addWidget(m_folder, 1);
    QPushButton* browse = QXButton(project, 1032, tr("..."));
    folderRow->addWidget(browse);
    pf->addRow(tr("Save in Directory:"), folderRow);
    col->addWidget(project);

    auto* site = new QGroupBox(tr("Web site"), this);
    auto* sl = new QVBoxLayout(site);
    m_single = QXRadio(site, 1030, tr("Download this Web site"));
    m_list = QXRadio(site, 1031, tr("Download a list of URLs"));
    sl->addWidget(m_single);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(QXText(site, 1224, tr("URL:")));
    m_address = new QComboBox(site);
    m_address->setObjectName(QStringLiteral("ctl_1046"));
    m_address->setEditable(true);
    urlRow->addWidget(m_address, 1);
    m_import = new QToolButton(site);
    m_import->setObjectName(QStringLiteral("ctl_1033"));
    m_import->setText(tr(">>"));
    urlRow->addWidget(m_import);
    sl->addLayout(urlRow);
    sl->addWidget(m_list);
    auto* bar = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        m_cmd[i] = new QToolButton(site);
        m_cmd[i]->setObjectName(QStringLiteral("ctl_%1").arg(kCmds[i].id));
        m_cmd[i]->setToolTip(tr(kCmds[i].tip));
        m_cmd[i]->setIcon(QIcon::fromTheme(QLatin1String(kCmds[i].icon)));
        // An icon theme may lack the named icon; the button then shows the first letter of its
        // tip, "A" for the add button.
        if (m_cmd[i]->icon().isNull())
            m_cmd[i]->setText(tr(kCmds[i].tip).left(1));
        bar->addWidget(m_cmd[i]);
    }
    bar->addStretch();
    sl->addLayout(bar);
    m_urls = new QListWidget(site);
    m_urls->setObjectName(QStringLiteral("ctl_1335"));
    m_urls->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    sl->addWidget(m_urls, 1);
    col->addWidget(site, 1);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Save in Directory"),
                                                              QString::fromStdString(GetOptLastFilesDir()));
        if (dir.isEmpty())
            return;
        m_folder->setText(dir);
        SetOptLastFilesDir(dir.toStdString());
    });
    // Watching one radio is enough: both sit in the same group box and exclude each other, so
    // choosing the list toggles this one off.
    connect(m_single, &QRadioButton::toggled, this, [this] { ApplyModeRule(); });
    connect(m_urls, &QListWidget::currentRowChanged, this, [this] { UpdateToolbar(); });
    // Copies a finished in-place edit to the model. ShowList blocks the widget's signals, so its
    // own filling does not come back through here.
    connect(m_urls, &QListWidget::itemChanged, this, [this] { SyncFromWidget(); });
    auto importMenu = [this](QWidget*) {
        QMenu menu(this);
        BuildImportMenu(menu);
        if (const int command = TrackMenuAtCursor(this, menu))
            ImportInto(command);
    };
    connect(m_import, &QToolButton::clicked, this, [this, importMenu] { importMenu(m_import); });
    connect(m_cmd[1], &QToolButton::clicked, this, [this, importMenu] { importMenu(m_cmd[1]); });
    connect(m_cmd[0], &QToolButton::clicked, this, [this] {
        SyncFromWidget();
        if (!m_model.Insert(std::string())) {
            QMessageBox::critical(this, tr("Quarrydex"), tr(QXUrlList::kLimitMessage));
            return;
        }
        // The rebuild must come before editItem: it creates the new row's item and makes the last
        // row current, and that item is then opened for typing.
        ShowList(static_cast<int>(m_model.entries.size()) - 1);
        m_urls->editItem(m_urls->currentItem());
    });
    connect(m_cmd[2], &QToolButton::clicked, this,
            [this] { PasteUrls(QApplication::clipboard()->text()); });
    connect(m_cmd[3], &QToolButton::clicked, this, [this] {
        if (m_urls->currentItem())
            m_urls->editItem(m_urls->currentItem());
    });
    connect(m_cmd[4], &QToolButton::clicked, this, [this] {
        SyncFromWidget();
        // The row is -1 when nothing is selected. Remove returns the row to select afterwards, and
        // ShowList ignores a row that is out of range.
        ShowList(m_model.Remove(m_urls->currentRow()));
    });
    connect(m_cmd[5], &QToolButton::clicked, this, [this] {
        SyncFromWidget();
        const int s = m_urls->currentRow();
        // When the move is refused the model is unchanged, so the list is not rebuilt and the
        // selection stays.
        if (m_model.MoveUp(s))
            ShowList(s - 1);
    });
    connect(m_cmd[6], &QToolButton::clicked, this, [this] {
        SyncFromWidget();
        const int s = m_urls->currentRow();
        if (m_model.MoveDown(s))
            ShowList(s + 1);
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateToolbar(); });
}

void CQXPrjPage1::Load(const QXSettingsForm& f)
{
    m_title->setText(QString::fromStdString(f.title));
    m_folder->setText(QString::fromStdString(f.folder));
    m_address->setEditText(QString::fromStdString(f.address));
    // The count is forced into 1..kMax before it is used as an offset. A urlCount of 0 thus loads
    // f.urls[0] as the single entry, and a count above kMax is cut to kMax.
    m_model.entries.assign(f.urls.begin(), f.urls.begin() + std::clamp(f.urlCount, 1, QXUrlList::kMax));
    (f.singleSite ? m_single : m_list)->setChecked(true);
    ShowList(m_model.entries.empty() ? -1 : 0);
    // Called directly because setChecked emits no toggled signal when the radio already has that
    // state.
    ApplyModeRule();
}

bool CQXPrjPage1::Store(QXSettingsForm& f)
{
    // Takes over row texts first, so the model is current before it is written. This page has no
    // numeric field and always returns true.
    SyncFromWidget();
    f.title = m_title->text().toStdString();
    f.folder = m_folder->text().trimmed().toStdString();
    f.address = m_address->currentText().trimmed().toStdString();
    f.singleSite = m_single->isChecked() ? 1 : 0;
    f.urlCount = std::clamp(static_cast<int>(m_model.entries.size()), 1, QXUrlList::kMax);
    // Writes every slot, not just the used ones: with 3 entries, slots 0 to 2 get URLs and the
    // rest are emptied, so a shortened list leaves no old addresses behind.
    for (int i = 0; i < kQXMaxStartUrls; ++i)
        f.urls[static_cast<std::size_t>(i)] =
            i < static_cast<int>(m_model.entries.size()) ? m_model.entries[static_cast<std::size_t>(i)] : std::string();
    return true;
}

void CQXPrjPage1::SetDownloadRunning(bool running)
{
    // The base stores the flag first, because ApplyModeRule below reads m_running.
    CQXPrjPage::SetDownloadRunning(running);
    m_title->setEnabled(!running);
    m_folder->setEnabled(!running);
    m_single->setEnabled(!running);
    m_list->setEnabled(!running);
    ApplyModeRule();
}

void CQXPrjPage1::PasteUrls(const QString& text)
{
    SyncFromWidget();
    // Paste returns how many lines did not fit. The accepted ones are displayed before the
    // messages appear.
    const int refused = m_model.Paste(text.toStdString());
    ShowList(static_cast<int>(m_model.entries.size()) - 1);
    for (int i = 0; i < refused; ++i)
        QMessageBox::critical(this, tr("Quarrydex"), tr(QXUrlList::kLimitMessage));
}

void CQXPrjPage1::ApplyModeRule()
{
    // The address with its import button and the URL list are alternatives: one side is enabled at
    // a time, and neither while a download runs.
    const bool single = m_single->isChecked();
    m_address->setEnabled(single && !m_running);
    m_import->setEnabled(single && !m_running);
    m_urls->setEnabled(!single && !m_running);
    UpdateToolbar();
}

void CQXPrjPage1::UpdateToolbar()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // The count and current row come from the widget, so rebuild it before calling this. Without
    // mime data from the clipboard, paste is treated as having no text.
    const auto e = QXUrlList::Enabled(m_list->isChecked(), m_running, m_urls->count(), m_urls->currentRow(),
                                      mime && mime->hasText());
    const bool on[7] = {e.add, e.import, e.paste, e.edit, e.remove, e.up, e.down};
    for (int i = 0; i < 7; ++i)
        m_cmd[i]->setEnabled(on[i]);
}

void CQXPrjPage1::SyncFromWidget()
{
    // Row i of the widget stands for entry i of the model. If the counts differ that pairing does
    // not hold, and copying by index could overwrite the wrong entries, so nothing is copied.
    if (m_urls->count() != static_cast<int>(m_model.entries.size()))
        return;
    for (int i = 0; i < m_urls->count(); ++i)
        m_model.entries[static_cast<std::size_t>(i)] = m_urls->item(i)->text().trimmed().toStdString();
}

void CQXPrjPage1::ShowList(int select)
{
    // Clearing and filling would otherwise emit row and item changes while the widget is half
    // built. As the signals are blocked, the toolbar is updated by hand at the end.
    const QSignalBlocker block(m_urls);
    m_urls->clear();
    for (const std::string& url : m_model.entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(url), m_urls);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (select >= 0 && select < m_urls->count())
        m_urls->setCurrentRow(select);
    UpdateToolbar();
}

void CQXPrjPage1::ImportInto(int command)
{
    QString address;
    // A cancelled command or an empty address leaves both the address field and the list alone.
    if (!RunImportCommand(command, this, address) || address.isEmpty())
        return;
    const std::string url = address.toStdString();
    // In single-site mode the import replaces the address; in list mode it is inserted as an
    // entry, or the limit message is shown when the list is full.
    if (m_single->isChecked()) {
        m_address->setEditText(QString::fromStdString(url));
        return;
    }
    SyncFromWidget();
    if (!m_model.Insert(url))
        QMessageBox::critical(this, tr("Quarrydex"), tr(QXUrlList::kLimitMessage));
    ShowList(static_cast<int>(m_model.entries.size()) - 1);
}
