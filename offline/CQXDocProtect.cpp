// Protected projects: password-protected archives of the project file and
// of the downloaded files. Every archive is written to a temporary file and
// renamed into place; files are deleted only after their archive is
// complete, and replaced only after their extracted copy is complete and
// within the extraction limits.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/StoredForms.h"
#include "platform/AppServices.h"
#include "platform/QXZipArchive.h"
#include "platform/UiPrompts.h"

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int IDS_ENCRYPTING_PROJECT = 59963;
constexpr int IDS_DECRYPTING_PROJECT = 59964;
constexpr int IDS_ENCRYPTING_FILES = 59965;
constexpr int IDS_DECRYPTING_FILES = 59966;
constexpr int IDS_ENCRYPT_PROJECT_FAILED = 59967;
constexpr int IDS_DECRYPT_PROJECT_FAILED = 59968;
constexpr int IDS_ENCRYPT_FILES_FAILED = 59969;
constexpr int IDS_DECRYPT_FILES_FAILED = 59970;
constexpr int IDS_PROJECT_NOT_DECRYPTED = 59971;
constexpr int IDS_FILES_NOT_DECRYPTED = 59972;

// Closes the box on each way out of the function that holds the guard, early returns included. Id
// 0 stands for no box, so a guard made with show false closes nothing. Copies are forbidden
// because two guards would close one box.
class WaitBoxGuard {
public:
    WaitBoxGuard(bool show, int stringId) {
        if (show) id_ = GetUiPrompts().ShowWaitBox(LoadUiString(stringId));
    }
    ~WaitBoxGuard() {
        if (id_) GetUiPrompts().CloseWaitBox(id_);
    }
    WaitBoxGuard(const WaitBoxGuard&) = delete;
    WaitBoxGuard& operator=(const WaitBoxGuard&) = delete;

private:
    int id_ = 0;
};

// stat follows symbolic links, so a link to a regular file counts as one. An empty path, a missing
// file and a folder give false.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Archive entries of the project file, log and backup carry the bare file name; UnpackProjectFile
// finds the last two by the same name.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name lies in the folder of path, so the later rename stays on one file system and can
// replace the target in one step. The process id separates running programs and the serial
// separates calls: "/p/a.x" with tag "qxpack" may give "/p/a.x.qxpack4711-0".
std::string TempBeside(const std::string& path, const char* tag) {
    static std::atomic<unsigned> serial{0};
    return path + "." + tag + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
}

void ShowFailure(int textId, const std::string& reason) {
    std::string text = LoadUiString(textId);
    if (!reason.empty()) text += "\n" + reason;
    GetUiPrompts().ShowError(text);
}

// The test is written as !(bytes > 0) so that NaN gives 0 as well as negative values. Converting a
// double beyond the integer's range is undefined; 2^64 is about 1.845e19, so everything from
// 1.8e19 up becomes UINT64_MAX.
std::uint64_t LimitBytes(double bytes) {
    if (!(bytes > 0)) return 0;
    return bytes >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
}

// "/p/a.x" gives "/p", "/a.x" gives "/" and a bare "a.x" gives ".", so the result is never empty.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The password of an encrypted archive: the project's, else asked for.
// False when the user cancelled.
bool PasswordFor(CQXDoc* doc, const QXZipArchive& zip, int cancelledText, std::string& password) {
    password.clear();
    // Only entry 0 is examined. An archive with no entries, or with a plain first entry, needs no
    // password: the result is true and password stays empty.
    if (zip.EntryCount() == 0 || !zip.IsEncrypted(0)) return true;
    password = doc->GetProtectionPassword();
    if (!password.empty()) return true;
    std::string entered;
    if (!GetUiPrompts().AskPassword(entered)) {
        GetUiPrompts().MessageBox(LoadUiString(cancelledText), QX_MB_OK | QX_MB_ICONINFORMATION);
        return false;
    }
    // The entered password is kept in the document, so later packing and unpacking use it without
    // asking again. It is not tested here; a wrong one shows up when an entry is extracted.
    doc->SetProtectionPassword(entered);
    password = entered;
    return true;
}

}  // namespace

// The archive lies beside the project: "/p/site.x" gives "/p/site.qxz". A dot in a folder name is
// not an extension, so "/p.d/site" gives "/p.d/site.qxz". Without a project path the result is
// empty.
std::string CQXDoc::GetDownloadedFilesArchivePath() const {
    if (m_projectPath.empty()) return {};
    const size_t slash = m_projectPath.rfind('/');
    const size_t dot = m_projectPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return m_projectPath + ".qxz";
    return m_projectPath.substr(0, dot) + ".qxz";
}

// False also covers a file that cannot be opened as an archive and an archive without entries.
bool CQXDoc::IsArchiveEncrypted(const std::string& archivePath) {
    QXZipArchive zip;
    return zip.OpenForReading(archivePath) && zip.EntryCount() > 0 && zip.IsEncrypted(0);
}

// The archive takes over the project file's own name. The project file must be added first,
// because UnpackProjectFile takes entry 0 for it without looking at the name. A project that is
// already a zip file is left alone and counts as success.
bool CQXDoc::PackProjectFile() {
    const std::string path = m_projectPath;
    if (path.empty()) return false;
    if (IsZipFile(path)) return true;
    WaitBoxGuard wait(true, IDS_ENCRYPTING_PROJECT);
    const std::string temp = TempBeside(path, "qxpack");
    QXZipArchive zip;
    bool ok = zip.Create(temp);
    zip.SetPassword(GetProtectionPassword());
    ok = ok && zip.AddFile(path, NameOf(path));
    if (ok && !m_logPath.empty() && IsRegularFile(m_logPath)) zip.AddFile(m_logPath, NameOf(m_logPath));
    // The backup of the project file would leave it readable beside the archive.
    std::string backup;
    GetBackupFileName(path, backup);
    const bool withBackup = ok && IsRegularFile(backup);
    if (withBackup) ok = zip.AddFile(backup, NameOf(backup));
    ok = ok && zip.Close();
    // The archive takes the project file's place in one step.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        zip.Discard();
        ::unlink(temp.c_str());
        GetUiPrompts().ShowError(LoadUiString(IDS_ENCRYPT_PROJECT_FAILED));
        return false;
    }
    // The plain files go only after the rename has succeeded, so a failed pack leaves the project
    // file, log and backup as they were.
    if (!m_logPath.empty()) ::unlink(m_logPath.c_str());
    if (withBackup) ::unlink(backup.c_str());
    return true;
}

bool CQXDoc::UnpackProjectFile(const std::string& projectPath) {
    WaitBoxGuard wait(true, IDS_DECRYPTING_PROJECT);
    QXZipArchive zip;
    std::string password;
    // An archive that cannot be opened does not return here: IsOpen() is false below, so the case
    // takes the common path with cleanup and error message.
    if (zip.OpenForReading(projectPath)) {
        if (!PasswordFor(this, zip, IDS_PROJECT_NOT_DECRYPTED, password)) return false;
    }
    zip.SetPassword(password);
    const std::string logPath = BuildLogFilePath(projectPath);
    const std::string tempProject = TempBeside(projectPath, "qxunpack");
    const std::string tempLog = TempBeside(logPath, "qxunpack");
    std::string backup;
    GetBackupFileName(projectPath, backup);
    const std::string tempBackup = TempBeside(backup, "qxunpack");
    const std::int64_t logIndex = zip.IsOpen() ? zip.Find(NameOf(logPath)) : -1;
    const std::int64_t backupIndex = zip.IsOpen() ? zip.Find(NameOf(backup)) : -1;
    // The project file is entry 0. The log and backup are optional, and the test for an index
    // above 0 drops both a missing entry and one that would name the project file again.
    std::vector<std::int64_t> entries{0};
    for (const std::int64_t i : {logIndex, backupIndex})
        if (i > 0) entries.push_back(i);
    // Room is checked for all wanted entries together before the first one is written.
    const bool ok = zip.IsOpen() && zip.EntryCount() > 0 && zip.CheckRoom(entries, FolderOf(projectPath)) &&
                    zip.ExtractToFile(0, tempProject);
    // Taken before the optional extractions below, so the message concerns the project file and
    // not a failed log or backup.
    const std::string error = ok ? std::string() : zip.LastError();
    const bool logOk = ok && logIndex > 0 && zip.ExtractToFile(logIndex, tempLog);
    const bool backupOk = ok && backupIndex > 0 && zip.ExtractToFile(backupIndex, tempBackup);
    // The archive and the extracted project share the name projectPath, so the archive is closed
    // before the rename replaces it.
    zip.Close();
    if (!ok || ::rename(tempProject.c_str(), projectPath.c_str()) != 0) {
        ::unlink(tempProject.c_str());
        ::unlink(tempLog.c_str());
        ::unlink(tempBackup.c_str());
        ShowFailure(IDS_DECRYPT_PROJECT_FAILED, error);
        return false;
    }
    // The project is already in place, so a log or backup that cannot be moved costs only its
    // temporary copy and the result stays true.
    if (logOk && ::rename(tempLog.c_str(), logPath.c_str()) != 0) ::unlink(tempLog.c_str());
    if (backupOk && ::rename(tempBackup.c_str(), backup.c_str()) != 0) ::unlink(tempBackup.c_str());
    return true;
}

// quiet suppresses the wait box only; failures are still shown. The originals are deleted only if
// deleteOriginals is set and the archive has been closed without error.
bool CQXDoc::PackDownloadedFiles(const std::string& archivePath, bool deleteOriginals, bool quiet) {
    if (archivePath.empty()) return false;
    // UnpackDownloadedFiles leaves this mark when it did not finish. The archive may then be the
    // only copy of its files, and packing the current folder over it would lose them.
    if (archivePath == m_archiveNotUnpacked && IsRegularFile(archivePath)) {
        const std::string why = "kept " + archivePath + ": its files were never unpacked";
        WriteLogEntry(4, why);
        ShowFailure(IDS_ENCRYPT_FILES_FAILED, why);
        return false;
    }
    WaitBoxGuard wait(!quiet, IDS_ENCRYPTING_FILES);
    // The flag is set for the whole pack, deletion included. Cancelling shows as IsExporting()
    // turning false, which both the archive's cancel callback and the walk below look at.
    m_exporting.store(1);
    const std::string base = GetExportBaseFolder();
    QXZipArchive zip;
    // libzip writes beside the archive and renames: an earlier archive stays
    // whole until the new one is complete.
    bool ok = !base.empty() && zip.Create(archivePath);
    zip.SetPassword(GetProtectionPassword());
    zip.SetCancel([this] { return !IsExporting(); });
    // Entries are named relative to the download folder: with base "/dl/", "/dl/a/b.htm" becomes
    // "a/b.htm". A file outside it is logged and answered with true, so that it does not fail the
    // whole pack.
    auto add = [&](const std::string& local) {
        const std::string rel = MakeRelativePath(local, base);
        const std::string name = QXZipArchive::EntryNameOf(rel);
        // Only what lies below the download folder goes back there.
        if (rel.empty() || rel[0] == '/' || name.empty()) {
            LogMessageWithText(59973, local);
            return true;
        }
        return zip.AddFile(local, name);
    };
    CQXDocNode* root = m_tree.GetRoot();
    for (CQXDocNode* n = root; ok && n; n = CQXDocTree::NextPreOrder(n, root)) {
        const std::string local = n->GetLocalPath();
        if (IsRegularFile(local) && !add(local)) ok = false;
        // A cancel between two files is handled like an error: the new archive is discarded and
        // the originals stay.
        if (!IsExporting()) ok = false;
    }
    if (ok && IsRegularFile(m_reportPath)) {
        ok = add(m_reportPath);
        const std::string logo = GetReportLogoPath(m_reportPath);
        if (ok && IsRegularFile(logo)) ok = add(logo);
    }
    ok = ok && zip.Close();
    if (!ok) zip.Discard();
    if (ok && deleteOriginals) {
        DeleteDownloadedFiles();
        DeleteReportAndFolders();
    }
    m_exporting.store(0);
    if (!ok) {
        if (!zip.LastError().empty()) WriteLogEntry(4, zip.LastError());
        GetUiPrompts().ShowError(LoadUiString(IDS_ENCRYPT_FILES_FAILED));
    }
    return ok;
}

bool CQXDoc::UnpackDownloadedFiles(const std::string& archivePath) {
    if (archivePath.empty()) return false;
    WaitBoxGuard wait(true, IDS_DECRYPTING_FILES);
    const std::string target = GetExportBaseFolder();
    QXZipArchive zip;
    bool ok = !target.empty() && zip.OpenForReading(archivePath);
    // Set before the outcome is known, so each failing return from here on, a cancelled password
    // prompt included, keeps PackDownloadedFiles from overwriting this archive. Only a complete
    // extraction clears it.
    m_archiveNotUnpacked = archivePath;
    if (ok) {
        std::string password;
        if (!PasswordFor(this, zip, IDS_FILES_NOT_DECRYPTED, password)) return false;
        zip.SetPassword(password);
        // Starts from the archive's own limits and replaces just the disk limit, and that only
        // when the project has one switched on.
        QXExtractLimits limits = zip.Limits();
        if (m_settings.diskLimitOn)
            limits.diskLimit = LimitBytes(m_settings.diskLimit);
        zip.SetLimits(limits);
        // target is known to be non-empty here, so the subtraction cannot wrap; the character cut
        // off is the closing slash.
        CreateDirectoryPath(target.substr(0, target.size() - 1));
        ok = zip.ExtractAllBelow(target);
        if (!ok) WriteLogEntry(4, zip.LastError());
        zip.Close();
    }
    if (!ok) {
        ShowFailure(IDS_DECRYPT_FILES_FAILED, zip.LastError());
        return false;
    }
    // Reached only after everything was extracted: the mark is cleared first, then the archive is
    // removed.
    m_archiveNotUnpacked.clear();
    ::unlink(archivePath.c_str());
    return true;
}
