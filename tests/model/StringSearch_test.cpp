/*
 * Checks text searches by where they report a match: pointer results are compared with the start
 * of the text plus an offset, index results with a number, or -1 for no match. The groups go from
 * delimited words through plain and reverse searches to the conversion of single-byte text to
 * UTF-8. The tests share no state.
 */
#include "model/StringSearch.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringSearch, WordAndExtensionDelimiters) {
    // Only the first occurrence counts for FindWordNoCase.
    EXPECT_EQ(FindWordNoCase("a.html?b.htm", "htm"), nullptr);
    const char* t = "x.HTM?a=1";
    EXPECT_EQ(FindWordNoCase(t, ".htm"), t + 1);

    struct Case { const char* text; bool match; };
    for (Case c : {Case{"htm", true}, {"htm;q", true}, {"htm?x", true}, {"HTM x", true},
                   {"html", false}, {"xhtm", false}, {"", false}}) {
        // The extension has to begin the text and end there or at a delimiter: "html" fails
        // because 'l' carries the word on.
        EXPECT_EQ(IsExtension(c.text, "htm") != nullptr, c.match) << c.text;
    }
    EXPECT_EQ(IsExtension(nullptr, "htm"), nullptr);
}

TEST(StringSearch, CaseInsensitivePositions) {
    const char* t = "LOWSRC=a.gif";
    EXPECT_EQ(StrStrNoCase(t, "src"), t + 3);
    EXPECT_EQ(StrStrNoCase(nullptr, "a"), nullptr);
    EXPECT_NE(StrStrNoCase(nullptr, ""), nullptr);

    std::string s = "abcABC";
    EXPECT_EQ(FindNoCase(s, "abc", 1), 3);
    // A start equal to the length, 6, is still valid; 7 is past the end and gives -1.
    EXPECT_EQ(FindNoCase(s, "", 6), 6);
    EXPECT_EQ(FindNoCase(s, "c", 6), -1);
    EXPECT_EQ(FindNoCase(s, "a", -1), -1);
    EXPECT_EQ(FindNoCase(s, "a", 7), -1);
    EXPECT_EQ(FindNoCase("ab", "abc", 0), -1);
}

TEST(StringSearch, DelimitedWords) {
    EXPECT_EQ(FindDelimitedNoCase("text/HTML", "html"), 5);
    EXPECT_EQ(FindDelimitedNoCase("text/html; charset", "html"), -1);  // ';' is no delimiter here
    EXPECT_EQ(FindDelimitedNoCase("a html\r\n", "html"), 2);
    EXPECT_EQ(StartsWithWordNoCase("FTP x", "ftp"), 0);
    EXPECT_EQ(StartsWithWordNoCase("ftpx", "ftp"), -1);
    EXPECT_EQ(StartsWithWordNoCase("ftp", "ftp"), 0);
}

TEST(StringSearch, ExactAndReverse) {
    const char* t = "a\\B/c";
    EXPECT_EQ(StrStrPathNoCase(t, "/b/"), t + 1);
    EXPECT_EQ(StrStrExact("aBc", "b"), nullptr);
    EXPECT_EQ(FindSubstring("aBcB", "B"), 1);
    EXPECT_EQ(FindSubstringFrom("aBcB", "B", 2), 3);
    EXPECT_EQ(FindSubstringFrom("aBcB", "B", 5), -1);
    // The last argument is the highest index looked at, itself included: 3 finds the second slash,
    // 2 falls back to the first, and 100 is cut to the text.
    EXPECT_EQ(ReverseFindUpTo("a/b/c", '/', 3), 3);
    EXPECT_EQ(ReverseFindUpTo("a/b/c", '/', 2), 1);
    EXPECT_EQ(ReverseFindUpTo("a/b/c", '/', 100), 3);
    EXPECT_EQ(ReverseFindUpTo("a/b/c", '/', -1), -1);
    EXPECT_TRUE(ContainsDigit("ab3"));
    EXPECT_FALSE(ContainsDigit("abc"));
}

TEST(StringSearch, AnsiToUtf8) {
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    EXPECT_EQ(AnsiToUtf8("caf\xc3\xa9"), "caf\xc3\xa9");           // already UTF-8
    EXPECT_EQ(AnsiToUtf8("caf\xe9"), "caf\xc3\xa9");               // Latin-1 e-acute
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xe2\x82\xac");                 // euro sign, three bytes
    // A lead byte with nothing after it is not UTF-8, so it is converted as the single character
    // U+00C3.
    EXPECT_EQ(AnsiToUtf8("\xc3"), "\xc3\x83");                     // truncated sequence
}
