// The download folder, its macros, folder creation and removal, the report
// file and the deletion of a project's files.
#include <filesystem>
#include "model/CQXDoc.h"
#include "model/ReportLogo.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"
#include "model/DownloadFolder.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Works out where downloaded files are saved, and creates and removes those folders.
// GetDownloadFolder expands the macros, keeps the result as effectiveFolder and sets the current
// folder, which the other methods then read. A saved file is deleted only if it lies inside one of
// the known download folders and that folder passes IsDeletableFolder. DeleteProject removes what
// is on disk first and resets the document afterwards, because the paths to delete come from the
// document's own settings and nodes.
void ReplaceAll(std::string& s, std::string_view what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // word cannot loop forever.
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
}

size_t LastSeparator(const std::string& s) { return s.find_last_of("/\\"); }

// realpath of the longest existing prefix, the rest appended lexically.
std::string ResolveExisting(const std::string& normal) {
    // If /data is a link to /mnt/x and holds no folder a, /data/a/b fails twice, tail grows to
    // a/b, and the result is /mnt/x/a/b.
    std::string head = normal, tail;
    while (!head.empty()) {
        char buf[PATH_MAX];
        if (realpath(head.c_str(), buf)) {
            std::string r = buf;
            if (!tail.empty()) r += (r == "/" ? "" : "/") + tail;
            return r;
        }
        size_t sep = head.rfind('/');
        if (sep == std::string::npos) break;
        tail = head.substr(sep + 1) + (tail.empty() ? "" : "/" + tail);
        head = sep == 0 ? "/" : head.substr(0, sep);
        // The root cannot be shortened further; without this break a failing realpath on it would
        // repeat forever.
        if (head == "/" && !realpath("/", buf)) break;
    }
    return normal;
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size()) return false;
    if (folder == "/") return true;
    // The character after the prefix must be a slash, or /data/ab would count as inside /data/a.
    return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool IsRealDirectory(const std::string& path) {
    struct stat st {};
    // lstat looks at the link and not at its target, so a symbolic link to a folder is no
    // directory here and the removal code does not go through it.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReportLogoPath(const std::string& besidePath) {
    size_t sep = LastSeparator(besidePath);
    return (sep == std::string::npos ? std::string() : besidePath.substr(0, sep + 1)) + "qxlogo.gif";
}

// The report, its logo, and the empty folders of the report's folder.
void DeleteReportFiles(const std::string& reportPath) {
    if (reportPath.empty()) return;
    ::unlink(reportPath.c_str());
    ::unlink(ReportLogoPath(reportPath).c_str());
    size_t sep = LastSeparator(reportPath);
    // A report directly in the root has sep 0, and then no folder is cleaned up.
    if (sep != std::string::npos && sep > 0) CQXDoc::RemoveEmptyFolders(reportPath.substr(0, sep));
}

}  // namespace

std::string ExpandPathMacrosAt(std::string_view folder, std::time_t when) {
    std::string out(folder);
    std::tm tm {};
    const bool ok = localtime_r(&when, &tm) != nullptr;
    char buf[64];
    if (out.find("[%d]") != std::string::npos) {
        int year = ok ? tm.tm_year : 0;  // years since 1900
        if (year >= 100) year -= 100;
        // Month, day and two-digit year: tm_mon 2, tm_mday 5 and tm_year 124 give 030524.
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", ok ? tm.tm_mon + 1 : 0, ok ? tm.tm_mday : 0, year);
        ReplaceAll(out, "[%d]", buf);
    }
    if (out.find("[%t]") != std::string::npos) {
        // When the local time cannot be worked out, the three fields are -1 and the text becomes
        // -1_-1_-1.
        std::snprintf(buf, sizeof buf, "%02d_%02d_%02d", ok ? tm.tm_hour : -1, ok ? tm.tm_min : -1,
                      ok ? tm.tm_sec : -1);
        ReplaceAll(out, "[%t]", buf);
    }
    return out;
}

std::string ExpandPathMacros(std::string_view folder) { return ExpandPathMacrosAt(folder, std::time(nullptr)); }

std::string NormalizeLocalPath(std::string_view path) {
    // Only absolute paths are accepted. A relative one gives an empty string, which
    // IsPathInsideFolder and IsDeletableFolder take as a refusal.
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) return std::string();
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find_first_of("/\\", i);
        if (j == std::string_view::npos) j = path.size();
        std::string part(path.substr(i, j - i));
        if (part == "..") {
            // A .. at the root has nothing to drop and is ignored; /a/./b//../c comes out as /a/c.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool IsPathInsideFolder(const std::string& path, const std::string& folder) {
    const std::string p = NormalizeLocalPath(path), f = NormalizeLocalPath(folder);
    // The text is compared first, then the paths with their links resolved, so a link inside the
    // folder that leads out of it fails the second test.
    if (p.empty() || f.empty() || !IsInside(p, f)) return false;
    return IsInside(ResolveExisting(p), ResolveExisting(f));
}

std::string CQXDoc::GetCurrentFolder() {
    std::lock_guard<std::recursive_mutex> lock(m_currentFolderLock);
    return m_currentFolder;
}

void CQXDoc::SetCurrentFolder(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(m_currentFolderLock);
    m_currentFolder = folder;
    // The version is stored after the folder, so a thread that loads the new value with acquire
    // order also sees what was written before it.
    m_namingVersion.store(NewNamingVersion(), std::memory_order_release);
}

bool CQXDoc::GetDownloadFolder(bool expandMacros) {
    std::string folder = expandMacros ? ExpandPathMacros(m_settings.downloadFolder) : m_settings.downloadFolder;
    // The expanded text is kept because the macros depend on the clock: expanding them again later
    // could name another folder.
    m_settings.effectiveFolder = folder;
    if (folder.empty()) {
        std::string dir = GetProgramDir();
        if (dir.empty()) return false;
        SetCurrentFolder(dir);
        return true;
    }
    // Saved files and the links that point at them are worked out from this
    // text, so a relative folder is made absolute once, here.
    if (folder.front() != '/' && folder.front() != '\\') {
        std::error_code ec;
        const std::filesystem::path abs = std::filesystem::absolute(folder, ec);
        if (!ec)
            folder = abs.string();
    }
    // The current folder is stored with a trailing separator, while the folder to create has none:
    // /d/site gives /d/site/ and /d/site.
    std::string toCreate;
    if (folder.back() == '/' || folder.back() == '\\') {
        SetCurrentFolder(folder);
        toCreate = folder.substr(0, folder.size() - 1);
    } else {
        SetCurrentFolder(folder + "/");
        toCreate = folder;
    }
    CreateDirectoryPath(toCreate);
    return true;
}

bool CQXDoc::CreateDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    // ENOENT means that a parent is missing. The parents are then made from the top down and the
    // mkdir is repeated.
    if (::mkdir(path.c_str(), 0755) == 0 || errno != ENOENT) return true;
    size_t sep = LastSeparator(path);
    if (sep == std::string::npos) return false;
    if (sep > 0 && !CreateDirectoryPath(path.substr(0, sep))) return false;
    // EEXIST counts as success, since the folder may have been made by someone else between the
    // two calls.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool CQXDoc::EnsureFileFolder(const std::string& filePath) {
    size_t sep = LastSeparator(filePath);
    if (sep == std::string::npos) return true;
    if (sep == 0) return true;  // the root folder
    return CreateDirectoryPath(filePath.substr(0, sep));
}

bool CQXDoc::RemoveFolderIfEmpty(const std::string& folder) {
    if (folder.empty() || !IsRealDirectory(folder)) return false;
    return ::rmdir(folder.c_str()) == 0;  // fails on a folder that holds anything
}

bool CQXDoc::RemoveEmptyFolders(const std::string& folder) {
    std::string dirPath = folder;
    while (dirPath.size() > 1 && (dirPath.back() == '/' || dirPath.back() == '\\')) dirPath.pop_back();
    if (!IsRealDirectory(dirPath)) return false;  // never follows a link
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return false;
    // The names are collected and the directory closed before going deeper, so open handles do not
    // add up with the depth and nothing is removed while the listing is being read.
    std::vector<std::string> children;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        children.push_back(dirPath + "/" + name);
    }
    ::closedir(dir);
    // Children go first, so a folder that holds only empty folders can be empty by the time its
    // own turn comes.
    for (const auto& child : children)
        if (IsRealDirectory(child)) RemoveEmptyFolders(child);
    RemoveFolderIfEmpty(dirPath);
    // true means that the folder was read, not that it was removed.
    return true;
}

bool CQXDoc::CreateReportFile() {
    if (!GetGenerateReport()) return true;
    if (m_reportPath.empty()) return false;
    const std::string root = GetSaveRootOf(m_reportPath);
    NoFollowFiles::MakeFileFolders(root, m_reportPath);
    const int fd = NoFollowFiles::Open(root, m_reportPath, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    ::close(fd);
    const std::string_view logo = ReportLogoGif();
    // The logo is an extra: if it cannot be opened for writing, the report still counts as
    // created.
    if (const int logoFd = NoFollowFiles::Open(root, ReportLogoPath(m_reportPath), O_WRONLY | O_CREAT | O_TRUNC);
        logoFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(logoFd, logo.data(), logo.size());
        ::close(logoFd);
    }
    return true;
}

bool CQXDoc::IsInsideDownloadFolder(const std::string& path) {
    for (const std::string& folder : {m_settings.effectiveFolder, m_settings.downloadFolder, GetCurrentFolder()})
        if (!folder.empty() && IsPathInsideFolder(path, folder)) return true;
    return false;
}

std::string CQXDoc::GetSaveRootOf(const std::string& path) {
    const std::string normal = NormalizeLocalPath(path);
    // The order matters when these folders are nested: the first one that holds the path wins,
    // with the current folder ahead of the two from the settings.
    for (const std::string& folder : {GetCurrentFolder(), m_settings.effectiveFolder, m_settings.downloadFolder}) {
        const std::string f = NormalizeLocalPath(folder);
        if (!f.empty() && NoFollowFiles::IsBelow(f, normal)) return f;
    }
    return std::string();
}

bool CQXDoc::IsDeletableFolder(const std::string& folder) {
    const std::string normal = NormalizeLocalPath(folder);
    if (normal.empty()) return false;
    const std::string f = ResolveExisting(normal);
    // /data is refused because it has no second slash, while /data/site goes on to the home test.
    if (f == "/" || f.find('/', 1) == std::string::npos) return false;
    const char* home = std::getenv("HOME");
    if (home && *home) {
        const std::string h = ResolveExisting(NormalizeLocalPath(home));
        // With a home of /home/u, both /home/u and /home are refused, and /home/u/sites is
        // allowed.
        if (!h.empty() && (h == f || IsInside(h, f))) return false;
    }
    return true;
}

bool CQXDoc::DeleteSavedFile(const std::string& path) {
    // A path read from a project file may point anywhere: only files
    // inside the download folder are deleted.
    if (path.empty() || !IsInsideDownloadFolder(path)) return false;
    const std::string root = GetSaveRootOf(path);
    if (root.empty() || !IsDeletableFolder(root)) return false;
    const std::string normal = NormalizeLocalPath(path);
    if (!NoFollowFiles::RemoveFile(root, normal)) return false;
    const size_t slash = normal.find_last_of('/');
    if (slash != std::string::npos && slash > 0) NoFollowFiles::RemoveFolder(root, normal.substr(0, slash));
    return true;
}

void CQXDoc::DeleteDownloadedFiles() {
    // The tree must not change while NextPreOrder walks it, so the lock is held for the whole
    // loop.
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    CQXDocNode* root = m_tree.GetRoot();
    for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root)) {
        if (!n->HasLocalPath()) continue;
        DeleteSavedFile(n->GetLocalPath());
        // The path is cleared whatever DeleteSavedFile returned, so the node no longer refers to a
        // saved file.
        n->SetLocalPath("");
    }
}

void CQXDoc::DeleteProjectFiles() {
    if (!m_projectPath.empty()) ::unlink(m_projectPath.c_str());
    if (!m_logPath.empty()) ::unlink(m_logPath.c_str());
    DeleteReportFiles(m_reportPath);
}

void CQXDoc::DeleteReportAndFolders() {
    // The report may be gone already, but its folder can have become empty since then through the
    // deletion of the downloads.
    DeleteReportFiles(m_reportPath);
    for (const std::string& folder : {m_settings.effectiveFolder, m_settings.downloadFolder})
        if (IsDeletableFolder(folder)) RemoveEmptyFolders(folder);
}

int CQXDoc::DeleteProject(bool withDownloadedFiles) {
    // The deletions on disk come before SetDefaultSettings and DeleteContents, because they read
    // the folders from the settings and the local paths from the nodes.
    DeleteProjectFiles();
    if (withDownloadedFiles) DeleteDownloadedFiles();
    DeleteReportAndFolders();
    SetDefaultSettings();
    NotifyTreeCleared();
    DeleteContents();
    NotifyTreeRebuild();
    ClearLogView();
    SetModified(0);
    SetProjectOpen(0);
    UpdateTitle(nullptr);
    NotifyRibbonRefresh();
    return 1;
}
