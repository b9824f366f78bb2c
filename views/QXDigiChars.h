#pragma once
// The segment characters of the digit display: seven-segment digits,
// fourteen-segment letters and the narrow colon/dot character, each segment
// a closed polygon in design units (cells 83 high).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct QXDigiPoint {
    int x, y;
};

struct QXDigiChar {
    int width = 49;              // design units: 49, or 18 for colon/dot
    std::uint16_t mask = 0;      // bit i: segment i lit
    std::vector<std::vector<QXDigiPoint>> segments;
    bool IsLit(int segment) const { return (mask >> segment) & 1u; }
};

class QXDigiChars {
public:
    static constexpr int kCellHeight = 83;
    // The character for c (upper case expected), or none when c is not shown.
    static std::optional<QXDigiChar> CreateChar(char c);
    // The characters of a text, raised to upper case; others are left out.
    static std::vector<QXDigiChar> BuildChars(const std::string& text);
    static int TotalWidth(const std::vector<QXDigiChar>& chars);
};
