/*
 * Finds the first position of several patterns, either by one search per pattern for small input
 * or by a single walk over the text. The walk sorts the patterns by their first two bytes and
 * keeps a bit for each such pair still being looked for, so most positions cost one bit test. A
 * pair that matches leads to a full compare of the patterns that share it. Results are written by
 * the pattern's index, so sorting does not disturb the caller's order.
 */
#include "extract/FirstOccurrences.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr size_t npos = std::string_view::npos;
// Below this, one search per pattern costs less than the walk's set-up.
constexpr size_t kWalkFromBytes = 4096;
constexpr size_t kWalkFromPatterns = 4;

// The first byte is the low one: "ab" gives 0x6261. The casts keep bytes from 0x80 up from being
// sign-extended.
std::uint16_t PairAt(const char* p) {
    return std::uint16_t(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

} // namespace

std::vector<size_t> FindFirstOfEach(std::string_view text, const std::vector<std::string_view>& patterns) {
    std::vector<size_t> at(patterns.size(), npos);
    if (text.size() < kWalkFromBytes || patterns.size() < kWalkFromPatterns) {
        for (size_t i = 0; i < patterns.size(); ++i)
            at[i] = text.find(patterns[i]);
        return at;
    }
    // Patterns of two bytes or more by their first two bytes; shorter ones
    // are one memchr each.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> keyed;
    auto waiting = std::make_unique<std::bitset<65536>>();
    for (size_t i = 0; i < patterns.size(); ++i) {
        const std::string_view p = patterns[i];
        if (p.size() < 2) {
            at[i] = text.find(p);
        } else if (p.size() <= text.size()) {
            // A pattern longer than the text gets no entry, so it stays npos and does not hold up
            // the count in left.
            keyed.emplace_back(PairAt(p.data()), std::uint32_t(i));
            waiting->set(keyed.back().first);
        }
    }
    std::sort(keyed.begin(), keyed.end());
    size_t left = keyed.size();
    const char* const base = text.data();
    const size_t n = text.size();
    // The bound leaves two bytes for PairAt to read. The walk ends early once the last pattern is
    // found.
    for (size_t pos = 0; left > 0 && pos + 1 < n; ++pos) {
        const std::uint16_t key = PairAt(base + pos);
        if (!waiting->test(key))
            continue;
        bool open = false;
        // Index 0 is the lowest partner a key can have, so this lands on the key's first entry.
        const auto first = std::lower_bound(keyed.begin(), keyed.end(), std::make_pair(key, std::uint32_t(0)));
        for (auto it = first; it != keyed.end() && it->first == key; ++it) {
            size_t& found = at[it->second];
            if (found != npos)
                continue;
            const std::string_view p = patterns[it->second];
            // The length test comes first and keeps memcmp inside the text.
            if (p.size() <= n - pos && std::memcmp(base + pos, p.data(), p.size()) == 0) {
                found = pos;
                --left;
            } else {
                open = true;
            }
        }
        // With no pattern of this pair left, its bit is cleared and later positions skip the
        // search. Equal patterns have an entry each and are found at the same position.
        if (!open)
            waiting->reset(key);
    }
    return at;
}
