/*
 * Runs nginx and two Python scripts as child processes on loopback ports and reads back what they
 * logged. A server's constructor takes a port from FreePort and hands it to ServerProcess::Start,
 * which forks, then polls until the child itself listens there. As the port is free only at the
 * moment of asking, the constructors try up to three times with a new one. Stop ends and reaps the
 * child, and Start calls it first, so one object never holds two children.
 */
#include "support/Servers.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef QX_SOURCE_DIR
// With this fallback the script paths are relative to the working directory.
#define QX_SOURCE_DIR "."
#endif

extern char** environ;

namespace qxtest {

// Binding to port 0 lets the kernel choose, and getsockname tells which port it took. The socket
// is closed again before returning, so another process may grab the port before the caller uses
// it. Returns 0 on failure.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A successful connect shows that somebody listens on the port, not who; ListensOn settles that.
bool PortAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

namespace {

// Inodes of the sockets listening on 127.0.0.1:port (or any address).
std::set<unsigned long> ListeningInodes(int port) {
    std::set<unsigned long> inodes;
    FILE* f = std::fopen("/proc/net/tcp", "r");
    if (!f) return inodes;
    char line[512];
    // The first line holds the column titles and is skipped.
    if (!std::fgets(line, sizeof line, f)) {
        std::fclose(f);
        return inodes;
    }
    while (std::fgets(line, sizeof line, f)) {
        unsigned addr = 0, lport = 0, raddr = 0, rport = 0, state = 0;
        unsigned long inode = 0;
        // Addresses, ports and state are hexadecimal, the inode is decimal. Starred fields are
        // matched but not stored, so a complete line yields six values.
        if (std::sscanf(line, " %*d: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %*u %*d %lu", &addr,
                        &lport, &raddr, &rport, &state, &inode) != 6)
            continue;
        if (state == 0x0A && static_cast<int>(lport) == port &&
            (addr == 0 || addr == htonl(INADDR_LOOPBACK) || ntohl(addr) == INADDR_LOOPBACK))
            inodes.insert(inode);
    }
    std::fclose(f);
    return inodes;
}

} // namespace

// Compares the inodes listening on the port with the process's open descriptors, whose links read
// like socket:[12345]. A process that is gone, or whose descriptor folder cannot be opened, counts
// as not listening.
bool ListensOn(pid_t pid, int port) {
    const std::set<unsigned long> inodes = ListeningInodes(port);
    if (inodes.empty()) return false;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fdDir.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        char target[64];
        const std::string link = fdDir + "/" + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        // readlink writes no terminator, hence the byte kept free above. The entries . and .. are
        // no links and were skipped already.
        target[n] = 0;
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// The socket is bound but never put into listening state: connections are refused, while the port
// stays reserved as long as the object lives.
RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ServerScriptDir() { return std::string(QX_SOURCE_DIR) + "/tests/servers/"; }

// The check reads pid_ when it is called, which is after the other Start has stored the new
// child's id.
bool ServerProcess::Start(const std::vector<std::string>& argv, int port,
                          const std::string& logFile) {
    // Another test's server may hold the port we were given: only a
    // listening socket of our own child counts.
    const bool ok = Start(argv, {}, logFile, [this, port] { return PortAnswers(port) && ListensOn(pid_, port); });
    port_ = ok ? port : 0;
    return ok;
}

// argv must not be empty, and its first entry must be a path, since execve does not search PATH.
// Returns true as soon as ready() does, and false when the child exits first or 10 seconds pass.
bool ServerProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& logFile, const std::function<bool()>& ready) {
    Stop();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The environment is made before the fork: the child only execs.
    std::vector<std::string> envText(env);
    // The inherited variables come after the caller's, so a lookup that takes the first match
    // finds the caller's value.
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are taken only once envText is complete, because a growing vector moves its
    // strings.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The server dies with the test, even when the test crashes or a
        // sanitizer halts it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no signal would come any more; the changed
        // parent id reveals that.
        if (::getppid() != parent) ::_exit(127);
        // The log is cut to nothing at each start and receives both standard output and standard
        // error.
        const int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        ::setpgid(0, 0);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A child that exits early, for instance because it could not bind its port, is noticed at
        // once. It is reaped here, so pid_ is cleared lest Stop signal an id that may belong to
        // another process by then.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

// Asks with SIGTERM and waits up to 2 seconds (200 rounds of 10 ms); after that SIGKILL follows,
// with a blocking wait, so that no zombie remains.
void ServerProcess::Stop() {
    // An id of -1 or 0 must never reach kill, where it would address a whole set of processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// ---------------------------------------------------------------------------
NginxServer::NginxServer(const std::string& root, const std::string& user,
                         const std::string& password, const std::string& extraServerConfig) {
    const std::string d = dir_.str() + "/";
    // The {PLAIN} prefix tells nginx that the password is stored unhashed.
    WriteFile(d + "htpasswd", user + ":{PLAIN}" + password + "\n");
    for (int attempt = 0; attempt < 3 && !proc_.Running(); ++attempt) {
        const int port = FreePort();
        std::string conf;
        // nginx stays in the foreground as a single process. The forked child is then the one that
        // holds the listening socket, as ListensOn requires, and the one that Stop signals.
        conf += "daemon off;\nmaster_process off;\nworker_processes 1;\n";
        conf += "pid " + d + "nginx.pid;\nerror_log " + d + "error.log warn;\n";
        conf += "events { worker_connections 256; }\n";
        conf += "http {\n  access_log off;\n  default_type application/octet-stream;\n";
        conf += "  types { text/html html htm; text/plain txt; image/png png; "
                "application/pdf pdf; application/zip zip; }\n";
        // The temporary folders go below the server's own folder, so nginx need not write to its
        // built-in locations.
        for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("  ") + t + "_temp_path " + d + t + ";\n";
        conf += "  keepalive_requests 1000000;\n  keepalive_timeout 60s;\n";
        // The minimum length of 1 lets even tiny texts be compressed. nginx compresses text/html
        // whenever gzip is on, so only text/plain has to be named.
        conf += "  gzip on;\n  gzip_min_length 1;\n  gzip_types text/plain;\n";
        conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n";
        conf += "    root " + root + ";\n";
        conf += "    location /auth/ { auth_basic \"qx\"; auth_basic_user_file " + d +
                "htpasswd; }\n";
        // The extra text lands inside the server block, so it may add locations or further listen
        // lines.
        conf += extraServerConfig + "\n  }\n}\n";
        WriteFile(d + "nginx.conf", conf);
        port_ = port;
        if (proc_.Start({"/usr/sbin/nginx", "-p", d, "-c", d + "nginx.conf"}, port,
                        d + "stdout.log"))
            return;
    }
    // Reached only when no attempt succeeded.
    error_ = ReadFile(d + "error.log") + ReadFile(d + "stdout.log");
}

// Keeps the port and the configuration, so addresses handed out earlier hold again if the start
// succeeds.
bool NginxServer::Restart() {
    const std::string d = dir_.str() + "/";
    proc_.Stop();
    return proc_.Start({"/usr/sbin/nginx", "-p", d, "-c", d + "nginx.conf"}, port_, d + "stdout.log");
}

namespace {

constexpr const char* kSettlePath = "/.qx-log-settled-";

// GET path over a connection of its own, answer read to its end.
bool AnswerRead(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // HTTP/1.0 without keep-alive makes the server close the connection after its answer, which is
    // how the loop below finds the end.
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ok = ok && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(request.size());
    char buf[4096];
    ssize_t n = 0;
    while (ok && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) {}
    ::close(fd);
    // recv gives 0 at an orderly end and -1 on an error, so a broken answer does not count.
    return ok && n == 0;
}

} // namespace

// nginx writes a request's log line after sending the answer, so a file read right away may lack
// the newest lines. A marker request is sent and the file read again until the marker shows up or
// 10 seconds pass; marker lines are then left out of the result.
std::string NginxServer::AccessLog(const std::string& file) const {
    // Shared by all servers and threads, so each call gets a marker of its own.
    static std::atomic<int> settles{0};
    const std::string mark = kSettlePath + std::to_string(++settles);
    std::string text = ReadFile(file);
    if (proc_.Running() && AnswerRead(port_, mark)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The blank after the marker keeps number 1 from matching number 12.
        while (text.find(mark + " ") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            text = ReadFile(file);
        }
    }
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(kSettlePath) == std::string::npos) kept += line + "\n";
    return kept;
}

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

// ---------------------------------------------------------------------------
ScriptServer::ScriptServer() {
    // Three failed attempts leave the object without a running server.
    for (int attempt = 0; attempt < 3 && !proc_.Running(); ++attempt) {
        const int port = FreePort();
        proc_.Start({"/usr/bin/python3", ServerScriptDir() + "odd_http.py", std::to_string(port),
                     dir_.str() + "/requests.log"},
                    port, dir_.str() + "/stdout.log");
    }
}

std::string ScriptServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::string ScriptServer::RequestLog() const { return ReadFile(dir_.path() / "requests.log"); }

// ---------------------------------------------------------------------------
FtpServer::FtpServer(const std::string& root, const std::string& user,
                     const std::string& password) {
    for (int attempt = 0; attempt < 3 && !proc_.Running(); ++attempt) {
        const int port = FreePort();
        std::vector<std::string> argv = {"/usr/bin/python3", ServerScriptDir() + "ftp_server.py",
                                         std::to_string(port), root, dir_.str() + "/commands.log"};
        // Without a user the password is not passed on either.
        if (!user.empty()) {
            argv.push_back(user);
            argv.push_back(password);
        }
        proc_.Start(argv, port, dir_.str() + "/stdout.log");
    }
}

std::string FtpServer::Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<std::string> FtpServer::Commands() const {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(dir_.path() / "commands.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Gives the paths of the GET requests in log order, repeats included; other methods are skipped.
std::vector<std::string> NginxRequestedPaths(const std::string& accessLog) {
    std::vector<std::string> out;
    std::istringstream in(accessLog);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find("\"GET ");
        if (a == std::string::npos) continue;
        // The quote, GET and the blank take five characters, so the path starts at a + 5 and runs
        // to the next blank: "GET /a.html HTTP/1.1" yields /a.html.
        const size_t b = line.find(' ', a + 5);
        out.push_back(line.substr(a + 5, b - a - 5));
    }
    return out;
}

} // namespace qxtest
