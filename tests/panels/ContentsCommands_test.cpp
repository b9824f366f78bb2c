// The contents tree's command rules and the selection toggles, on a
// document without widgets.
#include "ui/QXCommandIds.h"
#include "model/CQXDoc.h"
#include "panels/QXContentsCommands.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentsCommandRules, FollowTheSelectionAndTheRunState)
{
    CQXDoc doc;
    doc.SetProjectOpen(1);
    ASSERT_TRUE(doc.EnsureRootNode());
    QXContentsCommands commands(doc);
    struct Case {
        int id;
        int caretKind;     // 0 none, 4 a site-map folder
        bool several;
        int run;           // 0 idle, 1 downloading, 2 paused
        bool enabled;
    };
    // Neighbouring rows differ in one value to show what decides. Deleting a file is refused while
    // downloading but allowed when paused, whereas selecting for download is refused when paused
    // too. The root cannot be deleted alone, yet does not block the command when several nodes are
    // chosen. Copy and Properties stay available during a run.
    const Case cases[] = {
        {ID_QX_DELETE_NODE, QX_NODE_PAGE, false, 0, true},
        {ID_QX_DELETE_NODE, QX_NODE_ROOT, false, 0, false},
        {ID_QX_DELETE_NODE, QX_NODE_ROOT, true, 0, true},
        {ID_QX_DELETE_NODE, QX_NODE_FILE, false, 1, false},
        {ID_QX_DELETE_NODE, QX_NODE_FILE, false, 2, true},
        {ID_QX_DELETE_NODE, 4, false, 0, false},
        {ID_QX_ADD_LINK, QX_NODE_ROOT, false, 0, true},
        {ID_QX_ADD_LINK, QX_NODE_PAGE, true, 0, false},
        {ID_QX_ADD_FOLDER, 0, false, 0, false},
        {ID_QX_SELECT_FOR_DOWNLOAD, QX_NODE_FILE, false, 0, true},
        {ID_QX_SELECT_FOR_DOWNLOAD, QX_NODE_FILE, false, 2, false},
        {ID_QX_DOWNLOAD_BRANCH, QX_NODE_PAGE, false, 0, true},
        {ID_QX_DOWNLOAD_BRANCH, QX_NODE_ROOT, false, 0, true},
        {ID_QX_DOWNLOAD_BRANCH, QX_NODE_FILE, false, 0, false},
        {ID_QX_CONVERT_BRANCH, QX_NODE_PAGE, false, 2, false},
        {ID_QX_NODE_PROPERTIES, QX_NODE_ROOT, false, 1, true},
        {ID_QX_NODE_PROPERTIES, 4, false, 0, false},
        {ID_QX_EDIT_COPY, QX_NODE_FILE, false, 1, true},
    };
    for (const Case& c : cases) {
        QXTreeSelection sel;
        // No nodes are added for ids 5 and 6: the expected results follow from the caret's kind,
        // the number of chosen nodes and the run flags.
        sel.caret = 5;
        sel.caretKind = c.caretKind;
        if (c.several)
            sel.chosen = {5, 6};
        // A paused run is still a running one, so run 2 sets both flags; m_paused alone is not a
        // state tested here.
        doc.m_running.store(c.run != 0);
        doc.m_paused.store(c.run == 2);
        EXPECT_EQ(commands.IsEnabled(c.id, sel), c.enabled)
            << c.id << " kind " << c.caretKind << " several " << c.several << " run " << c.run;
    }
    // Puts the document back to idle before it is destroyed.
    doc.m_running.store(0);
    doc.m_paused.store(0);
}

TEST(ContentsCommands, SelectForNextDownloadTogglesAndSkipsTheRoot)
{
    CQXDoc doc;
    doc.SetProjectOpen(1);
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/a");
    CQXDocNode* b = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/b");
    // b starts out selected and a does not, so a single call below has to toggle in both
    // directions.
    b->SetQueueState(QX_QUEUE_SELECTED);
    QXContentsCommands commands(doc);
    // The result counts the nodes changed: a and b, without the root.
    EXPECT_EQ(commands.SelectForNextDownload({root->GetId(), a->GetId(), b->GetId()}), 2);
    EXPECT_EQ(a->GetQueueState(), QX_QUEUE_SELECTED);
    EXPECT_EQ(b->GetQueueState(), QX_QUEUE_NONE);
    EXPECT_EQ(root->GetQueueState(), QX_QUEUE_NONE);
    // Marking leaves the marked ones as they are.
    EXPECT_EQ(commands.MarkForDownload({a->GetId(), b->GetId()}), 1);
    EXPECT_EQ(b->GetQueueState(), QX_QUEUE_SELECTED);
    QXTreeSelection sel;
    sel.caret = a->GetId();
    EXPECT_TRUE(commands.IsChecked(ID_QX_SELECT_FOR_DOWNLOAD, sel));
    // An id without a node is left out and adds no empty line to the text.
    EXPECT_EQ(commands.CopyText({a->GetId(), 999}), "http://h/a");
}

// The root stands for the project's start address as soon as the project is
// open: Download Branch, Properties and Copy give it before any run.
TEST(ContentsCommands, RootGivesTheStartAddressOfAFreshlyOpenedProject)
{
    qxtest::TempDir dir;
    const std::string project = dir.str() + "/site.qxp";
    {
        CQXDoc saved;
        saved.m_settings.startUrls[0] = "http://h.example/docs/index.htm";
        saved.m_settings.startUrls[1] = "http://other.example/";
        // The count is set by hand along with the array; it has to cover both addresses for index
        // 1 to be usable later.
        saved.m_settings.startUrlCount = 2;
        saved.m_settings.downloadFolder = dir.str() + "/copy/";
        ASSERT_TRUE(saved.EnsureRootNode());
        ASSERT_TRUE(saved.SaveProjectFile(project));
    }
    CQXDoc doc;
    ASSERT_TRUE(doc.OpenProjectByPath(project, false));
    // Makes sure no base address exists yet, so the addresses below must come from the loaded
    // settings and not from a run.
    ASSERT_TRUE(doc.GetBaseUrl().empty());
    QXContentsCommands commands(doc);
    const std::uint64_t root = doc.GetTree()->GetRoot()->GetId();
    EXPECT_EQ(commands.BranchAddress(root), "http://h.example/docs/index.htm");
    QXNodeProps props;
    ASSERT_TRUE(commands.GetProps({root}, props));
    EXPECT_TRUE(props.root);
    EXPECT_EQ(props.url, "http://h.example/docs/index.htm");
    EXPECT_EQ(commands.CopyText({root}), "http://h.example/docs/index.htm");
    // The address of the start-address index in hand.
    doc.m_startUrlIndex.store(1);
    EXPECT_EQ(commands.BranchAddress(root), "http://other.example/");
    doc.m_startUrlIndex.store(0);
}

} // namespace
