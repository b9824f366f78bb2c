/*
 * Feeds small HTML and playlist texts to the parser and checks what comes back in the document:
 * which child nodes appear under the page, how the tags are rewritten to local links, and which
 * links are logged as written ahead of their targets. The simple tests call the parser or
 * CQXDoc::ExtractLinks on one page held by a fixture. The later ones run the same input twice, by
 * a plain route and by one with memory input, threads or a memo, and require equal results. Both
 * routes use separate documents there, because a scan adds nodes to the tree and so changes what
 * the next scan finds.
 */
#include "extract/CQXParser.h"
#include "extract/LinkMemo.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

namespace {

// A copy of the node fields the tests compare. Expected rows can be written as plain literals, and
// the rows stay valid whatever happens to the tree after they were taken.
struct NodeRow {
    std::string url;
    int kind;
    int group;
    int level;
    std::string title;
    bool operator==(const NodeRow&) const = default;
};

// Lets a failed check on one field print the whole row, so the address is seen next to the wrong
// level or group. It sits in the same namespace as NodeRow, which is how the stream call inside
// the test macros finds it.
std::ostream& operator<<(std::ostream& os, const NodeRow& r) {
    return os << r.url << " kind " << r.kind << " group " << r.group << " level " << r.level << " '" << r.title << "'";
}

// A project in the folder that converts links while it downloads.
void ConvertWhileDownloading(CQXDoc& doc, const std::string& folder) {
    // The defaults go in first; loaded later they would replace the folder and the two conversion
    // switches set below.
    CQXDoc::SetDefaultSettings(doc.m_settings);
    // The setting takes the folder with its final slash, while SetCurrentFolder gets it without
    // one.
    doc.m_settings.downloadFolder = folder + "/";
    doc.SetCurrentFolder(folder);
    doc.m_settings.linkConversion = 1;
    doc.m_settings.convertWhileDownloading = 1;
    // Callers hang their pages under GetTree()->GetRoot() straight after this, so the root has to
    // exist by the time the function returns.
    EXPECT_TRUE(doc.EnsureRootNode());
}

class LinkHandbackTest : public ::testing::Test {
protected:
    // Builds a tree with one page below the root. The ASSERT checks matter here: googletest skips
    // the test body after a fatal failure in SetUp, so no test runs with a null page. Level 1 and
    // group 1 are the values from which the tests expect the levels of found links to follow.
    void SetUp() override {
        doc.SetCurrentFolder(dir.str());
        ASSERT_TRUE(doc.EnsureRootNode());
        page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h/d/index.htm");
        ASSERT_NE(page, nullptr);
        page->level = 1;
        page->typeGroup = 1;
    }

    // Walks the sibling chain from firstChild, so the rows come in the order of the chain. The
    // tests index into the result and thereby also check that links are appended in page order. No
    // lock is taken; call it only while no other thread changes the tree.
    std::vector<NodeRow> Children(CQXDocNode* n) {
        std::vector<NodeRow> rows;
        for (CQXDocNode* c = n->firstChild; c; c = c->next)
            rows.push_back({c->GetUrl(), c->kind, c->typeGroup, c->level, c->GetTitle()});
        return rows;
    }

    // Members are destroyed in reverse order, so the folder outlives the document that works in
    // it.
    qxtest::TempDir dir;
    CQXDoc doc;
    CQXParser parser;
    // Points into the tree of doc and is not freed here.
    CQXDocNode* page = nullptr;
};

// Eight links go in and three nodes come out. The first is trimmed and loses two layers of entity:
// "&amp;amp;x.htm" becomes "&amp;x.htm", then "&x.htm". The mail and script links, the blank ones
// and the second "img/b.gif" add nothing.
TEST_F(LinkHandbackTest, FoundLinksBecomeWaitingChildNodes) {
    std::string base = "http://h/d/";
    QXLinkList links = {" &amp;amp;x.htm ", "img/b.gif", "mailto:x@y.z", "javascript:go()", "img/b.gif",
                        "style.css", "", "   "};
    parser.AddFoundLinks(links, base, QX_TAG_A, page, &doc, false, nullptr);
    // AddFoundLinks uses up the list it is given, so a caller has to fill it again before the next
    // call.
    EXPECT_TRUE(links.empty());
    // A frame belongs to the page that shows it: "f.htm" keeps the page's level 1, where the
    // target of an <a> link gets 1 + 1 = 2.
    QXLinkList frames = {"f.htm"};
    parser.AddFoundLinks(frames, base, QX_TAG_FRAME, page, &doc, false, nullptr);

    const std::vector<NodeRow> expected = {
        {"http://h/d/&x.htm", QX_NODE_PAGE, 1, 2, "&x.htm"},
        {"http://h/d/img/b.gif", QX_NODE_FILE, 2, 2, "b.gif"},
        {"http://h/d/style.css", QX_NODE_FILE, 64, 1, "style.css"},
        {"http://h/d/f.htm", QX_NODE_PAGE, 1, 1, "f.htm"},
    };
    auto got = Children(page);
    // The style sheet's group comes from the project's lists; only its level is fixed here.
    ASSERT_EQ(got.size(), expected.size());
    // The fields are compared one at a time, since the third row must leave out kind and group and
    // a comparison of whole rows could not.
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].url, expected[i].url);
        EXPECT_EQ(got[i].level, expected[i].level) << got[i];
        EXPECT_EQ(got[i].title, expected[i].title);
        if (i != 2) {
            EXPECT_EQ(got[i].kind, expected[i].kind) << got[i];
            EXPECT_EQ(got[i].group, expected[i].group) << got[i];
        }
    }
    // The repeated image address leads to the node made for its first mention, the second child.
    EXPECT_EQ(doc.FindNodeByUrl("http://h/d/img/b.gif", true, true, false), page->firstChild->next);
}

TEST_F(LinkHandbackTest, BaseTagChangesTheBaseAndMarksThePage) {
    std::string html = "<base href=\"http://o/p/q.htm\"><a href=x.htm><img src=\"/r.gif\">";
    std::string base = "http://h/d/";
    parser.ScanHtmlText(html, base, page, &doc, false, nullptr);
    EXPECT_EQ(base, "http://o/p/");
    // The base tag leaves its trace on the page node as queue state 4, besides the changed base
    // string.
    EXPECT_EQ(page->GetQueueState(), 4);
    auto got = Children(page);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].url, "http://o/p/x.htm");
    EXPECT_EQ(got[1].url, "http://o/r.gif");
}

TEST_F(LinkHandbackTest, RelativeBaseTagIsTakenAgainstThePage) {
    // HREF, the base it gives, the root its root-relative links take.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/x/y/", "http://h/x/y/", "http://h/"}, {"sub/", "http://h/d/sub/", "http://h/"},
        {"../up/q.htm", "http://h/up/", "http://h/"}, {"/", "http://h/", "http://h/"},
        {"//o/p/", "http://o/p/", "http://o/"},
    };
    int n = 0;
    for (const auto& [href, folder, root] : cases) {
        // The running number keeps the addresses of the cases apart. An address has one node in
        // the tree, so a plain "/r.gif" in the second case would already belong to the first
        // case's page and be absent from this page's children.
        const std::string k = std::to_string(++n);
        CQXDocNode* p = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h/d/p" + k + ".htm");
        p->level = 1;
        p->typeGroup = 1;
        std::string html = std::string("<base href=\"") + href + "\"><a href=x" + k + ".htm><img src=\"/r" + k + ".gif\">";
        std::string base = "http://h/d/";
        parser.ScanHtmlText(html, base, p, &doc, false, nullptr);
        EXPECT_EQ(base, folder) << href;
        auto got = Children(p);
        ASSERT_EQ(got.size(), 2u) << href;
        EXPECT_EQ(got[0].url, folder + ("x" + k + ".htm"));
        EXPECT_EQ(got[1].url, root + ("r" + k + ".gif"));
    }
}

// Covers two ways of touching a single node: giving it the title found in its page, and adding an
// address under the root.
TEST_F(LinkHandbackTest, PageTitleAndSingleAddresses) {
    CQXDocNode* n = doc.AddNodeWithUrl(page, true, QX_NODE_PAGE, "http://h/d/a.htm");
    n->SetTitle("a.htm");
    // The title's entity is decoded to UTF-8, here the two bytes C3 A9, and the former title is
    // kept behind it in brackets.
    CQXParser::SetPageTitle(n, "Caf&eacute; page");
    EXPECT_EQ(n->GetTitle(), "Caf\xC3\xA9 page (a.htm)");
    // A node that already carries a page title keeps it, so a second title in the same document
    // changes nothing.
    CQXParser::SetPageTitle(n, "Other");
    EXPECT_EQ(n->GetTitle(), "Caf\xC3\xA9 page (a.htm)");

    // The new node goes directly under the root at level 0. A null result means that nothing was
    // added, either because the address is already in the tree or because it is not one to
    // download, such as a mail address.
    CQXDocNode* added = parser.AddUrlNode("http://h/new.htm", dir.str() + "/new.htm", &doc);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent(), doc.GetTree()->GetRoot());
    EXPECT_EQ(added->level, 0);
    EXPECT_EQ(parser.AddUrlNode("http://h/new.htm", dir.str() + "/new.htm", &doc), nullptr);
    EXPECT_EQ(parser.AddUrlNode("mailto:a@b", "", &doc), nullptr);
}

// The range {:1-3} is expanded into p1, p2 and p3, and the caller's string is overwritten with the
// first of these addresses. Pass a copy if the pattern is still needed afterwards.
TEST_F(LinkHandbackTest, RangeLinksBecomeChildrenOfTheRoot) {
    std::string url = "http://h/p{:1-3}.htm";
    EXPECT_TRUE(parser.AddRangeLinks(url, &doc));
    EXPECT_EQ(url, "http://h/p1.htm");
    auto got = Children(doc.GetTree()->GetRoot());
    ASSERT_EQ(got.size(), 4u); // the page of SetUp, then the three
    EXPECT_EQ(got[1].url, "http://h/p1.htm");
    EXPECT_EQ(got[3].url, "http://h/p3.htm");
}

// Checks the choice of scanner as a pure table, without a document or a file: ChooseEntry sees
// just the group, the hint and the name. The group can outweigh the extension, as "app.js" goes to
// the HTML entry in group 1 but "a.js" to the script entry in group 32.
TEST_F(LinkHandbackTest, DispatchChoosesTheEntryByTypeAndExtension) {
    using E = CQXParser::Entry;
    // Group, hint and file name are the input; the entry and the two flags are the expected
    // answer.
    struct Case {
        int group, hint;
        const char* file;
        E entry;
        int flag1, flag2;
    } cases[] = {
        {1, 0, "/s/index.css", E::Script, 1, 0}, {1, 0, "/s/app.js", E::Html, 1, 0},
        {1, 0, "/s/a.htm", E::Html, 0, 0},       {1, 0, "/s/noext", E::Html, 0, 0},
        {1, 1, "/s/feed.xml", E::Xml, 0, 0},     {1, 2, "/s/a.wml", E::Wml, 0, 0},
        {1, 3, "/s/a.htm", E::None, 0, 0},       {2, 0, "/s/noext", E::None, 0, 0},
        {32, 0, "/s/a.js", E::Script, 1, 1},     {32, 0, "/s/A.class", E::Script, 0, 1},
        {64, 1, "/s/movie.bin", E::Flash, 0, 1}, {64, 1, "/s/a.js", E::Script, 1, 1},
        {2, 0, "/s/m.swf", E::Flash, 0, 1},      {128, 0, "/s/d.pdf", E::Pdf, 0, 1},
        {128, 2, "/s/w.x", E::Vrml, 0, 1},       {8, 0, "/s/l.m3u", E::Playlist, 0, 1},
        {16, 0, "/s/v.flv", E::Flv, 0, 1},       {2, 0, "/s/i.svgz", E::Svg, 0, 1},
        {2, 0, "/s/i.svgx", E::None, 0, 0},
        // A query moved before the extension of the type that was served.
        {1, 0, "/s/load.php^c=1.css", E::Script, 1, 0}, {1, 0, "/s/s.css^v=2", E::Script, 1, 0},
        {32, 0, "/s/js.php^v=2.js", E::Script, 1, 1},   {1, 0, "/s/a.css^x=b.htm", E::Html, 0, 0},
        {1, 0, "/s/x.php^f=a.pdf", E::Html, 0, 0},      {32, 0, "/s/a.js^v=1.2", E::Script, 1, 1},
        {2, 0, "/s/i.php^id=3.svg", E::Svg, 0, 1},      {1, 0, "/s.css^q/x.htm", E::Html, 0, 0},
    };
    // In names with '^' the ending of the whole name is tried first: "a.css^x=b.htm" counts as
    // HTML. If that ending is not a known one, the part before '^' decides, so "a.js^v=1.2" is a
    // script. A '^' in a folder name has no say: "/s.css^q/x.htm" is judged by "x.htm".
    for (const auto& c : cases) {
        const auto d = CQXParser::ChooseEntry(c.group, c.hint, c.file);
        // The entries are compared as int because googletest has no readable output for an enum
        // class; the file and group in the message tell which row failed.
        EXPECT_EQ(int(d.entry), int(c.entry)) << c.file << " group " << c.group;
        EXPECT_EQ(d.flag1, c.flag1) << c.file;
        EXPECT_EQ(d.flag2, c.flag2) << c.file;
    }
}

// Follows a saved page through ExtractLinks from start to end: the file is read, its links are
// resolved against the folder of the address passed in, and the title is joined with the one the
// node had.
TEST_F(LinkHandbackTest, ExtractLinksScansASavedPage) {
    const std::string saved = dir.str() + "/index.htm";
    qxtest::WriteFile(saved, "<html><title>Home</title><a href=\"sub/a.htm\">a</a><img src=i.gif></html>\n");
    page->SetTitle("index.htm");
    EXPECT_EQ(doc.ExtractLinks("http://h/d/index.htm", saved, 0, &parser, page), 1);
    auto got = Children(page);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].url, "http://h/d/sub/a.htm");
    EXPECT_EQ(got[1].url, "http://h/d/i.gif");
    EXPECT_EQ(page->GetTitle(), "Home (index.htm)");

    // A result of 0 means that no scan could take place, here for a file that does not exist and
    // for a null parser.
    EXPECT_EQ(doc.ExtractLinks("http://h/d/x.htm", dir.str() + "/missing.htm", 0, &parser, page), 0);
    EXPECT_EQ(doc.ExtractLinks("http://h/d/x.htm", saved, 0, nullptr, page), 0);

    // At the node cap nothing is analysed.
    doc.SetNodeCapForTesting(1);
    // The file gets a link not seen before. If the page were still analysed, a third child would
    // appear; the call returns 1 all the same, so a full tree does not count as a failure.
    qxtest::WriteFile(saved, "<a href=more.htm>");
    EXPECT_EQ(doc.ExtractLinks("http://h/d/index.htm", saved, 0, &parser, page), 1);
    EXPECT_EQ(Children(page).size(), 2u);
}

// The bytes a worker received are scanned in place of the saved file: the
// same links and the same rewritten page as from the file, whatever the
// page holds.
TEST_F(LinkHandbackTest, ReceivedBytesScanLikeTheSavedFile) {
    // What a scan leaves behind: the child addresses in order, and the page as it finally stands
    // on disk.
    struct Result {
        std::vector<std::string> links;
        std::string saved;
    };
    // From the file, from memory, or from memory with the file not written
    // yet (the caller writes the rewrite it is handed, or the bytes).
    enum class From { File, Memory, Unsaved };
    // Each run has its own folder, document and parser, hiding the fixture's members of the same
    // names. With a shared document the second run would meet the nodes of the first, and its list
    // of links would no longer be comparable.
    auto scan = [](const std::string& bytes, From from) {
        qxtest::TempDir d;
        CQXDoc doc;
        CQXParser parser;
        ConvertWhileDownloading(doc, d.str());
        CQXDocNode* page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h/d/index.htm");
        page->level = 1;
        page->typeGroup = 1;
        const std::string saved = d.str() + "/index.htm";
        if (from != From::Unsaved)
            qxtest::WriteFile(saved, bytes);
        page->SetLocalPath(saved);
        QXPageRewrite rewrite;
        // A null bytes pointer makes the scan read the saved file, otherwise the bytes are used.
        // With a rewrite object the changed page is handed back to the caller, without one it goes
        // to the file.
        EXPECT_EQ(doc.ExtractLinks("http://h/d/index.htm", saved, 0, &parser, page,
                                   from == From::File ? nullptr : &bytes,
                                   from == From::Unsaved ? &rewrite : nullptr),
                  1);
        // With a rewrite object the scan must not create the file. The caller writes it, and has
        // to check changed first, since an untouched page means that the original bytes are to be
        // written.
        if (from == From::Unsaved) {
            EXPECT_FALSE(std::filesystem::exists(saved));
            qxtest::WriteFile(saved, rewrite.changed ? rewrite.text : bytes);
        }
        Result r;
        for (CQXDocNode* c = page->firstChild; c; c = c->next)
            r.links.push_back(c->GetUrl());
        r.saved = qxtest::ReadFile(saved);
        return r;
    };
    // UTF-16 in little-endian order: the mark FF FE, then each ASCII character followed by a zero
    // byte.
    std::string utf16 = "\xff\xfe";
    for (char c : std::string("<a href=\"u.htm\">u</a>\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // Texts on which reading a file and reading memory could drift apart: zero bytes inside the
    // page, links far beyond the first 100000 bytes, tags that are never closed, two-byte
    // characters and an empty page. The second needs its length spelled out, 14 + 1 + 17 + 1 + 4 =
    // 37, because a plain literal would end at the first zero byte.
    const std::string pages[] = {
        "<a href=\"http://h/d/a.htm\">a</a><img src=\"http://h/d/i.gif\">\n",
        std::string("<a href=a.htm>\0<img src=\"i.gif\">\0tail", 37),
        "<p>" + std::string(100000, 'x') + "<a href=\"far.htm\">f</a>" + std::string(50000, 'y') + "<img src=z.gif>",
        "<a href=\"open.htm\"\n<script src=s.js>\n<a href=b.htm>b</a>\n<img src=\"never",
        utf16,
        "",
    };
    for (const std::string& bytes : pages) {
        SCOPED_TRACE(bytes.substr(0, 40));
        const Result file = scan(bytes, From::File);
        // The file run is the reference; both memory runs must give its links and its final page.
        for (From from : {From::Memory, From::Unsaved}) {
            const Result memory = scan(bytes, from);
            EXPECT_EQ(memory.links, file.links);
            EXPECT_TRUE(memory.saved == file.saved);
        }
    }
    // The rewrite ran.
    EXPECT_NE(scan(pages[0], From::Memory).saved, pages[0]);
    EXPECT_NE(scan(pages[1], From::Unsaved).saved, pages[1]);

    // What was received counts, not what the file holds.
    const std::string saved = dir.str() + "/index.htm";
    qxtest::WriteFile(saved, "<a href=disk.htm>");
    const std::string received = "<a href=memory.htm>";
    EXPECT_EQ(doc.ExtractLinks("http://h/d/index.htm", saved, 0, &parser, page, &received), 1);
    auto got = Children(page);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].url, "http://h/d/memory.htm");
}

// A project that starts at a playlist: its entries are relative to its own
// folder; below a page, to the page's folder.
TEST_F(LinkHandbackTest, PlaylistLinksUseTheFolderOfTheFileOrItsPage) {
    // One entry between comment lines starting with '#'. Both nodes below are scanned from this
    // same file, so a difference in the result comes from where the node hangs in the tree.
    const std::string saved = dir.str() + "/list.m3u";
    qxtest::WriteFile(saved, "#EXTM3U\n#EXTINF:10,Song\nsong.mp3\n");
    CQXDocNode* start = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h/media/list.m3u");
    start->typeGroup = 8;
    start->parseHint = 1;
    EXPECT_EQ(doc.ExtractLinks("http://h/media/list.m3u", saved, 0, &parser, start), 1);
    EXPECT_NE(doc.FindNodeByUrl("http://h/media/song.mp3", false, true, true), nullptr);
    // This is the address that would come out if the entry were joined to the playlist's address
    // without cutting the file name off first.
    EXPECT_EQ(doc.FindNodeByUrl("http://h/media/list.m3usong.mp3", false, true, true), nullptr);

    CQXDocNode* below = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://h/media/other.m3u");
    below->typeGroup = 8;
    below->parseHint = 1;
    EXPECT_EQ(doc.ExtractLinks("http://h/media/other.m3u", saved, 0, &parser, below), 1);
    EXPECT_NE(doc.FindNodeByUrl("http://h/d/song.mp3", false, true, true), nullptr);
}

// A converted link reads as the separate conversion calls give it, for a new
// target and again for one in the tree: the tag's text, the record of a link
// ahead and the document's changed-name flag.
TEST_F(LinkHandbackTest, ConvertedLinksMatchTheConversionOfEachLink) {
    CQXDoc::SetDefaultSettings(doc.m_settings);
    doc.m_settings.downloadFolder = dir.str() + "/";
    doc.m_settings.linkConversion = 1;
    doc.m_settings.convertWhileDownloading = 1;
    // Makes "sub/" the start folder. The cases can then name it with and without its slash, and
    // also lie above it, beside it and on another host.
    doc.SetStartUrl("http://h/d/sub/");
    const std::string holder = dir.str() + "/index.htm";
    page->SetLocalPath(holder);
    std::string base = "http://h/d/";
    struct Case {
        const char* link;
        int tag;
    };
    const Case cases[] = {
        {"a.htm", QX_TAG_A},          {"../up.htm", QX_TAG_A},         {"/root.htm", QX_TAG_A},
        {"http://h/d/sub/x.htm", QX_TAG_A}, {"b.htm#frag", QX_TAG_A}, {"sub/#s", QX_TAG_A},
        {"c.htm?v=1", QX_TAG_A},      {"pic.gif", QX_TAG_IMG},         {"http://other/z.htm", QX_TAG_A},
        {"sub", QX_TAG_A},            {"%7Euser/p.htm", QX_TAG_A},     {"/r/#", QX_TAG_A},
        {"/d/sub/in.htm", QX_TAG_A},
        {"#top", QX_TAG_A},           {"#", QX_TAG_A},
    };
    for (const Case& c : cases) {
        const bool isPage = c.tag != QX_TAG_IMG;
        // Links that start with '#' stay within the page. They are left as written, and nothing
        // may be recorded for them.
        const bool kept = c.link[0] == '#';
        std::string expected, abs, file, local;
        doc.SetLocalNameChanged(0);
        // The separate calls come before the scan and supply the reference: the converted link
        // text, then the full address and the local text that the log should hold. For a kept link
        // the conversion returns false, which is why its expected text is not used.
        const bool converts = doc.ConvertLinkToLocal(c.link, base, holder, expected, nullptr, isPage, false, 0);
        if (!kept)
            doc.MapLinkParts(c.link, base, holder, isPage, abs, file, local);
        // Read after both reference calls and starting from the 0 set above, so it holds what this
        // one link does to the flag.
        const int flag = doc.GetLocalNameChanged();
        ASSERT_EQ(converts, !kept) << c.link;
        const std::string open = isPage ? "<a href=\"" : "<img src=\"";
        // The first round adds the target to the tree and the second one finds it there. The log
        // and the flag are cleared at the start of each, or the second round would be judged by
        // what the first one left.
        for (const char* round : {"new target", "known target"}) {
            SCOPED_TRACE(std::string(c.link) + ", " + round);
            doc.m_linksAhead.Clear();
            doc.SetLocalNameChanged(0);
            std::string tag = open + c.link + "\">";
            QXLinkList links = {c.link};
            // With rewriting on, the tag string is changed in place; quotes, attribute name and
            // closing bracket have to survive around the new link.
            parser.AddFoundLinks(links, base, c.tag, page, &doc, true, &tag);
            EXPECT_EQ(tag, open + (kept ? std::string(c.link) : expected) + "\">");
            EXPECT_EQ(doc.GetLocalNameChanged(), flag);
            if (kept) {
                EXPECT_EQ(doc.m_linksAhead.Size(), 0u);
                continue;
            }
            ASSERT_EQ(doc.m_linksAhead.Size(), 1u);
            // The log groups its links by the id of the page that holds them. This page has one
            // link, so one holder with one record is expected.
            doc.m_linksAhead.ForEachHolder([&](std::uint64_t holderId, const std::vector<LinkAheadLog::Link>& held) {
                EXPECT_EQ(holderId, page->GetId());
                ASSERT_EQ(held.size(), 1u);
                EXPECT_EQ(held[0].url, abs);
                EXPECT_EQ(held[0].localText, local);
                EXPECT_EQ(held[0].pageText, "");
            });
        }
    }
    // The start folder named without its '/' is one node, under the folder's address.
    EXPECT_NE(doc.FindNodeByUrl("http://h/d/sub/", true, true, true), nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://h/d/sub", true, true, true), nullptr);
}

// A link to a target that failed for good is written as the end of the run
// would settle it, and leaves the end nothing to do; one the end may still
// lead to a file is written ahead as before.
TEST_F(LinkHandbackTest, LinksToFailedTargetsComeOutAsTheEndOfTheRunSettlesThem) {
    ConvertWhileDownloading(doc, dir.str());
    const std::string holder = dir.str() + "/index.htm";
    page->SetLocalPath(holder);
    // Each row is one link to a target in error, together with the circumstances that decide
    // whether the scan may already write its online address.
    struct Case {
        const char* link;
        const char* url;
        bool fileThere;   // a file lies where the link's local text leads
        int downloadType; // of the run
        bool atOnce;      // written online as the page is scanned
    };
    const Case cases[] = {
        {"gone.htm", "http://h/d/gone.htm", false, 1, true},
        {"../up%20b.htm#part", "http://h/up%20b.htm", false, 1, true},
        {"/q.php?a=1&amp;b=2", "http://h/q.php?a=1&b=2", false, 1, true},
        {"http://other/q.php?a=1&amp;b=2", "http://other/q.php?a=1&b=2", false, 1, true},
        {"kept.htm", "http://h/d/kept.htm", true, 1, false},
        {"again.htm", "http://h/d/again.htm", false, 8, false}, // tried again by this run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        doc.SetDownloadType(c.downloadType);
        // MapLinkParts tells which path the link would lead to on disk, so the file is laid
        // exactly where a reader of the converted page would end up.
        if (c.fileThere) {
            std::string abs, file, local;
            doc.MapLinkParts(c.link, "http://h/d/", holder, true, abs, file, local);
            qxtest::WriteFile(file, "x");
        }
        // The target is put into the tree before the scan, because its status must be known while
        // the link is being handled.
        CQXDocNode* target = doc.AddNodeWithUrl(page, true, QX_NODE_PAGE, c.url);
        ASSERT_NE(target, nullptr);
        target->SetQueueState(QX_QUEUE_SELECTED);
        // The page as the end of the run leaves it, the target failing after
        // (late) or before (early) the page was scanned.
        const auto settledPage = [&](bool early, size_t& ahead) {
            // The status set here decides how the link is written during the scan. It is set to
            // error again before settling, so both orders reach the end of the run in the same
            // state and only the moment of failure differs.
            target->SetStatus(early ? QX_STATUS_ERROR : QX_STATUS_WAITING);
            doc.m_linksAhead.Clear();
            std::string base = "http://h/d/";
            std::string tag = std::string("<a href=\"") + c.link + "\">";
            QXLinkList links = {c.link};
            parser.AddFoundLinks(links, base, QX_TAG_A, page, &doc, true, &tag);
            ahead = doc.m_linksAhead.Size();
            // The rewritten tag has to be on disk before SettleLinksAhead runs, since the result
            // is read from this file afterwards.
            qxtest::WriteFile(holder, "<p>" + tag + "x</a></p>\n");
            target->SetStatus(QX_STATUS_ERROR);
            doc.SettleLinksAhead();
            return qxtest::ReadFile(holder);
        };
        size_t late = 0, early = 0;
        // The late failure runs first and gives the reference: its link was written ahead and
        // logged once, then settled at the end. The early failure must produce the same bytes,
        // with an empty log wherever the online address could be written at once.
        const std::string expected = settledPage(false, late);
        EXPECT_EQ(late, 1u);
        EXPECT_EQ(settledPage(true, early), expected);
        EXPECT_EQ(early, c.atOnce ? 0u : 1u);
        // The settled page names the online address unless a file lies at the local target. The
        // search uses the decoded form: the link "a=1&amp;b=2" has to appear as "a=1&b=2".
        EXPECT_EQ(expected.find(c.url) != std::string::npos, !c.fileThere) << expected;
    }
}

// With this setting and no window to work in, the call returns 1 without looking for links, so the
// link in the page adds no child.
TEST_F(LinkHandbackTest, DocumentModelParserWithoutAWindowAnswersAtOnce) {
    doc.GetSettings().professionalParser = 1;
    const std::string saved = dir.str() + "/index.htm";
    qxtest::WriteFile(saved, "<a href=a.htm>");
    EXPECT_EQ(doc.ExtractLinks("http://h/d/index.htm", saved, 0, &parser, page), 1);
    EXPECT_TRUE(Children(page).empty());
}

// Workers hand their pages' links back at the same time (also run under
// ThreadSanitizer): every address gets one node, and each page is rewritten
// exactly as when it is scanned alone.
TEST(LinkHandbackConcurrency, PagesScannedAtOnceShareTargetsAndRewriteAsAlone) {
    constexpr int kPages = 8;
    auto pageUrl = [](int p) { return "http://h/d" + std::to_string(p % 3) + "/p" + std::to_string(p) + ".htm"; };
    // Links to every other page, to shared files and to files of its own,
    // in the forms pages use.
    auto pageText = [&](int p) {
        std::string t = "<html><body>";
        for (int q = 0; q < kPages; ++q)
            t += "<a href=\"" + pageUrl(q) + "\">" + std::to_string(q) + "</a>";
        // Forty shared pages and forty own pages, but seven different images because of i % 7. The
        // own names carry the page number, since pages 0, 3 and 6 lie in the same folder and would
        // otherwise name the same files.
        for (int i = 0; i < 40; ++i) {
            t += "<a href=\"../shared/s" + std::to_string(i) + ".htm\">s</a>";
            t += "<img src=\"/img/i" + std::to_string(i % 7) + ".gif\">";
            t += "<a href=\"own" + std::to_string(p) + "_" + std::to_string(i) + ".htm?x=1#f\">o</a>";
        }
        return t + "</body></html>";
    };
    struct Copy {
        qxtest::TempDir dir;
        CQXDoc doc;
        std::vector<CQXDocNode*> pages;
        Copy() { ConvertWhileDownloading(doc, dir.str()); }
        // Makes a parser of its own for each call, so that workers share just the document. The
        // page text comes from memory and the rewrite goes back to the caller; the path serves as
        // the place the links are relative to.
        std::string Scan(int p, const std::string& url, const std::string& text) {
            CQXParser parser;
            const std::string saved = dir.str() + "/p" + std::to_string(p) + ".htm";
            QXPageRewrite rewrite;
            EXPECT_EQ(doc.ExtractLinks(url, saved, 0, &parser, pages[size_t(p)], &text, &rewrite), 1);
            EXPECT_TRUE(rewrite.changed);
            return rewrite.text;
        }
    };
    // Adds the pages before any scan starts. The vector is then only read by the workers, and
    // links between pages meet nodes that exist already. An ASSERT inside leaves this lambda, not
    // the test.
    auto prepare = [&](Copy& c) {
        for (int p = 0; p < kPages; ++p) {
            CQXDocNode* n = c.doc.AddNodeWithUrl(c.doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, pageUrl(p));
            ASSERT_NE(n, nullptr);
            n->level = 1;
            n->typeGroup = 1;
            n->status = QX_STATUS_DOWNLOADING;
            n->SetLocalPath(c.dir.str() + "/p" + std::to_string(p) + ".htm");
            c.pages.push_back(n);
        }
    };
    Copy alone;
    prepare(alone);
    std::vector<std::string> expected;
    for (int p = 0; p < kPages; ++p)
        expected.push_back(alone.Scan(p, pageUrl(p), pageText(p)));

    Copy together;
    prepare(together);
    // Sized in advance so that each worker writes its own element and nothing is moved while the
    // others run.
    std::vector<std::string> got(kPages);
    {
        // The counter is declared before the threads and they are joined within the block, so it
        // lives as long as a worker may read it.
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int p = 0; p < kPages; ++p)
            workers.emplace_back([&, p] {
                const std::string text = pageText(p);
                // A simple starting gate: each worker builds its text, counts itself in and waits
                // until all eight are there. Without it the first scans could be over before the
                // last thread begins, and little would overlap.
                ready.fetch_add(1);
                while (ready.load() < kPages)
                    std::this_thread::yield();
                got[size_t(p)] = together.Scan(p, pageUrl(p), text);
            });
        for (auto& w : workers)
            w.join();
    }
    for (int p = 0; p < kPages; ++p)
        EXPECT_EQ(got[size_t(p)], expected[size_t(p)]) << pageUrl(p);

    // 8 pages, 40 shared pages, 7 images and 40 own pages each.
    EXPECT_EQ(together.doc.GetTree()->GetCount(), alone.doc.GetTree()->GetCount());
    // 8 + 40 + 7 + 8 * 40 = 375. The root is not part of the count, and a single address added
    // twice by two threads would make it larger.
    EXPECT_EQ(together.doc.GetTree()->GetCount(), kPages + 40 + 7 + kPages * 40);
    for (int p = 0; p < kPages; ++p) {
        // Links to the other pages must lead to the nodes made in prepare, not to new ones.
        EXPECT_EQ(together.doc.FindNodeByUrl(pageUrl(p), true, true, false), together.pages[size_t(p)]);
        // Own files are named by one page only, so they must hang below it, whatever the other
        // threads did meanwhile.
        int own = 0;
        for (CQXDocNode* c = together.pages[size_t(p)]->firstChild; c; c = c->next)
            own += c->GetUrl().find("/own" + std::to_string(p) + "_") != std::string::npos;
        EXPECT_EQ(own, 40) << pageUrl(p);
    }
    for (int i = 0; i < 40; ++i) {
        // Which page holds a shared node depends on the thread that came first, so the test asks
        // only that its parent is a page.
        const CQXDocNode* n = together.doc.FindNodeByUrl("http://h/shared/s" + std::to_string(i) + ".htm", true, true, false);
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(n->parent->kind, QX_NODE_PAGE);
    }
}

// Hands a scan's links back through the page's memo, or without one.
class HandBack : public QXLinkSink {
public:
    // Keeps references to the parser and the document and the plain memo pointer, so these must
    // outlive the sink. A null memo means that each link is handled on its own.
    HandBack(CQXParser& p, CQXDoc& d, QXLinkMemo* m) : p_(p), d_(d), m_(m) {}
    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                 std::string* convertedTag) override {
        p_.AddFoundLinks(links, base, tagIndex, node, &d_, rewrite, convertedTag);
    }
    // The route on which the memo takes part; links that arrive through OnLinks are added without
    // it.
    void OnTagLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                    QXTagCopy& tag) override {
        p_.AddTagLinks(links, base, tagIndex, node, &d_, rewrite, &tag, m_);
    }
    // Gives the scanner the document's own tree lock. It is recursive, so a thread that holds it
    // can take it again further down.
    std::recursive_mutex* NodeLock() override { return &d_.m_treeLock; }

private:
    CQXParser& p_;
    CQXDoc& d_;
    QXLinkMemo* m_;
};

// A page names the same links again and again: with the page's memo each
// repeat takes the first one's outcome, and the page, the tree and the
// links kept for the end of the run come out as when every link is handled
// on its own. A second page in another folder starts afresh.
TEST(LinkHandbackMemo, RepeatedLinksComeOutAsWhenEachIsHandledAlone) {
    // The same names occur in <a> and in <img> tags. An outcome remembered for one kind of tag
    // must not be given to the other where the two differ, as they may for "noext" and "sub/".
    const std::string twice = "<a href=\"a.htm\">a</a><img src=\"a.htm\"><a href=\"sub/b.htm#x\">b</a>"
                              "<a href=\"a&amp;c.htm\">c</a><a href=\"\">e</a><a href=\"#top\">t</a>"
                              "<a href=\"http://other/z.htm\">z</a><a href=\"/r/d.htm\">r</a>"
                              "<img srcset=\"i.gif 1x, i.gif 2x\"><a href=\"noext\">n</a><img src=\"noext\">"
                              "<a href=\"sub/\">s</a><img src=\"sub/\">\n";
    const std::string page = "<html><body>" + twice + twice + "<base href=\"http://h/d/sub/\">" + twice + "</body></html>";
    struct Result {
        std::string text;
        std::vector<std::string> nodes;
        std::uint64_t id = 0;
        std::set<std::tuple<std::string, std::string, std::string>> ahead;
    };
    auto copy = [&](bool memo) {
        qxtest::TempDir dir;
        CQXDoc doc;
        ConvertWhileDownloading(doc, dir.str());
        CQXParser parser;
        QXLinkMemo pageMemo;
        HandBack sink(parser, doc, memo ? &pageMemo : nullptr);
        std::vector<Result> results;
        // Both pages go through one sink and thus one memo. They lie at different depths, so a
        // relative link kept from the first page would be wrong in the second.
        for (const char* folder : {"d", "d/deep/x"}) {
            const std::string url = std::string("http://h/") + folder + "/index.htm";
            CQXDocNode* node = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
            node->level = 1;
            node->typeGroup = 1;
            node->SetLocalPath(dir.str() + "/" + folder + "/index.htm");
            std::string base = std::string("http://h/") + folder + "/", out;
            bool same = false;
            EXPECT_TRUE(parser.ScanHtmlBytes(sink, page, base, node, true, &out, &same));
            Result r;
            r.id = node->GetId();
            // When the scan reports the page as unchanged, the input is the result and the output
            // string is not used.
            r.text = same ? page : out;
            for (CQXDocNode* c = node->firstChild; c; c = c->next)
                r.nodes.push_back(c->GetUrl());
            results.push_back(std::move(r));
        }
        // The log is read once after both scans and its records are sorted to their pages by node
        // id. They go into a set, so their order and repeats do not count in the comparison.
        doc.m_linksAhead.ForEachHolder([&](std::uint64_t holder, const std::vector<LinkAheadLog::Link>& links) {
            for (Result& r : results)
                for (const LinkAheadLog::Link& l : links)
                    if (r.id == holder)
                        r.ahead.emplace(l.pageText, l.localText, l.url);
        });
        return results;
    };
    // The run without a memo is the reference for the one with it.
    const std::vector<Result> alone = copy(false), remembered = copy(true);
    ASSERT_EQ(alone.size(), remembered.size());
    for (size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(remembered[i].text, alone[i].text);
        EXPECT_EQ(remembered[i].nodes, alone[i].nodes);
        EXPECT_TRUE(remembered[i].ahead == alone[i].ahead);
    }
    // The links were converted, each to its own folder's form.
    EXPECT_NE(alone[0].text, page);
    // The two folders need different relative links, so equal texts would mean that the second
    // page had received those of the first.
    EXPECT_NE(alone[0].text, alone[1].text);
    EXPECT_FALSE(alone[0].ahead.empty());
}

// A page with links written ahead of their targets is marked for the end of
// the run once a scan, in every scan.
TEST(LinkHandbackMemo, APageIsMarkedAsHoldingLinksAheadInEachScan) {
    qxtest::TempDir dir;
    CQXDoc doc;
    ConvertWhileDownloading(doc, dir.str());
    CQXParser parser;
    QXLinkMemo memo;
    HandBack sink(parser, doc, &memo);
    CQXDocNode* node = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h/d/index.htm");
    node->typeGroup = 1;
    node->SetLocalPath(dir.str() + "/d/index.htm");
    const std::string page = "<html><body><a href=\"a.htm\">a</a><a href=\"b.htm\">b</a></body></html>";
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        // Takes the mark off again, so the second scan has to set it itself. A memo that still
        // remembered the page as marked would leave the node in this state and fail the check
        // below.
        node->SetQueueState(QX_QUEUE_SELECTED);
        // Tells the memo that a new scan begins; it is the same memo, page and node both times.
        memo.StartScan();
        std::string base = "http://h/d/", out;
        bool same = false;
        ASSERT_TRUE(parser.ScanHtmlBytes(sink, page, base, node, true, &out, &same));
        EXPECT_EQ(node->GetQueueState(), QX_QUEUE_LINKS_AHEAD);
    }
    // Two links in each of two scans: the log keeps the records of both and does not merge equal
    // ones.
    EXPECT_EQ(doc.m_linksAhead.Size(), 4u);
}

// A worker's extractor scans page after page: links to saved files that an
// earlier page named (a menu, in every form) are taken from what that page
// found, and each page still comes out as when it is scanned alone, also
// once a target is no longer saved. Links to files not saved yet are
// recorded for every page.
TEST(LinkHandbackSiteMemo, PagesOfASiteComeOutAsWhenEachIsScannedAlone) {
    // Most targets are the saved files set up below, named from the root, with a fragment, in full
    // or through "..". The others are not saved, stay within the page or depend on the page's own
    // folder.
    const std::string menu = "<a href=\"/m/p0.htm\">0</a><a href=\"/m/p1.htm#s\">1</a><a href=\"http://h/m/p2.htm\">2</a>"
                             "<a href=\"../m/p3.htm\">3</a><img src=\"/m/i.gif\"><a href=\"/m/gone.htm\">g</a>"
                             "<a href=\"/m/new.htm\">n</a><a href=\"/m/\">f</a><a href=\"#top\">t</a><a href=\"?q=1\">q</a>"
                             "<a href=\"a&amp;b.htm\">e</a><a href=\"p.htm?x=1\">own</a>\n";
    const std::string text = "<html><body>" + menu + menu + "</body></html>";
    // The order decides the expected hits. Pages 1 and 2 reuse the six links that read alike
    // everywhere; page 3 is in d0 again and adds "../m/p3.htm", which makes 7. Page 4 comes right
    // after the saved targets are forgotten and finds nothing. Pages 5 and 6 reuse the five that
    // remain, each being the first from its folder since then. The second copy of the menu on a
    // page adds no hits.
    const char* const folders[] = {"d0", "d1", "d1/sub", "d0", "d1", "d1/sub", "d0"};
    constexpr size_t kGoneAt = 4; // the target of "/m/gone.htm" is no longer saved from this page on
    struct Copy {
        qxtest::TempDir dir;
        CQXDoc doc;
        CQXDocNode* gone = nullptr;
        Copy() {
            ConvertWhileDownloading(doc, dir.str());
            doc.SetStartUrl("http://h/");
            for (const char* name : {"p0.htm", "p1.htm", "p2.htm", "p3.htm", "i.gif", "gone.htm", ""}) {
                const std::string url = std::string("http://h/m/") + name;
                CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
                EXPECT_NE(n, nullptr) << url;
                n->folderDepth = doc.GetLevelFromBase(url);
                // The targets count as saved through their status and size in the tree; the test
                // puts no files on disk for them.
                n->status = QX_STATUS_DOWNLOADED;
                n->size = 100;
                if (std::string(name) == "gone.htm")
                    gone = n;
            }
            doc.m_running.store(1);
        }
        // The destructor's body runs before the members are destroyed, so the document is no
        // longer marked as running when it is taken down.
        ~Copy() { doc.m_running.store(0); }
        CQXDocNode* Page(size_t i, const char* folder) {
            const std::string url = std::string("http://h/") + folder + "/p" + std::to_string(i) + ".htm";
            CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
            n->level = 1;
            n->typeGroup = 1;
            n->status = QX_STATUS_DOWNLOADING;
            // The local path is derived from the address by the document itself. The call takes
            // its first argument by reference, so it gets a copy and url stays as it is.
            std::string named = url, path;
            doc.MakeLocalFileName(named, path, true, true);
            n->SetLocalPath(path);
            return n;
        }
        // The status change and the call that drops what is known about saved targets happen under
        // one hold of the tree lock. If the call were left out, an extractor could go on using its
        // earlier finding for "gone.htm".
        void Forget() {
            std::lock_guard<std::recursive_mutex> tree(doc.m_treeLock);
            gone->status = QX_STATUS_WAITING;
            doc.ForgetSavedTargets();
        }
    };
    struct Result {
        std::string text;
        std::set<std::tuple<std::string, std::string, std::string>> ahead;
    };
    auto scan = [&](Copy& c, CQXParser& parser, size_t i) {
        CQXDocNode* node = c.Page(i, folders[i]);
        QXPageRewrite rewrite;
        EXPECT_EQ(c.doc.ExtractLinks(node->GetUrl(), node->GetLocalPath(), 0, &parser, node, &text, &rewrite), 1);
        Result r{rewrite.changed ? rewrite.text : text, {}};
        // The log also holds the links of pages scanned earlier, so the records are filtered by
        // this page's id.
        c.doc.m_linksAhead.ForEachHolder([&](std::uint64_t holder, const std::vector<LinkAheadLog::Link>& links) {
            if (holder == node->GetId())
                for (const LinkAheadLog::Link& l : links)
                    r.ahead.emplace(l.pageText, l.localText, l.url);
        });
        return r;
    };

    Copy alone, worker;
    // One parser for the whole loop, which is what lets findings pass from page to page; the
    // reference side gets a new one for each page.
    CQXParser extractor;
    for (size_t i = 0; i < std::size(folders); ++i) {
        SCOPED_TRACE(std::string(folders[i]) + " page " + std::to_string(i));
        // Both documents lose the target before the same page, or their results could not be
        // compared from there on.
        if (i == kGoneAt) {
            alone.Forget();
            worker.Forget();
        }
        CQXParser own;
        const Result expected = scan(alone, own, i), got = scan(worker, extractor, i);
        EXPECT_EQ(got.text, expected.text);
        EXPECT_TRUE(got.ahead == expected.ahead);
        EXPECT_NE(expected.text, text);
        // Links to files not saved are recorded, each time: gone.htm once it is gone.
        auto recorded = [&](const char* url) {
            return std::count_if(expected.ahead.begin(), expected.ahead.end(),
                                 [&](const auto& link) { return std::get<2>(link) == url; });
        };
        // The menu stands twice in the page, but equal records fall together in the set, so one is
        // left.
        EXPECT_EQ(recorded("http://h/m/new.htm"), 1);
        EXPECT_EQ(recorded("http://h/m/gone.htm"), i < kGoneAt ? 0 : 1);
        EXPECT_EQ(recorded("http://h/d1/m/p3.htm"), std::string(folders[i]) == "d1/sub" ? 1 : 0);
    }
    EXPECT_EQ(worker.doc.GetLocalNameChanged(), alone.doc.GetLocalNameChanged());
    EXPECT_EQ(worker.doc.GetTree()->GetCount(), alone.doc.GetTree()->GetCount());
    // Six links to saved files read alike from every folder (five once gone.htm is not
    // saved), and "../m/p3.htm" from the same folder again: found on each page after
    // the first of its kind.
    EXPECT_EQ(extractor.SiteLinks().Hits(), 6u + 6u + 7u + 0u + 5u + 5u);
}

} // namespace
