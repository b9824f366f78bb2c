/*
 * Runs HTML through CQXParser and checks the links, log lines and page copy that come out. The
 * parser passes links in batches, with their tag index, to a QXLinkSink; the sinks here record
 * them, and one also edits the tag being copied. ScanText covers text in memory, while ScanFile
 * scans a saved file and then the same bytes from memory and requires equal results. Later tests
 * call the tag search, entity and link-candidate helpers directly, the last of these also against
 * a slower reference version on generated input.
 */
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "model/StringSearch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records every batch the scanner hands back.
class CollectSink : public QXLinkSink {
public:
    // base is the scanner's own string, passed by reference, so storing a BASE link in it changes
    // the base the scan goes on with. The list is emptied once its links are copied, which leaves
    // nothing behind for the next batch.
    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode*, bool, std::string*) override {
        for (auto& l : links) {
            found.emplace_back(tagIndex, l);
            if (tagIndex == QX_TAG_BASE)
                base = l;
        }
        links.clear();
    }
    void Log(std::string_view text) override { logged.emplace_back(text); }
    // Drops the tag index but keeps the order in which links arrived, so expected lists are
    // order-sensitive.
    std::vector<std::string> Links() const {
        std::vector<std::string> out;
        for (auto& f : found)
            out.push_back(f.second);
        return out;
    }
    std::vector<std::pair<int, std::string>> found;
    std::vector<std::string> logged;
};

// A project is open so that the link-candidate test knows the file types.
class HtmlScannerTest : public ::testing::Test {
protected:
    CQXDoc doc;
    CQXParser parser;

    std::vector<std::string> ScanText(const std::string& html) {
        CollectSink sink;
        // Set anew on every call, since a BASE tag in one case overwrites it through the sink and
        // would otherwise affect the next case.
        std::string base = "http://h/d/";
        parser.ScanHtmlText(sink, html, base, nullptr, false, nullptr);
        return sink.Links();
    }

    // Scans html as a saved file; out gets the page copy. The same bytes
    // held in memory must scan the same: links, log, copy and result.
    template <class Sink>
    bool ScanFile(const std::string& html, Sink& sink, std::string* out = nullptr) {
        qxtest::TempDir dir;
        const auto path = dir.path() / "page.htm";
        qxtest::WriteFile(path, html);
        // Binary mode keeps line ends and NUL bytes as written, which the byte-for-byte comparison
        // of the copy relies on.
        FILE* f = std::fopen(path.c_str(), "rb");
        std::string base = "http://h/d/";
        const bool ok = parser.ScanHtmlFile(sink, f, base, nullptr, out != nullptr, out);
        // The file is closed here after the scan, so ScanHtmlFile has to leave it open.
        std::fclose(f);

        // A second sink of the same type, so a sink that edits tags does so in both scans. Sink
        // therefore needs a default constructor and the found and logged members.
        Sink held;
        std::string heldOut, heldBase = "http://h/d/";
        // A copy is requested exactly when the caller asked for one, so both scans run in the same
        // mode.
        EXPECT_EQ(parser.ScanHtmlBytes(held, html, heldBase, nullptr, out != nullptr, out ? &heldOut : nullptr), ok);
        EXPECT_EQ(held.found, sink.found);
        EXPECT_EQ(held.logged, sink.logged);
        if (out)
            EXPECT_EQ(heldOut, *out);
        return ok;
    }
};

using Links = std::vector<std::string>;

struct HandlerCase {
    const char* html;
    Links links;
};

// Links mostly follow the order of the attributes, as with src and lowsrc, but srcset entries come
// after src even when written first. One address may be reported twice, as for window.open or a
// form's action. A codebase is joined with a slash, so lib and intro.swf give lib/intro.swf, while
// "./" adds nothing. A > inside a closed quote does not end the tag.
TEST_F(HtmlScannerTest, TagHandlersFindTheirAttributes) {
    const HandlerCase cases[] = {
        {R"~(<a href="a.htm" target="_top">)~", {"a.htm"}},
        {R"~(<a href="#" onclick="window.open('x.htm')">)~", {"#", "x.htm", "x.htm"}},
        {R"~(<a href="javascript:popup('a.htm','b.htm')">)~", {"a.htm", "a.htm"}},
        {R"~(<a href="javascript:go(1,'a.htm')">)~", {"javascript:go(1,'a.htm')", "a.htm"}},
        {R"~(<a name=top>)~", {}},
        {R"~(<a href=x.htm><img src=y.gif></a>)~", {"x.htm", "y.gif"}},
        {R"~(<img alt="SRC of photo" src=p.gif>)~", {"p.gif"}},
        {R"~(<img src=b.gif lowsrc=a.gif>)~", {"b.gif", "a.gif"}},
        {R"~(<img lowsrc=a.gif src=b.gif>)~", {"a.gif", "b.gif"}},
        {R"~(<img src="broken.gif>)~", {}},
        {R"~(<frame src=page.htm>)~", {"page.htm"}},
        {R"~(<frame src="page.htm>)~", {}},
        {R"~(<iframe src='i.htm'>)~", {"i.htm"}},
        {R"~(<applet code=Main.class codebase=classes></applet>)~", {"classes/Main.class"}},
        {R"~(<applet code=Main.class codebase="./"></applet>)~", {"Main.class"}},
        {R"~(<applet codebase=classes/ code=Main.class></applet>)~", {}},
        {R"~(<applet archive=a.jar code=Main.class></applet>)~", {"a.jar"}},
        {R"~(<object codebase=lib><param name=movie value=intro.swf></object>)~", {"lib/intro.swf"}},
        {R"~(<object><param name=bgcolor value=white></object>)~", {}},
        {R"~(<object type="image/svg+xml" data="g.svg"></object>)~", {"g.svg"}},
        {R"~(<object data-x="no.svg" data = 'p.pdf' codebase=lib></object>)~", {"lib/p.pdf"}},
        {R"~(<object type=x><div data="inner.svg"></div></object>)~", {}},
        {R"~(<track kind=subtitles src="en.vtt" srclang=en>)~", {"en.vtt"}},
        {R"~(<track data-src="no.vtt">)~", {}},
        {R"~(<svg><image href="i.png"/><image xlink:href='x.png'/><use href="s.svg#a"/></svg>)~", {"i.png", "x.png", "s.svg#a"}},
        {R"~(<image src=img.gif>)~", {"img.gif"}},
        {R"~(<user href=no.htm><used href=no2.htm>)~", {}},
        {R"~(<a title="Next >" href="n.htm">)~", {"n.htm"}},
        // A tooltip's words are no link, even when they end like a file name.
        {R"~(<a href="n.htm" title="x — Parser for robots.txt" TITLE = 'typing.Text' data-x="d.htm">)~",
         {"n.htm", "d.htm"}},
        {R"~(<a href="n.htm" subtitle="s.htm">)~", {"n.htm", "s.htm"}},
        {R"~(<a href="n.htm" title=&quot;t.htm&quot;>)~", {"n.htm"}},
        {R"~(<img alt='a > b' data-x = "c>d" src=i.gif>)~", {"i.gif"}},
        {R"~(<a x-bind:class="page > 1 ? 'on' : ''" href="p2.htm">)~", {"p2.htm"}},
        {R"~(<img alt=don't src="q.gif"><a href=x.htm>)~", {"q.gif", "x.htm"}},
        {R"~(<a href=a.htm title="never closed > <a href=b.htm>)~", {"a.htm", "b.htm"}},
        {R"~(<meta http-equiv=refresh content="0;URL='next.htm'">)~", {"next.htm"}},
        {R"~(<meta http-equiv=refresh content="5; URL=next.htm">)~", {"next.htm"}},
        {R"~(<body background = "bg.gif">)~", {"bg.gif"}},
        {"<body background\t=\"bg.gif\">", {}},
        {R"~(<table background=t.gif>)~", {"t.gif"}},
        {R"~(<td width=5 data=x.gif>)~", {}},
        {R"~(<select name=s><option value=a.htm>A<option value=b>B</select>)~", {"a.htm"}},
        {R"~(<embed src=m.swf>)~", {"m.swf"}},
        {R"~(<embed code=c.class>)~", {"c.class"}},
        {R"~(<source src=v.mp4>)~", {"v.mp4"}},
        {R"~(<video src=v.webm>)~", {"v.webm"}},
        {R"~(<video controls poster="still.jpg"><source src=v.mp4>)~", {"still.jpg", "v.mp4"}},
        {R"~(<video src=v.webm poster=p.png>)~", {"v.webm", "p.png"}},
        {R"~(<audio src=s.mp3>)~", {"s.mp3"}},
        {R"~(<link rel=stylesheet href=s.css>)~", {"s.css"}},
        {R"~(<area shape=rect href=m.htm>)~", {"m.htm"}},
        {R"~(<bgsound src=s.wav>)~", {"s.wav"}},
        {R"~(<base href="http://o/p/">)~", {"http://o/p/"}},
        {R"~(<p style="x"> url(u.gif) )~", {"u.gif"}},
        {R"~(<p>background: url('q.gif') <div style="background: url('r.gif')">)~", {"q.gif", "r.gif"}},
        {R"~(<div style="background:url(no.gif)">)~", {"no.gif"}},
        {R"~(<div style="background-image: url(&quot;e.gif&quot;)">)~", {"e.gif"}},
        {R"~(<!-- <a href=hidden.htm> -->)~", {}},
        {R"~(<form action=go.cgi><input type=image src=i.gif><a href=l.htm>x</a></form>)~", {"go.cgi", "go.cgi", "i.gif", "l.htm"}},
        {R"~(<abbr title=x><a href=b.htm>)~", {"b.htm"}},
        {R"~(<p>new URL(input[, base]) and url(a.gif)</p>)~", {"a.gif"}},
        {R"~(<img srcset="a.png 2x" src="b.png">)~", {"b.png", "a.png"}},
        {R"~(<source srcset="a.webp 1x, a2.webp 2x" src="v.mp4">)~", {"v.mp4", "a.webp", "a2.webp"}},
        {R"~(<img srcset="c.png, d.png 640w,e.png,  f.png," alt="">)~", {"c.png", "d.png", "e.png", "f.png"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanText(c.html), c.links) << c.html;
}

// A "url(" counts at the start of the text or after a character such as =, a blank, a tab or an
// opening parenthesis, but not after a letter or a colon. If the first one met does not count, a
// later one is not tried: in "curl(a) url(b)" nothing is found.
TEST_F(HtmlScannerTest, FindNextTagFollowsTheDelimiterRules) {
    struct Case {
        const char* text;
        int index;
        size_t pos;
    } cases[] = {
        {"<a>", 4, 0},
        {"<abbr>x<a>y", -1, std::string::npos}, // '>' only right after the first occurrence
        {"<abbr>x<a href=1>", 4, 7},
        {"x:url(a)", -1, std::string::npos},
        {"url(a)", 23, 0},
        {"=url(a)", 23, 1},
        {"<APPLET code=a>", 6, 0},
        {"<td><th>", 20, 0},
        {"<title>t</title>", 0, 0},
        // Tags that end the text, that share their first letters, and that
        // lie past the first eight bytes.
        {"x<a", 4, 1},
        {"x<t", -1, std::string::npos},
        {"<th", 19, 0},
        {"<tr><tx<Td class=c>", 20, 7},
        {"<TaBlE border=1>", 18, 0},
        {"<p>text<!-- c -->", 16, 7},
        {"0123456789 uRl(a)", 23, 11},
        {"0123456789 curl(a) url(b)", -1, std::string::npos},
        {"abcdefghij<span><a href=x>", 4, 16},
        // A "url(" counts before the next '<' only when it is the first one
        // met; parentheses and u's alone are text.
        {"uuuu (x) u(<a href=1>", 4, 11},
        {"xurl(a) <a href=1>", 4, 8},
        {"<zz>\turl(b)", 23, 5},
        {"ur(l(url(x)", 23, 5},
        {"(((((", -1, std::string::npos},
        {"url", -1, std::string::npos},
        {"url(", 23, 0},
        {"<a href=\"url(x)\">", 4, 0},
        {"url(x)<a", 23, 0},
    };
    for (const auto& c : cases) {
        // 99 is no expected index, so a call that left idx unset would fail the comparison below.
        int idx = 99;
        EXPECT_EQ(CQXParser::FindNextTag(c.text, idx), c.pos) << c.text;
        EXPECT_EQ(idx, c.index) << c.text;
    }
}

// The result is the offset where the closing text begins. In the first case "<script>" takes 8
// characters and "x=1;" takes 4, so /SCRIPT starts at 12; for a plain tag it is the offset of its
// >.
TEST_F(HtmlScannerTest, FindTagEndRules) {
    // A close text without its '>' counts when only blanks follow it.
    EXPECT_EQ(CQXParser::FindTagEnd("<script>x=1;/SCRIPT  \r\n", QX_TAG_SCRIPT), 12u);
    EXPECT_EQ(CQXParser::FindTagEnd("<script>x=1;/SCRIPT x", QX_TAG_SCRIPT), std::string::npos);
    // An unclosed comment limits the search to the text before it.
    EXPECT_EQ(CQXParser::FindTagEnd("<a href=x <!-- > ", QX_TAG_A), std::string::npos);
    EXPECT_EQ(CQXParser::FindTagEnd("<a href=x> <!-- ", QX_TAG_A), 9u);
    EXPECT_EQ(CQXParser::GetTagIndex("A"), 4);
    EXPECT_EQ(CQXParser::GetTagIndex("IMG"), 5);
    // An unknown name gives 0, unlike FindNextTag, which reports -1 for no match; 0 is also the
    // index that FindNextTag gives for a title tag.
    EXPECT_EQ(CQXParser::GetTagIndex("NOPE"), 0);
}

// Only the comments go, not the blanks around them, hence the two blanks in the first result. A
// comment inside a script is part of the script and stays, and one without an end is left as it
// is.
TEST(TagText, StripTagCommentsKeepsScriptComments) {
    std::string t = "<form <!--x--><!--y--> a=1>";
    CQXParser::StripTagComments(t);
    EXPECT_EQ(t, "<form  a=1>");
    t = "<form><script><!--x--></script><!--y--></form>";
    CQXParser::StripTagComments(t);
    EXPECT_EQ(t, "<form><script><!--x--></script></form>");
    t = "<form><!-- open";
    CQXParser::StripTagComments(t);
    EXPECT_EQ(t, "<form><!-- open");
}

TEST_F(HtmlScannerTest, TagsSpanLinesAndUnclosedTagsAreRescanned) {
    CollectSink sink;
    EXPECT_TRUE(ScanFile("<p>\n<img\nsrc=a.gif>\n", sink));
    EXPECT_EQ(sink.Links(), Links({"a.gif"}));

    // The script never closes: it is given up and the page scanned again
    // after its open text; the copy still holds the whole page.
    const std::string page = "<html>\n<script>var a;\n<img src=b.gif>\n<a href=c.htm>end\n";
    CollectSink s2;
    std::string out;
    EXPECT_TRUE(ScanFile(page, s2, &out));
    // The image lies inside the script that was given up, so finding it shows that scanning
    // resumed right after the open text and not further on.
    EXPECT_EQ(s2.Links(), Links({"b.gif", "c.htm"}));
    EXPECT_EQ(out, page);
}

// Converts every "a.htm" it is handed in the tag being copied.
class ConvertingSink : public CollectSink {
public:
    // The edit has to come before the call to CollectSink::OnLinks, because that empties links.
    // convertedTag is null when no copy is being made. The links recorded are the original ones,
    // not the converted addresses.
    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                 std::string* convertedTag) override {
        for (const auto& l : links)
            if (l == "a.htm" && convertedTag)
                ReplaceFirstOccurrence(*convertedTag, "a.htm", "copy/a.htm");
        CollectSink::OnLinks(links, base, tagIndex, node, rewrite, convertedTag);
    }
};

// Only the tags whose links change differ in the copy, nested ones too.
TEST_F(HtmlScannerTest, RewriteCopyTakesConvertedTags) {
    // a.htm appears at the top level, nested inside a form and a table cell, and in a tag split
    // over two lines; all three must be changed in the copy, and the image and the form action
    // must not.
    const std::string page = "<p><a href=a.htm>x</a><img src=i.gif>\n<form action=f.cgi><td>\n<a href=a.htm>y</a>"
                             "</form><a\nhref=a.htm>\n";
    ConvertingSink sink;
    std::string out;
    EXPECT_TRUE(ScanFile(page, sink, &out));
    EXPECT_EQ(out, "<p><a href=copy/a.htm>x</a><img src=i.gif>\n<form action=f.cgi><td>\n<a href=copy/a.htm>y</a>"
                   "</form><a\nhref=copy/a.htm>\n");
}

TEST_F(HtmlScannerTest, RewriteCopyKeepsEveryCharacter) {
    // Mixes nested tags, a style block, a comment and a last line without a line feed, the places
    // where a copy could lose or repeat text. CollectSink edits nothing, so the copy must equal
    // the page.
    const std::string page =
        "<html><head><title>T</title><base href=\"http://x/\">\n<style>p{}</style></head>\n"
        "<body background=bg.gif><a href=a.htm>A</a><!-- c --><form><input src=i.gif></form>\n"
        "tail without newline";
    CollectSink sink;
    std::string out;
    EXPECT_TRUE(ScanFile(page, sink, &out));
    EXPECT_EQ(out, page);
    std::string textOut;
    std::string base = "http://h/";
    CollectSink s2;
    // The same page through the text entry point, which fills its copy separately from the file
    // and byte scans above.
    parser.ScanHtmlText(s2, page, base, nullptr, true, &textOut);
    EXPECT_EQ(textOut, page);
}

// A line without line feeds is read in pieces of 41,599 bytes.
TEST_F(HtmlScannerTest, TagsCutByAPieceBorderAreFoundWhole) {
    constexpr size_t kPiece = 41599;
    const std::pair<std::string, std::string> tags[] = {
        {"<img src=", ">"}, {"<a href=", ">"}, {"url(", ")"}, {"<bgsound src=", ">"}};
    for (const auto& [open, close] : tags) {
        // cut is how many characters of the open text fall before the border. For "url(" it runs
        // from 1 to 3, and at 2 the first piece ends in "ur" and the next begins with "l(".
        for (size_t cut = 1; cut < open.size(); ++cut) {
            const std::string page = std::string(kPiece - cut, ' ') + open + "x.gif" + close + std::string(10, ' ');
            CollectSink sink;
            std::string out;
            EXPECT_TRUE(ScanFile(page, sink, &out));
            EXPECT_EQ(sink.Links(), Links({"x.gif"})) << open << " cut after " << cut;
            EXPECT_EQ(out, page);
        }
    }
}

// NUL bytes (UTF-16 text, a stray NUL) neither end the page nor hide links.
TEST_F(HtmlScannerTest, NulBytesAreKeptAndScannedPast) {
    // The explicit length is needed because the constructor would otherwise stop at the first NUL;
    // 61 counts the last NUL as well.
    const std::string page("<a href=a.htm>\0\0<img src=b.gif>\n\0<a href=c.htm>\0tail\n\xff\xfe<\0a\0>\0", 61);
    CollectSink sink;
    std::string out;
    EXPECT_TRUE(ScanFile(page, sink, &out));
    EXPECT_EQ(sink.Links(), Links({"a.htm", "b.gif", "c.htm"}));
    EXPECT_EQ(out, page);
}

TEST_F(HtmlScannerTest, BaseTagGovernsLaterLinks) {
    CollectSink sink;
    ScanFile("<base href=\"http://o/p/\"><a href=x.htm>", sink);
    // Fatal, because the two lines below index into found.
    ASSERT_EQ(sink.found.size(), 2u);
    EXPECT_EQ(sink.found[0], std::make_pair(int(QX_TAG_BASE), std::string("http://o/p/")));
    EXPECT_EQ(sink.found[1].first, int(QX_TAG_A));
}

TEST_F(HtmlScannerTest, BadInputEndsInBoundedWork) {
    // One long line of unclosed tags: given up after the rescan limit.
    std::string junk;
    // 300,000 times 5 characters make a 1,500,000-byte line with no > and no line feed, so no tag
    // in it can be completed.
    for (int i = 0; i < 300000; ++i)
        junk += "<a x ";
    CollectSink sink;
    // Giving up must be visible both in the result and as a log line.
    EXPECT_FALSE(ScanFile(junk, sink));
    ASSERT_FALSE(sink.logged.empty());

    // Binary bytes, NULs and a NUL-first line.
    std::string bin;
    // 7919 is odd, so the low byte runs through all 256 values in every 256 steps, line feeds and
    // NULs included. The largest product is below 1.6 billion and fits a 32-bit int.
    for (int i = 0; i < 200000; ++i)
        bin.push_back(char((i * 7919) & 0xFF));
    bin += std::string("\0\0<a href=z.htm>\n", 17);
    CollectSink s2;
    // The result is not checked, as random bytes have no expected links; the scan has to finish,
    // and ScanFile still compares the file and memory runs.
    ScanFile(bin, s2);

    // A long minified page: tags across piece borders still parse.
    std::string minified;
    // About 469,000 bytes without a line feed, more than eleven pieces long, so several borders
    // are likely to fall inside a tag.
    for (int i = 0; i < 20000; ++i)
        minified += "<a href=p" + std::to_string(i) + ".htm>x</a>";
    CollectSink s3;
    EXPECT_TRUE(ScanFile(minified, s3));
    // The exact count catches a link lost at a piece border as well as one reported from both
    // sides of it.
    EXPECT_EQ(s3.found.size(), 20000u);
    EXPECT_EQ(s3.found.front().second, "p0.htm");

    // Deep nesting and an unterminated comment.
    std::string deep;
    // None of the 50,000 forms and cells is closed, so work that grew with the nesting depth for
    // every tag would show up here as a very slow test.
    for (int i = 0; i < 50000; ++i)
        deep += "<form><td><a href=d.htm>";
    deep += "<!-- never closed <a href=y.htm>";
    CollectSink s4;
    ScanFile(deep, s4);
    std::string base = "http://h/";
    parser.ScanHtmlText(s4, deep, base, nullptr, false, nullptr);
}

// Decoding goes on with its own result: "&#38;#65;" first gives "&#65;" and then "A". The quote
// entity is left encoded, a tab is dropped, names are case-sensitive, and a number without its
// semicolon, or zero, stays as written. Other characters come out as UTF-8.
TEST(LinkText, DecodeEntities) {
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;amp;x.htm", "&x.htm"},
        {"&amp;lt;", "<"},
        {"&amp;quot;", "&quot;"},
        {"&#065;&#x41;&#X41;", "AAA"},
        {"a&#9;b", "ab"},
        {"&#0;", "&#0;"},
        {"&#zz;", "&#zz;"},
        {"&#38;#65;", "A"},
        {"&#65", "&#65"},
        {"&eacute;t&eacute;", "\xC3\xA9t\xC3\xA9"},
        {"&#8217;", "\xE2\x80\x99"},
        {"&AMP;", "&AMP;"},
        {"a?b=1&amp;c=2", "a?b=1&c=2"},
        {"&amp;amp;eacute;&lt;", "\xC3\xA9<"},
        {"x&&lt;&", "x&<&"},
        {"&amp;copy;&amp;quot;&gt;", "\xC2\xA9&quot;>"},
    };
    for (const auto& c : cases) {
        std::string s = c.first;
        DecodeEntities(s);
        EXPECT_EQ(s, c.second) << c.first;
    }
}

// A colon marks a scheme only when no slash, question mark or # comes before it, so "w/File:A.png"
// passes and "news:comp" does not. A single letter before the colon passes as a drive, a digit
// does not.
TEST(LinkText, IsFollowableUrl) {
    const std::pair<const char*, bool> cases[] = {
        {"a.htm", true}, {"http://h/", true}, {"HTTPS://h/", true}, {"ftp://h/f", true},
        {"c:\\x.htm", true}, {"1:x", false}, {"mailto:a@b", false}, {"javascript:go()", false},
        {"p.cgi?u=x:y", true}, {"news:comp", false},
        {"//h:8080/x.htm", true}, {"/wiki/Help:Contents", true}, {"w/File:A.png", true},
        {"p.htm#t:1", true}, {"javascript:go('/x')", false}, {"data:image/png;base64,AA", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFollowableUrl(c.first), c.second) << c.first;
}

// The argument is changed in place: an address found inside other text is cut out of it, so the
// string after the call is checked as well as the result.
TEST_F(HtmlScannerTest, IsLinkCandidate) {
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"dir/", true, "dir/"},
        {"images/logo.gif", true, "images/logo.gif"},
        {".gif", false, ".gif"},
        {"./a.jpg", true, "./a.jpg"},
        {"a@b.htm", false, "a@b.htm"},
        {"a;b.htm", false, "a;b.htm"},
        {"see http://h/p.htm now", true, "http://h/p.htm"},
        {"http://h/p(1).htm", false, "http://h/p(1).htm"},
        {"white", false, "white"},
        {"", false, ""},
    };
    for (const auto& [in, ok, after] : cases) {
        std::string s = in;
        EXPECT_EQ(IsLinkCandidate(s), ok) << in;
        EXPECT_EQ(s, after) << in;
    }
}

namespace {

// The plain form of the candidate test: every check in turn, on a copy.
bool PlainLinkCandidate(std::string& str) {
    // The later checks read copy.back() and copy[0], which need at least one character.
    if (str.empty())
        return false;
    // From 260 characters on, just the first 259 are judged; the trimming below still works on the
    // whole of str.
    const std::string_view work = std::string_view(str).substr(0, str.size() >= 260 ? 259 : str.size());
    bool hasScheme = false;
    for (std::string_view s : {"http://", "https://", "ftp://", "file://"})
        hasScheme = hasScheme || FindNoCase(work, s) >= 0;
    std::string copy(work);
    if (hasScheme) {
        for (std::string_view s : {"http://", "https://", "ftp://", "file://"}) {
            const int p = FindNoCase(str, s);
            if (p > 0) {
                str.erase(0, size_t(p));
                const size_t blank = str.find(' ');
                if (blank != std::string::npos)
                    str.resize(blank);
            }
        }
    } else {
        // Accepted before the forbidden characters are looked at, so "a;b/" passes.
        if (copy.back() == '/')
            return true;
        if (GetUrlTypeGroup(copy) == 0)
            return false;
        // Refuses a bare extension such as ".gif" and a lone dot, while "./a.jpg" passes because a
        // slash follows the dot. The cast matters because isalnum is undefined for negative char
        // values.
        if (copy[0] == '.' && (copy.size() < 2 || std::isalnum(static_cast<unsigned char>(copy[1]))))
            return false;
    }
    for (char c : {'"', '\'', '@', ';', '(', ')'})
        if (copy.find(c) != std::string::npos)
            return false;
    return FindNoCase(copy, "&quot;") < 0;
}

} // namespace

TEST_F(HtmlScannerTest, LinkCandidateAgreesWithThePlainTestOnMixedValues) {
    const char* const parts[] = {"http://", "HTTPS://", "ftp://", "File://", "://", "h", "dir/", "a.htm",
                                 ".GIF", ".js", ".Css", ".00", ".5", ".xyz", ".png?x=1", "/", ".", "..",
                                 " ", "\"", "'", "@", ";", "(", ")", "&quot;", "&QUOT;", "&amp;", "#top",
                                 "fill:#fff", "8.00", "node1", "x.html ", "?q", "^", "\\", "a"};
    std::uint32_t seed = 12345;
    // The arithmetic wraps at 32 bits and the seed is fixed, so every run tests the same strings.
    // The callers shift the value because the low bits of such a generator repeat quickly.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 40000; ++i) {
        std::string in;
        // The top four bits give 0 to 15, so a value is built from 1 to 16 parts.
        const int n = int(next() >> 28) + 1;
        for (int k = 0; k < n; ++k)
            in += parts[(next() >> 8) % std::size(parts)];
        if (i % 50 == 0)
            in = std::string(250 + (next() >> 29), 'x') + in;   // a scheme around the 259-byte cut
        std::string fast = in, plain = in;
        ASSERT_EQ(IsLinkCandidate(fast), PlainLinkCandidate(plain)) << in;
        // The strings must match after refused values too, since both forms may trim before they
        // refuse.
        ASSERT_EQ(fast, plain) << in;
    }
}

TEST(LinkText, FindInBufferAndReplaceFirst) {
    const char buf[] = {'a', '\0', '.', 'g', 'i', 'f'};
    // The search goes by length and passes the NUL at index 1; with a length of 5 the final f is
    // out of reach, and an empty pattern finds nothing.
    EXPECT_EQ(FindInBuffer(buf, sizeof buf, ".gif"), buf + 2);
    EXPECT_EQ(FindInBuffer(buf, 5, ".gif"), nullptr);
    EXPECT_EQ(FindInBuffer(buf, sizeof buf, ""), nullptr);
    std::string s = "a{:1-2}b{:1-2}";
    EXPECT_TRUE(ReplaceFirstOccurrence(s, "{:1-2}", "7"));
    EXPECT_EQ(s, "a7b{:1-2}");
    EXPECT_FALSE(ReplaceFirstOccurrence(s, "zz", "y"));
}

} // namespace
