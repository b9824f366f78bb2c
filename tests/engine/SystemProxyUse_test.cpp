// Downloads with the system's connection settings go through the system's
// proxy, except for the hosts it lists as direct.
#include "engine/CQXInet.h"
#include "platform/AppServices.h"
#include "platform/SystemProxy.h"
#include "support/Servers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace qxtest;

namespace {

using Vars = std::map<std::string, std::string>;

// Sets proxy variables for the test and puts the old ones back.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::map<std::string, std::string>& vars)
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                                 "FTP_PROXY", "no_proxy", "NO_PROXY"}) {
            if (const char* v = std::getenv(name))
                saved_[name] = v;
            unsetenv(name);
        }
        for (const auto& [name, value] : vars)
            setenv(name.c_str(), value.c_str(), 1);
        ForgetSystemProxy();
    }
    ~ProxyEnvironment()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                                 "FTP_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
        ForgetSystemProxy();
    }

private:
    std::map<std::string, std::string> saved_;
};

bool Fetch(std::string url, std::string local)
{
    QXProgramOptions o;
    o.ConnType = 2;
    o.UseProxy = 0;
    QXScopedProgramOptions scoped(o);
    QXInetDocumentBase doc;
    CQXInet inet;
    if (!inet.OpenSession(&doc, true))
        return false;
    bool retry = false, stopped = false, incomplete = false;
    int group = -1, kind = -1;
    const bool ok = inet.Request(url, local, 0, &doc, false, retry, stopped, 0, "", group, &kind, 0, nullptr,
                                 &incomplete);
    inet.Close(true);
    return ok;
}

} // namespace

TEST(InetSystemProxy, SystemSettingsUseTheEnvironmentProxy)
{
    TempDir root, out;
    WriteFile(root.path() / "p.html", "via proxy");
    NginxServer server(root.str());
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    {
        // The proxy is asked for a host that is never looked up here.
        ProxyEnvironment env(Vars{{"http_proxy", proxy}});
        ASSERT_TRUE(Fetch("http://proxied.test/p.html", out.str() + "/a.html"));
        EXPECT_EQ(ReadFile(out.path() / "a.html"), "via proxy");
    }
    {
        // A proxy that does not answer: the download fails, unless the host
        // is listed as direct.
        ProxyEnvironment env(Vars{{"http_proxy", "127.0.0.1:1"}});
        EXPECT_FALSE(Fetch(server.Url("/p.html"), out.str() + "/b.html"));
    }
    {
        ProxyEnvironment env(Vars{{"http_proxy", "127.0.0.1:1"}, {"no_proxy", "127.0.0.1"}});
        ASSERT_TRUE(Fetch(server.Url("/p.html"), out.str() + "/c.html"));
        EXPECT_EQ(ReadFile(out.path() / "c.html"), "via proxy");
    }
}
