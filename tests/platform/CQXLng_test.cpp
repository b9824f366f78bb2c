// The language file reader on byte fixtures: lookups, the format's edge
// cases, code pages, fonts, and damaged or hostile files.
#include "platform/CQXLng.h"
#include "platform/LngFileBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// One group in each of three sections: menus, dialogs and strings. The texts are single code page
// bytes, so \xE4 has to come out as two bytes of UTF-8. Id 65261 appears twice among the strings
// to show which one a lookup returns.
LngFileBuilder Sample()
{
    LngFileBuilder b;
    b.sections[1] = {{128, "", {{-1, "&Datei"}, {57600, "&Neu\tStrg+N"}}}};
    b.sections[2] = {{242, "Sprache w\xE4hlen", {{1, "OK"}, {1387, "Bitte besuchen Sie"}}}};
    b.sections[3] = {{0, "", {{65261, "Projekte"}, {55467, "Inhalt"}, {65261, "zweiter"}}}};
    return b;
}

// Stops after the header: lookups answer nothing until the caller has run Validate(), and some
// tests rely on that state.
std::unique_ptr<CQXLng> Open(const std::string& bytes)
{
    auto lng = std::make_unique<CQXLng>();
    EXPECT_TRUE(lng->OpenBytes(bytes, "test.qlg"));
    lng->ReadHeader();
    return lng;
}

}  // namespace

TEST(CQXLng, LooksUpEverySectionInUtf8)
{
    CQXLng lng;
    ASSERT_TRUE(lng.OpenBytes(Sample().Build()));
    EXPECT_EQ(lng.ReadHeader(), 256u);
    ASSERT_TRUE(lng.Validate());
    std::string t = "kept";
    EXPECT_TRUE(lng.GetMenuItemText(128, 57600, t));
    EXPECT_EQ(t, "&Neu\tStrg+N");
    EXPECT_TRUE(lng.GetMenuItemText(128, -1, t));
    EXPECT_EQ(t, "&Datei");
    EXPECT_TRUE(lng.GetDialogCaption(242, t));
    EXPECT_EQ(t, "Sprache w\xC3\xA4hlen");
    EXPECT_TRUE(lng.GetDialogItemText(242, 1387, t));
    EXPECT_EQ(t, "Bitte besuchen Sie");
    EXPECT_TRUE(lng.GetString(0, 65261, t));
    EXPECT_EQ(t, "Projekte");   // the first of an id in chain order

    // A failed lookup leaves the output as it was, so a caller can preset it with its own text. An
    // unknown menu, item and string group are each tried.
    t = "kept";
    EXPECT_FALSE(lng.GetMenuItemText(129, 57600, t));
    EXPECT_FALSE(lng.GetDialogItemText(242, 9999, t));
    EXPECT_FALSE(lng.GetString(1, 65261, t));
    EXPECT_EQ(t, "kept");

    std::vector<std::pair<int, std::string>> strings;
    lng.ForEachString([&](int id, const std::string& s) { strings.emplace_back(id, s); });
    // Three strings are stored but two are reported: the second 65261 is passed over, in line with
    // GetString().
    EXPECT_EQ(strings, (std::vector<std::pair<int, std::string>>{{65261, "Projekte"}, {55467, "Inhalt"}}));

    EXPECT_TRUE(lng.Close());
    EXPECT_FALSE(lng.Close());
    EXPECT_FALSE(lng.GetString(0, 65261, t));
}

TEST(CQXLng, FormatEdgeCases)
{
    LngFileBuilder b;
    b.sections[1] = {{128, "", {{1, "one"}}}};
    // The last initialiser sets the stored item count apart from the real number of items: 0 here
    // and 1000 below, for groups that hold one item each.
    LngGroup countZero{7, "", {{5, "hidden"}}, 0};
    LngGroup countLarge{8, "", {{6, "only"}}, 1000};
    b.sections[2] = {{300, "", {{10, ""}}},           // empty caption and empty item text
                     countZero, countLarge,
                     {400, "first", {{1, "a"}}},
                     {400, "second", {{1, "b"}, {2, "c"}}}};
    b.sections[3] = {{0, "", {}}};
    auto lngp = Open(b.Build());
    CQXLng& lng = *lngp;
    ASSERT_TRUE(lng.Validate());
    // The preset text shows that an empty text in the file counts as found and replaces it, unlike
    // a missing entry.
    std::string t = "built-in";
    EXPECT_TRUE(lng.GetDialogCaption(300, t));
    EXPECT_EQ(t, "");
    t = "built-in";
    EXPECT_TRUE(lng.GetDialogItemText(300, 10, t));
    EXPECT_EQ(t, "");
    EXPECT_FALSE(lng.GetDialogItemText(7, 5, t));    // item count 0 hides the chain
    EXPECT_TRUE(lng.GetDialogItemText(8, 6, t));     // count beyond the chain stops at 0
    EXPECT_FALSE(lng.GetDialogItemText(8, 7, t));
    EXPECT_TRUE(lng.GetDialogCaption(400, t));
    EXPECT_EQ(t, "first");
    EXPECT_TRUE(lng.GetDialogItemText(400, 1, t));
    EXPECT_EQ(t, "a");
    EXPECT_TRUE(lng.GetDialogItemText(400, 2, t));   // found in the second group of that id
    EXPECT_EQ(t, "c");
}

TEST(CQXLng, ShortHeaderKeepsTheDefaults)
{
    std::string bytes = Sample().Build().substr(0, 20);
    CQXLng lng;
    ASSERT_TRUE(lng.OpenBytes(bytes));
    EXPECT_EQ(lng.ReadHeader(), 20u);
    std::string name;
    QXLngFontRecord font2;
    // A value other than the default shows that GetFileInfo() fills the record in, even though the
    // header was cut at 20 bytes.
    font2.charSet = 77;
    lng.GetFileInfo(nullptr, &font2, nullptr, nullptr, &name);
    EXPECT_EQ(name, "English");
    EXPECT_TRUE(CQXLng::IsDefaultFontRecord(font2));
    EXPECT_FALSE(lng.Validate());   // no sections
    // A failed Validate() closes the file as well.
    EXPECT_FALSE(lng.IsOpen());

    CQXLng empty;
    ASSERT_TRUE(empty.OpenBytes(""));
    EXPECT_EQ(empty.ReadHeader(), 0u);
}

TEST(CQXLng, DamagedFilesAreRefusedWholeAndClosed)
{
    LngFileBuilder b = Sample();
    const std::string good = b.Build();
    // The offsets used below: a section head takes 16 bytes. In a group the section number is at
    // 0, the item count at 8, the text length at 12, the first item at 16 and the next group at
    // 24. In an item the text length is at 8 and the next item at 16. The file header holds the
    // section offsets at 200, 204 and 208.
    const std::size_t group2 = b.headAt[2] + 16;   // first group of section 2
    const std::size_t item = b.itemAt[0];
    struct Damage { const char* what; std::size_t at; std::int32_t value; };
    const Damage cases[] = {
        {"section 2 missing", 204, 0},
        {"section offset past the end", 208, 1 << 30},
        {"section offset negative", 200, -5},
        {"group in the wrong section", group2, 3},
        {"group loops to itself", group2 + 24, static_cast<std::int32_t>(group2)},
        {"group text past the end", group2 + 12, 1 << 30},
        {"group text length negative", group2 + 12, -1},
        {"item offset past the end", group2 + 16, static_cast<std::int32_t>(good.size() - 3)},
        {"item loops within a huge count", item + 16, static_cast<std::int32_t>(item)},
        {"item text length negative", item + 8, -100},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::string bytes = good;
        // A loop of items would end by itself once the stated count ran out, so this case also
        // raises the count to 0x7fffffff; the check has to give up long before that many steps.
        if (std::string(d.what) == "item loops within a huge count")
            LngFileBuilder::SetInt(bytes, b.headAt[1] + 16 + 8, 0x7fffffff);
        LngFileBuilder::SetInt(bytes, d.at, d.value);
        auto lngp = Open(bytes);
        CQXLng& lng = *lngp;
        std::string why;
        EXPECT_FALSE(lng.Validate(&why));
        EXPECT_FALSE(why.empty());
        std::string t;
        // Sections that the damage did not touch must answer nothing either.
        EXPECT_FALSE(lng.GetString(0, 65261, t));
        EXPECT_FALSE(lng.GetMenuItemText(128, -1, t));
    }
}

TEST(CQXLng, EveryCutOfAFileReadsSafely)
{
    const std::string good = Sample().Build();
    // n stops one short of the full size, so losing just the last byte must already fail the
    // check.
    for (std::size_t n = 0; n < good.size(); ++n) {
        auto lngp = Open(good.substr(0, n));
        CQXLng& lng = *lngp;
        std::string t;
        // An unchecked file answers nothing.
        EXPECT_FALSE(lng.GetDialogCaption(242, t));
        EXPECT_FALSE(lng.GetString(0, 55467, t));
        EXPECT_FALSE(lng.Validate()) << n;
    }
}

TEST(CQXLng, CodePageFromCharSetOrLanguageName)
{
    LngFileBuilder b = Sample();
    b.sections[3] = {{0, "", {{1, "\xCF\xF0\xEE\xE5\xEA\xF2"}, {2, "a\x81z"}}}};
    // Character set 204 selects CP1251; with 1, further down, the language name decides, and
    // reading the header is enough for that.
    b.font2CharSet = 204;
    {
        auto lngp = Open(b.Build());
        CQXLng& lng = *lngp;
        ASSERT_TRUE(lng.Validate());
        std::string t;
        ASSERT_TRUE(lng.GetString(0, 1, t));
        EXPECT_EQ(t, "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82");   // "Проект"
        EXPECT_EQ(lng.GetCodePage(), "CP1251");
    }
    b.font2CharSet = 1;
    b.languageName = "Russian";
    EXPECT_EQ(Open(b.Build())->GetCodePage(), "CP1251");
    b.languageName = "German";
    auto germanp = Open(b.Build());
    CQXLng& german = *germanp;
    EXPECT_EQ(german.GetCodePage(), "CP1252");
    ASSERT_TRUE(german.Validate());
    std::string t;
    ASSERT_TRUE(german.GetString(0, 2, t));
    EXPECT_EQ(t, "a\xEF\xBF\xBDz");   // 0x81 has no character in CP1252
}

TEST(CQXLng, FontRecordOverride)
{
    QXLngFontRecord r;
    EXPECT_TRUE(CQXLng::IsDefaultFontRecord(r));
    r.charSet = 204;
    EXPECT_FALSE(CQXLng::IsDefaultFontRecord(r));
    // The record sets just a character set, so height, weight and pitch stay as they were, while
    // the face is taken from the third argument.
    QXLogFont f{-11, 400, 0, 34, "MS Sans Serif"};
    CQXLng::ApplyFontRecord(f, r, "Noto Sans");
    EXPECT_EQ(f.faceName, "Noto Sans");
    EXPECT_EQ(f.charSet, 204);
    EXPECT_EQ(f.height, -11);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.pitchAndFamily, 34);

    QXLogFont g{-11, 400, 0, 0, "ms sans serif"};
    CQXLng::ApplyFontRecord(g, r, "");
    EXPECT_EQ(g.faceName, "Arial");

    QXLngFontRecord face;
    face.faceName = "DejaVu Sans";
    face.height = -14;
    face.weight = 700;
    // A face named in the record wins over the third argument, and the character set the record
    // leaves at its default does not disturb the font's 0.
    QXLogFont h{-11, 400, 0, 0, "Other"};
    CQXLng::ApplyFontRecord(h, face, "x");
    EXPECT_EQ(h.faceName, "DejaVu Sans");
    EXPECT_EQ(h.height, -14);
    EXPECT_EQ(h.weight, 700);
    EXPECT_EQ(h.charSet, 0);
}

TEST(CQXLng, FilesOverTheSizeLimitAreNotRead)
{
    CQXLng lng;
    EXPECT_FALSE(lng.OpenFile(""));
    EXPECT_FALSE(lng.OpenFile("/nonexistent/x.qlg"));
    // /dev/zero never ends, so reading it to the end would hang or use up memory; /tmp is a
    // folder.
    EXPECT_FALSE(lng.OpenFile("/dev/zero"));
    EXPECT_FALSE(lng.OpenFile("/tmp"));
    EXPECT_FALSE(lng.OpenBytes(std::string(CQXLng::kMaxFileSize + 1, '\0')));
    EXPECT_FALSE(lng.IsOpen());
}

// The fuzz target's corpus replays here: no input may crash or hang.
TEST(CQXLng, FuzzCorpusReplays)
{
    const std::filesystem::path dir = std::filesystem::path(QX_SOURCE_DIR) / "fuzz/corpus/language_file_fuzz";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto lngp = Open(bytes);
        CQXLng& lng = *lngp;
        std::string t;
        // Asked before Validate() so that the lookup meets unchecked bytes; its result does not
        // matter here.
        lng.GetDialogCaption(242, t);
        if (lng.Validate())
            lng.ForEachString([](int, const std::string&) {});
        ++files;
    }
    // An empty corpus folder would otherwise pass without testing anything.
    EXPECT_GT(files, 0);
}
