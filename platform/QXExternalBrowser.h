#pragma once
// Opening addresses in a browser outside the program. Browsers are programs
// found on PATH and started with an argument list, never through a shell;
// the system's default is xdg-open. Only web addresses (http, https) and
// files below the program's own folders (welcome and help pages, the open
// project's copy) are opened.
#include <functional>
#include <string>
#include <vector>

// Browser choices (BrowserID): -1 follow the project, 0 the system's
// default, 1 the embedded browser, 2..5 a named browser.
constexpr int QX_BROWSER_FOLLOW_PROJECT = -1;
constexpr int QX_BROWSER_SYSTEM_DEFAULT = 0;
constexpr int QX_BROWSER_EMBEDDED = 1;

class QXExternalBrowser {
public:
    using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
    using RootsProvider = std::function<std::vector<std::string>()>;

    // Program names tried on PATH for ids 2 to 5 (none for the others, and
    // none for browsers that do not exist here).
    static std::vector<std::string> CandidatePrograms(int id);
    // The first executable file name on the colon-separated path list; empty when none.
    static std::string FindOnPath(const std::string& name, const std::string& pathList);
    // FindOnPath with $PATH.
    static std::string FindProgram(const std::string& name);

    // http(s) with a host, or a file (file:// address or absolute path)
    // lying below one of roots once "." and ".." are resolved.
    static bool IsOpenableAddress(const std::string& url, const std::vector<std::string>& roots);

    // Replaces how programs start (tests); null restores posix_spawn.
    static void SetLauncher(Launcher launcher);
    // The folders whose files may be opened.
    static void SetLocalRootsProvider(RootsProvider provider);
};

// The program that OpenUrlInBrowser starts; empty until chosen or found.
std::string GetBrowserProgramPath();
void SetBrowserProgramPath(const std::string& path);
// Starts the browser program with the address as its one argument. False when
// the address may not be opened, no browser is found, or it did not start.
bool OpenUrlInBrowser(const std::string& url);
// Called from another thread with the exit code when the started program
// ends with an error within seconds (a launcher that found no browser).
using BrowserFailure = std::function<void(int exitCode)>;
bool OpenUrlInBrowser(const std::string& url, const BrowserFailure& onEarlyFailure);
// Fills the browser program path with the system's default (xdg-open, else
// sensible-browser); empty when neither is on PATH.
void FindDefaultBrowser(const std::string& path);
// The program of a browser id 2 to 5 when installed; empty otherwise.
std::string GetBrowserExePath(int id);
void SetBrowserExePathById(int id);
