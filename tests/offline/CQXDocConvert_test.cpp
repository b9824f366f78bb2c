/*
 * Builds a small document tree whose saved files contain absolute links, runs the conversion over
 * it and compares the files afterwards to see which were rewritten to local names. ConvertRun
 * fills the tree and both folders before each test; the tests then call ConvertLinks directly or,
 * for the command, go through StartConvertLinks with TestUi standing in for the dialogs. Progress
 * channels record the run's messages, and their replies can end it. Node status, queue state,
 * local path and the chosen branch decide what happens to a file.
 */
#include "offline/ConvertLinksUi.h"
#include "offline/OfflineRewriter.h"

#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/QXMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

const char* const kLinkToA = "<a href=\"http://h.example/docs/a.htm\">A</a>\n";
const char* const kConverted = "<a href=\"a.htm\">A</a>\n";
const char* const kLinkToC = "<a href=\"http://h.example/docs/sub/c.htm\">C</a>\n";

// Answers the dialogs as told and hands out a recording progress dialog.
class TestUi : public QXConvertLinksUi {
public:
    int answer = -1;
    // Starts at a value the test does not expect, so finding 0 later proves that the question was
    // really asked.
    int askedWith = -99;
    std::shared_ptr<QXRecordingFrameChannel> progress = std::make_shared<QXRecordingFrameChannel>();
    // Atomic, so the count holds whichever thread makes the calls.
    std::atomic<int> enabledCalls{0};
    int AskConvertType(int newOnly) override
    {
        askedWith = newOnly;
        return answer;
    }
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string&, int, int upper) override
    {
        range = upper;
        return progress;
    }
    void SetMainWindowEnabled(bool) override { ++enabledCalls; }
    void SetWaitCursor(bool) override {}
    void ExitAfterConversion(bool) override {}
    int range = -1;
};

class ConvertRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        // The slash at the end is needed because file names are appended directly, as in folder +
        // "index.htm".
        folder = dir.str() + "/";
        doc.m_settings.downloadFolder = folder;
        doc.m_settings.linkConversion = 1;
        doc.m_settings.startUrls[0] = "http://h.example/docs/index.htm";
        doc.m_settings.startUrls[1] = "http://h.example/docs/sub/b.htm";
        doc.m_settings.startUrlCount = 2;
        doc.m_settings.singleSite = 0;
        ASSERT_TRUE(doc.EnsureRootNode());
        CQXDocNode* root = doc.GetTree()->GetRoot();
        index = Add(root, "http://h.example/docs/index.htm", "index.htm", 1, kLinkToA);
        css = Add(index, "http://h.example/docs/s.css", "s.css", 1, "body { background: url(img/p.gif) }\n");
        Add(index, "http://h.example/docs/a.htm", "a.htm", 1, "x");
        waiting = Add(index, "http://h.example/docs/w.htm", "w.htm", 1, kLinkToA);
        // Add has already written the file and marked it for conversion, so the status alone keeps
        // w.htm from being rewritten.
        waiting->SetStatus(QX_STATUS_WAITING);
        // The second start address's files lie below its own folder.
        second = Add(root, "http://h.example/docs/sub/b.htm", "b.htm", 1, kLinkToC);
        Add(second, "http://h.example/docs/sub/c.htm", "c.htm", 1, "x");
        // A path read from a damaged project file that points elsewhere.
        outside = Add(index, "http://h.example/docs/o.htm", "", 1, kLinkToA);
        outside->SetLocalPath(outsideDir.str() + "/o.htm");
        qxtest::WriteFile(outsideDir.str() + "/o.htm", kLinkToA);
    }
    // An empty file name leaves the node without a local path or file, and the caller sets both
    // itself. Nodes start as downloaded and due for conversion, so SetUp changes only what should
    // differ.
    CQXDocNode* Add(CQXDocNode* parent, const char* url, const char* file, int group, const char* text)
    {
        CQXDocNode* n = doc.AddNodeWithUrl(parent, true, QX_NODE_PAGE, url);
        n->typeGroup = static_cast<std::uint16_t>(group);
        n->SetStatus(QX_STATUS_DOWNLOADED);
        n->SetQueueState(QX_QUEUE_NEEDS_CONVERSION);
        if (*file) {
            n->SetLocalPath(folder + file);
            qxtest::WriteFile(folder + file, text);
        }
        return n;
    }
    // Declared before doc, so the document is destroyed while its folders still exist.
    qxtest::TempDir dir, outsideDir;
    std::string folder;
    CQXDoc doc;
    CQXDocNode *index = nullptr, *css = nullptr, *waiting = nullptr, *second = nullptr, *outside = nullptr;
};

TEST_F(ConvertRun, ConvertsDownloadedFilesOfEveryStartAddress)
{
    QXRecordingFrameChannel progress;
    ASSERT_TRUE(doc.ConvertLinks(false, &progress, nullptr));
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kConverted);
    EXPECT_EQ(qxtest::ReadFile(folder + "b.htm"), "<a href=\"c.htm\">C</a>\n");
    // Not downloaded, or outside the download folder: untouched.
    EXPECT_EQ(qxtest::ReadFile(folder + "w.htm"), kLinkToA);
    EXPECT_EQ(qxtest::ReadFile(outsideDir.str() + "/o.htm"), kLinkToA);
    // Every visited node is taken, one step each.
    for (CQXDocNode* n = index; n; n = CQXDocTree::NextPreOrder(n, index))
        EXPECT_EQ(n->GetQueueState(), QX_QUEUE_CONVERTED);
    // Seven messages stand for index.htm with its four children and b.htm with its one; the root
    // gets no step.
    EXPECT_EQ(progress.Messages().size(), 7u);
    EXPECT_FALSE(doc.IsConvertingLinks());
    EXPECT_EQ(doc.m_startUrlIndex.load(), 0);
}

TEST_F(ConvertRun, NewFilesOnlyConvertsWhatDownloadsMarked)
{
    // The first run moves index.htm from needing conversion to converted. Putting the old text
    // back does not mark the node again, so the second run leaves the link alone; with the option
    // off, the third rewrites it regardless.
    doc.SetConvertNewFilesOnly(1);
    ASSERT_TRUE(doc.ConvertLinks(false, nullptr, nullptr));
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kConverted);
    qxtest::WriteFile(folder + "index.htm", kLinkToA);
    ASSERT_TRUE(doc.ConvertLinks(false, nullptr, nullptr));
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kLinkToA);
    doc.SetConvertNewFilesOnly(0);
    ASSERT_TRUE(doc.ConvertLinks(false, nullptr, nullptr));
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kConverted);
}

TEST_F(ConvertRun, StopEndsTheRunBetweenFiles)
{
    QXRecordingFrameChannel progress;
    // A reply of 0 asks the run to stop. index.htm is still finished, b.htm is not reached, and
    // the call returns true all the same.
    progress.SetReply([](const QXFrameRecord&) { return std::intptr_t(0); });
    ASSERT_TRUE(doc.ConvertLinks(false, &progress, nullptr));
    EXPECT_EQ(progress.Messages().size(), 1u);
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kConverted);
    EXPECT_EQ(qxtest::ReadFile(folder + "b.htm"), kLinkToC);

    // A status-line run ends when Stop clears the converting flag.
    qxtest::WriteFile(folder + "index.htm", kLinkToA);
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scoped(&frame);
    frame.SetReply([&](const QXFrameRecord&) {
        // The reply stays 1, so it is the cleared flag that ends this run. A single status message
        // shows that no further step followed.
        doc.m_convertingLinks.store(0);
        return std::intptr_t(1);
    });
    ASSERT_TRUE(doc.ConvertLinks(true, nullptr, nullptr));
    EXPECT_EQ(frame.Messages(), std::vector<unsigned>{WM_QX_DOWNLOAD_STATUS});
}

TEST_F(ConvertRun, BranchUsesItsStartAddressFolder)
{
    // Passing a node limits the run to its branch, which is why index.htm keeps its absolute link.
    ASSERT_TRUE(doc.ConvertLinks(false, nullptr, second));
    EXPECT_EQ(qxtest::ReadFile(folder + "b.htm"), "<a href=\"c.htm\">C</a>\n");
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kLinkToA);
}

TEST_F(ConvertRun, CommandAsksThenRunsOnItsThread)
{
    TestUi ui;
    SetConvertLinksUi(&ui);
    doc.m_settings.linkConversion = 0;
    doc.SetModified(0);
    // Cancel: no thread, no change.
    EXPECT_FALSE(doc.StartConvertLinks(nullptr));
    EXPECT_EQ(ui.askedWith, 0);
    // Still at its initial -1, so OpenProgress was not called for the cancelled command.
    EXPECT_EQ(ui.range, -1);
    EXPECT_FALSE(doc.IsProjectModified());

    ui.answer = 0;
    ASSERT_TRUE(doc.StartConvertLinks(nullptr));
    doc.WaitForConvertLinks();
    // Taken out only after the wait, because ui is a local object that the running conversion
    // uses.
    SetConvertLinksUi(nullptr);
    EXPECT_EQ(ui.range, 8);  // the nodes of the branch, root included
    EXPECT_EQ(qxtest::ReadFile(folder + "index.htm"), kConverted);
    EXPECT_EQ(doc.GetLinkConversion(), 0);
    EXPECT_TRUE(doc.IsProjectModified());
    EXPECT_EQ(ui.enabledCalls.load(), 2);
    ASSERT_FALSE(ui.progress->Messages().empty());
    EXPECT_EQ(ui.progress->Messages().back(), WM_QX_PROGRESS_CLOSE);
}

} // namespace
