// Tree operations of the document and its URL index.
#include "model/CQXDoc.h"
#include "model/UrlIndex.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test starts from a document that holds only a root titled "Site", is marked unmodified and
// has no URL index. Tests add their own nodes and call BuildIndexNow when they want the index, so
// the order of those two steps decides whether a node enters it by the build or by the add. The
// root pointer is borrowed from the document's tree and is stale once DeleteContents has run.
class DocTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before EnsureRootNode, because the title is taken over only when the root is
        // created.
        doc.m_settings.title = "Site";
        ASSERT_TRUE(doc.EnsureRootNode());
        root = doc.GetTree()->GetRoot();
        // Comes last, so that a set flag later on can only stem from what the test itself did.
        doc.SetModified(0);
    }
    // Builds the index the way a run starts it when fast parsing is switched on.
    void BuildIndexNow() { ASSERT_TRUE(doc.BuildUrlIndex(true, true)); }

    CQXDoc doc;
    CQXDocNode* root = nullptr;
};

} // namespace

// EnsureRootNode can be called repeatedly: with a root in place it reports success and leaves node
// and title alone, even if the settings title has changed since. An empty title gives the root the
// fallback name "New Project".
TEST_F(DocTreeFixture, RootTakesTheTitleOnce)
{
    EXPECT_EQ(root->GetTitle(), "Site");
    EXPECT_TRUE(doc.IsTreeReady());
    doc.m_settings.title = "Other";
    EXPECT_TRUE(doc.EnsureRootNode());
    EXPECT_EQ(doc.GetTree()->GetRoot(), root);
    EXPECT_EQ(root->GetTitle(), "Site");

    CQXDoc untitled;
    untitled.m_settings.title.clear();
    ASSERT_TRUE(untitled.EnsureRootNode());
    EXPECT_EQ(untitled.GetTree()->GetRoot()->GetTitle(), "New Project");
}

// The cap counts the nodes below the root, not the root itself. With a cap of 3, three adds
// through three different methods succeed and the fourth is refused with null.
TEST_F(DocTreeFixture, AddsStopAtTheCap)
{
    doc.SetNodeCapForTesting(3);
    EXPECT_NE(doc.AddFolderNode(root, true), nullptr);
    EXPECT_NE(doc.AddFileNode(root, true), nullptr);
    EXPECT_TRUE(doc.IsProjectModified());
    doc.SetModified(0);
    EXPECT_NE(doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/3"), nullptr);  // the 3rd node
    // Cleared again so that the check below proves a refused add leaves the modified flag alone.
    doc.SetModified(0);
    EXPECT_EQ(doc.AddFileNodeWithPath(root, true, "/x"), nullptr);
    EXPECT_EQ(doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/4"), nullptr);
    EXPECT_FALSE(doc.IsProjectModified());
    EXPECT_EQ(doc.GetTree()->GetCount(), 3);
    EXPECT_EQ(doc.kMaxTreeNodes, 100000000);
}

// The tree operations turn down a node that is null, not part of this document's tree or already
// deleted, and report it by null or false with the tree unchanged.
TEST_F(DocTreeFixture, RefusesDeadForeignAndHeldNodes)
{
    CQXDocNode* page = doc.AddFolderNode(root, true);
    CQXDocNode* child = doc.AddFileNode(page, true);
    CQXDocNode local;
    EXPECT_EQ(doc.AddFileNode(&local, true), nullptr);
    EXPECT_EQ(doc.AddFileNode(nullptr, true), nullptr);
    EXPECT_FALSE(doc.DeleteNode(&local, false));
    EXPECT_FALSE(doc.MoveNodeAfter(page, child));  // below itself
    EXPECT_FALSE(doc.MoveNodeAfter(page, root));   // beside the root
    EXPECT_FALSE(doc.MoveNodeAfter(page, nullptr));

    child->SetStatus(QX_STATUS_DOWNLOADING);
    // With this setting a delete takes the whole subtree, so the state of the child matters when
    // its parent is deleted.
    doc.m_settings.siteStructure = 1;
    EXPECT_FALSE(doc.DeleteNode(page, false));  // a worker holds a node of the subtree
    EXPECT_FALSE(doc.DeleteNode(child, false));
    EXPECT_EQ(doc.GetTree()->GetCount(), 2);
    child->SetStatus(QX_STATUS_DOWNLOADED);
    // Read before the delete, since the node cannot be asked for its id afterwards.
    const std::uint64_t id = page->GetId();
    EXPECT_TRUE(doc.DeleteNode(page, false));
    EXPECT_EQ(doc.FindNodeById(id), nullptr);
    EXPECT_FALSE(doc.DeleteNode(page, false));  // already gone
    // Both nodes are gone, the child along with its page; the root is not counted.
    EXPECT_EQ(doc.GetTree()->GetCount(), 0);
}

// A find leaves out the node it starts from, and nothing precedes the root, so going backward from
// there ends at once. Going forward, "MAP" matches "Map.htm" until QX_FIND_MATCH_CASE is added.
TEST_F(DocTreeFixture, BackwardFindFromRootFindsNothing)
{
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/Map.htm");
    EXPECT_EQ(doc.FindNodeText("MAP", QX_FIND_URLS, true, root), a);
    EXPECT_EQ(doc.FindNodeText("map", QX_FIND_URLS, false, root), nullptr);
    EXPECT_EQ(doc.FindNodeText("MAP", QX_FIND_URLS | QX_FIND_MATCH_CASE, true, root), nullptr);
}

// DeleteContents has to clear the root, the index and the id lookup together; a leftover entry in
// either lookup would hand out a freed node.
TEST_F(DocTreeFixture, DeleteContentsEmptiesTreeAndIndex)
{
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/a");
    BuildIndexNow();
    const std::uint64_t id = a->GetId();
    EXPECT_TRUE(doc.DeleteContents());
    EXPECT_FALSE(doc.IsTreeReady());
    EXPECT_EQ(doc.GetTree()->GetRoot(), nullptr);
    EXPECT_FALSE(doc.HasUrlIndex());
    EXPECT_EQ(doc.FindNodeById(id), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://h/a", true, true, false), nullptr);
}

// ---- URL index ----

TEST_F(DocTreeFixture, IndexFindsFolderInAnyForm)
{
    // The two addresses differ in the letters of the path, "/Dir/" against "/dir/", so the file's
    // own folder part must not be taken for this node.
    CQXDocNode* dir = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://Host.com/Dir/");
    CQXDocNode* file = doc.AddNodeWithUrl(dir, true, QX_NODE_FILE, "http://host.com/dir/a.htm");
    BuildIndexNow();
    // These forms differ in the case of scheme and host, the closing slash or backslash, and the
    // fragment. All of them have to lead to the same key as the stored address.
    for (const char* url : {"http://Host.com/Dir/", "HTTP://HOST.COM/Dir", "http://host.com/Dir/#top",
                            "http://host.com/Dir\\"}) {
        EXPECT_EQ(doc.FindNodeByUrl(url, true, true, false), dir) << url;
        // Here the caller supplies the hash, so it must be made from the address by
        // HashUrlIndexKey, which has to level out the same differences.
        EXPECT_EQ(doc.FindNodeByUrlKey(url, HashUrlIndexKey(url, false), true), dir) << url;
    }
    // A path in other letters is another file.
    EXPECT_EQ(doc.FindNodeByUrl("http://host.com/dir/", true, true, false), nullptr);
    EXPECT_EQ(doc.FindNodeByUrlKey("http://host.com/dir/", HashUrlIndexKey("http://host.com/dir/", false), true),
              nullptr);
    // False as the second argument leaves the index aside and walks the tree, which must be as
    // strict about the path as the index is.
    EXPECT_EQ(doc.FindNodeByUrl("http://host.com/DIR/", false, true, false), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://host.com/dir/a.htm#x", true, false, false), file);
    // Exact: the trailing slash must agree.
    EXPECT_EQ(doc.FindNodeByUrl("http://host.com/Dir/", true, true, true), dir);
    EXPECT_EQ(doc.FindNodeByUrl("http://host.com/Dir", true, true, true), nullptr);
    // The file is stored without a closing slash, so the exact form refuses this address.
    EXPECT_EQ(doc.FindNodeByUrl("http://host.com/dir/a.htm/", true, true, true), nullptr);
    // Malformed and absent addresses: none.
    for (const char* url : {"", "#", "#top", "/", "http://host.com/other", "\x01\xff%%", "http://"})
        EXPECT_EQ(doc.FindNodeByUrl(url, true, true, false), nullptr) << url;
    // The same answers without the index.
    EXPECT_EQ(doc.FindNodeByUrl("HTTP://HOST.COM/Dir/", false, true, false), dir);
    EXPECT_EQ(doc.FindNodeByUrl("http://Host.com/Dir", false, true, false), dir);
    EXPECT_EQ(doc.FindNodeByUrl("#top", false, true, false), nullptr);
}

// Changing an address while the index exists must remove the old key and enter the new one in the
// same step. The fragment is cut first, so "new.htm#x" is found as "new.htm".
TEST_F(DocTreeFixture, IndexFollowsUrlChanges)
{
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/a.htm");
    CQXDocNode* b = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/b.htm");
    BuildIndexNow();
    ASSERT_TRUE(doc.SetNodeUrl(a, "http://h/new.htm#x"));
    EXPECT_EQ(doc.FindNodeByUrl("http://h/a.htm", true, true, false), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://H/new.htm", true, true, false), a);
    EXPECT_EQ(doc.FindNodeByUrl("http://h/NEW.htm", true, true, false), nullptr);
    // Back to the old address, and b takes over a's.
    ASSERT_TRUE(doc.SetNodeUrl(a, "http://h/a.htm"));
    // This key belonged to the other node a moment ago. Had its entry stayed behind, the lookup
    // below could return that node instead.
    ASSERT_TRUE(doc.SetNodeUrl(b, "http://h/new.htm"));
    EXPECT_EQ(doc.FindNodeByUrl("http://h/a.htm", true, true, false), a);
    EXPECT_EQ(doc.FindNodeByUrl("http://h/new.htm", true, true, false), b);
    EXPECT_EQ(doc.FindNodeByUrl("http://h/b.htm", true, true, false), nullptr);
}

// With fast parsing off, building, indexing and removing all report success without an index
// coming into being, so callers need no special case. FindNodeByUrl then walks the tree although
// the index was asked for.
TEST_F(DocTreeFixture, FastParsingOffWalksTheTree)
{
    doc.SetFastParsing(0);
    EXPECT_TRUE(doc.BuildUrlIndex(true, true));
    EXPECT_FALSE(doc.HasUrlIndex());
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/a");
    EXPECT_TRUE(doc.IndexNodeUrl(a));
    EXPECT_TRUE(doc.RemoveUrlFromIndex(a));
    EXPECT_EQ(doc.FindNodeByUrl("http://H/a", true, true, false), a);
    EXPECT_EQ(doc.FindNodeByUrl("http://h/A", true, true, false), nullptr);
    // IndexLookup consults the index alone and has no tree walk to fall back on.
    EXPECT_EQ(doc.IndexLookup("http://h/a", false), nullptr);
}

// Unlike with fast parsing set to 0, IndexNodeUrl reports failure here, because an index is wanted
// but has not been built yet.
TEST_F(DocTreeFixture, NoIndexBeforeARun)
{
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/a");
    EXPECT_FALSE(doc.HasUrlIndex());
    EXPECT_FALSE(doc.IndexNodeUrl(a));  // no main map
    EXPECT_EQ(doc.FindNodeByUrl("http://h/a", true, true, false), a);  // walks the tree
}

TEST_F(DocTreeFixture, IndexFollowsAddsMovesDeletesAndUrlChanges)
{
    // With 0 a delete takes the single node and lifts its children; with 1, set further down, it
    // takes the whole subtree.
    doc.m_settings.siteStructure = 0;  // site map
    CQXDocNode* start1 = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://one/");
    CQXDocNode* start2 = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://two/");
    CQXDocNode* page = doc.AddNodeWithUrl(start1, true, QX_NODE_PAGE, "http://one/p.htm");
    CQXDocNode* c1 = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://one/c1.gif");
    BuildIndexNow();
    // Added during the run: found at once; below the second start address too.
    CQXDocNode* c2 = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://one/c2.gif");
    CQXDocNode* t1 = doc.AddNodeWithUrl(start2, true, QX_NODE_FILE, "http://two/t1.htm");
    EXPECT_EQ(doc.FindNodeByUrl("http://one/c2.gif", true, true, false), c2);
    EXPECT_EQ(doc.FindNodeByUrl("http://two/t1.htm", true, true, false), t1);

    // A move changes links only. The keys depend on the address, so the page and its child must
    // still be found under them.
    EXPECT_TRUE(doc.MoveNodeAfter(page, start2));
    EXPECT_EQ(doc.FindNodeByUrl("http://one/p.htm", true, true, false), page);
    EXPECT_EQ(doc.FindNodeByUrl("http://one/c1.gif", true, true, false), c1);

    // Site map view: only the page's key goes; its children stay findable.
    EXPECT_TRUE(doc.DeleteNode(page, false));
    EXPECT_EQ(doc.FindNodeByUrl("http://one/p.htm", true, true, false), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://one/c1.gif", true, true, false), c1);
    // The move had made the page a child of the root, so that is where its children end up.
    EXPECT_EQ(c1->parent, root);

    // Site structure view: the whole subtree's keys go.
    doc.m_settings.siteStructure = 1;
    EXPECT_TRUE(doc.DeleteNode(start2, false));
    EXPECT_EQ(doc.FindNodeByUrl("http://two/", true, true, false), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://two/t1.htm", true, true, false), nullptr);
    // This node was lifted to the root with its sibling earlier on, so it lies outside the deleted
    // subtree.
    EXPECT_EQ(doc.FindNodeByUrl("http://one/c2.gif", true, true, false), c2);

    EXPECT_TRUE(doc.SetNodeUrl(c2, "http://one/renamed.gif#x"));
    EXPECT_EQ(doc.FindNodeByUrl("http://one/c2.gif", true, true, false), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://one/renamed.gif", true, true, false), c2);
}

// Both addresses give one key, as they differ only in host case and closing slash, and the later
// add takes it over. Deleting the older node may therefore remove the key only if it still points
// to that node; otherwise the newer one would be lost from the index.
TEST_F(DocTreeFixture, NewerNodeKeepsTheKeyWhenTheOlderGoes)
{
    CQXDocNode* older = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h/d");
    BuildIndexNow();
    CQXDocNode* newer = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://H/d/");
    EXPECT_EQ(doc.FindNodeByUrl("http://h/d", true, true, false), newer);
    EXPECT_TRUE(doc.DeleteNode(older, false));
    EXPECT_EQ(doc.FindNodeByUrl("http://h/d", true, true, false), newer);
}

TEST_F(DocTreeFixture, IndexThreadCatchesNodesAddedWhileItBuilds)
{
    // Enough nodes to make it likely that the build is still running during the adds below. The
    // test holds whichever finishes first.
    for (int i = 0; i < 20000; ++i)
        doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/old" + std::to_string(i));
    doc.StartUrlIndexThread();
    // Lookups work while it builds (tree walk) and adds go to the pending map.
    EXPECT_NE(doc.FindNodeByUrl("http://h/old5", true, true, false), nullptr);
    for (int i = 0; i < 200; ++i)
        doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/new" + std::to_string(i));
    // Only after the join is it certain that the build has ended and the pending adds have been
    // merged.
    doc.m_urlIndexThread.thread.join();
    ASSERT_TRUE(doc.IsUrlIndexReady());
    // Asks IndexLookup because FindNodeByUrl can walk the tree, which would hide a node that never
    // reached the index.
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(doc.IndexLookup("http://h/new" + std::to_string(i), false), nullptr) << i;
    EXPECT_NE(doc.IndexLookup("http://h/old19999", false), nullptr);
    EXPECT_EQ(doc.m_pendingUrlIndex, nullptr);
}

// The moved-extension look-up answers from the index once it is ready, as
// the walk of the tree would.
TEST_F(DocTreeFixture, SearchByUrlAgreesWithTheWalk)
{
    CQXDocNode* folder = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h.com/Dir/");
    CQXDocNode* page = doc.AddNodeWithUrl(folder, true, QX_NODE_PAGE, "http://h.com/dir/a.php?x=1");
    ASSERT_TRUE(folder && page);
    const char* urls[] = {"http://h.com/Dir/", "http://h.com/dir", "http://H.COM/dir/a.php?x=1#top",
                          "http://h.com/dir/a.php?x=2", "http://h.com/other.htm", ""};
    // Collected before any index exists, so these answers come from the tree walk.
    std::vector<CQXDocNode*> walked;
    for (const char* u : urls)
        walked.push_back(doc.SearchNodeByUrl(u));
    // Fixed expectations for some of the answers, since a comparison alone would also pass if both
    // ways were wrong alike. The fourth address differs only in its query, x=2 for x=1, and must
    // find nothing.
    EXPECT_EQ(walked[0], folder);
    EXPECT_EQ(walked[2], page);
    EXPECT_EQ(walked[3], nullptr);
    BuildIndexNow();
    ASSERT_TRUE(doc.IsUrlIndexReady());
    for (size_t i = 0; i < std::size(urls); ++i)
        EXPECT_EQ(doc.SearchNodeByUrl(urls[i]), walked[i]) << urls[i];
}
