// What an extractor remembers of links to saved files from page to page:
// the context each link form is read in, and two tables that take turns.
#include "extract/SiteLinkMemo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(SiteLinkMemo, ContextIsWhatTheLinkIsResolvedAgainst)
{
    const std::string base = "http://h:8080/d/e/";
    const std::optional<std::string> none;
    struct Case {
        std::string written;
        std::string base;
        std::optional<std::string> context;
    };
    const Case cases[] = {
        {"a.htm", base, base},
        {"../x/a.htm#s", base, base},
        {"./a.htm", base, base},
        {"//cdn/a.js", base, base},          // the scheme of the base
        {"www.x.org/a.htm", base, base},
        {"/m/a.htm", base, "http://h:8080"}, // every folder of the server
        {"/", base, none},                   // bare folders: a script's "/" is no link
        {"./", base, none},
        {"../", base, none},
        {"http://o/a.htm", base, ""},        // the same from every base
        {"https://o/a.htm", "http://x/", ""},
        {"HTTP://o/a.htm", base, base},
        {"?q=1", base, none},                // the page's own address
        {"#top", base, none},
        {"", base, none},
        {"a b.htm", base, none},             // decoded, trimmed or escaped per page
        {"a&amp;b.htm", base, none},
        {" a.htm", base, none},
        {"a\t.htm", base, none},
        {"\xC3\xA9.htm", base, none},
        {std::string(2000, 'a'), base, none},
        {"a.htm", "", none},
        {"a.htm", "file:///srv/d/", none},   // only a local page may name a local file
        {"/m/a.htm", "nohost", none},
    };
    QXSiteLinkMemo memo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.substr(0, 40) + " in " + c.base);
        const auto got = memo.ContextOf(c.written, c.base);
        ASSERT_EQ(got.has_value(), c.context.has_value());
        if (got) {
            EXPECT_EQ(std::string(got->text), *c.context);
        }
    }
}

TEST(SiteLinkMemo, FindsByContextTagAndTextWhileTheStateHolds)
{
    QXSiteLinkMemo memo;
    const std::string d = "http://h/d/", e = "http://h/e/";
    const QXSiteLinkMemo::Context server = *memo.ContextOf("/m.htm", d), inD = *memo.ContextOf("m.htm", d);
    const QXSiteLinkMemo::Context inE = *memo.ContextOf("m.htm", e), serverFromE = *memo.ContextOf("/m.htm", e);
    const QXSiteLinkMemo::State state{&memo, 1, 2, 3};
    memo.Use(state);
    EXPECT_EQ(memo.Find(server, 4, "/m.htm"), nullptr);
    memo.Keep(server, 4, "/m.htm", "/out/h/m.htm", "", true);
    memo.Keep(inD, 4, "m.htm#s", "/out/h/d/m.htm", "#s", false);

    const QXSiteLinkMemo::Outcome* found = memo.Find(serverFromE, 4, "/m.htm"); // the same server
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->file, "/out/h/m.htm");
    EXPECT_EQ(found->fragment, "");
    EXPECT_TRUE(found->setsNameChanged);
    found = memo.Find(inD, 4, "m.htm#s");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->file, "/out/h/d/m.htm");
    EXPECT_EQ(found->fragment, "#s");
    EXPECT_FALSE(found->setsNameChanged);

    EXPECT_EQ(memo.Find(inE, 4, "m.htm#s"), nullptr);     // another folder
    EXPECT_EQ(memo.Find(server, 5, "/m.htm"), nullptr);   // another tag
    EXPECT_EQ(memo.Find(server, 4, "/m.htm#s"), nullptr); // another text

    memo.Use(state);
    EXPECT_NE(memo.Find(server, 4, "/m.htm"), nullptr);
    for (const QXSiteLinkMemo::State other : {QXSiteLinkMemo::State{nullptr, 1, 2, 3}, QXSiteLinkMemo::State{&memo, 9, 2, 3},
                                               QXSiteLinkMemo::State{&memo, 1, 9, 3}, QXSiteLinkMemo::State{&memo, 1, 2, 9}}) {
        memo.Use(state);
        memo.Keep(server, 4, "/m.htm", "/out/h/m.htm", "", true);
        memo.Use(other);
        EXPECT_EQ(memo.Find(server, 4, "/m.htm"), nullptr);
    }
}

// A menu link found on every page stays while many links named once pass
// through; what is found is always what was kept for it.
TEST(SiteLinkMemo, LinksNamedOnEveryPageOutliveLinksNamedOnce)
{
    QXSiteLinkMemo memo;
    memo.Use({&memo, 1, 1, 1});
    const std::string base = "http://h/d/";
    const QXSiteLinkMemo::Context server = *memo.ContextOf("/menu", base), folder = *memo.ContextOf("p", base);
    for (int m = 0; m < 300; ++m)
        memo.Keep(server, 4, "/menu/" + std::to_string(m) + ".htm", "/out/menu/" + std::to_string(m) + ".htm", "",
                  false);
    for (int page = 0; page < 2000; ++page) {
        for (int m = 0; m < 300; ++m) {
            const std::string text = "/menu/" + std::to_string(m) + ".htm";
            const QXSiteLinkMemo::Outcome* found = memo.Find(server, 4, text);
            ASSERT_NE(found, nullptr) << page << " " << m;
            ASSERT_EQ(found->file, "/out" + text);
        }
        for (int once = 0; once < 20; ++once) {
            const std::string text = "p" + std::to_string(page) + "_" + std::to_string(once) + ".htm";
            ASSERT_EQ(memo.Find(folder, 4, text), nullptr);
            memo.Keep(folder, 4, text, "/out/h/d/" + text, "#f", false);
            const QXSiteLinkMemo::Outcome* found = memo.Find(folder, 4, text);
            ASSERT_NE(found, nullptr);
            ASSERT_EQ(found->file, "/out/h/d/" + text);
            ASSERT_EQ(found->fragment, "#f");
        }
    }
    // 40,000 links named once: the oldest are gone.
    EXPECT_EQ(memo.Find(folder, 4, "p0_0.htm"), nullptr);
}

} // namespace
