// Download runs against hostile sites on 127.0.0.1: nothing is read, written
// or sent where it must not be.
#include "engine/DownloadRun.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace qxtest;
namespace fs = std::filesystem;

namespace {

// Every regular file below folder (links not followed), by path.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink()) out[e.path().string()] = ReadFile(e.path());
    return out;
}

std::string AccessLogConfig(const std::string& log, const std::string& more = "") {
    return "    access_log " + log + ";\n    types { text/html html htm; image/jpeg jpg; }\n" + more;
}

// Request lines of an nginx access log.
std::vector<std::string> RequestLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('"');
        if (a != std::string::npos) out.push_back(line.substr(a + 1, line.find('"', a + 1) - a - 1));
    }
    return out;
}

class HostileRun : public ::testing::Test {
protected:
    void SetUpDoc(const std::string& startUrl) {
        doc.reset();
        doc = std::make_unique<CQXDoc>();
        CQXDoc::SetDefaultSettings(doc->m_settings);
        ASSERT_TRUE(doc->EnsureRootNode());
        doc->m_projectPath = home.str() + "/Site.qxp";
        doc->m_settings.title = "Site";
        doc->m_settings.startUrls[0] = startUrl;
        doc->m_settings.startUrlCount = 1;
        doc->m_settings.downloadFolder = home.str() + "/dl/";
        // One worker: these runs are about where files go, not about sharing work.
        doc->m_settings.connections = 1;
        doc->m_settings.timeout = 10;
        doc->m_settings.retries = 0;
        doc->m_settings.levelLimitOn = 0;
        doc->SetWorkerStartDelay(10);
    }

    void Run() {
        doc->SetDownloadType(1);
        ASSERT_TRUE(doc->StartUrlListDownload({doc->m_settings.startUrls[0]}, 1, nullptr));
        ASSERT_TRUE(doc->WaitForDownloadEnd(60000)) << "run did not end";
    }

    std::set<std::string> TreeUrls() {
        std::set<std::string> out;
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        CQXDocNode* root = doc->m_tree.GetRoot();
        for (CQXDocNode* x = root; x; x = CQXDocTree::NextPreOrder(x, root))
            if (x != root) out.insert(x->GetUrl());
        return out;
    }

    int StatusOf(const std::string& url) {
        CQXDocNode* n = doc->FindNodeByUrl(url, false, true, true);
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        return n ? n->status : -1;
    }

    std::string Log() { return ReadFile(home.str() + "/Site.log"); }

    TempDir site, home;
    QXScriptedUiPrompts ui;
    QXScopedUiPrompts scopedUi{&ui};
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scopedFrame{&frame};
    std::unique_ptr<CQXDoc> doc;
};

}  // namespace

TEST_F(HostileRun, RemotePagesNeverReachLocalFiles) {
    TempDir secret, local;
    WriteFile(secret.path() / "photo.jpg", "SECRET-PHOTO");
    WriteFile(secret.path() / "passwd.txt", "SECRET-PASSWD");
    const std::string s = secret.str();
    WriteFile(site.path() / "index.html",
              "<html><body><img src=\"file://" + s + "/photo.jpg\">\n<a href=\"file://" + s +
                  "/passwd.txt\">p</a>\n<a href=\"FILE://localhost" + s + "/passwd.txt\">q</a>\n"
                  "<iframe src=\"file:" + s + "/passwd.txt\"></iframe>\n<a href=\"page.html\">ok</a></body></html>");
    WriteFile(site.path() / "page.html", "<html><body>page</body></html>");
    TempDir logs;
    NginxServer nginx(site.str(), "user", "secret", AccessLogConfig(logs.str() + "/access.log"));
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    SetUpDoc(nginx.Url("/index.html"));
    doc->m_settings.allServers = 1;
    doc->m_settings.imagesAnywhere = 1;
    auto* all = new CQXUrl;  // filters that allow everything
    all->action = 1;
    all->protocols = CQXUrl::ProtoAny;
    all->filePattern = "*";
    doc->m_settings.urlFilters.Add(all);
    Run();
    // "file:/x" without slashes is a link on the server.
    EXPECT_EQ(TreeUrls(), (std::set<std::string>{nginx.Url("/index.html"), nginx.Url("/page.html"),
                                                 nginx.Url(s + "/passwd.txt")}));
    EXPECT_EQ(doc->GetDownloadedCount(), 2);
    for (const auto& [path, body] : FilesBelow(home.str() + "/dl"))
        EXPECT_EQ(body.find("SECRET-"), std::string::npos) << path;

    // The protocol mask: without HTTP only the start address is fetched.
    const size_t before = RequestLines(nginx.AccessLog(logs.str() + "/access.log")).size();
    fs::remove_all(home.path() / "dl");
    SetUpDoc(nginx.Url("/index.html"));
    doc->m_settings.protocols = CQXUrl::ProtoHttps | CQXUrl::ProtoFtp | CQXUrl::ProtoFile;
    Run();
    const std::vector<std::string> lines = RequestLines(nginx.AccessLog(logs.str() + "/access.log"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
              (std::vector<std::string>{"GET /index.html HTTP/1.1"}));
    EXPECT_EQ(StatusOf(nginx.Url("/page.html")), QX_STATUS_FILTERED);

    // A local start page still reaches the local files it links.
    WriteFile(local.path() / "index.html", "<html><body><a href=\"other.html\">o</a></body></html>");
    WriteFile(local.path() / "other.html", "<html><body>other</body></html>");
    fs::remove_all(home.path() / "dl");
    SetUpDoc("file://" + local.str() + "/index.html");
    Run();
    EXPECT_EQ(StatusOf("file://" + local.str() + "/other.html"), QX_STATUS_DOWNLOADED);
}

TEST_F(HostileRun, SavingNeverFollowsALinkBelowTheDownloadFolder) {
    WriteFile(site.path() / "index.html",
              "<html><body><a href=\"sym/a.html\">a</a> <a href=\"page.html\">p</a> <a href=\"real/b.html\">b</a>"
              "</body></html>");
    WriteFile(site.path() / "sym/a.html", "<html><body>A</body></html>");
    WriteFile(site.path() / "page.html", "<html><body>P</body></html>");
    WriteFile(site.path() / "real/b.html", "<html><body>B</body></html>");
    NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    TempDir elsewhere;
    WriteFile(elsewhere.path() / "victim.html", "VICTIM");
    // The download folder itself may be a link; links below it are never followed.
    fs::create_directories(home.path() / "real-dl");
    fs::create_directory_symlink(home.path() / "real-dl", home.path() / "dl");
    fs::create_directory_symlink(elsewhere.path(), home.path() / "real-dl/sym");
    fs::create_symlink(elsewhere.path() / "victim.html", home.path() / "real-dl/page.html");

    SetUpDoc(nginx.Url("/index.html"));
    Run();
    EXPECT_EQ(FilesBelow(elsewhere.str()), (std::map<std::string, std::string>{
                                               {elsewhere.str() + "/victim.html", "VICTIM"}}));
    EXPECT_TRUE(fs::is_symlink(home.path() / "real-dl/sym"));
    EXPECT_TRUE(fs::is_symlink(home.path() / "real-dl/page.html"));
    EXPECT_EQ(ReadFile(home.path() / "real-dl/real/b.html"), "<html><body>B</body></html>");
    EXPECT_EQ(StatusOf(nginx.Url("/real/b.html")), QX_STATUS_DOWNLOADED);
    EXPECT_EQ(StatusOf(nginx.Url("/sym/a.html")), QX_STATUS_ERROR);
    EXPECT_EQ(StatusOf(nginx.Url("/page.html")), QX_STATUS_ERROR);
    const std::string log = Log();
    EXPECT_NE(log.find(home.str() + "/dl/page.html"), std::string::npos) << log;
    EXPECT_NE(log.find(home.str() + "/dl/sym"), std::string::npos) << log;

    // "Never update": a link is no saved copy either.
    SetUpDoc(nginx.Url("/index.html"));
    doc->m_settings.updateMethod = 2;
    Run();
    EXPECT_EQ(StatusOf(nginx.Url("/page.html")), QX_STATUS_ERROR);
    EXPECT_EQ(StatusOf(nginx.Url("/real/b.html")), QX_STATUS_DOWNLOADED);
    EXPECT_EQ(FilesBelow(elsewhere.str()), (std::map<std::string, std::string>{
                                               {elsewhere.str() + "/victim.html", "VICTIM"}}));
}

// A link that starts with two separators names a host, never a path below
// the page (jQuery 3.7's code holds "/\?/", which the script scan reads as a
// link). Appended to the page's folder it gave "//?/" there, which nginx,
// merging slashes, answered with the same page again, one folder deeper each
// time, without end.
TEST_F(HostileRun, LinksStartingWithTwoSeparatorsFetchNoDeeperCopies) {
    WriteFile(site.path() / "index.html",
              "<html><body><script src=\"lib.js\"></script><a href=\"/\\?/\">q</a> <a href=\"\\/x.html\">x</a> "
              "<a href=\"page.html\">p</a></body></html>");
    WriteFile(site.path() / "lib.js", "var u=\"//\";\n");
    WriteFile(site.path() / "page.html", "<html><body>P</body></html>");
    TempDir logs;
    NginxServer nginx(site.str(), "user", "secret", AccessLogConfig(logs.str() + "/access.log"));
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    SetUpDoc(nginx.Url("/index.html"));
    // Ends a runaway copy should one come back.
    doc->m_settings.fileCountLimitOn = 1;
    doc->m_settings.fileCountLimit = 20;
    Run();
    std::vector<std::string> lines = RequestLines(nginx.AccessLog(logs.str() + "/access.log"));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /index.html HTTP/1.1", "GET /lib.js HTTP/1.1",
                                               "GET /page.html HTTP/1.1"}));
}

TEST_F(HostileRun, LoginGoesOnlyToTheSchemeHostAndPortOfTheStartAddress) {
    ScriptServer other;
    ASSERT_TRUE(other.ok());
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(other.port());
    WriteFile(site.path() / "auth/index.html",
              "<html><body><a href=\"" + elsewhere + "/link.html\">l</a> <a href=\"/go\">r</a>\n"
              "<form method=post action=\"" + elsewhere + "/login\"><input type=text name=u>"
              "<input type=password name=p></form></body></html>");
    NginxServer nginx(site.str(), "user", "secret",
                      "    location = /go { return 301 " + elsewhere + "/moved; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    SetUpDoc(nginx.Url("/auth/index.html"));
    doc->m_settings.userId = "user";
    doc->m_settings.password = "secret";
    doc->m_settings.allServers = 1;
    doc->m_settings.loginForms = 1;
    Run();
    // The start address needed the login and got it.
    EXPECT_EQ(StatusOf(nginx.Url("/auth/index.html")), QX_STATUS_DOWNLOADED);
    const std::string seen = other.RequestLog();
    EXPECT_NE(seen.find("GET /link.html "), std::string::npos) << seen;
    EXPECT_NE(seen.find("GET /moved "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Authorization"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("secret"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("POST"), std::string::npos) << seen;
}

TEST_F(HostileRun, PasswordOfAStartAddressIsMaskedInLogAndReport) {
    WriteFile(site.path() / "index.html", "<html><body><a href=\"missing.html\">m</a></body></html>");
    NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string start = "http://jo:pw1234@127.0.0.1:" + std::to_string(nginx.port()) + "/index.html";
    SetUpDoc(start);
    doc->m_settings.report = 1;
    Run();
    EXPECT_EQ(doc->GetErrorCount(), 1);
    const std::string log = Log(), report = ReadFile(doc->GetReportPath());
    for (const std::string* text : {&log, &report}) {
        EXPECT_EQ(text->find("pw1234"), std::string::npos) << *text;
        EXPECT_NE(text->find("jo:*****@127.0.0.1"), std::string::npos) << *text;
    }
}
