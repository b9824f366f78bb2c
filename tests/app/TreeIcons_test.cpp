// The downloaded pages' pictures in the contents tree differ by depth.
#include "panels/QXTreeIcons.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>

namespace {

QRgb MostFrequentColour(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            best = colour;
            most = n;
        }
    return best;
}

} // namespace

TEST(TreeIcons, DownloadedPagesHaveFourColoursClosedAndOpen)
{
    const std::vector<QIcon> icons = QxMakeTreeIcons();
    ASSERT_EQ(icons.size(), 47u);
    for (int size : {16, 32}) {
        std::vector<QImage> pictures;
        for (std::size_t i = 2; i <= 9; ++i)
            pictures.push_back(icons[i].pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32));
        for (std::size_t a = 0; a < pictures.size(); ++a)
            for (std::size_t b = a + 1; b < pictures.size(); ++b)
                EXPECT_NE(pictures[a], pictures[b]) << "images " << a + 2 << " and " << b + 2 << " at " << size;
        // The closed page's body, its most frequent colour, is its depth's.
        for (int depth = 0; depth < 4; ++depth)
            EXPECT_EQ(MostFrequentColour(pictures[static_cast<std::size_t>(2 * depth)]), QxDepthPageColor(depth).rgb())
                << "depth " << depth << " at " << size;
    }
}
