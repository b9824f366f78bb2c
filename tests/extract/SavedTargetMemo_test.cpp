// What a worker remembers of saved link targets: kept per epoch, one
// address a slot, and what may take a saved file away or name it otherwise
// starts a new epoch.
#include "extract/SavedTargetMemo.h"
#include "model/CQXDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(SavedTargetMemo, KeepsTheAddressesOfItsEpoch) {
    QXSavedTargetMemo memo;
    int depth = -5;
    EXPECT_FALSE(memo.Find(7, 11, "http://h/a.html", depth));
    memo.Keep(7, 11, "http://h/a.html", 2);
    EXPECT_TRUE(memo.Find(7, 11, "http://h/a.html", depth));
    EXPECT_EQ(depth, 2);
    EXPECT_FALSE(memo.Find(8, 11, "http://h/a.html", depth)); // another epoch
    EXPECT_FALSE(memo.Find(7, 11, "http://h/b.html", depth)); // the same hash, another address
    EXPECT_FALSE(memo.Find(7, 12, "http://h/a.html", depth));
    memo.Keep(7, 11 + 1024, "http://h/c.html", 0); // its slot: the last one wins
    EXPECT_FALSE(memo.Find(7, 11, "http://h/a.html", depth));
    EXPECT_TRUE(memo.Find(7, 11 + 1024, "http://h/c.html", depth));
    memo.Keep(8, 5, "http://h/d.html", 1); // a new epoch forgets the old one's
    EXPECT_FALSE(memo.Find(8, 11 + 1024, "http://h/c.html", depth));
    EXPECT_TRUE(memo.Find(8, 5, "http://h/d.html", depth));
    EXPECT_EQ(depth, 1);
}

TEST(SavedTargetMemo, WhatMayTakeASavedFileAwayStartsANewEpoch) {
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    CQXDocNode* page = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h/a.html");
    ASSERT_NE(page, nullptr);
    page->SetStatus(QX_STATUS_DOWNLOADED);
    CQXDoc other;
    EXPECT_NE(doc.SavedTargetsEpoch(), other.SavedTargetsEpoch());
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"marked for download again", [&] { doc.MarkNodesForDownloadType(0, 6); }},
        {"deleted", [&] { ASSERT_TRUE(doc.DeleteNode(page, false)); }},
        {"settings edited", [&] {
             QXProjectSettings before;
             before = doc.m_settings;
             doc.m_settings.keepQuery = !doc.m_settings.keepQuery;
             doc.ApplySettingsChange(&before, &doc.m_settings);
             CQXDoc::ClearSettingsLists(before);
         }},
    };
    for (const auto& [what, change] : changes) {
        const std::uint64_t before = doc.SavedTargetsEpoch();
        change();
        EXPECT_NE(doc.SavedTargetsEpoch(), before) << what;
    }
}
