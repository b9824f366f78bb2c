// The navigation list's buttons and the picture helpers, drawn off screen
// and sampled.
#include "views/CQXButList.h"
#include "views/CQXButton.h"
#include "views/CQXTabCtrl.h"
#include "views/QXBitmapRoutines.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

QImage Frame(bool hoverFlag, bool pressed, bool hovered)
{
    QImage img(10, 8, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    QPainter p(&img);
    CQXButton::DrawFrame(p, 10, 8, QColor(200, 100, 50), hoverFlag, pressed, hovered);
    return img;
}

TEST(ButtonFrame, OutlineRaisedSunkenAndFlat)
{
    const QColor bg(200, 100, 50), shade(136, 36, 0), white(255, 255, 255), black(0, 0, 0);
    // Hover flag clear: black outline without corners, raised inside it.
    const QImage raised = Frame(false, false, false);
    EXPECT_EQ(raised.pixelColor(0, 0), QColor(1, 2, 3));   // corner left out
    EXPECT_EQ(raised.pixelColor(0, 1), black);
    EXPECT_EQ(raised.pixelColor(9, 7), QColor(1, 2, 3));
    EXPECT_EQ(raised.pixelColor(1, 1), white);
    EXPECT_EQ(raised.pixelColor(8, 6), shade);
    EXPECT_EQ(raised.pixelColor(1, 6), shade);             // (L+1, B-2)
    EXPECT_EQ(raised.pixelColor(4, 4), bg);

    const QImage sunken = Frame(true, true, true);
    EXPECT_EQ(sunken.pixelColor(1, 1), shade);
    EXPECT_EQ(sunken.pixelColor(8, 6), white);
    EXPECT_EQ(sunken.pixelColor(0, 0), bg);                // no outline with the hover flag

    const QImage flat = Frame(true, false, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(flat.pixelColor(x, y), bg) << x << "," << y;
}

TEST(BitmapRoutines, BackgroundColourAndCentredCopies)
{
    QImage pic(4, 3, QImage::Format_RGB32);
    pic.fill(QColor(255, 0, 255));
    pic.setPixelColor(1, 1, QColor(10, 20, 30));
    pic.setPixelColor(3, 2, QColor(255, 0, 255));   // the background colour inside too
    ReplaceBitmapBackground(pic, QColor(0, 200, 0));
    EXPECT_EQ(pic.pixelColor(0, 0), QColor(0, 200, 0));
    EXPECT_EQ(pic.pixelColor(3, 2), QColor(0, 200, 0));
    EXPECT_EQ(pic.pixelColor(1, 1), QColor(10, 20, 30));

    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    indexed.fill(0);
    indexed.setPixel(1, 1, 1);
    ReplaceBitmapBackground(indexed, QColor(9, 9, 9));
    EXPECT_EQ(indexed.pixelColor(0, 0), QColor(9, 9, 9));
    EXPECT_EQ(indexed.pixelColor(1, 1), QColor(0, 0, 0));

    // A picture larger than the rectangle starts left of and above it.
    QImage big(10, 10, QImage::Format_RGB32);
    big.fill(Qt::red);
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        DrawBitmapCentered(p, QRect(8, 8, 4, 4), big);
    }
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::red));    // (8 + 12 - 10) / 2
    EXPECT_EQ(target.pixelColor(9, 9), QColor(Qt::red));    // 4 + 1 pixels copied
    EXPECT_EQ(target.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(4, 4), QColor(Qt::black));
}

TEST(ButList, AClickReportsItsPageAndAReleaseOutsideNothing)
{
    CQXButList list;
    std::vector<int> got;
    list.SetLayout([&](int w) { got.push_back(w); return 1; }, 60, 50, true);
    QImage pic(16, 16, QImage::Format_RGB32);
    pic.fill(Qt::white);
    for (int i = 0; i < 3; ++i)
        list.AddButton(pic, QStringLiteral("Page &%1").arg(i), i);
    list.resize(100, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.GetButton(1)->GetCaption(), QStringLiteral("Page 1"));
    QTest::mouseClick(list.GetButton(1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(got, std::vector<int>{1001});
    EXPECT_EQ(list.GetCurSel(), 1);
    QTest::mousePress(list.GetButton(2), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(list.GetButton(2), Qt::LeftButton, {}, QPoint(-20, 5));
    EXPECT_EQ(got.size(), 1u);
    EXPECT_FALSE(list.GetButton(2)->IsPressed());
    list.SetCurSel(1);
    list.SetCurSel(1);   // the same page is reported again
    EXPECT_EQ(got, (std::vector<int>{1001, 1001, 1001}));
    EXPECT_FALSE(list.GetScrollBar()->isEnabled());
}

} // namespace

namespace {

const QColor kFrameColour(145, 167, 180);

TEST(TabControl, PageFrameTabOutlinesAndHighlight)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        CQXTabPainter::DrawBody(p, img.rect(), 0, 0, 0);
    }
    // No selection: a closed rectangle along the client edges.
    for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(img.pixelColor(x, 0), kFrameColour) << x;
        ASSERT_EQ(img.pixelColor(x, 29), kFrameColour) << x;
    }
    for (int y = 0; y < 30; ++y) {
        ASSERT_EQ(img.pixelColor(0, y), kFrameColour) << y;
        ASSERT_EQ(img.pixelColor(39, y), kFrameColour) << y;
    }

    // The selected first tab: left edge at 0, one wider, the frame open under it.
    const QRect a = CQXTabPainter::AdjustTabRect(QRect(2, 2, 20, 10), 0, true);
    EXPECT_EQ(a, QRect(0, 1, 23, 12));
    EXPECT_EQ(CQXTabPainter::AdjustTabRect(QRect(22, 2, 20, 10), 1, false), QRect(22, 3, 19, 10));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        CQXTabPainter::DrawTab(p, a, true);
        CQXTabPainter::DrawBody(p, img.rect(), a.left(), a.left() + a.width(), a.top() + a.height());
    }
    EXPECT_EQ(img.pixelColor(2, 1), QColor(230, 139, 44));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(255, 199, 60));
    EXPECT_EQ(img.pixelColor(0, 5), kFrameColour);     // tab's left edge
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::white));   // the cut corner
    EXPECT_EQ(img.pixelColor(10, 13), QColor(Qt::white));   // open under the tab
    EXPECT_EQ(img.pixelColor(30, 13), kFrameColour);
}

} // namespace
