// The system's proxy: environment tables, the desktop settings through a
// scripted gsettings, the record it fills, and the program runner.
#include "platform/SystemProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

// The reader keeps its own copy of vars, so the temporary maps passed by the tests may go. A
// missing name gives nullopt, which differs from a variable set to an empty string.
QXEnvReader Env(std::map<std::string, std::string> vars)
{
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// Answers "gsettings get <schema> <key>" from a table; counts the calls.
struct FakeGSettings {
    std::map<std::string, std::string> values;   // "schema key" -> output
    bool present = true;
    int calls = 0;
    QXProgramRunner Runner()
    {
        // The runner points back at this object, which therefore has to outlive it.
        return [this](const std::vector<std::string>& argv, std::string& out) {
            // Counted before the checks, so that refused calls count too and a count of 0 proves
            // that nothing was asked.
            ++calls;
            if (!present || argv.size() != 4 || argv[0] != "gsettings" || argv[1] != "get")
                return false;
            auto it = values.find(argv[2] + " " + argv[3]);
            if (it == values.end())
                return false;
            // The line end imitates a program's printed output; the reader has to strip it before
            // it looks at quotes or numbers.
            out = it->second + "\n";
            return true;
        };
    }
};

} // namespace

TEST(SystemProxy, EnvironmentTable)
{
    struct Case {
        std::map<std::string, std::string> env;
        // Order of the values: HTTP host and port, FTP host and port, user, password, hosts to
        // reach without the proxy. An empty {} is the default record, meaning nothing was found.
        QXSystemProxy want;
    };
    const Case cases[] = {
        {{}, {}},
        {{{"http_proxy", "http://proxy.lan:3128/"}}, {"proxy.lan", 3128, "", 21, "", "", ""}},
        {{{"HTTP_PROXY", "proxy.lan"}}, {"proxy.lan", 80, "", 21, "", "", ""}},
        // lower case wins over upper case; https_proxy only when http_proxy is missing
        {{{"http_proxy", "a:1"}, {"HTTP_PROXY", "b:2"}, {"https_proxy", "c:3"}}, {"a", 1, "", 21, "", "", ""}},
        {{{"https_proxy", "https://c.example:8443"}}, {"c.example", 8443, "", 21, "", "", ""}},
        {{{"http_proxy", "http://us%40r:p%3Ass@h:8080"}, {"ftp_proxy", "ftp-gw:2121"}, {"no_proxy", "localhost,.lan"}},
         {"h", 8080, "ftp-gw", 2121, "us@r", "p:ss", "localhost,.lan"}},
        {{{"http_proxy", "[::1]:3128"}}, {"[::1]", 3128, "", 21, "", "", ""}},
        {{{"http_proxy", "socks5://gw:1080"}}, {"socks5://gw", 1080, "", 21, "", "", ""}},
        // unusable values: no host, a bad port, blanks
        {{{"http_proxy", "http://:8080"}}, {}},
        {{{"http_proxy", "h:99999"}}, {}},
        {{{"http_proxy", "h:80x"}}, {}},
        {{{"http_proxy", "   "}, {"https_proxy", "s:1"}}, {"s", 1, "", 21, "", "", ""}},
        // a bad FTP proxy is dropped, the HTTP one stays
        {{{"http_proxy", "h:1"}, {"ftp_proxy", "f:0"}}, {"h", 1, "", 21, "", "", ""}},
    };
    for (const Case& c : cases) {
        // With gsettings absent, the result can come from the variables alone, also in the rows
        // that expect nothing.
        FakeGSettings none;
        none.present = false;
        // The message names the first variable in map order, where HTTP_PROXY sorts before
        // http_proxy.
        EXPECT_EQ(ReadSystemProxy(Env(c.env), none.Runner()), c.want)
            << (c.env.empty() ? std::string("(empty)") : c.env.begin()->first + "=" + c.env.begin()->second);
    }
}

TEST(SystemProxy, EnvironmentBeforeDesktopSettings)
{
    FakeGSettings g;
    g.values = {{"org.gnome.system.proxy mode", "'manual'"},
                {"org.gnome.system.proxy.http host", "'desk.lan'"},
                {"org.gnome.system.proxy.http port", "8000"}};
    EXPECT_EQ(ReadSystemProxy(Env({{"http_proxy", "env.lan:1"}}), g.Runner()).httpHost, "env.lan");
    // A proxy in the environment settles the matter before any program is started.
    EXPECT_EQ(g.calls, 0);
    EXPECT_EQ(ReadSystemProxy(Env({}), g.Runner()).httpHost, "desk.lan");
}

TEST(SystemProxy, DesktopSettingsTable)
{
    // The values are written as gsettings prints them: strings in single quotes with backslash
    // escapes, a number with or without its uint32 type, and a list in brackets. The reader has to
    // turn the list into comma-separated text without quotes or blanks.
    const std::map<std::string, std::string> manual = {
        {"org.gnome.system.proxy mode", "'manual'"},
        {"org.gnome.system.proxy.http host", "'web.lan'"},
        {"org.gnome.system.proxy.http port", "3128"},
        {"org.gnome.system.proxy.ftp host", "'ftp.lan'"},
        {"org.gnome.system.proxy.ftp port", "uint32 2121"},
        {"org.gnome.system.proxy.http use-authentication", "true"},
        {"org.gnome.system.proxy.http authentication-user", "'it\\'s me'"},
        {"org.gnome.system.proxy.http authentication-password", "'s3cret'"},
        {"org.gnome.system.proxy ignore-hosts", "['localhost', '127.0.0.0/8', '::1']"}};
    FakeGSettings g;
    g.values = manual;
    EXPECT_EQ(ReadSystemProxy(Env({}), g.Runner()),
              (QXSystemProxy{"web.lan", 3128, "ftp.lan", 2121, "it's me", "s3cret", "localhost,127.0.0.0/8,::1"}));

    // Other modes, an empty host, a bad port, the https host as fallback.
    struct Change {
        std::string key, value;
        QXSystemProxy want;
    };
    // Each row replaces one key of the complete manual set. Any mode but manual hides the hosts
    // that are still stored, and an empty HTTP host without an HTTPS one gives nothing even though
    // an FTP host is set. Port 0 turns into 80, and switching authentication off drops the stored
    // user and password.
    const Change changes[] = {
        {"org.gnome.system.proxy mode", "'none'", {}},
        {"org.gnome.system.proxy mode", "'auto'", {}},
        {"org.gnome.system.proxy.http host", "''", {}},
        {"org.gnome.system.proxy.http port", "0",
         {"web.lan", 80, "ftp.lan", 2121, "it's me", "s3cret", "localhost,127.0.0.0/8,::1"}},
        {"org.gnome.system.proxy.http use-authentication", "false",
         {"web.lan", 3128, "ftp.lan", 2121, "", "", "localhost,127.0.0.0/8,::1"}},
    };
    for (const Change& c : changes) {
        FakeGSettings h;
        h.values = manual;
        h.values[c.key] = c.value;
        EXPECT_EQ(ReadSystemProxy(Env({}), h.Runner()), c.want) << c.key << " " << c.value;
    }
    FakeGSettings https;
    https.values = {{"org.gnome.system.proxy mode", "'manual'"},
                    {"org.gnome.system.proxy.http host", "''"},
                    {"org.gnome.system.proxy.https host", "'tls.lan'"},
                    {"org.gnome.system.proxy.https port", "443"}};
    // The HTTPS host steps in because the HTTP host is empty, and it brings its own port 443.
    EXPECT_EQ(ReadSystemProxy(Env({}), https.Runner()), (QXSystemProxy{"tls.lan", 443, "", 21, "", "", ""}));
    // Without gsettings: environment only, nothing found.
    FakeGSettings absent;
    absent.present = false;
    EXPECT_FALSE(ReadSystemProxy(Env({}), absent.Runner()).Found());
}

TEST(SystemProxy, FillsTheRecordOnlyWhenFound)
{
    QXProgramOptions o;
    // Starting from 0 makes the later change of ConnType visible.
    o.ConnType = 0;
    const QXProgramOptions before = o;
    ApplySystemProxy({}, o);
    // The whole record is compared, so a change to any field its comparison covers would show.
    EXPECT_EQ(o, before);

    ApplySystemProxy({"web.lan", 3128, "", 21, "", "", ""}, o);
    EXPECT_EQ(o.ProxyAddress, "web.lan");
    EXPECT_EQ(o.ProxyPort, 3128);
    EXPECT_EQ(o.FtpProxyAddress, "web.lan");   // the HTTP proxy serves FTP too
    EXPECT_EQ(o.FtpProxyPort, 3128);
    EXPECT_EQ(o.UseProxy, 1);
    EXPECT_EQ(o.ConnType, 2);
    EXPECT_EQ(o.ProxyUserID, "");

    ApplySystemProxy({"web.lan", 3128, "ftp.lan", 2121, "u", "p", ""}, o);
    // The same record is filled a second time: the FTP values copied from the HTTP proxy above
    // must give way to the real ones.
    EXPECT_EQ(o.FtpProxyAddress, "ftp.lan");
    EXPECT_EQ(o.FtpProxyPort, 2121);
    EXPECT_EQ(o.ProxyUserID, "u");
    EXPECT_EQ(o.ProxyPassword, "p");
}

TEST(SystemProxy, RunsProgramsWithoutAShell)
{
    std::string out;
    // printf repeats its format for each argument, hence two pieces ending in a bar. A shell would
    // have split at the semicolon and expanded $HOME.
    ASSERT_TRUE(RunProgramOutput({"printf", "%s|", "a b;echo x", "$HOME"}, out));
    EXPECT_EQ(out, "a b;echo x|$HOME|");
    // Three ways to fail: a program that does not exist, one with a non-zero exit status, and an
    // empty argument list.
    EXPECT_FALSE(RunProgramOutput({"quarrydex-no-such-program-here"}, out));
    EXPECT_FALSE(RunProgramOutput({"false"}, out));
    EXPECT_FALSE(RunProgramOutput({}, out));
    // Output beyond the limit is dropped; a program that outlives the
    // timeout is killed and fails.
    ASSERT_TRUE(RunProgramOutput({"printf", "%s", "0123456789"}, out, 4));
    EXPECT_EQ(out, "0123");
    EXPECT_FALSE(RunProgramOutput({"sleep", "30"}, out, 100, 200));
}

// The downloads' copy: a read started ahead serves every worker, stays for
// a minute and is read again after ForgetSystemProxy.
TEST(SystemProxy, CachedReadStartedAheadServesEveryCaller)
{
    const char* saved = std::getenv("http_proxy");
    // Copied now, because setenv below may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether the variable was set.
    const std::string before = saved ? saved : "";
    setenv("http_proxy", "first.lan:3128", 1);
    // Drops whatever an earlier test left in the cache, so that the read started next sees
    // first.lan.
    ForgetSystemProxy();
    PrefetchSystemProxy();
    // Sized before the threads start: each one writes its own element through a reference, so no
    // lock is needed and the elements must not move.
    std::vector<QXSystemProxy> seen(6);
    std::vector<std::thread> callers;
    for (QXSystemProxy& s : seen)
        callers.emplace_back([&s] { s = GetSystemProxyCached(); });
    // The results may be read, and the environment changed, only after all callers have ended.
    for (std::thread& t : callers)
        t.join();
    for (const QXSystemProxy& s : seen) {
        EXPECT_EQ(s.httpHost, "first.lan");
        EXPECT_EQ(s.httpPort, 3128);
    }
    setenv("http_proxy", "second.lan:8080", 1);
    EXPECT_EQ(GetSystemProxyCached().httpHost, "first.lan");
    // Starting a read ahead while a copy is still fresh must not replace that copy.
    PrefetchSystemProxy();
    EXPECT_EQ(GetSystemProxyCached().httpHost, "first.lan");
    ForgetSystemProxy();
    EXPECT_EQ(GetSystemProxyCached().httpHost, "second.lan");
    if (saved)
        setenv("http_proxy", before.c_str(), 1);
    else
        unsetenv("http_proxy");
    // Without this, later callers in the same process could still get second.lan.
    ForgetSystemProxy();
}
