// FTP fetch and listings (pyftpdlib), local copies and one-shot requests.
#include "engine/CQXInet.h"
#include "model/CQXDoc.h"
#include "platform/FrameChannel.h"
#include "platform/AppServices.h"
#include "model/UrlForms.h"
#include "support/Servers.h"
#include "support/StatusRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace qxtest;
namespace fs = std::filesystem;

namespace {

// The fixtures below hold these options in their first member. Members are built in order and
// destroyed in reverse, so the options are in force before the client exists and until after it is
// gone.
QXProgramOptions DirectOptions() {
    QXProgramOptions o;
    o.ConnType = 0;
    return o;
}

struct Result {
    bool ok = false, retry = false, stopped = false, incomplete = false;
    int group = -1, kind = -1;
    std::string local;
};

// The address and path are copied because Request takes both by reference and may change them;
// read the final path from the result's local. Pass exhausted as true to act as the last try, when
// failures that can be retried are logged.
Result Fetch(CQXInet& inet, QXInetDocumentBase& doc, std::string url, std::string local,
             bool exhausted = false) {
    Result r;
    r.local = local;
    r.ok = inet.Request(url, r.local, 0, &doc, exhausted, r.retry, r.stopped, 0, "", r.group,
                        &r.kind, 0, nullptr, &r.incomplete);
    return r;
}

// Records the progress calls of a download and can ask it to stop.
class CountingDialog : public QXProgressSink {
public:
    bool stopAt50 = false;
    int last = -1, steps = 0;
    bool closed = false;
    void SetRange(int, int) override {}
    // Stops after the first reported step, whatever percentage that step gave. Before any step it
    // lets the transfer go on, so the stop comes in the middle and not at the start.
    bool IsStopped() override { return stopAt50 && steps > 0; }
    void Step(int pct) override { last = pct; ++steps; }
    void Close() override { closed = true; }
};

} // namespace

// Serves a temporary folder over FTP. The server is declared after the folders and so is destroyed
// first, while the files it serves still exist.
class InetFtp : public ::testing::Test {
protected:
    QXScopedProgramOptions options_{DirectOptions()};
    TempDir root_, out_;
    QXInetDocumentBase doc_;
    CQXInet inet_;
    std::unique_ptr<FtpServer> server_;
    void SetUp() override {
        fs::create_directories(root_.path() / "pub" / "sub");
        // Stays without entries; a listing of it must give no page.
        fs::create_directories(root_.path() / "empty");
        WriteFile(root_.path() / "pub" / "a.txt", "hello ftp");
        WriteFile(root_.path() / "pub" / "a&b<c>.txt", "odd");
        WriteFile(root_.path() / "big.bin", PatternedBytes(3000000));
        server_ = std::make_unique<FtpServer>(root_.str(), "jo", "pw");
        ASSERT_TRUE(server_->ok());
        // The session is opened once for all fetches of a test; TearDown closes it with the same
        // flag.
        ASSERT_TRUE(inet_.OpenSession(&doc_, false));
    }
    void TearDown() override { inet_.Close(false); }
};

TEST_F(InetFtp, FetchesFilesWithListedSize) {
    Result r = Fetch(inet_, doc_, server_->Url("/pub/a.txt"), out_.str() + "/a.txt");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ReadFile(r.local), "hello ftp");
    EXPECT_EQ(r.group, 0);
    r = Fetch(inet_, doc_, server_->Url("/big.bin"), out_.str() + "/big.bin");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(inet_.GetSize(), 3000000u);
    // Compared inside EXPECT_TRUE, so that a failure does not print three million bytes.
    EXPECT_TRUE(ReadFile(r.local) == PatternedBytes(3000000));  // written through a large buffer
    // The 3000000 byte file is now above the limit and is skipped instead of fetched. Setting the
    // limit back to 0 lifts it for the requests after this one.
    doc_.maxFileSize = 1000000;
    r = Fetch(inet_, doc_, server_->Url("/big.bin"), out_.str() + "/big2.bin");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(inet_.GetSkipReason(), QX_SKIP_TOO_BIG);
    doc_.maxFileSize = 0;

    doc_.ClearRecords();
    r = Fetch(inet_, doc_, server_->Url("/pub/missing.txt"), out_.str() + "/m.txt", true);
    EXPECT_FALSE(r.ok);
    // Being the last try changes the logging, not the verdict: retry is still reported as true,
    // and it is the caller who knows that none are left.
    EXPECT_TRUE(r.retry);
    EXPECT_EQ(doc_.LogLines().size(), 1u);
}

// Files are named by their path from the login folder: no CWD, and one
// SIZE each, whichever folder the one before was in.
TEST_F(InetFtp, FilesAreNamedByPathWithoutChangingFolder) {
    WriteFile(root_.path() / "pub" / "sub" / "b.txt", "bee");
    // The order goes down a folder, up to the root and back to the first file, so a client that
    // relied on the current folder would have to send CWD or CDUP somewhere.
    for (const char* path : {"/pub/a.txt", "/pub/sub/b.txt", "/big.bin", "/pub/a.txt"}) {
        SCOPED_TRACE(path);
        const Result r = Fetch(inet_, doc_, server_->Url(path), out_.str() + path);
        EXPECT_TRUE(r.ok);
    }
    EXPECT_EQ(ReadFile(out_.str() + "/pub/sub/b.txt"), "bee");
    std::vector<std::string> retr, other;
    int sizes = 0;
    for (const std::string& c : server_->Commands()) {
        // rfind with position 0 looks only at the start of the command, so it works as a prefix
        // test.
        if (c.rfind("RETR ", 0) == 0) retr.push_back(c);
        if (c.rfind("SIZE ", 0) == 0) ++sizes;
        if (c.rfind("CWD", 0) == 0 || c.rfind("CDUP", 0) == 0) other.push_back(c);
    }
    // The paths have no leading slash: they are relative to the login folder, not to the root of
    // the server.
    EXPECT_EQ(retr, (std::vector<std::string>{"RETR pub/a.txt", "RETR pub/sub/b.txt", "RETR big.bin",
                                              "RETR pub/a.txt"}));
    EXPECT_EQ(sizes, 4);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(other.empty()) << other.front();
}

// A file that ends before the size the server gave is kept as a part and
// tried again; the warning comes when the retries are spent.
TEST_F(InetFtp, FileShorterThanItsSizeIsIncomplete) {
    WriteFile(root_.path() / "pub" / "short-c.bin", std::string(900, 'c'));
    for (const bool exhausted : {false, true}) {
        SCOPED_TRACE(exhausted);
        doc_.ClearRecords();
        const Result r = Fetch(inet_, doc_, server_->Url("/pub/short-c.bin"),
                               out_.str() + "/short-c.bin", exhausted);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.retry);
        EXPECT_TRUE(r.incomplete);
        // For an incomplete file GetSize holds a percentage instead of a byte count. 900 bytes are
        // 90 percent of 1000, the size the server gives for this file.
        EXPECT_EQ(inet_.GetSize(), 90u);  // percent received
        EXPECT_EQ(ReadFile(r.local), std::string(900, 'c'));
        const std::vector<std::string> none;
        // The warning appears in the second round alone, where exhausted is true; the first round
        // must leave the log empty.
        EXPECT_EQ(doc_.LogLines(), exhausted ? std::vector<std::string>{" Warning: the file '" +
                                                   server_->Url("/pub/short-c.bin") +
                                                   "' may be downloaded incompletely."}
                                             : none);
    }
}

TEST_F(InetFtp, LoginWithUserPathStripped) {
    doc_.user = "jo";
    doc_.password = "pw";
    // The server has to be among the start addresses for the login to be used on it.
    doc_.startUrls = {server_->Url("/")};
    // The served folder has no "home" in it. The file is found because /home/jo, the path of the
    // user's own folder, is taken off and pub/a.txt is left.
    Result r = Fetch(inet_, doc_, server_->Url("/home/jo/pub/a.txt"), out_.str() + "/a.txt");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ReadFile(r.local), "hello ftp");
}

TEST_F(InetFtp, FoldersBecomeEscapedListingPages) {
    Result r = Fetch(inet_, doc_, server_->Url("/pub/"), out_.str() + "/pub/index.html");
    ASSERT_TRUE(r.ok);
    // A listing is reported in group 1, as a fetched HTML page is, so its links can be followed in
    // the same way.
    EXPECT_EQ(r.group, 1);
    EXPECT_EQ(r.kind, 0);
    const std::string page = ReadFile(r.local);
    EXPECT_EQ(page.rfind("<html>\r\n", 0), 0u);
    // Folders get a trailing slash in the link, which marks them as something to list and not a
    // file to fetch.
    EXPECT_NE(page.find("<a href=\"sub/\">sub/</a><br>\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"a.txt\">a.txt</a><br>\r\n"), std::string::npos);
    // The name a&b<c>.txt is escaped both in the attribute and in the visible text; raw, its "<c>"
    // would be read as a tag.
    EXPECT_NE(page.find("<a href=\"a&amp;b&lt;c&gt;.txt\">a&amp;b&lt;c&gt;.txt</a><br>\r\n"),
              std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 7), "</html>");
    // The size is that of the page written to disk, not of the raw listing the server sent.
    EXPECT_EQ(inet_.GetSize(), page.size());

    r = Fetch(inet_, doc_, server_->Url("/empty"), out_.str() + "/empty/index.html");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(r.local));
}

// A listing that cannot be saved is an error, logged once with the folder
// that could not be made, and not tried again.
TEST_F(InetFtp, ListingThatCannotBeSavedIsAnError) {
    // A plain file takes the name the folder needs, so creating the folder fails. This is a local
    // error that another try cannot cure, hence no retry although the listing itself could be
    // read.
    WriteFile(out_.path() / "blocked", "a file where the folder goes");
    const Result r = Fetch(inet_, doc_, server_->Url("/pub/"), out_.str() + "/blocked/index.html", true);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.retry);
    EXPECT_EQ(doc_.LogLines(), std::vector<std::string>{" Error ('Path not found') - '" + out_.str() + "/blocked'"});
}

TEST_F(InetFtp, ListingLinksOnlyToTheEntriesOwnNames) {
    const std::string folder = server_->Url("/hostile/");
    // The name is the entry on the server, the href what the page must hold. A final slash in the
    // href marks the entry as a folder, and the loop below creates it as one.
    struct Case { const char* name; const char* href; };
    const Case cases[] = {
        {"javascript:alert(1)", "javascript%3Aalert(1)"},
        {"\\\\evil\\x.txt", "%5C%5Cevil%5Cx.txt"},
        {"a b?c#d%2e.txt", "a%20b%3Fc%23d%252e.txt"},
        {"http:", "http%3A/"},
    };
    for (const Case& c : cases) {
        if (std::string(c.href).back() == '/') fs::create_directories(root_.path() / "hostile" / c.name);
        else WriteFile(root_.path() / "hostile" / c.name, "x");
    }
    Result r = Fetch(inet_, doc_, folder, out_.str() + "/hostile/index.html");
    ASSERT_TRUE(r.ok);
    const std::string page = ReadFile(r.local);
    for (const Case& c : cases) {
        EXPECT_NE(page.find(std::string("<a href=\"") + c.href + "\">"), std::string::npos) << c.name << page;
        // Each link stays in the listed folder.
        std::string absolute;
        bool rootRelative = false;
        // Resolves the link as the page's reader would. With its colon left bare,
        // "javascript:alert(1)" would count as an address of its own; as %3A it is a relative
        // name. The percent sign becomes %25, so a name that already holds "%2e" is not decoded
        // twice.
        MakeAbsoluteUrl(c.href, absolute, folder, folder + "index.html", rootRelative);
        EXPECT_EQ(absolute, folder + c.href) << c.name;
    }
}

// No session is opened in this fixture: copies from file addresses work without one.
class InetLocal : public ::testing::Test {
protected:
    TempDir dir_;
    QXInetDocumentBase doc_;
    CQXInet inet_;
};

TEST_F(InetLocal, CopiesFileUrls) {
    WriteFile(dir_.path() / "src" / "p.html", "<p>local</p>");
    const std::string src = dir_.str() + "/src/p.html";
    Result r = Fetch(inet_, doc_, "file://" + src, dir_.str() + "/out/p.html");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ReadFile(r.local), "<p>local</p>");
    EXPECT_EQ(r.group, 1);
    // Compared in whole seconds, so a fraction lost in setting the time does not count. The copy
    // has to carry the time of its source, not that of the copying.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(r.local).time_since_epoch()),
              std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(src).time_since_epoch()));
    r = Fetch(inet_, doc_, "file://" + src, src);  // itself: only checked
    EXPECT_TRUE(r.ok);
    r = Fetch(inet_, doc_, "file://" + dir_.str() + "/none.html", dir_.str() + "/o.html");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(inet_.GetErrorCode(), QX_INET_FILE_NOT_FOUND);
    // "elsewhere" stands where a host name goes, so no local path is left to open. The error
    // differs from that of a path which is well formed but missing.
    r = Fetch(inet_, doc_, "file://elsewhere/x.html", dir_.str() + "/o.html");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(inet_.GetErrorCode(), QX_INET_NO_FILE_NAME);
    // The stop is set before the request begins, so not even an empty target file may appear.
    doc_.SetStopping(true);
    r = Fetch(inet_, doc_, "file://" + src, dir_.str() + "/stopped.html");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fs::exists(r.local));
}

// Unlike the FTP fixture this one opens no session: each call under test works on a client that
// has none open.
class InetOneShot : public ::testing::Test {
protected:
    QXScopedProgramOptions options_{DirectOptions()};
    TempDir dir_;
    QXInetDocumentBase doc_;
    CQXInet inet_;
    std::unique_ptr<ScriptServer> server_;
    void SetUp() override {
        server_ = std::make_unique<ScriptServer>();
        ASSERT_TRUE(server_->ok());
    }
};

TEST_F(InetOneShot, TextFileAndProbe) {
    std::string text;
    // The address redirects twice before it answers, and the text returned is that of the last
    // answer.
    EXPECT_TRUE(inet_.GetUrlText(server_->Url("/redir?n=2&code=302"), &doc_, text));
    EXPECT_EQ(text, "done");
    EXPECT_FALSE(inet_.GetUrlText(server_->Url("/nothing"), &doc_, text));

    std::string path;
    std::uint64_t bytes = 0;
    // The call picks the path and hands it back. The file then belongs to the caller, who has to
    // delete it.
    ASSERT_TRUE(inet_.DownloadToFile(server_->Url("/body"), &doc_, path, bytes));
    EXPECT_EQ(bytes, 1000u);
    EXPECT_EQ(ReadFile(path).size(), 1000u);
    fs::remove(path);

    int kind = -1;
    // The %2B in the query becomes the plus sign of image/svg+xml. The return value is the group
    // and the pointer receives the kind; a null pointer is accepted when the kind is not wanted.
    EXPECT_EQ(inet_.ProbeContentType(server_->Url("/body?type=image/svg%2Bxml"), &doc_, &kind), 2);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(inet_.ProbeContentType(server_->Url("/huge?len=1"), &doc_, nullptr), 64);
    EXPECT_EQ(inet_.ProbeContentType("ftp://127.0.0.1/x", &doc_, nullptr), 0);
}

TEST_F(InetOneShot, SingleFileWithProgress) {
    CountingDialog dlg;
    const std::string local = dir_.str() + "/one/f.bin";
    ASSERT_TRUE(inet_.DownloadFileWithProgress(server_->Url("/body"), &doc_, local, &dlg));
    EXPECT_EQ(fs::file_size(local), 1000u);
    EXPECT_EQ(dlg.last, 100);
    EXPECT_TRUE(dlg.closed);
    EXPECT_NE(server_->RequestLog().find("Chrome/7.00"), std::string::npos);
    // The request names a Chrome agent, yet the document's own browser choice is still 0
    // afterwards, so later downloads are not affected.
    EXPECT_EQ(doc_.browserId, 0);

    CountingDialog stop;
    stop.stopAt50 = true;
    // A stop by the user counts as success, but the file is removed, even though an earlier
    // download had left one at the same path. True alone therefore does not mean that the file
    // exists.
    EXPECT_TRUE(inet_.DownloadFileWithProgress(server_->Url("/slow"), &doc_, local, &stop));
    EXPECT_FALSE(fs::exists(local));
    EXPECT_FALSE(inet_.DownloadFileWithProgress(server_->Url("/nothing"), &doc_, local, nullptr));
}

TEST_F(InetOneShot, MultipartUpload) {
    WriteFile(dir_.path() / "photo.jpg", "JPEGDATA");
    std::vector<char> body;
    // The boundary itself begins with two hyphens and the multipart format puts two more before
    // each part, so the delimiter lines have four. The last one also ends in two.
    const size_t n = CQXInet::BuildMultipartBody(&doc_, body, "--QX-MULTIPARTS-FORM-DATA-7",
                                                 "file_name", dir_.str() + "/photo.jpg", "photo.jpg");
    const std::string expect =
        "----QX-MULTIPARTS-FORM-DATA-7\r\nContent-Disposition: form-data; name=\"file_name\"; "
        "filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\nJPEGDATA\r\n"
        "----QX-MULTIPARTS-FORM-DATA-7--\r\n";
    ASSERT_EQ(n, expect.size());
    EXPECT_EQ(std::string(body.data(), n), expect);

    // Extra headers are passed as complete lines, with their line ending.
    EXPECT_TRUE(inet_.PostMultipartFile(&doc_, server_->Url("/upload"), "file_name",
                                        dir_.str() + "/photo.jpg", "photo.jpg", "X-Info: abc\r\n"));
    const std::string log = server_->RequestLog();
    EXPECT_NE(log.find("POST /upload HTTP/1.1"), std::string::npos);
    EXPECT_NE(log.find("X-Info: abc\r\n"), std::string::npos);
    // The search text stops before the number at the end of the boundary, which the call chooses
    // itself.
    EXPECT_NE(log.find("Content-Type: multipart/form-data; boundary=--QX-MULTIPARTS-FORM-DATA-"),
              std::string::npos);
    EXPECT_NE(log.find("JPEGDATA"), std::string::npos);
    EXPECT_FALSE(inet_.PostMultipartFile(&doc_, server_->Url("/upload?code=500"), "f",
                                         dir_.str() + "/photo.jpg", "photo.jpg", ""));
}

// A folder that is not there, or is empty, gives no listing: logged with the
// server's refusal once the retries are spent, not before.
TEST_F(InetFtp, MissingFolderIsLoggedWhenRetriesAreSpent) {
    for (const char* path : {"/nothere/", "/empty/"}) {
        SCOPED_TRACE(path);
        doc_.ClearRecords();
        // The same address is tried twice. The first try only asks for a retry; the second, marked
        // as the last, writes the line, which quotes the error code because it has no words for
        // it.
        Result r = Fetch(inet_, doc_, server_->Url(path), out_.str() + path + "index.html");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.retry);
        EXPECT_TRUE(doc_.LogLines().empty());
        r = Fetch(inet_, doc_, server_->Url(path), out_.str() + path + "index.html", true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(inet_.GetErrorCode(), 12003);
        EXPECT_EQ(doc_.LogLines(), std::vector<std::string>{" Error ('12003') - '" + server_->Url(path) + "'"});
    }
}

// A run of one connection and one retry from a path of the FTP server of
// root; its copy and log below out.
class FtpRun : public ::testing::Test {
protected:
    // ASSERT needs a void function and on failure leaves only Run, so the checks after a call
    // still execute. The server must be up before its address is taken.
    void Run(const std::string& path) {
        ASSERT_TRUE(server.ok());
        url = server.Url(path);
        ASSERT_TRUE(doc.EnsureRootNode());
        doc.m_settings.startUrls[0] = url;
        doc.m_settings.startUrlCount = 1;
        doc.m_settings.downloadFolder = out.str() + "/copy/";
        doc.m_settings.connections = 1;
        doc.m_settings.retries = 1;
        // Links are left as served, which lets a test compare the copied pages byte for byte.
        doc.m_settings.linkConversion = 0;
        // The log takes its place and name from the project file: site.qxp gives site.log in the
        // same folder.
        doc.m_projectPath = out.str() + "/site.qxp";
        doc.SetDownloadType(1);
        ASSERT_TRUE(doc.StartUrlListDownload({url}, 1, nullptr));
        // The run goes on after the start call returns, so counts, files and log may be read only
        // after this wait.
        ASSERT_TRUE(doc.WaitForDownloadEnd(120000));
    }

    // The order matters: the document is declared after the options, the frame and the server, so
    // it is destroyed before the things it uses.
    QXScopedProgramOptions options{DirectOptions()};
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scopedFrame{&frame};
    TempDir root, out;
    FtpServer server{root.str()};
    CQXDoc doc;
    std::string url;
};

// A missing folder as the start address: one failed file, one error line.
TEST_F(FtpRun, MissingStartFolderIsLoggedAndCounted) {
    Run("/missing/");
    EXPECT_EQ(doc.GetErrorCount(), 1);
    EXPECT_EQ(doc.GetDownloadedCount(), 0);
    const std::string log = ReadFile(out.str() + "/site.log");
    EXPECT_NE(log.find(" Error ('12003') - '" + url + "'"), std::string::npos) << log;
}

// Every byte of an FTP file reaches the Download Info view's speed records.
TEST_F(FtpRun, SpeedRecordsSumToTheFileSize) {
    WriteFile(root.path() / "big.bin", std::string(204800, 'f'));
    Run("/big.bin");
    EXPECT_EQ(doc.GetDownloadedCount(), 1);
    EXPECT_EQ(qxtest::SpeedBytes(frame), 204800);
}

// A site of pages across folders, served over FTP: every page and picture
// copied as served, each asked for once.
TEST_F(FtpRun, SiteAcrossFoldersIsCopiedWhole) {
    // The pages link to each other in circles and two of them show the same picture. A run that
    // did not remember what it had fetched would ask twice or never end.
    const std::map<std::string, std::string> site = {
        {"index.html", "<html><a href=\"d1/a.html\">a</a><a href=\"d2/b.html\">b</a><img src=\"pic.png\"></html>"},
        {"d1/a.html", "<html><a href=\"../d2/b.html\">b</a><a href=\"c.html\">c</a></html>"},
        {"d1/c.html", "<html><a href=\"../index.html\">home</a></html>"},
        {"d2/b.html", "<html><a href=\"../d1/a.html\">a</a><img src=\"../pic.png\"></html>"},
        {"pic.png", PatternedBytes(5000)},
    };
    for (const auto& [name, bytes] : site) WriteFile(root.path() / name, bytes);
    Run("/index.html");
    EXPECT_EQ(doc.GetErrorCount(), 0);
    std::map<std::string, std::string> copied;
    const fs::path copy = out.path() / "copy";
    // The keys are paths relative to the copy, with forward slashes, so they can be compared
    // directly with the names in the site map. An extra file would fail the comparison as well as
    // a missing one.
    for (const auto& e : fs::recursive_directory_iterator(copy))
        if (e.is_regular_file()) copied[fs::relative(e.path(), copy).generic_string()] = ReadFile(e.path());
    EXPECT_EQ(copied, site);
    std::map<std::string, int> asked;
    // Cuts the five characters of "RETR " and counts requests per path. The copy alone would not
    // reveal a file fetched twice, as the second write hides the first.
    for (const std::string& c : server.Commands())
        if (c.rfind("RETR ", 0) == 0) ++asked[c.substr(5)];
    EXPECT_EQ(asked, (std::map<std::string, int>{{"index.html", 1}, {"d1/a.html", 1}, {"d1/c.html", 1},
                                                 {"d2/b.html", 1}, {"pic.png", 1}}));
}
