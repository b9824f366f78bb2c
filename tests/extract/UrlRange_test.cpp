/*
 * Expands number and letter ranges in an address, such as {:01-03}, and compares the resulting
 * lists. The address string is both input and output: after an expansion it holds the first
 * address, while the list takes all of them or, with the top flag clear, only the others. Further
 * tests feed in unfinished ranges, which must change nothing, and huge ones, which must be cut by
 * the limits and reported through the log sink.
 */
#include "extract/CQXParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps a copy of each logged line, because the view passed in need not outlive the call. Links
// are ignored, as the expansions come back in the list.
class LogSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList&, std::string&, int, CQXDocNode*, bool, std::string*) override {}
    void Log(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

using List = std::vector<std::string>;

// Zeros are kept in {:01-03}, but {:08-100|46}, whose bounds differ in length, gives 8, 54, 100
// without padding. A step of zero or less counts as one. With two ranges the last one runs
// fastest, and a range that runs backwards is still a range, yet yields no address.
TEST(UrlRange, ExpandsNumbersLettersAndSteps) {
    struct Case {
        const char* url;
        List expected;
    } cases[] = {
        {"p{:01-03}.htm", {"p01.htm", "p02.htm", "p03.htm"}},
        {"p{:8-10}", {"p8", "p9", "p10"}},
        {"p{:08-100|46}", {"p8", "p54", "p100"}},
        {"{:a-e}", {"a", "b", "c", "d", "e"}},
        {"{:a-z|5}", {"a", "f", "k", "p", "u", "z"}},
        {"{:0-100|25}", {"0", "25", "50", "75", "100"}},
        {"{:0-3|0}", {"0", "1", "2", "3"}},
        {"{:0-3|-2}", {"0", "1", "2", "3"}},
        {"a{:1-2}b{:1-2}", {"a1b1", "a1b2", "a2b1", "a2b2"}},
        {"x{:5-1}", {}},
    };
    CQXParser p;
    for (const auto& c : cases) {
        std::string url = c.url;
        QXLinkList list;
        EXPECT_TRUE(p.ExpandUrlRanges(url, nullptr, list)) << c.url;
        EXPECT_EQ(list, c.expected) << c.url;
        // The backwards range has no first address, so its string is left unchecked.
        if (!c.expected.empty())
            EXPECT_EQ(url, c.expected.front()) << c.url;
    }
}

TEST(UrlRange, IncompleteRangesAreNotRanges) {
    CQXParser p;
    // These lack the closing brace or the dash; in the third, the only closing brace stands before
    // the range opens and doesn't count.
    for (const char* s : {"a{:1-2", "a{:12}", "a}{:1-2", "plain"}) {
        std::string url = s;
        QXLinkList list;
        EXPECT_FALSE(p.ExpandUrlRanges(url, nullptr, list)) << s;
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(url, s);
    }
    // Top flag clear: the caller's string becomes the first expansion and
    // only the others are added.
    std::string url = "a{:1-3}";
    QXLinkList list;
    EXPECT_TRUE(p.ExpandUrlRangeList(url, nullptr, list, false));
    EXPECT_EQ(url, "a1");
    EXPECT_EQ(list, List({"a2", "a3"}));
}

TEST(UrlRange, HugeRangesAreCutWithALogLine) {
    CQXParser p;
    LogSink log;
    QXRangeLimits limits;
    limits.maxAddresses = 1000;
    // Fully expanded this would be about 10 to the power of 18 addresses. The limit covers the
    // whole address, not each range, and the order stays the usual one, so the second entry is
    // /1/2.
    std::string url = "http://h/{:1-999999999}/{:1-999999999}";
    QXLinkList list;
    EXPECT_TRUE(p.ExpandUrlRangeList(url, nullptr, list, true, limits, &log));
    EXPECT_EQ(list.size(), 1000u);
    EXPECT_EQ(list[1], "http://h/1/2");
    ASSERT_EQ(log.lines.size(), 1u);

    // Bounds that overflow and many ranges in one address.
    std::string big = "{:99999999999999999999999-99999999999999999999999}";
    list.clear();
    EXPECT_TRUE(p.ExpandUrlRanges(big, nullptr, list));
    EXPECT_EQ(list.size(), 1u);
    std::string many;
    // A hundred ranges of one value multiply to a single address, so the address limit can't be
    // what cuts this. Only the first 32 are checked as expanded, and the cut gives one log line.
    for (int i = 0; i < 100; ++i)
        many += "{:1-1}";
    list.clear();
    LogSink log2;
    EXPECT_TRUE(p.ExpandUrlRangeList(many, nullptr, list, true, QXRangeLimits{}, &log2));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].substr(0, 32), std::string(32, '1'));
    EXPECT_EQ(log2.lines.size(), 1u);
}

} // namespace
