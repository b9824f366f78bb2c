#include "offline/LinkMapping.h"

#include "model/CQXDoc.h"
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

    EXPECT_EQ(CQXDoc::GetBaseFolder("/", "http://h.example/a/b/p.htm"), "http://h.example/");
    EXPECT_EQ(CQXDoc::GetBaseFolder("\\", "h.example/a/p.htm"), "http://h.example/");
    EXPECT_EQ(CQXDoc::GetBaseFolder("http://o.example/x/y.htm", "http://h.example/p.htm"), "http://o.example/x/");
}

TEST(LinkMappingFolders, FileUrls)
{
    std::string out = "untouched";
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
    void SetUp() override
    {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        folder = dir.str() + "/";
        doc.SetCurrentFolder(folder);
        doc.SetStartUrl("http://h.example/docs/");
        doc.m_settings.linkConversion = 2;
    }
    qxtest::TempDir dir;
    std::string folder;
    CQXDoc doc;
};

TEST_F(LinkMappingDoc, RelativeLinksBetweenSavedFiles)
{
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
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(doc.ConvertLinkToLocal(c.link, base, holder, out, nullptr, true, true, 0)) << c.link;
        EXPECT_EQ(out, c.expected) << c.link;
    }
    std::string out = "kept";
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
    EXPECT_FALSE(doc.ConvertLinkToLocal("a.htm", base, folder + "p.htm", out, nullptr, true, true, 0));
    EXPECT_EQ(doc.GetLocalPathOfLink("a.htm", base), "");
    qxtest::WriteFile(folder + "a.htm", "x");
    EXPECT_TRUE(doc.ConvertLinkToLocal("a.htm", base, folder + "p.htm", out, nullptr, true, true, 0));
    EXPECT_EQ(out, "a.htm");
    EXPECT_EQ(doc.GetLocalPathOfLink("a.htm", base), folder + "a.htm");
    std::string path;
    EXPECT_TRUE(doc.MapLinkToLocalPath("#", base, "http://h.example/docs/a.htm", path, true));
    EXPECT_EQ(path, folder + "a.htm");
}

TEST_F(LinkMappingDoc, LevelFromStartFolder)
{
    EXPECT_EQ(doc.GetLevelFromBase("http://h.example/docs/a/b/c.htm"), 2);
    EXPECT_EQ(doc.GetLevelFromBase("http://h.example/x.htm"), -1);
}

} // namespace
