// The contents tree's changes computed from a real document, and the tree
// thread that hands them over.
#include "model/CQXDoc.h"
#include "model/QXProjectSettings.h"
#include "panels/CQXTreeThread.h"
#include "panels/QXSiteMapIndex.h"
#include "panels/QXTreeChangeBuilder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives each test a document that holds nothing but a root titled "Site". The node pointers point
// into the document's tree, so a pointer must not be used after its node has been deleted.
class TreeChangesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.m_settings.title = "Site";
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use root
        // without checking it.
        ASSERT_TRUE(doc.EnsureRootNode());
        root = doc.GetTree()->GetRoot();
    }
    // Builds the address from the title, so different titles give different addresses. The type
    // group is set by hand because such an address has no file extension, and icons and file
    // filters depend on the group.
    CQXDocNode* Add(CQXDocNode* parent, const std::string& title, int kind = QX_NODE_PAGE,
                    int group = QX_FT_HTML)
    {
        CQXDocNode* n = doc.AddNodeWithUrl(parent, true, kind, "http://h/" + title);
        n->SetTitle(title);
        n->typeGroup = static_cast<std::uint16_t>(group);
        return n;
    }
    // Reduces a change to its row texts, in order, so that a whole level can be compared at once.
    static std::vector<std::string> Texts(const QXTreeChange& c)
    {
        std::vector<std::string> out;
        for (auto& r : c.rows)
            out.push_back(r.text);
        return out;
    }

    CQXDoc doc;
    CQXDocNode* root = nullptr;
};

// A rebuild hands out the root row only. Each further level is computed when Children() is called
// with the id of its parent.
TEST_F(TreeChangesFixture, LevelsAreComputedWhenAsked)
{
    CQXDocNode* a = Add(root, "a");
    Add(root, "b", QX_NODE_FILE, QX_FT_IMAGE);
    Add(a, "a1");
    QXTreeChangeBuilder b(doc);

    QXTreeChange top = b.Rebuild();
    ASSERT_EQ(top.type, QXTreeChange::Reset);
    ASSERT_EQ(Texts(top), std::vector<std::string>{"Site"});
    EXPECT_EQ(top.rows[0].id, root->GetId());
    EXPECT_TRUE(top.rows[0].hasChildren);

    QXTreeChange kids = b.Children(root->GetId());
    ASSERT_EQ(kids.type, QXTreeChange::Children);
    EXPECT_EQ(Texts(kids), (std::vector<std::string>{"a", "b"}));
    // An afterId of 0 puts the row first in its level; otherwise it names the sibling the row
    // follows.
    EXPECT_EQ(kids.rows[0].afterId, 0u);
    EXPECT_EQ(kids.rows[1].afterId, a->GetId());
    EXPECT_EQ(kids.rows[0].parentId, root->GetId());
    EXPECT_TRUE(kids.rows[0].hasChildren);
    EXPECT_FALSE(kids.rows[1].hasChildren);
    // Root, a and b have been handed out. Node a1 does not count, since the level below a was
    // never asked for.
    EXPECT_EQ(b.RowCount(), 3);

    // A node deleted since it was named is reported gone.
    const std::uint64_t goneId = a->GetId();
    ASSERT_TRUE(doc.DeleteNode(a, false));
    EXPECT_EQ(b.Children(goneId).type, QXTreeChange::Remove);
    EXPECT_EQ(b.NodeChanged(goneId, false).type, QXTreeChange::Remove);
}

// The limit applies to a whole level and to single live changes alike, and both report through
// truncated that something was left out.
TEST_F(TreeChangesFixture, TreeLimitStopsNewRows)
{
    doc.m_settings.treeLimitOn = 1;
    doc.m_settings.treeLimit = 2;
    for (const char* t : {"1", "2", "3", "4"})
        Add(root, t);
    QXTreeChangeBuilder b(doc);
    b.Rebuild();
    QXTreeChange kids = b.Children(root->GetId());
    // The root and two children: limit + 1 rows.
    EXPECT_EQ(Texts(kids), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(kids.truncated);
    // The rows are used up already, so a node that arrives later gives an empty change instead of
    // a row.
    CQXDocNode* late = Add(root, "5");
    QXTreeChange change = b.NodeChanged(late->GetId(), false);
    EXPECT_TRUE(change.rows.empty());
    EXPECT_TRUE(change.truncated);

    doc.m_settings.treeLimitOn = 0;
    // A rebuild starts counting from the beginning. With the limit off, the four first nodes and
    // the late one all appear.
    b.Rebuild();
    EXPECT_EQ(b.Children(root->GetId()).rows.size(), 5u);
}

// A live change is reported in one of two ways: as the node's own row if the view has loaded the
// parent's level, or as the parent's row if not, so that the view can show that there is something
// to open.
TEST_F(TreeChangesFixture, LiveChangesPlaceTheRowOrItsParent)
{
    doc.m_settings.treeUpdate = 1;
    CQXDocNode* a = Add(root, "a");
    QXTreeChangeBuilder b(doc);
    b.Rebuild();
    // Loads the level below the root. Without this call the new node c would be reported through
    // the root's row.
    b.Children(root->GetId());

    // Under a loaded parent: the row itself, after its previous sibling.
    CQXDocNode* c = Add(root, "c");
    QXTreeChange change = b.NodeChanged(c->GetId(), false);
    ASSERT_EQ(change.rows.size(), 1u);
    EXPECT_EQ(change.key, c->GetId());
    EXPECT_EQ(change.rows[0].afterId, a->GetId());
    EXPECT_EQ(change.mode, 1);
    // Root, a and the new c.
    EXPECT_EQ(b.RowCount(), 3);
    // A changed node keeps its row; the count stays.
    c->SetStatus(QX_STATUS_DOWNLOADED);
    // The second argument asks for the children to be loaded again and comes back as
    // reloadChildren. Image 2 is the one for a downloaded HTML page.
    change = b.NodeChanged(c->GetId(), true);
    EXPECT_EQ(change.rows[0].image, 2);
    EXPECT_TRUE(change.reloadChildren);
    EXPECT_EQ(b.RowCount(), 3);

    // Under a parent whose children the view has not loaded: the parent's
    // row, now with children.
    CQXDocNode* a1 = Add(a, "a1");
    change = b.NodeChanged(a1->GetId(), false);
    ASSERT_EQ(change.rows.size(), 1u);
    EXPECT_EQ(change.key, a->GetId());
    EXPECT_TRUE(change.rows[0].hasChildren);

    // Live updates off: nothing.
    doc.m_settings.treeUpdate = 0;
    // The node is known and its parent is loaded, so the empty result comes from the setting
    // alone.
    EXPECT_TRUE(b.NodeChanged(c->GetId(), false).rows.empty());
}

// The filter must hold on both paths, the computed level and the live change; otherwise a hidden
// file would slip in as soon as its state changed.
TEST_F(TreeChangesFixture, HtmlOnlyHidesOtherFiles)
{
    doc.m_settings.treeFileTypes = 1;
    Add(root, "page");
    CQXDocNode* img = Add(root, "img", QX_NODE_FILE, QX_FT_IMAGE);
    QXTreeChangeBuilder b(doc);
    b.Rebuild();
    EXPECT_EQ(Texts(b.Children(root->GetId())), std::vector<std::string>{"page"});
    EXPECT_TRUE(b.NodeChanged(img->GetId(), false).rows.empty());
}

TEST(TreeIcons, ByKindGroupAndState)
{
    // The depth is the number of pages between the root and the node. A queue state can outweigh
    // the status: a downloaded HTML page has images 2 and 3, but 12 and 12 once it is
    // QX_QUEUE_SELECTED.
    struct Case {
        int kind, group, status, queue, depth, image, selected;
    } cases[] = {
        {QX_NODE_ROOT, 0, QX_STATUS_ERROR, 0, 0, 0, 1},
        {QX_NODE_PAGE, QX_FT_HTML, QX_STATUS_WAITING, 0, 0, 10, 10},
        {QX_NODE_PAGE, QX_FT_HTML, QX_STATUS_DOWNLOADED, 0, 0, 2, 3},
        {QX_NODE_PAGE, QX_FT_HTML, QX_STATUS_DUE_AGAIN, 0, 3, 8, 9},
        {QX_NODE_PAGE, QX_FT_HTML, QX_STATUS_DOWNLOADED, 0, 4, 2, 3},
        {QX_NODE_PAGE, QX_FT_HTML, QX_STATUS_DOWNLOADED, QX_QUEUE_SELECTED, 0, 12, 12},
        {QX_NODE_PAGE, QX_FT_HTML, QX_STATUS_ERROR, QX_QUEUE_CONVERTED, 0, 11, 11},
        {QX_NODE_PAGE, QX_FT_OTHER, QX_STATUS_FILTERED, 0, 0, 39, 39},
        {QX_NODE_PAGE, QX_FT_VIDEO, QX_STATUS_DOWNLOADED, 0, 0, 26, 26},
        {QX_NODE_FILE, QX_FT_IMAGE, QX_STATUS_WAITING, 0, 0, 19, 19},
        {QX_NODE_FILE, QX_FT_DOCUMENT, QX_STATUS_DOWNLOADED, 0, 0, 4, 4},
        {QX_NODE_FILE, QX_FT_ARCHIVE, QX_STATUS_FILTERED, 0, 0, 44, 44},
        {QX_NODE_FILE, QX_FT_HTML, QX_STATUS_ERROR, 0, 0, 16, 16},
        {QX_NODE_FILE, QX_FT_SCRIPT, QX_STATUS_WAITING, QX_QUEUE_SELECTED, 0, 33, 33},
    };
    // A new document per row keeps the states and depths of earlier rows out of the way.
    for (const Case& c : cases) {
        CQXDoc doc;
        ASSERT_TRUE(doc.EnsureRootNode());
        CQXDocNode* node = doc.GetTree()->GetRoot();
        if (c.kind != QX_NODE_ROOT) {
            CQXDocNode* parent = node;
            // Builds a chain of depth + 1 nested pages. The node is then added beside the last
            // one, which leaves it with exactly depth pages above it. For depth 3 the chain is 0,
            // 1, 2, 3 and the node becomes a child of page 2; for depth 0 it goes right under the
            // root.
            for (int d = 0; d <= c.depth; ++d)
                parent = doc.AddNodeWithUrl(parent, true, QX_NODE_PAGE, "http://h/" + std::to_string(d));
            node = doc.AddNodeWithUrl(parent->parent, true, c.kind, "http://h/x");
        }
        node->typeGroup = static_cast<std::uint16_t>(c.group);
        node->SetStatus(c.status);
        node->SetQueueState(c.queue);
        // No row expects -1, so a call that leaves an output unset fails the comparison.
        int image = -1, selected = -1;
        QXTreeChangeBuilder::GetNodeImages(c.kind, node, &image, &selected);
        EXPECT_EQ(image, c.image) << c.kind << "/" << c.group << "/" << c.status;
        EXPECT_EQ(selected, c.selected) << c.kind << "/" << c.group << "/" << c.status;
    }
    int image = -1, selected = -1;
    // Kind 4 is a site map folder, which has no document node behind it; the images must therefore
    // be found without touching the null pointer.
    QXTreeChangeBuilder::GetNodeImages(4, nullptr, &image, &selected);
    EXPECT_EQ(image, 45);
    EXPECT_EQ(selected, 46);
}

// Collects what the thread hands over; waits on the count, not on time.
class Collector {
public:
    // Runs on the tree thread, while WaitFor() runs on the test's thread; the lock guards the list
    // between them.
    void operator()(QXTreeChange&& c)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changes.push_back(std::move(c));
        m_cv.notify_all();
    }
    // Blocks until at least n changes have arrived and does not return if fewer come. The result
    // is a copy made under the lock, so the test can read it while the thread goes on adding.
    std::vector<QXTreeChange> WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_cv.wait(lock, [&] { return m_changes.size() >= n; });
        return m_changes;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<QXTreeChange> m_changes;
};

// Named so that the thread-checked suites run it.
class TreeThreadConcurrency : public TreeChangesFixture {};

// The requests that count give eight changes: the first Rebuild a Reset and the root's children,
// Select the children of a and then the selection, Expand and Clear one each, and the last Rebuild
// again a Reset and the root's children.
TEST_F(TreeThreadConcurrency, HandsOverChangesInOrder)
{
    doc.m_settings.treeUpdate = 2;
    CQXDocNode* a = Add(root, "a");
    CQXDocNode* a1 = Add(a, "a1");
    Collector got;
    // The lambda refers to the collector, which cannot be copied because of its mutex. The
    // collector is declared before the thread object and so outlives it.
    CQXTreeThread thread(doc, [&](QXTreeChange&& c) { got(std::move(c)); });
    thread.Start();
    // Disabled: node requests are dropped; a rebuild enables again.
    thread.SetEnabled(false);
    // Leaves no trace in the expected list, because the thread is disabled at this point.
    thread.Post(CQXTreeThread::Request::Insert, a->GetId());
    thread.Post(CQXTreeThread::Request::Rebuild);
    // The level below a has not been loaded yet, so its children must be handed over before the
    // view can select a1.
    thread.Post(CQXTreeThread::Request::Select, a1->GetId());
    // The value 1 travels through the queue and arrives as the mode of the change.
    thread.Post(CQXTreeThread::Request::Expand, 0, 1);
    thread.Post(CQXTreeThread::Request::Clear);
    thread.Post(CQXTreeThread::Request::Insert, a->GetId());   // dropped: cleared
    thread.Post(CQXTreeThread::Request::Delete, a->GetId());   // dropped too
    thread.Post(CQXTreeThread::Request::Rebuild);
    auto changes = got.WaitFor(8);
    thread.Stop();

    std::vector<QXTreeChange::Type> types;
    for (auto& c : changes)
        types.push_back(c.type);
    using T = QXTreeChange;
    EXPECT_EQ(types, (std::vector<QXTreeChange::Type>{T::Reset, T::Children, T::Children, T::Select,
                                                      T::Expand, T::Clear, T::Reset, T::Children}));
    EXPECT_EQ(changes[2].key, a->GetId());   // the ancestors of the selected node load first
    EXPECT_EQ(Texts(changes[2]), std::vector<std::string>{"a1"});
    EXPECT_EQ(changes[3].key, a1->GetId());
    EXPECT_EQ(changes[4].mode, 1);
    EXPECT_EQ(changes.size(), 8u);
}

// Holds the thread inside its first callback so that the whole burst has to wait in the queue.
// This makes the number of merged requests exact instead of dependent on timing.
TEST_F(TreeThreadConcurrency, ChangesOfOneNodeMergeWhileTheyWait)
{
    doc.m_settings.treeUpdate = 2;
    CQXDocNode* a = Add(root, "a");
    Collector got;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Needs no lock, since after the start it is used only in the callback on the tree thread.
    bool first = true;
    CQXTreeThread thread(doc, [&](QXTreeChange&& c) {
        if (first) {
            first = false;
            released.wait();   // the thread is busy while the burst comes
        }
        got(std::move(c));
    });
    thread.Start();
    thread.Post(CQXTreeThread::Request::Rebuild);
    // A hundred requests for the same node become one, which leaves 99 merged. Only number 50 asks
    // for the children as well, so the merge must not let the later zeros overwrite it.
    for (int i = 0; i < 100; ++i)
        thread.Post(CQXTreeThread::Request::Insert, a->GetId(), i == 50 ? 1 : 0);
    release.set_value();
    auto changes = got.WaitFor(3);
    // The third change alone does not prove that the queue is empty. Waiting for idle lets a
    // surplus change arrive, so that the second WaitFor(3) would return it and the size check
    // would fail.
    while (!thread.IsIdle())
        std::this_thread::yield();
    thread.Stop();
    changes = got.WaitFor(3);
    ASSERT_EQ(changes.size(), 3u);   // Reset, the root's children, one update
    EXPECT_EQ(thread.Merged(), 99);
    EXPECT_EQ(changes[2].type, QXTreeChange::Update);
    EXPECT_TRUE(changes[2].reloadChildren);   // the merged value keeps "with children"
}

// Fills the queue from within the first callback, so that the requests are certain to be waiting
// when the stop is asked for.
TEST_F(TreeThreadConcurrency, StopDiscardsAtMostTheDrainLimit)
{
    // The callback is created before the thread object exists, so it reaches the object through
    // this pointer, which must be set before Start().
    CQXTreeThread* self = nullptr;
    bool first = true;
    std::promise<void> stopAsked;
    CQXTreeThread thread(doc, [&](QXTreeChange&&) {
        // The filling may happen once only: setting the promise a second time would throw.
        if (!first)
            return;
        first = false;
        // 20,000 requests wait when the stop comes.
        for (int i = 0; i < 20000; ++i)
            self->Post(CQXTreeThread::Request::Expand, 0, 2);
        // Only asks for the stop, as this runs on the tree thread itself. The test's thread calls
        // Stop() later.
        self->RequestStop();
        stopAsked.set_value();
    });
    self = &thread;
    thread.Start();
    thread.Post(CQXTreeThread::Request::Clear);
    // Without this wait Stop() could come before the queue is filled, and fewer requests would be
    // discarded.
    stopAsked.get_future().wait();
    thread.Stop();
    EXPECT_EQ(thread.Discarded(), CQXTreeThread::kQuitDrainLimit);
    EXPECT_FALSE(first);
}

} // namespace

namespace {

// The index derives folders from the host and path of each address and gives them ids of its own,
// next to the ids of the placed leaves.
TEST(SiteMapIndex, PlacesNodesByTheirAddressFoldersFirst)
{
    QXSiteMapIndex map;
    // Sets 1 as the id of the root, which is why the top level is compared with 1 below.
    map.Clear(1);
    bool placed = false;
    struct Case {
        std::uint64_t id;
        const char* url;
        const char* local;
    };
    const Case cases[] = {
        {10, "http://host/dir/b.html", ""},
        {11, "http://host/dir/A.html", ""},
        {12, "http://host/dir/sub/", "/copy/host/dir/sub/index.html"},
        {13, "http://host", ""},
        {14, "https://host/x//y/z.png", ""},
        {15, "http://host/dir/a.html", ""},
    };
    for (const Case& c : cases)
        map.Place(c.id, c.url, c.local, &placed);
    // Despite its name this is the folder right above leaf 10, which is "dir". The host's folder
    // is one level higher and is fetched as hostFolder.
    const std::uint64_t host = map.ParentOf(10);
    ASSERT_NE(host, 1u);
    const std::uint64_t dir = host;
    EXPECT_EQ(map.FolderName(dir), "dir");
    const std::uint64_t hostFolder = map.ParentOf(dir);
    EXPECT_EQ(map.FolderName(hostFolder), "host");
    EXPECT_EQ(map.ParentOf(hostFolder), 1u);
    // Nothing after the host: a leaf right under the root.
    EXPECT_EQ(map.ParentOf(13), 1u);
    // Folders first, then the leaves by name without case, equal names in
    // order of arrival.
    const auto kids = map.ChildrenOf(dir);
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(map.FolderName(kids[0]), "sub");
    // A.html (11) and a.html (15) are equal without case, so the one placed first leads; b.html
    // (10) comes last although it was placed before both.
    EXPECT_EQ((std::vector<std::uint64_t>{kids[1], kids[2], kids[3]}), (std::vector<std::uint64_t>{11, 15, 10}));
    // An address ending in '/' takes the local file name.
    EXPECT_EQ(QXSiteMapIndex::LeafName("http://host/dir/sub/", "/copy/host/dir/sub/index.html"), "index.html");
    // With no local file name to take, a fixed default name is used.
    EXPECT_EQ(QXSiteMapIndex::LeafName("http://host/dir/sub/", ""), "default.htm");
    // "x//y" is one folder.
    EXPECT_EQ(map.FolderName(map.ParentOf(14)), "x//y");

    // Removing the last leaf of a folder takes the empty folders with it.
    const std::uint64_t xy = map.ParentOf(14);
    const auto gone = map.Remove(14);
    // Only "x//y" became empty. The host's folder still contains "dir" and must stay.
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], xy);
    EXPECT_FALSE(map.Contains(xy));
    EXPECT_TRUE(map.Contains(hostFolder));
}

// In this view the level of a row comes from the address, not from the parent in the document: all
// nodes here are added under the root but appear below h and its folders.
TEST_F(TreeChangesFixture, SiteMapViewShowsFoldersAndFollowsNewNodes)
{
    // Selects the view by address instead of the one by document links.
    doc.m_settings.siteStructure = 0;
    doc.m_settings.treeUpdate = 2;
    CQXDocNode* a = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h/d/a.html");
    a->SetTitle("A page");
    QXTreeChangeBuilder b(doc);
    QXTreeChange top = b.Rebuild();
    ASSERT_TRUE(top.rows[0].hasChildren);
    QXTreeChange level = b.Children(root->GetId());
    ASSERT_EQ(Texts(level), std::vector<std::string>{"h"});
    EXPECT_EQ(level.rows[0].kind, 4);
    EXPECT_EQ(level.rows[0].image, 45);
    QXTreeChange d = b.Children(level.rows[0].id);
    ASSERT_EQ(Texts(d), std::vector<std::string>{"d"});
    QXTreeChange leaves = b.Children(d.rows[0].id);
    // A leaf shows the file name from its address, not the title "A page".
    ASSERT_EQ(Texts(leaves), std::vector<std::string>{"a.html"});
    // Leaf rows carry the id of the document node, so NodeChanged() and Forget() can be called
    // with that id.
    EXPECT_EQ(leaves.rows[0].id, a->GetId());

    // A new node in the open folder: its row; in a new folder: the folder's.
    CQXDocNode* c = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/d/0.png");
    QXTreeChange row = b.NodeChanged(c->GetId(), false);
    ASSERT_EQ(Texts(row), std::vector<std::string>{"0.png"});
    EXPECT_EQ(row.rows[0].parentId, d.rows[0].id);
    // "0.png" sorts before "a.html" and therefore becomes the first row of the folder.
    EXPECT_EQ(row.rows[0].afterId, 0u);
    CQXDocNode* e = doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://h/e/f/1.png");
    // Neither e nor f has been shown yet. The deepest level the view has loaded on this path is
    // that of h, so the change is the row of e, placed after d.
    QXTreeChange folder = b.NodeChanged(e->GetId(), false);
    ASSERT_EQ(Texts(folder), std::vector<std::string>{"e"});
    EXPECT_EQ(folder.rows[0].afterId, d.rows[0].id);

    // Forgetting the only leaf of e/f takes both folders.
    EXPECT_EQ(b.Forget(e->GetId()).size(), 2u);
}

} // namespace
