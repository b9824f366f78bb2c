// Exports of a small site copied from nginx, each read back with another
// program's parser: ZIP with libzip and unzip, MHT with Python's email
// package, CSV with its csv module, the sitemap against the protocol's
// rules, CHM compiled by chmcmd and listed back with chmls.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"
#include "offline/CQXBase64.h"
#include "offline/CQXExport.h"
#include "offline/ChmCompiler.h"
#include "offline/ConvertLinksUi.h"
#include "offline/ExportJob.h"
#include "offline/QXExportProgress.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/QXZipArchive.h"
#include "support/Servers.h"
#include "support/TestSupport.h"
#include "offline/ExportTestTools.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using qxtest::RunTool;

// The script's first argument selects the check (mht, csv, sitemap or base64), followed by the
// files to read.
std::string Checker() { return std::string(QX_SOURCE_DIR) + "/tests/offline/export_check.py"; }

// Splits at line feeds and keeps empty lines in between. A final line feed adds no empty entry, so
// "a\nb\n" gives two lines; a last line without one is still kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find('\n', at);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(at, e - at));
        at = e + 1;
    }
    return out;
}

// The same size and seed give the same bytes, because the standard fixes this generator's
// sequence. The Base64 test relies on that when it builds its data a second time.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

void WriteSite(const fs::path& root) {
    using qxtest::WriteFile;
    // gone.html is linked here but not written, so the download ends with one failed page. The
    // title's entities decode to quotes and angle brackets, which the exports must escape again.
    WriteFile(root / "index.html",
              "<html><head><title>News &amp; \"Views\" &lt;b&gt;</title>"
              "<link rel=\"stylesheet\" href=\"style.css\"></head><body>\n"
              "<a href=\"sub/page.html\">page</a> <a href=\"sub/list.html\">list</a>\n"
              "<img src=\"img/logo.png\" alt=\"\"> <img src=\"img/big.png\" alt=\"\">\n"
              "<img src=\"img/empty.gif\" alt=\"\"> <a href=\"gone.html\">gone</a>\n"
              "</body></html>\n");
    WriteFile(root / "style.css", "body { color: black }\n");
    // A title that a spreadsheet would take for a formula; the next page's title contains the CSV
    // delimiter.
    WriteFile(root / "sub/page.html",
              "<html><head><title>=HYPERLINK(\"http://x/\")</title></head><body>"
              "<a href=\"../index.html\">home</a></body></html>\n");
    WriteFile(root / "sub/list.html", "<html><head><title>A, B</title></head><body>list</body></html>\n");
    // 3001 is 3 * 1000 + 1 and 700001 is 3 * 233333 + 2, so the two images need both kinds of
    // Base64 padding.
    WriteFile(root / "img/logo.png", RandomBytes(3001, 1));
    // Larger than one read piece of the MHT writer.
    WriteFile(root / "img/big.png", RandomBytes(700001, 2));
    WriteFile(root / "img/empty.gif", "");
}

// A progress dialog's channel: answers steps until told to stop, and can
// hold the export at its first step.
class ProgressChannel final : public QXFrameChannel {
public:
    using QXFrameChannel::Post;
    using QXFrameChannel::Send;
    bool Post(unsigned, std::uintptr_t, std::intptr_t, std::unique_ptr<QXFramePayload>) override { return true; }
    // Only step messages with lParam 0 are counted; others are answered with 1 at once. A reply of
    // 0 tells the export to stop.
    std::intptr_t Send(unsigned msg, std::uintptr_t, std::intptr_t lParam, const QXFramePayload*) override {
        std::unique_lock<std::mutex> lock(m);
        if (msg == WM_QX_PROGRESS_CLOSE) closed = true;
        if (msg != WM_QX_PROGRESS_STEP || lParam != 0) return 1;
        ++steps;
        entered = true;
        cv.notify_all();
        // Waiting gives up the mutex, so Release and WaitEntered can run while the export is held
        // here.
        cv.wait(lock, [&] { return !hold; });
        // With stopAfter at 2, steps one and two get 1 and the third gets 0.
        return steps > stopAfter ? 0 : 1;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m);
        hold = false;
        cv.notify_all();
    }
    // Returns at once if a step has already arrived, because entered is not reset. A step that
    // comes before the call is therefore not missed.
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool hold = false, entered = false, closed = false;
    // The default limit is far above the number of steps here, so a run is stopped only when a
    // test lowers it.
    int steps = 0, stopAfter = 1 << 30;
};

class TestExportUi final : public QXExportUi {
public:
    // Hands out the same channel each time, so its step count carries on from one export to the
    // next.
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string&, int, int upper) override {
        lastUpper = upper;
        return channel;
    }
    void SetMainWindowEnabled(bool) override {}
    void SetWaitCursor(bool) override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::shared_ptr<ProgressChannel> channel = std::make_shared<ProgressChannel>();
    std::vector<std::string> errors;
    int lastUpper = 0;
};

// Serves the small site with nginx and downloads it through the document, so the exports work on a
// real finished project. Project file and download folder both lie in work, and the names inside
// an export are relative to that folder.
class ExportSite : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSite(site.path());
        nginx = std::make_unique<qxtest::NginxServer>(site.str());
        ASSERT_TRUE(nginx->ok()) << nginx->error();
        ASSERT_TRUE(doc.EnsureRootNode());
        doc.m_settings.startUrls[0] = nginx->Url("/index.html");
        doc.m_settings.startUrlCount = 1;
        doc.m_settings.downloadFolder = (work.path() / "copy").string() + "/";
        doc.m_settings.connections = 2;
        doc.m_settings.timeout = 10;
        // No retries, so the missing page fails after one attempt.
        doc.m_settings.retries = 0;
        doc.m_settings.title = "News";
        doc.SetWorkerStartDelay(10);
        doc.SetDownloadType(1);
        projectPath = (work.path() / "news.qxp").string();
        doc.m_projectPath = projectPath;
        doc.UpdateLogFilePath();
        ASSERT_TRUE(doc.StartUrlListDownload({doc.m_settings.startUrls[0]}, 1, nullptr));
        // The project is saved only after the download has ended, so the file describes the
        // finished tree; the ZIP and copy exports include it.
        ASSERT_TRUE(doc.WaitForDownloadEnd(60000));
        ASSERT_TRUE(doc.SaveProjectFile(projectPath));
        // Keeps only nodes whose file really exists, which leaves out the root and the failed
        // page.
        for (CQXDocNode* n = Root(); n; n = CQXDocTree::NextPreOrder(n, Root()))
            if (n->HasLocalPath() && fs::is_regular_file(n->GetLocalPath())) saved[n->GetUrl()] = n->GetLocalPath();
        // index, style, two pages, three images
        ASSERT_EQ(saved.size(), 7u);
    }
    // The UI object is a local of the test body, so its pointer must not remain for the next test.
    void TearDown() override { SetExportUi(nullptr); }

    CQXDocNode* Root() { return doc.GetTree()->GetRoot(); }
    std::string Local(const std::string& path) { return saved.at(nginx->Url(path)); }

    // Runs the export on the calling thread without progress and returns 1 on success, 0 on
    // failure. For ZIP the target is the archive itself and for a copy the new folder; the other
    // types take a folder and name the file after the project.
    int Export(int type, const std::string& target, const std::string& password = "") {
        QXExportJob job = doc.GetExportChoices();
        job.type = type;
        job.target = target;
        job.password = password;
        return doc.RunExport(job, nullptr, doc.CountExportTotal());
    }

    qxtest::TempDir site, work, out;
    // A pointer, because the server can start only after SetUp has written the site.
    std::unique_ptr<qxtest::NginxServer> nginx;
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped{&frame};
    CQXDoc doc;
    std::string projectPath;
    std::map<std::string, std::string> saved;  // URL -> local file
};

TEST_F(ExportSite, ZipHoldsTheProjectAndEveryFileUnderRelativeNames) {
    // The folder does not exist yet and has a space in its name; the export has to create it.
    const std::string archive = out.str() + "/sub dir/news.zip";
    ASSERT_EQ(Export(QX_EXPORT_ZIP, archive), 1);
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(archive)) << zip.LastError();
    std::map<std::string, std::string> expected = {{"news.qxp", qxtest::ReadFile(projectPath)}};
    // Whether a log exists depends on the run, so it is expected in the archive only if it is on
    // disk.
    if (fs::exists(work.path() / "news.log")) expected["news.log"] = qxtest::ReadFile(work.path() / "news.log");
    for (const auto& [url, local] : saved)
        expected[fs::relative(local, work.path()).generic_string()] = qxtest::ReadFile(local);
    std::map<std::string, std::string> got;
    for (std::int64_t i = 0; i < zip.EntryCount(); ++i) {
        EXPECT_FALSE(zip.IsEncrypted(i));
        // Each entry is extracted over the previous one and read back before the next.
        const std::string file = out.str() + "/x";
        ASSERT_TRUE(zip.ExtractToFile(i, file)) << zip.LastError();
        got[zip.EntryName(i)] = qxtest::ReadFile(file);
    }
    // Comparing whole maps catches missing entries, unexpected names and changed contents
    // together.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(zip.EntryName(0), "news.qxp");
    int status = -1;
    // unzip checks the stored checksums as well. The status starts at -1, so a tool that could not
    // be started does not pass for a success.
    RunTool({"unzip", "-tq", archive}, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(ExportSite, ZipWithPasswordNeedsIt) {
    const std::string archive = out.str() + "/news.zip";
    ASSERT_EQ(Export(QX_EXPORT_ZIP, archive, "s3cret"), 1);
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(archive));
    // The saved files plus the project file, and one more if there is a log.
    ASSERT_EQ(zip.EntryCount(), std::int64_t(saved.size()) + (fs::exists(work.path() / "news.log") ? 2 : 1));
    const std::string file = out.str() + "/x";
    for (std::int64_t i = 0; i < zip.EntryCount(); ++i) {
        EXPECT_TRUE(zip.IsEncrypted(i)) << zip.EntryName(i);
        // Names and count can be read without the password, but the contents cannot, and a refused
        // extraction must not create the file.
        EXPECT_FALSE(zip.ExtractToFile(i, file)) << zip.EntryName(i);
    }
    EXPECT_FALSE(fs::exists(file));
    zip.SetPassword("wrong");
    EXPECT_FALSE(zip.ExtractToFile(0, file));
    zip.SetPassword("s3cret");
    const std::int64_t big = zip.Find(fs::relative(Local("/img/big.png"), work.path()).generic_string());
    ASSERT_GE(big, 0);
    ASSERT_TRUE(zip.ExtractToFile(big, file)) << zip.LastError();
    EXPECT_EQ(qxtest::ReadFile(file), qxtest::ReadFile(Local("/img/big.png")));
}

TEST_F(ExportSite, ZipWithoutEitherPartIsAnEmptyArchive) {
    // Both parts are switched off. This counts as a successful export, and the result must still
    // open as an archive.
    doc.m_settings.exportProject = 0;
    doc.m_settings.exportDownloads = 0;
    const std::string archive = out.str() + "/empty.zip";
    ASSERT_EQ(Export(QX_EXPORT_ZIP, archive), 1);
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(archive)) << zip.LastError();
    EXPECT_EQ(zip.EntryCount(), 0);
}

TEST_F(ExportSite, MhtPartsDecodeToTheSavedFiles) {
    ASSERT_EQ(Export(QX_EXPORT_MHT, out.str()), 1);
    const std::string mht = out.str() + "/news.mht";
    int status = -1;
    const std::vector<std::string> lines = Lines(RunTool({"python3", Checker(), "mht", mht}, &status));
    EXPECT_EQ(status, 0);
    std::set<std::string> parts;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.compare(0, 3, "OK "), 0) << line;
        // A line has the form "OK path size". The path is cut out between the first three
        // characters and the last space, so it may contain spaces itself: "OK /a b/c.png 12" gives
        // "/a b/c.png".
        parts.insert(line.substr(3, line.rfind(' ') - 3));
    }
    std::set<std::string> files;
    for (const auto& [url, local] : saved) files.insert(local);
    EXPECT_EQ(parts, files);
    const std::string text = qxtest::ReadFile(mht);
    EXPECT_NE(text.find("Content-Type: image/x-png;\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/html;\r\n"), std::string::npos);
    EXPECT_EQ(text.compare(0, 37, "From: <Saved by Quarrydex v7.0>\r\nSubj"), 0);
}

TEST_F(ExportSite, CsvReadsBackWithEveryColumn) {
    // All eight bits are set, and all eight columns appear in the heading below.
    doc.m_settings.nodeExportInfo = 0xFF;
    ASSERT_EQ(Export(QX_EXPORT_CSV, out.str()), 1);
    int status = -1;
    const std::vector<std::string> rows =
        Lines(RunTool({"python3", Checker(), "csv", out.str() + "/news.txt", ","}, &status));
    ASSERT_EQ(status, 0);
    // One row for each of the nodes GetCount reports, plus the heading.
    ASSERT_EQ(rows.size(), size_t(doc.GetTree()->GetCount()) + 1);
    EXPECT_EQ(rows[0], R"x(["URL", "File Name", "File Size (bytes)", "File Date (MM/DD/YYYY)", )x"
                       R"x("File Date (H:M:S)", "Title", "Level", "Status"])x");
    // Titles holding the delimiter come back whole; a formula is defused.
    const std::string text = qxtest::ReadFile(out.str() + "/news.txt");
    const std::string page = nginx->Url("/sub/page.html");
    bool sawPage = false, sawList = false;
    for (const std::string& r : rows) {
        if (r.find("[\"" + page + "\"") == 0) {
            sawPage = true;
            // The leading apostrophe makes a spreadsheet read the cell as text, and the file name
            // follows the title in brackets. The backslashes come from the checker's quoted output
            // and are not in the file.
            EXPECT_NE(r.find("\"'=HYPERLINK(\\\"http://x/\\\") (page.html)\""), std::string::npos) << r;
            EXPECT_NE(r.find("\"" + std::to_string(fs::file_size(Local("/sub/page.html"))) + "\""), std::string::npos);
        }
        if (r.find("\"A, B (list.html)\"") != std::string::npos) sawList = true;
    }
    EXPECT_TRUE(sawPage) << text;
    EXPECT_TRUE(sawList) << text;
}

TEST_F(ExportSite, CsvWithTabAndUrlOnly) {
    doc.m_settings.delimiter = '\t';
    // Three bits are set, and three columns come out.
    doc.m_settings.nodeExportInfo = 0x31;
    ASSERT_EQ(Export(QX_EXPORT_CSV, out.str()), 1);
    const std::string text = qxtest::ReadFile(out.str() + "/news.txt");
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "URL\tFile Name\tFile Size (bytes)");
    // The failed page has an address and neither file name nor size.
    EXPECT_NE(text.find("\r\n" + nginx->Url("/gone.html") + "\t\t\r\n"), std::string::npos) << text;
}

TEST_F(ExportSite, SitemapFollowsTheProtocol) {
    ASSERT_EQ(Export(QX_EXPORT_SITEMAP, out.str()), 1);
    int status = -1;
    const std::vector<std::string> lines =
        Lines(RunTool({"python3", Checker(), "sitemap", out.str() + "/news.xml"}, &status));
    EXPECT_EQ(status, 0) << ::testing::PrintToString(lines);
    std::map<std::string, std::string> urls;
    // The checker prints the address, a space and the date. With no date the space is still there,
    // so the value becomes an empty string.
    for (const std::string& l : lines) urls[l.substr(0, l.find(' '))] = l.substr(l.find(' ') + 1);
    // Has to come before the lookups below, because operator[] adds an entry for an address it
    // does not find.
    EXPECT_EQ(urls.size(), size_t(doc.GetTree()->GetCount()));
    // A date such as 2023-03-05 has ten characters. An address missing from the sitemap gives an
    // empty string and fails as well.
    for (const auto& [url, local] : saved) EXPECT_EQ(urls[url].size(), 10u) << url;
    EXPECT_EQ(urls[nginx->Url("/gone.html")], "");
}

TEST_F(ExportSite, ChmCompilesAndListsEveryPage) {
    // Checked first, so a missing tool is reported as such and not as a failed export.
    ASSERT_FALSE(FindHtmlHelpCompiler().empty()) << "chmcmd is missing (package fp-utils)";
    ASSERT_EQ(Export(QX_EXPORT_CHM, out.str()), 1);
    const std::string chm = out.str() + "/news.chm";
    ASSERT_TRUE(fs::is_regular_file(chm));
    // The sources are gone.
    EXPECT_FALSE(fs::exists(work.path() / "news.hhc"));
    EXPECT_FALSE(fs::exists(work.path() / "news.hhp"));
    const std::string listing = RunTool({"chmls", "list", chm});
    // The leading " /" and the line feed make the match cover the complete name, not just the end
    // of a longer one.
    for (const auto& [url, local] : saved)
        EXPECT_NE(listing.find(" /" + fs::relative(local, work.path()).generic_string() + "\n"), std::string::npos)
            << local << "\n" << listing;
    EXPECT_NE(listing.find("news.hhc"), std::string::npos);
}

TEST_F(ExportSite, ChmSourcesEscapeTitles) {
    CQXExport ex;
    // Local paths in the contents file are relative to this folder, which is why they begin with
    // "copy/".
    ex.Attach(&doc, work.str() + "/");
    const std::string hhc = out.str() + "/t.hhc";
    ASSERT_EQ(ex.WriteHhcFile(hhc), 1);
    const std::string text = qxtest::ReadFile(hhc);
    CQXDocNode* index = doc.FindNodeByUrl(nginx->Url("/index.html"), false, true, true);
    ASSERT_TRUE(index);
    // Makes sure the decoded title really contains a quote; without one the checks below would
    // pass without testing anything.
    EXPECT_NE(index->GetTitle().find('"'), std::string::npos) << index->GetTitle();
    EXPECT_NE(text.find("<param name=\"Name\" value=\"" + CQXExport::EscapeHtml(index->GetTitle()) + "\">\r\n"
                        "<param name=\"Local\" value=\"copy/"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    EXPECT_EQ(text.find("\"Views\""), std::string::npos);
}

TEST_F(ExportSite, MissingCompilerFailsAndLeavesNoFile) {
    QXProgramOptions o = GetProgramOptions();
    // The configured path and PATH both lead nowhere, so neither way of finding the compiler can
    // succeed.
    o.CmhCompilerPath = "/nonexistent/chmcmd";
    QXScopedProgramOptions opts(o);
    const char* oldPath = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", "/nonexistent", 1);
    const int result = Export(QX_EXPORT_CHM, out.str());
    ::setenv("PATH", saved.c_str(), 1);
    // PATH is already restored here, so a failed check cannot leave it changed for later tests.
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(out.path() / "news.chm"));
    EXPECT_FALSE(fs::exists(work.path() / "news.hhc"));
    EXPECT_FALSE(fs::exists(work.path() / "news.hhp"));
}

TEST_F(ExportSite, CopyRecreatesTheTreeAndRefusesTheProjectsOwnFolder) {
    ASSERT_EQ(Export(QX_EXPORT_COPY, out.str() + "/copy"), 1);
    EXPECT_EQ(qxtest::ReadFile(out.path() / "copy/news.qxp"), qxtest::ReadFile(projectPath));
    for (const auto& [url, local] : saved)
        EXPECT_EQ(qxtest::ReadFile(out.path() / "copy" / fs::relative(local, work.path())), qxtest::ReadFile(local));
    TestExportUi ui;
    SetExportUi(&ui);
    // work is the folder that holds the project file, so copying there would write the project
    // onto itself.
    EXPECT_EQ(Export(QX_EXPORT_COPY, work.str()), 0);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"You cannot copy the project to its original location."});
}

TEST_F(ExportSite, StopLeavesNoFileAndAnEarlierExportInPlace) {
    TestExportUi ui;
    SetExportUi(&ui);
    QXExportJob job = doc.GetExportChoices();
    job.target = out.str();
    job.type = QX_EXPORT_MHT;
    // This complete export is the earlier file that the stopped one must leave as it was.
    ASSERT_EQ(doc.RunExport(job, nullptr, doc.CountExportTotal()), 1);
    const std::string before = qxtest::ReadFile(out.path() / "news.mht");
    ui.channel->stopAfter = 2;
    // The 1 means only that the thread was started. The outcome can be read from
    // GetLastExportResult after WaitForExport.
    ASSERT_EQ(doc.StartExportThread(job, false), 1);
    doc.WaitForExport();
    EXPECT_EQ(doc.GetLastExportResult(), 0);
    EXPECT_TRUE(ui.channel->closed);
    EXPECT_TRUE(ui.errors.empty());  // stopped by the user: no message
    EXPECT_EQ(qxtest::ReadFile(out.path() / "news.mht"), before);
    // Exactly one entry in the folder, so the stopped export left no partial file beside the
    // earlier one.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
}

TEST_F(ExportSite, SecondExportWhileOneRunsIsRefused) {
    TestExportUi ui;
    SetExportUi(&ui);
    // Set before the thread starts. The first export then stays inside its first step until
    // Release is called.
    ui.channel->hold = true;
    QXExportJob job = doc.GetExportChoices();
    job.target = out.str();
    job.type = QX_EXPORT_SITEMAP;
    ASSERT_EQ(doc.StartExportThread(job, false), 1);
    // Without this wait the second request could come before the first export has reached its
    // step.
    ui.channel->WaitEntered();
    EXPECT_TRUE(doc.IsExportRunning());
    EXPECT_EQ(doc.StartExportThread(job, false), 0);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"An export is already running."});
    // Must come before WaitForExport, which would otherwise wait for an export that is itself
    // held.
    ui.channel->Release();
    doc.WaitForExport();
    EXPECT_EQ(doc.GetLastExportResult(), 1);
    EXPECT_FALSE(doc.IsExportRunning());
    // Once the first export has ended, a new one is accepted again.
    EXPECT_EQ(doc.StartExportThread(job, true), 1);
    EXPECT_EQ(doc.GetLastExportResult(), 1);
}

// A tree of many files, more than are ever read ahead at once: 30 pages
// with 60 files below each, written without a download.
class ManyFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.EnsureRootNode());
        doc.m_settings.downloadFolder = site.str() + "/";
        doc.m_projectPath = (out.path() / "many.qxp").string();
        CQXDocNode* root = doc.GetTree()->GetRoot();
        for (int p = 0; p < 30; ++p) {
            CQXDocNode* page = Add(root, "p" + std::to_string(p) + ".html", 1);
            // The files of a page are added right after it, so the order of creation differs from
            // the level order in which the parts are written.
            for (int f = 0; f < 60; ++f) Add(page, "d" + std::to_string(p) + "/f" + std::to_string(f) + ".png", 2);
        }
    }
    CQXDocNode* Add(CQXDocNode* parent, const std::string& name, int group) {
        CQXDocNode* n = doc.AddNodeWithUrl(parent, true, QX_NODE_FILE, "http://many.example/" + name);
        const fs::path local = site.path() / name;
        // Size and content depend only on the length of the name: "p0.html" has 7 characters and
        // gets 7 * 37 = 259 bytes. Files with names of equal length are identical, so parts are
        // told apart by their paths.
        qxtest::WriteFile(local, RandomBytes(name.size() * 37, static_cast<unsigned>(name.size())));
        n->SetLocalPath(local.string());
        n->typeGroup = group;
        return n;
    }
    int Export(QXExportProgress* progress) {
        QXExportJob job = doc.GetExportChoices();
        job.type = QX_EXPORT_MHT;
        job.target = out.str();
        return doc.RunExport(job, progress, doc.CountExportTotal());
    }
    // Only exports are written to out, so a count of 0 means that no finished or partial file
    // remained.
    size_t FilesInOut() { return std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()); }

    qxtest::TempDir site, out;
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped{&frame};
    CQXDoc doc;
};

// Parts follow the walk's level order (pages before the files below them)
// and every part decodes to its file.
TEST_F(ManyFiles, MhtPartsKeepTheWalksOrder) {
    ASSERT_EQ(Export(nullptr), 1);
    std::vector<std::string> expected;
    // The argument true selects the level order. Building the list with the same walk lets the
    // comparison below check the order as well as the contents.
    CQXDocTree::ForEachNode(doc.GetTree()->GetRoot(), true, [&](CQXDocNode* n, int) {
        if (n->HasLocalPath()) expected.push_back("OK " + n->GetLocalPath() + " " +
                                                  std::to_string(fs::file_size(n->GetLocalPath())));
        return true;
    });
    // 30 pages with 60 files each, counting the page itself: 30 * 61 = 1830. The root has no file.
    ASSERT_EQ(expected.size(), 30u * 61u);
    EXPECT_EQ(Lines(RunTool({"python3", Checker(), "mht", out.str() + "/many.mht"})), expected);
}

// A file that exists but cannot be opened, deep in the walk, fails the
// export; so does Stop. Neither leaves a file behind.
TEST_F(ManyFiles, UnopenableFileOrStopLeavesNoFile) {
    const fs::path loop = site.path() / "d29/f30.png";
    fs::remove(loop);
    // A link that points to itself exists as a directory entry, but opening it fails for every
    // user, including root, whom cleared permission bits would not stop.
    fs::create_symlink(loop, loop);
    EXPECT_EQ(Export(nullptr), 0);
    EXPECT_EQ(FilesInOut(), 0u);
    fs::remove(loop);

    auto channel = std::make_shared<ProgressChannel>();
    // Steps 1 to 1000 are answered with 1 and step 1001 with 0. The count of 1001 below shows that
    // no further step was sent after that.
    channel->stopAfter = 1000;
    // Holds a plain pointer to the channel, which has to outlive it.
    QXExportProgress progress(&doc, channel.get());
    EXPECT_EQ(Export(&progress), 0);
    EXPECT_TRUE(progress.WasStopped());
    EXPECT_EQ(channel->steps, 1001);
    EXPECT_EQ(FilesInOut(), 0u);
}

TEST_F(ExportSite, ExportFileNamesFollowTheProject) {
    EXPECT_EQ(doc.GetExportFileName(QX_EXPORT_CSV, false), "news.txt");
    // With true the result is a full path beside the project file; with false it is the bare name.
    EXPECT_EQ(doc.GetExportFileName(QX_EXPORT_ZIP, true), work.str() + "/news.zip");
    EXPECT_EQ(doc.GetExportFileName(QX_EXPORT_COPY, false), "news");
    doc.m_projectPath.clear();
    // Without a project path only the extension is left.
    EXPECT_EQ(doc.GetExportFileName(QX_EXPORT_MHT, false), ".mht");
}

} // namespace

TEST(Base64, MatchesPythonOnRandomData) {
    qxtest::TempDir dir;
    // The sizes lie around the two limits of the encoding: 3 bytes make one group, and 57 bytes
    // make one line of 76 characters (57 / 3 * 4). Size 0 must give an empty text.
    const std::vector<size_t> sizes = {0, 1, 2, 3, 56, 57, 58, 1000, 57 * 3 + 1, 100003};
    std::vector<std::string> args = {"python3", Checker(), "base64"};
    for (size_t n : sizes) {
        args.push_back((dir.path() / std::to_string(n)).string());
        qxtest::WriteFile(args.back(), RandomBytes(n, unsigned(n) + 7));
    }
    const std::string all = RunTool(args);
    size_t at = 0;
    for (size_t n : sizes) {
        // The checker ends each result with "|", a character that Base64 does not use; line breaks
        // could not separate the results because they occur inside them.
        const size_t end = all.find('|', at);
        ASSERT_NE(end, std::string::npos);
        const std::string expected = all.substr(at, end - at);
        at = end + 1;
        const std::string data = RandomBytes(n, unsigned(n) + 7);
        CQXBase64 enc;
        EXPECT_EQ(enc.EncodeToText(data.data(), data.size()), expected) << n;
        // Piece by piece, pieces a multiple of 57 bytes.
        std::string pieces;
        // Each piece is 228 bytes, exactly four full lines, so only the last can end in a short
        // line or padding. Another piece size would put line ends in the wrong places.
        for (size_t from = 0; from < n; from += 57 * 4)
            CQXBase64::AppendLines(reinterpret_cast<const std::uint8_t*>(data.data()) + from,
                                   std::min<size_t>(57 * 4, n - from), from == 0, pieces);
        EXPECT_EQ(pieces, expected) << n;
    }
}

TEST(ExportTexts, EscapesQuotesAndTypes) {
    // Every ampersand is escaped, even in text that looks escaped already, so "&amp;" becomes
    // "&amp;amp;".
    EXPECT_EQ(CQXExport::EscapeXml("a&b'c\"d>e<f&amp;"), "a&amp;b&apos;c&quot;d&gt;e&lt;f&amp;amp;");
    EXPECT_EQ(CQXExport::QuoteCsvField("a,b", ','), "\"a,b\"");
    // Quotes alone do not cause quoting. Only when the field is quoted for another reason, such as
    // the delimiter in the next check, are its inner quotes doubled.
    EXPECT_EQ(CQXExport::QuoteCsvField("say \"hi\"", ','), "say \"hi\"");
    EXPECT_EQ(CQXExport::QuoteCsvField("x,\"y\"", ','), "\"x,\"\"y\"\"\"");
    struct Cell { const char* value; const char* written; };
    // A field whose first character after any white space is =, +, - or @ gets a leading
    // apostrophe, and so does one that starts with a tab or carriage return, even before plain
    // text. Fields with line breaks are also quoted. Blanks alone, or such a sign further inside
    // as in "a=1", change nothing.
    const Cell cells[] = {
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {" =1+1", "' =1+1"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},
        {"\n@x", "\"'\n@x\""},
        {"\tplain", "'\tplain"},
        {"\rplain", "\"'\rplain\""},
        {"  ", "  "},
        {"a=1", "a=1"},
        {"http://h/a-b", "http://h/a-b"},
        {"", ""},
        {"=a,b", "\"'=a,b\""},
    };
    for (const Cell& c : cells) EXPECT_EQ(CQXExport::QuoteCsvField(c.value, ','), c.written) << c.value;
    EXPECT_EQ(CQXExport::GetContentType(2, "/a/b.JPG"), "image/jpeg");
    // The dot belongs to the folder name, so the file counts as having no extension and gets the
    // default of its group.
    EXPECT_EQ(CQXExport::GetContentType(2, "/a.b/noext"), "image/gif");
    // The group decides before the extension does: group 4 has no type, although the name ends in
    // .htm.
    EXPECT_EQ(CQXExport::GetContentType(4, "/a.htm"), "");
    EXPECT_EQ(CQXExport::GetContentType(256, "/a.zip"), "application/x-zip-compressed");
    ::setenv("TZ", "UTC-1", 1);
    ::tzset();
    // In TZ the sign is reversed: "UTC-1" is one hour ahead of UTC. The time value is 09:05:03
    // UTC, so it is written as 10:05:03.
    EXPECT_EQ(CQXExport::MhtDateText(1678007103), "Sun, 5 Mar 2023 10:05:03 0100");
    ::setenv("TZ", "UTC+5", 1);
    ::tzset();
    // Five hours behind UTC gives 4:05:03, and the hour is written without a leading zero.
    EXPECT_EQ(CQXExport::MhtDateText(1678007103), "Sun, 5 Mar 2023 4:05:03 -0500");
    ::unsetenv("TZ");
    ::tzset();
}
