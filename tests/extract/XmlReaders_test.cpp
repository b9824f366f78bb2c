// XML document utility, feeds and the generic walk, WML, SVG and VRML.
#include "extract/CQXRssUtil.h"
#include "extract/CQXSvgUtil.h"
#include "extract/CQXVrmlUtil.h"
#include "extract/CQXWmlUtil.h"
#include "extract/CQXXmlUtil.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Takes over the links it is handed: they are copied to found and the given list is emptied. In
// the tests found therefore holds what scanning embedded HTML and CSS gave, apart from the list a
// reader fills itself.
class CollectSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList& links, std::string&, int, CQXDocNode*, bool, std::string*) override {
        for (auto& l : links)
            found.push_back(l);
        links.clear();
    }
    void Log(std::string_view text) override { logged.emplace_back(text); }
    std::vector<std::string> found, logged;
};

// Gives each test its own folder, project and sink. The context holds a pointer to the sink, so
// both are members and live equally long.
class XmlFiles : public ::testing::Test {
protected:
    // The link test classifies names through the open project's lists.
    XmlFiles() { SetCurrentDoc(&project); }
    // The current document is a global pointer. It is reset here because the destructor's body
    // runs before the member project is destroyed.
    ~XmlFiles() override { SetCurrentDoc(nullptr); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto p = dir.path() / name;
        qxtest::WriteFile(p, bytes);
        return p.string();
    }
    std::string Gzip(const std::string& name, const std::string& bytes) {
        const std::string p = (dir.path() / name).string();
        // The file is complete only after gzclose, which writes the remaining data and the
        // trailer, so the path is returned after that.
        gzFile g = gzopen(p.c_str(), "wb");
        gzwrite(g, bytes.data(), unsigned(bytes.size()));
        gzclose(g);
        return p;
    }
    // Tests compare this count before and after a read to see whether an unpacked file was left in
    // the private temp folder.
    static size_t TempCount() {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(GetPrivateTempFolder()))
            n += e.is_regular_file();
        return n;
    }
    qxtest::TempDir dir;
    CQXDoc project;
    CollectSink sink;
    QXReaderContext ctx{nullptr, &sink};
    std::string base = "http://h/d/";
};

// ---- XML document utility ----

TEST(XmlUtil, HostileDocumentsAreRefusedOrLeftUnexpanded) {
    // The same object loads one document after another, so each load must also drop the state of
    // the one before.
    CQXXmlUtil xml;
    // External entities are never read, internal ones never expanded.
    ASSERT_TRUE(xml.LoadString("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"));
    // The document itself is accepted; just the reference stays unresolved, so no text of the file
    // may appear.
    EXPECT_THAT(CQXXmlUtil::GetNodeText(xml.GetRootElement()), ::testing::Not(HasSubstr("root:")));
    // Entity a has ten letters and each later one refers twice to the one before, so a9 would
    // expand to 10 times 2 to the power of 9, or 5120 letters. The text must stay below ten, less
    // than a single expansion of a.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i)
        bomb += "<!ENTITY a" + std::to_string(i) + " \"&a" + (i > 1 ? std::to_string(i - 1) : "") + ";&a" +
                (i > 1 ? std::to_string(i - 1) : "") + ";\">";
    bomb += "]><r>&a9;</r>";
    ASSERT_TRUE(xml.LoadString(bomb));
    EXPECT_LT(CQXXmlUtil::GetNodeText(xml.GetRootElement()).size(), 10u);

    // Nesting this deep has to end in a plain refusal and not use up the stack.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    EXPECT_FALSE(xml.LoadString(deep));
    // This document is well formed and just one level too deep, so the depth limit alone can be
    // the reason for the failure, which the error text confirms.
    std::string nested;
    for (int i = 0; i <= CQXXmlUtil::kMaxDepth; ++i)
        nested += "<a>";
    for (int i = 0; i <= CQXXmlUtil::kMaxDepth; ++i)
        nested += "</a>";
    EXPECT_FALSE(xml.LoadString(nested));
    EXPECT_THAT(xml.GetLastError(), HasSubstr("deeper"));
    // After a failed load there must be no document, although earlier loads on this object
    // succeeded.
    EXPECT_FALSE(xml.GetDocumentNode());
    EXPECT_FALSE(xml.LoadString("<wml><card></wml>"));
    EXPECT_FALSE(xml.GetRootElement());
}

TEST(XmlUtil, NodesTextsAndAttributesAsTheWalkersSeeThem) {
    CQXXmlUtil xml;
    ASSERT_TRUE(xml.LoadString("<?xml version=\"1.0\"?><!-- c --><Root A=\"1\" HREF=\"x.htm\">"
                               "<t>one<b>two</b><![CDATA[three]]></t><e><i/>tail</e><only>  txt </only></Root>"));
    QXXmlNode root = xml.GetRootElement();
    EXPECT_EQ(CQXXmlUtil::GetNodeName(root), "Root");
    QXXmlNode t = CQXXmlUtil::FirstElementChild(root);
    // An element that starts with text gives the joined text of everything below it, CDATA
    // included. The optional limit counts across the pieces: four characters take "one" and the t
    // of "two".
    EXPECT_EQ(CQXXmlUtil::GetNodeText(t), "onetwothree");
    EXPECT_EQ(CQXXmlUtil::GetNodeText(t, 4), "onet");
    QXXmlNode e = CQXXmlUtil::NextSibling(t);
    EXPECT_EQ(CQXXmlUtil::GetNodeText(e), "") << "first child is an element";
    QXXmlNode only = CQXXmlUtil::NextSibling(e);
    // Despite its name, this step also returns text nodes, so walkers have to expect #text and not
    // only elements.
    QXXmlNode textChild = CQXXmlUtil::FirstElementChild(only);
    EXPECT_EQ(CQXXmlUtil::GetNodeName(textChild), "#text");
    EXPECT_EQ(CQXXmlUtil::GetNodeText(textChild), "  txt ") << "white space kept";
    EXPECT_FALSE(CQXXmlUtil::FirstElementChild(CQXXmlUtil::FirstElementChild(e)));

    // The attribute set is a cursor that look-ups move forward. HREF is found as href because
    // names ignore case, and the failed search for src then runs to the end.
    QXXmlAttributes a = CQXXmlUtil::GetAttributes(root);
    std::string v;
    EXPECT_TRUE(CQXXmlUtil::GetAttributeText(a, "href", v));
    EXPECT_EQ(v, "x.htm");
    EXPECT_FALSE(CQXXmlUtil::GetAttributeText(a, "src", v));
    EXPECT_FALSE(CQXXmlUtil::NextAttributeValue(a, v)) << "the look-up moved the cursor past the last one";
    // A fresh set is needed to walk the values from the first one.
    a = CQXXmlUtil::GetAttributes(root);
    std::vector<std::string> values;
    while (CQXXmlUtil::NextAttributeValue(a, v))
        values.push_back(v);
    EXPECT_THAT(values, ElementsAre("1", "x.htm"));
    EXPECT_EQ(CQXXmlUtil::GetListLength(xml.GetElementsByTagName("B")), 1);
    // Text nodes have no attributes, so setting one is refused.
    EXPECT_FALSE(CQXXmlUtil::SetAttribute(textChild, "a", "b"));
    // The last argument chooses the comparison: 0 ignores case, 1 is exact. Two null pointers are
    // equal, while null and a text are not.
    EXPECT_TRUE(CStringUtil::Compare(nullptr, nullptr, 0));
    EXPECT_FALSE(CStringUtil::Compare("a", nullptr, 0));
    EXPECT_TRUE(CStringUtil::Compare("WmL", "wml", 0));
    EXPECT_FALSE(CStringUtil::Compare("WmL", "wml", 1));
}

TEST_F(XmlFiles, SaveKeepsDocumentTypeAndEncodingAndNeverHalfWrites) {
    // The byte 0xE9 is a Latin-1 letter. It has to come back as that single byte, which fails if
    // the file is saved as UTF-8 under its old declaration.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE wml PUBLIC \"-//W\" "
                              "\"http://w/x.dtd\">\n<wml a=\"\xe9\"><go href=\"a\"/></wml>";
    const std::string path = Write("p.wml", latin);
    CQXXmlUtil xml;
    ASSERT_TRUE(xml.LoadFile(path));
    QXXmlNode go = CQXXmlUtil::FirstElementChild(xml.GetRootElement());
    // The upper-case name must change the existing href, not add a second attribute beside it.
    ASSERT_TRUE(CQXXmlUtil::SetAttribute(go, "HREF", "b.wml"));
    ASSERT_TRUE(xml.Save(path));
    // Only the line breaks between the declaration, the document type and the root are lost on
    // saving.
    EXPECT_EQ(qxtest::ReadFile(path), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE wml PUBLIC "
                                      "\"-//W\" \"http://w/x.dtd\"><wml a=\"\xe9\"><go href=\"b.wml\"/></wml>");
    EXPECT_FALSE(xml.Save((dir.path() / "no/such/dir/x.wml").string()));
}

// ---- Feeds and the generic walk ----

struct FeedCase {
    // An empty title in a case means that the walker must leave the caller's title as it was.
    // Links and title are compared only where feed is true.
    const char* name;
    std::string xml;
    bool feed;
    std::vector<std::string> links;
    std::string title;
};

TEST_F(XmlFiles, FeedWalkersTakeTheirLinksAndTitle) {
    // 9 characters and 291 more make 300, so the expected link is cut to its first 256.
    const std::string href300 = "http://h/" + std::string(291, 'a');
    // Item links and image addresses are taken, a channel's own link and guid are not, and the
    // last channel title wins, so T2 replaces T1. An element ahead of the channel still leaves a
    // feed, but one that gives nothing. Atom links need the type text/html in any case, and an
    // entry's title doesn't replace the feed's. A root with a prefix is not recognised.
    const std::vector<FeedCase> cases = {
        {"rss", "<RSS><channel><title>T1</title><image><url>logo.gif</url><link>no.htm</link></image>"
                "<item><link>i1.htm</link><guid>g.htm</guid></item><title>T2</title></channel></RSS>",
         true, {"logo.gif", "i1.htm"}, "T2"},
        {"rss element before channel", "<rss><!--c--><x/><channel><title>T</title></channel></rss>", true, {}, ""},
        {"rdf", "<rdf:RDF><channel><title>R</title><link>no.htm</link></channel><image><url>i.png</url></image>"
                "<item><link>a.htm</link></item><item><link>b.htm</link></item></rdf:RDF>",
         true, {"i.png", "a.htm", "b.htm"}, "R"},
        {"atom", "<feed><title>A</title><icon>ic.ico</icon><entry><title>no</title>"
                 "<link href=\"n1.htm\"/><link type=\"TEXT/HTML\" href=\"e1.htm\"/>"
                 "<link type=\"text/css\" href=\"n2.css\"/><link type=\"text/html\" href=\"" + href300 + "\"/>"
                 "</entry></feed>",
         true, {"ic.ico", "e1.htm", href300.substr(0, 256)}, "A"},
        {"prefixed atom root", "<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"><icon>x.ico</icon></a:feed>", false,
         {}, ""},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("f.xml", c.xml);
        CQXRssUtil rss;
        EXPECT_EQ(rss.IsFeed(path), c.feed);
        QXLinkList links;
        // This old title shows whether the walker wrote one.
        std::string title = "old";
        EXPECT_EQ(rss.ParseFeed(path, links, title, base, nullptr, ctx, false), c.feed ? 1 : 0);
        if (c.feed) {
            EXPECT_THAT(links, ElementsAreArray(c.links));
            EXPECT_EQ(title, c.title.empty() ? "old" : c.title);
        }
    }
}

TEST_F(XmlFiles, FeedDescriptionsAreScannedAsHtml) {
    // The description is escaped HTML, which becomes a tag once the XML is read. Its link goes to
    // the context's sink, and the result list stays empty.
    const std::string path =
        Write("f.rss", "<rss><channel><item><description>&lt;a href=\"story.htm\"&gt;x&lt;/a&gt;</description>"
                       "</item></channel></rss>");
    QXLinkList links;
    std::string title;
    EXPECT_EQ(CQXRssUtil().ParseFeed(path, links, title, base, nullptr, ctx, false), 1);
    EXPECT_THAT(links, IsEmpty());
    EXPECT_THAT(sink.found, ElementsAre("story.htm"));
}

// An element's text is scanned as HTML: a style sheet's url() counts as
// much as a tag does; text with neither finds nothing.
TEST_F(XmlFiles, ElementTextsGiveTheirCssUrlsAndTags) {
    const std::string path = Write("s.svg", "<svg><style>.b { fill: URL(grad.svg) }</style><title>Node1 (std)</title>"
                                            "<desc>&lt;a href=\"d.htm\"&gt;</desc></svg>");
    QXLinkList links;
    EXPECT_EQ(CQXSvgUtil().Parse(path, links, base, nullptr, ctx, false), 1);
    // Compared as sets, because neither the order nor repeated finds matter here. The brackets in
    // "Node1 (std)" must not be taken for a url().
    EXPECT_EQ(std::set<std::string>(sink.found.begin(), sink.found.end()), (std::set<std::string>{"grad.svg", "d.htm"}));
}

TEST_F(XmlFiles, GenericWalkTakesDescendantTextsAndAttributesButNotTheRoot) {
    // The root's href and namespace must not appear in the result, and neither must the value 12,
    // which is not a link.
    const std::string path = Write("g.xml", "<doc href=\"root.htm\" xmlns=\"http://ns/\"><p src=\"pic.gif\" n=\"12\">"
                                            "page.htm</p><q>&lt;img src=\"in.png\"&gt;</q></doc>");
    QXLinkList links;
    std::string title = "kept";
    // The first form takes a title and works without a context; the second has the context, so
    // only it can pass in.png to the sink. Both add to the same list, hence the doubled result.
    EXPECT_EQ(CQXRssUtil().ParseXml(path, links, title, base, nullptr, nullptr, false), 1);
    EXPECT_EQ(CQXRssUtil().ParseXml(path, links, base, nullptr, ctx, false), 1);
    // Each pass: the element's text, its attribute, then its text node again.
    EXPECT_THAT(links, ElementsAre("page.htm", "pic.gif", "page.htm", "page.htm", "pic.gif", "page.htm"));
    EXPECT_EQ(title, "kept");
    EXPECT_THAT(sink.found, ::testing::Contains("in.png"));

    // Malformed and absent files both return 0, and the last log line is still the one that names
    // bad.xml.
    EXPECT_EQ(CQXRssUtil().ParseXml(Write("bad.xml", "<a><b></a>"), links, base, nullptr, ctx, false), 0);
    EXPECT_EQ(CQXRssUtil().ParseXml((dir.path() / "none.xml").string(), links, base, nullptr, ctx, false), 0);
    ASSERT_FALSE(sink.logged.empty());
    EXPECT_THAT(sink.logged.back(), HasSubstr("bad.xml"));
}

// ---- WML ----

class WmlFiles : public XmlFiles {
protected:
    // Link conversion works through a project document, so it gets the temporary folder as its own
    // and a root node before each test.
    void SetUp() override {
        doc.SetCurrentFolder(dir.str());
        ASSERT_TRUE(doc.EnsureRootNode());
    }
    CQXDoc doc;
};

TEST_F(WmlFiles, LinksAtAnyDepthAreFoundAndConvertedOnlyWhenAsked) {
    // The go element without href must give no link, and the one inside b shows that the search
    // goes below the first levels.
    const std::string page = "<?xml version=\"1.0\"?><WML><card><p><a HREF=\"sub/x.wml\">x</a><go/>"
                             "<img src=\"http://h/d/i.wbmp\"/><b><go href=\"y.wml\"/></b></p></card></WML>";
    const std::string path = Write("page.wml", page);
    EXPECT_TRUE(CQXWmlUtil::IsWmlFile(path));
    // A WML file is told by its root element and must be well formed; an extension of .wml alone
    // doesn't help the broken one.
    EXPECT_FALSE(CQXWmlUtil::IsWmlFile(Write("n.xml", "<html><a href=\"x\"/></html>")));
    EXPECT_FALSE(CQXWmlUtil::IsWmlFile(Write("m.wml", "<wml><card></wml>")));

    QXLinkList links;
    std::string title;
    CQXWmlUtil wml;
    EXPECT_EQ(wml.ExtractLinks(path, links, title, base, nullptr, &doc, false), 1);
    EXPECT_THAT(links, ElementsAre("sub/x.wml", "http://h/d/i.wbmp", "y.wml"));
    // Without the convert flag the file must stay the same to the byte.
    EXPECT_EQ(qxtest::ReadFile(path), page);

    links.clear();
    EXPECT_EQ(wml.ExtractLinks(path, links, title, base, nullptr, &doc, true), 1);
    EXPECT_THAT(links, ElementsAre("sub/x.wml", "http://h/d/i.wbmp", "y.wml"));
    const std::string converted = qxtest::ReadFile(path);
    EXPECT_THAT(converted, HasSubstr("i.wbmp\""));
    EXPECT_THAT(converted, ::testing::Not(HasSubstr("http://h/d/i.wbmp")));
    EXPECT_THAT(converted, HasSubstr("<card>"));

    const std::string target = (dir.path() / "out.wml").string();
    // A page without links is still written to the target, so the caller can rely on the file
    // being there after a result of 1.
    EXPECT_EQ(wml.ConvertLinks(Write("empty.wml", "<wml/>"), target, base, nullptr, &doc, true), 1);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(wml.ConvertLinks(Write("x.xml", "<x/>"), target, base, nullptr, &doc, true), 0);
}

// ---- SVG and VRML ----

TEST_F(XmlFiles, CompressedDrawingGivesTheSameLinksAndLeavesNoTempFile) {
    const std::string svg = "<SVG xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"a.png\"/>"
                            "<a href=\"b.htm\"><text>t</text></a></SVG>";
    // The count is taken before unpacking, so an unpacked copy left behind would show up at the
    // end.
    const size_t before = TempCount();
    QXLinkList plain, packed;
    // Each object remembers whether its last file was compressed, so two are used to keep the
    // answers apart.
    CQXSvgUtil s1, s2;
    EXPECT_EQ(s1.Parse(Write("d.svg", svg), plain, base, nullptr, ctx, false), 1);
    EXPECT_FALSE(s1.IsCompressed());
    EXPECT_EQ(s2.Parse(Gzip("d.svgz", svg), packed, base, nullptr, ctx, false), 1);
    EXPECT_TRUE(s2.IsCompressed());
    // The prefixed xlink:href counts like a plain href, while the namespace address on the root is
    // not a link.
    EXPECT_THAT(plain, ElementsAre("a.png", "b.htm"));
    EXPECT_EQ(plain, packed);
    EXPECT_EQ(TempCount(), before);

    CQXSvgUtil other;
    EXPECT_FALSE(other.IsSvgFile(Write("o.xml", "<html/>")));
    // Compression is told by 0x8B as the second byte. A file of just that byte is too short,
    // whereas "?" followed by it passes, as the first byte isn't compared.
    EXPECT_TRUE(other.IsSvgFile(Write("one", "\x8b")) == false);
    EXPECT_TRUE(other.IsSvgFile(Write("odd", std::string("?\x8b", 2))));
    EXPECT_EQ(other.Parse(Write("broken.svg", "<svg><a></svg>"), plain, base, nullptr, ctx, false), 0);
}

TEST_F(XmlFiles, GzipBombsAndDamagedDataLeaveNothingBehind) {
    const size_t before = TempCount();
    // The data is 4096 bytes over the limit, yet packs into a small file because it is all zeros.
    const std::string zeros(size_t(kQXMaxGunzipBytes) + 4096, '\0');
    const std::string bomb = Gzip("bomb.svgz", zeros);
    QXLinkList links;
    CQXSvgUtil svg;
    // Hitting the limit is no error for the caller: the result is 1 with no links, and only the
    // log tells what happened.
    EXPECT_EQ(svg.Parse(bomb, links, base, nullptr, ctx, false), 1);
    EXPECT_THAT(links, IsEmpty());
    ASSERT_FALSE(sink.logged.empty());
    EXPECT_THAT(sink.logged.back(), HasSubstr("more than"));

    std::string damaged = qxtest::ReadFile(Gzip("w.wrz", "#VRML V2.0 utf8\nAnchor { url \"x.wrl\" }"));
    // Half a gzip file keeps its header and is recognised as compressed, but the data breaks off.
    // This too returns 1 and leaves just a log line.
    damaged.resize(damaged.size() / 2);
    CQXVrmlUtil vrml;
    EXPECT_EQ(vrml.Parse(Write("half.wrz", damaged), links, base, nullptr, ctx, false), 1);
    EXPECT_THAT(sink.logged.back(), HasSubstr("damaged"));
    EXPECT_EQ(TempCount(), before);
    const std::string out = (dir.path() / "out").string();
    // Data that isn't gzip at all counts as damaged, and no output file may remain.
    EXPECT_EQ(GunzipToFile(Write("plain.txt", "not gzip"), out), QXGunzipResult::Damaged);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(XmlFiles, VrmlDetection) {
    struct Case {
        std::string bytes;
        bool vrml, compressed;
    };
    // The mark may be all upper or all lower case, not mixed, and needn't be on the first line. It
    // must come early: after 123 or 128 blanks it is refused. The two gzip bytes alone are enough
    // to count as a compressed world, before anything is unpacked.
    const std::vector<Case> cases = {
        {"#VRML V1.0 ascii\n", true, false},
        {"#VRML V2.0 utf8\n", true, false},
        {"x\n#vrml V2.0\n", true, false},
        {"#Vrml V2.0 utf8\n", false, false},
        {std::string(128, ' ') + "#VRML V2.0", false, false},
        {std::string(123, ' ') + "#VRML ", false, false},
        {"#", false, false},
        {"", false, false},
        {std::string("\x1f\x8b", 2), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        // A new object for each case keeps the compressed flag of an earlier file out of the
        // check.
        CQXVrmlUtil v;
        EXPECT_EQ(v.IsVrmlFile(Write("w.wrl", c.bytes)), c.vrml);
        EXPECT_EQ(v.IsCompressed(), c.compressed);
    }
    CQXVrmlUtil v;
    // A file that can't be opened is simply no VRML file.
    EXPECT_FALSE(v.IsVrmlFile((dir.path() / "missing.wrl").string()));
}

} // namespace
