// A page's title in the Contents tree: read in the page's character set
// and shown with its white space folded.
#include "extract/CQXParser.h"
#include "extract/QXPageCharset.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TitleCase {
    const char* name;
    std::string serverCharset;
    std::string page;
    std::string title;   // the node's title afterwards, UTF-8
};

// The node starts with its file name; a title goes in front of it.
std::string TitleAfterParse(const TitleCase& c)
{
    CQXDoc doc;
    CQXParser parser;
    CQXDocNode node;
    node.SetTitle("page.htm");
    parser.SetServerCharset(c.serverCharset);
    parser.ParseHtmlFile("http://h/page.htm", "/nonexistent/page.htm", &node, 0, 0, &doc, &c.page);
    return node.GetTitle();
}

} // namespace

TEST(PageTitle, ReadInThePagesCharsetWithWhiteSpaceFolded)
{
    const TitleCase cases[] = {
        {"line break is a space", "", "<title>Version 2.4\nDocumentation</title>", "Version 2.4 Documentation (page.htm)"},
        {"CRLF, tabs and runs", "", "<title>\r\n  A\t\tB  \r\n C </title>", "A B C (page.htm)"},
        {"EUC-KR by meta", "", "<meta charset=\"EUC-KR\"><title>\xC7\xD1\xB1\xB9\xBE\xEE</title>",
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 (page.htm)"},
        {"EUC-KR by http-equiv after the title", "",
         "<title>\xC7\xD1\xB1\xB9\xBE\xEE</title><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-kr\">",
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 (page.htm)"},
        {"EUC-KR by the server", "EUC-KR", "<title>\xC7\xD1\xB1\xB9\xBE\xEE</title>",
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 (page.htm)"},
        {"server overrides meta", "koi8-r", "<meta charset=utf-8><title>\xF0\xD2\xC9\xD7\xC5\xD4</title>",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 (page.htm)"},
        {"Shift_JIS", "", "<meta charset='Shift_JIS'><title>\x93\xFA\x96\x7B\x8C\xEA</title>",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E (page.htm)"},
        {"no charset, not UTF-8: windows-1252", "", "<title>Gr\xF6\xDF" "e</title>", "Gr\xC3\xB6\xC3\x9F" "e (page.htm)"},
        {"no charset, UTF-8 kept", "", "<title>Gr\xC3\xB6\xC3\x9F" "e</title>", "Gr\xC3\xB6\xC3\x9F" "e (page.htm)"},
        {"entities after the charset", "", "<meta charset=euc-kr><title>A&amp;B &#x263A;</title>",
         "A&B \xE2\x98\xBA (page.htm)"},
        {"unknown charset read as windows-1252", "x-nonsense", "<title>caf\xE9</title>", "caf\xC3\xA9 (page.htm)"},
        {"only white space: no title", "", "<title> \n\t </title>", "page.htm"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(TitleAfterParse(c), c.title) << c.name;
}

TEST(PageTitle, ServerCharsetServesOnePage)
{
    CQXDoc doc;
    CQXParser parser;
    CQXDocNode first, second;
    first.SetTitle("a.htm");
    second.SetTitle("b.htm");
    const std::string korean = "<title>\xC7\xD1</title>";
    parser.SetServerCharset("EUC-KR");
    parser.ParseHtmlFile("http://h/a.htm", "/nonexistent/a.htm", &first, 0, 0, &doc, &korean);
    const std::string latin = "<title>caf\xE9</title>";
    parser.ParseHtmlFile("http://h/b.htm", "/nonexistent/b.htm", &second, 0, 0, &doc, &latin);
    EXPECT_EQ(first.GetTitle(), "\xED\x95\x9C (a.htm)");
    EXPECT_EQ(second.GetTitle(), "caf\xC3\xA9 (b.htm)");
}

TEST(PageTitle, CharsetSources)
{
    EXPECT_EQ(QxCharsetOfContentType("text/html; charset=EUC-KR"), "EUC-KR");
    EXPECT_EQ(QxCharsetOfContentType("text/html;charset=\"utf-8\""), "utf-8");
    EXPECT_EQ(QxCharsetOfContentType("text/html"), "");
    EXPECT_EQ(QxFindMetaCharset("<META HTTP-EQUIV=content-type CONTENT='text/html; CHARSET=iso-8859-2'>"), "iso-8859-2");
    EXPECT_EQ(QxFindMetaCharset("<p>charset=koi8-r</p>"), "");
    // The first meta tag that names one, in any case; a tag cut off at the end still counts.
    EXPECT_EQ(QxFindMetaCharset("<<meta name=x><p>charset=a<MeTa Charset=\"windows-1251\">"), "windows-1251");
    EXPECT_EQ(QxFindMetaCharset("<title>x</title><meta charset=utf-8"), "utf-8");
    EXPECT_EQ(QxFindMetaCharset("<met"), "");
    EXPECT_EQ(QxFindMetaCharset("<"), "");
    EXPECT_EQ(QxPageCharset("\xEF\xBB\xBF<meta charset=latin1>", "koi8-r"), "UTF-8");
    EXPECT_EQ(QxFoldWhiteSpace(""), "");
}

// A link's path and fragment as a browser names them: in UTF-8 whatever the
// page's set; its query keeps the page's bytes. True: the page's links are
// written back with their bytes above 0x7F escaped.
TEST(PageTitle, LinksOfLegacyPagesNameTheirPathsInUtf8)
{
    struct Case { const char* charset; std::string link; std::string read; bool escape; };
    const Case cases[] = {
        {"windows-1252", "caf\xE9.html", "caf\xC3\xA9.html", true},
        {"ISO-8859-1", "d\xEF/x.html?q=\xE9#\xE9", "d\xC3\xAF/x.html?q=\xE9#\xC3\xA9", true},
        {"windows-1252", "plain.html", "plain.html", true},
        {"Shift_JIS", "\x93\xfa\x96\x7b.html", "\xE6\x97\xA5\xE6\x9C\xAC.html", true},
        {"", "caf\xE9.html", "caf\xC3\xA9.html", true},            // no set and no UTF-8: windows-1252
        {"", "caf\xC3\xA9.html", "caf\xC3\xA9.html", false},       // no set, UTF-8
        {"UTF-8", "caf\xE9.html", "caf\xE9.html", false},          // as the page says
        {"utf-16le", "x.html", "x.html", false},
        {"no-such-set", "caf\xE9.html", "caf\xC3\xA9.html", true},
    };
    for (const Case& c : cases) {
        std::string link = c.link;
        EXPECT_EQ(QxLinkToUtf8(link, c.charset, QxIsLegacyCharset(c.charset)), c.escape) << c.charset << " " << c.link;
        EXPECT_EQ(link, c.read) << c.charset << " " << c.link;
    }
    std::string text = "caf\xC3\xA9/%41%e9%C3.html";
    QxEscapeHighBytes(text);
    EXPECT_EQ(text, "caf%C3%A9/%41%e9%C3.html");
    QxDecodeHighEscapes(text);
    EXPECT_EQ(text, "caf\xC3\xA9/%41\xE9\xC3.html");  // only bytes above 0x7F come back
}
