// The downloaded pages' pictures in the contents tree differ by depth.
#include "panels/QXTreeIcons.h"
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

#include <QImage>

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
        for (int depth = 0; depth < 4; ++depth) {
            const QImage& closed = pictures[static_cast<std::size_t>(2 * depth)];
            EXPECT_EQ(qxtest::DominantColour(closed, closed.rect(), nullptr, qxtest::Pixels::Opaque),
                      QxDepthPageColor(depth).rgb())
                << "depth " << depth << " at " << size;
        }
    }
}
