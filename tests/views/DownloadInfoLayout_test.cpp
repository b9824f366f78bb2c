// The Download Info form's arrangement as a function of the client size,
// and the shortening of addresses for the first list column.
#include "views/QXDownloadInfoLayout.h"
#include "views/QXUrlFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using L = QXDownloadInfoLayout;

std::map<int, QXRect> Placed(int w, int h, bool ribbon = false, L::Units u = {})
{
    std::map<int, QXRect> out;
    for (const QXPlacedItem& p : L::Layout(w, h, u, ribbon))
        out[p.id] = p.rect;
    return out;
}

QXRect Designed(int id, L::Units u = {}) { return u.ToPixels(L::FindItem(id)->rect); }

TEST(DownloadInfoLayout, TwiceTheTemplateWidthIsNarrowOnePixelMoreIsWide)
{
    for (L::Units u : {L::Units{6, 13}, L::Units{7, 16}, L::Units{12, 26}}) {
        const QXRect t = u.ToPixels(L::TemplateRect());
        const int h = t.Height() + 40;
        EXPECT_FALSE(L::IsWide(2 * t.Width(), h, u));
        EXPECT_TRUE(L::IsWide(2 * t.Width() + 1, h, u));

        // Narrow: counters in four rows of two under the slider.
        auto n = Placed(2 * t.Width(), h, false, u);
        const int dx = t.Width();
        EXPECT_EQ(n[1025].top, Designed(1025, u).top + 40);
        EXPECT_EQ(n[1025].left, Designed(1025, u).left);
        EXPECT_EQ(n[1023].top, Designed(1023, u).top + 40);
        EXPECT_EQ(n[1023].left, Designed(1023, u).left);
        EXPECT_EQ(n[1026].left, Designed(1026, u).left + dx);
        EXPECT_EQ(n[1024].Height(), Designed(1024, u).Height() + 40);
        EXPECT_EQ(n[1378].top, Designed(1378, u).top + 40);

        // Wide: two rows of four groups; the list gains the two rows.
        auto w = Placed(2 * t.Width() + 1, h, false, u);
        const int row = Designed(1023, u).top - Designed(1025, u).top;
        EXPECT_EQ(w[1024].Height(), Designed(1024, u).Height() + 40 + row);
        EXPECT_EQ(w[1025].top, w[1023].top);   // Found beside Filtered
        EXPECT_EQ(w[1026].top, w[1020].top);   // Speed beside Downloaded
        EXPECT_EQ(w[1022].top, w[1030].top);   // Processed beside Errors
        EXPECT_EQ(w[1378].top, Designed(1378, u).top + 40 + row);
        EXPECT_EQ(w[1378].Height(), Designed(1378, u).Height() - row);
        // Left to right: Found, Filtered, Speed, Downloaded, in order.
        EXPECT_LT(w[1025].right, w[1166].left);
        EXPECT_LT(w[1023].right, w[1165].left);
        EXPECT_LT(w[1026].right, w[1163].left);
        EXPECT_LE(w[1029].right, w[1378].right);
    }
}

TEST(DownloadInfoLayout, LowClientsTakeHeightFromTheListDownToTheLeastSize)
{
    L::Units u;
    const int full = u.ToPixels(L::TemplateRect()).Height();
    const int least = u.ToPixels(L::MinimumRect()).Height();
    ASSERT_LT(least, full);
    // Lower than the least size: the least arrangement, the form scrolls.
    for (int h : {40, least, least + 10, full}) {
        auto p = Placed(50, h, false, u);
        const int dy = std::max(h, least) - full;
        for (const QXTemplateItem& item : L::TemplateItems()) {
            QXRect d = u.ToPixels(item.rect);
            if (item.id == 1024)
                d.bottom += dy;   // the list gives the height
            else if (d.top >= Designed(1024, u).bottom)
                d.top += dy, d.bottom += dy;
            EXPECT_EQ(p[item.id], d) << item.id << " at height " << h;
        }
        // The list keeps its header and three rows.
        EXPECT_GE(p[1024].Height(), u.ToPixels({0, 0, 0, 34}).Height()) << h;
    }
}

TEST(DownloadInfoLayout, TheRibbonHidesTheSlider)
{
    L::Units u;
    auto big = Placed(900, 700, true, u);
    for (int id : {1299, 1300, 1301})
        EXPECT_TRUE(big[id].IsEmpty()) << id;
    auto plain = Placed(900, 700, false, u);
    for (int id : {1025, 1026, 1020, 1378, 1024})
        EXPECT_EQ(big[id], plain[id]) << id;
    // The clocks keep their top at the right edge; the plot stretches.
    EXPECT_EQ(plain[1027].top, Designed(1027).top);
    EXPECT_EQ(plain[1027].right, 900 - (u.ToPixels(L::TemplateRect()).right - Designed(1027).right));
    EXPECT_EQ(plain[1075].Height(), Designed(1075).Height());
}

// One pixel per character keeps the widths readable.
int Chars(const std::string& s) { return static_cast<int>(s.size()); }

TEST(UrlFit, LeadingPartsGoUntilTheRestFits)
{
    struct Case {
        const char* url;
        int room;
        const char* shown;
    };
    const Case cases[] = {
        {"http://host/a/b/c/index.html", 100, "host/a/b/c/index.html"},
        {"http://host/a/b/c/index.html", 3 + 12, "../c/index.html"},
        {"http://host/a/b/c/index.html", 3 + 2, "../index.html"},   // the last part at least
        {"HTTPS://host/", 50, "host"},
        {"http://host/a/b/", 3 + 1, "../default.htm"},
        {"ftp://host\\dir\\f.txt", 3 + 5, "../f.txt"},
        {"", 50, ""},
        {"http://host/x", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitUrlToColumn(c.url, c.room, Chars, "default.htm"), c.shown) << c.url << " " << c.room;
}

} // namespace
