// Contents tree: nodes, linking, walks, finds, statistics, moving, deleting.
#include "model/CQXDocTree.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lists the titles in the order of the walk, the start node included, so that a test can check a
// whole walk against one list. The start also serves as the bound, which keeps the walk inside its
// branch. A null start gives an empty list.
std::vector<std::string> Titles(CQXDocNode* start, bool levelOrder)
{
    std::vector<std::string> out;
    for (CQXDocNode* x = start; x;
         x = levelOrder ? CQXDocTree::NextLevelOrder(x, start) : CQXDocTree::NextPreOrder(x, start))
        out.push_back(x->GetTitle());
    return out;
}

// root -> A (A1 (A1a), A2), B (B1), C
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each add appends a last child, so the order of these calls fixes the order of the
        // siblings that the tests rely on.
        root = tree.CreateRoot("root");
        A = Page(root, "A");
        A1 = Page(A, "A1");
        A1a = File(A1, "A1a");
        A2 = File(A, "A2");
        B = Page(root, "B");
        B1 = File(B, "B1");
        C = File(root, "C");
    }
    CQXDocNode* Page(CQXDocNode* parent, const char* title)
    {
        // The flag asks for a place below the given node. Cleared, it would put the new node
        // beside a page instead.
        CQXDocNode* n = tree.AddFolder(parent, true);
        n->SetTitle(title);
        return n;
    }
    CQXDocNode* File(CQXDocNode* parent, const char* title)
    {
        CQXDocNode* n = tree.AddFile(parent, true);
        n->SetTitle(title);
        return n;
    }

    // The tree owns the nodes. The pointers below are borrowed, and deleting a node leaves its
    // pointer stale.
    CQXDocTree tree;
    CQXDocNode *root, *A, *A1, *A1a, *A2, *B, *B1, *C;
};

} // namespace

TEST(DocNode, UrlLosesFragment)
{
    struct Case { const char* in; const char* out; };
    for (const Case& c : {Case{"http://h/a.htm#top", "http://h/a.htm"}, Case{"#x", ""},
                          Case{"http://h/a?b=1#x#y", "http://h/a?b=1"}, Case{"http://h/", "http://h/"}}) {
        CQXDocNode n;
        n.SetUrl(c.in);
        EXPECT_EQ(n.GetUrl(), c.out) << c.in;
        EXPECT_EQ(n.HasUrl(), *c.out != '\0');
    }
}

// The reason sits in the upper 16 bits of stateWord and the queue state below it, so either setter
// must leave the other half as it was.
TEST(DocNode, QueueStateAndReasonShareTheWord)
{
    CQXDocNode n;
    n.SetQueueState(4);
    n.SetReason(404);
    EXPECT_EQ(n.GetQueueState(), 4);
    EXPECT_EQ(n.GetReason(), 404);
    n.SetReason(-1);
    EXPECT_EQ(n.stateWord >> 16, 0xFFFFu);
    EXPECT_EQ(n.GetReason(), -1);
    EXPECT_EQ(n.GetQueueState(), 4);
    // 0xFFF0 is 65520 and must come back as such, while -15 below is kept as 0xFFF1 and comes back
    // negative. Reading the upper half as a plain signed 16-bit number would turn 0xFFF0 into -16.
    n.SetReason(0xFFF0);
    EXPECT_EQ(n.GetReason(), 0xFFF0);
    n.SetReason(-15);
    EXPECT_EQ(n.GetReason(), -15);
    // Writing the lower half must not disturb a negative reason, whose upper bits are nearly all
    // set.
    n.SetQueueState(1);
    EXPECT_EQ(n.GetReason(), -15);
}

// The reason shows only for status 3 and 5; a downloaded node ignores its 404. For status 3, -1
// has its own wording, 0 adds nothing and 404 is printed as a number. For status 5, reasons
// without a text, such as 9 and -1, leave the bare "Filtered out". An unknown status such as 7
// reads like status 0.
TEST(DocNode, StatusTexts)
{
    struct Case { int status; int reason; const char* text; };
    const Case cases[] = {
        {0, 0, "To be analyzed"},
        {4, 0, "To be analyzed"},
        {1, 0, "Downloading"},
        {2, 404, "Downloaded"},
        {3, 404, "Error - 404"},
        {3, -1, "Error - Incomplete download"},
        {3, 0, "Error"},
        {5, 2, "Filtered out - URL Filter"},
        {5, 1, "Filtered out - file is located on a different server"},
        {5, 8, "Filtered out - Level restriction"},
        {5, 9, "Filtered out"},
        {5, -1, "Filtered out"},
        {7, 3, "To be analyzed"},
    };
    for (const Case& c : cases) {
        // A new node for each row, so that no reason carries over from the row before.
        CQXDocNode n;
        n.SetStatus(c.status);
        n.SetReason(c.reason);
        EXPECT_EQ(n.GetStatusText(), c.text) << c.status << "/" << c.reason;
    }
}

TEST_F(TreeFixture, ChildrenKeepTheirOrderAndCountExcludesRoot)
{
    EXPECT_EQ(tree.GetCount(), 7);
    EXPECT_EQ(Titles(root, false), (std::vector<std::string>{"root", "A", "A1", "A1a", "A2", "B", "B1", "C"}));
    EXPECT_EQ(root->GetLastChild(), C);
    EXPECT_EQ(C->prev, B);
    EXPECT_EQ(B->prev, A);
    EXPECT_EQ(A2->parent, A);
    // Recount must arrive at the same figure as the count kept up by the adds.
    EXPECT_EQ(tree.Recount(), 7);
}

TEST_F(TreeFixture, InsertAfterFileOrCollapsedPage)
{
    // After a file: between it and its former next sibling.
    CQXDocNode* x = tree.AddFile(A1, false);  // A1 is a page, flag clear
    x->SetTitle("x");
    EXPECT_EQ(A1->next, x);
    EXPECT_EQ(x->prev, A1);
    EXPECT_EQ(x->next, A2);
    EXPECT_EQ(A2->prev, x);
    EXPECT_EQ(x->parent, A);
    // The flag asks for a child, but the node still becomes the next sibling.
    CQXDocNode* y = tree.AddFile(A1a, true);  // a file never takes children
    EXPECT_EQ(A1a->next, y);
    EXPECT_EQ(y->parent, A1);
    EXPECT_EQ(A1a->firstChild, nullptr);
    // Root takes a last child whatever the flag.
    CQXDocNode* z = tree.AddFile(root, false);
    EXPECT_EQ(C->next, z);
    EXPECT_EQ(tree.AddFile(nullptr, true), nullptr);
    // Seven from the fixture plus the three added here; the add to a null parent counts for
    // nothing.
    EXPECT_EQ(tree.GetCount(), 10);
}

TEST_F(TreeFixture, PreOrderStaysInsideTheBound)
{
    // The bound is the last child of A, so a walk that climbed on from it would reach B.
    EXPECT_EQ(CQXDocTree::NextPreOrder(A2, A2), nullptr);  // childless bound with a next sibling
    EXPECT_EQ(Titles(A, false), (std::vector<std::string>{"A", "A1", "A1a", "A2"}));
    // The bound has a next sibling, A2. Coming back up from A1a, the walk must stop at the bound
    // and not step across.
    EXPECT_EQ(Titles(A1, false), (std::vector<std::string>{"A1", "A1a"}));
}

// PrevPreOrder takes no bound; it runs back to the root and returns null there. The nodes are put
// in at the front, so the two lists can be compared directly.
TEST_F(TreeFixture, PrevPreOrderRetracesPreOrder)
{
    std::vector<CQXDocNode*> forward;
    for (CQXDocNode* x = root; x; x = CQXDocTree::NextPreOrder(x, root))
        forward.push_back(x);
    std::vector<CQXDocNode*> backward;
    for (CQXDocNode* x = forward.back(); x; x = CQXDocTree::PrevPreOrder(x))
        backward.insert(backward.begin(), x);
    EXPECT_EQ(forward, backward);
}

TEST_F(TreeFixture, LevelOrderVisitsLevelByLevel)
{
    EXPECT_EQ(Titles(root, true), (std::vector<std::string>{"root", "A", "B", "C", "A1", "A2", "B1", "A1a"}));
    EXPECT_EQ(Titles(A, true), (std::vector<std::string>{"A", "A1", "A2", "A1a"}));
    // The number counts levels, not nodes: three down from the root is A1a, two down is A1. B has
    // only one level below it, so two levels down gives null.
    EXPECT_EQ(CQXDocTree::FindNthDescendant(root, 3), A1a);
    EXPECT_EQ(CQXDocTree::FindNthDescendant(B, 2), nullptr);
    EXPECT_EQ(CQXDocTree::FindNthDescendant(root, 2), A1);
}

// The callback accepts indices 0 and 1 and refuses 2. The refused call has still taken place, so 2
// is in the list, and no later node is visited. A full walk returns true; a null start returns
// false.
TEST_F(TreeFixture, ForEachNodeStopsOnRefusal)
{
    std::vector<int> seen;
    EXPECT_FALSE(CQXDocTree::ForEachNode(root, false, [&](CQXDocNode*, int i) {
        seen.push_back(i);
        return i < 2;
    }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(CQXDocTree::ForEachNode(B, true, [](CQXDocNode*, int) { return true; }));
    EXPECT_FALSE(CQXDocTree::ForEachNode(nullptr, true, [](CQXDocNode*, int) { return true; }));
}

TEST_F(TreeFixture, PositionsAndDepth)
{
    // The root and its direct children both have depth 0, so depth alone cannot tell them apart.
    EXPECT_EQ(CQXDocTree::GetDepth(root), 0);
    EXPECT_EQ(CQXDocTree::GetDepth(A), 0);
    EXPECT_EQ(CQXDocTree::GetDepth(A1), 1);
    EXPECT_EQ(CQXDocTree::GetDepth(A1a), 2);
    EXPECT_EQ(tree.GetTopLevelNode(1), B);
    EXPECT_EQ(tree.GetTopLevelNode(3), nullptr);
    // The index is that of the ancestor directly below the root, here B for its child B1.
    EXPECT_EQ(tree.GetTopLevelIndex(B1, 10), 1);
    EXPECT_EQ(tree.GetTopLevelIndex(C, 10), 2);
    // The index must stay below the limit. C has index 2, which a limit of 2 rules out, so the
    // result falls back to 0, the same value A would have.
    EXPECT_EQ(tree.GetTopLevelIndex(C, 2), 0);
    EXPECT_TRUE(CQXDocTree::IsInBranch(A1a, A));
    EXPECT_FALSE(CQXDocTree::IsInBranch(A, A1a));
    EXPECT_EQ(CQXDocTree::FindLastLeaf(root), C);
}

// Each find searches only the branch below its start node, which is why mark 7 is not found from
// A.
TEST_F(TreeFixture, FindsByMarkUrlAndPath)
{
    B1->mark = 7;
    B1->SetUrl("http://Host/Dir/");
    A2->SetLocalPath("/tmp/Site/a2.htm");
    EXPECT_EQ(CQXDocTree::FindByMark(root, 7), B1);
    EXPECT_EQ(CQXDocTree::FindByMark(A, 7), nullptr);
    // Host without regard to case, path and local path exactly.
    EXPECT_EQ(CQXDocTree::FindByUrlKey(root, "http://host/Dir"), B1);
    EXPECT_EQ(CQXDocTree::FindByUrlKey(root, "HTTP://HOST/Dir/#frag"), B1);
    EXPECT_EQ(CQXDocTree::FindByUrlKey(root, "http://host/dir"), nullptr);
    EXPECT_EQ(CQXDocTree::FindByUrlKey(root, "http://host/dir2"), nullptr);
    // The empty address must not count as a match: the root comes first in the walk and has no
    // address either, yet the result is A2.
    EXPECT_EQ(CQXDocTree::FindByUrlOrPath(root, "/tmp/Site/a2.htm", ""), A2);
    EXPECT_EQ(CQXDocTree::FindByUrlOrPath(root, "/TMP/site/A2.htm", ""), nullptr);
    EXPECT_EQ(CQXDocTree::FindByUrlOrPath(root, "", "http://host/Dir"), B1);
    int counter = 0;
    // The tree walk compares whole addresses the same way; the folder form
    // (one more separator) exactly.
    EXPECT_EQ(CQXDocTree::FindByUrlYielding(root, "http://Host/Dir", counter, nullptr, false), B1);
    EXPECT_EQ(CQXDocTree::FindByUrlYielding(root, "http://host/dir", counter, nullptr, false), nullptr);
    EXPECT_EQ(CQXDocTree::FindByUrlYielding(root, "http://Host/Dir", counter, nullptr, true), nullptr);
    EXPECT_EQ(CQXDocTree::FindByUrlYielding(root, "http://HOST/Dir/", counter, nullptr, true), B1);
    EXPECT_EQ(CQXDocTree::FindByUrlYielding(root, "http://HOST/DIR/", counter, nullptr, true), nullptr);
    // An empty address finds nothing, although most nodes here have an empty one.
    EXPECT_EQ(CQXDocTree::FindByUrlYielding(root, "", counter, nullptr, false), nullptr);
}

TEST_F(TreeFixture, FindTextWholeWordsAndDirection)
{
    A1->SetTitle("sitemap.htm");
    B1->SetTitle("site map");
    // "sitemap.htm" comes first in the walk, but its "map" follows a letter and so is no whole
    // word; in "site map" it is.
    EXPECT_EQ(CQXDocTree::FindText(root, "map", QX_FIND_TITLES | QX_FIND_WHOLE_WORD, true, root), B1);
    EXPECT_EQ(CQXDocTree::FindText(root, "map", QX_FIND_TITLES, true, root), A1);
    // Only nodes after the current one are tested; no wrap.
    EXPECT_EQ(CQXDocTree::FindText(root, "map", QX_FIND_TITLES, true, B1), nullptr);
    EXPECT_EQ(CQXDocTree::FindText(root, "MAP", QX_FIND_TITLES | QX_FIND_MATCH_CASE, true, root), nullptr);
    // Backward from the last leaf, current C: B1 comes first.
    EXPECT_EQ(CQXDocTree::FindText(C, "map", QX_FIND_TITLES, false, C), B1);
    C->SetUrl("http://h/MAP.htm");
    // The titles of A1 and B1 also contain "map", but only addresses are searched here.
    EXPECT_EQ(CQXDocTree::FindText(root, "map", QX_FIND_URLS, true, root), C);
}

TEST_F(TreeFixture, StatisticsAndSetters)
{
    A1->SetStatus(2);
    // The bits of -1 count as 4294967295 bytes, more than a signed 32-bit number holds, which is
    // why the sum is kept in 64 bits.
    A1->size = -1;  // read as unsigned
    A1->typeGroup = 1;
    A2->SetStatus(3);
    // Reason -1 puts a node of status 3 among the incomplete ones. B1 has the same status with
    // reason 500 and counts as failed, so neither is counted twice.
    A2->SetReason(-1);
    B1->SetStatus(3);
    B1->SetReason(500);
    C->SetStatus(5);
    int total = 0, downloaded = 0, filtered = 0, failed = 0, incomplete = 0;
    std::int64_t bytes = 0;
    CQXDocTree::GetBranchStatistics(root, &total, &downloaded, &bytes, &filtered, &failed, &incomplete);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(bytes, 0xFFFFFFFFll);
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(incomplete, 1);
    int html = 0;
    CQXDocTree::CountHtml(root, html);
    EXPECT_EQ(html, 1);

    A2->attempts = 3;
    // The last two arguments are the status and queue state that an incomplete node receives; its
    // attempts go back to zero.
    CQXDocTree::ResetIncomplete(root, 0, 1);
    EXPECT_EQ(A2->GetStatus(), 0);
    EXPECT_EQ(A2->GetQueueState(), 1);
    EXPECT_EQ(A2->attempts, 0);

    C->attempts = 2;
    // With 6 as the last argument, a downloaded node becomes 4 rather than 0, while the filtered
    // one goes to 0 and loses its attempts.
    CQXDocTree::MarkNodesByStatus(root, 0, 6);
    EXPECT_EQ(A1->GetStatus(), 4);  // downloaded -> due again
    EXPECT_EQ(C->GetStatus(), 0);
    EXPECT_EQ(C->attempts, 0);

    B1->SetStatus(1);
    C->SetStatus(5);
    C->attempts = 2;
    // With 1, both the downloading and the filtered node go back to 0, but the filtered one keeps
    // its attempts, unlike with 6 above.
    CQXDocTree::MarkNodesByStatus(root, 0, 1);
    EXPECT_EQ(B1->GetStatus(), 0);
    EXPECT_EQ(C->GetStatus(), 0);
    EXPECT_EQ(C->attempts, 2);  // status-5 changes keep their attempts
}

TEST_F(TreeFixture, MoveKeepsChildrenAndSurvivesDeleteOfFollower)
{
    CQXDocTree::MoveNodeAfter(A, B);  // root: B, A, C
    EXPECT_EQ(Titles(root, false), (std::vector<std::string>{"root", "B", "B1", "A", "A1", "A1a", "A2", "C"}));
    // Deleting C writes to its previous sibling, which must by now be A. A back link left over
    // from before the move would leave A pointing at a freed node.
    tree.DeleteNode(C, nullptr, true, false);  // the node after the moved one
    EXPECT_EQ(Titles(root, false), (std::vector<std::string>{"root", "B", "B1", "A", "A1", "A1a", "A2"}));
    EXPECT_EQ(A->next, nullptr);
    EXPECT_EQ(root->size, -1);
}

// The lifted children go to the end of the root's list, after C, and not into the place A had. A1
// keeps its own child, and the lifted nodes keep their ids.
TEST_F(TreeFixture, DeleteInSiteMapViewLiftsChildren)
{
    const std::uint64_t idA = A->GetId();
    tree.DeleteNode(A, nullptr, false, false);
    EXPECT_EQ(tree.GetCount(), 6);
    EXPECT_EQ(Titles(root, false), (std::vector<std::string>{"root", "B", "B1", "C", "A1", "A1a", "A2"}));
    EXPECT_EQ(A1->parent, root);
    EXPECT_EQ(A2->parent, root);
    EXPECT_EQ(tree.FindNodeById(idA), nullptr);
    EXPECT_EQ(tree.FindNodeById(A1->GetId()), A1);
    EXPECT_EQ(tree.Recount(), 6);
}

// Four of the seven nodes go: A, A1, A1a and A2.
TEST_F(TreeFixture, DeleteInStructureViewFreesSubtree)
{
    const std::uint64_t idA1a = A1a->GetId();
    tree.DeleteNode(A, nullptr, true, false);
    EXPECT_EQ(tree.GetCount(), 3);
    EXPECT_EQ(tree.FindNodeById(idA1a), nullptr);
    EXPECT_EQ(Titles(root, false), (std::vector<std::string>{"root", "B", "B1", "C"}));
    // A freed slot is reused under a new id.
    CQXDocNode* n = tree.AddFile(root, true);
    // A fresh id is what keeps an old one from leading to an unrelated node that now uses the same
    // slot.
    EXPECT_NE(n->GetId(), idA1a);
    EXPECT_EQ(tree.FindNodeById(idA1a), nullptr);
    const std::uint64_t idN = n->GetId();
    tree.DeleteAll();
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.FindNodeById(idN), nullptr);
}

// Numbering starts at 0 with the root and leaves the counter at the next free number, 8 for the
// root and seven nodes.
TEST_F(TreeFixture, NumberingForTheProjectFile)
{
    int counter = 0;
    CQXDocTree::NumberNodes(root, counter);
    EXPECT_EQ(counter, 8);
    // Must follow NumberNodes, as the saved links are the numbers of other nodes: A's next is B,
    // which is numbered after A. A missing neighbour is stored as -1.
    CQXDocTree::LinkSavedIndices(root);
    EXPECT_EQ(A->savedIndex, 1);
    EXPECT_EQ(A->savedParent, 0);
    EXPECT_EQ(A->savedNext, B->savedIndex);
    EXPECT_EQ(A->savedChild, A1->savedIndex);
    EXPECT_EQ(root->savedPrev, -1);
    EXPECT_EQ(C->savedChild, -1);
}

TEST(DocTreeFiles, DeleteFilesAndAgePages)
{
    qxtest::TempDir dir;
    CQXDocTree tree;
    CQXDocNode* root = tree.CreateRoot("");
    EXPECT_EQ(root->GetTitle(), "New Project");
    CQXDocNode* page = tree.AddFolder(root, true);
    CQXDocNode* file = tree.AddFile(page, true);
    const std::string pagePath = dir.str() + "/p.htm";
    const std::string filePath = dir.str() + "/sub/f.bin";
    qxtest::WriteFile(pagePath, "x");
    std::filesystem::create_directories(dir.path() / "sub");
    qxtest::WriteFile(filePath, "y");
    page->SetLocalPath(pagePath);
    page->typeGroup = 1;
    file->SetLocalPath(filePath);
    // Taken before the delete, which moves the time back by 60 seconds while leaving the file in
    // place.
    const auto before = std::filesystem::last_write_time(pagePath);
    // Site map view, keep files: the page is aged, its child stays.
    tree.DeleteNode(page, nullptr, false, false);
    EXPECT_EQ(std::filesystem::last_write_time(pagePath), before - std::chrono::seconds(60));
    EXPECT_EQ(file->parent, root);
    // Delete files: the file goes and so does its emptied folder.
    tree.DeleteNode(file, nullptr, true, true);
    // The folder "sub" held only this file, so it goes as well. The folder above still holds p.htm
    // and stays.
    EXPECT_FALSE(std::filesystem::exists(filePath));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sub"));
    EXPECT_TRUE(std::filesystem::exists(pagePath));
}
