// The toolbar arrangement read from the profile and edited.
#include "dialogs/QXToolbarLayout.h"

#include <gtest/gtest.h>

TEST(ToolbarLayout, ProfileTextKeepsKnownCommandsOnce)
{
    const std::vector<int> known = {10, 20, 30};
    struct Case {
        const char* text;
        bool parsed;
        std::vector<int> ids;
    } cases[] = {
        {"10,0,30", true, {10, 0, 30}},
        {"30,99,x,,10,30,0,0", true, {30, 10, 0, 0}},   // unknown, garbage and repeats dropped
        {"", false, {1}},
        {"0,0,99,abc", false, {1}},                       // nothing known: the old layout stays
        {"20", true, {20}},
    };
    for (const Case& c : cases) {
        QXToolbarLayout l({1});
        EXPECT_EQ(l.Parse(c.text, known), c.parsed) << c.text;
        EXPECT_EQ(l.Ids(), c.ids) << c.text;
    }
    EXPECT_EQ(QXToolbarLayout({10, 0, 30}).ToString(), "10,0,30");
}

TEST(ToolbarLayout, AddRemoveAndMove)
{
    QXToolbarLayout l({10, 0, 20});
    EXPECT_EQ(l.Available({10, 20, 30}), (std::vector<int>{0, 30}));
    EXPECT_EQ(l.Add(10, 0), -1);        // already on the bar
    EXPECT_EQ(l.Add(30, 1), 1);
    EXPECT_EQ(l.Add(0, 99), 4);         // separators repeat; out of range appends
    EXPECT_EQ(l.Ids(), (std::vector<int>{10, 30, 0, 20, 0}));
    EXPECT_EQ(l.Move(0, -1), -1);
    EXPECT_EQ(l.Move(4, 1), -1);
    EXPECT_EQ(l.Move(3, -1), 2);
    EXPECT_FALSE(l.Remove(5));
    EXPECT_TRUE(l.Remove(0));
    EXPECT_EQ(l.Ids(), (std::vector<int>{30, 20, 0, 0}));
}
