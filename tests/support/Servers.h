#pragma once
// Real servers for end-to-end tests, on 127.0.0.1 only, each on a free port
// of its own, stopped (and their temporary folders removed) with the object;
// killed by the kernel when the test process dies (crash, sanitizer halt).
//   NginxServer   static files, ranges, 304, gzip, basic authentication
//   ScriptServer  tests/servers/odd_http.py: redirects, bad lengths, cut,
//                 slow and endless bodies, 401/407, odd headers, generated
//                 page trees whose files fail once; logs every request
//   FtpServer     tests/servers/ftp_server.py (pyftpdlib): files and folders;
//                 logs every command
// A fixture that cannot start its server fails the test with the reason.
#include "support/TestSupport.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qxtest {

// A port that was free on 127.0.0.1 a moment ago.
int FreePort();
// True when something accepts connections on 127.0.0.1:port.
bool PortAnswers(int port);

// True when process pid holds a socket listening on port.
bool ListensOn(pid_t pid, int port);

// A port on 127.0.0.1 that refuses connections while the object lives:
// bound, never listening, so no other server can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // Starts argv (no shell), output to logFile; waits up to 10 s for port.
    bool Start(const std::vector<std::string>& argv, int port, const std::string& logFile);
    // Starts argv with env added to the environment; waits up to 10 s for
    // ready() (false when the child exits first or the time runs out).
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logFile, const std::function<bool()>& ready);
    // SIGTERM, then SIGKILL after 2 s; waits for the process.
    void Stop();
    bool Running() const { return pid_ > 0; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

class NginxServer {
public:
    // Serves root; the folder /auth/ asks for user:password (basic).
    // extraServerConfig goes into the server block (redirects, access_log).
    explicit NginxServer(const std::string& root, const std::string& user = "user",
                         const std::string& password = "secret",
                         const std::string& extraServerConfig = "");
    bool ok() const { return proc_.Running(); }
    int port() const { return port_; }
    std::string Url(const std::string& path = "/") const;
    std::string error() const { return error_; }
    // Stops the server; Restart starts it again on the same port.
    void Stop() { proc_.Stop(); }
    bool Restart();
    // The text of an access_log this server writes, once every request
    // answered so far is in it. nginx logs a request after its last byte
    // went out, so a client can read a file whose line is not there yet; a
    // request of our own, answered and logged by the one worker, settles
    // it. Our own lines are left out of the text.
    std::string AccessLog(const std::string& file) const;

private:
    TempDir dir_;
    ServerProcess proc_;
    int port_ = 0;
    std::string error_;
};

class ScriptServer {
public:
    ScriptServer();
    bool ok() const { return proc_.Running(); }
    int port() const { return proc_.port(); }
    std::string Url(const std::string& path = "/") const;
    // Requests the server saw, one block of header lines each (GET /x?y ...).
    std::string RequestLog() const;

private:
    TempDir dir_;
    ServerProcess proc_;
};

class FtpServer {
public:
    // Serves root to anonymous users, and to user/password when given.
    explicit FtpServer(const std::string& root, const std::string& user = "",
                       const std::string& password = "");
    bool ok() const { return proc_.Running(); }
    int port() const { return proc_.port(); }
    std::string Url(const std::string& path = "/") const;
    // The command lines received so far, in order.
    std::vector<std::string> Commands() const;

private:
    TempDir dir_;
    ServerProcess proc_;
};

// GET paths of an nginx access log's text (default "combined" format).
std::vector<std::string> NginxRequestedPaths(const std::string& accessLog);

// Folder of tests/servers in the source tree.
std::string ServerScriptDir();

} // namespace qxtest
