// Pages browsed in the Browser tab recorded into the open project: the page
// and the frames, images, style sheets and scripts it needs, from nginx on
// 127.0.0.1, with at most ten link extractions per page.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;
namespace fs = std::filesystem;

namespace {

// Records pages from a small nginx site through CQXDoc::RecordBrowsedPage and checks the outcome
// from two sides: the document's nodes with their files in the copy folder, and the requests in
// nginx's access log. A test first writes its site files, then calls Start, which brings up the
// server and opens the project, and then records. Counting requests shows what the files can't:
// that something was left alone or not fetched twice.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on behind each match, so matches don't overlap. The part must not be empty,
    // or the position would never move.
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

class PageRecording : public ::testing::Test {
protected:
    void Start()
    {
        // The log lies outside the site folder, and its path has to be known before the server is
        // built, as it goes into the configuration.
        log = logs.str() + "/access.log";
        nginx = std::make_unique<qxtest::NginxServer>(site.str(), "user", "secret",
                                                      "    access_log " + log + ";\n");
        ASSERT_TRUE(nginx->ok()) << nginx->error();
        doc.m_settings.downloadFolder = copy.str();
        doc.SetProjectOpen(1);
    }
    CQXDocNode* Node(const std::string& path) { return doc.FindNodeByUrl(nginx->Url(path), true, true, false); }
    bool Saved(const std::string& path)
    {
        // The node may be null, so it is tested first. Comparing bytes with the site's file also
        // catches a cut or altered copy, which the status alone would not show.
        CQXDocNode* n = Node(path);
        return n && n->GetStatus() == QX_STATUS_DOWNLOADED && fs::exists(n->GetLocalPath()) &&
               ReadFile(n->GetLocalPath()) == ReadFile(site.str() + path);
    }
    // The space after the path ends it in the request line, so a longer address that begins the
    // same is not counted. Repeated and unchanged answers count too, as the status is not looked
    // at.
    int Requests(const std::string& path) { return Count(nginx->AccessLog(log), "GET " + path + " "); }

    // Members are destroyed in reverse order: the document goes first, then the prompts, then
    // nginx, and only then the folders the server works in.
    TempDir site, copy, logs;
    std::string log;
    std::unique_ptr<qxtest::NginxServer> nginx;
    QXScriptedUiPrompts ui;
    // Holds the address of ui, so ui has to be declared before it.
    QXScopedUiPrompts scope{&ui};
    CQXDoc doc;
};

} // namespace

TEST_F(PageRecording, PageAndItsResourcesBecomeDownloadedNodes)
{
    WriteFile(site.str() + "/rec/page.html",
              "<html><head><link rel=\"stylesheet\" href=\"s.css\"><script src=\"j.js\"></script></head>"
              "<body><img src=\"a.png\"><a href=\"other.html\">o</a></body></html>");
    // bg.png is named only here, so its copy proves that style sheets are searched for links as
    // well.
    WriteFile(site.str() + "/rec/s.css", "body { background: url(bg.png); }");
    WriteFile(site.str() + "/rec/j.js", "var x = 1;");
    WriteFile(site.str() + "/rec/a.png", std::string(300, 'a'));
    WriteFile(site.str() + "/rec/bg.png", std::string(200, 'b'));
    WriteFile(site.str() + "/rec/other.html", "<html><body>other</body></html>");
    Start();

    ASSERT_TRUE(doc.RecordBrowsedPage(nginx->Url("/rec/page.html")));
    for (const char* p : {"/rec/page.html", "/rec/s.css", "/rec/j.js", "/rec/a.png", "/rec/bg.png"})
        EXPECT_TRUE(Saved(p)) << p;
    // A reverse search from position 0 can match only at the very start, so 0 means the path
    // begins with the copy folder.
    for (const std::string& local : {Node("/rec/page.html")->GetLocalPath(), Node("/rec/a.png")->GetLocalPath()})
        EXPECT_EQ(local.rfind(copy.str(), 0), 0u) << local;
    // A linked page that is no frame of this one is left for a download.
    ASSERT_NE(Node("/rec/other.html"), nullptr);
    EXPECT_NE(Node("/rec/other.html")->GetStatus(), QX_STATUS_DOWNLOADED);
    EXPECT_EQ(Requests("/rec/other.html"), 0);
    EXPECT_EQ(Node("/rec/page.html")->size, static_cast<int>(ReadFile(site.str() + "/rec/page.html").size()));
    // No start address was set before, and the recorded page has become the first one.
    EXPECT_EQ(doc.m_settings.startUrls[0], nginx->Url("/rec/page.html"));

    // The same page again: unchanged, its links are not taken again.
    ASSERT_TRUE(doc.RecordBrowsedPage(nginx->Url("/rec/page.html")));
    // The page itself is asked for on each recording; the four resources below stay at one
    // request.
    EXPECT_EQ(Requests("/rec/page.html"), 2);
    for (const char* p : {"/rec/s.css", "/rec/j.js", "/rec/a.png", "/rec/bg.png"})
        EXPECT_EQ(Requests(p), 1) << p;
}

TEST_F(PageRecording, TenExtractionsAtMostPerPage)
{
    std::string page = "<html><head>";
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        page += "<link rel=\"stylesheet\" href=\"s" + n + ".css\">";
        // Each sheet names an image of its own, so a saved b3.png proves that s3.css was read for
        // links.
        WriteFile(site.str() + "/s" + n + ".css", "p { background: url(b" + n + ".png); }");
        WriteFile(site.str() + "/b" + n + ".png", "png" + n);
    }
    WriteFile(site.str() + "/index.html", page + "</head><body></body></html>");
    Start();
    ASSERT_TRUE(doc.RecordBrowsedPage(nginx->Url("/index.html")));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(Saved("/s" + std::to_string(i) + ".css")) << i;
        EXPECT_TRUE(Saved("/b" + std::to_string(i) + ".png")) << i;
    }
    // The tenth extraction's image is copied, then the walk stops.
    for (int i = 10; i < 12; ++i) {
        // s10.css is linked from the page itself, yet it isn't even requested: the limit ends the
        // whole walk, not just the reading of further sheets.
        EXPECT_EQ(Requests("/s" + std::to_string(i) + ".css"), 0) << i;
        EXPECT_EQ(Requests("/b" + std::to_string(i) + ".png"), 0) << i;
    }
}

TEST_F(PageRecording, RefusedWithoutProjectOrWebAddress)
{
    WriteFile(site.str() + "/p.html", "<html></html>");
    Start();
    EXPECT_FALSE(doc.RecordBrowsedPage("file:///etc/passwd"));
    EXPECT_FALSE(doc.RecordBrowsedPage(nginx->Url("/missing.html")));
    // A page the server doesn't have leaves no node behind.
    EXPECT_EQ(Node("/missing.html"), nullptr);

    doc.SetProjectOpen(0);
    // The answer is queued before the call that asks the question.
    ui.PushMessageBoxAnswer(QX_IDNO);
    EXPECT_FALSE(doc.RecordBrowsedPage(nginx->Url("/p.html")));
    // One text in all means that the two refusals above came without a message box.
    ASSERT_EQ(ui.MessageBoxTexts().size(), 1u);
    EXPECT_NE(ui.MessageBoxTexts()[0].find("open existing project or create a new one"), std::string::npos);
    // The page exists on the server, so zero requests show that the refusal comes before any
    // fetch.
    EXPECT_EQ(Requests("/p.html"), 0);
}

// Right after its project is opened (nothing ran yet) a recorded page is
// placed by the project's start folder, as a download would place it.
TEST_F(PageRecording, FreshlyOpenedProjectPlacesPagesByItsStartFolder)
{
    WriteFile(site.str() + "/rec/sub/page.html", "<html><body><img src=\"a.png\"></body></html>");
    WriteFile(site.str() + "/rec/sub/a.png", std::string(300, 'a'));
    Start();
    const std::string project = logs.str() + "/site.qxp";
    {
        CQXDoc saved;
        // This start page is never written to the site; only its folder, /rec/, matters for
        // placing.
        saved.m_settings.startUrls[0] = nginx->Url("/rec/index.html");
        saved.m_settings.startUrlCount = 1;
        saved.m_settings.downloadFolder = copy.str() + "/";
        saved.m_settings.folderLayout = 0;
        ASSERT_TRUE(saved.EnsureRootNode());
        ASSERT_TRUE(saved.SaveProjectFile(project));
    }
    CQXDoc opened;
    ASSERT_TRUE(opened.OpenProjectByPath(project, false));
    ASSERT_TRUE(opened.GetBaseUrl().empty());
    ASSERT_TRUE(opened.RecordBrowsedPage(nginx->Url("/rec/sub/page.html")));
    // The base was empty until the recording, which took it from the start address:
    // /rec/index.html gives /rec/. The rest of the page's address, sub/page.html, is then its path
    // under the copy folder.
    EXPECT_EQ(opened.GetBaseUrl(), nginx->Url("/rec/"));
    CQXDocNode* page = opened.FindNodeByUrl(nginx->Url("/rec/sub/page.html"), true, true, false);
    CQXDocNode* image = opened.FindNodeByUrl(nginx->Url("/rec/sub/a.png"), true, true, false);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(page->GetLocalPath(), copy.str() + "/sub/page.html");
    EXPECT_EQ(image->GetLocalPath(), copy.str() + "/sub/a.png");
    EXPECT_EQ(ReadFile(copy.str() + "/sub/a.png"), std::string(300, 'a'));
}
