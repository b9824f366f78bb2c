// The document's exports: the launcher and its thread, the export file
// names, the copy to a folder, the ZIP archive and the file-writing types.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/DownloadFolder.h"
#include "model/QXDownloadStatus.h"
#include "model/StoredForms.h"
#include "offline/CQXExport.h"
#include "offline/ConvertLinksUi.h"
#include "offline/ExportJob.h"
#include "offline/QXExportProgress.h"
#include "platform/AppServices.h"
#include "platform/QXZipArchive.h"

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fallback used while no interface is registered. A null progress channel makes StartExportThread
// skip the steps that need a dialog, and ShowError drops its text, so failures are visible only
// where the code also writes a log entry.
class HeadlessExportUi final : public QXExportUi {
public:
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string&, int, int) override { return nullptr; }
    void SetMainWindowEnabled(bool) override {}
    void SetWaitCursor(bool) override {}
    void ShowError(const std::string&) override {}
};

// Not owned here. The export thread reads it through GetExportUi, hence the atomic, but that
// covers the pointer only: a registered object must stay alive until any running export has
// finished with it.
std::atomic<QXExportUi*> g_exportUi{nullptr};

// stat follows symbolic links, so a link to a regular file passes. Folders, empty paths and
// missing files give false.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Keeps the trailing slash so that a file name can be appended directly: "/a/b/c.txt" gives
// "/a/b/". A bare file name gives an empty string.
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty folder stays empty; adding a slash would turn it into the root folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The same file or folder, symbolic links resolved.
bool SamePlace(const std::string& a, const std::string& b) {
    // The comparison needs existing files, so a target that has not been written yet counts as a
    // different place and the copy goes ahead.
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Copies through a temporary file beside the target and a rename.
bool CopyFileOver(const std::string& from, const std::string& to) {
    // The temporary file sits in the target's own folder so that the rename stays on one file
    // system and replaces the target in one step. Until then an older target keeps its full
    // content. The process id keeps two running programs from sharing a temporary file.
    const std::string temp = to + ".qxpart" + std::to_string(::getpid());
    std::error_code ec;
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        return false;
    }
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

QXExportUi& GetExportUi() {
    static HeadlessExportUi headless;
    QXExportUi* ui = g_exportUi.load();
    return ui ? *ui : headless;
}

void SetExportUi(QXExportUi* ui) { g_exportUi.store(ui); }

// Mirror of SetExportChoices. A field added to one of them belongs in the other too, or the
// wizard's choice is lost between stored settings and job.
QXExportJob CQXDoc::GetExportChoices() const {
    const QXProjectSettings& s = m_settings;
    QXExportJob j;
    j.target = s.exportFolder;
    j.includeProject = s.exportProject;
    j.includeDownloads = s.exportDownloads;
    j.password = s.exportPassword;
    j.type = s.exportTarget;
    j.fileTypeMask = s.deviceFileTypes;
    j.device1 = s.deviceOptionA;
    j.device2 = s.deviceOptionB;
    j.device3 = s.deviceOptionC;
    j.delimiter = s.delimiter;
    j.columnMask = s.nodeExportInfo;
    j.deviceAddress = s.deviceText;
    j.useBatches = s.intermediateArchives;
    j.batchLimit = s.archiveSize;
    return j;
}

void CQXDoc::SetExportChoices(const QXExportJob& j) {
    QXProjectSettings& s = m_settings;
    s.exportFolder = j.target;
    s.exportProject = j.includeProject;
    s.exportDownloads = j.includeDownloads;
    s.exportPassword = j.password;
    s.exportTarget = j.type;
    s.deviceFileTypes = j.fileTypeMask;
    s.deviceOptionA = j.device1;
    s.deviceOptionB = j.device2;
    s.deviceOptionC = j.device3;
    s.delimiter = j.delimiter;
    s.nodeExportInfo = j.columnMask;
    s.deviceText = j.deviceAddress;
    s.intermediateArchives = j.useBatches;
    s.archiveSize = static_cast<int>(j.batchLimit);
}

// Returns 0 when the wizard is cancelled. With startNow zero the choices are only stored and 1 is
// returned; otherwise the result says whether the thread started, not whether the export
// succeeded.
int CQXDoc::OnExportProject(int startNow) {
    QXExportJob job = GetExportChoices();
    if (!GetExportUi().RunWizard(this, job, startNow != 0)) return 0;
    // The copy must be taken before SetExportChoices overwrites the settings. The comparison then
    // leaves the document unmodified when the wizard changed nothing.
    const QXProjectSettings before = m_settings;
    SetExportChoices(job);
    if (!AreSettingsEqual(&before, &m_settings)) {
        ApplySettingsChange(&before, &m_settings);
        SetModified(1);
    }
    // For a ZIP the target is the archive's file path, not a folder, so it is not remembered as
    // the last copy folder.
    if (job.type != QX_EXPORT_ZIP && !job.target.empty()) SetOptLastCopyDir(job.target);
    if (!startNow) return 1;
    return StartExportThread(job, false);
}

int CQXDoc::CountExportTotal() {
    int n = 0;
    if (CQXDocNode* root = m_tree.GetRoot()) {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        CQXDocTree::NumberNodesWithFiles(root, n);
    }
    // At least 1, even for an empty tree, so the progress range is never zero.
    return n < 1 ? 1 : n;
}

std::string CQXDoc::GetExportFileName(int type, bool keepFolder) const {
    std::string name = keepFolder ? m_projectPath : NameOfPath(m_projectPath);
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // Only a dot after the last slash starts an extension. "/a/b.d/site" stays whole, while
    // "site.v2.qx" is cut to "site.v2" and becomes "site.v2.txt" for QX_EXPORT_CSV.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    switch (type) {
    case QX_EXPORT_ZIP: return name + ".zip";
    case QX_EXPORT_MHT: return name + ".mht";
    case QX_EXPORT_CHM: return name + ".chm";
    case QX_EXPORT_CSV: return name + ".txt";
    case QX_EXPORT_SITEMAP: return name + ".xml";
    default: return name;
    }
}

std::string CQXDoc::GetExportBaseFolder() const {
    std::string folder = ExpandPathMacros(m_settings.downloadFolder);
    if (folder.empty()) return {};
    std::error_code ec;
    // A relative folder is resolved against the process's working directory. If that fails the
    // path is empty, WithSlash keeps it empty and ExportNameOf skips it.
    if (folder[0] != '/') folder = fs::absolute(folder, ec).string();
    return WithSlash(folder);
}

// Names a file by its path below the project's folder or, failing that, below the download folder,
// so subfolders survive the export. CopyProjectTo and ExportZip both use it and therefore lay
// files out alike.
std::string CQXDoc::ExportNameOf(const std::string& localPath) const {
    for (const std::string& base : {FolderOfPath(m_projectPath), GetExportBaseFolder()}) {
        if (base.empty()) continue;
        const std::string rel = MakeRelativePath(localPath, base);
        // A relative path that is absolute or climbs out, such as "../x/a.gif", does not lie below
        // this base, so the next base is tried.
        if (!rel.empty() && rel[0] != '/' && rel.compare(0, 3, "../") != 0) {
            const std::string name = QXZipArchive::EntryNameOf(rel);
            if (!name.empty()) return name;
        }
    }
    return QXZipArchive::EntryNameOf(localPath);
}

int CQXDoc::StartExportThread(const QXExportJob& job, bool wait) {
    if (!m_tree.GetRoot()) return 0;
    int idle = 0;
    // Only one caller can move the flag from 0 to 1. It is claimed before the dialog opens and the
    // old thread is joined, so a second request returns 0 without disturbing the running export.
    if (!m_exportActive.compare_exchange_strong(idle, 1)) {
        WriteLogEntry(4, LoadUiString(IDS_QX_EXPORT_BUSY));
        if (!wait) GetExportUi().ShowError(LoadUiString(IDS_QX_EXPORT_BUSY));
        return 0;
    }
    const int total = CountExportTotal();
    std::shared_ptr<QXFrameChannel> dialog;
    // A waiting caller gets no dialog. The doubled range for QX_EXPORT_CHM must match the doubled
    // total that RunExport passes on.
    if (!wait)
        dialog = GetExportUi().OpenProgress(LoadUiString(IDS_QX_EXPORTING_PROJECT), 0,
                                            job.type == QX_EXPORT_CHM ? 2 * total : total);
    // The earlier thread cleared the active flag as its last step.
    if (m_exportThread.joinable()) m_exportThread.join();
    // Job, dialog and total are captured by value because this function may return long before the
    // thread ends. The document itself is only borrowed and must outlive the thread; WaitForExport
    // is the way to make sure of that.
    m_exportThread = std::thread([this, job, dialog, total] {
        QXExportUi& ui = GetExportUi();
        if (dialog) ui.SetMainWindowEnabled(false);
        ui.SetWaitCursor(true);
        m_exporting.store(1);
        QXExportProgress progress(this, dialog.get());
        const int result = RunExport(job, &progress, total);
        ui.SetWaitCursor(false);
        m_exporting.store(0);
        if (dialog) {
            ui.SetMainWindowEnabled(true);
            dialog->Send(WM_QX_PROGRESS_CLOSE, 0, 0);
        }
        // The result is stored before the active flag is cleared, so whoever sees the flag at 0
        // also finds this run's result.
        m_lastExportResult.store(result);
        m_exportActive.store(0);
        ui.ExportEnded(result);
    });
    if (wait) m_exportThread.join();
    return 1;
}

void CQXDoc::WaitForExport() {
    // A thread cannot join itself, so a call from the export thread returns at once.
    if (m_exportThread.joinable() && m_exportThread.get_id() != std::this_thread::get_id()) m_exportThread.join();
}

bool CQXDoc::HasExportTarget() const {
    const QXExportJob job = GetExportChoices();
    return job.type == QX_EXPORT_DEVICE ? !job.deviceAddress.empty() : !job.target.empty();
}

// Runs the stored export without a dialog and blocks until it ends. Returns 1 only if the thread
// started and the export itself reported 1.
int CQXDoc::RunExportAfterDownload() {
    const QXExportJob job = GetExportChoices();
    if (!HasExportTarget()) return 0;
    SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, LoadUiString(IDS_QX_EXPORTING), {}, {}, QXDS_NO_ROW, 0, 0, true);
    if (!StartExportThread(job, true)) return 0;
    return GetLastExportResult() == 1 ? 1 : 0;
}

int CQXDoc::RunExport(const QXExportJob& job, QXExportProgress* progress, int total) {
    int result = 0;
    switch (job.type) {
    case QX_EXPORT_ZIP:
        result = ExportZip(job.target, job.password, job.includeProject, job.includeDownloads, total, progress);
        break;
    case QX_EXPORT_MHT:
    case QX_EXPORT_CHM:
    case QX_EXPORT_CSV:
    case QX_EXPORT_SITEMAP:
        result = ExportFileOfType(job.type, job.target, job, job.type == QX_EXPORT_CHM ? 2 * total : total, progress);
        break;
    case QX_EXPORT_URL_CACHE:
        // No browser on Linux keeps a URL cache that others may fill.
        WriteLogEntry(4, LoadUiString(IDS_QX_URL_CACHE_MISSING));
        result = 0;
        break;
    case QX_EXPORT_DEVICE:
        result = UploadProjectToDevice(job, total, progress);
        break;
    case QX_EXPORT_CARD:
        // A handheld reads the pages only.
        result = CopyProjectTo(job.target, 0, 1, total, progress);
        break;
    default:
        result = CopyProjectTo(job.target, job.includeProject, job.includeDownloads, total, progress);
        break;
    }
    // A stop by the user is not logged as a failure, though the result is still returned as it
    // came.
    const bool stopped = progress && progress->WasStopped();
    if (!result && !stopped) WriteLogEntry(4, LoadUiString(IDS_QX_EXPORT_FAILED));
    return result;
}

int CQXDoc::ExportFileOfType(int type, const std::string& folder, const QXExportJob& job, int total,
                             QXExportProgress* progress) {
    const std::string name = GetExportFileName(type, false);
    if (folder.empty() || name.empty()) return 0;
    const std::string path = WithSlash(folder) + name;
    CreateDirectoryPath(folder);
    CQXExport exporter;
    int result = 0;
    switch (type) {
    case QX_EXPORT_MHT: result = exporter.ExportMht(path, this, total, progress); break;
    case QX_EXPORT_CHM: result = exporter.ExportChm(path, this, total, progress); break;
    case QX_EXPORT_CSV: result = exporter.ExportCsv(path, this, total, job.delimiter, job.columnMask, progress); break;
    case QX_EXPORT_SITEMAP: result = exporter.ExportSitemap(path, this, total, progress); break;
    default: break;
    }
    if (!result && progress && progress->Dialog() && !progress->WasStopped())
        GetExportUi().ShowError(LoadUiString(IDS_QX_EXPORT_FAILED));
    return result;
}

int CQXDoc::CopyProjectTo(const std::string& folderIn, int withProject, int withDownloads, int total,
                          QXExportProgress* progress) {
    if (folderIn.empty()) return 0;
    CreateDirectoryPath(folderIn);
    const std::string folder = WithSlash(folderIn);
    // Logs the message and returns 0. With always set the message is also shown without a dialog,
    // as for project file errors; otherwise it needs an open dialog that was not stopped.
    auto fail = [&](int stringId, bool always) {
        if (always || (progress && progress->Dialog() && !progress->WasStopped()))
            GetExportUi().ShowError(LoadUiString(stringId));
        WriteLogEntry(4, LoadUiString(stringId));
        return 0;
    };
    if (withProject) {
        if (m_projectPath.empty()) return fail(IDS_QX_EXPORT_PROJECT_FAILED, true);
        const std::string target = folder + NameOfPath(m_projectPath);
        // The first test catches a target that is a link to the project file, the second the
        // project's own folder. Copying there would replace the project file with itself.
        if (SamePlace(m_projectPath, target) || SamePlace(FolderOfPath(m_projectPath), folder))
            return fail(IDS_QX_EXPORT_SAME_PLACE, true);
        if (!CopyFileOver(m_projectPath, target)) return fail(IDS_QX_EXPORT_PROJECT_FAILED, true);
        // The log is an extra: a failed copy of it does not fail the export.
        if (!m_logPath.empty() && IsRegularFile(m_logPath)) CopyFileOver(m_logPath, folder + NameOfPath(m_logPath));
    }
    if (!withDownloads) return 1;
    CQXDocNode* root = m_tree.GetRoot();
    int index = 0;
    // The index advances for nodes without a file too, so progress follows the position in the
    // tree.
    for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root), ++index) {
        const std::string local = n->GetLocalPath();
        if (IsRegularFile(local)) {
            const std::string name = ExportNameOf(local);
            const std::string target = folder + name;
            // A file that cannot be copied is logged and the walk goes on, so the export can still
            // return 1. A file already at its target is left alone.
            if (name.empty() || !EnsureFileFolder(target) ||
                (!SamePlace(local, target) && !CopyFileOver(local, target)))
                LogMessageWithText(IDS_QX_COPY_FILE_ERROR, local);
        }
        // Step returns false to end the export. Files copied so far stay in the folder.
        if (progress && !progress->Step(index, total)) return fail(IDS_QX_EXPORT_FILES_FAILED, false);
    }
    if (progress) progress->Finish(total);
    return 1;
}

int CQXDoc::ExportZip(const std::string& archive, const std::string& password, int withProject,
                      int withDownloads, int total, QXExportProgress* progress) {
    if (archive.empty()) return 0;
    const std::string folder = FolderOfPath(archive);
    if (!folder.empty()) CreateDirectoryPath(folder);
    QXZipArchive zip;
    // Discards the archive before reporting. An empty reason means that nothing is logged, which
    // is used when the user stopped the export.
    auto fail = [&](const std::string& why) {
        zip.Discard();
        if (!why.empty()) WriteLogEntry(4, why);
        if (progress && progress->Dialog() && !progress->WasStopped())
            GetExportUi().ShowError(LoadUiString(IDS_QX_EXPORT_FAILED));
        return 0;
    };
    if (!zip.Create(archive)) return fail(zip.LastError());
    zip.SetPassword(password);
    // With a dialog only its stop counts. Without one, the archive also gives up once IsExporting
    // turns false. With no progress object it is never cancelled from here.
    zip.SetCancel([this, progress] {
        return progress && (progress->WasStopped() || (!progress->Dialog() && !IsExporting()));
    });
    if (withProject) {
        if (m_projectPath.empty() || !zip.AddFile(m_projectPath, NameOfPath(m_projectPath)))
            return fail(zip.LastError());
        if (!m_logPath.empty() && IsRegularFile(m_logPath)) zip.AddFile(m_logPath, NameOfPath(m_logPath));
    }
    if (withDownloads) {
        // The files in tree order with the node index each steps.
        std::vector<std::pair<std::string, std::string>> files;
        // AddFiles reports positions in the list, while Step wants tree positions. If only nodes 0
        // and 3 have a path, this holds 0 and 3, and list position 1 steps to 3.
        std::vector<int> nodeIndex;
        CQXDocNode* root = m_tree.GetRoot();
        int index = 0;
        for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root), ++index) {
            std::string local = n->GetLocalPath();
            if (local.empty()) continue;
            std::string name = ExportNameOf(local);
            files.emplace_back(std::move(local), std::move(name));
            nodeIndex.push_back(index);
        }
        // Tells a refusal by Step apart from a real archive error, since AddFiles returns false
        // for both.
        bool stopped = false;
        const bool added = zip.AddFiles(files, [&](size_t i) {
            stopped = progress && !progress->Step(nodeIndex[i], total);
            return !stopped;
        });
        if (!added) return fail(stopped ? std::string() : zip.LastError());
    }
    // Failure to close counts as failure of the whole export, so the archive is discarded here as
    // well.
    if (!zip.Close()) return fail(zip.LastError());
    if (progress) progress->Finish(total);
    return 1;
}
