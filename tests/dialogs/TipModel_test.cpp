/*
 * Checks how tips are loaded, chosen and stepped through, without a window. LoadTips turns text
 * into a list, a model takes such a list, Start picks the first tip, and Next and Previous move
 * from there.
 */
#include "dialogs/QXTipModel.h"
#include "platform/AppServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TipModel, TableOfIds) {
    const std::vector<int>& ids = QXTipModel::TipIds();
    ASSERT_EQ(ids.size(), 41u);
    EXPECT_EQ(ids.front(), 65401);
    EXPECT_EQ(ids[36], 65437);
    EXPECT_EQ(ids[37], 65439);   // 65438 is not used
    EXPECT_EQ(ids.back(), 65527);
}

TEST(TipModel, NextAndPreviousWrapRound) {
    QXTipModel m({"a", "b", "c"});
    m.Start(2);
    EXPECT_EQ(m.Text(), "c");
    m.Next();
    EXPECT_EQ(m.Text(), "a");
    m.Previous();
    EXPECT_EQ(m.Text(), "c");
    m.Start(39);   // past the end: the last tip
    EXPECT_EQ(m.Current(), 2);
    // With no tips, stepping must not divide by or index into an empty list; the text is simply
    // empty.
    QXTipModel none({});
    none.Next();
    none.Previous();
    EXPECT_EQ(none.Text(), "");
}

TEST(TipModel, FirstTipIsNeverTheLastOfFortyOne) {
    std::vector<std::string> tips(41, "t");
    QXTipModel m(tips);
    for (unsigned r : {0u, 39u, 40u, 80u, 4294967295u}) {
        m.Start(r);
        EXPECT_LT(m.Current(), 40) << r;
    }
}

TEST(TipModel, WhenShown) {
    EXPECT_FALSE(QXTipModel::ShouldShow(true, true, 1));
    EXPECT_FALSE(QXTipModel::ShouldShow(false, true, 1));   // the command does nothing with -D
    EXPECT_FALSE(QXTipModel::ShouldShow(true, false, 0));
    EXPECT_TRUE(QXTipModel::ShouldShow(true, false, 1));
    EXPECT_TRUE(QXTipModel::ShouldShow(false, false, 0));
}

TEST(TipModel, FileLinesWithLanguageOverride) {
    InstallLanguageString(65402, "translated second");
    const std::vector<std::string> tips = QXTipModel::LoadTips("first\r\nsecond\n\nthird\n");
    // Cleared before the first ASSERT, which leaves the test on failure and would keep the
    // override installed for later tests.
    ClearLanguageStrings();
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(tips[0], "first");
    EXPECT_EQ(tips[1], "translated second");
    EXPECT_EQ(tips[2], "third");
}
