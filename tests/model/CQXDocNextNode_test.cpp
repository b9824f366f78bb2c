#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"

#include <gtest/gtest.h>

#include <algorithm>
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
