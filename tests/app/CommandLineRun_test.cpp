// The quarrydex executable run from the command line, off screen, against
// nginx on 127.0.0.1.
#include "support/Servers.h"
#include "support/TestSupport.h"
#include "platform/AppServices.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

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
