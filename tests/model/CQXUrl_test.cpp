/*
 * Pins down how rules for web addresses are matched, scored, compared and shown as text. An
 * address is taken apart into server, directory and file, the parts are held against a rule's
 * patterns, and a matching rule reports its action and a score. CQXUrlArray then weighs the scores
 * of its rules into one decision, 1 for include and 0 for exclude. The first tests cover the
 * pattern and splitting helpers, which the rule and list tests build on.
 */
#include "model/CQXUrl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct PatternCase {
    const char* pattern;
    const char* text;
    bool match;
};

// A star beside other text needs at least one character, so *.gif takes a.gif but not .gif, while
// a lone star takes even the empty text. Case is ignored. A pattern with a star may also match
// inside the text, as img* does in myimg1; one without must fit the whole text.
TEST(CQXUrlPattern, MatchesTable) {
    const PatternCase cases[] = {
        {"*.gif", "a.gif", true},     {"*.gif", ".gif", false},    {"*.gif", "a.gif.htm", true},
        {"*.GIF", "A.gif", true},     {"img*", "img1.gif", true},  {"img*", "img", false},
        {"img*", "myimg1", true},     {"^", "a", true},            {"^", "ab", false},
        {"*", "", true},              {"**", "abc", true},         {"ads", "ADS", true},
        {"ads", "ads1", false},       {"*banner*", "banner", false}, {"*banner*", "xbannerx", true},
        {"a*b*", "ab1", false},       {"a^b*", "axxb1", true},     {"a*b^", "axxbc", false},
        {"a*b^", "axbc", true},       {"", "", true},              {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQXUrl::MatchPattern(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
}

TEST(CQXUrlParts, ServerDirectoryFile) {
    std::string out = "unchanged";
    EXPECT_TRUE(CQXUrl::GetServerPart("http://host.com/d1/f.htm", out));
    EXPECT_EQ(out, "host.com");
    EXPECT_TRUE(CQXUrl::GetServerPart("host.com", out));
    EXPECT_EQ(out, "host.com");

    struct Case { const char* url; bool dirOk; const char* dir; bool fileOk; const char* file; };
    const Case cases[] = {
        {"http://h/d1/d2/f.htm", true, "d1/d2", true, "f.htm"},
        {"http://h/d1/d2/", true, "d1/d2", false, ""},
        {"http://h/", true, "", false, ""},
        {"http://h/f.htm", false, "", true, "f.htm"},
        {"http://h", false, "", false, ""},
        {"ftp://h\\a.b\\c", true, "a.b\\c", false, ""},
    };
    for (const auto& c : cases) {
        // The dash shows whether an output was written: when a part is missing the call returns
        // false and must leave its argument alone.
        std::string d = "-", f = "-";
        EXPECT_EQ(CQXUrl::GetDirectoryPart(c.url, d), c.dirOk) << c.url;
        EXPECT_EQ(d, c.dirOk ? c.dir : "-") << c.url;
        EXPECT_EQ(CQXUrl::GetFilePart(c.url, f), c.fileOk) << c.url;
        EXPECT_EQ(f, c.fileOk ? c.file : "-") << c.url;
    }
    // Each scheme answers with a bit of its own, found without regard to case. An address without
    // a scheme gives 0.
    EXPECT_EQ(CQXUrl::GetProtocolFlag("HTTPS://a/"), 2);
    EXPECT_EQ(CQXUrl::GetProtocolFlag("ftp://a/"), 4);
    EXPECT_EQ(CQXUrl::GetProtocolFlag("file://c|/a"), 8);
    EXPECT_EQ(CQXUrl::GetProtocolFlag("www.a.com"), 0);
}

// The caller owns the new rule and has to wrap it in a unique_ptr or hand it to an array.
CQXUrl* Rule(int action, int protocols, const char* server, const char* dir, const char* file) {
    auto* r = new CQXUrl;
    r->action = action;
    r->protocols = protocols;
    r->serverPattern = server;
    r->directoryPattern = dir;
    r->filePattern = file;
    return r;
}

// The score tells how specific the match is: 1 with no pattern at all, 2 for a server pattern, 3
// for a directory pattern. A file pattern gives 4, as the list test below uses.
TEST(CQXUrlRule, ScoreAndProtocols) {
    int action = -1, score = -1;
    std::unique_ptr<CQXUrl> r(Rule(1, 15, "*.host.com", "", ""));
    EXPECT_TRUE(r->Match("http://www.host.com/a/b.gif", action, score));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(score, 2);
    r.reset(Rule(0, 15, "", "", ""));
    EXPECT_TRUE(r->Match("http://h/x", action, score));
    EXPECT_EQ(score, 1);
    r.reset(Rule(0, 3, "", "", ""));  // combined masks never match
    EXPECT_FALSE(r->Match("http://h/x", action, score));
    EXPECT_FALSE(r->Match("https://h/x", action, score));
    r.reset(Rule(0, 2, "", "ads", ""));
    // The folder fits, but the rule is for https only, so the protocol alone turns the address
    // down.
    EXPECT_FALSE(r->Match("http://h/ads/x.gif", action, score));
    EXPECT_TRUE(r->Match("https://h/ads/x.gif", action, score));
    EXPECT_EQ(score, 3);
}

TEST(CQXUrlArray, DecisionBySpecificity) {
    // -1 is neither decision, so finding it again shows that a failed Match leaves include
    // untouched.
    int include = -1;
    CQXUrlArray list;
    EXPECT_FALSE(list.Match("http://h/ads/a.gif", include));
    EXPECT_EQ(include, -1);

    list.Add(Rule(0, 15, "", "ads", ""));
    list.Add(Rule(1, 15, "", "", "*.gif"));
    ASSERT_TRUE(list.Match("http://h/ads/a.gif", include));
    EXPECT_EQ(include, 1);  // file rule (4) beats folder rule (3)
    ASSERT_TRUE(list.Match("http://h/ads/a.htm", include));
    EXPECT_EQ(include, 0);

    CQXUrlArray equal;
    equal.Add(Rule(0, 15, "", "ads", ""));
    equal.Add(Rule(1, 15, "", "ads", ""));
    ASSERT_TRUE(equal.Match("http://h/ads/a.htm", include));
    EXPECT_EQ(include, 1);  // equal scores: include wins

    // The last matching include counts, not the highest.
    CQXUrlArray last;
    last.Add(Rule(1, 15, "", "", "*.gif"));
    last.Add(Rule(1, 15, "h", "", ""));
    last.Add(Rule(0, 15, "", "ads", ""));
    // The *.gif include scores 4, but the server include after it scores 2 and takes its place.
    // The folder exclude scores 3, which beats 2, so the address is excluded.
    ASSERT_TRUE(last.Match("http://h/ads/a.gif", include));
    EXPECT_EQ(include, 0);

    // An empty slot ends the search.
    CQXUrlArray holes;
    // Add also takes a unique_ptr, so the cast is needed to choose the raw pointer form. The rule
    // added next would match every address if the search got to it.
    holes.Add(static_cast<CQXUrl*>(nullptr));
    holes.Add(Rule(1, 15, "", "", ""));
    include = -1;
    EXPECT_FALSE(holes.Match("http://h/a.gif", include));
    EXPECT_EQ(include, -1);
}

TEST(CQXUrlArray, CopyCompareContains) {
    CQXUrlArray a;
    a.Add(Rule(1, 15, "Host", "d", "*.gif"));
    a.Add(Rule(0, 1, "", "ads", ""));
    CQXUrlArray b(a);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_NE(a.GetAt(0), b.GetAt(0));  // deep copy
    b.GetAt(0)->serverPattern = "HOST";
    EXPECT_TRUE(a == b);                 // patterns compare ignoring case
    b.GetAt(1)->protocols = 2;
    EXPECT_FALSE(a == b);
    std::unique_ptr<CQXUrl> probe(Rule(0, 1, "", "ADS", ""));
    EXPECT_TRUE(a.Contains(probe.get()));
    EXPECT_FALSE(a.GetAt(0)->IsEqual(nullptr));
    EXPECT_FALSE(a.GetAt(0)->Copy(nullptr));
    // The list holds two rules, so 2 is the first index past the end.
    EXPECT_THROW(a.GetAt(2), std::invalid_argument);
    EXPECT_THROW(a.GetAt(-1), std::invalid_argument);
    b = a;
    EXPECT_TRUE(b == a);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_FALSE(a == b);
}

// Server and directory are each followed by a slash and an empty part adds nothing. Mask 15 gives
// no scheme prefix, so only h/ remains in that case.
TEST(CQXUrlFormat, RuleText) {
    EXPECT_EQ(FormatUrlFilterRule(1, "h.com", "d", "*.gif"), "http://h.com/d/*.gif");
    EXPECT_EQ(FormatUrlFilterRule(2, "", "", "a"), "https://a");
    EXPECT_EQ(FormatUrlFilterRule(15, "h", "", ""), "h/");
    EXPECT_EQ(FormatUrlFilterRule(8, "", "d", ""), "file://d/");
}

}  // namespace
