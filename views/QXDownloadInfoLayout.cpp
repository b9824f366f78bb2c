/*
 * Computes a form's pixel rectangles from a fixed table in dialog units. Layout scales each item
 * with ToPixels, asks RuleOf how it follows the extra width dx and height dy, and adds row and the
 * column shifts when IsWide holds. The wide arrangement turns four rows of counters in two columns
 * into two rows in four columns, and the list takes the height saved. Apart from the table, built
 * once, nothing is kept between calls.
 */
#include "views/QXDownloadInfoLayout.h"

#include <algorithm>

namespace {

using K = QXTemplateKind;

QXRect R(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Rows of the counters, 12 units apart; labels sit one unit lower.
constexpr int kRow0 = 198;
constexpr int kRowStep = 12;
QXRect Label(int x, int row) { return R(x, kRow0 + row * kRowStep + 1, 46, 8); }
QXRect Value(int x, int w, int row) { return R(x, kRow0 + row * kRowStep, w, 10); }

// Rounds to the nearest for values of 0 and up: 227 * 6 / 4 gives (1362 + 2) / 4 = 341. The
// product is 64 bits wide so that it cannot overflow.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

// Which rule of the arrangement moves a control.
enum class Rule { Fixed, Stretch, List, Bottom, BottomRight, BottomStretch, Box, LeftPair, ShiftedPair, RightPair, Right, TopRight };

// An id without a case here follows the right edge, so a control added to TemplateItems needs a
// case if it is to move otherwise.
Rule RuleOf(int id)
{
    switch (id) {
    case 1075: case 1021: return Rule::Stretch;
    case 1161: return Rule::Fixed;
    case 1024: return Rule::List;
    case 1299: return Rule::BottomStretch;
    case 1300: return Rule::Bottom;
    case 1301: return Rule::BottomRight;
    case 1378: return Rule::Box;
    case 1164: case 1025: case 1162: case 1022: return Rule::LeftPair;
    case 1166: case 1023: case 1168: case 1030: return Rule::ShiftedPair;
    case 1165: case 1026: case 1169: case 1031: return Rule::RightPair;
    case 1163: case 1020: case 1167: case 1029: return Rule::Right;
    default: return Rule::TopRight;   // the clocks, their labels, any other
    }
}

} // namespace

const std::vector<QXTemplateItem>& QXDownloadInfoLayout::TemplateItems()
{
    static const std::vector<QXTemplateItem> items = {
        {1075, K::Frame, "", R(7, 7, 150, 62)},
        {1161, K::Label, "Download Status", R(7, 74, 100, 8)},
        {1021, K::Value, "", R(7, 84, 213, 12)},
        {1379, K::Label, "Elapsed", R(163, 7, 57, 8)},
        {1027, K::Clock, "", R(163, 16, 57, 20)},
        {1380, K::Label, "Remaining", R(163, 40, 57, 8)},
        {1028, K::Clock, "", R(163, 49, 57, 20)},
        {1024, K::List, "", R(7, 101, 213, 70)},
        {1300, K::RightLabel, "Slow", R(7, 178, 20, 8)},
        {1299, K::Slider, "", R(29, 176, 169, 14)},
        {1301, K::Label, "Fast", R(200, 178, 20, 8)},
        {1378, K::Box, "", R(7, 193, 213, 56)},
        {1164, K::RightLabel, "Found", Label(9, 0)},
        {1025, K::Value, "", Value(57, 49, 0)},
        {1165, K::Label, "Speed", Label(110, 0)},
        {1026, K::Value, "", Value(158, 58, 0)},
        {1162, K::Label, "Processed", Label(9, 1)},
        {1022, K::Value, "", Value(57, 49, 1)},
        {1169, K::Label, "Avg Speed", Label(110, 1)},
        {1031, K::Value, "", Value(158, 58, 1)},
        {1163, K::Label, "Downloaded", Label(110, 2)},
        {1020, K::Value, "", Value(158, 58, 2)},
        {1166, K::Label, "Filtered", Label(9, 2)},
        {1023, K::Value, "", Value(57, 49, 2)},
        {1167, K::Label, "Total Size", Label(110, 3)},
        {1029, K::Value, "", Value(158, 58, 3)},
        {1168, K::Label, "Errors", Label(9, 3)},
        {1030, K::Value, "", Value(57, 49, 3)},
    };
    return items;
}

// The pointer goes into the static table, which never changes, so callers may keep it. An unknown
// id gives null.
const QXTemplateItem* QXDownloadInfoLayout::FindItem(int id)
{
    for (const QXTemplateItem& item : TemplateItems())
        if (item.id == id)
            return &item;
    return nullptr;
}

QXRect QXDownloadInfoLayout::Units::ToPixels(const QXRect& d) const
{
    // Edges are converted rather than sizes, so rectangles that share an edge still meet after
    // rounding.
    return {MulDiv(d.left, baseX, 4), MulDiv(d.top, baseY, 8), MulDiv(d.right, baseX, 4),
            MulDiv(d.bottom, baseY, 8)};
}

bool QXDownloadInfoLayout::IsWide(int width, int height, const Units& units)
{
    const QXRect t = units.ToPixels(TemplateRect());
    const int w = std::max(width, t.Width());
    const int h = std::max(height, t.Height());
    // At the default units the template is 341 wide, so a width of 682 is still narrow and 683 is
    // wide.
    return !t.IsEmpty() && w > 0 && h > 0 && w > 2 * t.Width();
}

std::vector<QXPlacedItem> QXDownloadInfoLayout::Layout(int width, int height, const Units& units, bool ribbon)
{
    const QXRect t = units.ToPixels(TemplateRect());
    const int dx = std::max(width, t.Width()) - t.Width();
    // dy can be negative: at the default units the minimum is 358 high and the template 416, so dy
    // goes down to -58, which the list gives up.
    const int dy = std::max(height, units.ToPixels(MinimumRect()).Height()) - t.Height();
    int row = 0, shiftL = 0, shiftR = 0;
    if (IsWide(width, height, units)) {
        // The ids used below must stay in the table, since the result of FindItem is dereferenced.
        auto px = [&](int id) { return units.ToPixels(FindItem(id)->rect); };
        // The height of two counter rows, 361 - 322 = 39 at the default units.
        row = px(1023).top - px(1025).top;
        const int wL = px(1025).right - px(1164).left;
        const int wR = px(1026).right - px(1165).left;
        // At width 1000 and the default units dx is 659, wL 145 and wR 159, so gap is 118. The
        // four columns then start at 14, 277, 547 and 824.
        const int gap = (dx - wL - wR) / 3;
        shiftL = wL + gap;
        shiftR = wR + gap;
    }
    std::vector<QXPlacedItem> out;
    out.reserve(TemplateItems().size());
    for (const QXTemplateItem& item : TemplateItems()) {
        const QXRect d = units.ToPixels(item.rect);
        int l = d.left, top = d.top, w = d.Width(), h = d.Height();
        switch (RuleOf(item.id)) {
        case Rule::Fixed: break;
        case Rule::Stretch: w += dx; break;
        case Rule::List: w += dx; h += dy + row; break;
        case Rule::BottomStretch: top += dy + row; w += dx; break;
        case Rule::Bottom: top += dy + row; break;
        case Rule::BottomRight: l += dx; top += dy + row; break;
        case Rule::Box: top += dy + row; w += dx; h -= row; break;
        case Rule::LeftPair: top += dy + row; break;
        // Rows 2 and 3 leave out row, which puts them level with rows 0 and 1, moved down by it.
        // When narrow, row and the shifts are 0 and the rows stay stacked.
        case Rule::ShiftedPair: l += shiftL; top += dy; break;
        case Rule::RightPair: l += dx - shiftR; top += dy + row; break;
        case Rule::Right: l += dx; top += dy; break;
        case Rule::TopRight: l += dx; break;
        }
        QXRect r{l, top, l + w, top + h};
        // The entry stays in the result, which so keeps the table's order and length.
        if (ribbon && (item.id == 1299 || item.id == 1300 || item.id == 1301))
            r = QXRect{};
        out.push_back({item.id, r});
    }
    return out;
}
