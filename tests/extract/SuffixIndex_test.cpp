// Every occurrence of a pattern through the sorted suffixes, checked
// against a plain search on texts that make the sort work hard.
#include "extract/SuffixIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Stepping on by one byte keeps overlapping matches: "aa" in "aaaa" gives 0, 1 and 2. An empty
// pattern gives none, as the index must too.
std::vector<size_t> FindAll(const std::string& text, const std::string& pattern) {
    std::vector<size_t> at;
    for (size_t p = text.find(pattern); !pattern.empty() && p != std::string::npos; p = text.find(pattern, p + 1))
        at.push_back(p);
    return at;
}

TEST(SuffixIndex, FindsEveryOccurrenceLikeAPlainSearch) {
    std::string periodic;
    for (int i = 0; i < 500; ++i)
        periodic += "ab\0"s;
    std::string counted;
    for (int i = 0; i < 300; ++i)
        counted += "\0http://h/"s + std::to_string(i);
    const std::vector<std::string> texts = {
        "", "a", "aaaaaaaaaa", "banana", periodic, counted, "\xff\x80\0\x01\xff\x80"s, std::string(3000, 'z') + "y",
    };
    const std::vector<std::string> patterns = {
        "a", "aa", "ana", "banana!", "b", "ab\0ab"s, "\0"s, "\xff\x80"s, "http://h/1", "http://h/29", "\0http"s,
        "zzzz", "zy", "y", "not there", std::string(2999, 'z'),
    };
    for (const std::string& text : texts) {
        // The limit lies above the longest pattern, 2999 bytes, so it cuts no answer short. Whole
        // vectors are compared, so positions must come in ascending order.
        const SuffixIndex index(text, 4096);
        for (const std::string& pattern : patterns) {
            SCOPED_TRACE(testing::PrintToString(text.substr(0, 20)) + " / " + testing::PrintToString(pattern));
            EXPECT_EQ(index.Occurrences(pattern), FindAll(text, pattern));
        }
    }
}

TEST(SuffixIndex, PatternsUpToTheLongestAreFound) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "abcabcabd";
    // With a limit of 5, "abcab" just fits, while "abcabc" gives nothing although the text holds
    // it.
    const SuffixIndex index(text, 5);
    EXPECT_EQ(index.Occurrences("cabd"), FindAll(text, "cabd"));
    EXPECT_EQ(index.Occurrences("abcab"), FindAll(text, "abcab"));
    EXPECT_TRUE(index.Occurrences("abcabc").empty());
    EXPECT_TRUE(index.Occurrences("").empty());
}

} // namespace
