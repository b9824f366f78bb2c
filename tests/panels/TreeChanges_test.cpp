// The contents tree's changes computed from a real document, and the tree
// thread that hands them over.
#include "model/CQXDoc.h"
#include "model/QXProjectSettings.h"
#include "panels/CQXTreeThread.h"
#include "panels/QXTreeChangeBuilder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

class TreeChangesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.m_settings.title = "Site";
        ASSERT_TRUE(doc.EnsureRootNode());
        root = doc.GetTree()->GetRoot();
    }
    CQXDocNode* Add(CQXDocNode* parent, const std::string& title, int kind = QX_NODE_PAGE,
                    int group = QX_FT_HTML)
    {
        CQXDocNode* n = doc.AddNodeWithUrl(parent, true, kind, "http://h/" + title);
        n->SetTitle(title);
        n->typeGroup = static_cast<std::uint16_t>(group);
        return n;
    }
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
    EXPECT_EQ(kids.rows[0].afterId, 0u);
    EXPECT_EQ(kids.rows[1].afterId, a->GetId());
    EXPECT_EQ(kids.rows[0].parentId, root->GetId());
    EXPECT_TRUE(kids.rows[0].hasChildren);
    EXPECT_FALSE(kids.rows[1].hasChildren);
    EXPECT_EQ(b.RowCount(), 3);

    // A node deleted since it was named is reported gone.
    const std::uint64_t goneId = a->GetId();
    ASSERT_TRUE(doc.DeleteNode(a, false));
    EXPECT_EQ(b.Children(goneId).type, QXTreeChange::Remove);
    EXPECT_EQ(b.NodeChanged(goneId, false).type, QXTreeChange::Remove);
}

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
    CQXDocNode* late = Add(root, "5");
    QXTreeChange change = b.NodeChanged(late->GetId(), false);
    EXPECT_TRUE(change.rows.empty());
    EXPECT_TRUE(change.truncated);

    doc.m_settings.treeLimitOn = 0;
    b.Rebuild();
    EXPECT_EQ(b.Children(root->GetId()).rows.size(), 5u);
}

TEST_F(TreeChangesFixture, LiveChangesPlaceTheRowOrItsParent)
{
    doc.m_settings.treeUpdate = 1;
    CQXDocNode* a = Add(root, "a");
    QXTreeChangeBuilder b(doc);
    b.Rebuild();
    b.Children(root->GetId());

    // Under a loaded parent: the row itself, after its previous sibling.
    CQXDocNode* c = Add(root, "c");
    QXTreeChange change = b.NodeChanged(c->GetId(), false);
    ASSERT_EQ(change.rows.size(), 1u);
    EXPECT_EQ(change.key, c->GetId());
    EXPECT_EQ(change.rows[0].afterId, a->GetId());
    EXPECT_EQ(change.mode, 1);
    EXPECT_EQ(b.RowCount(), 3);
    // A changed node keeps its row; the count stays.
    c->SetStatus(QX_STATUS_DOWNLOADED);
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
    EXPECT_TRUE(b.NodeChanged(c->GetId(), false).rows.empty());
}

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
    for (const Case& c : cases) {
        CQXDoc doc;
        ASSERT_TRUE(doc.EnsureRootNode());
        CQXDocNode* node = doc.GetTree()->GetRoot();
        if (c.kind != QX_NODE_ROOT) {
            CQXDocNode* parent = node;
            for (int d = 0; d <= c.depth; ++d)
                parent = doc.AddNodeWithUrl(parent, true, QX_NODE_PAGE, "http://h/" + std::to_string(d));
            node = doc.AddNodeWithUrl(parent->parent, true, c.kind, "http://h/x");
        }
        node->typeGroup = static_cast<std::uint16_t>(c.group);
        node->SetStatus(c.status);
        node->SetQueueState(c.queue);
        int image = -1, selected = -1;
        QXTreeChangeBuilder::GetNodeImages(c.kind, node, &image, &selected);
        EXPECT_EQ(image, c.image) << c.kind << "/" << c.group << "/" << c.status;
        EXPECT_EQ(selected, c.selected) << c.kind << "/" << c.group << "/" << c.status;
    }
    int image = -1, selected = -1;
    QXTreeChangeBuilder::GetNodeImages(4, nullptr, &image, &selected);
    EXPECT_EQ(image, 45);
    EXPECT_EQ(selected, 46);
}

// Collects what the thread hands over; waits on the count, not on time.
class Collector {
public:
    void operator()(QXTreeChange&& c)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changes.push_back(std::move(c));
        m_cv.notify_all();
    }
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

TEST_F(TreeThreadConcurrency, HandsOverChangesInOrder)
{
    doc.m_settings.treeUpdate = 2;
    CQXDocNode* a = Add(root, "a");
    CQXDocNode* a1 = Add(a, "a1");
    Collector got;
    CQXTreeThread thread(doc, [&](QXTreeChange&& c) { got(std::move(c)); });
    thread.Start();
    // Disabled: node requests are dropped; a rebuild enables again.
    thread.SetEnabled(false);
    thread.Post(CQXTreeThread::Request::Insert, a->GetId());
    thread.Post(CQXTreeThread::Request::Rebuild);
    thread.Post(CQXTreeThread::Request::Select, a1->GetId());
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

TEST_F(TreeThreadConcurrency, StopDiscardsAtMostTheDrainLimit)
{
    CQXTreeThread* self = nullptr;
    bool first = true;
    std::promise<void> stopAsked;
    CQXTreeThread thread(doc, [&](QXTreeChange&&) {
        if (!first)
            return;
        first = false;
        // 20,000 requests wait when the stop comes.
        for (int i = 0; i < 20000; ++i)
            self->Post(CQXTreeThread::Request::Expand, 0, 2);
        self->RequestStop();
        stopAsked.set_value();
    });
    self = &thread;
    thread.Start();
    thread.Post(CQXTreeThread::Request::Clear);
    stopAsked.get_future().wait();
    thread.Stop();
    EXPECT_EQ(thread.Discarded(), CQXTreeThread::kQuitDrainLimit);
    EXPECT_FALSE(first);
}

} // namespace
