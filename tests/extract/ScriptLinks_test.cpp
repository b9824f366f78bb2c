/*
 * Pins down which links the script and style-sheet readers take out of raw text, and in what
 * order, from event attributes up to a script file on disk. A table of cases goes through one
 * dispatcher that picks the reader and hands back a new list, compared whole, so a missing, extra
 * or misplaced link fails. The remaining tests work on the steps around those readers: the
 * variable store that is collected first and reassigned later, the filter on script links, and the
 * joining of lines.
 */
#include "extract/CQXJSParser.h"
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Links = std::vector<std::string>;

// A project is open so that the link-candidate test knows the file types.
class ScriptLinksTest : public ::testing::Test {
protected:
    CQXDoc doc;
    // GoogleTest builds a new fixture for each test, so nothing held in this object passes between
    // tests; the cases of one table do share it.
    CQXParser parser;
};

enum class Reader { Events, Css, Single, Double, Entity, Menus };

struct ReaderCase {
    Reader reader;
    const char* text;
    // Compared in order; an empty list means that the reader must find nothing.
    Links links;
};

// The readers' return values are dropped here, so a case checks only the list. There is no default
// branch: a Reader value without a case would quietly give an empty list, which some cases expect.
Links RunReader(CQXParser& p, Reader r, const std::string& text) {
    Links out;
    switch (r) {
    case Reader::Events: p.ParseEventAttributes(text.c_str(), out); break;
    case Reader::Css: p.ParseCssUrls(text.c_str(), out); break;
    case Reader::Single: p.ParseSingleQuotedLinks(text.c_str(), out); break;
    case Reader::Double: p.ParseDoubleQuotedLinks(text.c_str(), out); break;
    case Reader::Entity: p.ParseQuotEntityLinks(text.c_str(), out); break;
    case Reader::Menus: p.ParseScriptMenus(text.c_str(), out); break;
    }
    return out;
}

TEST_F(ScriptLinksTest, ReadersFindTheirLinks) {
    // The raw strings need the ~ delimiter because several texts contain a parenthesis followed by
    // a quote, which would end a plain raw string early.
    const ReaderCase cases[] = {
        // Event attributes: single-quoted strings inside the double-quoted value.
        {Reader::Events, R"~(onclick="window.open('pop.htm','w')")~", {"pop.htm"}},
        {Reader::Events, R"~(onclick=window.open('pop.htm'))~", {}},
        {Reader::Events, R"~(onclick=window.open('pop.htm') title="x")~", {}},
        {Reader::Events, R"~(onmouseover=&quot;swap('img/on.gif')&quot;)~", {"img/on.gif"}},
        {Reader::Events, R"~(onclick="go('a.htm')" onload="init('b.htm')")~", {"a.htm", "b.htm"}},
        // Names are read in a fixed order, each at its first occurrence.
        {Reader::Events, R"~(onload="init('b.htm')" onclick="go('a.htm')")~", {"a.htm", "b.htm"}},
        {Reader::Events, R"~(onmouseout="f('o.gif')" onmouseover="f('v.gif')")~", {"v.gif", "o.gif"}},
        {Reader::Events, R"~(data-on="1" class="icon" ONCLICK="go('a.htm')")~", {"a.htm"}},
        {Reader::Events, R"~(onmouseup="u('u.htm')" onclick="go('a.htm')" onclick="go('z.htm')" onmousedown="d('d.htm')")~",
         {"a.htm", "d.htm", "u.htm"}},
        {Reader::Events, R"~(style="background:url('bg.gif')")~", {"bg.gif"}},
        // Style sheets.
        {Reader::Css, "div { background: url(img/a.gif) }", {"img/a.gif"}},
        {Reader::Css, R"~(@import url("print.css"); x { background:URL('b.png') })~", {"print.css", "b.png"}},
        {Reader::Css, "a { b: url (bg.gif) }", {"bg.gif"}},
        {Reader::Css, "a { b: url ( bg.gif ) }", {}},
        {Reader::Css, "the url is (x.gif)", {}},
        {Reader::Css, "url(a\\)b.gif)", {}},
        {Reader::Css, "url(unterminated.gif", {}},
        // Quoted strings of scripts.
        {Reader::Single, "x = '/'+dir+'/index.htm';", {"/index.htm"}},
        {Reader::Single, "x = '/' + dir;", {"/"}},
        {Reader::Single, "s = 'a.htm\\' + 'b.gif';", {"a.htm"}},
        {Reader::Single, "s = 'go(1) page=list.htm';", {"list.htm"}},
        {Reader::Single, "s = 'open.htm", {}},
        {Reader::Double, R"~(document.write("<img src=a.gif border=0>"); x="b.htm")~", {"a.gif", "b.htm"}},
        {Reader::Entity, R"~(v=&quot;c.htm&quot; w="d.gif")~", {"c.htm", "d.gif"}},
        // Script menus.
        {Reader::Menus, "<item src='m/a.gif', url=\"m/b.htm\">", {"m/a.gif", "m/b.htm"}},
        {Reader::Menus, "<var base = 'menu/'; DQM_url0 = base + 'a.htm'; DQM_url1 = 'b.htm';>",
         {"menu/a.htm", "b.htm"}},
        {Reader::Menus, "<var a = 'x/', b = 'y.htm'; DQM_url0 = a + 'y.htm';>", {"x/y.htm"}},
        {Reader::Menus, "<var a = 'x/', b = 'y.htm'; DQM_url0 = a + b;>", {}},
        {Reader::Menus, "<DQM_url0 = 'Page.HTM';>", {"page.htm"}},
        {Reader::Menus, "<DQM_url0 = 'a.htm' - 'b.htm';>", {}},
        {Reader::Menus, "no pieces here", {}},
    };
    // EXPECT rather than ASSERT, so one failing text does not hide the ones after it.
    for (const auto& c : cases)
        EXPECT_EQ(RunReader(parser, c.reader, c.text), c.links) << c.text;
}

TEST_F(ScriptLinksTest, EmptyTextFindsNothing) {
    for (Reader r : {Reader::Css, Reader::Single, Reader::Double, Reader::Entity, Reader::Menus}) {
        Links out;
        EXPECT_TRUE(RunReader(parser, r, "").empty());
    }
    // The event reader stands apart because it is checked by its return value, which is 1 even for
    // an empty text.
    Links out;
    EXPECT_EQ(parser.ParseEventAttributes("", out), 1);
}

TEST_F(ScriptLinksTest, VariablesOfVarStatements) {
    QXScriptVariables vars;
    CQXJSParser::CollectVariables("var a = 'x/', b = 'y.htm'; var c='z/';", vars);
    EXPECT_EQ(CQXJSParser::GetVariable("a", vars), "x/");
    EXPECT_EQ(CQXJSParser::GetVariable("b", vars), "y.htm");
    // A name ends only at a blank.
    EXPECT_TRUE(CQXJSParser::IsVariable("c='z/';", vars));
    // With no blank before the equals sign, the name took in the value as well, so the entry
    // exists but holds nothing.
    EXPECT_EQ(CQXJSParser::GetVariable("c='z/';", vars), "");
    // No var is needed here: the name is already in the store and gets a new value.
    CQXJSParser::AssignVariables("b = 'w.htm'", vars);
    EXPECT_EQ(CQXJSParser::GetVariable("b", vars), "w.htm");
}

TEST_F(ScriptLinksTest, AssignmentsReadAtEachNamesFirstPlaceInALongLine) {
    QXScriptVariables vars;
    // Every name starts as "old", so an assignment that is passed over shows up as an unchanged
    // value.
    for (const char* name : {"p", "q", "rr", "ss", "tt", "uu"})
        vars.Set(name, "old");
    // A minified line: each name counts where it first occurs.
    const std::string line = std::string(6000, '.') + "rr = 'r.htm';ss+1;ss='no.htm';Q = \"q.htm\";tt  =  t.htm;" +
                             std::string(6000, ',') + "uu='u.htm'";
    CQXJSParser::AssignVariables(line, vars);
    EXPECT_EQ(CQXJSParser::GetVariable("rr", vars), "r.htm");
    // The first ss in the line is in ss+1, which assigns nothing, and the later ss='no.htm' is not
    // tried.
    EXPECT_EQ(CQXJSParser::GetVariable("ss", vars), "old");
    // The line writes Q, so names match without regard to case.
    EXPECT_EQ(CQXJSParser::GetVariable("q", vars), "q.htm");
    // Extra blanks around the equals sign and a value without quotes are both accepted.
    EXPECT_EQ(CQXJSParser::GetVariable("tt", vars), "t.htm");
    EXPECT_EQ(CQXJSParser::GetVariable("uu", vars), "u.htm");
    // The letter p occurs nowhere in the line.
    EXPECT_EQ(CQXJSParser::GetVariable("p", vars), "old");
}

TEST_F(ScriptLinksTest, VariableMapIsBounded) {
    std::string script;
    // There must be more names than kMaxEntries for the limit to be reached; raising it above 5000
    // means raising this count too.
    for (int i = 0; i < 5000; ++i)
        script += "var v" + std::to_string(i) + " = 'p" + std::to_string(i) + "/';\n";
    QXScriptVariables vars;
    CQXJSParser::CollectVariables(script, vars);
    EXPECT_EQ(vars.Size(), QXScriptVariables::kMaxEntries);
    // The first name is still there, so later ones did not push it out.
    EXPECT_EQ(CQXJSParser::GetVariable("v0", vars), "p0/");
}

// The same "/" is refused for type group 32 and accepted for 1, while "a/" passes for 32 because
// it names a folder. A null link or node gives false.
TEST_F(ScriptLinksTest, ScriptNodesRefuseBarePaths) {
    CQXDocNode script;
    script.typeGroup = 32;
    CQXDocNode page;
    page.typeGroup = 1;
    const std::string slash = "/", up = "../", dir = "a/";
    EXPECT_FALSE(CQXParser::IsUsableScriptLink(&slash, &script));
    EXPECT_FALSE(CQXParser::IsUsableScriptLink(&up, &script));
    EXPECT_TRUE(CQXParser::IsUsableScriptLink(&dir, &script));
    EXPECT_TRUE(CQXParser::IsUsableScriptLink(&slash, &page));
    EXPECT_FALSE(CQXParser::IsUsableScriptLink(nullptr, &page));
    EXPECT_FALSE(CQXParser::IsUsableScriptLink(&dir, nullptr));
}

// The line end becomes a blank after <img, where an attribute on the next line would otherwise run
// into the tag name. After <imgx, or outside a tag, it is just dropped.
TEST_F(ScriptLinksTest, LineEndInsideATagBecomesABlank) {
    struct Case {
        const char* line;
        const char* joined;
    } cases[] = {
        {"document.write('<img\n", "document.write('<img "},
        {"document.write('<imgx\n", "document.write('<imgx"},
        {"x = 1;\r", "x = 1;"},
        {"a <b c<!--\n", "a <b c<!-- "},
        {"no end", "no end"},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        CQXParser::JoinLineInsideTag(line);
        EXPECT_EQ(line, c.joined) << c.line;
    }
}

TEST_F(ScriptLinksTest, ScriptFileIsReadLineByLine) {
    qxtest::TempDir dir;
    const auto path = dir.path() / "menu.js";
    // Mixed CRLF and LF ends, so that comparing out with js shows each line end is copied
    // unchanged.
    const std::string js = "var base = 'menu/';\r\n"
                           "DQM_url0 = base + 'a.htm';\r\n"
                           "img.src = \"pics/b.gif\";\n"
                           "css = 'url(c.png)';\n";
    qxtest::WriteFile(path, js);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string base = "http://h/d/", out;
    Links links;
    EXPECT_EQ(parser.ScanScriptFile(f, base, nullptr, &doc, links, true, &out), 1);
    std::fclose(f);
    // The second line gives a.htm as a quoted string, then menu/a.htm, whose base was set on the
    // first line: variables last from line to line.
    EXPECT_EQ(links, (Links{"menu/", "a.htm", "menu/a.htm", "pics/b.gif", "c.png"}));
    EXPECT_EQ(out, js);
    EXPECT_TRUE(CQXParser::FileHasBraces(path.string()) == false);
    qxtest::WriteFile(path, "function f() {\n}\n");
    EXPECT_TRUE(CQXParser::FileHasBraces(path.string()));
    // A file that cannot be opened counts as having no braces.
    EXPECT_FALSE(CQXParser::FileHasBraces((dir.path() / "missing.js").string()));
}

} // namespace
