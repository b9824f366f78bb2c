/*
 * Collects the choices of an export in a QXExportJob held by m_model; the export itself is not run
 * here. The constructor builds the pages up front, so one page's handler may touch another page's
 * widgets. On Next, validateCurrentPage moves the page's widget values into the job and may
 * refuse, nextId asks the model for the following page, and initializePage fills that page from
 * the job. The export type must therefore be stored when the "what" page is left, because the
 * target page's layout and texts depend on it.
 */
#include "dialogs/CQXPrCopyWiz.h"

#include "engine/DeviceUpload.h"
#include "model/CQXDoc.h"
#include "offline/ChmCompiler.h"
#include "platform/RemovableDrives.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Pairs a bit of the job's columnMask with its label. The table is in display order, which is not
// the order of the bits, so the bit travels with each list item instead of being derived from its
// row.
struct Column {
    int bit;
    const char* text;
};
constexpr Column kColumns[] = {{1, "URL"},         {16, "File Name"},  {32, "File Size"},  {64, "File Date"},
                               {128, "File Time"}, {2, "Page Title"}, {4, "Page Level"}, {8, "File Status"}};

// Container types of "Put files into", in the list's order.
constexpr int kContainers[] = {QX_EXPORT_ZIP, QX_EXPORT_MHT, QX_EXPORT_CHM, QX_EXPORT_URL_CACHE};

// What a copy of the downloaded files writes.
long long CopyBytes(CQXDoc* doc) {
    // Without a document or a tree root there is nothing to copy and the size is 0.
    CQXDocNode* root = doc ? doc->GetTree()->GetRoot() : nullptr;
    if (!root) return 0;
    std::int64_t bytes = 0;
    int total = 0, downloaded = 0, filtered = 0, failed = 0, incomplete = 0;
    // The call fills all of its counters, but just the byte total is used here.
    CQXDocTree::GetBranchStatistics(root, &total, &downloaded, &bytes, &filtered, &failed, &incomplete);
    return bytes;
}

// The object name is built from the number, for example dlg_221 for the welcome page.
QWizardPage* Page(const QString& title, int templateId) {
    auto* p = new QWizardPage;
    p->setTitle(title);
    p->setObjectName(QStringLiteral("dlg_%1").arg(templateId));
    return p;
}

// Returns the pointer it was given with its concrete type, so a widget can be created, named and
// assigned in one expression.
template <class W> W* Named(W* w, int id) {
    w->setObjectName(QStringLiteral("ctl_%1").arg(id));
    return w;
}

}  // namespace

CQXPrCopyWiz::CQXPrCopyWiz(QWidget* parent, CQXDoc* doc, QXExportJob job, const std::string& projectPath,
                           bool startNow)
    : QWizard(parent), m_model(std::move(job), projectPath, startNow), m_doc(doc) {
    setWindowTitle(tr("Export Project"));
    setObjectName(QStringLiteral("CQXPrCopyWiz"));
    // The page builders read the job for their initial state, which works because m_model is set
    // in the initializer list before any of them runs.
    setPage(QXExportWizardModel::kWelcome, MakeWelcomePage());
    setPage(QXExportWizardModel::kWhat, MakeWhatPage());
    setPage(QXExportWizardModel::kTarget, MakeTargetPage());
    setPage(QXExportWizardModel::kReady, MakeReadyPage());
    setPage(QXExportWizardModel::kPhoneApp, MakePhonePage());
    setPage(QXExportWizardModel::kTransfer, MakeTransferPage());
    setStartId(QXExportWizardModel::kWelcome);
    // This has to follow the page setup, because it works on the card button that MakeWhatPage
    // creates.
    SetRemovableDrive(FindRemovableDrive());
}

// Makes the card choice available only while a drive is given. It may be called again later to
// change the drive.
void CQXPrCopyWiz::SetRemovableDrive(const std::string& drive) {
    m_model.SetRemovableDrive(drive);
    QAbstractButton* card = m_kind->button(QX_EXPORT_CARD);
    card->setEnabled(!drive.empty());
    card->setToolTip(drive.empty() ? tr("No memory card or removable drive is mounted.")
                                   : QString::fromStdString(drive));
    // A disabled button would stay checked, so a preselected card export falls back to a plain
    // copy. The group is exclusive, so checking one button clears the other; the job's type
    // follows when the page is validated.
    if (drive.empty() && card->isChecked()) m_kind->button(QX_EXPORT_COPY)->setChecked(true);
}

QWizardPage* CQXPrCopyWiz::MakeWelcomePage() {
    // The labels here, like the widgets on the other pages, are created without a parent; adding
    // them to the page's layout makes the page their owner.
    QWizardPage* p = Page(tr("Welcome to Export Project Wizard."), 221);
    auto* l = new QVBoxLayout(p);
    auto* a = Named(new QLabel(tr("It will guide you through the process of exporting the project files or data.")), 1354);
    auto* b = Named(new QLabel(tr("You also have a choice to put all project related files in a Zip archive.")), 1185);
    a->setWordWrap(true);
    b->setWordWrap(true);
    l->addWidget(a);
    l->addWidget(b);
    l->addStretch();
    return p;
}

QWizardPage* CQXPrCopyWiz::MakeWhatPage() {
    QWizardPage* p = Page(tr("Please specify what you would like to export"), 222);
    auto* l = new QVBoxLayout(p);
    // The group makes the choices exclusive although one of them sits in a nested row, and its
    // button ids are the export types themselves. The ZIP id stands for the whole "Put files into"
    // choice, with the combo box naming the actual container.
    m_kind = new QButtonGroup(p);
    auto add = [&](int id, const QString& text, int type) {
        auto* r = Named(new QRadioButton(text), id);
        m_kind->addButton(r, type);
        return r;
    };
    l->addWidget(add(1448, tr("Copy files to a different Directory or Drive (CD, ZIP disk, USB drive, etc)"), QX_EXPORT_COPY));
    auto* row = new QHBoxLayout;
    row->addWidget(add(1449, tr("Put files into"), QX_EXPORT_ZIP));
    m_container = Named(new QComboBox, 1454);
    for (const char* text : {"ZIP archive", "MHT web archive", "CHM file", "IE cache"}) m_container->addItem(tr(text));
    // The browser cache has no counterpart on this system: shown, not offered.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_container->model()))
        if (QStandardItem* item = model->item(3)) item->setEnabled(false);
    row->addWidget(m_container, 1);
    l->addLayout(row);
    l->addWidget(add(1450, tr("Export files information to Text file"), QX_EXPORT_CSV));
    l->addWidget(add(1451, tr("Generate Google Sitemap file"), QX_EXPORT_SITEMAP));
    l->addWidget(add(1455, tr("Copy files to iPhone / iPod touch/ iPad"), QX_EXPORT_DEVICE));
    l->addWidget(add(1453, tr("Copy files to Card Reader (for mobile device)"), QX_EXPORT_CARD));
    m_compiler = new QLabel;
    m_compiler->setWordWrap(true);
    l->addWidget(m_compiler);
    l->addStretch();
    // Translates the job's type back into the two controls. A CHM job, for example, gives
    // container index 2 and checks the button with the ZIP id; ChosenType reverses this through
    // kContainers[2].
    const int type = m_model.Job().type;
    int containerIndex = 0;
    for (int i = 0; i < 3; ++i)
        if (kContainers[i] == type) containerIndex = i;
    m_container->setCurrentIndex(containerIndex);
    const bool container = type == QX_EXPORT_ZIP || type == QX_EXPORT_MHT || type == QX_EXPORT_CHM;
    m_kind->button(container ? QX_EXPORT_ZIP : type)->setChecked(true);
    return p;
}

int CQXPrCopyWiz::ChosenType() const {
    const int id = m_kind->checkedId();
    // A combo box without a selection reports -1, which is raised to 0 and so means ZIP. With no
    // button checked at all the type is a plain copy.
    if (id == QX_EXPORT_ZIP) return kContainers[std::max(0, m_container->currentIndex())];
    return id < 0 ? QX_EXPORT_COPY : id;
}

QWizardPage* CQXPrCopyWiz::MakeTargetPage() {
    // Holds the controls for several export types on one page; initializePage shows the groups
    // that suit the chosen type. They all exist from the start, so validation can read them even
    // while they are hidden.
    QWizardPage* p = Page(tr("Target"), 223);
    auto* l = new QVBoxLayout(p);
    m_targetHeading = Named(new QLabel, 1355);
    m_targetHeading->setWordWrap(true);
    l->addWidget(m_targetHeading);
    auto* row = new QHBoxLayout;
    m_path = Named(new QLineEdit, 1358);
    auto* browse = Named(new QPushButton(QStringLiteral("...")), 1359);
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    l->addLayout(row);
    // Whether a folder or a file is asked for is decided at the click, since the type can change
    // after the page is built. A cancelled dialog returns an empty string and leaves the typed
    // path as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = m_model.TargetIsFolder()
                                   ? QFileDialog::getExistingDirectory(this, tr("Export to Directory:"), m_path->text())
                                   : QFileDialog::getSaveFileName(this, tr("Export to File:"), m_path->text());
        if (!chosen.isEmpty()) m_path->setText(chosen);
    });
    auto* files = Named(new QGroupBox(tr("Files to Export")), 1363);
    auto* fl = new QVBoxLayout(files);
    m_withProject = Named(new QCheckBox(tr("Project files (*.qxp, *.log)")), 1130);
    m_withDownloads = Named(new QCheckBox(tr("Downloaded files")), 1131);
    fl->addWidget(m_withProject);
    fl->addWidget(m_withDownloads);
    m_filesGroup = files;
    l->addWidget(files);
    m_space = Named(new QLabel, 1383);
    l->addWidget(m_space);
    auto* zip = new QGroupBox(tr("ZIP archive"));
    auto* zl = new QVBoxLayout(zip);
    m_password = new QLineEdit;
    m_confirm = new QLineEdit;
    for (QLineEdit* e : {m_password, m_confirm}) e->setEchoMode(QLineEdit::Password);
    zl->addWidget(new QLabel(tr("Password (empty for none):")));
    zl->addWidget(m_password);
    zl->addWidget(new QLabel(tr("Confirm password:")));
    zl->addWidget(m_confirm);
    m_zipGroup = zip;
    l->addWidget(zip);
    auto* csv = new QGroupBox(tr("Text file"));
    auto* cl = new QVBoxLayout(csv);
    m_delimiter = new QComboBox;
    // The character code is kept as the item's data, 44 for the comma and 9 for the tab, so
    // validation can cast it back without looking at the translated label.
    m_delimiter->addItem(tr("Comma"), int(','));
    m_delimiter->addItem(tr("Tab"), int('\t'));
    cl->addWidget(m_delimiter);
    m_fields = new QListWidget;
    cl->addWidget(m_fields);
    m_csvGroup = csv;
    l->addWidget(csv);
    l->addStretch();
    return p;
}

QWizardPage* CQXPrCopyWiz::MakeReadyPage() {
    QWizardPage* p = Page(tr("Ready"), 224);
    auto* l = new QVBoxLayout(p);
    // Both labels stay empty until initializePage fills them, because their text depends on
    // choices made on earlier pages.
    m_readyHeading = Named(new QLabel, 1360);
    m_readyText = Named(new QLabel, 1361);
    m_readyText->setWordWrap(true);
    l->addWidget(m_readyHeading);
    l->addWidget(m_readyText);
    l->addStretch();
    return p;
}

QWizardPage* CQXPrCopyWiz::MakePhonePage() {
    QWizardPage* p = Page(tr("Please follow these steps"), 264);
    auto* l = new QVBoxLayout(p);
    auto* t = new QLabel(tr("Run the phone app on the device, let it share files, and enter the address it shows:"));
    t->setWordWrap(true);
    l->addWidget(t);
    // The address is loaded once at construction, so going back and forth through the wizard keeps
    // what was typed.
    m_address = new QLineEdit(QString::fromStdString(m_model.Job().deviceAddress));
    m_address->setPlaceholderText(QStringLiteral("http://"));
    l->addWidget(m_address);
    l->addStretch();
    return p;
}

QWizardPage* CQXPrCopyWiz::MakeTransferPage() {
    QWizardPage* p = Page(tr("File transfer options"), 266);
    auto* l = new QVBoxLayout(p);
    m_transfer = new QButtonGroup(p);
    auto* one = Named(new QRadioButton(tr("Transfer each file separately (Slower)")), 1472);
    auto* batch = Named(new QRadioButton(tr("Transfer files in Batches (Faster)")), 1473);
    // The ids 0 and 1 are what validateCurrentPage reads back: 1 means batches, and 0 is the
    // fallback when the device takes no archives.
    m_transfer->addButton(one, 0);
    m_transfer->addButton(batch, 1);
    (m_model.Job().useBatches ? batch : one)->setChecked(true);
    l->addWidget(one);
    l->addWidget(batch);
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QLabel(tr("Batch size: ")), 1416));
    m_batchSize = Named(new QComboBox, 1474);
    m_batchSize->addItem(tr("Small"), 10485760);
    m_batchSize->addItem(tr("Medium"), 20971520);
    m_batchSize->addItem(tr("Large"), 31457280);
    // The limit is matched against the item data. One that is not in the list, such as 5000, gives
    // -1 and selects Medium.
    const int at = m_batchSize->findData(static_cast<int>(m_model.Job().batchLimit));
    m_batchSize->setCurrentIndex(at < 0 ? 1 : at);
    row->addWidget(m_batchSize, 1);
    l->addLayout(row);
    l->addStretch();
    return p;
}

int CQXPrCopyWiz::nextId() const {
    const int page = currentId();
    if (page == QXExportWizardModel::kWhat) {
        // The choice on the page decides before it is stored.
        QXExportWizardModel probe = m_model;
        probe.Job().type = ChosenType();
        return probe.NextPage(page, 1);
    }
    return m_model.NextPage(page, 1);
}

void CQXPrCopyWiz::Error(const QString& text) { QMessageBox::critical(this, windowTitle(), text); }

// QWizard calls this when a page is entered by moving forward, after the page before it was
// validated, so the job is up to date here.
void CQXPrCopyWiz::initializePage(int id) {
    QXExportJob& job = m_model.Job();
    if (id == QXExportWizardModel::kTarget) {
        const int type = job.type;
        m_targetHeading->setText(type == QX_EXPORT_COPY
                                     ? tr("Please specify the directory name you want the files to be exported to.")
                                     : tr("Please specify the file name you want the project to be exported to."));
        m_path->setText(QString::fromStdString(m_model.LoadTargetPath()));
        m_filesGroup->setVisible(type == QX_EXPORT_COPY || type == QX_EXPORT_ZIP);
        // The space line is for the card export alone: it sets the free bytes at the target path
        // against the size of the downloaded files.
        m_space->setVisible(type == QX_EXPORT_CARD);
        if (type == QX_EXPORT_CARD)
            m_space->setText(QString::fromStdString(QXExportWizardModel::SpaceText(
                FreeBytesAt(m_model.LoadTargetPath()), CopyBytes(m_doc))));
        m_zipGroup->setVisible(type == QX_EXPORT_ZIP);
        m_csvGroup->setVisible(type == QX_EXPORT_CSV);
        m_withProject->setChecked(job.includeProject != 0);
        m_withDownloads->setChecked(job.includeDownloads != 0);
        m_password->setText(QString::fromStdString(job.password));
        // The confirmation starts empty even when the job already carries a password, so the
        // repeat passed to SaveTargetPath has been typed on this visit.
        m_confirm->clear();
        // Any delimiter other than a tab is shown as Comma.
        m_delimiter->setCurrentIndex(job.delimiter == '\t' ? 1 : 0);
        // The page can be entered repeatedly, so the old rows are removed before the columns are
        // added again.
        m_fields->clear();
        for (const Column& c : kColumns) {
            auto* item = new QListWidgetItem(tr(c.text), m_fields);
            item->setData(Qt::UserRole, c.bit);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // A mask of 49, which is 1 + 16 + 32, ticks URL, File Name and File Size and leaves
            // the others clear.
            item->setCheckState((job.columnMask & c.bit) ? Qt::Checked : Qt::Unchecked);
        }
    } else if (id == QXExportWizardModel::kReady) {
        m_readyHeading->setText(QString::fromStdString(m_model.ReadyHeading()));
        m_readyText->setText(QString::fromStdString(m_model.ReadyText()));
    }
    // The base class passes the call on to the page's own initializePage.
    QWizard::initializePage(id);
}

// Stores the current page's values in the job; returning false keeps the wizard on that page.
bool CQXPrCopyWiz::validateCurrentPage() {
    QXExportJob& job = m_model.Job();
    switch (currentId()) {
    case QXExportWizardModel::kWhat:
        // The type is stored before the checks, so it stays in the job even if the page is then
        // refused; the next attempt overwrites it.
        job.type = ChosenType();
        if (!QXExportWizardModel::IsOffered(job.type)) return false;
        if (job.type == QX_EXPORT_CHM) {
            // The compiler is looked for as soon as CHM is chosen, so a missing one is reported
            // before the user fills in the remaining pages.
            const std::string compiler = FindHtmlHelpCompiler();
            if (compiler.empty()) {
                Error(tr("The CHM compiler chmcmd was not found (install the package fp-utils)."));
                return false;
            }
            m_compiler->setText(tr("CHM compiler: %1").arg(QString::fromStdString(compiler)));
        }
        return true;
    case QXExportWizardModel::kTarget: {
        job.includeProject = m_withProject->isChecked() ? 1 : 0;
        job.includeDownloads = m_withDownloads->isChecked() ? 1 : 0;
        job.delimiter = static_cast<char>(m_delimiter->currentData().toInt());
        int mask = 0;
        for (int i = 0; i < m_fields->count(); ++i)
            if (m_fields->item(i)->checkState() == Qt::Checked) mask |= m_fields->item(i)->data(Qt::UserRole).toInt();
        // For other types the column list is hidden, and the job keeps the mask it came with.
        if (job.type == QX_EXPORT_CSV) job.columnMask = mask;
        // The model checks the path and both passwords and answers with an error text; an empty
        // one means that they were accepted.
        const std::string error = m_model.SaveTargetPath(m_path->text().trimmed().toStdString(),
                                                         m_password->text().toStdString(),
                                                         m_confirm->text().toStdString());
        if (!error.empty()) {
            Error(QString::fromStdString(error));
            return false;
        }
        return true;
    }
    case QXExportWizardModel::kPhoneApp: {
        job.deviceAddress = m_address->text().trimmed().toStdString();
        bool uploads = false, zips = false;
        // A missing document skips the query and ends in the same message as a device that does
        // not answer. The query also reports whether the device accepts uploads and whether it
        // takes archives.
        if (!m_doc || !QueryDeviceUploadStatus(m_doc, job.deviceAddress, uploads, zips)) {
            Error(tr("Cannot connect to the phone app. Make sure that it is running, that it shares files and that "
                     "its address was entered correctly."));
            return false;
        }
        if (!uploads) {
            Error(tr("The installed version of the phone app does not accept project uploads; please get its "
                     "latest version."));
            return false;
        }
        // Without archive support the selection moves to separate files before batches are
        // disabled, so the transfer page never opens on a disabled choice. A later device that
        // supports archives enables the button again.
        if (!zips) m_transfer->button(0)->setChecked(true);
        m_transfer->button(1)->setEnabled(zips);
        return true;
    }
    case QXExportWizardModel::kTransfer:
        job.useBatches = m_transfer->checkedId() == 1 ? 1 : 0;
        // The limit is stored even when separate transfer is chosen, so the selected size is kept
        // in the job.
        job.batchLimit = m_batchSize->currentData().toInt();
        return true;
    default:
        return true;
    }
}
