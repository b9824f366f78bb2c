// The print document of a site or folder: one table row per page, links
// made absolute, page breaks, pages with frames left out, Stop.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "offline/ConvertLinksUi.h"
#include "offline/PrintDocument.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A progress dialog answering Stop after a number of steps.
class StepChannel final : public QXFrameChannel {
public:
    using QXFrameChannel::Post;
    using QXFrameChannel::Send;
    // Posted messages are accepted and dropped. Only the sent ones carry an answer back to the
    // print job.
    bool Post(unsigned, std::uintptr_t, std::intptr_t, std::unique_ptr<QXFramePayload>) override { return true; }
    // An answer of 0 to a step means Stop. With stopAfter at 1, the first step gets 1 and the
    // second gets 0. Other messages are answered with 1.
    std::intptr_t Send(unsigned msg, std::uintptr_t, std::intptr_t, const QXFramePayload*) override {
        if (msg == WM_QX_PROGRESS_CLOSE) closed = true;
        if (msg != WM_QX_PROGRESS_STEP) return 1;
        return ++steps > stopAfter ? 0 : 1;
    }
    // Atomic, so that a job on another thread can update them while the test reads them.
    std::atomic<int> steps{0};
    std::atomic<bool> closed{false};
    int stopAfter = 1 << 30;
};

// The search moves on by one character after a hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A small site whose index page has an image and three pages as children, one of them with a
// frame. The order in which they are added is the order expected in the printed text.
class PrintDocument : public ::testing::Test {
protected:
    void SetUp() override {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        folder = dir.str() + "/";
        doc.m_settings.downloadFolder = folder;
        doc.SetCurrentFolder(folder);
        // Only the project's start address: a print needs no run before it.
        doc.m_settings.startUrls[0] = "http://h.example/docs/index.htm";
        doc.m_settings.startUrlCount = 1;
        ASSERT_TRUE(doc.EnsureRootNode());
        // This is the index page, one level below the tree's own root. It is the usual starting
        // node for a print.
        root = Add(doc.GetTree()->GetRoot(), "index.htm", "<html><body>Home <img src=\"img/p.gif\">"
                                                           "<a href=\"a.htm\">a</a></body></html>",
                   QX_NODE_PAGE, QX_FT_HTML);
        Add(root, "img/p.gif", "GIF89a", QX_NODE_FILE, QX_FT_IMAGE);
        Add(root, "a.htm", "<html><body>Page A</body></html>", QX_NODE_PAGE, QX_FT_HTML);
        Add(root, "framed.htm", "<html><body><iframe src=\"a.htm\"></iframe></body></html>", QX_NODE_PAGE,
            QX_FT_HTML);
        Add(root, "b.htm", "<html><body>Page B</body></html>", QX_NODE_PAGE, QX_FT_HTML);
    }
    // Keeps node and disk in step: the address, the local path and the file written all come from
    // the same name, and the group decides whether the node is treated as a page to print.
    CQXDocNode* Add(CQXDocNode* parent, const std::string& name, const std::string& text, int kind, int group) {
        CQXDocNode* n = doc.AddNodeWithUrl(parent, true, kind, "http://h.example/docs/" + name);
        n->SetLocalPath(folder + name);
        n->typeGroup = static_cast<std::uint16_t>(group);
        qxtest::WriteFile(folder + name, text);
        return n;
    }
    // Runs a print job to its end; the document's text, or "" when none.
    std::string Print(CQXDocNode* start, const std::shared_ptr<StepChannel>& dialog, std::string* pathOut = nullptr) {
        // The channel has to be in place before the job starts and stay until it has ended,
        // because the finished document is announced through it.
        QXRecordingFrameChannel frame;
        QXScopedMainFrame scoped(&frame);
        std::string path;
        EXPECT_TRUE(doc.PrintPages(start, path, dialog));
        doc.WaitForPrint();
        if (pathOut) *pathOut = path;
        // The text is returned only if a ready message was posted with the very path that
        // PrintPages gave. A stopped job therefore yields an empty string.
        for (const QXFrameRecord& r : frame.Records())
            if (r.msg == QX_PRINT_READY_MSG && r.posted && r.PayloadAs<std::string>() &&
                *r.PayloadAs<std::string>() == path)
                return qxtest::ReadFile(path);
        return {};
    }
    qxtest::TempDir dir;
    std::string folder;
    CQXDoc doc;
    CQXDocNode* root = nullptr;
};

TEST_F(PrintDocument, HoldsEachPageOnceWithPageBreaksAndLocalLinks) {
    doc.m_settings.externalPrinting = 0;
    auto dialog = std::make_shared<StepChannel>();
    std::string path;
    const std::string text = Print(root, dialog, &path);
    ASSERT_FALSE(text.empty());
    // A private file of its own, made for this job.
    EXPECT_EQ(path.rfind(GetPrivateTempFolder(), 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), ".htm");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file, which holds the text of the printed pages.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(text.rfind("<HTML>\r\n<TABLE>\r\n", 0), 0u);
    // The closing text is 17 characters: 8 for the table tag, 2 for the line end and 7 for the
    // last tag.
    EXPECT_EQ(text.substr(text.size() - 17), "</TABLE>\r\n</HTML>");
    EXPECT_EQ(text.find("<BODY"), std::string::npos);
    // The framed page is left out; four HTML nodes were stepped.
    EXPECT_EQ(dialog->steps.load(), 4);
    EXPECT_TRUE(dialog->closed.load());
    EXPECT_EQ(Count(text, "<TR>"), 3u);
    EXPECT_EQ(text.find("iframe"), std::string::npos);
    EXPECT_EQ(Count(text, "P.page { page-break-before: always }"), 1u);
    // Three rows need two breaks, since the first page starts on a fresh sheet. The framed page
    // adds neither a row nor a break.
    EXPECT_EQ(Count(text, "<P CLASS=page>"), 2u);
    EXPECT_LT(text.find("<STYLE>"), text.find("Home"));
    EXPECT_LT(text.find("Home"), text.find("Page A"));
    EXPECT_LT(text.find("Page A"), text.find("Page B"));
    // The document lies in the temporary folder, so a relative link would no longer lead to the
    // site's files.
    EXPECT_NE(text.find("src=\"file://" + folder + "img/p.gif\""), std::string::npos);
    EXPECT_NE(text.find("href=\"file://" + folder + "a.htm\""), std::string::npos);
    ::unlink(path.c_str());
}

TEST_F(PrintDocument, ExternalBrowserLineAndNoBreaksWhenOff) {
    doc.m_settings.pageBreak = 0;
    doc.m_settings.externalPrinting = 1;
    // No dialog is passed, so the job must also run to its end without anyone to report steps to.
    const std::string text = Print(root, nullptr);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("<HTML>\r\n<BODY onload=\"window.print();\">\r\n</BODY>\r\n<TABLE>\r\n", 0), 0u);
    EXPECT_EQ(text.find("page-break"), std::string::npos);
    EXPECT_EQ(text.find("<P CLASS=page>"), std::string::npos);
}

// The style sheet comes first among the HTML nodes but gives no row. The page after it is treated
// as a later one: it gets the break paragraph, but no style block goes before it.
TEST_F(PrintDocument, StyleSheetFirstInTheHtmlGroupGivesNoStyleBlock) {
    CQXDocNode* folderNode = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE,
                                                "http://h.example/docs/s/");
    folderNode->typeGroup = 0;
    Add(folderNode, "s/look.css", "body {}", QX_NODE_FILE, QX_FT_HTML);
    Add(folderNode, "s/one.htm", "<p>one</p>", QX_NODE_PAGE, QX_FT_HTML);
    const std::string text = Print(folderNode, nullptr);
    EXPECT_EQ(Count(text, "<TR>"), 1u);
    EXPECT_EQ(text.find("<STYLE>"), std::string::npos);
    EXPECT_EQ(Count(text, "<P CLASS=page>"), 1u);
}

TEST_F(PrintDocument, StopPostsNothingAndLeavesNoFile) {
    auto dialog = std::make_shared<StepChannel>();
    // The first page is accepted and the second step is answered with Stop, so the job ends when
    // it is already under way.
    dialog->stopAfter = 1;
    std::string path;
    EXPECT_EQ(Print(root, dialog, &path), "");
    EXPECT_TRUE(dialog->closed.load());
    // The path was handed out when the job started, but no file may exist under it after a stop.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_FALSE(doc.IsPrinting());
}

}  // namespace

// A project saved and opened again prints its pages with their images and
// links, though nothing ran since it was opened.
TEST_F(PrintDocument, PrintsRightAfterTheProjectIsOpened) {
    // The project is saved beside the pages, and the temporary folder outlives both documents, so
    // the stored local paths still lead to files.
    const std::string project = dir.str() + "/site.qxp";
    ASSERT_TRUE(doc.SaveProjectFile(project));
    CQXDoc opened;
    ASSERT_TRUE(opened.OpenProjectByPath(project, false));
    EXPECT_EQ(opened.GetCurrentStartUrl(), "http://h.example/docs/index.htm");
    // The start address is known but the base address is still empty, so the links below have to
    // be resolved without it.
    EXPECT_TRUE(opened.GetBaseUrl().empty());
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scoped(&frame);
    std::string path;
    // The first child of the tree's root is the index page that the fixture added. The helper
    // Print is not used because it works on the fixture's own document.
    ASSERT_TRUE(opened.PrintPages(opened.GetTree()->GetRoot()->GetFirstChild(), path, nullptr));
    opened.WaitForPrint();
    const std::string text = qxtest::ReadFile(path);
    EXPECT_NE(text.find("src=\"file://" + folder + "img/p.gif\""), std::string::npos) << text;
    EXPECT_NE(text.find("href=\"file://" + folder + "a.htm\""), std::string::npos) << text;
    ::unlink(path.c_str());
}
