// Several links replaced in one call read as each replaced in turn, on
// random texts full of the characters that border links.
#include "extract/LinkReplace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

std::string InTurn(std::string text, const Pairs& pairs, bool* changed) {
    *changed = false;
    for (const auto& [o, n] : pairs) *changed = ReplaceLinkInText(text, o, n) || *changed;
    return text;
}

}  // namespace

TEST(LinkReplace, SeveralLinksReadAsEachInTurn) {
    const std::vector<std::string> pieces{"a.html", "b/c.png", "../d.htm", "a.html#x", "e", "srcset=", "src=",
                                          "\"", "'", "(", ")", "=", " ", ",", ">", "\n", "\r", "\t", "\\",
                                          "<a href=", "x", "2x", "a", ".html", "/"};
    // Olds and news: plain, bordered (the pass per pair), equal to one another (chains).
    const std::vector<std::string> olds{"a.html", "b/c.png", "../d.htm", "e", "a", "a.html#x", "x y", "q=1", "e)"};
    const std::vector<std::string> news{"local/a.html", "c.png", "y/z.htm", "x", "e", "a.html", "n n", "", "z\"z"};
    std::mt19937 rng(11);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int len = static_cast<int>(rng() % 40);
        for (int i = 0; i < len; ++i) text += pieces[rng() % pieces.size()];
        Pairs pairs;
        const int count = 1 + static_cast<int>(rng() % 5);
        // Mostly plain texts, so that the one pass is taken often.
        const bool plain = rng() % 3 != 0;
        for (int i = 0; i < count; ++i) {
            const std::string& o = olds[rng() % (plain ? 6 : olds.size())];
            const std::string& n = news[rng() % (plain ? 4 : news.size())];
            pairs.emplace_back(o, n);
        }
        bool expectedChanged = false;
        const std::string expected = InTurn(text, pairs, &expectedChanged);
        std::string got = text;
        const bool changed = ReplaceLinksInText(got, pairs);
        ASSERT_EQ(got, expected) << "text: " << text;
        ASSERT_EQ(changed, expectedChanged) << "text: " << text;
    }
}
