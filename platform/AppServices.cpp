/*
 * Holds the process-wide state behind free functions: program options, interface strings,
 * command-line flags, the program and temporary folders and the current document. Each group has
 * its own mutex or atomic, so work on one does not wait for another. Options and strings leave as
 * copies, which stay valid when another thread changes the original. The file helpers further down
 * keep no state, apart from the temporary names, which build on one private folder created at
 * first use and removed at exit.
 */
#include "platform/AppServices.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- options ----
std::mutex g_optLock;
// The object is created at the first call. The reference must be used only while g_optLock is
// held, as the functions below do.
QXProgramOptions& LiveOptions()
{
    static QXProgramOptions options;
    return options;
}

// One getter for fields of any type, chosen by a member pointer. The copy is made before the lock
// is released.
template <class T>
T ReadOpt(T QXProgramOptions::*field)
{
    std::lock_guard<std::mutex> lock(g_optLock);
    return LiveOptions().*field;
}

// The value has its own type V, so a const string reference or an int is assigned straight to the
// field. The lock covers one field: two calls in a row are not one step, and a reader may see the
// first without the second.
template <class T, class V>
void WriteOpt(T QXProgramOptions::*field, V&& value)
{
    std::lock_guard<std::mutex> lock(g_optLock);
    LiveOptions().*field = std::forward<V>(value);
}

// ---- strings ----
std::mutex g_strLock;
// Both string tables are guarded by g_strLock; these accessors do not take it themselves.
std::unordered_map<int, std::string>& RegisteredStrings()
{
    static std::unordered_map<int, std::string> texts;
    return texts;
}
std::unordered_map<int, std::string>& LanguageStrings()
{
    static std::unordered_map<int, std::string> texts;
    return texts;
}

// ---- command line and run origin ----
std::mutex g_cmdLock;
// Callers hold g_cmdLock while they use the reference.
QXCommandLineFlags& CmdLine()
{
    static QXCommandLineFlags flags;
    return flags;
}
std::atomic<bool> g_scheduledRun{false};

// ---- folders ----
std::mutex g_dirLock;
std::string g_programDirOverride;
std::atomic<CQXDoc*> g_currentDoc{nullptr};

// ---- temporary folder ----
std::mutex g_tempLock;
std::string g_tempFolder;
std::atomic<unsigned long> g_tempCounter{0};

void RemoveTempFolderAtExit()
{
    std::lock_guard<std::mutex> lock(g_tempLock);
    if (!g_tempFolder.empty()) {
        // With an error code remove_all reports a failed deletion instead of throwing; an
        // exception leaving an exit handler would end the process through terminate.
        std::error_code ec;
        std::filesystem::remove_all(g_tempFolder, ec);
        g_tempFolder.clear();
    }
}

// An empty name stays empty, so that a missing folder does not turn into the root directory.
std::string WithSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// Value of XDG_DOCUMENTS_DIR in user-dirs.dirs, "$HOME" expanded; empty when
// the file or the key is missing.
std::string ReadXdgDocumentsDir(const std::string& home)
{
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (!home.empty())
        config = home + "/.config";
    else
        return {};
    // A file that cannot be opened leaves the stream failed; the loop then does not run and the
    // result is empty.
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        // Blanks before the key are allowed. A commented line starts with another character and so
        // does not match.
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        // The quotes go first, because $HOME is looked for at the very start. With the home
        // /home/u, the value "$HOME/Docs" becomes $HOME/Docs and then /home/u/Docs.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // The first line with the key decides. If its value is not an absolute path the result is
        // empty, and later lines are not tried.
        if (!value.empty() && value.front() == '/')
            return value;
        return {};
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// Program options
// ---------------------------------------------------------------------------
QXProgramOptions GetProgramOptions()
{
    // One lock covers the whole copy, so the fields belong together, which separate getter calls
    // cannot promise.
    std::lock_guard<std::mutex> lock(g_optLock);
    return LiveOptions();
}

void InstallProgramOptions(const QXProgramOptions& options)
{
    std::lock_guard<std::mutex> lock(g_optLock);
    LiveOptions().CopyFrom(options);
}

void ResetProgramOptions() { InstallProgramOptions(QXProgramOptions{}); }

bool GetOptUseProxy() { return ReadOpt(&QXProgramOptions::UseProxy) != 0; }

// The result is true even when the stored id is empty, so callers that need one must look at the
// text.
bool GetOptProxyUserID(std::string& out)
{
    out = ReadOpt(&QXProgramOptions::ProxyUserID);
    return true;
}

bool GetOptProxyPassword(std::string& out)
{
    out = ReadOpt(&QXProgramOptions::ProxyPassword);
    return true;
}

bool BuildProxyString(std::string& out)
{
    // Works on a snapshot, so an address is never joined with the port of a later setting. Address
    // p and port 8080 give p:8080; the FTP part is added only when it has an address. Whether a
    // proxy is in use is not looked at here; GetOptUseProxy tells that.
    QXProgramOptions o = GetProgramOptions();
    out = o.ProxyAddress + ":" + std::to_string(o.ProxyPort);
    if (!o.FtpProxyAddress.empty())
        out += " ftp=ftp://" + o.FtpProxyAddress + ":" + std::to_string(o.FtpProxyPort);
    return true;
}

bool GetOptUseCache() { return ReadOpt(&QXProgramOptions::UseCache) != 0; }
bool GetOptRedirect() { return ReadOpt(&QXProgramOptions::Redirect) != 0; }
int GetOptAutoSave() { return ReadOpt(&QXProgramOptions::AutoSave); }
void SetOptAutoSave(int flag) { WriteOpt(&QXProgramOptions::AutoSave, flag); }
int GetOptAutoSaveTime() { return ReadOpt(&QXProgramOptions::AutoSaveTime); }
int GetOptAutoSaveValue() { return ReadOpt(&QXProgramOptions::AutoSaveValue); }
int GetOptWizards() { return ReadOpt(&QXProgramOptions::Wizards); }

void SetOptWizardsBits(int bits, bool on)
{
    // Reading, changing and writing happen under one lock, so two callers changing different bits
    // do not undo each other.
    std::lock_guard<std::mutex> lock(g_optLock);
    int& w = LiveOptions().Wizards;
    // Bits are cleared only when all of them are set, since the exclusive or would otherwise
    // switch on those that were off. With bits 6, a value of 7 becomes 1, while 2 stays 2.
    if (on)
        w |= bits;
    else if ((w & bits) == bits)
        w ^= bits;
}

int GetOptUseTemplFile() { return ReadOpt(&QXProgramOptions::UseTemplFile); }
void SetOptUseTemplFile(int flag) { WriteOpt(&QXProgramOptions::UseTemplFile, flag); }
std::string GetOptTemplFile() { return ReadOpt(&QXProgramOptions::TemplFile); }
void SetOptTemplFile(const std::string& path) { WriteOpt(&QXProgramOptions::TemplFile, path); }
int GetOptConnType() { return ReadOpt(&QXProgramOptions::ConnType); }
std::string GetOptRasEntry() { return ReadOpt(&QXProgramOptions::RasEntry); }
std::string GetOptRasUserID() { return ReadOpt(&QXProgramOptions::RasUserID); }
std::string GetOptRasUserPsw() { return ReadOpt(&QXProgramOptions::RasUserPsw); }
int GetOptAutoDisconn() { return ReadOpt(&QXProgramOptions::AutoDisconn); }
int GetOptAutoShutdown() { return ReadOpt(&QXProgramOptions::AutoShutdown); }
int GetOptUseTray() { return ReadOpt(&QXProgramOptions::UseTray); }
int GetOptShowFirstPage() { return ReadOpt(&QXProgramOptions::ShowFirstPage); }
std::string GetOptLastDir() { return ReadOpt(&QXProgramOptions::LastDir); }
void SetOptLastDir(const std::string& dir) { WriteOpt(&QXProgramOptions::LastDir, dir); }
std::string GetOptLastFilesDir() { return ReadOpt(&QXProgramOptions::LastFilesDir); }
void SetOptLastFilesDir(const std::string& dir) { WriteOpt(&QXProgramOptions::LastFilesDir, dir); }
std::string GetOptLastCopyDir() { return ReadOpt(&QXProgramOptions::LastCopyDir); }
void SetOptLastCopyDir(const std::string& dir) { WriteOpt(&QXProgramOptions::LastCopyDir, dir); }
int GetOptCheckUpdates() { return ReadOpt(&QXProgramOptions::CheckUpdates); }
int GetOptBackupProject() { return ReadOpt(&QXProgramOptions::BackupProject); }
std::string GetOptStorageName() { return ReadOpt(&QXProgramOptions::StorageName); }

char GetOptReaderDriveLetter()
{
    // Locks by itself rather than through ReadOpt, so that one character can be read without
    // copying the string. No drive gives a zero character.
    std::lock_guard<std::mutex> lock(g_optLock);
    const std::string& d = LiveOptions().ReaderDrive;
    return d.empty() ? '\0' : d[0];
}

void SetOptReaderDrive(char letter)
{
    // A zero letter is stored as an empty string, not as a string holding one zero character, so
    // that empty keeps meaning no drive.
    WriteOpt(&QXProgramOptions::ReaderDrive, letter ? std::string(1, letter) : std::string());
}

int GetBrowserId() { return ReadOpt(&QXProgramOptions::BrowserID); }
void SetBrowserId(int id) { WriteOpt(&QXProgramOptions::BrowserID, id); }
int GetOptFirstRun() { return ReadOpt(&QXProgramOptions::FirstRun); }
void SetOptFirstRun(int flag) { WriteOpt(&QXProgramOptions::FirstRun, flag); }
int GetOptAutoLoad() { return ReadOpt(&QXProgramOptions::AutoLoad); }
int GetOptHideWarnings() { return ReadOpt(&QXProgramOptions::HideWarnings); }

// Bits are added to those already there. The lock spans the read and the write, which a getter
// followed by a setter would not do.
void AddOptHideWarnings(int bits)
{
    std::lock_guard<std::mutex> lock(g_optLock);
    LiveOptions().HideWarnings |= bits;
}

int GetOptRemFind() { return ReadOpt(&QXProgramOptions::RemFind); }
int GetOptRemURL() { return ReadOpt(&QXProgramOptions::RemURL); }
int GetOptRemBrowserURL() { return ReadOpt(&QXProgramOptions::RemBrowserURL); }
int GetOptRemTemplateFileNames() { return ReadOpt(&QXProgramOptions::RemTemplateFileNames); }
int GetOptUseLngFile() { return ReadOpt(&QXProgramOptions::UseLngFile); }
void SetOptUseLngFile(int flag) { WriteOpt(&QXProgramOptions::UseLngFile, flag); }
std::string GetOptLngFile() { return ReadOpt(&QXProgramOptions::LngFile); }
void SetOptLngFile(const std::string& name) { WriteOpt(&QXProgramOptions::LngFile, name); }
int GetOptShowWelcome() { return ReadOpt(&QXProgramOptions::ShowWelcome); }
int GetOptShowTips() { return ReadOpt(&QXProgramOptions::ShowTips); }
void SetOptShowTips(int value) { WriteOpt(&QXProgramOptions::ShowTips, value); }
int GetOptSkinType() { return ReadOpt(&QXProgramOptions::SkinType); }
void SetOptSkinType(int value) { WriteOpt(&QXProgramOptions::SkinType, value); }
int GetOptSkinStyle() { return ReadOpt(&QXProgramOptions::SkinStyle); }
void SetOptSkinStyle(int value) { WriteOpt(&QXProgramOptions::SkinStyle, value); }
int GetOptUseRibbonUI() { return ReadOpt(&QXProgramOptions::UseRibbonUI); }
void SetOptUseRibbonUI(int flag) { WriteOpt(&QXProgramOptions::UseRibbonUI, flag); }
int GetOptUseSkinFile() { return ReadOpt(&QXProgramOptions::UseSkinFile); }
int GetOptCheckInterval() { return ReadOpt(&QXProgramOptions::CheckInterval); }
std::int64_t GetOptVersionUpdated() { return ReadOpt(&QXProgramOptions::VersionUpdated); }
void SetOptVersionUpdated(std::int64_t time) { WriteOpt(&QXProgramOptions::VersionUpdated, time); }
int GetOptMaximizedBrowser() { return ReadOpt(&QXProgramOptions::MaximizedBrowser); }
void SetOptMaximizedBrowser(int flag) { WriteOpt(&QXProgramOptions::MaximizedBrowser, flag); }
int GetOptHandlePopup() { return ReadOpt(&QXProgramOptions::HandlePopup); }
int GetOptBlockJsErrors() { return ReadOpt(&QXProgramOptions::BlockJsErrors); }
int GetOptProjectWizardStartDownload() { return ReadOpt(&QXProgramOptions::ProjectWizardStartDownload); }
std::string GetOptCmhCompilerPath() { return ReadOpt(&QXProgramOptions::CmhCompilerPath); }
void SetOptCmhCompilerPath(const std::string& path) { WriteOpt(&QXProgramOptions::CmhCompilerPath, path); }

// ---------------------------------------------------------------------------
// User-interface strings
// ---------------------------------------------------------------------------
bool LoadUiString(int id, std::string& out)
{
    {
        // The language text comes first, so it overrides the built-in one. The inner block ends
        // this lock before the second one below; the mutex is not recursive, and taking it twice
        // would hang the thread.
        std::lock_guard<std::mutex> lock(g_strLock);
        auto& lang = LanguageStrings();
        if (auto it = lang.find(id); it != lang.end()) {
            out = it->second;
            return true;
        }
    }
    const auto& builtIn = QxBuiltInUiStrings();
    if (auto it = builtIn.find(id); it != builtIn.end()) {
        out = it->second;
        return true;
    }
    // Registered texts come last: they fill ids the built-in table lacks and do not replace any of
    // its texts.
    std::lock_guard<std::mutex> lock(g_strLock);
    auto& reg = RegisteredStrings();
    if (auto it = reg.find(id); it != reg.end()) {
        out = it->second;
        return true;
    }
    // An unknown id empties out, so the caller does not go on with text left from an earlier call.
    out.clear();
    return false;
}

// An unknown id gives an empty string here, the same as a text that is itself empty. Use the form
// with the result where the difference matters.
std::string LoadUiString(int id)
{
    std::string text;
    LoadUiString(id, text);
    return text;
}

void RegisterUiStrings(std::initializer_list<std::pair<int, const char*>> texts)
{
    std::lock_guard<std::mutex> lock(g_strLock);
    // emplace leaves an existing entry alone, so the first text registered for an id stays. A null
    // text is stored as an empty one, as a string cannot be built from null.
    auto& reg = RegisteredStrings();
    for (const auto& [id, text] : texts)
        reg.emplace(id, text ? text : "");
}

// Unlike registration, this replaces an earlier text for the same id.
void InstallLanguageString(int id, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_strLock);
    LanguageStrings()[id] = text;
}

// Asks the language table alone, with no fallback. On a miss out keeps its content, unlike in
// LoadUiString.
bool LoadLanguageString(int id, std::string& out)
{
    std::lock_guard<std::mutex> lock(g_strLock);
    const auto& lang = LanguageStrings();
    const auto it = lang.find(id);
    if (it == lang.end())
        return false;
    out = it->second;
    return true;
}

void ClearLanguageStrings()
{
    std::lock_guard<std::mutex> lock(g_strLock);
    LanguageStrings().clear();
}

bool HasLanguageStrings()
{
    std::lock_guard<std::mutex> lock(g_strLock);
    return !LanguageStrings().empty();
}

// ---------------------------------------------------------------------------
// Temporary names, files
// ---------------------------------------------------------------------------
std::string GetPrivateTempFolder()
{
    // The lock is held through the creation, so two threads that come first together get the same
    // folder.
    std::lock_guard<std::mutex> lock(g_tempLock);
    if (!g_tempFolder.empty())
        return g_tempFolder;
    std::string base;
    if (const char* t = std::getenv("TMPDIR"); t && *t)
        base = t;
    else
        base = "/tmp";
    // mkdtemp writes the final name over the six X in place, so it needs the string's own buffer.
    std::string templ = WithSlash(base) + "qx-XXXXXX";
    // A failure gives an empty string and is not remembered, so the next call tries again.
    if (!mkdtemp(templ.data()))
        return {};
    chmod(templ.c_str(), 0700);
    // Guarded by g_tempLock, which is held here, so the handler is registered once. Registering at
    // run time, after the globals of this file were built, makes it run before they are destroyed.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(RemoveTempFolderAtExit);
    }
    g_tempFolder = WithSlash(templ);
    return g_tempFolder;
}

namespace {
// Reserves "qx<n>_XXXXXX<suffix>" in the private folder and deletes the file
// again. The counter keeps names unique within the process, whose folder
// nobody else writes to.
bool MakeTempName(std::string& out, const std::string& suffix)
{
    std::string dir = GetPrivateTempFolder();
    if (dir.empty())
        return false;
    // The third call with .tmp asks for qx3_, six characters chosen by the system, and .tmp. The
    // number rises even if the call then fails, so it is not used twice.
    std::string name = dir + "qx" + std::to_string(++g_tempCounter) + "_XXXXXX" + suffix;
    // The X must stand right before the suffix, and mkstemps needs the suffix length to find them.
    int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return false;
    close(fd);
    unlink(name.c_str());
    out = name;
    return true;
}

// Extensions are used as file-name text: keep them to one plain segment.
std::string SafeExtension(std::string_view ext)
{
    // Slashes, backslashes and control characters are dropped, not replaced: a/b becomes ab. What
    // is left as one or two dots is emptied, as those names mean directories.
    std::string safe;
    for (char c : ext) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            continue;
        safe += c;
    }
    if (safe == "." || safe == "..")
        safe.clear();
    return safe;
}
} // namespace

bool MakeTempFileName(std::string& out) { return MakeTempName(out, ".tmp"); }

bool MakeTempFileNameExt(std::string& out, std::string_view ext)
{
    // The extension is given without its dot: html ends the name in .html, while .html would end
    // it in two dots and html. An empty one leaves a name that ends in a dot.
    std::string e = SafeExtension(ext);
    return MakeTempName(out, e.empty() ? std::string(".") : "." + e);
}

bool FileExists(const std::string& path)
{
    // Existing here means a path that is not a directory and can be opened for reading. A file
    // without read permission therefore counts as missing.
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::uint64_t GetFileLengthByName(const std::string& path)
{
    // 0 stands for an empty file as well as for one that is missing, unreadable or not a regular
    // file, so the length alone does not tell whether there is a file.
    if (path.empty())
        return 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    std::uint64_t len = 0;
    // The size is asked of the open descriptor, not of the path, so it belongs to the file that
    // was opened even if the name is replaced meanwhile.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        len = static_cast<std::uint64_t>(st.st_size);
    close(fd);
    return len;
}

std::uint64_t GetStreamLength(std::FILE* file)
{
    if (!file)
        return 0;
    // The position is saved first and restored after the measurement, so the caller can go on
    // reading or writing where it was. A stream that cannot seek gives 0. Seeking also writes out
    // buffered data, which the length then includes.
    off_t pos = ftello(file);
    if (pos < 0 || fseeko(file, 0, SEEK_END) != 0)
        return 0;
    off_t end = ftello(file);
    fseeko(file, pos, SEEK_SET);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

// ---------------------------------------------------------------------------
// Command line and run origin
// ---------------------------------------------------------------------------
namespace {
// The switches, read for every transfer's progress: one atomic word.
enum : unsigned { kSwitchDownload = 1, kSwitchExit = 2, kSwitchShutdown = 4, kSwitchDisconnect = 8, kSwitchConvert = 16 };
std::atomic<unsigned> g_cmdSwitches{0};

// The acquire load pairs with the release store in SetCommandLineFlags. No mutex is needed for
// this frequent question.
bool HasSwitch(unsigned bit) { return (g_cmdSwitches.load(std::memory_order_acquire) & bit) != 0; }
} // namespace

void SetCommandLineFlags(const QXCommandLineFlags& flags)
{
    std::lock_guard<std::mutex> lock(g_cmdLock);
    CmdLine() = flags;
    // The switches go out as one word, so a reader sees the old set or the new one and never a
    // mixture: download and exit together give 1 | 2 = 3. A switch added to the flags needs its
    // own bit here and in the enum, or the quick getters will not know it.
    g_cmdSwitches.store((flags.download ? kSwitchDownload : 0u) | (flags.exit ? kSwitchExit : 0u) |
                        (flags.shutdown ? kSwitchShutdown : 0u) | (flags.disconnect ? kSwitchDisconnect : 0u) |
                        (flags.convert ? kSwitchConvert : 0u),
                        std::memory_order_release);
}

QXCommandLineFlags GetCommandLineFlags()
{
    std::lock_guard<std::mutex> lock(g_cmdLock);
    return CmdLine();
}

bool GetCmdLineDownload() { return HasSwitch(kSwitchDownload); }
bool GetCmdLineExit() { return HasSwitch(kSwitchExit); }
bool GetCmdLineShutdown() { return HasSwitch(kSwitchShutdown); }
bool GetCmdLineDisconnect() { return HasSwitch(kSwitchDisconnect); }
bool GetCmdLineConvert() { return HasSwitch(kSwitchConvert); }
// The project name is text and has no bit in the word, so this takes the lock and copies the
// flags.
bool HasCmdLineProject() { return !GetCommandLineFlags().project.empty(); }

bool IsScheduledRun() { return g_scheduledRun.load(); }
void SetScheduledRun(bool flag) { g_scheduledRun.store(flag); }

namespace { std::atomic<bool> g_scheduledStartPending{false}; }
bool IsScheduledStartPending() { return g_scheduledStartPending.load(); }
void SetScheduledStartPending(bool flag) { g_scheduledStartPending.store(flag); }

// ---------------------------------------------------------------------------
// Folders and the open document
// ---------------------------------------------------------------------------
std::string GetProgramDir()
{
    {
        // An override set by SetProgramDir wins. It is copied under the lock, and the block ends
        // before the file system is asked.
        std::lock_guard<std::mutex> lock(g_dirLock);
        if (!g_programDirOverride.empty())
            return g_programDirOverride;
    }
    std::error_code ec;
    // On Linux this link names the running executable. If it cannot be read, the current directory
    // serves instead, which depends on where the program was started.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return WithSlash(std::filesystem::current_path(ec).string());
    return WithSlash(exe.parent_path().string());
}

void SetProgramDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(g_dirLock);
    // An empty name stays empty in WithSlash and thereby removes the override.
    g_programDirOverride = WithSlash(dir);
}

std::string GetDefaultDownloadFolder()
{
    // The documents folder ends in a slash, so the name can be appended directly. The folder is
    // only named here, not created.
    return GetDocumentsFolder() + "My Downloads/";
}

std::string GetDocumentsFolder()
{
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    std::string docs;
    // The sources are tried in order: this variable, the user-dirs.dirs file, Documents below the
    // home folder, and /tmp when there is no home. A relative value in the variable is ignored, as
    // it would change meaning with the current directory.
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d == '/')
        docs = d;
    if (docs.empty())
        docs = ReadXdgDocumentsDir(home);
    if (docs.empty())
        docs = home.empty() ? std::string("/tmp") : home + "/Documents";
    return WithSlash(docs);
}

// The atomic covers the pointer alone. It does not keep the document alive, so whoever deletes the
// document has to clear or replace the pointer first.
CQXDoc* GetCurrentDoc() { return g_currentDoc.load(); }
void SetCurrentDoc(CQXDoc* doc) { g_currentDoc.store(doc); }
