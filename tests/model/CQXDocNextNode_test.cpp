#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <set>
#include <thread>

namespace {

class NextNode : public ::testing::Test {
protected:
    NextNode() {
        doc.SetStartUrl("http://h.com/");
        doc.m_settings.allServers = 1;
        root = doc.m_tree.CreateRoot("R");
    }
    CQXDocNode* Add(CQXDocNode* ref, const char* url, int group, int status = 0) {
        CQXDocNode* n = doc.m_tree.AddNode(ref, true, QX_NODE_PAGE, url);
        n->typeGroup = static_cast<uint16_t>(group);
        n->status = static_cast<uint8_t>(status);
        n->level = 0;
        n->folderDepth = 0;
        return n;
    }
    CQXDoc doc;
    CQXDocNode* root;
};

TEST_F(NextNode, ImagesFirstDefersPagesAndKeepsCursor) {
    Add(root, "http://h.com/p.htm", 1, 2);
    CQXDocNode* a = Add(root, "http://h.com/a.htm", 1);
    CQXDocNode* b = Add(root, "http://h.com/b.htm", 1);
    CQXDocNode* g = Add(root, "http://h.com/g.gif", 2);
    int counter = 0;
    CQXDocNode* cursor = nullptr;
    EXPECT_EQ(doc.m_tree.FindNextQueuedNode(root, 0, &doc, &counter, &cursor), g);
    EXPECT_EQ(cursor, root);
    EXPECT_EQ(g->status, QX_STATUS_DOWNLOADING);
    cursor = nullptr;
    EXPECT_EQ(doc.m_tree.FindNextQueuedNode(root, 0, &doc, &counter, &cursor), a);
    EXPECT_EQ(cursor, a);
    EXPECT_EQ(b->status, QX_STATUS_WAITING);

    doc.m_settings.imagesFirst = 0;
    cursor = nullptr;
    EXPECT_EQ(doc.m_tree.FindNextQueuedNode(root, 1, &doc, &counter, &cursor), b);
    EXPECT_EQ(cursor, b);
    CQXDocNode* untouched = reinterpret_cast<CQXDocNode*>(&counter);
    cursor = untouched;
    EXPECT_EQ(doc.m_tree.FindNextQueuedNode(root, 1, &doc, &counter, &cursor), nullptr);
    EXPECT_EQ(cursor, untouched);  // nothing found: slot not written
}

TEST_F(NextNode, FiltersMarkAndSelectionSkipsThem) {
    doc.m_settings.imagesFirst = 0;
    auto* rule = new CQXUrl;
    rule->protocols = 15;
    rule->filePattern = "*.zip";
    doc.m_settings.urlFilters.Add(rule);
    CQXDocNode* zip = Add(root, "http://h.com/x.zip", 256);
    CQXDocNode* page = Add(root, "http://h.com/y.htm", 1);
    EXPECT_EQ(doc.GetNextNodeToDownload(), page);
    EXPECT_EQ(zip->status, QX_STATUS_FILTERED);
    EXPECT_EQ(zip->GetReason(), QX_REASON_URL_FILTER);

    zip->status = QX_STATUS_WAITING;
    zip->SetQueueState(QX_QUEUE_SELECTED);
    doc.SetDownloadType(4);
    // The cursor sits on the page: a search below it finds nothing and
    // clears it; the next one starts at the root.
    EXPECT_EQ(doc.GetNextNodeToDownload(), nullptr);
    EXPECT_EQ(doc.GetNextNodeToDownload(), zip);
    EXPECT_EQ(zip->GetQueueState(), 0);
    EXPECT_EQ(doc.GetNextNodeToDownload(), nullptr);
}

TEST_F(NextNode, ThrottleEveryThousandNodes) {
    for (int i = 0; i < 2499; ++i) Add(root, "http://h.com/a.htm", 1, 2);
    int counter = 0;
    CQXDocNode* cursor = nullptr;
    doc.m_throttleCalls = 0;
    EXPECT_EQ(doc.m_tree.FindNextQueuedNode(root, 0, &doc, &counter, &cursor), nullptr);
    EXPECT_EQ(doc.m_throttleCalls.load(), 3);
    EXPECT_EQ(CQXDoc::PendingThrottlePauseMs(), 0);  // full speed never pauses

    // Below full speed the walk under the tree lock never sleeps: the
    // pauses wait for the walking thread until the lock is free.
    doc.SetSpeedPriority(1);
    counter = 0;
    cursor = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(doc.m_treeLock);
        EXPECT_EQ(doc.m_tree.FindNextQueuedNode(root, 0, &doc, &counter, &cursor), nullptr);
    }
    EXPECT_EQ(doc.m_throttleCalls.load(), 6);
    EXPECT_EQ(CQXDoc::PendingThrottlePauseMs(), 3 * 1025);
    doc.m_stopPressed = 1;  // served at once while stopping
    doc.ServeThrottlePause();
    EXPECT_EQ(CQXDoc::PendingThrottlePauseMs(), 0);
}

// The searches over the queues (from the root and from the cursor) must
// claim what the plain walks claim, while pages gain links, nodes go back
// to waiting, nodes are linked in beside others and a new run sets every
// fetched node due again.
TEST(NextNodeResume, ClaimsMatchTheWalkFromTheRoot) {
    struct Case {
        int method;
        int imagesFirst;
    };
    struct ResetBudget {
        ~ResetBudget() { CQXDocTree::SetCursorWalkBudget(64); }
    } reset;
    // The search from the cursor walks at most this many nodes before it
    // turns to the queue.
    for (const int budget : {0, 3, 64})
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        SCOPED_TRACE("method " + std::to_string(c.method) + " images " + std::to_string(c.imagesFirst) +
                     " walk " + std::to_string(budget));
        CQXDocTree::SetCursorWalkBudget(budget);
        CQXDoc docs[2];
        std::vector<CQXDocNode*> nodes[2];
        CQXDocNode* refCursor = nullptr;
        for (CQXDoc& d : docs) {
            d.SetStartUrl("http://h.com/");
            d.m_settings.allServers = 1;
            d.m_settings.downloadMethod = c.method;
            d.m_settings.imagesFirst = c.imagesFirst;
            d.m_tree.CreateRoot("R");
        }
        int made = 0;
        auto add = [&](int ref, bool asChild) {
            const bool image = made % 4 == 3;
            const std::string url = "http://h.com/n" + std::to_string(made++) + (image ? ".gif" : ".htm");
            for (int k = 0; k < 2; ++k) {
                CQXDocNode* at = ref < 0 ? docs[k].m_tree.GetRoot() : nodes[k][static_cast<size_t>(ref)];
                CQXDocNode* n = docs[k].m_tree.AddNode(at, asChild, QX_NODE_PAGE, url);
                ASSERT_NE(n, nullptr);
                n->typeGroup = image ? 2 : 1;
                n->level = 0;
                n->folderDepth = 0;
                nodes[k].push_back(n);
            }
        };
        auto claim = [&]() -> int {
            CQXDocNode* got = docs[0].GetNextNodeToDownload();
            CQXDoc& ref = docs[1];
            CQXDocNode* root = ref.m_tree.GetRoot();
            CQXDocNode* start = (c.method == 1 || !refCursor) ? root : refCursor;
            int counter = 0;
            CQXDocNode* out = nullptr;
            CQXDocNode* want = ref.m_tree.FindNextQueuedNode(start, c.method, &ref, &counter, &out);
            refCursor = out;
            EXPECT_EQ(got ? got->GetUrl() : "", want ? want->GetUrl() : "");
            for (size_t i = 0; i < nodes[1].size(); ++i)
                if (nodes[1][i] == want) return static_cast<int>(i);
            return -1;
        };
        for (int i = 0; i < 3; ++i) add(-1, true);
        std::mt19937 rng(7);
        std::vector<int> claimed;
        for (int step = 0; step < 1500 && !::testing::Test::HasFailure(); ++step) {
            const unsigned op = rng() % 10;
            if (op < 5 || claimed.empty()) {
                const int i = claim();
                if (i >= 0) claimed.push_back(i);
                continue;
            }
            if (op == 8 && step % 7 == 0) {  // the next run: fetched nodes are due again
                for (int k = 0; k < 2; ++k) {
                    CQXDocNode* root = docs[k].m_tree.GetRoot();
                    for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root))
                        if (n->status == QX_STATUS_DOWNLOADED) n->status = QX_STATUS_DUE_AGAIN;
                    docs[k].m_tree.ResetSearchMarks();
                }
                claimed.clear();
                continue;
            }
            const size_t pick = rng() % claimed.size();
            const int i = claimed[pick];
            claimed.erase(claimed.begin() + static_cast<long>(pick));
            if (op == 5) {  // back to waiting, as after a failed request
                for (int k = 0; k < 2; ++k) {
                    nodes[k][static_cast<size_t>(i)]->status = QX_STATUS_WAITING;
                    docs[k].m_tree.NoteNodeDue(nodes[k][static_cast<size_t>(i)]);
                }
            } else {  // fetched: its links come in, some beside it
                for (CQXDocNode* n : {nodes[0][static_cast<size_t>(i)], nodes[1][static_cast<size_t>(i)]})
                    n->status = QX_STATUS_DOWNLOADED;
                const int links = static_cast<int>(rng() % 5);
                for (int l = 0; l < links; ++l) add(i, true);
                if (op == 9) add(i, false);
            }
        }
        while (claim() >= 0) {
        }
    }
}

// Keys stay in pre-order through inserts that exhaust the room between
// two neighbours, and the queue claims a flat folder one entry at a time.
TEST(NextNodeResume, KeysFollowPreOrderAndClaimsVisitOneEntry) {
    for (const int method : {0, 1}) {
        SCOPED_TRACE("method " + std::to_string(method));
        CQXDoc doc;
        doc.SetStartUrl("http://h.com/");
        doc.m_settings.allServers = 1;
        doc.m_settings.imagesFirst = 0;
        doc.m_settings.downloadMethod = method;
        CQXDocTree& tree = doc.m_tree;
        CQXDocNode* root = tree.CreateRoot("R");
        auto add = [&](CQXDocNode* ref, bool asChild, int i) {
            CQXDocNode* n = tree.AddNode(ref, asChild, QX_NODE_PAGE, "http://h.com/n" + std::to_string(i) + ".htm");
            n->typeGroup = 1;
            n->level = 0;
            n->folderDepth = 0;
            return n;
        };
        CQXDocNode* folder = add(root, true, 0);
        CQXDocNode* tail = add(root, true, 1);
        int counter = 0;
        CQXDocNode* cursor = nullptr;
        ASSERT_EQ(tree.FindNextQueuedFromRoot(method, &doc, &counter, &cursor), folder);
        constexpr int kFlat = 100000;
        for (int i = 0; i < kFlat; ++i) add(folder, true, 10 + i);
        // Each one lands right after folder, before all the others.
        for (int i = 0; i < 300; ++i) add(folder->firstChild, false, kFlat + 10 + i);
        add(tail, true, 2 * kFlat);
        int index = 0;
        std::uint64_t key = 0;
        for (CQXDocNode* x = root; x; x = CQXDocTree::NextPreOrder(x, root), ++index) {
            ASSERT_EQ(x->walkDepth, x == root ? 0 : CQXDocTree::GetDepth(x) + 1) << index;
            if (x != root) ASSERT_GT(x->walkKey, key) << index;
            key = x->walkKey;
        }
        // Level order: tail, then the folder's children; pre-order: the
        // folder's children, then tail and its child.
        std::vector<CQXDocNode*> want;
        if (method == 0) want.push_back(tail);
        for (CQXDocNode* c = folder->firstChild; c; c = c->next) want.push_back(c);
        if (method != 0) want.push_back(tail);
        want.push_back(tail->firstChild);
        for (CQXDocNode* w : want) {
            counter = 0;
            ASSERT_EQ(tree.FindNextQueuedFromRoot(method, &doc, &counter, &cursor), w);
            ASSERT_EQ(counter, 1);
        }
        EXPECT_EQ(tree.FindNextQueuedFromRoot(method, &doc, &counter, &cursor), nullptr);
    }
}

TEST(NextNodeConcurrency, WorkersNeverClaimTheSameNode) {
    CQXDoc doc;
    doc.SetStartUrl("http://h.com/");
    doc.m_settings.imagesFirst = 1;
    CQXDocNode* root = doc.m_tree.CreateRoot("R");
    constexpr int kNodes = 4000;
    CQXDocNode* parent = root;
    for (int i = 0; i < kNodes; ++i) {
        CQXDocNode* n = doc.AddNodeWithUrl(i % 50 == 0 ? root : parent, true, QX_NODE_PAGE,
                                           i % 3 ? "http://h.com/a.htm" : "http://h.com/i.gif");
        n->typeGroup = i % 3 ? 1 : 2;
        n->level = 0;
        n->folderDepth = 0;
        if (i % 50 == 0) parent = n;
    }
    constexpr int kThreads = 8;
    std::vector<std::vector<CQXDocNode*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // A search from the cursor that finds nothing clears it; only
            // a second empty search (from the root) means no work is left.
            for (int misses = 0; misses < 2;) {
                if (CQXDocNode* n = doc.GetNextNodeToDownload()) {
                    taken[t].push_back(n);
                    misses = 0;
                } else {
                    ++misses;
                }
            }
        });
    for (auto& th : threads) th.join();
    std::set<CQXDocNode*> all;
    size_t total = 0;
    for (auto& v : taken) {
        total += v.size();
        all.insert(v.begin(), v.end());
    }
    EXPECT_EQ(total, static_cast<size_t>(kNodes));
    EXPECT_EQ(all.size(), static_cast<size_t>(kNodes));
}

}  // namespace
