// Settings and file-type operations that need a whole document.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Gives each test a fresh document and a frame channel that records the messages posted to it.
// Tests change settings through Change() and then count messages to see which parts of the window
// were told to update.
class SettingsApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = std::make_unique<CQXDoc>();
        ASSERT_TRUE(doc->EnsureRootNode());
        doc->SetProjectOpen(1);
        // Cleared after the set-up calls, and the messages after that, so that what a test sees
        // comes from its own change.
        doc->SetModified(0);
        frame.Clear();
    }
    void TearDown() override
    {
        // Cleared whatever the test left behind, so the document isn't destroyed while marked as
        // running.
        doc->m_running.store(0);
        doc.reset();
    }

    // Counts since the last frame.Clear(), so a test with several changes has to clear in between.
    int Count(unsigned msg) const
    {
        auto m = frame.Messages();
        return int(std::count(m.begin(), m.end(), msg));
    }

    // Applies a change the way the dialogs do: copy, edit the live record,
    // compare, apply.
    template <class F>
    void Change(F edit)
    {
        QXProjectSettings before;
        before = doc->m_settings;
        edit(doc->m_settings);
        // An edit that happens to match the current value would test nothing, so it stops here. A
        // fatal failure leaves Change() only; the calling test goes on.
        ASSERT_FALSE(CQXDoc::AreSettingsEqual(&before, &doc->m_settings));
        // The live record already holds the new values. The call works out what to update from the
        // old copy.
        EXPECT_EQ(doc->ApplySettingsChange(&before, &doc->m_settings), 1);
        CQXDoc::ClearSettingsLists(before);
    }

    // Declared ahead of scopedFrame, which holds its address: members are destroyed in reverse
    // order, so the channel outlives its registration.
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scopedFrame{&frame};
    std::unique_ptr<CQXDoc> doc;
};

} // namespace

TEST_F(SettingsApply, TitleChangeRenamesRootAndWindowOnly)
{
    Change([](QXProjectSettings& s) { s.title = "My Site"; });
    EXPECT_EQ(doc->GetTree()->GetRoot()->GetTitle(), "My Site");
    EXPECT_EQ(Count(WM_QX_WINDOW_TITLE), 1);
    EXPECT_EQ(Count(WM_QX_TREE_REBUILD), 0);
    EXPECT_TRUE(doc->IsProjectModified());
}

TEST_F(SettingsApply, TreeDisplayChangesRebuildTheTree)
{
    Change([](QXProjectSettings& s) { s.treeLimit = 50; });
    EXPECT_EQ(Count(WM_QX_TREE_REBUILD), 1);
    EXPECT_EQ(Count(WM_QX_WINDOW_TITLE), 0);

    frame.Clear();
    // The number of connections has no effect on how the tree looks, so no rebuild is asked for.
    Change([](QXProjectSettings& s) { s.connections = 9; });
    EXPECT_EQ(Count(WM_QX_TREE_REBUILD), 0);
    EXPECT_TRUE(doc->IsProjectModified());
}

TEST_F(SettingsApply, DuringARunTimeLimitAndUrlIndexFollow)
{
    // Only the flag is set and no worker starts, which is enough for ApplySettingsChange() to
    // treat the document as running.
    doc->m_running.store(1);
    Change([](QXProjectSettings& s) { s.timeLimit = 7; });
    // The setting is in minutes and the run's limit in seconds: 7 times 60 is 420.
    EXPECT_EQ(doc->m_timeLimitSeconds.load(), 420);

    Change([](QXProjectSettings& s) { s.fastParsing = 0; });
    EXPECT_FALSE(doc->HasUrlIndex());
    Change([](QXProjectSettings& s) { s.fastParsing = 1; });
    EXPECT_TRUE(doc->HasUrlIndex());
    Change([](QXProjectSettings& s) { s.fastParsing = 0; });
    EXPECT_FALSE(doc->HasUrlIndex());

    // Not running: the run's limit is left alone.
    doc->m_running.store(0);
    // Applied to the run, this would give 60.
    Change([](QXProjectSettings& s) { s.timeLimit = 1; });
    EXPECT_EQ(doc->m_timeLimitSeconds.load(), 420);
}

TEST_F(SettingsApply, GroupThroughTheOpenProject)
{
    // The two lookups below take no document and depend on this one being current.
    ASSERT_EQ(GetCurrentDoc(), doc.get());
    int enabled = -1;
    // The extension matches in capitals too. The flag starts at -1, so reading 1 proves it was
    // written.
    EXPECT_EQ(GetFileTypeGroupOf("a/b/c.JPEG", &enabled), QX_FT_IMAGE);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(GetUrlTypeGroup("http://a.com/x.zip"), QX_FT_ARCHIVE);
}

TEST_F(SettingsApply, SizeLimitsPerTypeAndProject)
{
    // The returned pointer leads into the live list, so the limits set through it take effect at
    // once.
    QXFileTypeEntry* gif = CQXDoc::FindListEntry(*doc->m_settings.GetFileTypeList(QX_FT_IMAGE),
                                                 QXFileTypeEntry::Make("gif"), false);
    ASSERT_NE(gif, nullptr);
    gif->maxLimitOn = 1;
    gif->maxSize = 100 * 1024;
    doc->m_settings.largestFileOn = 1;
    doc->m_settings.largestFile = 1024 * 1024;

    int applied = -1;
    // 200 KB is over the 100 KB set for gif. The png entry has no limit of its own, so it passes
    // and the flag reads 0, though the project limit is on; that limit is checked separately by
    // IsBelowMaxFileSize().
    EXPECT_FALSE(doc->CheckSizeLimitsByType(200 * 1024, "http://a.com/i/big.gif", false, &applied));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(doc->CheckSizeLimitsByType(200 * 1024, "http://a.com/i/big.png", false, &applied));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(doc->IsBelowMaxFileSize(200 * 1024));
    EXPECT_FALSE(doc->IsBelowMaxFileSize(2 * 1024 * 1024));
    // An address with no extension, or with one that no list holds, passes.
    EXPECT_TRUE(doc->CheckSizeLimitsByType(5, "http://a.com/readme", true, &applied));
    EXPECT_TRUE(doc->CheckSizeLimitsByType(5, "http://a.com/x.unknown", true, &applied));

    doc->m_settings.smallestFileOn = 1;
    doc->m_settings.smallestFile = 10;
    // The minimum itself is allowed: 9 fails and 10 passes.
    EXPECT_FALSE(doc->IsAboveMinFileSize(9));
    EXPECT_TRUE(doc->IsAboveMinFileSize(10));
    doc->m_settings.smallestFileOn = 0;
    // With the switch off, the stored minimum of 10 is ignored.
    EXPECT_TRUE(doc->IsAboveMinFileSize(0));
}

TEST(NodeKinds, KindFollowsGroupHintAndExtension)
{
    struct Case {
        int group;
        const char* url;
        int hint;
        int kind;
    };
    // The group alone doesn't decide: in group 2 an svg becomes a page and a png a file. For an
    // address without a telling extension in group 128, the hint makes it a page. The first
    // element names Case to give the braced list its type.
    for (Case c : {Case{128, "http://a.com/world.wrz", 0, QX_NODE_PAGE},
                   {128, "http://a.com/letter.doc", 0, QX_NODE_FILE},
                   {128, "http://a.com/get?id=1", 2, QX_NODE_PAGE},   // VRML hint
                   {128, "http://a.com/get?id=1", 1, QX_NODE_PAGE},   // PDF hint
                   {32, "http://a.com/anything", 0, QX_NODE_PAGE},
                   {1, "http://a.com/", 0, QX_NODE_PAGE},
                   {2, "http://a.com/logo.SVG", 0, QX_NODE_PAGE},
                   {2, "http://a.com/logo.png", 0, QX_NODE_FILE},
                   {8, "http://a.com/list.m3u", 0, QX_NODE_PAGE},
                   {16, "http://a.com/clip.flv", 0, QX_NODE_PAGE},
                   {16, "http://a.com/clip.avi", 0, QX_NODE_FILE},
                   {64, "http://a.com/intro.swf", 0, QX_NODE_PAGE},
                   {256, "http://a.com/a.pdf", 0, QX_NODE_FILE}}) {   // wrong group
        CQXDocNode node;
        node.SetUrl(c.url);
        node.parseHint = static_cast<std::uint16_t>(c.hint);
        ASSERT_TRUE(CQXDoc::SetNodeKindForType(c.group, &node));
        EXPECT_EQ(node.kind, c.kind) << c.group << " " << c.url;
    }
    // A null node is refused, not dereferenced.
    EXPECT_FALSE(CQXDoc::SetNodeKindForType(1, nullptr));
}
