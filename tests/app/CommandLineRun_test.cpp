// The quarrydex executable run from the command line, off screen, against
// nginx on 127.0.0.1.
#include "support/Servers.h"
#include "support/TestSupport.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/QXZipArchive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

namespace {

// Runs the command with its own XDG folders below home; the exit status.
int RunProgram(const std::string& home, const std::string& args)
{
    std::string cmd = "cd '" + home + "' && HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                      "/cfg' XDG_DATA_HOME='" + home + "/data' QT_QPA_PLATFORM=offscreen timeout 120 " +
                      args + " >'" + home + "/out.txt' 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Exe() { return QX_QUARRYDEX_EXE; }

// Starts quarrydex with args in home (its own XDG and temporary folders
// below home, output to home/out.txt); the process id.
pid_t StartProgram(const std::string& home, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{Exe()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent || ::chdir(home.c_str()) != 0)
        ::_exit(127);
    std::filesystem::create_directories(home + "/tmp");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int out = ::open((home + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> a;
    for (auto& x : argv)
        a.push_back(x.data());
    a.push_back(nullptr);
    ::execv(a[0], a.data());
    ::_exit(127);
}

// The exit status, -signal when a signal ended it, -1000 when it did not
// end within two minutes (it is killed then).
int WaitProgram(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 12000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1000;
}

// Waits until the scripted server has seen a request line starting with what.
bool WaitForRequest(const qxtest::ScriptServer& server, const std::string& what)
{
    for (int i = 0; i < 12000; ++i) {
        if (server.RequestLog().find("GET " + what) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A project file for url with settings changed by edit.
void WriteProject(const std::string& path, const std::string& url, const std::string& folder,
                  const std::function<void(QXProjectSettings&)>& edit = {})
{
    CQXDoc doc;
    doc.OnNewDocument();
    QXProjectSettings& s = doc.GetSettings();
    s.startUrls[0] = url;
    s.startUrlCount = 1;
    s.downloadFolder = folder + "/";
    s.title = "Site";
    s.connections = 2;
    if (edit)
        edit(s);
    doc.EnsureRootNode();
    ASSERT_TRUE(doc.SaveProjectFile(path));
}

// The program's private temporary folder (qx-*) is gone from home/tmp.
void ExpectNoPrivateTempFolder(const std::string& home)
{
    for (const auto& e : std::filesystem::directory_iterator(home + "/tmp"))
        EXPECT_NE(e.path().filename().string().rfind("qx-", 0), 0u) << e.path();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(CommandLineRun, DownloadsAndConvertsTheProjectThenExits)
{
    TempDir site, home;
    WriteFile(site.str() + "/index.html",
              "<html><body><a href=\"/sub/page.html\">p</a><img src=\"img.png\"></body></html>");
    WriteFile(site.str() + "/sub/page.html", "<html><body><a href=\"/index.html\">home</a></body></html>");
    WriteFile(site.str() + "/img.png", std::string("\x89PNG\r\n\x1a\n", 8) + "data");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    const std::string project = home.str() + "/site.qxp";
    const std::string copy = home.str() + "/copy";
    ASSERT_EQ(RunProgram(home.str(), std::string(QX_MKPROJECT_EXE) + " --convert-after '" + project + "' '" +
                                  nginx.Url("/index.html") + "' '" + copy + "'"),
              0);
    ASSERT_EQ(RunProgram(home.str(), Exe() + " -D -CONV -E site.qxp"), 0) << ReadFile(home.str() + "/out.txt");
    EXPECT_EQ(ReadFile(copy + "/img.png"), ReadFile(site.str() + "/img.png"));
    std::string page = ReadFile(copy + "/sub/page.html");
    EXPECT_NE(page.find("href=\"../index.html\""), std::string::npos) << page;
    // The profile was written at exit, the passwords apart.
    EXPECT_TRUE(FileExists(home.str() + "/cfg/Brindlecove/Quarrydex_PRO.ini"));
}

TEST(CommandLineRun, BadInputEndsWithAClearMessageAndNonZeroStatus)
{
    TempDir home;
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    };
    WriteFile(home.str() + "/damaged.qxp", std::string("\x1b\0\0\0Quarrydex Project File v1.0\xff\xff\xff\xff", 36));
    WriteFile(home.str() + "/text.qxp", "this is no project");
    const Case cases[] = {
        {"missing file", "-D -E nope.qxp", 1, "Cannot open project file"},
        {"damaged file", "-D -E damaged.qxp", 1, "Cannot open project file"},
        {"not a project", "-D -E text.qxp", 1, "text.qxp' is not a valid Quarrydex project."},
        {"unknown switch", "-X -E", 1, "unknown switch '-X'"},
        {"no project", "-D -E", 1, "no project file given"},
        {"download alone", "-D", 1, "no project file given"},
        {"convert alone", "-CONV", 1, "no project file given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunProgram(home.str(), Exe() + " " + c.args), c.status);
        std::string out = ReadFile(home.str() + "/out.txt");
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("has no start address"), std::string::npos) << out;
    }
}

TEST(CommandLineRun, PasswordOfAStartAddressNeverShowsInTheOutput)
{
    TempDir site, home;
    WriteFile(site.str() + "/index.html", "<html><body><a href=\"/missing.html\">m</a></body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string start = "http://jo:pw1234@127.0.0.1:" + std::to_string(nginx.port()) + "/index.html";
    ASSERT_EQ(RunProgram(home.str(), std::string(QX_MKPROJECT_EXE) + " '" + home.str() + "/site.qxp' '" + start +
                                          "' '" + home.str() + "/copy'"),
              0);
    EXPECT_EQ(RunProgram(home.str(), Exe() + " -D -E site.qxp"), 3);
    const std::string out = ReadFile(home.str() + "/out.txt");
    EXPECT_NE(out.find("jo:*****@127.0.0.1"), std::string::npos) << out;
    EXPECT_EQ(out.find("pw1234"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(home.str() + "/site.log").find("pw1234"), std::string::npos);
}

// Exit statuses as a script sees them, and stdout with this run's log only.
TEST(CommandLineRun, ExitStatusTellsHowTheRunWentOff)
{
    TempDir site, home;
    WriteFile(site.str() + "/index.html",
              "<html><body><a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"c.html\">c</a></body></html>");
    for (const char* p : {"/a.html", "/b.html", "/c.html"})
        WriteFile(site.str() + p, "<html><body>page</body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    qxtest::ScriptServer server;
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* name;
        std::string url;
        std::function<void(QXProjectSettings&)> edit;
        int status;
    };
    const Case cases[] = {
        {"completed", nginx.Url("/index.html"), {}, 0},
        {"start address 500", server.Url("/status?code=500"), [](QXProjectSettings& s) { s.retries = 1; }, 3},
        {"start address 404", server.Url("/missing.html"), {}, 3},
        {"file limit", nginx.Url("/index.html"),
         [](QXProjectSettings& s) { s.fileCountLimitOn = 1; s.fileCountLimit = 1; s.connections = 1; }, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = "p" + std::to_string(++n) + ".qxp";
        WriteProject(home.str() + "/" + project, c.url, home.str() + "/copy" + std::to_string(n), [&](QXProjectSettings& s) {
            s.keepLog = 1;
            if (c.edit)
                c.edit(s);
        });
        // Twice: the second run prints its own log, not the kept one before it.
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(WaitProgram(StartProgram(home.str(), {"-D", "-E", project})), c.status);
            const std::string out = ReadFile(home.str() + "/out.txt");
            EXPECT_EQ(Count(out, "Download is Started"), 1u) << out;
        }
    }
}

// SIGTERM acts as Stop: the run ends, the project is saved as stopped, the
// private temporary folder is removed and the status says stopped.
TEST(CommandLineRun, TermSignalStopsTheRunAndSavesTheProject)
{
    TempDir home;
    qxtest::ScriptServer server;
    ASSERT_TRUE(server.ok());
    const std::string project = home.str() + "/site.qxp";
    WriteProject(project, server.Url("/page?links=/hang%3Fs%3D60"), home.str() + "/copy");
    const pid_t pid = StartProgram(home.str(), {"-D", "-E", "site.qxp"});
    ASSERT_TRUE(WaitForRequest(server, "/hang?s=60"));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitProgram(pid), 2) << ReadFile(home.str() + "/out.txt");
    CQXDoc reread;
    ASSERT_TRUE(reread.LoadProjectFile(project, false));
    EXPECT_EQ(reread.GetLastDownloadState(), 1);
    EXPECT_EQ(reread.m_tree.GetCount(), 2);
    ExpectNoPrivateTempFolder(home.str());
}

// True once the process catches SIGTERM (its handler is installed).
bool CatchesTermSignal(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
    return false;
}

// Sends SIGTERM the moment the process has its handler (at most 1.2 s on).
void TermOnceCaught(pid_t pid)
{
    for (int i = 0; i < 12000 && !CatchesTermSignal(pid); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ::kill(pid, SIGTERM);
}

// SIGTERM while the program is still starting up (the project not yet read,
// the run not begun) is a Stop as well: status 2, no temporary folder left.
TEST(CommandLineRun, TermSignalWhileStartingStopsTheRun)
{
    TempDir home;
    qxtest::ScriptServer server;
    ASSERT_TRUE(server.ok());
    // The start address never answers, so the run cannot end by itself.
    WriteProject(home.str() + "/site.qxp", server.Url("/hang?s=60"), home.str() + "/copy");
    const pid_t pid = StartProgram(home.str(), {"-D", "-E", "site.qxp"});
    TermOnceCaught(pid);
    EXPECT_EQ(WaitProgram(pid), 2) << ReadFile(home.str() + "/out.txt");
    // Stopped, not left to time out and retry.
    EXPECT_LE(Count(server.RequestLog(), "GET /hang"), 1u) << server.RequestLog();
    ExpectNoPrivateTempFolder(home.str());
}

// A first start opens one dialog after another (language, connection
// wizard); a stop signal during start-up closes each as it opens.
TEST(CommandLineRun, TermSignalDuringFirstStartClosesEachDialog)
{
    TempDir home;
    WriteFile(home.str() + "/cfg/Brindlecove/Quarrydex_PRO.ini", "[Options]\nFirstRun=1\nShowTips=0\n");
    const pid_t pid = StartProgram(home.str(), {});
    TermOnceCaught(pid);
    EXPECT_EQ(WaitProgram(pid), 0) << ReadFile(home.str() + "/out.txt");
    ExpectNoPrivateTempFolder(home.str());
}

// Killed while the start address is still on its way (before any periodic
// save): the next run continues and fetches the start address.
TEST(CommandLineRun, RunKilledBeforeItsFirstSaveCanBeContinued)
{
    TempDir home;
    qxtest::ScriptServer server;
    ASSERT_TRUE(server.ok());
    WriteProject(home.str() + "/site.qxp", server.Url("/tree/3-stall0/0.html"), home.str() + "/copy");
    const pid_t pid = StartProgram(home.str(), {"-D", "-E", "site.qxp"});
    ASSERT_TRUE(WaitForRequest(server, "/tree/3-stall0/0.html"));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(WaitProgram(pid), -SIGKILL);
    EXPECT_EQ(WaitProgram(StartProgram(home.str(), {"-D", "-E", "site.qxp"})), 0)
        << ReadFile(home.str() + "/out.txt");
    for (const char* f : {"0.html", "1.html", "2.html", "0.png", "1.png", "2.png"})
        EXPECT_TRUE(std::filesystem::exists(home.str() + "/copy/" + f)) << f;
}

TEST(CommandLineRun, DocumentModelParserCopiesScriptBuiltLinks)
{
    TempDir site, home;
    WriteFile(site.str() + "/index.html",
              "<html><head><script src=\"build.js\"></script></head><body>\n"
              "<script>document.write('<a href=\"wr' + 'itten.html\">w</a>');</script>\n"
              "<span onclick=\"location.href = 'cli' + 'cked.html'\">c</span>\n"
              "<script>window.addEventListener('load', function () { var a = document.createElement('a');"
              " a.href = 'lo' + 'aded.html'; document.body.appendChild(a); });</script></body></html>");
    WriteFile(site.str() + "/build.js", "document.addEventListener('DOMContentLoaded', function () {"
                                        " var a = document.createElement('a'); a.href = 'script' + String.fromCharCode(46) + 'html';"
                                        " document.body.appendChild(a); });");
    for (const char* name : {"written", "clicked", "loaded", "script"})
        WriteFile(site.str() + "/" + name + ".html", std::string("<html><body>") + name + "</body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string copy = home.str() + "/copy";
    auto professional = [](QXProjectSettings& s) {
        s.professionalParser = 1;
        s.convertWhileDownloading = 0;
    };
    WriteProject(home.str() + "/site.qxp", nginx.Url("/index.html"), copy, professional);
    ASSERT_EQ(RunProgram(home.str(), Exe() + " -D -E site.qxp"), 0) << ReadFile(home.str() + "/out.txt");
    for (const char* name : {"written", "clicked", "loaded", "script"})
        EXPECT_EQ(ReadFile(copy + "/" + name + ".html"), ReadFile(site.str() + "/" + name + ".html")) << name;
    EXPECT_EQ(ReadFile(copy + "/build.js"), ReadFile(site.str() + "/build.js"));

    // Without a browser the page is answered at once: no links, one log line.
    TempDir home2;
    const std::string copy2 = home2.str() + "/copy";
    WriteProject(home2.str() + "/site.qxp", nginx.Url("/index.html"), copy2, professional);
    ASSERT_EQ(RunProgram(home2.str(), "env QX_NO_BROWSER=1 " + Exe() + " -D -E site.qxp"), 0);
    const std::string out = ReadFile(home2.str() + "/out.txt");
    EXPECT_EQ(Count(out, "No browser to parse '" + nginx.Url("/index.html") + "'"), 1u) << out;
    EXPECT_TRUE(FileExists(copy2 + "/index.html"));
    EXPECT_FALSE(FileExists(copy2 + "/written.html"));
    EXPECT_FALSE(FileExists(copy2 + "/build.js"));
}

// The browser engine is a module loaded when a page is first needed: the
// program itself does not load the engine's libraries, and without the
// module it still copies a site, the document-model parse answered at once.
TEST(CommandLineRun, CopiesWithoutTheBrowserModule)
{
    TempDir site, home, alone;
    WriteFile(site.str() + "/index.html", "<html><body><a href=\"page.html\">p</a></body></html>");
    WriteFile(site.str() + "/page.html", "<html><body>page</body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string exe = alone.str() + "/quarrydex";
    std::filesystem::copy_file(Exe(), exe);

    ASSERT_EQ(RunProgram(home.str(), "ldd '" + exe + "'"), 0);
    const std::string libraries = ReadFile(home.str() + "/out.txt");
    EXPECT_NE(libraries.find("libQt6Widgets"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("WebEngine"), std::string::npos) << libraries;

    const std::string copy = home.str() + "/copy";
    WriteProject(home.str() + "/site.qxp", nginx.Url("/index.html"), copy,
                 [](QXProjectSettings& s) { s.professionalParser = 1; });
    ASSERT_EQ(RunProgram(home.str(), exe + " -D -E site.qxp"), 0) << ReadFile(home.str() + "/out.txt");
    const std::string out = ReadFile(home.str() + "/out.txt");
    EXPECT_EQ(Count(out, "the browser module cannot be loaded"), 1u) << out;
    EXPECT_EQ(Count(out, "No browser to parse '" + nginx.Url("/index.html") + "'"), 1u) << out;
    EXPECT_TRUE(FileExists(copy + "/index.html"));

    // The plain parser needs no browser: the whole site comes.
    TempDir home2;
    WriteProject(home2.str() + "/site.qxp", nginx.Url("/index.html"), home2.str() + "/copy");
    ASSERT_EQ(RunProgram(home2.str(), exe + " -D -E site.qxp"), 0) << ReadFile(home2.str() + "/out.txt");
    EXPECT_EQ(ReadFile(home2.str() + "/copy/page.html"), ReadFile(site.str() + "/page.html"));
    EXPECT_EQ(Count(ReadFile(home2.str() + "/out.txt"), "browser module"), 0u);
}

TEST(CommandLineRun, ExportsAfterTheDownloadWhenAsked)
{
    TempDir site, home;
    WriteFile(site.str() + "/index.html", "<html><body><a href=\"sub/page.html\">p</a><img src=\"img.png\"></body></html>");
    WriteFile(site.str() + "/sub/page.html", "<html><body>page</body></html>");
    WriteFile(site.str() + "/img.png", std::string("\x89PNG\r\n\x1a\n", 8) + "data");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string archive = home.str() + "/out/site.zip";
    WriteProject(home.str() + "/site.qxp", nginx.Url("/index.html"), home.str() + "/copy", [&](QXProjectSettings& s) {
        s.exportAfterDownload = 1;
        s.exportTarget = 4;
        s.exportFolder = archive;
        s.exportPassword = "zip-pw";
    });
    ASSERT_EQ(WaitProgram(StartProgram(home.str(), {"-D", "-E", "site.qxp"})), 0) << ReadFile(home.str() + "/out.txt");
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(archive)) << zip.LastError();
    zip.SetPassword("zip-pw");
    std::set<std::string> names;
    for (std::int64_t i = 0; i < zip.EntryCount(); ++i) {
        const std::string name = zip.EntryName(i);
        names.insert(name);
        EXPECT_TRUE(zip.IsEncrypted(i)) << name;
        if (name.compare(0, 5, "copy/") != 0)
            continue;
        ASSERT_TRUE(zip.ExtractToFile(i, home.str() + "/x")) << zip.LastError();
        EXPECT_EQ(ReadFile(home.str() + "/x"), ReadFile(home.str() + "/" + name)) << name;
    }
    EXPECT_EQ(names.count("site.qxp"), 1u);
    EXPECT_EQ(names.size(), 5u) << ::testing::PrintToString(names);  // project, log, three files
}
