#pragma once
// The system's proxy setting: the environment (http_proxy, https_proxy,
// ftp_proxy, no_proxy, lower case before upper case) when it names a proxy,
// else the desktop's GSettings (org.gnome.system.proxy, read by running the
// gsettings program with an argument list) when its mode is "manual".
// Without gsettings only the environment counts.
#include "platform/AppServices.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QXSystemProxy {
    std::string httpHost;        // empty: no proxy found
    int httpPort = 80;
    std::string ftpHost;         // empty: the HTTP proxy serves FTP too
    int ftpPort = 21;
    std::string user;
    std::string password;
    std::string noProxy;         // comma-separated hosts that go direct
    bool Found() const { return !httpHost.empty(); }
    bool operator==(const QXSystemProxy&) const = default;
};

// Value of an environment variable, nullopt when it is not set.
using QXEnvReader = std::function<std::optional<std::string>(const std::string& name)>;
// Runs a program (argv[0] looked up on PATH, no shell); true and its
// standard output when it ran and exited with status 0.
using QXProgramRunner = std::function<bool(const std::vector<std::string>& argv, std::string& out)>;

QXSystemProxy ReadSystemProxy(const QXEnvReader& env, const QXProgramRunner& run);
// The process environment and the real gsettings.
QXSystemProxy ReadSystemProxy();

// "[user[:password]@]host[:port]" with an optional "scheme://" in front and
// a path after; http and https schemes are dropped, others kept on the host.
// False when no host is left.
bool ParseProxyAddress(const std::string& text, int defaultPort, std::string& host, int& port,
                       std::string* user = nullptr, std::string* password = nullptr);

// Copies a found proxy into the record's proxy fields, turns the proxy on
// and chooses the system's connection settings; changes nothing when none
// was found.
void ApplySystemProxy(const QXSystemProxy& proxy, QXProgramOptions& options);
// ReadSystemProxy(), read again when the last read is a minute old (the
// downloads' "system settings"). Thread-safe.
QXSystemProxy GetSystemProxyCached();
// Starts that read in the background (the desktop's setting takes a program
// run) unless a fresh one is there or under way.
void PrefetchSystemProxy();
// The next GetSystemProxyCached reads again.
void ForgetSystemProxy();

// ReadSystemProxy() applied to the record.
void ImportIEProxySettings(QXProgramOptions& options);

// posix_spawnp with the output piped back: at most maxBytes are kept, and a
// program still running after timeoutMs is killed (false).
bool RunProgramOutput(const std::vector<std::string>& argv, std::string& out,
                      std::size_t maxBytes = 65536, int timeoutMs = 5000);
