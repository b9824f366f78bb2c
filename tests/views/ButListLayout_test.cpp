// The navigation list's arrangement and scrolling without windows.
#include "views/QXButListLayout.h"

#include <gtest/gtest.h>

namespace {

// Buttons 40 high in a list 100 wide; text height 10 puts the first at y 5.
QXButListLayout List(int count, int height)
{
    QXButListLayout l;
    l.SetGeometry(0, 0, 100, height);
    l.SetButtonSize(60, 40);
    l.SetTextHeight(10);
    l.SetCount(count);
    l.SetCaptionHeight([](int) { return 10; });
    l.Recalc(true);
    return l;
}

TEST(ButListLayout, AllFittingShowsADisabledBar)
{
    QXButListLayout l = List(3, 200);
    EXPECT_EQ(l.GetPage(), 3);
    EXPECT_EQ(l.GetScroll().max, 0);
    EXPECT_EQ(l.GetPlaces()[0].x, 20);
    EXPECT_EQ(l.GetPlaces()[0].y, 5);
    EXPECT_EQ(l.GetPlaces()[2].y, 85);
}

TEST(ButListLayout, ABottomEdgeOnTheClientBottomIsNotShownAndScrollingFollowsTheTable)
{
    // Button 2 spans 85..125: exactly on the bottom of a 125 list.
    QXButListLayout l = List(6, 125);
    EXPECT_EQ(l.GetLastVisible(), 1);
    EXPECT_EQ(l.GetPage(), 2);
    EXPECT_EQ(l.GetScroll().max, 5);

    struct Step {
        QXButListLayout::Request request;
        int position;
        bool acts;
        int first;
    };
    const Step steps[] = {
        {QXButListLayout::LineUp, 0, false, 0},
        {QXButListLayout::LineDown, 0, true, 1},
        {QXButListLayout::PageDown, 0, true, 3},
        {QXButListLayout::PageDown, 0, true, 4},    // at most n - p
        {QXButListLayout::LineDown, 0, false, 4},   // the last one shows
        {QXButListLayout::PageUp, 0, true, 2},
        {QXButListLayout::ThumbPosition, 9, true, 4},
        {QXButListLayout::ThumbPosition, 4, false, 4},
        {QXButListLayout::Other, 0, false, 4},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(l.OnScroll(s.request, s.position), s.acts) << s.request;
        EXPECT_EQ(l.GetFirstVisible(), s.first) << s.request;
    }
    // Scrolled off the top: collapsed at the corner; the first shown at the top.
    EXPECT_EQ(l.GetPlaces()[0].width, 0);
    EXPECT_EQ(l.GetPlaces()[0].y, 0);
    EXPECT_EQ(l.GetPlaces()[4].y, 5);
}

TEST(ButListLayout, GrowingPullsHiddenButtonsBackAndTooShortShowsNone)
{
    QXButListLayout l = List(6, 125);
    l.OnScroll(QXButListLayout::ThumbPosition, 4);
    ASSERT_EQ(l.GetFirstVisible(), 4);
    // Room for every button from 1 on, and button 0's caption above: all back.
    l.SetGeometry(0, 0, 100, 300);
    l.Recalc(true);
    EXPECT_EQ(l.GetFirstVisible(), 0);
    EXPECT_EQ(l.GetPage(), 6);

    QXButListLayout tiny = List(4, 30);
    EXPECT_EQ(tiny.GetLastVisible(), -1);
    EXPECT_EQ(tiny.GetPage(), 0);
}

} // namespace
