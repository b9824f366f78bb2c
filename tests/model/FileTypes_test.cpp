/*
 * Checks how names and addresses are sorted into file type groups, and how the extension lists
 * behind those groups are searched, changed and used for size limits. A group is a single bit,
 * such as 1 for pages or 2 for images, and 0 means none. Tests that need the lists use a fixture
 * with default settings; the others work on fixed tables or on small lists of their own.
 */
#include "model/CQXDoc.h"
#include "model/FileTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// GoogleTest builds a new fixture for each test, so a list changed in one test does not affect the
// next. Tests without settings use another suite name, because TEST and TEST_F cannot share one.
class FileTypes : public ::testing::Test {
protected:
    void SetUp() override { CQXDoc::SetDefaultSettings(s); }

    // Returns a pointer into the list held by s, so a change to the entry is seen by the next
    // lookup. It is null when the extension is not there.
    QXFileTypeEntry* Entry(int group, std::string_view ext)
    {
        return CQXDoc::FindListEntry(*s.GetFileTypeList(group), QXFileTypeEntry::Make(ext),
                                     false);
    }

    QXProjectSettings s;
};

} // namespace

TEST_F(FileTypes, GroupOfNamesAndAddresses)
{
    struct Case {
        const char* name;
        int group;
    };
    // The first element names its type so that the compiler can work out the list type for the
    // bare braces after it. The query is cut off before the extension is taken, so p.php?x=a.gif
    // is a page and not an image.
    for (Case c : {Case{"page.htm", 1}, {"http://a.com/x/image.GIF", 2}, {"file.tar.gz", 256},
                   {"http://a.com/dir/", 1}, {"http://a.com/go?id=3", 1},
                   {"http://a.com/x^q=1", 1}, {"http://a.com/readme", 0},
                   {"song.mp3", 8}, {"clip.FLV", 16}, {"app.js", 32}, {"movie.swf", 64},
                   {"paper.pdf", 128}, {"http://a.com/p.php?x=a.gif", 1}}) {
        int enabled = -1;
        EXPECT_EQ(GetFileTypeGroupIn(&s, c.name, false, &enabled), c.group) << c.name;
        // The flag is 1 even for readme, which is in no group: without strict mode, an unknown
        // type counts as enabled.
        EXPECT_EQ(enabled, 1) << c.name;
    }
    // Without a project no list matches; names without an extension still
    // give their page/none answer.
    EXPECT_EQ(GetFileTypeGroupIn(nullptr, "page.htm", false, nullptr), 0);
    EXPECT_EQ(GetFileTypeGroupIn(nullptr, "http://a.com/", false, nullptr), 1);

    struct UrlCase {
        const char* url;
        int group;
    };
    // This function wants a real extension: dir/ and go?id=3 give 0 here, where the function above
    // calls both a page.
    for (UrlCase c : {UrlCase{"http://a.com/a.htm", 1}, {"http://a.com/a.htm%20", 0},
                      {"http://a.com/a.j-s", 0}, {"http://a.com/go?id=3", 0},
                      {"http://a.com/dir/", 0}, {"http://a.com/pic.jpg?w=1", 2}}) {
        EXPECT_EQ(GetUrlTypeGroupIn(&s, c.url, false, nullptr), c.group) << c.url;
    }
}

TEST_F(FileTypes, EnabledFlagAndStrictMode)
{
    // Switching a type off does not change its group: the lookup still answers 1 and reports the
    // state through the flag alone.
    Entry(QX_FT_HTML, "php")->enabled = 0;
    int enabled = -1;
    EXPECT_EQ(GetFileTypeGroupIn(&s, "page.php", false, &enabled), 1);
    EXPECT_EQ(enabled, 0);

    EXPECT_EQ(GetFileTypeGroupIn(&s, "data.xyz", false, &enabled), 0);
    EXPECT_EQ(enabled, 1);
    // Strict mode leaves the group at 0 and changes only the flag, so an unknown extension now
    // counts as switched off.
    EXPECT_EQ(GetFileTypeGroupIn(&s, "data.xyz", true, &enabled), 0);
    EXPECT_EQ(enabled, 0);

    // The first list holding an extension wins.
    QXFileTypeEntry dup = QXFileTypeEntry::Make("gif", false);
    s.GetFileTypeList(QX_FT_HTML)->Add(&dup);
    // The page list is searched before the image list, so the entry just added, which is off,
    // hides the enabled gif of the image group.
    EXPECT_EQ(GetFileTypeGroupIn(&s, "a.gif", false, &enabled), 1);
    EXPECT_EQ(enabled, 0);
}

TEST(FileTypeTables, FixedExtensionTests)
{
    // A question mark or semicolon ends the extension, so htm?x and php;v still count. What is
    // left must match in full, which is why html5 and phtml fail.
    for (const char* e : {"aspx", "wml", "rss", "htc", "xhtml", "htm?x", "HTML", "php;v"})
        EXPECT_TRUE(IsHtmlExtension(e)) << e;
    for (const char* e : {"html5", "phtml", "", "gif"})
        EXPECT_FALSE(IsHtmlExtension(e)) << e;
    EXPECT_TRUE(IsImageExtension("svgz"));
    EXPECT_TRUE(IsAudioExtension("pls"));
    EXPECT_TRUE(IsVideoExtension("wmv"));
    EXPECT_TRUE(IsDocumentExtension("wrz"));
    EXPECT_FALSE(IsDocumentExtension("zip"));
    EXPECT_TRUE(IsKnownMediaExtension("mp4"));
    EXPECT_FALSE(IsKnownMediaExtension("js"));
    EXPECT_FALSE(IsKnownMediaExtension("zip"));
    EXPECT_TRUE(IsStaticPageExtension("css"));
    EXPECT_FALSE(IsStaticPageExtension("php"));

    EXPECT_TRUE(IsCssFileName("a.b.CSS"));
    // A name without a dot has no extension, even when the whole name is css. The folder named css
    // below fails likewise.
    EXPECT_FALSE(IsCssFileName("css"));
    EXPECT_TRUE(CQXDoc::IsCssUrl("http://a.com/s/main.css?v=2"));
    EXPECT_FALSE(CQXDoc::IsCssUrl("http://a.com/css/"));
    EXPECT_TRUE(CQXDoc::IsScriptFileName("lib.min.js"));
    EXPECT_FALSE(CQXDoc::IsScriptFileName("lib.json"));
    EXPECT_TRUE(CQXDoc::IsScriptUrl("http://a.com/app.js"));
    EXPECT_TRUE(CQXDoc::IsFlashUrl("http://a.com/intro.SWF"));
    EXPECT_FALSE(CQXDoc::IsFlashUrl("http://a.com/swf"));
}

TEST_F(FileTypes, ListSearchAndRemoval)
{
    CQXCustomArray& html = *s.GetFileTypeList(QX_FT_HTML);
    const int before = html.GetSize();
    int enabled = -1;
    EXPECT_TRUE(CQXDoc::FindExtension(html, "PHP3", &enabled));
    EXPECT_EQ(enabled, 1);
    EXPECT_FALSE(CQXDoc::FindExtension(html, "ph", &enabled));

    // The probe is off while the entry in the list is on. With true as last argument the two flags
    // must agree, so nothing is found; with false the extension alone decides.
    QXFileTypeEntry off = QXFileTypeEntry::Make("asp", false);
    EXPECT_EQ(CQXDoc::FindListEntry(html, off, true), nullptr);
    QXFileTypeEntry* found = CQXDoc::FindListEntry(html, off, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetExtension(), "asp");

    EXPECT_TRUE(CQXDoc::RemoveExtension(html, "ASP"));
    EXPECT_FALSE(CQXDoc::RemoveExtension(html, "asp"));
    // Only the first removal found something, so the list is shorter by exactly one.
    EXPECT_EQ(html.GetSize(), before - 1);

    // An empty slot ends a search.
    CQXCustomArray list(64);
    QXFileTypeEntry blank = QXFileTypeEntry::Make("");
    QXFileTypeEntry gif = QXFileTypeEntry::Make("gif");
    // The entry with the empty extension stands before gif, so the search stops there and never
    // reaches gif.
    list.Add(&blank);
    list.Add(&gif);
    EXPECT_FALSE(CQXDoc::FindExtension(list, "gif", nullptr));
}

TEST(FileTypeTables, EnabledExtensionsByIndex)
{
    CQXCustomArray list(64);
    for (auto [ext, on] : {std::pair{"a", true}, {"b", false}, {"c", true}}) {
        QXFileTypeEntry e = QXFileTypeEntry::Make(ext, on);
        list.Add(&e);
    }
    EXPECT_EQ(CountEnabledExtensions(list), 2);
    std::string out;
    // The index counts enabled entries only: index 1 passes over b and gives c. With two enabled
    // entries, 2 is already out of range.
    ASSERT_TRUE(CQXDoc::GetEnabledExtension(list, 0, out));
    EXPECT_EQ(out, "a");
    ASSERT_TRUE(CQXDoc::GetEnabledExtension(list, 1, out));
    EXPECT_EQ(out, "c");
    EXPECT_FALSE(CQXDoc::GetEnabledExtension(list, 2, out));
    EXPECT_FALSE(CQXDoc::GetEnabledExtension(list, -1, out));
}

TEST_F(FileTypes, PerTypeSizeLimits)
{
    QXFileTypeEntry* gif = Entry(QX_FT_IMAGE, "gif");
    gif->maxLimitOn = 1;
    gif->maxSize = 100 * 1024;
    gif->minLimitOn = 1;
    gif->minSize = 1024;
    const CQXCustomArray& images = *s.GetFileTypeList(QX_FT_IMAGE);

    int applied = -1;
    EXPECT_FALSE(CQXDoc::CheckTypeSizeLimit(images, "gif", 200 * 1024, false, &applied));
    EXPECT_EQ(applied, 1);
    // The limit itself is allowed: exactly 100 * 1024 bytes passes, and the extension is matched
    // without regard to case.
    EXPECT_TRUE(CQXDoc::CheckTypeSizeLimit(images, "GIF", 100 * 1024, false, &applied));
    EXPECT_TRUE(CQXDoc::CheckTypeSizeLimit(images, "png", 200 * 1024, false, &applied));
    // 0 tells the caller that png has no limit of its own, so the true result came without any
    // comparison.
    EXPECT_EQ(applied, 0);
    // With true as fourth argument the lower limit is tested: 1023 bytes is one too few and 1024
    // passes.
    EXPECT_FALSE(CQXDoc::CheckTypeSizeLimit(images, "gif", 1023, true, &applied));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(CQXDoc::CheckTypeSizeLimit(images, "gif", 1024, true, &applied));
    EXPECT_TRUE(CQXDoc::CheckTypeSizeLimit(images, "jpg", 1, true, &applied));
    EXPECT_EQ(applied, 0);
}
