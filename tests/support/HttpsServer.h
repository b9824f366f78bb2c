#pragma once
// nginx serving a folder over HTTPS on 127.0.0.1 with a self-signed
// certificate made for the test by openssl (key and certificate live in the
// server's temporary folder). CaFile() is the certificate a client must trust.
// extraServerConfig goes into the server block; http2 offers HTTP/2 as most
// servers do.
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace qxtest {

// Runs argv (no shell), waits for it; true on exit status 0.
inline bool RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HttpsServer {
public:
    explicit HttpsServer(const std::string& root, const std::string& extraServerConfig = "",
                         bool http2 = false) {
        const std::string cert = keys_.str() + "/cert.pem", key = keys_.str() + "/key.pem";
        if (!RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                         "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1"})) {
            error_ = "openssl could not make a certificate";
            return;
        }
        ca_ = cert;
        for (int attempt = 0; attempt < 3 && !nginx_; ++attempt) {
            port_ = FreePort();
            const std::string extra = "    listen 127.0.0.1:" + std::to_string(port_) +
                                      (http2 ? " ssl http2;\n" : " ssl;\n") + "    ssl_certificate " + cert +
                                      ";\n" + "    ssl_certificate_key " + key + ";\n" + extraServerConfig;
            auto server = std::make_unique<NginxServer>(root, "user", "secret", extra);
            if (server->ok() && PortAnswers(port_)) nginx_ = std::move(server);
            else error_ = server->error();
        }
    }
    bool ok() const { return nginx_ != nullptr; }
    std::string error() const { return error_; }
    std::string CaFile() const { return ca_; }
    std::string Url(const std::string& path = "/") const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The same files over plain http.
    std::string PlainUrl(const std::string& path = "/") const { return nginx_->Url(path); }
    std::string AccessLog(const std::string& file) const { return nginx_->AccessLog(file); }

private:
    TempDir keys_;
    std::unique_ptr<NginxServer> nginx_;
    std::string ca_, error_;
    int port_ = 0;
};

} // namespace qxtest
