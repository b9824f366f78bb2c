// A site copied over HTTP and converted afterwards browses from disk: the
// copy is checked with linkchecker on its file:// pages.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/FrameChannel.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool HaveLinkchecker() { return std::system("command -v linkchecker >/dev/null 2>&1") == 0; }

// linkchecker's count of broken links below startFile (-1 when it did not
// run). Run as root it changes its user but keeps group root, so the tree
// is made readable to both.
int CountBrokenLinks(const std::string& treeRoot, const std::string& startFile, std::string& report) {
    const auto readable = fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                          fs::perms::group_exec;
    for (fs::path p = fs::path(treeRoot); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, readable, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(treeRoot))
        fs::permissions(e.path(), e.is_directory() ? readable : fs::perms::others_read | fs::perms::group_read,
                        fs::perm_options::add);
    qxtest::TempDir logDir;
    const std::string log = logDir.str() + "/linkcheck.txt";
    const std::string cmd =
        "linkchecker --no-status --no-warnings --threads=1 'file://" + startFile + "' > '" + log + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    report = qxtest::ReadFile(log);
    std::smatch m;
    if (std::regex_search(report, m, std::regex("([0-9]+) errors? found")))
        return std::stoi(m[1]);
    return rc == 0 ? 0 : -1;
}

// Files that linkchecker found missing, relative to root.
std::set<std::string> MissingFiles(const std::string& report, const std::string& root) {
    std::set<std::string> out;
    const std::regex missing("No such file or directory: '([^']+)'");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), missing); it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1];
        out.insert(path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path);
    }
    return out;
}

void WriteSite(const fs::path& root) {
    qxtest::WriteFile(root / "index.html",
                      "<html><head><link rel=\"stylesheet\" href=\"/css/site.css\"></head><body>\n"
                      "<a href=\"docs/a.html\">A</a> <a href=\"/docs/b.html#part\">B</a>\n"
                      "<img src=\"img/logo.gif\" alt=\"logo\">\n</body></html>\n");
    qxtest::WriteFile(root / "docs/a.html",
                      "<a href=\"../index.html\">home</a> <a href=\"b.html\">B</a> <a href=\"/img/logo.gif\">i</a>\n");
    qxtest::WriteFile(root / "docs/b.html", "<p id=part><a href=\"/index.html\">home</a> <a href=\"/\">root</a>\n");
    qxtest::WriteFile(root / "css/site.css", "body { color: black }\n");
    qxtest::WriteFile(root / "img/logo.gif", "GIF89a");
}

// Downloads the site below url into folder, converting links (mode) while
// downloading or not.
void RunCopy(CQXDoc& doc, const std::string& url, const std::string& folder, int linkConversion,
             bool whileDownloading) {
    ASSERT_TRUE(doc.EnsureRootNode());
    doc.m_settings.startUrls[0] = url;
    doc.m_settings.startUrlCount = 1;
    doc.m_settings.downloadFolder = folder + "/";
    doc.m_settings.connections = 4;
    doc.m_settings.timeout = 10;
    doc.m_settings.retries = 0;
    doc.m_settings.levelLimitOn = 0;
    doc.m_settings.linkConversion = linkConversion;
    doc.m_settings.convertWhileDownloading = whileDownloading ? 1 : 0;
    doc.SetWorkerStartDelay(10);
    doc.SetDownloadType(1);
    ASSERT_TRUE(doc.StartUrlListDownload({url}, 1, nullptr));
    ASSERT_TRUE(doc.WaitForDownloadEnd(120000));
}

class OfflineCopy : public ::testing::Test {
protected:
    // Copies the site below url and converts its links afterwards, or
    // while downloading.
    void Copy(const std::string& url, bool whileDownloading = false) {
        RunCopy(doc, url, out.str(), 1, whileDownloading);
        if (HasFatalFailure() || whileDownloading)
            return;
        doc.SetConvertNewFilesOnly(0);
        ASSERT_TRUE(doc.ConvertLinks(true, nullptr, nullptr));
    }
    std::string LocalPathOf(const std::string& url) {
        CQXDocNode* n = doc.FindNodeByUrl(url, false, true, true);
        return n ? n->GetLocalPath() : std::string();
    }
    qxtest::TempDir site, out;
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped{&frame};
    CQXDoc doc;
};

TEST_F(OfflineCopy, GeneratedSiteBrowsesFromDisk) {
    if (!HaveLinkchecker())
        GTEST_SKIP() << "linkchecker is not installed";
    WriteSite(site.path());
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    Copy(nginx.Url("/index.html"));
    const std::string start = LocalPathOf(nginx.Url("/index.html"));
    ASSERT_FALSE(start.empty());
    // No saved page still points at the server.
    const std::string host = "127.0.0.1:" + std::to_string(nginx.port());
    for (const auto& e : fs::recursive_directory_iterator(out.path()))
        if (e.is_regular_file())
            EXPECT_EQ(qxtest::ReadFile(e.path()).find(host), std::string::npos) << e.path();
    std::string report;
    EXPECT_EQ(CountBrokenLinks(out.str(), start, report), 0) << report;
}

// Pages are converted as they are saved: no conversion run afterwards.
TEST_F(OfflineCopy, PagesConvertedWhileDownloadingPointAtLocalFiles) {
    WriteSite(site.path());
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    Copy(nginx.Url("/index.html"), true);
    const std::string a = LocalPathOf(nginx.Url("/docs/a.html"));
    const std::string b = LocalPathOf(nginx.Url("/docs/b.html"));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const std::string pageA = qxtest::ReadFile(a), pageB = qxtest::ReadFile(b);
    EXPECT_NE(pageA.find("href=\"../index.html\""), std::string::npos) << pageA;
    EXPECT_NE(pageA.find("href=\"../img/logo.gif\""), std::string::npos) << pageA;
    EXPECT_NE(pageB.find("href=\"../index.html\""), std::string::npos) << pageB;
    EXPECT_EQ(pageB.find("href=\"/"), std::string::npos) << pageB;
    const std::string index = qxtest::ReadFile(LocalPathOf(nginx.Url("/index.html")));
    EXPECT_NE(index.find("href=\"css/site.css\""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"docs/b.html#part\""), std::string::npos) << index;
    // Rewritten in place: no temporary file is left beside a page.
    for (const auto& e : fs::recursive_directory_iterator(out.path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    if (!HaveLinkchecker())
        return;
    std::string report;
    EXPECT_EQ(CountBrokenLinks(out.str(), LocalPathOf(nginx.Url("/index.html")), report), 0) << report;
}

// What happened to each name in one folder, from inotify.
class FolderEvents {
public:
    explicit FolderEvents(const std::string& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderEvents() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Counts by name of each event kind seen since the last call.
    std::map<std::string, std::map<std::uint32_t, int>> Take() {
        std::map<std::string, std::map<std::uint32_t, int>> out;
        alignas(struct inotify_event) char buf[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(p);
                if (e->len > 0)
                    for (std::uint32_t kind : {IN_CREATE, IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO})
                        if (e->mask & kind)
                            ++out[e->name][kind];
                p += sizeof(struct inotify_event) + e->len;
            }
        }
        return out;
    }

private:
    int fd_ = -1;
};

std::map<std::string, std::string> FilesBelow(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).string()] = qxtest::ReadFile(e.path());
    return out;
}

// A page converted while downloading is written once: its name appears
// only for a finished file (linked in or renamed), never written under it.
// The copy is byte for byte the one the write-then-rewrite way gives; a page
// too large to hold in memory still goes that way.
TEST(OfflineCopyWrites, PagesConvertedWhileDownloadingAreWrittenOnce) {
    qxtest::TempDir site;
    std::string index = "<html><body><img src=\"img/logo.gif\">\n";
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        index += "<a href=\"" + name + "\">" + name + "</a>\n";
        qxtest::WriteFile(site.path() / name, "<a href=\"/index.html\">home</a> <a href=\"p" +
                                                  std::to_string(i % 4 + 1) + ".html\">next</a>" +
                                                  std::string(i * 1000, ' ') + "<img src=\"/img/logo.gif\">\n");
    }
    index += "<a href=\"big.html\">big</a><a href=\"empty.html\">empty</a></body></html>\n";
    qxtest::WriteFile(site.path() / "index.html", index);
    qxtest::WriteFile(site.path() / "empty.html", "");
    qxtest::WriteFile(site.path() / "big.html",
                      "<a href=\"/p1.html\">p1</a>" + std::string(1536 * 1024, 'x') + "<a href=\"index.html\">i</a>");
    qxtest::WriteFile(site.path() / "img/logo.gif", "GIF89a");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string start = nginx.Url("/index.html");
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped{&frame};

    struct Copy {
        std::map<std::string, std::map<std::uint32_t, int>> events;
        std::map<std::string, std::string> files;
    };
    auto copy = [&](bool savedAfterScan) {
        Copy c;
        qxtest::TempDir out;
        CQXDoc doc;
        doc.SetSavePagesAfterScan(savedAfterScan);
        // The pages are saved in the download folder itself.
        FolderEvents events(out.str());
        EXPECT_TRUE(events.ok());
        // Every link converted, whether its file is there yet or not: no
        // pass at the end of the run touches the pages again.
        RunCopy(doc, start, out.str(), 2, true);
        EXPECT_EQ(doc.GetDownloadedCount(), 8);
        c.events = events.Take();
        c.files = FilesBelow(out.path());

        return c;
    };
    const Copy once = copy(true), twice = copy(false);

    const std::string pages[] = {"index.html", "p1.html", "p2.html", "p3.html", "p4.html", "empty.html"};
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(once.events.count(page));
        const auto& seen = once.events.at(page);
        const bool linked = seen == std::map<std::uint32_t, int>{{IN_CREATE, 1}};
        const bool renamed = seen == std::map<std::uint32_t, int>{{IN_MOVED_TO, 1}};
        EXPECT_TRUE(linked || renamed) << ::testing::PrintToString(seen);
    }
    // The other way writes a page under its name, then renames over it.
    ASSERT_TRUE(twice.events.count("p1.html") && once.events.count("big.html"));
    EXPECT_EQ(twice.events.at("p1.html").count(IN_CREATE), 1u);
    EXPECT_EQ(twice.events.at("p1.html").count(IN_MOVED_TO), 1u);
    EXPECT_EQ(once.events.at("big.html").count(IN_CREATE), 1u);

    EXPECT_EQ(once.files.size(), 8u);
    EXPECT_TRUE(once.files == twice.files);
    for (const auto& [name, text] : once.files) {
        EXPECT_NE(fs::path(name).extension(), ".tmp") << name;
        EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << name;
    }
}

TEST_F(OfflineCopy, DebianDocumentationBrowsesFromDisk) {
    if (!HaveLinkchecker())
        GTEST_SKIP() << "linkchecker is not installed";
    fs::path docs;
    // Trees whose file names differ in more than letter case: the copy
    // keeps one page per address without regard to case.
    for (const char* candidate : {"/usr/share/doc/libxslt1-dev/html", "/usr/share/doc/libexpat1-dev/expat.html"})
        if (fs::exists(fs::path(candidate) / "index.html")) {
            docs = candidate;
            break;
        }
    if (docs.empty())
        GTEST_SKIP() << "no HTML documentation tree installed";
    fs::copy(docs, site.path() / "manual", fs::copy_options::recursive);
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    Copy(nginx.Url("/manual/index.html"));
    const std::string start = LocalPathOf(nginx.Url("/manual/index.html"));
    ASSERT_FALSE(start.empty());
    // A link broken in the copy is broken in the original tree on disk, or
    // leads to a file that the project did not download (its file types).
    std::string sourceReport, report;
    ASSERT_GE(CountBrokenLinks(site.str(), (site.path() / "manual/index.html").string(), sourceReport), 0)
        << sourceReport;
    ASSERT_GE(CountBrokenLinks(out.str(), start, report), 0) << report;
    const std::set<std::string> sourceMissing = MissingFiles(sourceReport, (site.path() / "manual").string() + "/");
    const std::string copyRoot = start.substr(0, start.rfind('/') + 1);
    for (const std::string& rel : MissingFiles(report, copyRoot)) {
        if (sourceMissing.count(rel))
            continue;
        EXPECT_TRUE(fs::exists(site.path() / "manual" / rel)) << rel;
        CQXDocNode* n = doc.FindNodeByUrl(nginx.Url("/manual/" + rel), false, true, true);
        EXPECT_TRUE(!n || n->GetStatus() != QX_STATUS_DOWNLOADED) << rel << "\n" << report;
    }
}

} // namespace
