/*
 * Finds the external CHM compiler and runs it as a child process on a finished project file.
 * CompileChm asks FindHtmlHelpCompiler for the path, which screens the stored option and each PATH
 * candidate through IsHtmlHelpCompilerPath. It then polls the child, moving the progress on and
 * listening for Stop, and accepts the run only after checking both exit status and output file.
 */
#include "offline/ChmCompiler.h"

#include "offline/ExportJob.h"
#include "offline/QXExportProgress.h"
#include "platform/AppServices.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr const char* kCompilerName = "chmcmd";
}

bool IsHtmlHelpCompilerPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The whole last component must match: "/usr/bin/chmcmd" passes, while "/usr/bin/chmcmd-old"
    // and a bare "chmcmd" without a slash are refused.
    if (slash == std::string::npos || path.compare(slash + 1, std::string::npos, kCompilerName) != 0) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindHtmlHelpCompiler() {
    const std::string option = GetOptCmhCompilerPath();
    // A stored path that no longer passes the check falls through to the PATH search.
    if (!option.empty() && IsHtmlHelpCompilerPath(option)) return option;
    const char* env = std::getenv("PATH");
    const std::string pathList = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t i = 0;
    // With "/a:/b" (size 5), i goes 0, 3, 6: the last entry has no colon, so j becomes 5 and i
    // ends past the size.
    while (i <= pathList.size()) {
        size_t j = pathList.find(':', i);
        if (j == std::string::npos) j = pathList.size();
        std::string dir = pathList.substr(i, j - i);
        i = j + 1;
        if (dir.empty() || dir[0] != '/') continue;  // never the current folder
        const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + kCompilerName;
        if (IsHtmlHelpCompilerPath(candidate)) {
            SetOptCmhCompilerPath(candidate);
            return candidate;
        }
    }
    return {};
}

int CompileChm(const std::string& hhpPath, const std::string& chmPath, QXExportProgress* progress, int index,
               int total, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return 0;
    };
    const std::string compiler = FindHtmlHelpCompiler();
    if (compiler.empty()) return fail(LoadUiString(IDS_QX_NO_CHM_COMPILER));
    if (progress) progress->SetText(LoadUiString(IDS_QX_GENERATING_CHM));
    const size_t slash = hhpPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : hhpPath.substr(0, slash + 1);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> args = {compiler, hhpPath};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until posix_spawn returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::unlink(chmPath.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, compiler.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail("cannot start " + compiler);

    int status = 0;
    bool stopped = false;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        // An interrupted wait is simply retried on the next round.
        if (w < 0 && errno != EINTR) return fail("lost the compiler");
        // After a stop the loop goes on without calling Step, until the signalled child has ended
        // and been reaped.
        if (!stopped && progress && !progress->Step(index++, total)) {
            stopped = true;
            ::kill(pid, SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (progress && !stopped) progress->Finish(total);
    // Tested before the exit status, so a compiler that still ends with 0 after Stop counts as
    // stopped.
    if (stopped) {
        ::unlink(chmPath.c_str());
        return fail("stopped");
    }
    // Death by a signal leaves no exit code, hence WIFEXITED comes first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::unlink(chmPath.c_str());
        return fail(compiler + " failed");
    }
    struct stat st {};
    if (::stat(chmPath.c_str(), &st) != 0 || st.st_size == 0) return fail(compiler + " made no file");
    return 1;
}
