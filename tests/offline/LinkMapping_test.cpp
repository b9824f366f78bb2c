/*
 * Checks how addresses map to files under the download folder and back again. The first tests call
 * static helpers and a free function that cut folders out of URLs, turn file URLs into paths and
 * count folder levels. The rest share a fixture whose document has a start URL and a temporary
 * download folder: they convert links to relative local ones, ask for the files behind them and
 * read converted links back as addresses. What a link becomes depends on the conversion mode, the
 * page that holds it and, in some cases, on files on disk or nodes in the tree.
 */
#include "offline/LinkMapping.h"

#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"
#include "offline/LocalNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinkMappingFolders, UrlFolderAndBase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://host.example/docs/guide/index.html", "http://host.example/docs/guide/"},
        {"http://host.example/docs/guide", "http://host.example/docs/"},
        {"http://host.example", "http://host.example/"},
        {"http://host.example/cgi/list.php?dir=/a/b", "http://host.example/cgi/"},
        {"http://host.example/a/p^x=1.htm", "http://host.example/a/"},
        {"  http://host.example/a/b.htm \r\n", "http://host.example/a/"},
        {"host.example/a/b.htm", "http://host.example/a/"},
        {"/home/me/site/index.htm", "file:///home/me/site/"},
    };
    for (auto [url, folder] : cases)
        EXPECT_EQ(CQXDoc::GetUrlFolder(url), folder) << url;

    // A lone slash or backslash means the root of the page's host, while a full address gives its
    // own folder and the page plays no part.
    EXPECT_EQ(CQXDoc::GetBaseFolder("/", "http://h.example/a/b/p.htm"), "http://h.example/");
    EXPECT_EQ(CQXDoc::GetBaseFolder("\\", "h.example/a/p.htm"), "http://h.example/");
    EXPECT_EQ(CQXDoc::GetBaseFolder("http://o.example/x/y.htm", "http://h.example/p.htm"), "http://o.example/x/");
}

TEST(LinkMappingFolders, FileUrls)
{
    std::string out = "untouched";
    // The path comes out in local form: a blank ending a folder name turns into an underscore, a
    // backslash into a slash, and the scheme matches in either case.
    EXPECT_TRUE(FileUrlToPath("file:///home/me/a /x.htm", out));
    EXPECT_EQ(out, "/home/me/a_/x.htm");
    EXPECT_TRUE(FileUrlToPath("FILE:///srv/x\\y.htm", out));
    EXPECT_EQ(out, "/srv/x/y.htm");
    out = "untouched";
    // A remote URL that merely mentions a file URL names no local file.
    EXPECT_FALSE(FileUrlToPath("http://h/?u=file:///etc/passwd", out));
    EXPECT_EQ(out, "untouched");
}

TEST(LinkMappingLevels, CountFolderLevels)
{
    const std::string base = "http://host.example/docs/guide/";
    // Folders below the base count upwards from 0. Once a step up is needed the result is negative
    // and adds the steps in both directions: from /docs/guide/ to /img/ is two up and one down, so
    // -3. Another host starts at -1073741824 and loses one more for each folder, so /a/b/ gives
    // -1073741826.
    const std::pair<const char*, int> cases[] = {
        {"http://host.example/docs/guide/a.htm", 0},
        {"http://host.example/docs/guide/sub/b.htm", 1},
        {"http://HOST.example/docs/guide/sub/c/b.htm", 2},
        {"http://host.example/docs/x.htm", -1},
        {"http://host.example/img/p.gif", -3},
        {"http://host.example/docs/other/p.gif", -2},
        {"http://other.example/a/b/c.htm", -1073741826},
        {"http://other.example", -1073741824},
    };
    for (auto [url, level] : cases)
        EXPECT_EQ(CQXDoc::CountFolderLevels(url, base), level) << url;
}

class LinkMappingDoc : public ::testing::Test {
protected:
    // The defaults go in before the conversion mode, which would otherwise be at risk of being
    // overwritten. With /docs/ as the start URL, /docs/a.htm belongs directly in the download
    // folder.
    void SetUp() override
    {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        folder = dir.str() + "/";
        doc.SetCurrentFolder(folder);
        doc.SetStartUrl("http://h.example/docs/");
        doc.m_settings.linkConversion = 2;
    }
    // Members are destroyed in reverse order, so the document goes before the temporary folder it
    // points to.
    qxtest::TempDir dir;
    std::string folder;
    CQXDoc doc;
};

TEST_F(LinkMappingDoc, RelativeLinksBetweenSavedFiles)
{
    // The holder lies in sub/, so a target outside that folder needs "../" first.
    // "/docs/img/p.gif" is img/p.gif in the download folder and becomes "../img/p.gif"; another
    // host gets a folder of its own name there. No target is written to disk, since mode 2
    // converts without one.
    const std::string holder = folder + "sub/page.htm";
    const std::string base = "http://h.example/docs/sub/";
    struct Case {
        const char* link;
        const char* expected;
    } cases[] = {
        {"x.htm", "x.htm"},
        {"../a.htm#top", "../a.htm#top"},
        {"/docs/img/p.gif", "../img/p.gif"},
        {"http://o.example/z.css", "../o.example/z.css"},
        {"deeper/", "deeper/default.htm"},
        // Names that hold dots are no parent folders.
        {"op....html", "op....html"},
        {"../a..b/x..htm", "../a..b/x..htm"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(doc.ConvertLinkToLocal(c.link, base, holder, out, nullptr, true, true, 0)) << c.link;
        EXPECT_EQ(out, c.expected) << c.link;
    }
    std::string out = "kept";
    // A bare fragment or an empty link is refused, and the output keeps its earlier value.
    EXPECT_FALSE(doc.ConvertLinkToLocal("#top", base, holder, out, nullptr, true, true, 0));
    EXPECT_FALSE(doc.ConvertLinkToLocal("", base, holder, out, nullptr, true, true, 0));
    EXPECT_EQ(out, "kept");

    EXPECT_EQ(doc.MakeRelativeLink("../img/m.swf", "http://h.example/docs/sub/"), "../img/m.swf");
}

TEST_F(LinkMappingDoc, DownloadedOnlyModeNeedsTheFile)
{
    doc.m_settings.linkConversion = 1;
    const std::string base = "http://h.example/docs/";
    std::string out;
    // The same call fails before the file is written and succeeds after it, so an earlier miss
    // must not be remembered.
    EXPECT_FALSE(doc.ConvertLinkToLocal("a.htm", base, folder + "p.htm", out, nullptr, true, true, 0));
    EXPECT_EQ(doc.GetLocalPathOfLink("a.htm", base), "");
    qxtest::WriteFile(folder + "a.htm", "x");
    EXPECT_TRUE(doc.ConvertLinkToLocal("a.htm", base, folder + "p.htm", out, nullptr, true, true, 0));
    EXPECT_EQ(out, "a.htm");
    EXPECT_EQ(doc.GetLocalPathOfLink("a.htm", base), folder + "a.htm");
    std::string path;
    // A bare "#" leads to the file of the page address given as third argument, not to the base
    // folder.
    EXPECT_TRUE(doc.MapLinkToLocalPath("#", base, "http://h.example/docs/a.htm", path, true));
    EXPECT_EQ(path, folder + "a.htm");
}

// A link converted into a saved page reads back as the address it was made
// from: the tree knows the address, the naming rule gives its local name.
TEST_F(LinkMappingDoc, ConvertedLinksReadBackAsTheirAddresses)
{
    // The nodes below are added under the root, so it has to exist first.
    ASSERT_TRUE(doc.EnsureRootNode());
    const char* urls[] = {
        "http://h.example/docs/a.htm",
        "http://h.example/docs/sub/",
        "http://h.example/",
        "http://h.example/img/p.gif",
        "http://h.example:8080/other/page.html",
        "https://o.example/z.css",
        "http://h.example/docs/page",
        "http://h.example/docs/list.php?id=3",
        "http://h.example/docs/Upper1/x.htm",
    };
    for (const char* u : urls)
        ASSERT_TRUE(doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, u)) << u;
    // One holder lies in the start folder, one below it and one on another host, so each address
    // is written with different relative steps and must still read back the same.
    for (const std::string holderUrl : {"http://h.example/docs/index.htm", "http://h.example/docs/sub/in.htm",
                                        "http://o.example/o/p.htm"}) {
        std::string h = holderUrl, holder;
        // The holder's own path comes from the naming rule too, since relative links are counted
        // from where the page would be saved.
        doc.MakeLocalFileName(h, holder, true, true);
        const std::string base = CQXDoc::GetUrlFolder(holderUrl);
        for (const char* u : urls) {
            std::string local, back;
            // The fragment is no part of the file name and has to survive both directions.
            ASSERT_TRUE(doc.ConvertLinkToLocal(std::string(u) + "#f", base, holder, local, nullptr, true, false, 0));
            ASSERT_EQ(doc.MapSavedLinkBack(local, holder, base, holderUrl, back), CQXDoc::QXSavedLink::Mapped)
                << u << " from " << holderUrl << " as " << local;
            EXPECT_EQ(back, std::string(u) + "#f") << local;
        }
    }

    const std::string holder = folder + "index.htm", base = "http://h.example/docs/";
    // Only a mapped link may write the output, so this value must outlast every Online and Unknown
    // case.
    std::string back = "kept";
    struct Case {
        const char* link;
        CQXDoc::QXSavedLink named;
    } cases[] = {
        // Addresses, fragments, roots and queries are no local names.
        {"http://h.example/docs/a.htm", CQXDoc::QXSavedLink::Online},
        {"#top", CQXDoc::QXSavedLink::Online},
        {"/docs/a.htm", CQXDoc::QXSavedLink::Online},
        {"b.php?x=1", CQXDoc::QXSavedLink::Online},
        {"mailto:a@h.example", CQXDoc::QXSavedLink::Online},
        // Above the download folder.
        {"../../x.htm", CQXDoc::QXSavedLink::Online},
        // Kept as the page had it: the same address either way.
        {"new.htm", CQXDoc::QXSavedLink::Online},
        // A hashed name, and a saved file the rule names from no known address.
        {"Qx1a2b3c.htm", CQXDoc::QXSavedLink::Unknown},
        {"saved.gif.html", CQXDoc::QXSavedLink::Unknown},
    };
    qxtest::WriteFile(folder + "saved.gif.html", "x");
    // With the flag set, a file on disk that no known address explains is reported as Unknown; the
    // same link gives Online once the flag is cleared below.
    doc.m_treeFromEarlierRuns.store(true);
    for (const auto& c : cases) {
        EXPECT_EQ(doc.MapSavedLinkBack(c.link, holder, base, base + "index.htm", back), c.named) << c.link;
        EXPECT_EQ(back, "kept") << c.link;
    }
    // A tree cleared for the run knows no address yet: the rule's answer holds.
    doc.m_treeFromEarlierRuns.store(false);
    EXPECT_EQ(doc.MapSavedLinkBack("saved.gif.html", holder, base, base + "index.htm", back),
              CQXDoc::QXSavedLink::Online);
    qxtest::WriteFile(folder + "h.example_8080/n.htm", "x");
    // No node holds this address, so it is rebuilt from the local name: the folder
    // "h.example_8080" turns back into host and port, and the fragment is carried over.
    EXPECT_EQ(doc.MapSavedLinkBack("h.example_8080/n.htm#a", holder, base, base + "index.htm", back),
              CQXDoc::QXSavedLink::Mapped);
    EXPECT_EQ(back, "http://h.example:8080/n.htm#a");
}

TEST_F(LinkMappingDoc, LevelFromStartFolder)
{
    // Levels count from the start URL's folder, /docs/: a/b/ lies two below it, and a file in the
    // host's root one above.
    EXPECT_EQ(doc.GetLevelFromBase("http://h.example/docs/a/b/c.htm"), 2);
    EXPECT_EQ(doc.GetLevelFromBase("http://h.example/x.htm"), -1);
}

} // namespace
