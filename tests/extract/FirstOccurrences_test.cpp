// The one-walk search of many patterns against one text.find per pattern,
// over texts long enough for the walk, made of few letters so that
// patterns share their first bytes and nearly match everywhere.
#include "extract/FirstOccurrences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(FirstOccurrences, AgreesWithOneSearchPerPattern) {
    const std::string alphabet = std::string("abcab=\0\xff ", 9);
    std::uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto word = [&](size_t size) {
        std::string w(size, ' ');
        for (char& c : w)
            c = alphabet[(next() >> 8) % alphabet.size()];
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        const std::string text = word(next() % 9000);
        std::vector<std::string> owned;
        for (int k = int(next() % 40); k-- > 0;) {
            const size_t size = next() % 9;
            // Half of them cut from the text (its end too), so most are found.
            if (next() % 2 && text.size() >= size) {
                const size_t from = (next() >> 4) % (text.size() - size + 1);
                owned.push_back(text.substr(from, size));
            } else {
                owned.push_back(word(size));
            }
        }
        if (round % 7 == 0)
            owned.push_back(text.substr(text.size() / 2)); // a long tail
        if (round % 5 == 0 && !owned.empty())
            owned.push_back(owned.front()); // the same pattern twice
        const std::vector<std::string_view> patterns(owned.begin(), owned.end());
        const std::vector<size_t> at = FindFirstOfEach(text, patterns);
        ASSERT_EQ(at.size(), patterns.size());
        for (size_t i = 0; i < patterns.size(); ++i)
            ASSERT_EQ(at[i], text.find(patterns[i])) << "round " << round << ", pattern " << i;
    }
}

TEST(FirstOccurrences, PatternLongerThanTextOrAtTheVeryEnd) {
    std::string text(5000, 'x');
    text += "yz";
    const std::vector<std::string_view> patterns = {"z", "yz", "xyz", "xxxyz!", "", std::string_view(text) , "q",
                                                    "zz"};
    const std::vector<size_t> at = FindFirstOfEach(text, patterns);
    const std::vector<size_t> expected = {5001, 5000, 4999, std::string::npos, 0, 0, std::string::npos,
                                          std::string::npos};
    EXPECT_EQ(at, expected);
}

} // namespace
