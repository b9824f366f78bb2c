/*
 * Checks that an identity number and a version build the expected user-agent text, and that
 * parsing such a text gives the number and version back. Versions travel as thousandths, so 4700
 * stands for 4.7 and 120000 for 120.00.
 */
#include "model/BrowserIdentity.h"

#include <gtest/gtest.h>

TEST(BrowserIdentity, TextsOfTheTable) {
    std::string s;
    ASSERT_TRUE(BuildUserAgent(0, 5000, "", s));
    EXPECT_EQ(s, "Quarrydex v7.0");
    BuildUserAgent(2, 6000, "", s);
    EXPECT_EQ(s, "Mozilla/4.0 (compatible; MSIE 6.00;)");
    BuildUserAgent(3, 4700, "", s);
    EXPECT_EQ(s, "Mozilla/4.7 [en] (Windows; I)");
    BuildUserAgent(5, 0, "MyCrawler/1.0", s);
    EXPECT_EQ(s, "MyCrawler/1.0");
    BuildUserAgent(10, 120000, "", s);
    EXPECT_EQ(s, "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.00 Safari/537.36");
    s = "keep";
    // Numbers outside the table return false and leave the output string as it was.
    EXPECT_FALSE(BuildUserAgent(11, 7000, "", s));
    EXPECT_FALSE(BuildUserAgent(-1, 7000, "", s));
    EXPECT_EQ(s, "keep");
    char buf[8] = "abc";
    // The buffer overload cuts the text to fit and still returns true: eight bytes hold seven
    // characters and the terminator.
    EXPECT_TRUE(BuildUserAgent(1, 0, "", buf, sizeof buf));
    EXPECT_STREQ(buf, "Anonymo");
}

TEST(BrowserIdentity, EveryGeneratedTextReadsBack) {
    for (int id = 0; id < QX_BROWSER_ID_COUNT; ++id) {
        if (id == QX_BROWSER_ID_CUSTOM) continue;
        std::string text, custom;
        ASSERT_TRUE(BuildUserAgent(id, 6500, "", text));
        // The start value 1234 shows whether the parser wrote a version at all.
        int gotId = -1, version = 1234;
        ParseUserAgent(text, gotId, version, custom);
        EXPECT_EQ(gotId, id) << text;
        if (id >= 2 && id != 7 && id != 8) EXPECT_EQ(version, 6500) << text;
        if (id == 7 || id == 8 || id <= 1) EXPECT_EQ(version, 1234) << text;  // no version
    }
}

TEST(BrowserIdentity, ParseOrderAndCustom) {
    struct Case { const char* text; int id; int version; };
    // MSIE wins over a later Opera in the same text. "Opera" without a number sets the version to
    // 0, while texts of ids 1 and 6 leave the 9 alone.
    const Case cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 5.5; Opera 7.0)", 2, 5500},
        {"Mozilla/4.7 [en]", 3, 4700},
        {"anonymous", 1, 9},
        {"Mozilla/5.0 (Macintosh; Intel) Safari", 6, 9},
        {"Opera", 4, 0},
        {"MSIE   8.5x", 2, 8500},
    };
    for (const auto& c : cases) {
        int id = -1, version = 9;
        std::string custom;
        ParseUserAgent(c.text, id, version, custom);
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(version, c.version) << c.text;
    }
    int id = 0, version = 7000;
    std::string custom;
    ParseUserAgent("Googlebot-ish crawler", id, version, custom);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(custom, "Googlebot-ish crawler");
}
