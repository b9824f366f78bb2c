// The pixel measures the drawing tests rely on: a wrong count or ratio there
// would let a badly drawn window pass.
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace qxtest;

namespace {

// 10 x 4: a white background, a 3 x 2 black block at (1, 1), a grey pixel
// at (8, 2), and a half transparent red pixel at (9, 3).
QImage Fixture()
{
    QImage img(10, 4, QImage::Format_ARGB32);
    img.fill(Qt::white);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    img.setPixel(8, 2, qRgb(0x77, 0x77, 0x77));
    img.setPixel(9, 3, qRgba(255, 0, 0, 128));
    return img;
}

} // namespace

TEST(PixelProbe, CountsColoursInsideTheAreaOnly)
{
    const QImage img = Fixture();
    const auto all = ColourCounts(img);
    EXPECT_EQ(all.at(qRgb(255, 255, 255)), 32);
    EXPECT_EQ(all.at(qRgb(0, 0, 0)), 6);
    EXPECT_EQ(all.size(), 4u);   // the translucent pixel counts as opaque
    EXPECT_EQ(ColourCounts(img, Pixels::Opaque).size(), 3u);

    std::map<QRgb, int> counted;
    EXPECT_EQ(DominantColour(img, QRect(0, 0, 4, 3), &counted), qRgb(0, 0, 0));   // 6 black, 6 white: the lower value
    EXPECT_EQ(counted.at(qRgb(0, 0, 0)), 6);
    EXPECT_EQ(DominantColour(img, QRect(2, 1, 2, 2)), qRgb(0, 0, 0));
    EXPECT_EQ(DominantColour(img, QRect(5, 0, 100, 100)), qRgb(255, 255, 255));   // clipped to the image
    EXPECT_EQ(DominantColour(img, QRect(20, 20, 5, 5)), 0u);
}

TEST(PixelProbe, NearColoursStayWithinTheTolerance)
{
    struct Case {
        QColor a, b;
        int tolerance;
        bool near;
    } cases[] = {
        {QColor(10, 20, 30), QColor(18, 12, 30), 8, true},
        {QColor(10, 20, 30), QColor(10, 20, 39), 8, false},
        {QColor(10, 20, 30), QColor(10, 20, 31), 0, false},
        {QColor(10, 20, 30), QColor(10, 20, 30), 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Near(c.a, c.b, c.tolerance), c.near) << c.a.name().toStdString() << " " << c.b.name().toStdString();

    const QImage img = Fixture();
    EXPECT_EQ(PixelsNear(img, img.rect(), QColor(4, 4, 4)), 6);
    EXPECT_EQ(PixelsNear(img, QRect(0, 0, 2, 4), QColor(0, 0, 0), 0), 2);
    EXPECT_EQ(PixelsNear(img, img.rect(), QColor(0x70, 0x70, 0x70)), 1);
}

TEST(PixelProbe, ContrastFollowsRelativeLuminance)
{
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);   // just short of 4.5:1
    EXPECT_NEAR(ContrastRatio(Qt::white, QColor(0x76, 0x76, 0x76)), 4.54, 0.01);

    // Text measures against the area's main colour, by its most different pixel.
    const QImage img = Fixture();
    EXPECT_DOUBLE_EQ(TextContrast(img, QRect(0, 0, 5, 4)), 21.0);
    EXPECT_NEAR(TextContrast(img, QRect(6, 0, 3, 4)), 4.48, 0.01);
    EXPECT_DOUBLE_EQ(TextContrast(img, QRect(6, 0, 2, 4)), 1.0);
}
