// Download runs end to end against nginx on 127.0.0.1: whole-site copies,
// Stop and continue, limits, the failed and incomplete types, faults.
#include "engine/DownloadRun.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"
#include "support/HttpsServer.h"
#include "support/RunDocFixture.h"
#include "support/Servers.h"
#include "support/TreeCounts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using namespace qxtest;
namespace fs = std::filesystem;

namespace {

// A generated site: folders of pages linking on, images, a style sheet
// (with an image of its own), query-string pages, an off-site link, a
// redirect and missing pages. expected holds every path a full copy fetches.
struct Site {
    TempDir dir;
    std::set<std::string> pages;    // paths of existing HTML pages
    std::set<std::string> files;    // other existing files that are linked
    std::set<std::string> missing;  // linked, 404

    std::string Root() const { return dir.str(); }

    // Paths start with "/", which is cut off because joining a rooted path to dir would replace
    // dir instead of extending it.
    void Put(const std::string& path, const std::string& body) {
        const fs::path p = dir.path() / path.substr(1);
        fs::create_directories(p.parent_path());
        WriteFile(p, body);
    }

    // Builds the pages and fills the three sets in step with them, so the tests can compare a run
    // with pages, files and missing. Page i of a folder links to i + 1 and the last one back to 0,
    // so the whole folder can be reached from p0. perFolder must be above 0, as the index links to
    // p0 of each folder.
    void Generate(int folders, int perFolder) {
        Put("/style.css", "body { background: url(img/bg.png); }\n");
        files.insert("/style.css");
        // Linked from the style sheet alone, so a copy of it shows that style sheets are searched
        // for links too.
        Put("/img/bg.png", std::string(100, 'b'));
        files.insert("/img/bg.png");
        std::string index = "<html><head><title>Home</title><link rel=stylesheet href=\"style.css\"></head><body>\n";
        for (int f = 0; f < folders; ++f)
            index += "<a href=\"f" + std::to_string(f) + "/p0.html\">folder</a>\n";
        // Another port counts as another server, so this link must not be followed.
        index += "<a href=\"http://127.0.0.1:1/offsite.html\">off</a>\n";
        // There is no such file: nginx redirects the address to /f0/p1.html, see NginxExtra. It is
        // in none of the sets, so tests that count requests add it by hand.
        index += "<a href=\"old.html\">moved</a>\n";
        // One file under two addresses, which must be fetched separately. These are not in the
        // sets either.
        index += "<a href=\"q.html?x=1\">q1</a> <a href=\"q.html?x=2\">q2</a>\n";
        index += "</body></html>\n";
        Put("/index.html", index);
        pages.insert("/index.html");
        Put("/q.html", "<html><body>query page</body></html>");
        for (int f = 0; f < folders; ++f) {
            const std::string folder = "/f" + std::to_string(f) + "/";
            for (int i = 0; i < perFolder; ++i) {
                std::string body = "<html><head><title>p</title><link rel=stylesheet href=\"../style.css\"></head><body>\n";
                body += "<a href=\"p" + std::to_string(i + 1 < perFolder ? i + 1 : 0) + ".html\">next</a>\n";
                // A second way through the folder, so that many pages are found more than once.
                // The remainder keeps the target on an existing page: with 150 pages, page 21
                // gives 150 % 150 = 0.
                body += "<a href=\"p" + std::to_string((i * 7 + 3) % perFolder) + ".html\">jump</a>\n";
                body += "<img src=\"i" + std::to_string(i % 5) + ".png\">\n";
                // One dead link per 50 pages: a folder of 150 has them on pages 7, 57 and 107, a
                // folder of 40 on page 7 alone.
                if (i % 50 == 7) {
                    body += "<a href=\"gone" + std::to_string(i) + ".html\">gone</a>\n";
                    missing.insert(folder + "gone" + std::to_string(i) + ".html");
                }
                body += "<a href=\"/index.html\">home</a></body></html>\n";
                Put(folder + "p" + std::to_string(i) + ".html", body);
                pages.insert(folder + "p" + std::to_string(i) + ".html");
            }
            // Pages use image i % 5, so a folder with fewer than five pages needs only as many
            // images as it has pages.
            for (int k = 0; k < std::min(5, perFolder); ++k) {
                // The sizes run from 200 to 204 bytes, so images of one folder saved under each
                // other's names would show up in a comparison.
                Put(folder + "i" + std::to_string(k) + ".png", std::string(200 + k, 'x'));
                files.insert(folder + "i" + std::to_string(k) + ".png");
            }
        }
    }
};

// Extra server settings: the access log from which the tests read the requests, the content types,
// and the redirect of the generated site's old.html.
std::string NginxExtra(const std::string& accessLog) {
    return "    access_log " + accessLog + ";\n    types { text/html html htm; text/css css; image/png png; }\n"
           "    location = /old.html { return 301 /f0/p1.html; }\n";
}

// A small tmpfs on a folder (root only), unmounted with the object.
class TmpfsMount {
public:
    TmpfsMount(const std::string& dir, const std::string& size) : dir_(dir) {
        fs::create_directories(dir);
        // Mounting fails without the needed rights; the test then skips itself and shows the error
        // text kept here.
        ok_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        if (!ok_) error_ = std::strerror(errno);
    }
    ~TmpfsMount() {
        // A lazy unmount works even while a file on the disk is still open.
        if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Resize(const std::string& size) {
        // A remount changes the size and keeps the files, so a run can go on with what it had
        // saved.
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()) == 0;
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    std::string dir_;
    bool ok_ = false;
    std::string error_;
};

class RunFixture : public RunDocFixture {
protected:
    // Makes a new document for the run. A fatal failure inside NewDoc would not end this function
    // by itself, hence the wrapper, which returns before the document is used.
    void SetUpDoc(const std::string& startUrl, int connections) {
        ASSERT_NO_FATAL_FAILURE(NewDoc(false));
        SetRunSettings(startUrl, connections, out.str() + "/");
    }

    // The types used in these tests are single bits: 1 new, 2 continue, 4 selected, 8 failed and
    // 16 incomplete. GetAvailableDownloadTypes combines them in one number.
    void Run(int type) { RunToEnd(type, 120000); }

    int CountStatus(int status) { return qxtest::CountNodesWithStatus(*doc, status); }

    // Gives null for an address that is not in the tree. The node belongs to the document, and
    // while workers run, the tree may change under the caller unless it holds m_treeLock.
    CQXDocNode* NodeOf(const std::string& url) { return doc->FindNodeByUrl(url, false, true, true); }

    // The file of a node. A page reached first through a redirect keeps the
    // name of the address that was redirected.
    std::string LocalCopyOf(const std::string& url) {
        CQXDocNode* n = NodeOf(url);
        // An empty path thus means either no node or a node without a saved file; callers that
        // must tell them apart ask NodeOf.
        if (!n) return {};
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        return n->GetLocalPath();
    }

    // Every page and file of the site is on disk as the server has it.
    void ExpectCopiesEqual(const Site& site, const NginxServer& nginx) {
        for (const auto* set : {&site.pages, &site.files})
            for (const auto& p : *set) {
                const std::string local = LocalCopyOf(nginx.Url(p));
                EXPECT_FALSE(local.empty()) << p;
                // Compared inside EXPECT_TRUE so that a difference names the two files instead of
                // printing their contents. This works only for runs that leave the copies as
                // served, with link conversion off.
                EXPECT_TRUE(ReadFile(local) == ReadFile(site.Root() + p)) << p << " differs in " << local;
            }
    }

    TempDir out;
};

}  // namespace

TEST_F(RunFixture, WholeSiteIsCopiedWithinTheProject) {
    Site site;
    // Makes 4 * 150 + 1 = 601 pages, 2 + 4 * 5 = 22 other files and 4 * 3 = 12 missing pages.
    site.Generate(4, 150);
    TempDir logs;
    NginxServer nginx(site.Root(), "user", "secret", NginxExtra(logs.str() + "/access.log"));
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 10);
    Run(1);

    // The last state is 2 after a run that came to its end and 1 after one that was stopped, by
    // the user or by a limit.
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    EXPECT_FALSE(doc->IsDownloading());
    // Every page and linked file is on disk under the download folder.
    for (const auto* set : {&site.pages, &site.files})
        for (const auto& p : *set) {
            const std::string local = LocalCopyOf(nginx.Url(p));
            EXPECT_EQ(local.rfind(out.str() + "/", 0), 0u) << p << ": " << local;
            EXPECT_TRUE(fs::exists(local)) << p;
        }
    // Tree: every page Downloaded once, the missing pages failed.
    for (const auto& p : site.pages) {
        CQXDocNode* n = NodeOf(nginx.Url(p));
        ASSERT_NE(n, nullptr) << p;
        EXPECT_EQ(n->status, QX_STATUS_DOWNLOADED) << p;
    }
    for (const auto& m : site.missing) {
        CQXDocNode* n = NodeOf(nginx.Url(m));
        ASSERT_NE(n, nullptr) << m;
        EXPECT_EQ(n->status, QX_STATUS_ERROR) << m;
    }
    // Just the 404s count as errors; the off-site link that was not followed adds none.
    EXPECT_EQ(doc->GetErrorCount(), static_cast<int>(site.missing.size()));
    // No page was fetched twice, and nothing off the site was asked for.
    std::map<std::string, int> seen;
    for (const auto& p : NginxRequestedPaths(nginx.AccessLog(logs.str() + "/access.log"))) ++seen[p];
    // The style sheet and the home page are linked from all the folder pages, and /f0/p1.html is
    // reached both by its link and by the redirect, yet each must appear in the log once.
    for (const auto& [path, n] : seen) EXPECT_EQ(n, 1) << path;
    EXPECT_EQ(seen.count("/q.html?x=1") + seen.count("/q.html?x=2"), 2u);
    // The running counter and the states in the tree are kept separately and have to agree.
    EXPECT_EQ(doc->GetDownloadedCount(), CountStatus(QX_STATUS_DOWNLOADED));
}

// Counts the opens of one file from its creation to Count(). Closes are
// watched too: identical events in a row would be read as one.
class FileOpens {
public:
    // Non-blocking, so that Count can read until the queue is empty and return instead of waiting
    // for the next event.
    explicit FileOpens(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
            ::close(fd_);
            // Marks the object as unusable, which ok() reports; the destructor then has nothing to
            // close.
            fd_ = -1;
        }
    }
    ~FileOpens() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    int Count() {
        // The buffer is read through inotify_event pointers below and needs the alignment of that
        // type.
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_OPEN) ++opens_;
                // Events vary in length: a fixed header, then len bytes of name.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        // Reading removes the events from the queue, so the total is kept in the object and a
        // second call does not lose the first one's opens.
        return opens_;
    }

private:
    int fd_;
    int opens_ = 0;
};

// Sets an environment variable for the object's life, then restores it.
class ScopedEnv {
public:
    // The name is kept as a pointer and must outlive the object; the old value is copied, because
    // setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Unset and empty are different states of a variable, so a variable that did not exist is
        // removed again rather than set to "".
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A site over HTTPS whose server closes each connection after two requests
// and offers HTTP/2: every file copied as served, each asked once, over
// HTTP/1.1; the worker reads the authorities' file once for all its
// connections.
TEST_F(RunFixture, HttpsSiteIsCopiedOverConnectionsTheServerCloses) {
    Site site;
    site.Generate(2, 8);
    TempDir logs;
    const std::string accessLog = logs.str() + "/access.log";
    // With two requests per connection, the 34 requests counted below need at least 17
    // connections, so one worker has to reconnect again and again.
    HttpsServer server(site.Root(), NginxExtra(accessLog) + "    keepalive_requests 2;\n", true);
    ASSERT_TRUE(server.ok()) << server.error();
    // OpenSSL takes its default authorities from the file named here, so the server's certificate
    // can be verified. It has to be set before the run makes its first connection.
    const ScopedEnv ca("SSL_CERT_FILE", server.CaFile());
    // The watch starts after the server has written the file, so that the run's own opens are what
    // it counts.
    FileOpens caOpens(server.CaFile());
    ASSERT_TRUE(caOpens.ok());
    // One connection means one worker, which is why the file may be opened just once.
    SetUpDoc(server.Url("/index.html"), 1);
    Run(1);

    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    // Pages are checked for existence only, since link conversion is left on here and may change
    // their text; the other files must match byte for byte.
    for (const auto& p : site.pages) EXPECT_TRUE(fs::is_regular_file(LocalCopyOf(server.Url(p)))) << p;
    for (const auto& p : site.files) EXPECT_EQ(ReadFile(LocalCopyOf(server.Url(p))), ReadFile(site.Root() + p)) << p;
    EXPECT_EQ(doc->GetErrorCount(), static_cast<int>(site.missing.size()));
    const std::string log = server.AccessLog(accessLog);
    std::map<std::string, int> seen;
    for (const auto& p : NginxRequestedPaths(log)) ++seen[p];
    for (const auto& [path, n] : seen) EXPECT_EQ(n, 1) << path;
    // With 2 folders of 8 pages: 17 pages, 12 files and 2 missing pages, and 3 more make 34. The
    // size also shows that no unexpected address was asked for.
    EXPECT_EQ(seen.size(), site.pages.size() + site.files.size() + site.missing.size() + 3);  // 2 queries, 1 redirect
    // The access log names the protocol of each request.
    EXPECT_EQ(log.find("HTTP/2"), std::string::npos) << log;
    EXPECT_EQ(caOpens.Count(), 1);
}

// A run into an empty folder looks for no earlier copy of its files; a run
// into a folder that holds one still finds a file unchanged and keeps it.
TEST_F(RunFixture, FileOfAnEarlierCopyIsKeptWhenUnchanged) {
    Site site;
    site.Generate(2, 20);
    NginxServer nginx(site.Root());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 4);
    doc->m_settings.updateMethod = 0;
    // The copy of one image, as the server has it and with its time.
    const std::string kept = out.str() + "/f0/i0.png";
    WriteFile(kept, ReadFile(site.Root() + "/f0/i0.png"));
    struct stat served {}, before {};
    ASSERT_EQ(::stat((site.Root() + "/f0/i0.png").c_str(), &served), 0);
    // The first time is the access time, the second the modification time. Both are set to the
    // served file's time, down to the nanosecond.
    const struct timespec times[2] = {served.st_mtim, served.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
    // Taken after utimensat, because setting the times itself changes the status-change time
    // compared below.
    ASSERT_EQ(::stat(kept.c_str(), &before), 0);

    Run(1);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    EXPECT_TRUE(doc->MayHoldSavedFiles());
    // Without this the checks below could pass on a file the run did not use, having saved its own
    // copy under another name.
    ASSERT_EQ(LocalCopyOf(nginx.Url("/f0/i0.png")), kept);
    struct stat after {};
    ASSERT_EQ(::stat(kept.c_str(), &after), 0);
    // Written again, it would have a new status-change time (or a new inode).
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec)
        << "the unchanged copy was written again";
    // Limited to the images in the page folders, which hold no links and so stay as served.
    for (const auto& f : site.files)
        if (f.rfind("/f", 0) == 0)
            EXPECT_TRUE(ReadFile(LocalCopyOf(nginx.Url(f))) == ReadFile(site.Root() + f)) << f;
}

// A page over its type's largest size is scanned (its links are followed)
// and its file deleted; a page within the limit stays.
TEST_F(RunFixture, PageOverItsTypesSizeLimitIsScannedThenDeleted) {
    // leaf.html is linked from big.html alone, so finding it on disk proves that the oversized
    // page was searched before its file was deleted.
    TempDir site;
    WriteFile(site.str() + "/index.html", "<html><body><a href=\"big.html\">big</a></body></html>");
    WriteFile(site.str() + "/big.html",
              "<html><body><a href=\"leaf.html\">leaf</a>" + std::string(4000, ' ') + "</body></html>");
    WriteFile(site.str() + "/leaf.html", "<html><body>leaf</body></html>");
    NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    ASSERT_NO_FATAL_FAILURE(NewDoc(true));
    SetRunSettings(nginx.Url("/index.html"), 1, out.str() + "/");
    CQXCustomArray* html = doc->m_settings.GetFileTypeList(QX_FT_HTML);
    bool limited = false;
    for (int i = 0; i < html->GetSize(); ++i) {
        // The list hands out pointers to its entries, so the changes below act on the settings
        // themselves.
        auto* e = static_cast<QXFileTypeEntry*>(html->GetAt(i));
        if (std::strcmp(e->extension, "html") == 0) {
            e->maxLimitOn = 1;
            // The 4000 spaces put big.html well over this size; the other two pages stay far below
            // it.
            e->maxSize = 1000;
            limited = true;
        }
    }
    // Had the list no "html" entry, the run would have no limit and the checks below would fail
    // for another reason.
    ASSERT_TRUE(limited);
    Run(1);

    EXPECT_TRUE(fs::exists(LocalCopyOf(nginx.Url("/index.html"))));
    EXPECT_TRUE(fs::exists(LocalCopyOf(nginx.Url("/leaf.html"))));
    // The node gives up its path along with the file, so the tree does not point to a file that is
    // gone.
    EXPECT_EQ(LocalCopyOf(nginx.Url("/big.html")), "");
    std::vector<std::string> saved;
    for (const auto& e : fs::recursive_directory_iterator(out.path()))
        if (e.is_regular_file()) saved.push_back(e.path().filename().string());
    // A directory iterator has no fixed order.
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"index.html", "leaf.html"}));
}

TEST_F(RunFixture, StoppedRunContinuesWithoutFetchingFinishedFiles) {
    Site site;
    site.Generate(4, 250);
    TempDir logs;
    const std::string accessLog = logs.str() + "/access.log";
    NginxServer nginx(site.Root(), "user", "secret", NginxExtra(accessLog));
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 5);
    doc->m_settings.linkConversion = 0;  // the copies stay as served
    // Started by hand and not with Run, which would return only at the end of the run.
    doc->SetDownloadType(1);
    std::vector<std::string> urls{doc->m_settings.startUrls[0]};
    ASSERT_TRUE(doc->StartUrlListDownload(urls, 1, nullptr));
    // Polls for up to 6000 * 5 ms = 30 seconds, and leaves early if the run ends by itself.
    for (int i = 0; i < 6000 && doc->GetDownloadedCount() < 150 && doc->IsRunThreadActive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stopAt = std::chrono::steady_clock::now();
    doc->StopDownload();
    ASSERT_TRUE(doc->WaitForDownloadEnd(10000));
    // The time covers both the call to stop and the end of the run, with five transfers under way.
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(2));
    EXPECT_EQ(doc->GetLastDownloadState(), 1);
    EXPECT_TRUE(doc->WasStoppedByUser());
    const int firstRun = CountStatus(QX_STATUS_DOWNLOADED);
    // The stop has to fall in the middle of the 1001 pages. With none or all of them finished, the
    // rest of the test would show nothing.
    ASSERT_GT(firstRun, 100);
    ASSERT_LT(firstRun, static_cast<int>(site.pages.size()));
    // Remembers which pages were finished at the stop; the continued run must not ask for them
    // again.
    std::set<std::string> finished;
    for (const auto& p : site.pages)
        if (CQXDocNode* n = NodeOf(nginx.Url(p)); n && n->status == QX_STATUS_DOWNLOADED) finished.insert(p);

    // Several projects started: continue without a dialog.
    ASSERT_TRUE(doc->ChooseDownloadType(true));
    EXPECT_EQ(doc->GetDownloadType(), 2);
    // The server appends to one log, so requests from this position on belong to the continued
    // run.
    const size_t before = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
    Run(2);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    // A transfer that Stop cut is left incomplete (fetched by that type),
    // or waiting, and then fetched again by the continued run.
    if (CountStatus(QX_STATUS_ERROR) > 0) Run(16);
    for (const auto& p : site.pages) {
        CQXDocNode* n = NodeOf(nginx.Url(p));
        ASSERT_NE(n, nullptr) << p;
        EXPECT_EQ(n->status, QX_STATUS_DOWNLOADED) << p;
    }
    std::map<std::string, int> seen;
    const auto all = NginxRequestedPaths(nginx.AccessLog(accessLog));
    // Makes sure that the second run fetched something; otherwise the checks for repeated requests
    // would hold trivially.
    ASSERT_GT(all.size(), before);
    for (size_t i = before; i < all.size(); ++i) ++seen[all[i]];
    for (const auto& p : site.pages) {
        // At most one and not exactly one, because pages finished before the stop are not asked
        // for at all; for those the count is zero.
        EXPECT_LE(seen[p], 1) << p << " fetched twice after the stop";
        if (finished.count(p)) EXPECT_EQ(seen[p], 0) << p << " finished, but fetched again";
    }
    ExpectCopiesEqual(site, nginx);
}

// Stop pressed while a long page is being scanned: the page is not left as
// finished with half its links found; a continue scans it again, also when
// the update rule takes the copy on disk as unchanged, and fetches every
// page it links to.
TEST_F(RunFixture, StopDuringAPageScanLeavesThePageToTheContinue) {
    // The page has ten links at its start, about 10.8 MB of filler (400000 lines of 27 characters)
    // and ten links at its end. The filler makes the scan long enough for a stop to land between
    // the two groups.
    Site site;
    std::string big = "<html><body>\n";
    for (int i = 0; i < 10; ++i) big += "<a href=\"a" + std::to_string(i) + ".html\">a</a>\n";
    for (int i = 0; i < 400000; ++i) big += "<p>filler line of text</p>\n";
    for (int i = 0; i < 10; ++i) big += "<a href=\"b" + std::to_string(i) + ".html\">b</a>\n";
    big += "</body></html>\n";
    site.Put("/big.html", big);
    site.Put("/index.html", "<html><body><a href=\"big.html\">big</a></body></html>\n");
    std::vector<std::string> leaves;
    for (const char* k : {"a", "b"})
        for (int i = 0; i < 10; ++i) {
            leaves.push_back(std::string("/") + k + std::to_string(i) + ".html");
            site.Put(leaves.back(), "<html><body>leaf</body></html>\n");
        }
    TempDir logs;
    const std::string accessLog = logs.str() + "/access.log";
    NginxServer nginx(site.Root(), "user", "secret", NginxExtra(accessLog));
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string bigUrl = nginx.Url("/big.html");
    // Counts the leaf pages present in the tree: 10 after a scan cut inside the filler, 20 after a
    // complete one.
    auto linksFound = [&] {
        int found = 0;
        for (const auto& path : leaves) found += NodeOf(nginx.Url(path)) != nullptr;
        return found;
    };
    for (const int updateMethod : {0, 1, 2}) {
        SCOPED_TRACE("update method " + std::to_string(updateMethod));
        // The server and its log serve all three passes, so each pass notes where its own requests
        // begin.
        const size_t before = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
        ASSERT_NO_FATAL_FAILURE(NewDoc(false));
        // A folder per method, so that no pass finds the copies of the one before.
        SetRunSettings(nginx.Url("/index.html"), 1, out.str() + "/m" + std::to_string(updateMethod) + "/");
        doc->m_settings.linkConversion = 0;
        doc->m_settings.updateMethod = updateMethod;
        doc->SetDownloadType(1);
        ASSERT_TRUE(doc->StartUrlListDownload({doc->m_settings.startUrls[0]}, 1, nullptr));
        // Stop once the scan has passed the page's first links, however long
        // the fetch before it takes; a run that ended is looked at once more.
        const std::string firstLinks = nginx.Url("/a9.html");
        bool seen = false;
        for (bool active = true; !seen && active;) {
            // Read before the tree is searched. In the opposite order, a run that added the links
            // and ended in between would leave the loop with seen still false.
            active = doc->IsRunThreadActive();
            // The worker adds nodes during this search. The lock is released at each turn so that
            // the scan can go on, and there is no sleep, so that the stop comes as early as
            // possible.
            std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
            seen = NodeOf(firstLinks) != nullptr;
        }
        doc->StopDownload();
        ASSERT_TRUE(doc->WaitForDownloadEnd(10000));
        ASSERT_TRUE(seen);
        CQXDocNode* page = NodeOf(bigUrl);
        ASSERT_NE(page, nullptr);
        // The stop may also come too late to cut the scan, which the test cannot prevent. Both
        // outcomes are accepted, and the expected state and number of requests follow from this
        // flag.
        const bool cut = linksFound() < 20;
        // A page left as finished has every link it holds in the tree.
        EXPECT_EQ(page->status, cut ? QX_STATUS_WAITING : QX_STATUS_DOWNLOADED);

        // Chosen without a dialog, as if several projects were started; the type becomes continue.
        ASSERT_TRUE(doc->ChooseDownloadType(true));
        Run(2);
        EXPECT_EQ(doc->GetLastDownloadState(), 2);
        EXPECT_EQ(linksFound(), 20);
        for (const auto& path : leaves) {
            CQXDocNode* n = NodeOf(nginx.Url(path));
            ASSERT_NE(n, nullptr) << path;
            EXPECT_EQ(n->status, QX_STATUS_DOWNLOADED) << path;
        }
        // Method 2 takes any copy on disk as it is, without a request.
        const auto all = NginxRequestedPaths(nginx.AccessLog(accessLog));
        // Counted over both runs of the pass. After a cut, methods 0 and 1 ask for the page a
        // second time, giving 2. Method 2 scans the copy on disk, giving 1, and an uncut page is
        // not asked for again, also giving 1.
        EXPECT_EQ(std::count(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), "/big.html"),
                  cut && updateMethod != 2 ? 2 : 1);
        EXPECT_TRUE(ReadFile(LocalCopyOf(bigUrl)) == big);
    }
}

TEST_F(RunFixture, LimitsStopTheRunWithTheirReason) {
    Site site;
    site.Generate(2, 200);
    NginxServer nginx(site.Root());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    // The lambdas below capture nothing, so they convert to plain function pointers.
    struct Case { const char* name; int reason; void (*set)(QXProjectSettings&); };
    // The site has 401 pages, so each limit is reached long before the site is done. The number in
    // each row is the stop reason expected for that limit.
    const Case cases[] = {
        {"files", 1, [](QXProjectSettings& s) { s.fileCountLimitOn = 1; s.fileCountLimit = 10; }},
        {"time", 2, [](QXProjectSettings& s) { s.timeLimitOn = 1; s.timeLimit = 0; s.pause = 1; }},
        {"disk", 3, [](QXProjectSettings& s) { s.diskLimitOn = 1; s.diskLimit = 5000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps the limit of one case out of the next; the download
        // folder is shared.
        SetUpDoc(nginx.Url("/index.html"), 3);
        c.set(doc->m_settings);
        Run(1);
        EXPECT_EQ(doc->GetStopReason(), c.reason) << "downloaded " << doc->GetDownloadedCount() << ", failed "
                                                  << doc->GetErrorCount() << ", nodes " << doc->m_tree.GetCount();
        EXPECT_EQ(doc->GetLastDownloadState(), 1);
        // A limit leaves the same last state as Stop, so this flag and the reason are what tell
        // the two apart.
        EXPECT_FALSE(doc->WasStoppedByUser());
        EXPECT_LT(CountStatus(QX_STATUS_DOWNLOADED), 100);
        // Workers past their check when the tenth file starts may each finish one.
        if (c.reason == 1) EXPECT_LE(doc->GetDownloadedCount(), 10 + 3);
    }
}

TEST_F(RunFixture, FailedAndIncompleteTypesFetchOnlyThoseNodes) {
    Site site;
    site.Generate(2, 60);
    TempDir logs;
    const std::string accessLog = logs.str() + "/access.log";
    NginxServer nginx(site.Root(), "user", "secret", NginxExtra(accessLog));
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 4);
    doc->m_settings.linkConversion = 0;
    Run(1);
    ASSERT_EQ(doc->GetLastDownloadState(), 2);
    // Pages 7 and 57 of both folders have dead links, four in all. With none, the failed type
    // would have nothing to fetch.
    ASSERT_FALSE(site.missing.empty());
    // The missing pages appear; one downloaded page is marked incomplete.
    for (const auto& m : site.missing) site.Put(m, "<html>back</html>");
    // The pointer is used again after both later runs, which relies on those runs keeping the
    // nodes already in the tree.
    CQXDocNode* cut = NodeOf(nginx.Url("/f1/p3.html"));
    ASSERT_NE(cut, nullptr);
    {
        // Makes the node look like a transfer cut in the middle. State, reason, file and size have
        // to agree, since a run may rely on any of them.
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        cut->status = QX_STATUS_ERROR;
        cut->SetReason(QX_REASON_INCOMPLETE);
        // Half of the file arrived.
        const std::string local = cut->GetLocalPath();
        const std::string body = ReadFile(local);
        WriteFile(local, body.substr(0, body.size() / 2));
        cut->size = static_cast<std::int32_t>(body.size() / 2);
        // Within the second of the server's copy: the time does not tell them apart.
        fs::last_write_time(local, fs::last_write_time(site.Root() + "/f1/p3.html"));
    }
    int deflt = 0;
    const int offered = doc->GetAvailableDownloadTypes(&deflt);
    // Other types may be offered as well; only these two bits are tested.
    EXPECT_EQ(offered & (8 | 16), 8 | 16);

    size_t mark = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
    Run(8);
    auto after = NginxRequestedPaths(nginx.AccessLog(accessLog));
    // Held as a set because four workers fetch in no fixed order.
    std::set<std::string> fetched(after.begin() + static_cast<long>(mark), after.end());
    EXPECT_EQ(fetched, site.missing);
    for (const auto& m : site.missing) EXPECT_EQ(NodeOf(nginx.Url(m))->status, QX_STATUS_DOWNLOADED);
    // The failed type must leave the incomplete page alone, although both have the error state and
    // differ just in their reason.
    EXPECT_EQ(cut->status, QX_STATUS_ERROR);

    mark = after.size();
    Run(16);
    after = NginxRequestedPaths(nginx.AccessLog(accessLog));
    std::set<std::string> fetched2(after.begin() + static_cast<long>(mark), after.end());
    // The page's links are not followed again, as their targets are already downloaded.
    EXPECT_EQ(fetched2, std::set<std::string>{"/f1/p3.html"});
    EXPECT_EQ(cut->status, QX_STATUS_DOWNLOADED);
    // Catches a continued file whose second half was joined at the wrong place.
    ExpectCopiesEqual(site, nginx);
}

TEST_F(RunFixture, StopEndsStalledTransfersQuickly) {
    ScriptServer server;
    ASSERT_TRUE(server.ok());
    Site site;
    std::string page = "<html><body>";
    // The parameter i makes six different addresses; links to one and the same address would be
    // fetched once.
    for (int i = 0; i < 6; ++i) page += "<a href=\"" + server.Url("/hang?s=30&i=" + std::to_string(i)) + "\">h</a>";
    page += "<a href=\"" + server.Url("/reset") + "\">r</a><a href=\"" + server.Url("/loop") + "\">l</a>";
    page += "<a href=\"" + server.Url("/huge?len=1") + "\">big</a></body></html>";
    site.Put("/index.html", page);
    NginxServer nginx(site.Root());
    ASSERT_TRUE(nginx.ok());
    SetUpDoc(nginx.Url("/index.html"), 10);
    // The script server is a different server from the one with the start page, so its links are
    // followed only with this setting.
    doc->m_settings.allServers = 1;
    doc->m_settings.largestFileOn = 1;
    doc->m_settings.largestFile = 100000;
    doc->SetDownloadType(1);
    std::vector<std::string> urls{doc->m_settings.startUrls[0]};
    ASSERT_TRUE(doc->StartUrlListDownload(urls, 1, nullptr));
    // Stop once every stalled transfer has reached the server.
    auto hangs = [&] {
        const std::string log = server.RequestLog();
        size_t n = 0;
        for (size_t p = log.find("GET /hang?"); p != std::string::npos; p = log.find("GET /hang?", p + 1)) ++n;
        return n;
    };
    for (int i = 0; i < 6000 && hangs() < 6 && doc->IsRunThreadActive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // With fewer stalled transfers than this, a quick end would prove little.
    ASSERT_EQ(hangs(), 6u);
    const auto stopAt = std::chrono::steady_clock::now();
    doc->StopDownload();
    ASSERT_TRUE(doc->WaitForDownloadEnd(10000));
    // Far below the 30 seconds asked for in the address, so the transfers must have been cut and
    // not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(2));
    EXPECT_EQ(doc->GetLastDownloadState(), 1);
    // The page saved before the stop stays.
    EXPECT_TRUE(fs::exists(out.str() + "/index.html"));
}

TEST_F(RunFixture, ClosingDuringARunWaitsAndKeepsTheProjectLoadable) {
    Site site;
    site.Generate(2, 300);
    NginxServer nginx(site.Root());
    ASSERT_TRUE(nginx.ok());
    SetUpDoc(nginx.Url("/index.html"), 4);
    doc->m_settings.pause = 0;
    const std::string project = out.str() + "/site.qxp";
    // The file exists and is named in the document before the run, so that closing has somewhere
    // to write. Saved now, it holds neither the run's nodes nor its stopped state.
    ASSERT_TRUE(doc->SaveProjectFile(project));
    doc->m_projectPath = project;
    doc->SetDownloadType(1);
    std::vector<std::string> urls{doc->m_settings.startUrls[0]};
    ASSERT_TRUE(doc->StartUrlListDownload(urls, 1, nullptr));
    for (int i = 0; i < 2000 && doc->GetDownloadedCount() < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Returns when the run is over: IsDownloading is checked directly after it, without a wait.
    doc->StopDownloadForClose();
    EXPECT_FALSE(doc->IsDownloading());
    EXPECT_EQ(doc->GetLastDownloadState(), 1);
    ASSERT_TRUE(doc->WaitForDownloadEnd(5000));
    // The test does not save again, so the stopped state and the many nodes read here were written
    // by the run or by the close.
    CQXDoc reread;
    ASSERT_TRUE(reread.LoadProjectFile(project, false));
    EXPECT_EQ(reread.GetLastDownloadState(), 1);
    EXPECT_GT(reread.m_tree.GetCount(), 20);
}

// The download folder is a 2 MB tmpfs; six linked files of 600 KB fill it.
TEST_F(RunFixture, FullDiskStopsTheRunAndKeepsWhatWasSaved) {
    TmpfsMount disk(out.str() + "/disk", "2m");
    // Skipped rather than failed, since the code under test is not to blame for missing rights.
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << "); needs root";
    Site site;
    std::string index = "<html><body>\n";
    for (int n = 0; n < 6; ++n) {
        std::string body(600 * 1024, '\0');
        // 31 and 26 share no factor, so the text runs through all 26 letters, and n shifts its
        // start. The six files therefore differ from each other, and a part continued at a wrong
        // offset would normally show.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 31 + n) % 26);
        const std::string path = "/big/b" + std::to_string(n) + ".png";
        site.Put(path, body);
        site.files.insert(path);
        index += "<img src=\"" + path.substr(1) + "\">\n";
    }
    site.Put("/index.html", index + "</body></html>\n");
    site.pages.insert("/index.html");
    NginxServer nginx(site.Root(), "user", "secret", "    types { text/html html; image/png png; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 2);
    // The small disk holds the downloads alone. The project file and its log lie outside it, so
    // both can still be written when it is full.
    doc->m_settings.downloadFolder = out.str() + "/disk/";
    doc->m_settings.linkConversion = 0;
    const std::string project = out.str() + "/site.qxp";
    ASSERT_TRUE(doc->SaveProjectFile(project));
    doc->m_projectPath = project;
    Run(1);

    EXPECT_EQ(doc->GetLastDownloadState(), 1);
    EXPECT_NE(ReadFile(out.str() + "/site.log").find("The disk is full !"), std::string::npos);
    // What was saved stays; nothing cut short passes for downloaded.
    int saved = 0;
    for (const auto& p : site.files) {
        const std::string local = LocalCopyOf(nginx.Url(p));
        CQXDocNode* n = NodeOf(nginx.Url(p));
        ASSERT_NE(n, nullptr) << p;
        // A file marked as downloaded must be whole; cut files have to carry another state.
        if (n->status == QX_STATUS_DOWNLOADED) {
            ++saved;
            EXPECT_TRUE(ReadFile(local) == ReadFile(site.Root() + p)) << p;
        }
    }
    EXPECT_GE(saved, 1);
    // Three files take 1800 KB of the 2048 KB; a fourth would need 2400 KB.
    EXPECT_LT(saved, 4);
    const int cut = CountStatus(QX_STATUS_ERROR);
    EXPECT_GE(cut, 1);
    ASSERT_TRUE(doc->SaveProjectFile(project));
    {
        CQXDoc reread;
        ASSERT_TRUE(reread.LoadProjectFile(project, false));
        EXPECT_EQ(reread.GetLastDownloadState(), 1);
        EXPECT_EQ(reread.m_tree.GetCount(), doc->m_tree.GetCount());
        int downloaded = 0;
        // Declared after the document whose lock it holds, and so released before that document is
        // destroyed.
        std::lock_guard<std::recursive_mutex> g(reread.m_treeLock);
        for (CQXDocNode* x = reread.m_tree.GetRoot(); x; x = CQXDocTree::NextPreOrder(x, reread.m_tree.GetRoot()))
            if (x->status == QX_STATUS_DOWNLOADED) ++downloaded;
        // The state of each node survives saving and loading, including the files that were cut.
        EXPECT_EQ(downloaded, saved + 1);  // and the page
    }

    // With room again, the cut files are continued and the rest fetched.
    ASSERT_TRUE(disk.Resize("16m"));
    // The incomplete type takes the cut files first; the continue after it fetches those that were
    // still waiting.
    Run(16);
    EXPECT_EQ(CountStatus(QX_STATUS_ERROR), 0);
    Run(2);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    ExpectCopiesEqual(site, nginx);
}

// A graph "g/a.svg" served as text/html is renamed "g/a.html", the name of
// the page beside it. Whichever comes first, each keeps its own bytes, the
// page its own name, and the page's link leads to the graph's file.
TEST_F(RunFixture, FileRenamedForItsTypeKeepsOffAnotherUrlsFile) {
    const std::string graph = "<svg xmlns=\"http://www.w3.org/2000/svg\"><title>graph</title></svg>\n";
    const std::string page = "<html><head><title>page</title></head><body><iframe src=\"a.svg\"></iframe>"
                             "<a href=\"../index.html\">home</a></body></html>\n";
    // The order holds the exact sequence of requests, which is predictable because the run uses
    // one connection.
    struct Case {
        const char* name;
        const char* index;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"page first", "<a href=\"g/a.html\">page</a>", {"/index.html", "/g/a.html", "/g/a.svg"}},
        {"graph first", "<iframe src=\"g/a.svg\"></iframe><a href=\"g/a.html\">page</a>",
         {"/index.html", "/g/a.svg", "/g/a.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site s;
        s.Put("/index.html", std::string("<html><body>") + c.index + "</body></html>\n");
        s.Put("/g/a.html", page);
        s.Put("/g/a.svg", graph);
        // Log and project file are kept outside the download folder, whose full contents are
        // compared below.
        TempDir logs;
        NginxServer nginx(s.Root(), "user", "secret",
                          "    access_log " + logs.str() + "/access.log;\n    types { text/html html svg; }\n");
        ASSERT_TRUE(nginx.ok()) << nginx.error();
        // Emptied between the cases, since files left by the first would influence the names
        // chosen in the second.
        fs::remove_all(out.path());
        fs::create_directories(out.path());
        SetUpDoc(nginx.Url("/index.html"), 1);
        Run(1);
        EXPECT_EQ(doc->GetLastDownloadState(), 2);
        EXPECT_EQ(NginxRequestedPaths(nginx.AccessLog(logs.str() + "/access.log")), c.order);

        const std::string pageFile = LocalCopyOf(nginx.Url("/g/a.html"));
        const std::string graphFile = LocalCopyOf(nginx.Url("/g/a.svg"));
        EXPECT_EQ(pageFile, out.str() + "/g/a.html");
        // The graph takes the suffix even when it arrives first, so a name is not simply given to
        // the first comer.
        EXPECT_EQ(graphFile, out.str() + "/g/a_2.html");
        EXPECT_EQ(ReadFile(graphFile), graph);
        const std::string saved = ReadFile(pageFile);
        EXPECT_NE(saved.find("<title>page</title>"), std::string::npos) << saved;
        // The page was written with a link to a.svg; it has to be changed to the graph's final
        // name, which is settled after the page in one case and before it in the other.
        EXPECT_NE(saved.find("<iframe src=\"a_2.html\">"), std::string::npos) << saved;
        // Lists files relative to the download folder and leaves directories out; used after both
        // runs.
        auto savedFiles = [&] {
            std::set<std::string> files;
            for (const auto& e : fs::recursive_directory_iterator(out.path()))
                if (e.is_regular_file()) files.insert(fs::relative(e.path(), out.path()).string());
            return files;
        };
        EXPECT_EQ(savedFiles(), (std::set<std::string>{"index.html", "g/a.html", "g/a_2.html"}));

        // A later run of the project read back finds the same names again.
        const std::string project = logs.str() + "/site.qxp";
        ASSERT_TRUE(doc->SaveProjectFile(project));
        // The old document is gone before the project is read, so the names can come only from the
        // project file and the disk.
        doc.reset();
        doc = std::make_unique<CQXDoc>();
        ASSERT_TRUE(doc->LoadProjectFile(project, false));
        doc->m_projectPath = project;
        Run(1);
        EXPECT_EQ(doc->GetLastDownloadState(), 2);
        // The log now covers both runs, 3 + 3 = 6 requests.
        EXPECT_EQ(NginxRequestedPaths(nginx.AccessLog(logs.str() + "/access.log")).size(), 2 * c.order.size());
        // The name must stay a_2.html; taking the project's own earlier copy for a foreign file
        // would lead to yet another name.
        EXPECT_EQ(LocalCopyOf(nginx.Url("/g/a.svg")), graphFile);
        EXPECT_EQ(ReadFile(graphFile), graph);
        EXPECT_NE(ReadFile(pageFile).find("<title>page</title>"), std::string::npos);
        EXPECT_EQ(savedFiles(), (std::set<std::string>{"index.html", "g/a.html", "g/a_2.html"}));
    }
}

// The same with ten connections over many pairs, pages and graphs arriving
// interleaved: every file keeps its bytes and its own name.
TEST_F(RunFixture, RenamedFilesKeepOffPagesUnderTenConnections) {
    Site s;
    std::string index = "<html><body>\n";
    // Each page leads to its own graph, which is linked from nowhere else, so page and graph of a
    // pair are often fetched while other pairs are under way.
    const int pairs = 40;
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        index += "<a href=\"g/a" + n + ".html\">p</a>\n";
        s.Put("/g/a" + n + ".html", "<html><head><title>page " + n + "</title></head><body><iframe src=\"a" + n +
                                        ".svg\"></iframe></body></html>\n");
        // The number in the title makes all contents distinct, so a file that received another
        // one's bytes is noticed.
        s.Put("/g/a" + n + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><title>graph " + n + "</title></svg>\n");
    }
    s.Put("/index.html", index + "</body></html>\n");
    NginxServer nginx(s.Root(), "user", "secret", "    types { text/html html svg; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 10);
    Run(1);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    std::set<std::string> files;
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        const std::string pageFile = LocalCopyOf(nginx.Url("/g/a" + n + ".html"));
        const std::string graphFile = LocalCopyOf(nginx.Url("/g/a" + n + ".svg"));
        EXPECT_EQ(pageFile, out.str() + "/g/a" + n + ".html");
        EXPECT_EQ(graphFile, out.str() + "/g/a" + n + "_2.html");
        EXPECT_EQ(ReadFile(graphFile), ReadFile(s.Root() + "/g/a" + n + ".svg"));
        const std::string saved = ReadFile(pageFile);
        EXPECT_NE(saved.find("<title>page " + n + "</title>"), std::string::npos) << saved;
        files.insert(pageFile);
        files.insert(graphFile);
    }
    // A set drops repeated names: 80 entries mean that no two addresses share a file.
    EXPECT_EQ(files.size(), 2u * pairs);
}

TEST(RunControl, LimitChecksAndConnectionAborts) {
    CQXDoc doc;
    // The run's fields are set by hand, so the checks can be tested without workers or a server.
    doc.m_running = 1;
    doc.m_startTime = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_TRUE(doc.CheckDownloadLimits());
    doc.m_settings.fileCountLimitOn = 1;
    doc.m_settings.fileCountLimit = 10;
    for (int i = 0; i < 10; ++i) doc.IncrementStartedCount();
    // Ten files started with a limit of ten: the limit is reached at equality, not one file later.
    EXPECT_FALSE(doc.CheckDownloadLimits());
    EXPECT_EQ(doc.GetStopReason(), 1);
    doc.SetDownloadType(8);  // no limit for the failed type
    EXPECT_TRUE(doc.CheckDownloadLimits());
    doc.StopDownload();
    EXPECT_FALSE(doc.CheckDownloadLimits());
    // A stop by the user replaces the earlier reason 1 with 0.
    EXPECT_EQ(doc.GetStopReason(), 0);

    doc.AddNewBytes(100);
    doc.AddNewBytes(-300);
    // Bytes may be taken back, but the total stops at zero: 100 - 300 gives 0 and not -200. The 60
    // added below therefore count in full against the limit of 50.
    EXPECT_EQ(doc.GetDownloadedBytes(), 0);
    doc.m_settings.diskLimitOn = 1;
    doc.m_settings.diskLimit = 50;
    doc.AddNewBytes(60);
    EXPECT_FALSE(doc.IsWithinDiskLimit());

    // Connection numbers end at 99; a number outside the range is refused and not stored.
    EXPECT_FALSE(doc.AbortConnection(100));
    EXPECT_TRUE(doc.AbortConnection(99));
    EXPECT_TRUE(doc.TakeConnectionAbort(99));
    // Taking an abort request clears it, so one request ends one transfer.
    EXPECT_FALSE(doc.TakeConnectionAbort(99));
    for (int i = 0; i < 3; ++i) doc.DecrementFileCounter();
    for (int i = 0; i < 20; ++i) doc.DecrementFileCounter();
    // Ten starts less 3 leaves 7, and 20 more decrements stop at zero.
    EXPECT_EQ(doc.GetStartedCount(), 0);
}

// The first worker, waiting for the others to finish, looks again as soon
// as the last busy one goes idle or leaves, not when its wait runs out.
TEST(RunControl, FirstWorkerSeesTheLastBusyWorkerStop) {
    for (const bool leaves : {false, true}) {
        CQXDoc doc;
        doc.m_settings.connections = 3;
        doc.m_workRemains.store(1);
        // Workers 1 and 2 are set up as started. Worker 2 is idle from the outset, which leaves
        // worker 1 as the busy one the first worker waits for.
        for (size_t k : {1u, 2u}) {
            doc.m_workerActive[k].store(1);
            doc.m_workerReleased[k].store(1);
        }
        doc.m_workerIdle[2].store(1);
        ASSERT_TRUE(doc.HasRunningWorker(false));
        auto waiting = std::async(std::launch::async,
                                  [&] { doc.WaitForDueNode(doc.m_tree.DueNotes(), 120000, true); });
        while (doc.m_firstWaiting.load() == 0) std::this_thread::yield();
        // By now the first worker has announced that it is waiting, so the change and the wake-up
        // below reach a waiting thread and not one that has yet to look.
        if (leaves)
            doc.m_workerActive[1].store(0);
        else
            doc.m_workerIdle[1].store(1);
        doc.WakeFirstWorker();
        // Sixty seconds is half the wait given above, so a return within it comes from the wake-up
        // and not from the wait running out.
        const bool woke = waiting.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(woke) << (leaves ? "left" : "idle");
        // The future of std::async blocks in its destructor until its thread ends; this lets the
        // waiting call return, so that a failure does not hold up the test for the full wait.
        if (!woke) doc.ClearWorkRemains();
    }
}

TEST(RunControl, DownloadTypeChoice) {
    QXScriptedUiPrompts ui;
    QXScopedUiPrompts scoped(&ui);
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* a = doc.AddNodeWithUrl(doc.m_tree.GetRoot(), true, QX_NODE_FILE, "http://127.0.0.1/a.png");
    CQXDocNode* b = doc.AddNodeWithUrl(doc.m_tree.GetRoot(), true, QX_NODE_FILE, "http://127.0.0.1/b.png");
    ASSERT_TRUE(a && b);
    a->status = QX_STATUS_DOWNLOADED;
    b->status = QX_STATUS_DOWNLOADED;
    // The last run finished and both files are downloaded, so there is nothing to continue, retry
    // or complete.
    doc.SetLastDownloadState(2);
    // Nothing to offer but new: no dialog.
    ASSERT_TRUE(doc.ChooseDownloadType(false));
    EXPECT_EQ(doc.GetDownloadType(), 1);
    EXPECT_TRUE(ui.Calls().empty());
    // Selected nodes preset the selected type, even with continue offered.
    b->SetQueueState(QX_QUEUE_SELECTED);
    doc.SetLastDownloadState(1);
    int deflt = 0;
    // A stopped last run adds continue (2) and the selected node adds 4, making 7 with new (1). No
    // node has failed, so 8 and 16 are absent.
    EXPECT_EQ(doc.GetAvailableDownloadTypes(&deflt), 1 | 2 | 4);
    EXPECT_EQ(deflt, 4);
    ASSERT_TRUE(doc.ChooseDownloadType(false));
    EXPECT_EQ(doc.GetDownloadType(), 4);
    // Answering 0 means that the dialog was cancelled: no run may follow.
    ui.PushDownloadType(0);
    EXPECT_FALSE(doc.ChooseDownloadType(false));
    // Several projects: no dialog, continue after a stopped run.
    EXPECT_TRUE(doc.ChooseDownloadType(true));
    EXPECT_EQ(doc.GetDownloadType(), 2);
}

// Small enough for ThreadSanitizer: ten workers over one site.
TEST(RunConcurrency, TenWorkersCopyASite) {
    Site site;
    // Three folders of 40 pages give 121 pages: enough work for ten workers, yet bearable under a
    // tool that slows the program down a lot.
    site.Generate(3, 40);
    TempDir logs;
    NginxServer nginx(site.Root(), "user", "secret", NginxExtra(logs.str() + "/access.log"));
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    TempDir out;
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    doc.m_settings.startUrls[0] = nginx.Url("/index.html");
    doc.m_settings.downloadFolder = out.str() + "/";
    doc.m_settings.connections = 10;
    doc.m_settings.retries = 0;
    // A short delay brings the workers in close together, so that they compete for the tree from
    // early on.
    doc.SetWorkerStartDelay(5);
    doc.SetDownloadType(1);
    std::vector<std::string> urls{doc.m_settings.startUrls[0]};
    ASSERT_TRUE(doc.StartUrlListDownload(urls, 1, nullptr));
    // Pause and resume while it runs.
    for (int i = 0; i < 6000 && doc.GetDownloadedCount() < 20 && doc.IsRunThreadActive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The run is paused with part of the site done. It must neither end nor lose work here, as the
    // checks below still expect a finished run with the whole site fetched.
    doc.SetPaused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    doc.SetPaused(false);
    ASSERT_TRUE(doc.WaitForDownloadEnd(60000));
    EXPECT_EQ(doc.GetLastDownloadState(), 2);
    int downloaded = 0;
    {
        // Workers are done by now, but the tree is still walked under its lock, as everywhere
        // else.
        std::lock_guard<std::recursive_mutex> g(doc.m_treeLock);
        for (CQXDocNode* x = doc.m_tree.GetRoot(); x; x = CQXDocTree::NextPreOrder(x, doc.m_tree.GetRoot()))
            if (x->status == QX_STATUS_DOWNLOADED) ++downloaded;
    }
    // The counter was raised by ten threads; a lost update would make it differ from the states in
    // the tree.
    EXPECT_EQ(downloaded, doc.GetDownloadedCount());
    // Every existing page and file, and no address twice.
    std::map<std::string, int> seen;
    for (const auto& p : NginxRequestedPaths(nginx.AccessLog(logs.str() + "/access.log"))) ++seen[p];
    for (const auto& [path, n] : seen) EXPECT_EQ(n, 1) << path;
    for (const auto* set : {&site.pages, &site.files})
        for (const auto& p : *set) EXPECT_EQ(seen.count(p), 1u) << p;
}
