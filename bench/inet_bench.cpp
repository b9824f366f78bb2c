// One CQXInet client fetching 10,000 small files from nginx on loopback over
// one kept-alive connection, against the curl command fetching the same
// list in one process (sequentially, one connection). Prints requests per
// second of both and the ratio.
#include "engine/CQXInet.h"
#include "platform/AppServices.h"
#include "support/Servers.h"

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
    using clock = std::chrono::steady_clock;
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    qxtest::TempDir root, out;
    // The files are written before the server starts, so creating them costs neither side measured
    // time.
    for (int i = 0; i < count; ++i)
        qxtest::WriteFile(root.path() / ("f" + std::to_string(i) + ".html"),
                          "<html><body>file " + std::to_string(i) + "</body></html>\n");
    qxtest::NginxServer server(root.str());
    if (!server.ok()) {
        std::fprintf(stderr, "nginx did not start: %s\n", server.error().c_str());
        return 1;
    }
    QXProgramOptions opt;
    opt.ConnType = 0;
    InstallProgramOptions(opt);

    // ---- CQXInet ----
    QXInetDocumentBase doc;
    doc.maxRows = 0;
    CQXInet inet;
    // One session serves the whole loop. It is opened before t0, so its setup is not counted.
    inet.OpenSession(&doc, true);
    int failed = 0;
    auto t0 = clock::now();
    for (int i = 0; i < count; ++i) {
        std::string url = server.Url("/f" + std::to_string(i) + ".html");
        std::string local = out.str() + "/q" + std::to_string(i) + ".html";
        // Declared inside the loop so that no value left by one request reaches the next.
        bool retry = false, stopped = false;
        int group = 0;
        if (!inet.Request(url, local, 0, &doc, false, retry, stopped, 0, "", group, nullptr, 0,
                          nullptr, nullptr))
            ++failed;
    }
    // Taken before Close, which keeps the closing of the session out of the time.
    const double ours = std::chrono::duration<double>(clock::now() - t0).count();
    inet.Close(true);

    // ---- curl, one process, one connection ----
    std::string config;
    // One url and output pair per file lets a single curl process fetch the list without a huge
    // command line. The c prefix keeps its files apart from the q files above.
    for (int i = 0; i < count; ++i)
        config += "url = \"" + server.Url("/f" + std::to_string(i) + ".html") + "\"\noutput = \"" +
                  out.str() + "/c" + std::to_string(i) + ".html\"\n";
    qxtest::WriteFile(out.path() / "curl.cfg", config);
    const std::string cfg = out.str() + "/curl.cfg";
    // --noproxy * keeps proxy settings of the environment from diverting the loopback requests;
    // the null ends the list for posix_spawnp.
    const char* args[] = {"curl", "-s", "--noproxy", "*", "-K", cfg.c_str(), nullptr};
    // This span includes starting curl and reading its config file.
    t0 = clock::now();
    pid_t pid = 0;
    // Stays -1 when curl could not be started.
    int status = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(args), environ) == 0)
        waitpid(pid, &status, 0);
    const double theirs = std::chrono::duration<double>(clock::now() - t0).count();

    std::printf("files: %d, failed: %d, curl exit: %d\n", count, failed, status);
    std::printf("CQXInet: %.0f requests/s (%.3f s)\n", count / ours, ours);
    std::printf("curl:    %.0f requests/s (%.3f s)\n", count / theirs, theirs);
    // Rates are the inverse of times, so theirs stands on top: 1 s for curl against 2 s here gives
    // 50 %.
    std::printf("ratio:   %.1f %% of curl\n", 100.0 * theirs / ours);
    return failed == 0 ? 0 : 1;
}
