#pragma once
// Program-wide services the core reads: program options, user-interface
// strings, temporary names, small file helpers, command-line switches and
// program folders. No windows here: frame messages live in FrameChannel.h.
//
// The options record lives in this layer. The GUI (or a test) installs the
// values it loaded; until then the built-in defaults hold. Workers read
// options through the getters, which copy under a lock.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>
#include <string_view>
#include <utility>

class CQXDoc;

// ---------------------------------------------------------------------------
// Program options: every value of the profile section "Options" (plus the
// read-only installer setting), with the stored defaults.
// ---------------------------------------------------------------------------
struct QXProgramOptions {
    int FirstRun = 1;              // the first start has not run yet
    int UseProxy = 0;
    std::string ProxyAddress;
    int ProxyPort = 80;
    std::string FtpProxyAddress;   // empty: the HTTP proxy serves FTP too
    int FtpProxyPort = 21;
    std::string ProxyUserID;
    std::string ProxyPassword;     // plain in memory, never in the profile file
    int UseCache = 0;
    int Redirect = 1;
    int AutoLoad = 1;              // reopen the most recent project at start-up
    int AutoSave = 1;
    int AutoSaveTime = 1;          // periodic save on/off
    int AutoSaveValue = 5;         // minutes, at least 1
    std::string FontName = "Ms Sans Serif";   // tree and list font, <= 31 chars
    int FontHeight = -10;
    int FontWeight = 400;
    int FontScript = 0;            // character set, one byte
    int HideWarnings = 0;          // bit set of warnings not to show again
    int Wizards = 1;               // bit 1: New opens the new-project wizard
    int RemFind = 1;
    int RemURL = 1;
    int RemBrowserURL = 1;
    int RemTemplateFileNames = 1;
    int UseLngFile = 0;
    std::string LngFile;           // relative to the program folder
    int UseTemplFile = 0;
    std::string TemplFile;
    int ConnType = 2;              // 0 direct, 1 dial-up, 2 system settings
    std::string RasEntry;
    std::string RasUserID;
    std::string RasUserPsw;        // plain in memory, never in the profile file
    int AutoDisconn = 0;
    int AutoShutdown = 0;
    int UseTray = 0;
    int ShowWelcome = 1;
    int ShowFirstPage = 1;
    int ShowTips = 1;
    int SkinType = 5;
    int SkinStyle = 2;
    int UseRibbonUI = 1;
    int UseSkinFile = 0;
    std::string SkinFile;          // relative to the program folder
    std::string LastDir;
    std::string LastFilesDir;      // default download folder of new projects
    std::string LastCopyDir;       // default export folder of new projects
    int CheckUpdates = 1;
    int CheckInterval = 1;         // 0 daily, 1 weekly, 2 monthly
    std::int64_t VersionUpdated = 0;   // time of the last accepted update offer
    int BackupProject = 1;
    int MaximizedBrowser = 0;
    int CopyPrTo = 3;              // kept for the profile; nothing reads it
    std::string StorageName;
    std::string ReaderDrive;       // first character is the drive letter
    int HandlePopup = 1;           // 0 allow, 1 catch while navigating, 2 block
    int BlockJsErrors = 1;
    int ProjectWizardStartDownload = 0;  // "Installer_Settings", never written
    std::string CmhCompilerPath;
    int BrowserID = -1;            // -1: no browser chosen
    std::string UpdateUrl;         // folder of the update file; empty: the built-in address
    std::string UpdateCaFile;      // extra certificate authority trusted for it; empty: none

    void CopyFrom(const QXProgramOptions& other) { *this = other; }
    bool operator==(const QXProgramOptions&) const = default;
};

// A copy of the live record.
QXProgramOptions GetProgramOptions();
// Replaces the live record (GUI after loading the profile, tests).
void InstallProgramOptions(const QXProgramOptions& options);
// Back to the built-in defaults.
void ResetProgramOptions();

// Installs options for the lifetime of the object and restores the previous
// record afterwards (tests).
class QXScopedProgramOptions {
public:
    explicit QXScopedProgramOptions(const QXProgramOptions& options)
        : saved_(GetProgramOptions()) { InstallProgramOptions(options); }
    ~QXScopedProgramOptions() { InstallProgramOptions(saved_); }
    QXScopedProgramOptions(const QXScopedProgramOptions&) = delete;
    QXScopedProgramOptions& operator=(const QXScopedProgramOptions&) = delete;

private:
    QXProgramOptions saved_;
};

bool GetOptUseProxy();
bool GetOptProxyUserID(std::string& out);
bool GetOptProxyPassword(std::string& out);
// "host:port", then " ftp=ftp://host:port" when an FTP proxy is set. True.
bool BuildProxyString(std::string& out);
bool GetOptUseCache();
bool GetOptRedirect();
int GetOptAutoSave();
void SetOptAutoSave(int flag);
int GetOptAutoSaveTime();
int GetOptAutoSaveValue();
int GetOptWizards();
// With on: ORs bits in; otherwise clears them only when all of them are set.
void SetOptWizardsBits(int bits, bool on);
int GetOptUseTemplFile();
void SetOptUseTemplFile(int flag);
std::string GetOptTemplFile();
void SetOptTemplFile(const std::string& path);
int GetOptConnType();
std::string GetOptRasEntry();
std::string GetOptRasUserID();
std::string GetOptRasUserPsw();
int GetOptAutoDisconn();
int GetOptAutoShutdown();
int GetOptUseTray();
int GetOptShowFirstPage();
std::string GetOptLastDir();
void SetOptLastDir(const std::string& dir);
std::string GetOptLastFilesDir();
void SetOptLastFilesDir(const std::string& dir);
std::string GetOptLastCopyDir();
void SetOptLastCopyDir(const std::string& dir);
int GetOptCheckUpdates();
int GetOptBackupProject();
std::string GetOptStorageName();
// First character of ReaderDrive, 0 when it is empty.
char GetOptReaderDriveLetter();
void SetOptReaderDrive(char letter);
int GetBrowserId();
void SetBrowserId(int id);
int GetOptFirstRun();
void SetOptFirstRun(int flag);
int GetOptAutoLoad();
int GetOptHideWarnings();
// ORs the bits in.
void AddOptHideWarnings(int bits);
int GetOptRemFind();
int GetOptRemURL();
int GetOptRemBrowserURL();
int GetOptRemTemplateFileNames();
int GetOptUseLngFile();
void SetOptUseLngFile(int flag);
std::string GetOptLngFile();
void SetOptLngFile(const std::string& name);
int GetOptShowWelcome();
int GetOptShowTips();
void SetOptShowTips(int value);
int GetOptSkinType();
void SetOptSkinType(int value);
int GetOptSkinStyle();
void SetOptSkinStyle(int value);
int GetOptUseRibbonUI();
void SetOptUseRibbonUI(int flag);
int GetOptUseSkinFile();
int GetOptCheckInterval();
std::int64_t GetOptVersionUpdated();
void SetOptVersionUpdated(std::int64_t time);
int GetOptMaximizedBrowser();
void SetOptMaximizedBrowser(int flag);
int GetOptHandlePopup();
int GetOptBlockJsErrors();
int GetOptProjectWizardStartDownload();
std::string GetOptCmhCompilerPath();
void SetOptCmhCompilerPath(const std::string& path);

// ---------------------------------------------------------------------------
// User-interface strings
// ---------------------------------------------------------------------------
// Text of a string id: the language file's text when one is installed and
// has it, else the built-in table (platform/UiStrings.cpp, append lines
// there) or a registered text. False and empty when the id is unknown.
bool LoadUiString(int id, std::string& out);
std::string LoadUiString(int id);
// Ids given twice in the built-in table (one of the texts would be lost).
std::vector<int> QxBuiltInUiStringDuplicateIds();
// The built-in table: string ids and the texts the window's code writes
// (platform/UiWindowTexts.cpp).
const std::unordered_map<int, std::string>& QxBuiltInUiStrings();
// Ids whose built-in text is english (empty when none).
const std::vector<int>& QxUiTextIds(const std::string& english);
// Adds built-in texts at run time (an id already present keeps its text).
void RegisterUiStrings(std::initializer_list<std::pair<int, const char*>> texts);
// Language-file texts override the built-in ones; empty call removes them.
void InstallLanguageString(int id, const std::string& text);
void ClearLanguageStrings();
// Whether a language file's texts are installed.
bool HasLanguageStrings();
// The installed language's text of an id; false when it has none.
bool LoadLanguageString(int id, std::string& out);

// ---------------------------------------------------------------------------
// Temporary names, files
// ---------------------------------------------------------------------------
// Private folder (mode 0700) of this process below $TMPDIR (or /tmp), made on
// first use and removed with its contents at exit. Ends in '/'. Empty when
// it cannot be made.
std::string GetPrivateTempFolder();
// A name unique in this process, prefix "qx", in the private folder; the file
// made to reserve it is deleted again. False when no name can be made.
bool MakeTempFileName(std::string& out);
// The same with the text after the last "." replaced by ext (no dot).
bool MakeTempFileNameExt(std::string& out, std::string_view ext);

// True when a file (not a folder) of that path exists and can be opened.
bool FileExists(const std::string& path);
// Length of the file, 0 when it cannot be opened.
std::uint64_t GetFileLengthByName(const std::string& path);
// Length of an open stream by seeking to its end and back; 0 on failure.
std::uint64_t GetStreamLength(std::FILE* file);

// ---------------------------------------------------------------------------
// Command line and run origin
// ---------------------------------------------------------------------------
struct QXCommandLineFlags {
    bool download = false;    // -D
    bool exit = false;        // -E
    bool shutdown = false;    // -SHUT
    bool disconnect = false;  // -DISC
    bool convert = false;     // -CONV
    std::string project;      // project file given on the command line
};
void SetCommandLineFlags(const QXCommandLineFlags& flags);
QXCommandLineFlags GetCommandLineFlags();
bool GetCmdLineDownload();
bool GetCmdLineExit();
bool GetCmdLineShutdown();
bool GetCmdLineDisconnect();
bool GetCmdLineConvert();
bool HasCmdLineProject();

bool IsScheduledRun();
void SetScheduledRun(bool flag);
// After the contents tree of a scheduled project is filled, its download starts.
bool IsScheduledStartPending();
void SetScheduledStartPending(bool flag);

// ---------------------------------------------------------------------------
// Folders and the open document
// ---------------------------------------------------------------------------
// Folder of the program, ending in '/'. SetProgramDir overrides it (tests,
// installs that keep their data elsewhere); an empty text restores the
// folder of the running executable.
std::string GetProgramDir();
void SetProgramDir(const std::string& dir);

// The user's documents folder, ending in '/': the XDG documents folder when
// one is configured, else $HOME/Documents. It may not exist yet.
std::string GetDocumentsFolder();
// GetDocumentsFolder followed by "My Downloads/".
std::string GetDefaultDownloadFolder();

// The one open project document, or null. The document registers itself.
CQXDoc* GetCurrentDoc();
void SetCurrentDoc(CQXDoc* doc);
