// End-to-end fetches against nginx and the scripted server on 127.0.0.1.
#include "engine/CQXInet.h"
#include "platform/AppServices.h"
#include "support/Servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace qxtest;
namespace fs = std::filesystem;

namespace {

// The base for these tests: no proxy, and redirects followed. Tests that need something else copy
// it and change one field.
QXProgramOptions DirectOptions() {
    QXProgramOptions o;
    o.ConnType = 0;
    o.UseProxy = 0;
    o.Redirect = 1;
    return o;
}

// The result of one request. The url and local fields go in as asked for and come back as used: a
// redirect changes the address and the server's type can change the file name.
struct Fetch {
    bool ok = false, retry = false, stopped = false, incomplete = false;
    int group = -1, kind = -1;
    std::string url, local;
};

// A client with an open session and a folder for its files. Derived fixtures add a server and must
// call this SetUp first, or their requests would run without a session.
class InetServerTest : public ::testing::Test {
protected:
    QXScopedProgramOptions options_{DirectOptions()};
    TempDir out_;
    QXInetDocumentBase doc_;
    CQXInet inet_;

    void SetUp() override { ASSERT_TRUE(inet_.OpenSession(&doc_, true)); }
    void TearDown() override { inet_.Close(true); }

    // The incomplete flag works both ways. Passed as true it asks to continue the file on disk; on
    // return it tells whether the file is still a part. Expected is the size known beforehand, 0
    // for none.
    Fetch Get(const std::string& url, const std::string& name, bool incomplete = false,
              bool exhausted = false, std::uint64_t expected = 0) {
        Fetch f;
        f.url = url;
        f.local = out_.str() + "/" + name;
        f.incomplete = incomplete;
        f.ok = inet_.Request(f.url, f.local, 0, &doc_, exhausted, f.retry, f.stopped, expected,
                             "http://ref.example/page.htm", f.group, &f.kind, 0, nullptr,
                             &f.incomplete);
        return f;
    }
};

std::string Body1000() {
    std::string b;
    // The same bytes the scripted server sends for /body: byte i is i * 7 modulo 256, so byte 37
    // is 259 - 256 = 3. Since 7 is odd, the values repeat only after 256 bytes, and a piece
    // written at the wrong offset shows up.
    for (int i = 0; i < 1000; ++i) b += static_cast<char>((i * 7) % 256);
    return b;
}

} // namespace

class InetNginx : public InetServerTest {
protected:
    TempDir root_;
    std::unique_ptr<NginxServer> server_;
    void SetUp() override {
        InetServerTest::SetUp();
        // 5003 bytes, with a tail that differs from the rest, so a file cut at the end cannot pass
        // for whole.
        WriteFile(root_.path() / "a.txt", std::string(5000, 'a') + "end");
        WriteFile(root_.path() / "page.html", "<html>hi</html>");
        fs::create_directories(root_.path() / "auth");
        WriteFile(root_.path() / "auth" / "s.html", "secret page");
        server_ = std::make_unique<NginxServer>(root_.str());
        ASSERT_TRUE(server_->ok()) << server_->error();
    }
};

TEST_F(InetNginx, FetchesFilesUncompressedWithServerTime) {
    // Gives the served file a fixed time in the past. The same time on the saved file then proves
    // that it came from the server and is not the moment of the download.
    struct timespec ts[2] = {{1500000000, 0}, {1500000000, 0}};
    ::utimensat(AT_FDCWD, (root_.str() + "/a.txt").c_str(), ts, 0);
    Fetch f = Get(server_->Url("/a.txt"), "a.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(ReadFile(f.local), std::string(5000, 'a') + "end");  // gzip is on, not asked for
    EXPECT_EQ(f.group, 128);
    EXPECT_EQ(inet_.GetSize(), 5003u);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_BODY);
    struct stat st {};
    ::stat(f.local.c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1500000000);
    EXPECT_FALSE(f.incomplete);

    Fetch p = Get(server_->Url("/page.html"), "page.html");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.group, 1);
    EXPECT_TRUE(doc_.LogLines().empty());
}

TEST_F(InetNginx, UpdateRuleWhenChanged) {
    doc_.updateRule = 0;
    Fetch f = Get(server_->Url("/a.txt"), "a.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_BODY);
    // The same address and file again: with rule 0 the copy just saved agrees with the server, so
    // it is kept.
    f = Get(server_->Url("/a.txt"), "a.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_UNCHANGED);
    // One second off still agrees; two seconds fetches again.
    struct stat st {};
    ::stat(f.local.c_str(), &st);
    for (int off : {1, 2}) {
        // Both offsets are counted from the time read before the loop, so they do not add up: the
        // second round is two seconds off, not three.
        struct timespec ts[2] = {{st.st_mtime + off, 0}, {st.st_mtime + off, 0}};
        ::utimensat(AT_FDCWD, f.local.c_str(), ts, 0);
        f = Get(server_->Url("/a.txt"), "a.txt");
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(inet_.GetResultKind(), off == 1 ? QX_RESULT_UNCHANGED : QX_RESULT_BODY) << off;
    }
    doc_.updateRule = 2;  // "Never": no request at all
    // Port 1 refuses connections here, so success shows that nothing was asked of the network.
    f = Get("http://127.0.0.1:1/a.txt", "a.txt");
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_UNCHANGED);
}

// An unchanged file's body is read and dropped when small, so that the
// next request goes over the same connection; a large one closes it.
// /conn answers with the number of the connection it came on.
TEST_F(InetServerTest, UnchangedSmallFileKeepsTheConnection) {
    TempDir root;
    WriteFile(root.path() / "small.txt", std::string(5000, 's'));
    WriteFile(root.path() / "large.bin", std::string(200000, 'l'));
    // The added location answers with nginx's connection number, which makes the reuse of a
    // connection visible from outside.
    NginxServer server(root.str(), "user", "secret", "location = /conn { return 200 \"$connection\"; }");
    ASSERT_TRUE(server.ok()) << server.error();
    doc_.updateRule = 0;
    int asked = 0;
    // Each answer is saved under a new name. Under an old name, rule 0 could take the file from
    // the last time as unchanged and return a stale number.
    auto connection = [&] {
        const Fetch f = Get(server.Url("/conn"), "conn" + std::to_string(++asked) + ".txt");
        EXPECT_TRUE(f.ok);
        return ReadFile(f.local);
    };
    // The first round only puts both files on disk, so that the requests below find them
    // unchanged.
    for (const char* name : {"small.txt", "large.bin"}) {
        ASSERT_TRUE(Get(server.Url(std::string("/") + name), name).ok);
        EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_BODY);
    }
    const std::string first = connection();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(Get(server.Url("/small.txt"), "small.txt").ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_UNCHANGED);
    // The same number as before: the 5000 bytes nobody needed were read to their end, which left
    // the connection ready for the next request.
    EXPECT_EQ(connection(), first);
    ASSERT_TRUE(Get(server.Url("/large.bin"), "large.bin").ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_UNCHANGED);
    // With 200000 bytes left to come it was cheaper to hang up, so a new connection carries this
    // request.
    EXPECT_NE(connection(), first);
    EXPECT_EQ(ReadFile(out_.str() + "/small.txt"), std::string(5000, 's'));
    EXPECT_EQ(ReadFile(out_.str() + "/large.bin"), std::string(200000, 'l'));
}

TEST_F(InetNginx, ResumesPartialFileWithRange) {
    // The first 3000 of 5003 bytes. The request asks for the rest, and status 206 confirms that
    // only the rest was sent.
    WriteFile(out_.path() / "a.txt", std::string(3000, 'a'));
    Fetch f = Get(server_->Url("/a.txt"), "a.txt", true);
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(f.incomplete);
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    EXPECT_EQ(ReadFile(f.local), std::string(5000, 'a') + "end");

    // Half on disk, with the server's time: the rest announces the length of
    // the part already there, which must not pass for an unchanged file.
    std::string full;
    // A running alphabet instead of one repeated letter: if the second half were joined at the
    // wrong place, the contents would differ although the length was right.
    for (int i = 0; i < 4000; ++i) full += static_cast<char>('a' + i % 26);
    WriteFile(root_.path() / "half.txt", full);
    WriteFile(out_.path() / "half.txt", full.substr(0, 2000));
    struct stat st {};
    ASSERT_EQ(::stat((root_.str() + "/half.txt").c_str(), &st), 0);
    struct timespec ts[2] = {{st.st_mtime, 0}, {st.st_mtime, 0}};
    ::utimensat(AT_FDCWD, (out_.str() + "/half.txt").c_str(), ts, 0);
    doc_.updateRule = 0;
    // 2000 bytes are on disk, 2000 are expected and 2000 are still to come, and the times agree as
    // well. Comparing length and time alone would call the file unchanged and leave half of it.
    f = Get(server_->Url("/half.txt"), "half.txt", true, false, 2000);
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(f.incomplete);
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_BODY);
    // The size covers the whole file, including the 2000 bytes that were already there.
    EXPECT_EQ(inet_.GetSize(), 4000u);
    EXPECT_TRUE(ReadFile(f.local) == full);
}

// A page received whole from its first byte is held as written, for the
// link scan; a continued, unchanged, too large or non-page file is not.
TEST_F(InetNginx, HoldsOnlyWholeReceivedPages) {
    // The length is given because the zero bytes would otherwise end the string: 6 + 1 + 15 + 1 +
    // 7 = 30.
    std::string nul("<html>\0<a href=x.html>\0</html>", 30);
    WriteFile(root_.path() / "nul.html", nul);
    Fetch f = Get(server_->Url("/nul.html"), "nul.html");
    ASSERT_TRUE(f.ok);
    ASSERT_NE(inet_.GetReceivedPage(f.local), nullptr);
    EXPECT_TRUE(*inet_.GetReceivedPage(f.local) == nul);
    EXPECT_TRUE(ReadFile(f.local) == nul);
    // The page is handed out only for the path it was saved under; another path gives null.
    EXPECT_EQ(inet_.GetReceivedPage(out_.str() + "/other.html"), nullptr);

    f = Get(server_->Url("/a.txt"), "a.txt");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetReceivedPage(f.local), nullptr);

    // The two tags bring the page 13 bytes over the limit for holding. It is still saved whole,
    // just not kept in memory.
    const std::string big = "<html>" + std::string(CQXInet::kHeldPageLimit, 'b') + "</html>";
    WriteFile(root_.path() / "big.html", big);
    f = Get(server_->Url("/big.html"), "big.html");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetReceivedPage(f.local), nullptr);
    EXPECT_TRUE(ReadFile(f.local) == big);

    const std::string page = "<html>" + std::string(3000, 'p') + "</html>";
    WriteFile(root_.path() / "part.html", page);
    WriteFile(out_.path() / "part.html", page.substr(0, 1000));
    // Only the last 2013 of 3013 bytes arrive, so what was received is not the page, and handing
    // it out would hide the links in the first part.
    f = Get(server_->Url("/part.html"), "part.html", true);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    EXPECT_EQ(inet_.GetReceivedPage(f.local), nullptr);
    EXPECT_TRUE(ReadFile(f.local) == page);

    // Fetched again so that a page is held when the next request starts. That request receives
    // nothing, and the older page must not be offered as its result.
    f = Get(server_->Url("/nul.html"), "nul.html");
    ASSERT_NE(inet_.GetReceivedPage(f.local), nullptr);
    doc_.updateRule = 2;
    f = Get(server_->Url("/nul.html"), "nul.html");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_UNCHANGED);
    EXPECT_EQ(inet_.GetReceivedPage(f.local), nullptr);
    doc_.updateRule = 1;
}

// With pages saved after their scan, a page is held until SaveHeldPage
// writes it once (renamed into place, server time and old mode kept); the
// path stays claimed meanwhile. Larger pages and other files are streamed.
TEST_F(InetNginx, PagesSavedAfterTheirScanAreWrittenOnce) {
    doc_.savesPagesAfterScan = true;
    const std::string page("<html>\0<a href=x.html>\0</html>", 30);
    WriteFile(root_.path() / "p.html", page);
    struct timespec ts[2] = {{1500000000, 0}, {1500000000, 0}};
    ::utimensat(AT_FDCWD, (root_.str() + "/p.html").c_str(), ts, 0);
    Fetch f = Get(server_->Url("/p.html"), "p.html");
    ASSERT_TRUE(f.ok);
    // Nothing is on disk yet: until it is saved, the page exists in the client alone. Code that
    // needs the file has to save first.
    EXPECT_FALSE(fs::exists(f.local));
    ASSERT_TRUE(inet_.IsHeldPageUnsaved());
    ASSERT_NE(inet_.GetReceivedPage(f.local), nullptr);
    EXPECT_TRUE(*inet_.GetReceivedPage(f.local) == page);
    EXPECT_EQ(inet_.GetSize(), page.size());

    // Another client cannot write the claimed file.
    CQXInet other;
    ASSERT_TRUE(other.OpenSession(&doc_, false));
    std::string url = server_->Url("/p.html"), local = f.local;
    bool retry = false, stopped = false;
    int group = 0;
    // The first client still has its page unsaved, so its claim on the path holds. Without the
    // claim both would write the same file and the later one would win.
    EXPECT_FALSE(other.Request(url, local, 1, &doc_, false, retry, stopped, 0, "", group, nullptr, 0, nullptr,
                               nullptr));
    EXPECT_EQ(other.GetErrorCode(), QX_INET_SHARING_VIOLATION);
    EXPECT_FALSE(fs::exists(f.local));

    const std::string rewritten = "<html><a href=\"x.html\"></html>";
    // The given text is saved in place of the received one, as happens when links are rewritten.
    // Called without a text, as further down, it saves the page as received.
    ASSERT_TRUE(inet_.SaveHeldPage(&doc_, &rewritten));
    EXPECT_FALSE(inet_.IsHeldPageUnsaved());
    EXPECT_EQ(ReadFile(f.local), rewritten);
    EXPECT_EQ(inet_.GetSize(), page.size());  // what was received
    struct stat st {};
    ASSERT_EQ(::stat(f.local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);
    // Saving released the claim, so the request refused before now goes through.
    EXPECT_TRUE(other.Request(url, local, 1, &doc_, false, retry, stopped, 0, "", group, nullptr, 0, nullptr,
                              nullptr));
    EXPECT_TRUE(other.SaveHeldPage(&doc_));
    EXPECT_TRUE(ReadFile(f.local) == page);  // as received
    other.Close(false);

    // A page that was there keeps its mode; one nobody saved is saved as
    // received before the next fetch.
    ::chmod(f.local.c_str(), 0600);
    f = Get(server_->Url("/p.html"), "p.html");
    ASSERT_TRUE(inet_.IsHeldPageUnsaved());
    // The first page is still unsaved when this request comes. The client writes it before it
    // starts on the new file; otherwise it would be lost.
    Fetch t = Get(server_->Url("/a.txt"), "a.txt");
    ASSERT_TRUE(t.ok);
    EXPECT_FALSE(inet_.IsHeldPageUnsaved());
    EXPECT_EQ(inet_.GetReceivedPage(t.local), nullptr);
    EXPECT_TRUE(ReadFile(f.local) == page);
    ASSERT_EQ(::stat(f.local.c_str(), &st), 0);
    // The mask leaves out the file type bits. Renaming a new file over the old one would bring the
    // new file's mode along, so the old mode has to be carried over.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Too large to hold: written as it arrives.
    const std::string big = "<html>" + std::string(CQXInet::kHeldPageLimit, 'b') + "</html>";
    WriteFile(root_.path() / "big.html", big);
    f = Get(server_->Url("/big.html"), "big.html");
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(inet_.IsHeldPageUnsaved());
    EXPECT_EQ(inet_.GetReceivedPage(f.local), nullptr);
    EXPECT_TRUE(ReadFile(f.local) == big);

    // A part on disk is continued in place, not held.
    WriteFile(out_.path() / "part.html", page.substr(0, 10));
    // 10 of the 30 bytes are there, so this request continues the file. It goes straight to disk
    // even though pages are otherwise held in this test.
    f = Get(server_->Url("/p.html"), "part.html", true);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    EXPECT_FALSE(inet_.IsHeldPageUnsaved());
    EXPECT_TRUE(ReadFile(f.local) == page);

    // A link where the page goes is refused before the body, as always.
    fs::create_symlink(root_.path() / "p.html", out_.path() / "link.html");
    doc_.ClearRecords();
    f = Get(server_->Url("/p.html"), "link.html");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetErrorCode(), QX_INET_ACCESS_DENIED);
    // The link is still a link: neither was it replaced nor was its target, the served page
    // itself, written through.
    EXPECT_TRUE(fs::is_symlink(out_.path() / "link.html"));
    // No temporary file may be left behind by the saves above or by the refused one.
    for (const auto& e : fs::directory_iterator(out_.path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(InetNginx, LoginGoesOnlyToStartHosts) {
    doc_.user = "user";
    doc_.password = "secret";
    doc_.startUrls = {"http://other.example/"};
    // The login is set, but the host is not among the start addresses, so it is not sent and the
    // server answers 401. That answer can be retried.
    Fetch f = Get(server_->Url("/auth/s.html"), "s.html");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetHttpStatus(), 401);
    EXPECT_TRUE(f.retry);
    doc_.startUrls = {server_->Url("/")};
    f = Get(server_->Url("/auth/s.html"), "s.html");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(ReadFile(f.local), "secret page");
    doc_.password.clear();  // no password: no login at all
    // This is the last try, so the 401 is logged, with the HTTP code in the text.
    f = Get(server_->Url("/auth/s.html"), "s.html", false, true);
    EXPECT_FALSE(f.ok);
    ASSERT_EQ(doc_.LogLines().size(), 1u);
    EXPECT_EQ(doc_.LogLines()[0], " Error (HTTP code 401) - '" + server_->Url("/auth/s.html") + "'");
}

TEST_F(InetNginx, LocalFileErrors) {
    WriteFile(out_.path() / "plain", "x");
    // "plain" is a file, so no folder can be made below it. The log names the folder that failed,
    // not the file wanted.
    Fetch f = Get(server_->Url("/a.txt"), "plain/sub/a.txt");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetErrorCode(), QX_INET_CANT_CREATE_DIR);
    ASSERT_EQ(doc_.LogLines().size(), 1u);
    EXPECT_EQ(doc_.LogLines()[0], " Error ('Can't create directory') - '" + out_.str() + "/plain/sub'");
    // A folder already has the name of the target file. The error code is below zero, which sets
    // it apart from HTTP statuses such as 301.
    fs::create_directories(out_.path() / "dir.txt");
    f = Get(server_->Url("/a.txt"), "dir.txt");
    EXPECT_FALSE(f.ok);
    EXPECT_LT(inet_.GetErrorCode(), 0);
}

class InetScript : public InetServerTest {
protected:
    std::unique_ptr<ScriptServer> server_;
    void SetUp() override {
        InetServerTest::SetUp();
        server_ = std::make_unique<ScriptServer>();
        ASSERT_TRUE(server_->ok());
    }
};

TEST_F(InetScript, SendsTheRequestHeaders) {
    Fetch f = Get(server_->Url("/body"), "b.bin");
    ASSERT_TRUE(f.ok);
    const std::string log = server_->RequestLog();
    EXPECT_NE(log.find("GET /body HTTP/1.1\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Accept: */*\r\n"), std::string::npos);
    EXPECT_NE(log.find("User-Agent: Quarrydex v7.0\r\n"), std::string::npos);
    EXPECT_NE(log.find("Referer: http://ref.example/page.htm\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Accept-Encoding"), std::string::npos);
    EXPECT_EQ(ReadFile(f.local), Body1000());

    // An identity that is not known falls back to a plain Mozilla agent, as the second log shows.
    doc_.browserId = 42;  // unknown identity
    CQXInet other;
    other.OpenSession(&doc_, false);
    // The prefix "qxlogin." in the query turns the request into a POST. The query moves into the
    // body without the prefix and keeps its encoding, so a%20b is sent as written.
    std::string url = server_->Url("/login.php?qxlogin.user=a%20b&pw=c"), local = out_.str() + "/l.htm";
    bool retry, stopped;
    int group;
    other.Request(url, local, 0, &doc_, false, retry, stopped, 0, "", group, nullptr, 0, nullptr, nullptr);
    other.Close(false);
    const std::string log2 = server_->RequestLog();
    EXPECT_NE(log2.find("POST /login.php HTTP/1.1\r\n"), std::string::npos) << log2;
    EXPECT_NE(log2.find("User-Agent: Mozilla/4.0\r\n"), std::string::npos);
    EXPECT_NE(log2.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(log2.find("BODY:user=a%20b&pw=c"), std::string::npos);
}

// One client, one kept-alive handle: each request carries its own range,
// post body, referer, login and proxy, and nothing of the one before it.
TEST_F(InetScript, EachRequestSendsOnlyItsOwnOptions) {
    const std::string host = "127.0.0.1:" + std::to_string(server_->port());
    // Where the proxy steps send the request: the script server itself.
    QXProgramOptions viaProxy = DirectOptions();
    viaProxy.UseProxy = 1;
    viaProxy.ProxyAddress = "127.0.0.1";
    viaProxy.ProxyPort = server_->port();
    viaProxy.ProxyUserID = "pu";
    viaProxy.ProxyPassword = "pp";
    // The options last only until this lambda returns, and the requests come later. The session
    // must therefore keep the proxy settings it read while opening, and a change of proxy needs a
    // new session.
    auto reopen = [&](const QXProgramOptions& o) {
        QXScopedProgramOptions scoped(o);
        ASSERT_TRUE(inet_.OpenSession(&doc_, false));
    };
    struct Step {
        std::string name;
        std::function<void()> setUp;
        std::string url;
        std::string referer;
        bool partial;  // 4 bytes of the file already on disk
        std::string requestLine;
        std::vector<std::string> sent;    // header lines as the server saw them
        std::vector<std::string> absent;  // header names (and "BODY:")
    };
    const std::string auth = "Authorization: Basic dXNlcjpzZWNyZXQ=";  // user:secret
    // The lines that depend on the single request. One that needs none of them must show none,
    // whatever was set on the handle before.
    const std::vector<std::string> optional = {"Range:", "Referer:", "Authorization:", "Content-Type:",
                                               "Proxy-Authorization:", "BODY:"};
    auto none = [] {};
    // The order is part of the test: each option is followed by a request that does not use it,
    // such as the plain one after the post. Reordering the steps could hide an option that stays
    // behind.
    const std::vector<Step> steps = {
        {"referer", none, server_->Url("/body?s=1"), "http://ref.example/a.htm", false,
         "GET /body?s=1 HTTP/1.1", {"Referer: http://ref.example/a.htm", "Accept: */*"}, {"Range:"}},
        {"range", none, server_->Url("/body?s=2"), "", true, "GET /body?s=2 HTTP/1.1",
         {"Range: bytes=4-"}, {"Referer:"}},
        {"post", none, server_->Url("/form.php?qxpost.a=1&b=2"), "http://ref.example/f.htm", false,
         "POST /form.php HTTP/1.1",
         {"Content-Type: application/x-www-form-urlencoded", "BODY:a=1&b=2", "Referer: http://ref.example/f.htm"},
         {"Range:"}},
        {"plain after post", none, server_->Url("/body?s=4"), "", false, "GET /body?s=4 HTTP/1.1",
         {"Accept: */*"}, optional},
        {"login",
         [&] {
             // These settings live in the document and hold for the next step as well; the login
             // ends when a later step clears the password.
             doc_.user = "user";
             doc_.password = "secret";
             doc_.startUrls = {server_->Url("/")};
         },
         server_->Url("/body?s=5"), "", false, "GET /body?s=5 HTTP/1.1", {auth}, {"Referer:"}},
        {"login with range", none, server_->Url("/body?s=6"), "http://ref.example/b.htm", true,
         "GET /body?s=6 HTTP/1.1", {auth, "Range: bytes=4-", "Referer: http://ref.example/b.htm"}, {}},
        {"login given up", [&] { doc_.password.clear(); }, server_->Url("/body?s=7"), "", false,
         "GET /body?s=7 HTTP/1.1", {}, optional},
        {"proxy", [&] { reopen(viaProxy); }, "http://far.example:81/body?s=8", "", false,
         "GET http://far.example:81/body?s=8 HTTP/1.1",
         {"Host: far.example:81", "Proxy-Authorization: Basic cHU6cHA="}, {"Referer:", "Range:"}},
        {"direct again", [&] { reopen(DirectOptions()); }, server_->Url("/body?s=9"), "", false,
         "GET /body?s=9 HTTP/1.1", {"Host: " + host}, optional},
    };
    for (const Step& step : steps) {
        step.setUp();
        // The step's position in the list names its file, so no step finds what an earlier one
        // saved.
        const std::string local = out_.str() + "/" + std::to_string(&step - steps.data()) + ".bin";
        // Four bytes on disk give the request "Range: bytes=4-", as offsets count from 0.
        if (step.partial) WriteFile(local, Body1000().substr(0, 4));
        std::string url = step.url, path = local;
        bool retry = false, stopped = false, incomplete = step.partial;
        int group = 0;
        EXPECT_TRUE(inet_.Request(url, path, 0, &doc_, false, retry, stopped, 0, step.referer, group, nullptr,
                                  0, nullptr, &incomplete))
            << step.name;
    }
    // The server's log: one block per request, in order.
    std::vector<std::string> blocks;
    const std::string log = server_->RequestLog();
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        // Keeps the line ending of the last header and drops the empty line. With it, each header,
        // the last included, stands between two line endings, which the searches below rely on.
        blocks.push_back(log.substr(at, end + 2 - at));
        at = end + 4;
    }
    // Equal counts also show that no step needed a second request, for instance to be asked for
    // its login first.
    ASSERT_EQ(blocks.size(), steps.size()) << log;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const std::string& b = blocks[i];
        EXPECT_EQ(b.substr(0, b.find("\r\n")), step.requestLine) << step.name;
        for (const auto& line : step.sent)
            EXPECT_NE(b.find("\r\n" + line + "\r\n"), std::string::npos) << step.name << ": " << line << "\n" << b;
        // Matched at the start of a line, so "Authorization:" is not found inside
        // "Proxy-Authorization:".
        for (const auto& name : step.absent)
            EXPECT_EQ(b.find("\r\n" + name), std::string::npos) << step.name << ": " << name << "\n" << b;
        // Each header once; the agent in every request.
        std::set<std::string> names;
        // Starts at the end of the request line, which is no header. The walk stops at the last
        // line ending, where no name follows.
        for (size_t at = b.find("\r\n"); at != std::string::npos && at + 2 < b.size();) {
            const size_t next = b.find("\r\n", at + 2);
            const std::string line = b.substr(at + 2, next - at - 2);
            // Insert reports false for a name already in the set, which is how a repeated header
            // is caught.
            EXPECT_TRUE(names.insert(line.substr(0, line.find(':'))).second) << step.name << ": " << line;
            at = next;
        }
        EXPECT_EQ(names.count("User-Agent"), 1u) << step.name << "\n" << b;
    }
}

TEST_F(InetScript, Redirects) {
    // The number counts the redirects still to come. Ten are followed, ending at n=0, and the
    // address returned is the last one; with eleven the fetch gives up.
    Fetch f = Get(server_->Url("/redir?n=10"), "r.txt");
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(ReadFile(f.local), "done");
    EXPECT_EQ(f.url, server_->Url("/redir?n=0&code=301"));

    doc_.ClearRecords();
    f = Get(server_->Url("/redir?n=11"), "r.txt");
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.retry);
    // When the limit is reached, the error is the status of the redirect that was not followed.
    EXPECT_EQ(inet_.GetErrorCode(), 301);
    EXPECT_EQ(doc_.LogLines().size(), 1u);

    f = Get(server_->Url("/loop"), "loop.txt");
    EXPECT_FALSE(f.ok);

    {
        QXProgramOptions o = DirectOptions();
        o.Redirect = 0;
        // The session was opened before this, so the redirect option is read at each request,
        // unlike the proxy settings. The block ends its effect before the next cases.
        QXScopedProgramOptions off(o);
        doc_.ClearRecords();
        f = Get(server_->Url("/redir?n=1&code=302"), "r302.txt");
        EXPECT_FALSE(f.ok);
        EXPECT_FALSE(f.retry);
        EXPECT_EQ(inet_.GetErrorCode(), 302);
        EXPECT_EQ(doc_.LogLines().size(), 1u);
        f = Get(server_->Url("/redir?n=1&code=307"), "r307.txt");  // 307 is followed anyway
        EXPECT_TRUE(f.ok);
    }

    doc_.ClearRecords();
    // A redirect may not lead from the web to a local file. The log names the refused target, not
    // the address that was asked for.
    f = Get(server_->Url("/to?where=file:///etc/passwd"), "p.txt");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetErrorCode(), QX_INET_NOT_DOWNLOADED);
    EXPECT_FALSE(fs::exists(f.local));
    ASSERT_EQ(doc_.LogLines().size(), 1u);
    EXPECT_EQ(doc_.LogLines()[0], " Error ('Url wasn't downloaded') - 'file:///etc/passwd'");

    doc_.ClearRecords();
    f = Get(server_->Url("/noloc"), "n.txt");
    EXPECT_FALSE(f.ok);
    // A redirect that names no target fails without a retry and leaves no line in the log.
    EXPECT_FALSE(f.retry);
    EXPECT_TRUE(doc_.LogLines().empty());
}

TEST_F(InetScript, StatusErrorsAndRetries) {
    // With loggedEarly the error is logged though retries are left. That goes with retry being
    // false: a 404 is final, so there is no later try to log it.
    struct Case { const char* path; int status; bool retry; bool loggedEarly; };
    const Case cases[] = {
        {"/nothing", 404, false, true},
        {"/status?code=500", 500, true, false},
        {"/status?code=403", 403, true, false},
        {"/auth401", 401, true, false},
        {"/auth407", 407, true, false},
    };
    for (const auto& c : cases) {
        for (bool exhausted : {false, true}) {
            doc_.ClearRecords();
            Fetch f = Get(server_->Url(c.path), "e.txt", false, exhausted);
            EXPECT_FALSE(f.ok) << c.path;
            EXPECT_EQ(f.retry, c.retry) << c.path;
            EXPECT_EQ(inet_.GetHttpStatus(), c.status) << c.path;
            EXPECT_EQ(doc_.LogLines().size(), (exhausted || c.loggedEarly) ? 1u : 0u) << c.path;
        }
    }
    doc_.ClearRecords();
    // A refused connection has no HTTP status, but counts as an error that may pass.
    Fetch f = Get("http://127.0.0.1:1/x.txt", "x.txt", false, true);  // refused
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.retry);
    EXPECT_EQ(doc_.LogLines().size(), 1u);
}

TEST_F(InetScript, ShortBodyIsIncompleteAndKept) {
    Fetch f = Get(server_->Url("/short"), "s.bin", false, false);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.retry);
    EXPECT_TRUE(f.incomplete);
    // The server announces 1000 bytes and sends 400. For an incomplete file the size is this
    // percentage, so it must not be taken for a byte count.
    EXPECT_EQ(inet_.GetSize(), 40u);  // percent received
    EXPECT_EQ(ReadFile(f.local).size(), 400u);
    EXPECT_TRUE(doc_.LogLines().empty());
    f = Get(server_->Url("/short"), "s.bin", false, true);
    ASSERT_EQ(doc_.LogLines().size(), 1u);
    EXPECT_EQ(doc_.LogLines()[0],
              " Warning: the file '" + server_->Url("/short") + "' may be downloaded incompletely.");
}

// A server that codes a body though no coding was asked for: the file saved
// is the one the address names, and a file that is compressed itself stays so.
TEST_F(InetScript, BodiesCodedUnaskedAreSavedDecoded) {
    const std::string page = "<html><body><a href=\"next.html\">next</a></body></html>\n";
    // Held chooses between the two ways to disk, streaming and saving after the scan, as both have
    // to decode. An empty file text marks the archive, which must stay compressed.
    struct Case { const char* query; const char* name; bool held; std::string file; };
    const Case cases[] = {
        {"enc=gzip", "g.html", false, page},
        {"enc=gzip", "gh.html", true, page},
        {"enc=x-gzip&form=gzip", "x.html", false, page},
        {"enc=deflate&form=zlib", "z.html", true, page},
        {"enc=deflate&form=raw", "r.html", false, page},
        {"enc=gzip&members=2", "m.html", true, page + page},
        {"enc=gzip&plain=1", "p.html", true, page},           // labelled, not coded
        {"enc=UTF-8&plain=1", "u.html", false, page},         // no coding at all
        {"enc=identity&plain=1", "i.html", true, page},
        {"enc=gzip&type=application/x-tar", "f.tar.gz", false, ""},
    };
    for (const Case& c : cases) {
        doc_.savesPagesAfterScan = c.held;
        Fetch f = Get(server_->Url(std::string("/coded?") + c.query), c.name);
        ASSERT_TRUE(f.ok) << c.query;
        if (c.held) {
            ASSERT_TRUE(inet_.IsHeldPageUnsaved()) << c.query;
            const std::string* held = inet_.GetReceivedPage(f.local);
            ASSERT_NE(held, nullptr) << c.query;
            EXPECT_EQ(*held, c.file) << c.query;
            // Has to come before the file is read below; until then a held page is not on disk.
            ASSERT_TRUE(inet_.SaveHeldPage(&doc_)) << c.query;
        }
        if (c.file.empty()) {
            // The two bytes that begin a gzip file: it was saved as it came, since its name asks
            // for the compressed form.
            EXPECT_EQ(ReadFile(f.local).substr(0, 2), "\x1f\x8b") << c.query;
            continue;
        }
        EXPECT_EQ(ReadFile(f.local), c.file) << c.query;
        // The size is that of the decoded text, the same as on disk, not the number of bytes sent.
        EXPECT_EQ(inet_.GetSize(), c.file.size()) << c.query;
        EXPECT_FALSE(f.incomplete) << c.query;
    }
    EXPECT_TRUE(doc_.LogLines().empty());
    EXPECT_EQ(server_->RequestLog().find("Accept-Encoding"), std::string::npos);
}

// Cut short, damaged, or a thousandfold larger than what came: the file is
// not called complete, and a coded range is never appended to a part.
TEST_F(InetScript, CodedBodiesCutDamagedOrHugeFail) {
    Fetch f = Get(server_->Url("/coded?cut=1"), "c.html");
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.retry);
    EXPECT_TRUE(f.incomplete);
    // The part on disk is decoded text, while the range was counted in bytes of the coded body.
    // The two do not fit together, so the answer is refused even though its status is 206.
    f = Get(server_->Url("/coded?range=1"), "c.html", true);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.retry);
    EXPECT_FALSE(f.incomplete);  // the next try fetches the whole file
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    // Passes on the flag the failed try returned, as a caller would. It is false, so no range is
    // asked for and the whole file comes.
    f = Get(server_->Url("/coded?range=1"), "c.html", f.incomplete);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(ReadFile(f.local), "<html><body><a href=\"next.html\">next</a></body></html>\n");

    f = Get(server_->Url("/coded?damaged=1"), "d.html");
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.retry);
    EXPECT_TRUE(doc_.LogLines().empty());

    // Both ways to disk must stop the expansion. It counts as skipped, not failed, so it is not
    // tried again, and what was already written is removed.
    for (bool held : {false, true}) {
        doc_.savesPagesAfterScan = held;
        doc_.ClearRecords();
        f = Get(server_->Url("/coded?bomb=1"), "b.html");
        EXPECT_FALSE(f.ok) << held;
        EXPECT_FALSE(f.retry) << held;
        EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_SKIPPED) << held;
        EXPECT_FALSE(fs::exists(f.local)) << held;
        ASSERT_EQ(doc_.LogLines().size(), 1u) << held;
        EXPECT_NE(doc_.LogLines()[0].find("exceeds the limit"), std::string::npos) << doc_.LogLines()[0];
    }
}

// A held page cut short is on disk as a streamed one would be, so that a
// later try continues it.
TEST_F(InetScript, HeldPageCutShortIsKeptForContinuing) {
    doc_.savesPagesAfterScan = true;
    Fetch f = Get(server_->Url("/short?type=text/html"), "s.html");
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.retry);
    EXPECT_TRUE(f.incomplete);
    // The failed request wrote its 400 bytes out itself, so there is nothing left to save.
    EXPECT_FALSE(inet_.IsHeldPageUnsaved());
    EXPECT_EQ(inet_.GetSize(), 40u);
    EXPECT_TRUE(ReadFile(f.local) == Body1000().substr(0, 400));
    // /body sends the same bytes as /short, but all of them. The request continues at byte 400,
    // and the joined file equals the full 1000.
    f = Get(server_->Url("/body?type=text/html"), "s.html", true);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    EXPECT_TRUE(ReadFile(f.local) == Body1000());
}

TEST_F(InetScript, ResumeAnswered200WritesWholeFile) {
    // These bytes differ from the true start of the body. Had the full answer been appended to
    // them, or written only behind them, they would show in the result.
    WriteFile(out_.path() / "b.bin", "XXXX");
    Fetch f = Get(server_->Url("/body?norange=1"), "b.bin", true);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(ReadFile(f.local), Body1000());
    EXPECT_NE(server_->RequestLog().find("Range: bytes=4-\r\n"), std::string::npos);
    // A POST address is fetched whole.
    f = Get(server_->Url("/form?qxpost.a=1"), "form.txt", true);
    EXPECT_FALSE(f.incomplete);
}

// A partial file continued under each update rule and server answer: the
// result is the server's file, or the part stays and is not called complete.
TEST_F(InetScript, ContinuedFileIsWholeOrStaysIncomplete) {
    const std::string body = Body1000();
    // The part and the rest are 500 bytes each, so the announced length of the rest equals the
    // size on disk.
    const std::string half = body.substr(0, 500);
    // The last two cases fail in different ways. After a 304 the part is still good and stays
    // incomplete; after a range that starts elsewhere the flag is false, so the next try fetches
    // the whole file.
    struct Case { const char* path; int rule; bool ok; int status; bool incomplete; };
    const Case cases[] = {
        {"/body", 0, true, 206, false},             // the rest is as long as the part
        {"/body", 2, true, 206, false},             // "Never" keeps no partial file
        {"/body?norange=1", 0, true, 200, false},   // whole file, not appended
        {"/body?notmod=1", 0, false, 304, true},
        {"/body?badrange=1", 0, false, 206, false}, // not where the part ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " rule " + std::to_string(c.rule));
        doc_.updateRule = c.rule;
        // Written anew in each round, because a successful round leaves the whole file behind.
        WriteFile(out_.path() / "c.bin", half);
        Fetch f = Get(server_->Url(c.path), "c.bin", true, false, half.size());
        EXPECT_EQ(f.ok, c.ok);
        EXPECT_EQ(inet_.GetHttpStatus(), c.status);
        EXPECT_EQ(f.incomplete, c.incomplete);
        if (c.ok) {
            EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_BODY);
            EXPECT_EQ(inet_.GetSize(), body.size());
            EXPECT_TRUE(ReadFile(f.local) == body);
        } else {
            EXPECT_TRUE(f.retry);
            // A failed try must not touch the bytes already saved.
            EXPECT_TRUE(ReadFile(f.local) == half);
        }
    }
    doc_.updateRule = 1;
}

// /dev/full takes the file and fails every write with "no space"; a large
// body is written through a buffer of its own, a small one is not.
TEST_F(InetScript, FullDiskStopsTheRunAndKeepsTheFileIncomplete) {
    for (const char* path : {"/body", "/large"}) {
        SCOPED_TRACE(path);
        // The log is not cleared between rounds. The old count is the index of the first line this
        // request adds.
        const size_t logged = doc_.LogLines().size();
        std::string url = server_->Url(path), local = "/dev/full";
        // Starts as true, so that the check below proves the request cleared it.
        bool retry = true, stopped = false, incomplete = false;
        int group = 0;
        EXPECT_FALSE(inet_.Request(url, local, 0, &doc_, false, retry, stopped, 0, "", group, nullptr, 0,
                                   nullptr, &incomplete));
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(retry);
        EXPECT_TRUE(incomplete);
        EXPECT_EQ(inet_.GetErrorCode(), QX_INET_CANT_SAVE);
        // A full disk would fail the other files too, so the whole document is told to stop and
        // not just this request.
        EXPECT_TRUE(doc_.IsStopping());
        ASSERT_GT(doc_.LogLines().size(), logged);
        EXPECT_EQ(doc_.LogLines()[logged], "The disk is full !");
        // Without this the second path would find the document stopping and end before it wrote
        // anything.
        doc_.SetStopping(false);
    }
}

// Bodies around the size from which the file gets a large buffer arrive
// whole, with or without an announced length.
TEST_F(InetScript, LargeBodiesArriveWhole) {
    // 1048575 and 1048576 lie on either side of one mebibyte. 3145729 is three of them plus one
    // byte, so the last piece is a single byte that a missing final flush would lose.
    const struct {
        const char* query;
        size_t size;
    } cases[] = {
        {"len=1048575", 1048575},
        {"len=1048576", 1048576},
        {"len=3145729", 3145729},
        {"len=3145729&nolen=1", 3145729},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Fetch f = Get(server_->Url(std::string("/large?") + c.query), "large.bin");
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(inet_.GetSize(), c.size);
        EXPECT_TRUE(ReadFile(f.local) == PatternedBytes(c.size));
    }
    // The rest of an incomplete file, itself large, is appended.
    const std::string whole = PatternedBytes(3145729);
    // 1000000 bytes are there, so 2145729 are still to come, which is itself above one mebibyte.
    // They must follow the part and not overwrite it.
    WriteFile(out_.path() / "part.bin", whole.substr(0, 1000000));
    Fetch f = Get(server_->Url("/large?len=3145729"), "part.bin", true, false, whole.size());
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(inet_.GetHttpStatus(), 206);
    EXPECT_FALSE(f.incomplete);
    EXPECT_TRUE(ReadFile(f.local) == whole);
}

TEST_F(InetScript, SizeLimitsAndHugeBodies) {
    doc_.maxFileSize = 500;
    Fetch f = Get(server_->Url("/body"), "b.bin");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetResultKind(), QX_RESULT_SKIPPED);
    EXPECT_EQ(inet_.GetSkipReason(), QX_SKIP_TOO_BIG);
    EXPECT_FALSE(fs::exists(f.local));
    ASSERT_EQ(doc_.LogLines().size(), 1u);

    doc_.maxFileSize = 1 << 20;
    const auto start = std::chrono::steady_clock::now();
    // An announced length above the limit is refused at once. The next request has no length to
    // judge by, so its body is counted as it arrives, cut at the limit and the file removed.
    f = Get(server_->Url("/huge?len=1"), "h1.bin");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetSkipReason(), QX_SKIP_TOO_BIG);
    f = Get(server_->Url("/huge"), "h2.bin");  // no length: cut at the limit
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.retry);
    EXPECT_EQ(inet_.GetSkipReason(), QX_SKIP_TOO_BIG);
    EXPECT_FALSE(fs::exists(f.local));
    // The time limit guards against reading a huge body to its end before it is refused.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    doc_.maxFileSize = 0;
    doc_.minFileSize = 10;  // no length announced: size 0 is too small
    f = Get(server_->Url("/nolen"), "n.bin");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(inet_.GetSkipReason(), QX_SKIP_TOO_SMALL);
    // The same address and the same minimum as before; the download type alone makes the
    // difference.
    doc_.downloadType = 4;  // selected entries ignore the limits
    f = Get(server_->Url("/nolen"), "n.bin");
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(ReadFile(f.local), Body1000());
}

TEST_F(InetScript, ServerTypesRenameSafely) {
    Fetch f = Get(server_->Url("/body?type=text/html"), "page.bin");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.group, 1);
    // The name asked for ended in .bin. The server says it is HTML, so the saved file gets another
    // extension; read its path from the result.
    EXPECT_EQ(fs::path(f.local).extension(), ".html");
    f = Get(server_->Url("/body?disp=attachment;%20filename=%22../../x.p/df%22"), "d.bin");
    ASSERT_TRUE(f.ok);
    // The name the server proposes climbs two folders up and has a slash in it. The file still
    // lands in the folder chosen for it, as only a name may come from the server.
    EXPECT_EQ(fs::path(f.local).parent_path(), out_.path());
    EXPECT_EQ(f.local.find(".."), std::string::npos);
}

TEST_F(InetScript, StopAndAbortEndSlowTransfers) {
    for (bool abort : {false, true}) {
        doc_.ClearRecords();
        // The round before ended by setting this flag, and a document that is still stopping would
        // end the next transfer before it began.
        doc_.SetStopping(false);
        // Get blocks this thread, so the stop has to come from another one, 400 milliseconds
        // later, when the slow transfer is under way.
        std::thread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (abort) doc_.AbortConnection(0);
            else doc_.SetStopping(true);
        });
        const auto start = std::chrono::steady_clock::now();
        Fetch f = Get(server_->Url("/slow"), "slow.bin");
        const auto took = std::chrono::steady_clock::now() - start;
        // The thread uses the document and the loop variable, and a std::thread destroyed without
        // a join ends the program.
        t.join();
        EXPECT_FALSE(f.ok);
        EXPECT_LT(took, std::chrono::milliseconds(1900)) << abort;
        // Stopping the document reports stopped. Aborting one connection ends that file alone, so
        // the caller may go on with others; neither asks for a retry.
        EXPECT_EQ(f.stopped, !abort);
        EXPECT_FALSE(f.retry);
        EXPECT_TRUE(f.incomplete);
        EXPECT_TRUE(fs::exists(f.local));
        EXPECT_EQ(doc_.LogLines().size(), 1u);  // the warning, even with retries left
    }
    doc_.SetStopping(false);
}

TEST_F(InetScript, HangingServerTimesOut) {
    doc_.timeoutSeconds = 1;
    // A client of its own, opened after the time-out was changed, since the fixture's session was
    // opened earlier.
    CQXInet c;
    ASSERT_TRUE(c.OpenSession(&doc_, false));
    std::string url = server_->Url("/hang?s=5"), local = out_.str() + "/h.bin";
    bool retry = false, stopped = false, incomplete = false;
    int group = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.Request(url, local, 0, &doc_, false, retry, stopped, 0, "", group, nullptr, 0,
                           nullptr, &incomplete));
    // The server hangs for 5 seconds and the time-out is 1. The bound of 4 lies below the 5, so
    // merely waiting for the server cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(retry);
    c.Close(false);
}
