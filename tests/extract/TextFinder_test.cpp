// The case-insensitive pattern search of the scanners against a plain walk,
// over texts that hold the patterns' letters in both cases at every offset.
#include "extract/TextFinder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

size_t PlainFind(std::string_view text, std::string_view upper, size_t start) {
    if (start > text.size())
        return std::string_view::npos;
    for (size_t i = start; i + upper.size() <= text.size(); ++i)
        if (MatchesUpperAt(text, i, upper))
            return i;
    return std::string_view::npos;
}

TEST(TextFinder, UpperPatternSearchAgreesWithAPlainWalk) {
    const std::string_view patterns[] = {"ON", "STYLE", "URL(", "&QUOT;", "<A", "O", "ONMOUSEOVER", "SS", "", "N"};
    // Letters of the patterns in both cases, their neighbours by one bit
    // (0x20, 0x80) and a few others.
    const std::string alphabet = std::string("oOnNsStTyYlLeEuUrR(&qQ;<aA\xcf\xee\x0fNo ", 33);
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 30000; ++i) {
        std::string text(next() % 41, ' ');
        for (char& c : text)
            c = alphabet[(next() >> 8) % alphabet.size()];
        for (const std::string_view p : patterns) {
            const size_t start = text.empty() ? 0 : (next() >> 8) % (text.size() + 2);
            ASSERT_EQ(FindUpperPattern(text, p, start), PlainFind(text, p, start)) << text << " / " << p << " @" << start;
        }
    }
}

} // namespace
