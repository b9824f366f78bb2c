/*
 * Turns text into segment characters: BuildChars raises each character to upper case and asks
 * CreateChar, which pairs a bit mask with the segment set it is written for. Bit i stands for
 * segment i, so the order of the shapes and the masks must change together. Unlit segments are
 * stored too, so a character carries its whole set.
 */
#include "views/QXDigiChars.h"

#include <cctype>

namespace {

using Shape = std::vector<QXDigiPoint>;

enum Mirror { None, Vertical, Horizontal, Both };

Shape Mirrored(const Shape& s, Mirror m, int cellWidth)
{
    Shape out = s;
    for (QXDigiPoint& p : out) {
        // Coordinates run from 0 to size - 1, so in a cell 49 wide x 4 goes to 44, and at height
        // 83 y 4 goes to 78.
        if (m == Vertical || m == Both)
            p.x = cellWidth - 1 - p.x;
        if (m == Horizontal || m == Both)
            p.y = QXDigiChars::kCellHeight - 1 - p.y;
    }
    return out;
}

std::vector<Shape> SevenSegments()
{
    const Shape top{{5, 4}, {12, 11}, {36, 11}, {43, 4}};
    const Shape upperLeft{{4, 6}, {4, 40}, {11, 36}, {11, 13}};
    const Shape middle{{6, 41}, {14, 45}, {34, 45}, {42, 41}, {34, 37}, {14, 37}};
    // Bit order: top, upper left, upper right, middle, lower left, lower right, bottom. The mask
    // 0x08 for '-' is bit 3, the middle.
    return {top,
            upperLeft,
            Mirrored(upperLeft, Vertical, 49),
            middle,
            Mirrored(upperLeft, Horizontal, 49),
            Mirrored(upperLeft, Both, 49),
            Mirrored(top, Horizontal, 49)};
}

std::vector<Shape> FourteenSegments()
{
    const Shape centre{{20, 13}, {20, 36}, {24, 40}, {28, 36}, {28, 13}};
    const Shape diagonal{{5, 5}, {15, 35}, {20, 37}, {18, 25}};
    const Shape halfMiddle{{6, 41}, {14, 45}, {18, 45}, {22, 41}, {18, 37}, {14, 37}};
    const Shape upperLeft{{4, 7}, {4, 40}, {11, 36}, {11, 26}};
    const Shape top{{6, 4}, {11, 11}, {37, 11}, {42, 4}};
    // Bit 0 is the upper centre, 1 to 4 the diagonals, 5 the lower centre, 6 and 7 the middle
    // halves, 8 to 13 the outer ring. '+' as 0x00E1 sets bits 0, 5, 6 and 7: both centres and both
    // halves.
    return {centre,
            diagonal,
            Mirrored(diagonal, Vertical, 49),
            Mirrored(diagonal, Horizontal, 49),
            Mirrored(diagonal, Both, 49),
            Mirrored(centre, Horizontal, 49),
            halfMiddle,
            Mirrored(halfMiddle, Vertical, 49),
            upperLeft,
            Mirrored(upperLeft, Horizontal, 49),
            Mirrored(top, Horizontal, 49),
            Mirrored(upperLeft, Both, 49),
            Mirrored(upperLeft, Vertical, 49),
            top};
}

std::vector<Shape> ColonDotSegments()
{
    return {{{4, 23}, {4, 32}, {13, 32}, {13, 23}},
            {{4, 50}, {4, 59}, {13, 59}, {13, 50}},
            {{4, 68}, {4, 77}, {13, 77}, {13, 68}}};
}

std::optional<std::uint16_t> SevenMask(char c)
{
    static const std::uint16_t digits[10] = {0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F};
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    if (c == ' ')
        return 0x00;
    if (c == '-')
        return 0x08;
    return std::nullopt;
}

std::optional<std::uint16_t> FourteenMask(char c)
{
    static const std::uint16_t letters[26] = {
        0x3BC0, 0x3CA1, 0x2700, 0x3C21, 0x27C0, 0x23C0, 0x2F80, 0x1BC0, 0x2421,
        0x1E00, 0x0354, 0x0700, 0x1B06, 0x1B12, 0x3F00, 0x33C0, 0x3F10, 0x33D0,
        0x2DC0, 0x2021, 0x1F00, 0x030C, 0x1B18, 0x001E, 0x11E0, 0x240C};
    if (c >= 'A' && c <= 'Z')
        return letters[c - 'A'];
    if (c == '*')
        return 0x00FF;
    if (c == '+')
        return 0x00E1;
    return std::nullopt;
}

} // namespace

std::optional<QXDigiChar> QXDigiChars::CreateChar(char c)
{
    QXDigiChar ch;
    // Tests whether there is a mask, not its value: a space has mask 0 and still becomes a blank
    // cell 49 wide.
    if (auto m = SevenMask(c)) {
        static const std::vector<Shape> seven = SevenSegments();
        ch.mask = *m;
        ch.segments = seven;
    } else if (auto m14 = FourteenMask(c)) {
        static const std::vector<Shape> fourteen = FourteenSegments();
        ch.mask = *m14;
        ch.segments = fourteen;
    } else if (c == '.' || c == ':') {
        static const std::vector<Shape> colon = ColonDotSegments();
        ch.width = 18;
        // Segment 2 is the lowest square, the dot; segments 0 and 1 form the colon.
        ch.mask = c == '.' ? 0x04 : 0x03;
        ch.segments = colon;
    } else {
        return std::nullopt;
    }
    return ch;
}

std::vector<QXDigiChar> QXDigiChars::BuildChars(const std::string& text)
{
    std::vector<QXDigiChar> out;
    // toupper is undefined for negative values other than EOF, hence the unsigned char.
    for (char c : text)
        if (auto ch = CreateChar(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))))
            out.push_back(std::move(*ch));
    return out;
}

int QXDigiChars::TotalWidth(const std::vector<QXDigiChar>& chars)
{
    int w = 0;
    // The text 12:30 gives 4 * 49 + 18 = 214.
    for (const QXDigiChar& c : chars)
        w += c.width;
    return w;
}
