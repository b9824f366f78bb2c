/*
 * Checks which addresses may go to a browser, how a program is found on a search path and what is
 * then started, and after that how proxy strings are split and small texts are formatted. No
 * browser runs: RecordedLaunches swaps in a launcher that only keeps the program and its
 * arguments, and the test reads that list afterwards. The browser program path, PATH and the text
 * size belong to the whole process, so the tests that change them set them back at the end.
 */
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"
#include "platform/SmallServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

using qxtest::TempDir;
using qxtest::WriteFile;

namespace {

struct Launch {
    std::string program;
    std::vector<std::string> args;
};

// Records what would start instead of starting it.
class RecordedLaunches {
public:
    // The launcher holds this object's address, so the object must stay where it is until the
    // destructor has taken the launcher out. It returns true, which lets the caller see a
    // successful start.
    explicit RecordedLaunches(std::vector<std::string> roots) {
        QXExternalBrowser::SetLauncher([this](const std::string& p, const std::vector<std::string>& a) {
            launches.push_back({p, a});
            return true;
        });
        // The roots are copied into the function, because the constructor's parameter is gone by
        // the time a test opens an address.
        QXExternalBrowser::SetLocalRootsProvider([roots] { return roots; });
        saved_ = GetBrowserProgramPath();
    }
    // Clears both hooks before the launches vector goes away; a launcher left installed would
    // write into a dead object.
    ~RecordedLaunches() {
        QXExternalBrowser::SetLauncher(nullptr);
        QXExternalBrowser::SetLocalRootsProvider(nullptr);
        SetBrowserProgramPath(saved_);
    }
    std::vector<Launch> launches;

private:
    std::string saved_;
};

void MakeExecutable(const std::string& path) {
    WriteFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
}

} // namespace

// The rules are checked on the decoded path: "page%2ehtm#x" has to be read as page.htm, and
// "/%2e%2e/etc" as the step up "/../etc", which leaves the root and is refused. Schemes match in
// either case, while a web address without a host or with a line break in it is refused.
TEST(ExternalBrowser, OpenableAddresses) {
    TempDir own;
    const std::string root = own.str();
    WriteFile(own.path() / "page.htm", "x");
    struct Case { std::string url; bool ok; };
    const Case cases[] = {
        {"http://example.com/a?b#c", true},
        {"HTTPS://example.com", true},
        {"https:///nohost", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"-new-window", false},                         // never an option to the browser
        {"file://" + root + "/page.htm", true},
        {"file://" + root + "/page%2ehtm#x", true},
        {root + "/page.htm", true},
        {"file://" + root + "/../etc/passwd", false},
        {"file://" + root + "/%2e%2e/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"relative/page.htm", false},
        {"http://example.com/\nx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXExternalBrowser::IsOpenableAddress(c.url, {root}), c.ok) << c.url;
    // The same page that opened above is refused once no root is given, so an empty list means no
    // local files at all.
    EXPECT_FALSE(QXExternalBrowser::IsOpenableAddress("file://" + root + "/page.htm", {}));
}

TEST(ExternalBrowser, FindsProgramsOnPathOnly) {
    TempDir a, b;
    MakeExecutable(b.str() + "/firefox-esr");
    // This file has the right name but no execute permission, so a lookup that only tested for
    // existence would wrongly return it.
    WriteFile(a.path() / "firefox", "not executable");
    const std::string list = "relative:" + a.str() + ":" + b.str();
    EXPECT_EQ(QXExternalBrowser::FindOnPath("firefox", list), "");
    EXPECT_EQ(QXExternalBrowser::FindOnPath("firefox-esr", list), b.str() + "/firefox-esr");
    EXPECT_EQ(QXExternalBrowser::FindOnPath("../firefox-esr", list), "");
    // These ids have no program to look for, which gives an empty list and not an error.
    for (int id : {-1, 0, 1, 2, 5}) EXPECT_TRUE(QXExternalBrowser::CandidatePrograms(id).empty()) << id;
    EXPECT_TRUE(GetBrowserExePath(0).empty());
    EXPECT_TRUE(GetBrowserExePath(1).empty());
}

TEST(ExternalBrowser, StartsProgramWithAddressAsOneArgument) {
    TempDir bin, own;
    MakeExecutable(bin.str() + "/xdg-open");
    MakeExecutable(bin.str() + "/chromium");
    const char* oldPath = std::getenv("PATH");
    // Copied before setenv runs, since the pointer from getenv may no longer be valid after the
    // variable changes.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", bin.str().c_str(), 1);
    {
        RecordedLaunches rec({own.str()});
        SetBrowserProgramPath("");
        // A shell would split this text at the space and the semicolon. Comparing the recorded
        // arguments with a one-element vector shows that it arrives whole.
        const std::string tricky = "https://h/a b\"; rm -rf ~ ;'";
        EXPECT_TRUE(OpenUrlInBrowser(tricky));
        // Lies outside the only root, so nothing is started. That is why three calls leave two
        // launches.
        EXPECT_FALSE(OpenUrlInBrowser("file:///etc/passwd"));
        SetBrowserExePathById(4);
        EXPECT_TRUE(OpenUrlInBrowser("http://h/"));
        ASSERT_EQ(rec.launches.size(), 2u);
        EXPECT_EQ(rec.launches[0].program, bin.str() + "/xdg-open");
        EXPECT_EQ(rec.launches[0].args, std::vector<std::string>{tricky});
        EXPECT_EQ(rec.launches[1].program, bin.str() + "/chromium");
        SetBrowserExePathById(3);   // not installed: nothing to start
        // With both programs on PATH, an empty argument settles on xdg-open and stores it as the
        // program path.
        FindDefaultBrowser(std::string());
        EXPECT_EQ(GetBrowserProgramPath(), bin.str() + "/xdg-open");
    }
    {
        ::setenv("PATH", "/nonexistent", 1);
        RecordedLaunches rec({});
        SetBrowserProgramPath("");
        // The address itself is fine, but no program can be found, so the call fails before it
        // reaches the launcher.
        EXPECT_FALSE(OpenUrlInBrowser("https://h/"));
        EXPECT_TRUE(rec.launches.empty());
    }
    ::setenv("PATH", saved.c_str(), 1);
}

// "http=h1:3128;ftp=h2" is split by protocol, and the missing ftp port becomes 21. A value with
// neither an http nor an ftp part is taken whole as one host for both, so "https=h3:443" keeps its
// prefix in the host name. Port 99999 is above 65535 and falls back to 80.
TEST(SmallServices, ProxyServerValues) {
    struct Case { const char* value; const char* http; int httpPort; const char* ftp; int ftpPort; };
    const Case cases[] = {
        {"proxy:8080", "proxy", 8080, "proxy", 8080},
        {"http=h1:3128;ftp=h2", "h1", 3128, "h2", 21},
        {"https=h3:443", "https=h3", 443, "https=h3", 443},
        {"http=h4", "h4", 80, "h4", 80},
        {"p:99999", "p", 80, "p", 80},
    };
    for (const Case& c : cases) {
        QXProgramOptions o;
        // Both start at 0 so that the 1 and 2 expected below can only come from the import.
        o.UseProxy = 0;
        o.ConnType = 0;
        ImportProxyServerValue(c.value, o);
        EXPECT_EQ(o.ProxyAddress, c.http) << c.value;
        EXPECT_EQ(o.ProxyPort, c.httpPort) << c.value;
        EXPECT_EQ(o.FtpProxyAddress, c.ftp) << c.value;
        EXPECT_EQ(o.FtpProxyPort, c.ftpPort) << c.value;
        EXPECT_EQ(o.UseProxy, 1) << c.value;
        EXPECT_EQ(o.ConnType, 2) << c.value;
    }
    QXProgramOptions empty;
    empty.UseProxy = 0;
    ImportProxyServerValue("", empty);
    EXPECT_EQ(empty.UseProxy, 0);
}

TEST(SmallServices, Formatting) {
    struct Case { const char* in; const char* out; };
    for (const Case& c : {Case{"12.500", "12.5"}, Case{"12.000", "12"}, Case{"1200", "1200"},
                          Case{"0.0", "0"}, Case{".50", ".5"}, Case{"7.", "7"}}) {
        std::string s = c.in;
        // Zeros go only after a decimal point, and a point left bare goes too: "12.000" becomes
        // "12" but "1200" stays.
        TrimTrailingZeros(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    char buf[6];
    WideToMultiByteCopy(buf, sizeof buf, "abc");
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("abc\0\0\0", 6));
    // Eight characters fill all six bytes and leave no terminating zero, so the buffer is compared
    // by its length. A shorter text has the rest filled with zeros.
    WideToMultiByteCopy(buf, sizeof buf, "abcdefgh");
    EXPECT_EQ(std::string(buf, sizeof buf), "abcdef");
    EXPECT_EQ(GetBrowserTextSize(), 3);
    // 9 is out of range and leaves the old size in place, whereas 0 is a valid size.
    SetBrowserTextSize(9);
    EXPECT_EQ(GetBrowserTextSize(), 3);
    SetBrowserTextSize(0);
    EXPECT_EQ(GetBrowserTextSize(), 0);
    SetBrowserTextSize(3);
}
