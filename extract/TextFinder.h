#pragma once
// Forward searches over one text that remember their last answer, so that a
// scanner asking again from a later position does not search the same bytes
// again. A cached answer for a pattern found from 'from' at 'pos' holds for
// any start in [from, pos]; a "not found" holds for any start after 'from'.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "extract/ByteScan.h"
#include "model/StringSearch.h"

// True when text holds the upper-case pattern at `at` (any case).
inline bool MatchesUpperAt(std::string_view text, size_t at, std::string_view upper) {
    if (upper.size() > text.size() - at)
        return false;
    for (size_t k = 0; k < upper.size(); ++k)
        if (QxToUpper(text[at + k]) != upper[k])
            return false;
    return true;
}

// Case-insensitive search of an upper-case pattern in text from start.
inline size_t FindUpperPattern(std::string_view text, std::string_view upperPattern, size_t start) {
    const size_t n = text.size(), m = upperPattern.size();
    if (m == 0)
        return start <= n ? start : std::string_view::npos;
    if (start > n || m > n - start)
        return std::string_view::npos;
    const char first = upperPattern[0];
    const bool letter = first >= 'A' && first <= 'Z';
    const char* base = text.data();
    size_t i = start;
    const size_t last = n - m;
    while (i <= last) {
        const char* hit;
        if (!letter) {
            hit = static_cast<const char*>(std::memchr(base + i, first, last - i + 1));
            if (!hit)
                return std::string_view::npos;
        } else {
            const char* e = base + last + 1;
            hit = qxscan::FindLetterNoCase(base + i, e, char(first + 32));
            if (hit == e)
                return std::string_view::npos;
        }
        i = size_t(hit - base);
        size_t k = 1;
        while (k < m && QxToUpper(base[i + k]) == upperPattern[k])
            ++k;
        if (k == m)
            return i;
        ++i;
    }
    return std::string_view::npos;
}

template <size_t N>
class TextFinder {
    static_assert(N <= 64, "one bit per pattern");

public:
    explicit TextFinder(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }
    // Starts over on another text; cheaper than a new finder.
    void Reset(std::string_view text) {
        text_ = text;
        valid_ = 0;
    }

    // First occurrence of the upper-case pattern with id at or after start.
    size_t Find(size_t id, std::string_view upperPattern, size_t start) {
        Slot& s = slots_[id];
        const std::uint64_t bit = std::uint64_t(1) << id;
        if ((valid_ & bit) && start >= s.from && (s.pos == std::string_view::npos || start <= s.pos))
            return s.pos;
        valid_ |= bit;
        s.from = start;
        s.pos = FindUpperPattern(text_, upperPattern, start);
        return s.pos;
    }

private:
    struct Slot {
        size_t from = 0;
        size_t pos = 0;
    };
    std::string_view text_;
    std::uint64_t valid_ = 0; // one bit per slot that holds an answer
    std::array<Slot, N> slots_;
};
