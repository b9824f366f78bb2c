/*
 * Starts a separate browser process for an address, once that address has passed a check for a web
 * host or a file under an allowed folder. OpenUrlInBrowser copies the launcher and roots provider,
 * runs the check, looks up a default program if none is stored yet, and then starts it. The stored
 * program path, launcher and provider are process-wide and share one mutex, which is released
 * before a callback, PATH search or spawn runs. Each spawned process gets a detached thread that
 * collects its exit status and may report an early failure.
 */
#include "platform/QXExternalBrowser.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::mutex g_lock;
std::string g_programPath;
QXExternalBrowser::Launcher g_launcher;
QXExternalBrowser::RootsProvider g_roots;

// A browser launcher that ends with an error this soon found no browser.
constexpr auto kEarlyExit = std::chrono::seconds(10);

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                   const BrowserFailure& onEarlyFailure = {}) {
    std::vector<char*> argv;
    // posix_spawn takes non-const pointers but leaves the strings alone, so the casts only satisfy
    // its signature.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    const auto started = std::chrono::steady_clock::now();
    // A child that nobody waits for stays a zombie, so this thread reaps it without blocking the
    // caller. The callback is copied in; whatever it refers to must live until the child ends,
    // which can be long after this function returns.
    std::thread([pid, started, onEarlyFailure] {
        int status = 0;
        pid_t got = -1;
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
        // If waitpid itself failed, status means nothing and no failure is reported.
        const bool failed = got == pid && (!WIFEXITED(status) || WEXITSTATUS(status) != 0);
        // Exit code 3 after 2 seconds calls back with 3, and death by a signal gives -1. The same
        // exit after 15 seconds is ignored.
        if (failed && onEarlyFailure && std::chrono::steady_clock::now() - started < kEarlyExit)
            onEarlyFailure(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a file address or an absolute path; empty for others.
std::string LocalPathOf(const std::string& url) {
    std::string p;
    if (strncasecmp(url.c_str(), "file://", 7) == 0) {
        p = url.substr(7);
        if (p.compare(0, 9, "localhost") == 0) p.erase(0, 9);
        // Query and fragment go before decoding, so that a file name holding %3F or %23 keeps its
        // '?' or '#'.
        const size_t cut = p.find_first_of("?#");
        if (cut != std::string::npos) p.erase(cut);
        std::string decoded;
        for (size_t i = 0; i < p.size(); ++i) {
            // An incomplete or non-hex sequence stays as written. "%41" gives 4 * 16 + 1 = 65, the
            // letter A.
            if (p[i] == '%' && i + 2 < p.size() && HexValue(p[i + 1]) >= 0 && HexValue(p[i + 2]) >= 0) {
                decoded += char(HexValue(p[i + 1]) * 16 + HexValue(p[i + 2]));
                i += 2;
            } else {
                decoded += p[i];
            }
        }
        p = decoded;
    } else if (!url.empty() && url[0] == '/') {
        p = url;
    }
    // A decoded %00 would end the path early for C calls, which would then see another file than
    // the one checked.
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) return std::string();
    return p;
}

// Compares whole path components after resolving links and "..", so /a/bc is not below /a/b. The
// root itself counts as below.
bool IsBelow(const std::string& path, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    const fs::path r = fs::weakly_canonical(fs::path(root), ec);
    if (ec || r.empty()) return false;
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
        if (ri->empty()) continue;   // trailing separator
        if (pi == p.end() || *pi != *ri) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> QXExternalBrowser::CandidatePrograms(int id) {
    switch (id) {
    case 3: return {"firefox", "firefox-esr"};
    case 4: return {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"};
    default: return {};   // 2 and 5 have no Linux build
    }
}

std::string QXExternalBrowser::FindOnPath(const std::string& name, const std::string& pathList) {
    if (name.empty() || name.find('/') != std::string::npos) return std::string();
    size_t pos = 0;
    // With a trailing colon pos equals the size once more; that last, empty entry is skipped and
    // the loop ends.
    while (pos <= pathList.size()) {
        size_t end = pathList.find(':', pos);
        if (end == std::string::npos) end = pathList.size();
        const std::string dir = pathList.substr(pos, end - pos);
        // Empty and relative entries would make the result depend on the current directory.
        if (!dir.empty() && dir[0] == '/') {
            const std::string full = dir + (dir.back() == '/' ? "" : "/") + name;
            struct stat st {};
            // Directories often carry the execute bit too, hence the test for a regular file.
            if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
                return full;
        }
        pos = end + 1;
    }
    return std::string();
}

std::string QXExternalBrowser::FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    return FindOnPath(name, path ? path : "/usr/local/bin:/usr/bin:/bin");
}

bool QXExternalBrowser::IsOpenableAddress(const std::string& url, const std::vector<std::string>& roots) {
    for (const char* scheme : {"http://", "https://"}) {
        const size_t n = std::char_traits<char>::length(scheme);
        if (url.size() > n && strncasecmp(url.c_str(), scheme, n) == 0) {
            const char c = url[n];
            return c != '/' && c != '\\' && c != '?' && c != '#' &&
                   url.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
        }
    }
    const std::string path = LocalPathOf(url);
    if (path.empty()) return false;
    for (const std::string& root : roots)
        if (!root.empty() && IsBelow(path, root)) return true;
    return false;
}

void QXExternalBrowser::SetLauncher(Launcher launcher) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_launcher = std::move(launcher);
}

void QXExternalBrowser::SetLocalRootsProvider(RootsProvider provider) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_roots = std::move(provider);
}

std::string GetBrowserProgramPath() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_programPath;
}

void SetBrowserProgramPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_programPath = path;
}

bool OpenUrlInBrowser(const std::string& url) { return OpenUrlInBrowser(url, {}); }

bool OpenUrlInBrowser(const std::string& url, const BrowserFailure& onEarlyFailure) {
    QXExternalBrowser::Launcher launcher;
    QXExternalBrowser::RootsProvider roots;
    {
        // The mutex is not recursive: working on copies lets the callbacks use the setters without
        // a deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        launcher = g_launcher;
        roots = g_roots;
    }
    // Without a provider the root list is empty, and only web addresses pass.
    if (!QXExternalBrowser::IsOpenableAddress(url, roots ? roots() : std::vector<std::string>()))
        return false;
    if (GetBrowserProgramPath().empty()) FindDefaultBrowser(url);
    const std::string program = GetBrowserProgramPath();
    if (program.empty()) return false;
    // A custom launcher is not given onEarlyFailure; only the built-in spawn reports through it.
    return launcher ? launcher(program, {url}) : SpawnDetached(program, {url}, onEarlyFailure);
}

void FindDefaultBrowser(const std::string&) {
    std::string program = QXExternalBrowser::FindProgram("xdg-open");
    if (program.empty()) program = QXExternalBrowser::FindProgram("sensible-browser");
    SetBrowserProgramPath(program);
}

std::string GetBrowserExePath(int id) {
    for (const std::string& name : QXExternalBrowser::CandidatePrograms(id)) {
        const std::string found = QXExternalBrowser::FindProgram(name);
        if (!found.empty()) return found;
    }
    return std::string();
}

// An id without an installed program stores an empty path, which makes the next OpenUrlInBrowser
// look for the system's default.
void SetBrowserExePathById(int id) { SetBrowserProgramPath(GetBrowserExePath(id)); }
