// Project lifecycle: New, Open, Save, Save As, Close, the periodic save and
// opening a project by path.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/AppServices.h"
#include "platform/CQXArchive.h"
#include "platform/UiPrompts.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Carries a project through opening, saving, choosing a file name and closing. Opening closes the
// current project, sets m_projectPath, clears the document and reads the file by its kind; when
// reading fails and the backup option is on, the backup copy is tried. Saving writes a temporary
// file beside the target and renames it into place. Most steps share m_projectPath and m_modified,
// so the order counts: the old project has to be saved and packed before the path changes.
constexpr const char* kProjectFileId = "Quarrydex Project File v1.0";
// In bytes; opening a larger file shows the wait box.
constexpr std::uint64_t kOpenWaitBoxSize = 102400;
constexpr int kSaveWaitBoxNodes = 1000;

std::string FormatText(int stringId, const std::string& arg) {
    std::string text = LoadUiString(stringId);
    // Only the first %s is filled, and a text without one comes back unchanged.
    auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, arg);
    return text;
}

// The path with the text after the last '.' of its file name replaced by ext
// ('.' appended when the name has none).
std::string ReplaceExtension(const std::string& path, const char* ext) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    std::string out;
    // A dot before the last slash belongs to a folder: with qxb, /a.b/site becomes /a.b/site.qxb,
    // while /a/my.site.qxp becomes /a/my.site.qxb.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        out = path + ".";
    else
        out = path.substr(0, dot + 1);
    return out + ext;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, so the result does not depend on the locale and other
        // bytes must be equal.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Same path, or the same file reached in other letter case.
bool IsSameProjectPath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.empty() || b.empty() || !EqualsIgnoreCase(a, b)) return false;
    std::error_code ec;
    // The file system decides here: where letter case matters, Site.qxp and site.qxp can be two
    // projects. A failed lookup counts as different.
    return fs::equivalent(a, b, ec) && !ec;
}

// Copies src to dst through a temporary file in dst's folder (mode 0600).
bool CopyFileAtomic(const std::string& src, const std::string& dst) {
    // The temporary file sits beside dst because rename cannot cross file systems.
    std::string tmp = dst + ".qxtmp";
    std::error_code ec;
    fs::copy_file(src, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    ::chmod(tmp.c_str(), S_IRUSR | S_IWUSR);
    // The rename puts the finished copy in place in one step, so a failure up to here leaves dst
    // as it was.
    if (::rename(tmp.c_str(), dst.c_str()) != 0) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Shows the box for the lifetime of the object, so a return or an exception in the caller closes
// it too. An id_ of 0 means there is no box to close.
class WaitBox {
public:
    WaitBox(bool show, const std::string& text) {
        if (show) id_ = GetUiPrompts().ShowWaitBox(text);
    }
    ~WaitBox() {
        if (id_) GetUiPrompts().CloseWaitBox(id_);
    }
    // A copy would close the same box twice.
    WaitBox(const WaitBox&) = delete;
    WaitBox& operator=(const WaitBox&) = delete;

private:
    int id_ = 0;
};

class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() { if (fd_ >= 0) ::close(fd_); }
    int get() const { return fd_; }
    // Gives up ownership: the destructor no longer closes the descriptor, so the caller has to.
    int release() { int f = fd_; fd_ = -1; return f; }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;

private:
    int fd_;
};

} // namespace

// ---------------------------------------------------------------------------
// Names and paths
// ---------------------------------------------------------------------------

int CQXDoc::GetBackupFileName(const std::string& path, std::string& out) {
    // The backup lies in the same folder: site.qxp has site.qxb.
    out = ReplaceExtension(path, "qxb");
    return 1;
}

std::string CQXDoc::BuildLogFilePath(const std::string& projectPath) {
    return ReplaceExtension(projectPath, "log");
}

int CQXDoc::MakeLegalFileName(std::string& name) {
    for (char& c : name) {
        switch (c) {
        case '?': c = '^'; break;
        case '"': case '*': case '<': case '>': case '|': case ':':
        case '/': case '\\':
            c = '_';
            break;
        default:
            // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative in a
            // signed char and be replaced as control characters. The title A/B: new? ends up as
            // A_B_ new^.
            if (static_cast<unsigned char>(c) < 0x20) c = '_';
        }
    }
    return 1;
}

std::string CQXDoc::GetDefaultProjectFileName() const {
    std::string name = m_settings.title;
    if (name.empty()) return name;
    MakeLegalFileName(name);
    // A title that already ends in a dot gets no second one: Notes and Notes. both give Notes.qxp.
    if (name.back() != '.') name += '.';
    return name + "qxp";
}

void CQXDoc::UpdateLogFilePath() {
    // A project with a file has its log beside it. One without a file logs under its title in the
    // download folder, and has no log path when folder or title is empty.
    if (!m_projectPath.empty()) {
        m_logPath = BuildLogFilePath(m_projectPath);
        return;
    }
    std::string folder = m_settings.effectiveFolder.empty() ? m_settings.downloadFolder
                                                            : m_settings.effectiveFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string title = m_settings.title;
    MakeLegalFileName(title);
    m_logPath = folder.empty() || title.empty() ? std::string() : folder + title + ".log";
}

int CQXDoc::MoveLogFileWithProject(const std::string& newProjectPath) {
    std::string oldLog = m_logPath;
    std::string newLog = BuildLogFilePath(newProjectPath);
    std::error_code ec;
    if (!oldLog.empty() && oldLog != newLog && fs::is_regular_file(oldLog, ec)) {
        fs::rename(oldLog, newLog, ec);
        if (ec) {  // other file system: copy, then remove
            if (fs::copy_file(oldLog, newLog, fs::copy_options::overwrite_existing, ec))
                fs::remove(oldLog, ec);
        }
    }
    // The new path applies even when there was no old log or it could not be moved.
    m_logPath = newLog;
    return 1;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool CQXDoc::IsZipFile(const std::string& path) {
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    char head[2] = {0, 0};
    // A file shorter than two bytes does not count as a zip file.
    return ::read(fd.get(), head, 2) == 2 && head[0] == 'P' && head[1] == 'K';
}

// Returns 0 for a file that cannot be used as it is, 1 for one that starts with the project ID,
// and 2 for any other regular file, including one whose first string cannot be read.
// OpenProjectFile branches on these values.
int CQXDoc::GetProjectFileKind(const std::string& path) {
    // A packed (protected) project file is no project until unpacked.
    if (IsZipFile(path)) return 0;
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return 0;
    struct stat st {};
    // The check uses the open descriptor, so it concerns the very file that is read next. It turns
    // away folders, which can also be opened for reading.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    try {
        CQXArchive ar = CQXArchive::ForReadingFd(fd.get());
        return ar.ReadString() == kProjectFileId ? 1 : 2;
    } catch (...) {
        return 2;
    }
}

bool CQXDoc::LoadProjectFile(const std::string& path, bool interactive) {
    if (IsZipFile(path)) return false;  // packed: OpenProjectFile unpacks it first
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

    QXUiPrompts& ui = GetUiPrompts();
    WaitBox wait(interactive && static_cast<std::uint64_t>(st.st_size) > kOpenWaitBoxSize &&
                     !ui.IsMainWindowMinimized(),
                 "Opening the project, please wait...");
    bool backup = GetOptBackupProject() != 0;
    try {
        // Cleared first, so that a flag left by an earlier load does not decide this one.
        m_invalidFile = 0;
        CQXArchive ar = CQXArchive::ForReadingFd(fd.get());
        ar.SetFilePath(path);
        ReadProjectStream(ar);
    } catch (const std::exception&) {
        bool inBox = true;
        std::string text = FormatText(65074, path);
        // Nobody may be there to answer in a command line or scheduled run, so no error box is
        // shown and the backup is tried without asking.
        if (HasCmdLineProject() || IsScheduledRun()) {
            inBox = false;
            if (m_settings.lastRunState != 1) LogMessageWithText(65074, path);
        } else {
            ui.ShowError(text);
        }
        if (backup) return LoadBackupCopy(path, !inBox);
        return false;
    }
    // Here the stream was read without an exception but its content was marked invalid. Only an
    // interactive load offers the backup for that.
    if (m_invalidFile && interactive && backup) return LoadBackupCopy(path, false);
    // A read that went through but left an error text still counts as loaded; a copy of the file
    // is set aside.
    if (!m_invalidFile && !m_projectReadError.empty()) KeepDamagedProjectFile(path);
    if (interactive && !m_invalidFile) ui.AddRecentFile(path);
    return true;
}

void CQXDoc::KeepDamagedProjectFile(const std::string& path) {
    // The next save would replace it: the damaged file stays beside it.
    const std::string kept = path + ".bad";
    if (!CopyFileAtomic(path, kept)) return;
    std::string text = LoadUiString(59904);
    // Each pass fills the first %s that is left, so the original path goes in first and the kept
    // copy second.
    for (const std::string* arg : {&path, &kept}) {
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, *arg);
    }
    GetUiPrompts().ShowError(text);
}

bool CQXDoc::LoadBackupCopy(const std::string& path, bool withoutAsking) {
    if (!withoutAsking &&
        GetUiPrompts().MessageBox(LoadUiString(65471), QX_MB_YESNO | QX_MB_ICONQUESTION) !=
            QX_IDYES)
        return false;
    std::string backupPath;
    GetBackupFileName(path, backupPath);
    // The failed read may have filled in part of the settings, so they are reset before the backup
    // is read.
    SetDefaultSettings();
    if (!LoadProjectFile(backupPath, false)) return false;
    // A backup that is no project either must not replace the file.
    if (m_invalidFile) return false;
    // The project is loaded from the backup by now, so a failed copy does not change the result.
    CopyFileAtomic(backupPath, path);
    return true;
}

bool CQXDoc::OpenProjectFile() {
    // The caller has closed the old project and set m_projectPath to the new file, so the document
    // can be emptied here without saving.
    SetDefaultSettings();
    NotifyTreeCleared();
    DeleteContents();

    // A protected project file is unpacked in place first.
    if (IsZipFile(m_projectPath) && !UnpackProjectFile(m_projectPath)) return false;
    bool ok = false;
    switch (GetProjectFileKind(m_projectPath)) {
    case 1:
        ok = LoadProjectFile(m_projectPath, true);
        break;
    case 2:
        ok = ReadTemplate(m_projectPath) || LoadProjectFile(m_projectPath, true);
        // The path now ends in .qxp, so the next save does not write over a .qxt template that was
        // opened.
        if (ok) m_projectPath = ReplaceExtension(m_projectPath, "qxp");
        break;
    default:
        break;
    }
    if (!ok) return false;

    EnsureRootNode();
    NotifyTreeRebuild();
    // The log path has to belong to this project before the log is loaded into the pane.
    UpdateLogFilePath();
    LoadLogIntoPane();
    UpdateReportPath();
    const std::string packedFiles = GetDownloadedFilesArchivePath();
    if (IsZipFile(packedFiles)) UnpackDownloadedFiles(packedFiles);
    m_projectOpen = 1;
    // Loading is not a change to the project, so the flag is cleared once the contents are in.
    m_modified.store(0);
    UpdateTitle();
    NotifyProjectCurrent();
    NotifyProjectOpened(m_projectPath);
    NotifyRibbonRefresh();
    // Showing the first downloaded page (ShowFirstPage) needs the browser
    // view; the GUI does it on WM_QX_PROJECT_SELECT.
    QXUiPrompts& ui = GetUiPrompts();
    // CloseCurrentProject stops both timers under the same options.
    if (GetOptAutoSaveTime()) ui.StartTimer(QX_TIMER_AUTOSAVE);
    if (GetOptCheckUpdates() && ui.IsUpdateCheckDue()) ui.StartTimer(QX_TIMER_UPDATE_CHECK);
    return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

std::string CQXDoc::SaveErrorText(const std::string& path, const std::string& why) {
    std::string text = FormatText(65073, path);
    text.erase(0, text.find_first_not_of(' '));
    return why.empty() ? text : text + ": " + why;
}

bool CQXDoc::SaveProjectFile(const std::string& path, std::string* why) {
    if (path.empty()) return false;
    // why is optional; SaveProjectLocked passes none.
    auto reason = [why](int err) {
        if (why) *why = std::strerror(err);
    };
    // The new file is written beside the old one and renamed over it, so a
    // failed save leaves the old file as it was.
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    // mkstemp writes the chosen name over the six X characters, so it needs a writable buffer that
    // ends in a zero.
    name.push_back('\0');
    FdGuard fd(::mkstemp(name.data()));
    if (fd.get() < 0) {
        // errno is saved at once, because the logging calls below may change it.
        const int err = errno;
        reason(err);
        if (err == ENOSPC) LogMessage(65072);
        else LogMessageWithText(65073, path);
        return false;
    }
    std::string tmpPath(name.data());
    ::fchmod(fd.get(), S_IRUSR | S_IWUSR);  // project files may hold passwords

    QXUiPrompts& ui = GetUiPrompts();
    WaitBox wait(m_tree.GetCount() > kSaveWaitBoxNodes && !IsDownloading() &&
                     !ui.IsMainWindowMinimized(),
                 "Saving the project, please wait...");
    bool ok = false;
    try {
        CQXArchive ar = CQXArchive::ForWritingFd(fd.get());
        ar.SetFilePath(path);
        {
            // The settings dialog may apply changes while a run saves.
            std::lock_guard<std::recursive_mutex> tree(m_treeLock);
            // Tree lock first, then settings lock, as in SaveProjectLocked; code that takes them
            // the other way round could deadlock. Both are recursive, so a caller that already
            // holds them can come through here.
            std::lock_guard<std::recursive_mutex> settings(m_settingsLock);
            WriteProjectStream(ar);
        }
        // Flush hands over what the archive has buffered and fsync pushes it to disk. Both come
        // before the rename, so the old file is not replaced by one whose data is still pending.
        ar.Flush();
        if (::fsync(fd.get()) != 0) {
            throw CQXArchiveException(errno == ENOSPC ? CQXArchiveException::diskFull
                                                      : CQXArchiveException::writeFailed,
                                      "fsync");
        }
        struct stat st {};
        // An empty file counts as a failed save even if no call reported an error.
        ok = ::fstat(fd.get(), &st) == 0 && st.st_size > 0;
    } catch (const CQXArchiveException& e) {
        const bool full = e.GetCause() == CQXArchiveException::diskFull;
        reason(full ? ENOSPC : (errno ? errno : EIO));
        if (full) LogMessage(65072);
        else LogMessageWithText(65073, path);
    } catch (...) {
        reason(EIO);
    }
    // close can report a write error that shows up late, so its result counts. release keeps the
    // guard from closing the same number again.
    if (::close(fd.release()) != 0) {
        if (ok) reason(errno);
        ok = false;
    }

    std::error_code ec;
    if (ok) {
        bool hadFile = fs::is_regular_file(path, ec);
        // The old file is copied before the rename, so the backup holds the previous save. A
        // failed backup does not stop the new one.
        if (hadFile && GetOptBackupProject()) {
            std::string backupPath;
            GetBackupFileName(path, backupPath);
            CopyFileAtomic(path, backupPath);
        }
        if (::rename(tmpPath.c_str(), path.c_str()) != 0) {
            reason(errno);
            LogMessageWithText(65073, path);
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(tmpPath, ec);
        return false;
    }
    ui.AddRecentFile(path);
    return true;
}

bool CQXDoc::SaveProject(bool onlyWhenModified) {
    bool ok = true;
    std::string why;
    if (!m_projectPath.empty()) {
        // When there is nothing to save, ok stays true and the caller sees success.
        if (!onlyWhenModified || IsProjectModified()) ok = SaveProjectFile(m_projectPath, &why);
    } else {
        std::string path;
        int kinds = QX_FILEKIND_PROJECT;
        if (!PromptProjectFileName(path, true, kinds, GetDefaultProjectFileName()))
            return false;
        m_projectPath = path;
        MoveLogFileWithProject(path);
        ok = SaveProjectFile(path, &why);
        if (ok) {
            NotifyProjectFile(path);
        } else {
            // The project stays without a file until a save succeeds.
            m_projectPath.clear();
            GetUiPrompts().ShowError(SaveErrorText(path, why));
            m_modified.store(1);
            return false;
        }
    }
    if (!ok) {
        m_modified.store(1);
        GetUiPrompts().ShowError(SaveErrorText(m_projectPath, why));
        return false;
    }
    // A running download goes on changing the project, so it stays marked modified even right
    // after a save.
    m_modified.store(IsDownloading() ? 1 : 0);
    return true;
}

// Saves without asking for a name or showing an error box. A result of 1 means that a save was
// tried, not that it worked; 0 means that the project has no file yet.
int CQXDoc::SaveProjectLocked() {
    if (m_projectPath.empty()) return 0;
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> tree(m_treeLock);
        std::lock_guard<std::recursive_mutex> settings(m_settingsLock);
        try {
            ok = SaveProjectFile(m_projectPath);
        } catch (...) {
        }
    }
    // A failed save is in the log; the project stays marked modified.
    m_modified.store(IsDownloading() || !ok ? 1 : 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

bool CQXDoc::PromptProjectFileName(std::string& path, bool save, int& kinds,
                                   const std::string& initialName) {
    struct Kind { int bit; const char* filter; const char* ext; };
    static constexpr Kind kKinds[] = {
        {QX_FILEKIND_PROJECT, "Quarrydex Project File (*.qxp) | *.qxp|", "qxp"},
        {QX_FILEKIND_TEMPLATE, "Quarrydex Template File (*.qxt) | *.qxt|", "qxt"},
    };
    QXFileDialogRequest req;
    req.save = save;
    // kinds comes in as a mask of the types to offer and goes out as the one bit chosen. This list
    // keeps the order of the filter text, so the index from the dialog can be mapped back to its
    // kind.
    std::vector<const Kind*> offered;
    for (const Kind& k : kKinds) {
        if (kinds & k.bit) {
            req.filter += k.filter;
            offered.push_back(&k);
        }
    }
    if (offered.empty()) return false;
    req.filter += "|";
    req.defaultExt = offered.front()->ext;
    bool project = (kinds & QX_FILEKIND_PROJECT) != 0;
    req.title = save ? (project ? "Save Project File" : "Save Template File")
                     : (project ? "Open Project File" : "Open Template File");
    req.mustExist = !save;
    req.overwritePrompt = save;
    req.initialName = initialName;
    // An empty last folder falls back to the current folder. If the result is empty or no existing
    // folder, the documents folder is used.
    req.initialFolder = GetOptLastDir();
    if (req.initialFolder.empty()) {
        std::lock_guard<std::recursive_mutex> lock(m_currentFolderLock);
        req.initialFolder = m_currentFolder;
    }
    if (req.initialFolder.empty() || !fs::is_directory(req.initialFolder)) {
        // A fresh account may have no documents folder yet: it is made here.
        req.initialFolder = GetDocumentsFolder();
        if (save) CreateDirectoryPath(req.initialFolder.substr(0, req.initialFolder.size() - 1));
    }

    QXFileDialogResult res;
    if (!GetUiPrompts().FileDialog(req, res) || res.path.empty()) return false;
    // The index from the dialog starts at 1: with both kinds offered, 2 gives index 1, the
    // template. A 0 or a number past the end falls back to the first kind.
    size_t index = res.filterIndex >= 1 ? static_cast<size_t>(res.filterIndex - 1) : 0;
    if (index >= offered.size()) index = 0;
    const Kind* chosen = offered[index];
    kinds = chosen->bit;
    path = res.path;
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only a file name without a dot gets the extension: site becomes site.qxp, my.site stays as
    // typed.
    if (file.find('.') == std::string::npos) path += std::string(".") + chosen->ext;
    if (slash != std::string::npos) SetOptLastDir(path.substr(0, slash + 1));
    return true;
}

bool CQXDoc::BrowseProjectFile(std::string& path, bool save) {
    int kinds = QX_FILEKIND_PROJECT;
    // path serves as the suggested name and stays unchanged when the user cancels, hence the
    // separate variable.
    std::string chosen;
    if (!PromptProjectFileName(chosen, save, kinds, path)) return false;
    path = chosen;
    return true;
}

bool CQXDoc::AskSaveChanges() {
    return GetUiPrompts().MessageBox(LoadUiString(55459), QX_MB_YESNO | QX_MB_ICONINFORMATION) ==
           QX_IDYES;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

bool CQXDoc::OnNewDocument() {
    SetDefaultSettings();
    return true;
}

bool CQXDoc::OnOpenDocument(const std::string& path) {
    // Closing comes first because it may save the old project, and SaveProject writes to
    // m_projectPath.
    CloseCurrentProject();
    m_projectPath = path;
    if (OpenProjectFile()) return true;
    GetUiPrompts().ShowError(FormatText(55507, path));
    return false;
}

void CQXDoc::OnCloseDocument() { CloseCurrentProject(); }

void CQXDoc::OnFileSave() { SaveProject(false); }

void CQXDoc::OnFileSaveAs() {
    std::string path;
    int kinds = QX_FILEKIND_PROJECT | QX_FILEKIND_TEMPLATE;
    std::string initial = m_projectPath.empty() ? GetDefaultProjectFileName()
                                                : fs::path(m_projectPath).filename().string();
    if (!PromptProjectFileName(path, true, kinds, initial)) return;
    // Saving a template leaves the path and the modified flag of the project as they are.
    if (kinds == QX_FILEKIND_TEMPLATE) {
        if (!WriteTemplate(path))
            GetUiPrompts().ShowError(SaveErrorText(path, std::strerror(errno)));
        return;
    }
    std::string oldPath = m_projectPath;
    m_projectPath = path;
    std::string why;
    if (SaveProjectFile(path, &why)) {
        m_modified.store(0);
        return;
    }
    // The project keeps its file and stays modified.
    m_projectPath = oldPath;
    m_modified.store(1);
    GetUiPrompts().ShowError(SaveErrorText(path, why));
}

void CQXDoc::OnFileOpen() {
    if (IsDownloading()) return;
    std::string path;
    int kinds = QX_FILEKIND_PROJECT | QX_FILEKIND_TEMPLATE;
    if (!PromptProjectFileName(path, false, kinds, std::string())) return;
    // A template is read into the current document without closing it, while a project replaces
    // it.
    if (kinds == QX_FILEKIND_TEMPLATE) {
        if (ReadTemplate(path)) {
            NotifyRibbonRefresh();
            m_projectOpen = 1;
            UpdateTitle();
        } else {
            GetUiPrompts().ShowError(FormatText(55507, path));
        }
        return;
    }
    CloseCurrentProject();
    m_projectPath = path;
    if (!OpenProjectFile()) GetUiPrompts().ShowError(FormatText(55507, path));
}

bool CQXDoc::OpenProjectByPath(const std::string& path, bool showError) {
    // The project that is already open counts as success, without being closed and read again.
    if (IsSameProjectPath(path, m_projectPath)) return true;
    CloseCurrentProject();
    // The old path is kept so that it can be put back if opening fails.
    std::string oldPath = m_projectPath;
    m_projectPath = path;
    if (OpenProjectFile()) return true;
    m_projectPath = oldPath;
    if (showError) GetUiPrompts().ShowError(FormatText(55507, path));
    return false;
}

bool CQXDoc::OpenProjectIfIdle(const std::string& path, bool showError) {
    // While a download runs the path is not opened, and true means only that there is no error to
    // report.
    if (IsDownloading()) return true;
    if (path.empty()) return false;
    return OpenProjectByPath(path, showError);
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

int CQXDoc::CloseProject() {
    if (IsProjectModified()) {
        // The tests run from left to right, so the user is asked only when neither auto-save nor
        // an unattended exit has already decided for saving.
        if (GetOptAutoSave() || m_unattendedExit || AskSaveChanges()) SaveProject(true);
        // The contents go now whether or not the save succeeded (a failure
        // was reported).
        m_modified.store(0);
    }
    // Packing follows the save, so that the packed file holds the latest saved state.
    if (m_projectOpen && !m_projectPath.empty()) {
        if (m_settings.protectProject) PackProjectFile();
        if (m_settings.protectDownloads) PackDownloadedFiles(GetDownloadedFilesArchivePath(), true, false);
    }
    return 1;
}

int CQXDoc::CloseCurrentProject() {
    // This may still save the contents, so it has to come before DeleteContents.
    CloseProject();
    NotifyTreeCleared();
    DeleteContents();
    NotifyRibbonRefresh();
    QXUiPrompts& ui = GetUiPrompts();
    if (GetOptAutoSaveTime()) ui.StopTimer(QX_TIMER_AUTOSAVE);
    if (GetOptCheckUpdates()) ui.StopTimer(QX_TIMER_UPDATE_CHECK);
    return 1;
}

// Goes further than CloseCurrentProject: settings, log view and paths are reset too, so that no
// project is left open.
int CQXDoc::CloseProjectAndReset() {
    CloseProject();
    SetDefaultSettings();
    NotifyTreeCleared();
    DeleteContents();
    NotifyTreeRebuild();
    ClearLogView();
    m_projectOpen = 0;
    UpdateTitle();
    NotifyRibbonRefresh();
    if (GetOptAutoSaveTime()) GetUiPrompts().StopTimer(QX_TIMER_AUTOSAVE);
    // The paths are cleared late because CloseProject saves and packs by them.
    m_projectPath.clear();
    m_logPath.clear();
    m_reportPath.clear();
    NotifyProjectOpened(std::string());
    return 1;
}
