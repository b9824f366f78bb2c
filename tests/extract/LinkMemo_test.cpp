#include "extract/LinkMemo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

std::string Numbered(const char* prefix, int n)
{
    std::string s(prefix);
    return s.append(std::to_string(n));
}

const CQXDocNode* Page(int n) { return reinterpret_cast<const CQXDocNode*>(std::uintptr_t(0x1000 * n)); }

// The memo against a plain map over random pages, tags, texts and outcomes:
// it finds what was kept for this page and nothing else, across growth and
// across pages, and a page with too many links starts over.
TEST(LinkMemo, FindsWhatThePageKeptAndNothingElse)
{
    std::mt19937 rng(7);
    QXLinkMemo memo;
    std::map<std::pair<int, std::string>, std::pair<bool, std::string>> expected;
    int page = 1;
    std::string base = "http://h/a/";
    memo.Begin(Page(page), base, 1);
    for (int step = 0; step < 60000; ++step) {
        const int op = int(rng() % 100);
        if (op == 0) {
            // Another page, or the same page with another base: all forgotten.
            if (rng() % 2)
                ++page;
            else
                base += "b/";
            expected.clear();
            memo.Begin(Page(page), base, 1);
            continue;
        }
        if (op == 1) {
            // The same page again keeps everything.
            memo.Begin(Page(page), base, 1);
            continue;
        }
        const int tag = int(rng() % 3) + 1;
        // Few distinct texts: most look-ups find; some empty, some long.
        const unsigned n = rng() % 700;
        std::string text;
        if (n != 0)
            text.append("../d").append(std::to_string(n)).append("/p.html");
        if (n % 97 == 5)
            text.append(300, 'x');
        const auto key = std::make_pair(tag, text);
        const QXLinkMemo::Outcome* found = memo.Find(tag, text);
        const auto it = expected.find(key);
        ASSERT_EQ(found != nullptr, it != expected.end()) << step << " " << tag << " " << text;
        if (found) {
            EXPECT_EQ(found->replace, it->second.first);
            EXPECT_EQ(found->localText, it->second.second) << step;
            continue;
        }
        const bool replace = rng() % 3 != 0;
        std::string local;
        if (replace)
            local.append("loc/").append(std::to_string(rng() % 50)).append(".htm");
        memo.Keep(tag, text, replace, local);
        expected[key] = {replace, local};
    }
}

TEST(LinkMemo, APageWithMoreLinksThanItKeepsStartsOver)
{
    QXLinkMemo memo;
    memo.Begin(Page(1), "http://h/", 0);
    for (int i = 0; i < 4096; ++i)
        memo.Keep(1, Numbered("p", i), true, Numbered("l", i));
    ASSERT_NE(memo.Find(1, "p0"), nullptr);
    EXPECT_EQ(memo.Find(1, "p4095")->localText, "l4095");
    EXPECT_EQ(memo.Find(2, "p0"), nullptr); // another tag
    memo.Keep(1, "p4096", false, "ignored");
    EXPECT_EQ(memo.Find(1, "p0"), nullptr);
    ASSERT_NE(memo.Find(1, "p4096"), nullptr);
    EXPECT_FALSE(memo.Find(1, "p4096")->replace);
    EXPECT_EQ(memo.Find(1, "p4096")->localText, "");
}

// The extractor keeps one memo for all its scans: a scan starts with
// nothing of the one before, not even for the same page.
TEST(LinkMemo, AScanStartsWithNothingOfTheLast)
{
    QXLinkMemo memo;
    for (int scan = 0; scan < 3; ++scan) {
        memo.StartScan();
        EXPECT_EQ(memo.Holder(Page(1)), nullptr);
        memo.Begin(Page(1), "http://h/", 1);
        EXPECT_EQ(memo.Find(1, "a.htm"), nullptr) << scan;
        for (int i = 0; i < 100; ++i)
            memo.Keep(1, Numbered("p", i), true, Numbered("l", scan * 1000 + i));
        memo.Keep(1, "a.htm", true, Numbered("saved/a", scan));
        memo.KeepHolder(Page(1), Numbered("/out/index", scan));
        ASSERT_NE(memo.Find(1, "a.htm"), nullptr);
        EXPECT_EQ(memo.Find(1, "a.htm")->localText, Numbered("saved/a", scan));
        EXPECT_EQ(memo.Find(1, "p99")->localText, Numbered("l", scan * 1000 + 99));
        ASSERT_NE(memo.Holder(Page(1)), nullptr);
        EXPECT_EQ(*memo.Holder(Page(1)), Numbered("/out/index", scan));
    }
}

} // namespace
