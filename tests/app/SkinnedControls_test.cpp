// The navigation list's buttons, the tab control, the toolbar, the menu
// colours and the picture helpers, drawn off screen and sampled.
#include "app/AppTestSupport.h"
#include "views/CQXButList.h"
#include "views/CQXButton.h"
#include "views/CQXTabCtrl.h"
#include "views/CQXToolBar.h"
#include "views/QXBitmapRoutines.h"
#include "views/QXEmbossedIcon.h"
#include "views/QXMenuColors.h"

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

namespace {

const QColor kGrey(128, 128, 128);

// Black ink at (1, 1), an opaque white pixel at (2, 1) and a half
// transparent black one at (3, 1), on transparency.
QImage InkFixture()
{
    QImage img(5, 3, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixelColor(1, 1, Qt::black);
    img.setPixelColor(2, 1, Qt::white);
    img.setPixelColor(3, 1, QColor(0, 0, 0, 128));
    return img;
}

TEST(Emboss, InkIsWhatIsNotWhiteOnWhiteInTwoColours)
{
    QImage target(8, 6, QImage::Format_RGB32);
    target.fill(kGrey);
    {
        QPainter p(&target);
        DrawImageEmbossed(p, InkFixture(), 1, 1, Qt::red, Qt::blue);
    }
    // Front over the offset copy one pixel right and down.
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(4, 2), QColor(Qt::red));    // half covered is still ink
    EXPECT_EQ(target.pixelColor(5, 3), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(3, 2), kGrey);              // white is no ink
    EXPECT_EQ(target.pixelColor(0, 0), kGrey);
    EXPECT_EQ(target.pixelColor(6, 4), kGrey);

    // A colour picture keeps its shades: light grey ink covers less.
    QImage shades(2, 1, QImage::Format_RGB32);
    shades.setPixelColor(0, 0, Qt::black);
    shades.setPixelColor(1, 0, QColor(200, 200, 200));
    QImage out(4, 3, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        DrawImageEmbossed(p, shades, 0, 0, Qt::black, Qt::white, true);
    }
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(1, 0), QColor(200, 200, 200));
}

TEST(Emboss, AnIconsDisabledPicturesAreEmbossedAndItsOthersKept)
{
    QPixmap plain(16, 16);
    plain.fill(QColor(0, 160, 0));
    const QIcon icon = QXEmbossedIcon(QIcon(plain), Qt::red, Qt::blue);
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    EXPECT_EQ(qxtest::DominantColour(normal, normal.rect()), QColor(0, 160, 0).rgb());
    std::map<QRgb, int> counted;
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    qxtest::DominantColour(disabled, disabled.rect(), &counted);
    // A full square: the front copy covers it all, the offset copy falls
    // outside.
    EXPECT_EQ(counted, (std::map<QRgb, int>{{QColor(Qt::red).rgb(), 256}}));
    EXPECT_TRUE(QXEmbossedIcon(QIcon(), Qt::red, Qt::blue).isNull());
}

TEST(ToolBar, FillsWithTheColourOrTheOwnersPatternAtEveryPaint)
{
    CQXToolBar bar(QStringLiteral("Standard"));
    bar.resize(120, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QColor styleShown = qxtest::Dominant(&bar);

    bar.SetBackground(QColor(10, 200, 30));
    EXPECT_EQ(qxtest::Dominant(&bar), QColor(10, 200, 30));

    // The owner's picture, read when painting: changed or emptied later,
    // the bar follows at its next paint.
    QImage pattern(4, 4, QImage::Format_RGB32);
    pattern.fill(QColor(250, 0, 250));
    bar.SetBackground(QColor(10, 200, 30), &pattern);
    EXPECT_EQ(qxtest::Dominant(&bar), QColor(250, 0, 250));
    pattern.fill(QColor(0, 0, 250));
    EXPECT_EQ(qxtest::Dominant(&bar), QColor(0, 0, 250));
    pattern = QImage();
    EXPECT_EQ(qxtest::Dominant(&bar), QColor(10, 200, 30));

    // No colour: the style's own toolbar again.
    bar.SetBackground(QColor());
    EXPECT_EQ(qxtest::Dominant(&bar), styleShown);
}

TEST(MenuColors, TheTenColoursOfAPaletteInTheirOrder)
{
    QPalette pal;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(1, 0, 0)},      {QPalette::Highlight, QColor(2, 0, 0)},
        {QPalette::Mid, QColor(3, 0, 0)},         {QPalette::Light, QColor(4, 0, 0)},
        {QPalette::Button, QColor(5, 0, 0)},      {QPalette::Midlight, QColor(6, 0, 0)},
        {QPalette::WindowText, QColor(7, 0, 0)},  {QPalette::HighlightedText, QColor(8, 0, 0)}};
    for (const auto& [role, colour] : roles)
        pal.setColor(role, colour);
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(9, 0, 0));
    QXMenuColors m;
    GetMenuSystemColors(m, pal);
    // Menu, highlight, button shadow, button highlight, button face, 3D
    // light, menu text, highlight text, grey text, button highlight.
    const int reds[kMenuColorCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 4};
    for (int i = 0; i < kMenuColorCount; ++i)
        EXPECT_EQ(m.colors[static_cast<std::size_t>(i)], QColor(reds[i], 0, 0)) << i;
    // Without a skin the palette's colours are the menus'.
    EXPECT_EQ(QXMenuColors::FromSkin(nullptr, pal).colors, m.colors);
}

} // namespace
