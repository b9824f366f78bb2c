// The speed plot's scale and line, and the digit display's characters,
// without a window.
#include "views/QXDigiChars.h"
#include "views/QXPlotModel.h"

#include <gtest/gtest.h>

namespace {

TEST(SpeedPlot, TheScaleFollowsTheSamples)
{
    QXPlotModel p;
    p.SetSize(300, 135);
    p.SetYRange(0, 100, 1);
    p.AddSample(0);
    EXPECT_EQ(p.GetLower(), 0);
    EXPECT_EQ(p.GetUpper(), 1);   // 0 and 0 become 0 to 1

    QXPlotModel q;
    q.SetSize(300, 135);
    q.SetYRange(0, 100, 1);
    for (double v : {10.0, 20.0, 40.0})
        q.AddSample(v);
    EXPECT_EQ(q.GetUpper(), 50);
    EXPECT_EQ(q.LimitText(q.GetUpper()), "50.0");
    EXPECT_EQ(q.LimitText(q.GetLower()), "0.0");
    // 40 is drawn at 80 % of the plot height.
    EXPECT_EQ(q.YOf(40), q.GetPlotRect().bottom - static_cast<int>(40 * q.GetPlotHeight() / 50.0));
    // A value below the lower limit takes the scale down with it.
    EXPECT_EQ(q.AddSample(-5), 40);
    EXPECT_EQ(q.GetLower(), -5);
    EXPECT_EQ(q.GetUpper(), -4);   // the new upper is the value, one more when equal
}

TEST(SpeedPlot, KeepsThreeHundredSamplesAndDrawsWhatFits)
{
    QXPlotModel p;
    p.SetSize(200, 100);
    for (int i = 0; i < 301; ++i)
        p.AddSample(i);
    ASSERT_EQ(p.GetSamples().size(), 300u);
    EXPECT_EQ(p.GetSamples().front(), 1);
    const auto segs = p.LineSegments();
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(segs.front().x2, p.GetPlotRect().right - 2);
    EXPECT_EQ(segs.front().x1, p.GetPlotRect().right - 6);
    EXPECT_EQ(segs.front().y2, p.YOf(300));
    EXPECT_GE(segs.back().x1, p.GetPlotRect().left);
    EXPECT_LT(segs.size(), 299u);
}

TEST(SpeedPlot, TheLeftEdgeLeavesRoomForTheLimits)
{
    QXPlotModel p;
    p.SetSize(300, 200);
    EXPECT_EQ(p.GetPlotRect().left, 48);   // -10..10 with 3 decimals: 6 x (1 + 3 + 4)
    p.SetYRange(0, 1000, 1);
    EXPECT_EQ(p.GetPlotRect().left, 6 * (3 + 3 + 2));
}

TEST(DigitDisplay, CharactersAndMasks)
{
    const auto clock = QXDigiChars::BuildChars("12:34:56");
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(QXDigiChars::TotalWidth(clock), 330);
    EXPECT_EQ(clock[2].width, 18);
    EXPECT_EQ(clock[2].mask, 0x03);

    const auto one = QXDigiChars::CreateChar('1');
    ASSERT_TRUE(one);
    ASSERT_EQ(one->segments.size(), 7u);
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(one->IsLit(s), s == 2 || s == 5) << s;
    // Segment 5 mirrors segment 1 across both axes.
    EXPECT_EQ(one->segments[5][0].x, 48 - 4);
    EXPECT_EQ(one->segments[5][0].y, 82 - 6);

    const auto abc = QXDigiChars::BuildChars("abc");
    ASSERT_EQ(abc.size(), 3u);
    EXPECT_EQ(abc[0].segments.size(), 14u);
    EXPECT_EQ(abc[0].mask, 0x3BC0);
    EXPECT_EQ(abc[2].mask, 0x2700);
    EXPECT_TRUE(QXDigiChars::BuildChars("#?").empty());
    EXPECT_EQ(QXDigiChars::BuildChars(".")[0].mask, 0x04);
}

} // namespace
