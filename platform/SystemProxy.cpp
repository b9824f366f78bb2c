/*
 * Proxy settings are gathered from environment variables first and from the desktop's gsettings
 * second, then copied into the program's options. Both sources fill one record: addresses from the
 * environment pass through ParseProxyAddress, while gsettings output, fetched by RunProgramOutput,
 * passes through the GVariant helpers. The environment and the program runner come in as
 * functions, so the reading logic can run without the real system. A cache guarded by a mutex
 * holds a shared future, which lets a prefetch start the slow read early and later callers wait
 * for the same result.
 */
#include "platform/SystemProxy.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <system_error>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string PercentDecode(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both hex digits are checked before stoi, which would throw on other text. "%40" becomes
        // "@", and a stray "%" as in "100%" is kept.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::optional<std::string> FirstSet(const QXEnvReader& env, const char* lower, const char* upper)
{
    // The lower-case name wins, and a variable holding nothing but blanks counts as unset, so the
    // search goes on to the next name.
    for (const char* name : {lower, upper})
        if (auto v = env(name); v && !Trim(*v).empty())
            return Trim(*v);
    return std::nullopt;
}

// A GVariant text of a string: 'text' with \' and \\ escapes.
std::string GVariantString(const std::string& raw)
{
    std::string t = Trim(raw);
    // Text without matching quotes at both ends yields an empty string, which callers treat as a
    // value not set.
    if (t.size() < 2 || (t.front() != '\'' && t.front() != '"') || t.back() != t.front())
        return {};
    std::string out;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        // The bound keeps the closing quote from being taken as an escaped character.
        if (t[i] == '\\' && i + 2 < t.size())
            ++i;
        out += t[i];
    }
    return out;
}

// A GVariant number, possibly with its type in front ("uint32 8080").
int GVariantInt(const std::string& raw, int fallback)
{
    std::string t = Trim(raw);
    const auto sp = t.rfind(' ');
    if (sp != std::string::npos)
        t = t.substr(sp + 1);
    // Nine digits at most fit an int, so stoi cannot overflow. A sign or other character gives the
    // fallback.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    return std::stoi(t);
}

// ['a', 'b'] -> "a,b"
std::string GVariantStringList(const std::string& raw)
{
    std::string t = Trim(raw);
    // Looking for the bracket skips a type in front, so "@as []" gives an empty result.
    const auto open = t.find('['), close = t.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    std::string out, item;
    bool quoted = false;
    char quote = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = t[i];
        if (quoted) {
            // An escaped quote joins the item here, before the test that would end the item.
            // Blanks and commas between items match neither outer branch and are dropped.
            if (c == '\\' && i + 1 < close)
                item += t[++i];
            else if (c == quote) {
                quoted = false;
                out += (out.empty() ? "" : ",") + item;
                item.clear();
            } else
                item += c;
        } else if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
        }
    }
    return out;
}

bool ValidPort(int port) { return port > 0 && port < 65536; }

QXSystemProxy FromEnvironment(const QXEnvReader& env)
{
    QXSystemProxy p;
    auto http = FirstSet(env, "http_proxy", "HTTP_PROXY");
    // The HTTPS variable is consulted when the HTTP one is unset, not when it is set but
    // malformed.
    if (!http)
        http = FirstSet(env, "https_proxy", "HTTPS_PROXY");
    if (!http || !ParseProxyAddress(*http, 80, p.httpHost, p.httpPort, &p.user, &p.password))
        return {};
    if (auto ftp = FirstSet(env, "ftp_proxy", "FTP_PROXY"))
        if (!ParseProxyAddress(*ftp, 21, p.ftpHost, p.ftpPort)) {
            // A bad FTP address costs just the FTP part; with the host empty, ApplySystemProxy
            // uses the HTTP proxy for FTP.
            p.ftpHost.clear();
            p.ftpPort = 21;
        }
    if (auto no = FirstSet(env, "no_proxy", "NO_PROXY"))
        p.noProxy = *no;
    return p;
}

QXSystemProxy FromGSettings(const QXProgramRunner& run)
{
    auto get = [&](const char* schema, const char* key, std::string& out) {
        // The string v is shared by the queries below, so it is emptied first to keep an earlier
        // answer from passing for a new one.
        out.clear();
        return run({"gsettings", "get", schema, key}, out);
    };
    std::string v;
    // Modes other than manual give an empty record, and so does a gsettings call that fails.
    if (!get("org.gnome.system.proxy", "mode", v) || GVariantString(v) != "manual")
        return {};
    QXSystemProxy p;
    // The first schema with a host wins, and its port is taken from the same schema, so host and
    // port stay a pair.
    for (const char* schema : {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https"}) {
        if (get(schema, "host", v))
            p.httpHost = GVariantString(v);
        if (p.httpHost.empty())
            continue;
        if (get(schema, "port", v))
            p.httpPort = GVariantInt(v, 80);
        if (!ValidPort(p.httpPort))
            p.httpPort = 80;
        break;
    }
    if (p.httpHost.empty())
        return {};
    if (get("org.gnome.system.proxy.ftp", "host", v))
        p.ftpHost = GVariantString(v);
    if (!p.ftpHost.empty() && get("org.gnome.system.proxy.ftp", "port", v))
        p.ftpPort = GVariantInt(v, 21);
    // A port without a host means nothing, so it goes back to 21 along with ports out of range.
    if (!ValidPort(p.ftpPort) || p.ftpHost.empty())
        p.ftpPort = 21;
    // The answer is a bare boolean without quotes, so it is trimmed and not passed to
    // GVariantString.
    if (get("org.gnome.system.proxy.http", "use-authentication", v) && Trim(v) == "true") {
        if (get("org.gnome.system.proxy.http", "authentication-user", v))
            p.user = GVariantString(v);
        if (get("org.gnome.system.proxy.http", "authentication-password", v))
            p.password = GVariantString(v);
    }
    if (get("org.gnome.system.proxy", "ignore-hosts", v))
        p.noProxy = GVariantStringList(v);
    return p;
}

} // namespace

bool ParseProxyAddress(const std::string& text, int defaultPort, std::string& host, int& port,
                       std::string* user, std::string* password)
{
    std::string t = Trim(text);
    if (const auto scheme = t.find("://"); scheme != std::string::npos) {
        const std::string name = ToLowerAscii(t.substr(0, scheme));
        if (name == "http" || name == "https")
            t = t.substr(scheme + 3);
    }
    const auto schemeEnd = t.find("://");
    const std::size_t start = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    if (const auto slash = t.find_first_of("/?#", start); slash != std::string::npos)
        t.resize(slash);
    std::string prefix = t.substr(0, start);
    std::string rest = t.substr(start);
    // The last "@" is the divider, so one left unencoded in the password does no harm.
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        const std::string info = rest.substr(0, at);
        rest = rest.substr(at + 1);
        const auto colon = info.find(':');
        // Decoding comes after the split at the colon, so an encoded colon stays inside the user
        // name.
        if (user)
            *user = PercentDecode(info.substr(0, colon));
        if (password && colon != std::string::npos)
            *password = PercentDecode(info.substr(colon + 1));
    }
    port = defaultPort;
    std::string h = rest;
    const auto bracket = rest.find(']');
    const auto colon = rest.rfind(':');
    // Colons inside brackets belong to an IPv6 address: "[::1]:3128" splits into "[::1]" and 3128,
    // while "[::1]" alone keeps the default port.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        h = rest.substr(0, colon);
        const std::string digits = rest.substr(colon + 1);
        // "proxy:" with nothing after the colon keeps the default port. The limit of five digits
        // keeps stoi in range before ValidPort tests the value.
        if (!digits.empty()) {
            if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            port = std::stoi(digits);
            if (!ValidPort(port))
                return false;
        }
    }
    if (h.empty())
        return false;
    host = prefix + h;
    return true;
}

QXSystemProxy ReadSystemProxy(const QXEnvReader& env, const QXProgramRunner& run)
{
    QXSystemProxy p = FromEnvironment(env);
    // A proxy found in the environment spares starting a program, and an empty runner turns the
    // second source off.
    if (p.Found() || !run)
        return p;
    return FromGSettings(run);
}

QXSystemProxy ReadSystemProxy()
{
    return ReadSystemProxy(
        [](const std::string& name) -> std::optional<std::string> {
            const char* v = std::getenv(name.c_str());
            return v ? std::optional<std::string>(v) : std::nullopt;
        },
        [](const std::vector<std::string>& argv, std::string& out) { return RunProgramOutput(argv, out); });
}

namespace {
// read says whether reading may be handed out, and readAt is when that read began. All fields are
// used under lock; callers wait on their own copy of the future.
struct ProxyCache {
    std::mutex lock;
    std::shared_future<QXSystemProxy> reading;
    std::chrono::steady_clock::time_point readAt;
    bool read = false;
};
ProxyCache& Cache()
{
    static ProxyCache cache;
    return cache;
}

// The read under way or done, a new one when the last is a minute old.
// Called with the cache's lock held.
std::shared_future<QXSystemProxy> CurrentRead(ProxyCache& c)
{
    // The steady clock keeps changes of the system time from stretching or cutting the minute.
    const auto now = std::chrono::steady_clock::now();
    if (c.read && now - c.readAt < std::chrono::minutes(1))
        return c.reading;
    try {
        c.reading = std::async(std::launch::async, [] { return ReadSystemProxy(); }).share();
    } catch (const std::system_error&) {
        // When no thread can be started, the read runs right here and its result is wrapped in a
        // finished future, so callers see no difference.
        std::promise<QXSystemProxy> done;
        done.set_value(ReadSystemProxy());
        c.reading = done.get_future().share();
    }
    // The age counts from the start of the read, so a read still under way is shared as well.
    c.readAt = now;
    c.read = true;
    return c.reading;
}
} // namespace

void PrefetchSystemProxy()
{
    ProxyCache& c = Cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    CurrentRead(c);
}

QXSystemProxy GetSystemProxyCached()
{
    ProxyCache& c = Cache();
    std::shared_future<QXSystemProxy> reading;
    {
        const std::lock_guard<std::mutex> hold(c.lock);
        // The copy is taken under the lock and waited for outside it, so a slow read does not hold
        // up other callers at the mutex.
        reading = CurrentRead(c);
    }
    return reading.get();
}

void ForgetSystemProxy()
{
    ProxyCache& c = Cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    // The old future stays in place, so callers already waiting still get its result; the next
    // request starts a new read.
    c.read = false;
}

void ApplySystemProxy(const QXSystemProxy& p, QXProgramOptions& o)
{
    // Without a proxy the options stay as they are, including one entered earlier.
    if (!p.Found())
        return;
    o.ProxyAddress = p.httpHost;
    o.ProxyPort = p.httpPort;
    if (p.ftpHost.empty()) {
        o.FtpProxyAddress = p.httpHost;
        o.FtpProxyPort = p.httpPort;
    } else {
        o.FtpProxyAddress = p.ftpHost;
        o.FtpProxyPort = p.ftpPort;
    }
    // Without a user name the credentials already in the options are kept.
    if (!p.user.empty()) {
        o.ProxyUserID = p.user;
        o.ProxyPassword = p.password;
    }
    o.UseProxy = 1;
    o.ConnType = 2;
}

void ImportIEProxySettings(QXProgramOptions& options)
{
    // Reads afresh, past the cache, and blocks until the sources have answered.
    ApplySystemProxy(ReadSystemProxy(), options);
}

bool RunProgramOutput(const std::vector<std::string>& argv, std::string& out, std::size_t maxBytes,
                      int timeoutMs)
{
    out.clear();
    if (argv.empty())
        return false;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on descriptor 1 does not
    // inherit the flag and stays open as its output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The argument array needs writable strings, and this copy must outlive the spawn call because
    // cargs points into it.
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    // One deadline covers the whole read, so a program that trickles output cannot renew its time
    // with each piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int n = ::poll(&pfd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the writing ends are closed, which can be seen here because the parent
        // closed its own copy after the spawn.
        if (got <= 0)
            break;
        // Output past maxBytes is still read but dropped; otherwise the child could block on a
        // full pipe.
        if (out.size() < maxBytes)
            out.append(buf, std::min(static_cast<std::size_t>(got), maxBytes - out.size()));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped after a kill too, so no zombie is left; a signal merely restarts the
    // wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Success needs a normal exit with code 0 in time. On failure out may still hold partial
    // output.
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
