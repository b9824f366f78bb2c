// Several threads adding and finding nodes at once (also run under TSan).
#include "model/CQXDoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string UrlOf(int thread, int i)
{
    return "http://www.example.com/t" + std::to_string(thread) + "/page" + std::to_string(i) + ".htm";
}

// Lets several threads add nodes to one document while each looks up its own and a neighbour's. A
// thread adds one page and perThread files below it, so 6 threads with 400 files must raise the
// count by 6 * 401 = 2406.
void RunAddersAndFinders(CQXDoc& doc, int threads, int perThread)
{
    CQXDocNode* root = doc.GetTree()->GetRoot();
    const int before = doc.GetTree()->GetCount();
    // The workers only count misses; the total is judged after they have joined.
    std::atomic<int> misses{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop changes it while the thread runs. The rest is captured by
        // reference and stays alive until the joins below.
        pool.emplace_back([&, t] {
            CQXDocNode* page = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, UrlOf(t, -1));
            std::vector<std::uint64_t> ids;
            for (int i = 0; i < perThread; ++i) {
                CQXDocNode* n = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, UrlOf(t, i));
                if (!n) {
                    ++misses;
                    continue;
                }
                ids.push_back(n->GetId());
                // Own nodes are found at once, by URL and by id.
                if (doc.FindNodeByUrl(UrlOf(t, i), true, false, false) != n)
                    ++misses;
                // Another thread's nodes may or may not be there yet.
                CQXDocNode* other = doc.FindNodeByUrl(UrlOf((t + 1) % threads, i), true, true, false);
                // A node that another thread's search can see must already carry its id, so 0
                // counts as a miss.
                if (other && other->GetId() == 0)
                    ++misses;
            }
            for (std::uint64_t id : ids)
                if (!doc.FindNodeById(id))
                    ++misses;
        });
    }
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(doc.GetTree()->GetCount(), before + threads * (perThread + 1));
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            ASSERT_NE(doc.FindNodeByUrl(UrlOf(t, i), true, false, false), nullptr) << t << " " << i;
}

} // namespace

TEST(TreeConcurrency, AddAndFindWithTheIndexReady)
{
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    ASSERT_TRUE(doc.BuildUrlIndex(true, true));
    RunAddersAndFinders(doc, 6, 400);
    // The root is not part of this number: 2406 is just the nodes added here.
    EXPECT_EQ(doc.GetTree()->Recount(), 6 * 401);
}

TEST(TreeConcurrency, AddWhileTheIndexThreadBuilds)
{
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    for (int i = 0; i < 3000; ++i)
        doc.AddNodeWithUrl(root, true, QX_NODE_FILE, "http://old/" + std::to_string(i));
    // The 3000 nodes are in the tree before the build starts; those added next arrive while it may
    // still be running, and must be findable at once all the same.
    doc.StartUrlIndexThread();
    RunAddersAndFinders(doc, 4, 200);
    // Joining first makes sure the build has ended before readiness is checked.
    doc.m_urlIndexThread.thread.join();
    ASSERT_TRUE(doc.IsUrlIndexReady());
    // Asks the index itself, for a sample of the earlier nodes and then for the last node of each
    // thread.
    for (int i = 0; i < 3000; i += 7)
        EXPECT_NE(doc.IndexLookup("http://old/" + std::to_string(i), false), nullptr);
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(doc.IndexLookup(UrlOf(t, 199), false), nullptr);
}

TEST(TreeConcurrency, CapHoldsUnderContention)
{
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    // Four threads try 4 * 400 = 1600 adds, so 600 of them must be refused with null.
    doc.SetNodeCapForTesting(1000);
    CQXDocNode* root = doc.GetTree()->GetRoot();
    std::atomic<int> added{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i)
                if (doc.AddNodeWithUrl(root, true, QX_NODE_FILE, UrlOf(t, i)))
                    ++added;
        });
    for (auto& th : pool)
        th.join();
    // More than 1000 would mean that two threads took the last place together; fewer, that an add
    // was refused with room left.
    EXPECT_EQ(added.load(), 1000);
    EXPECT_EQ(doc.GetTree()->GetCount(), 1000);
}
