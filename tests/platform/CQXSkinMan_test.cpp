// The skin manager on byte fixtures: defaults, themes, colour texts, the
// "Skin.inf" reader and skin files that are damaged or hostile.
#include "platform/CQXSkinMan.h"
#include "platform/QXZipArchive.h"

#include "support/TestSupport.h"
#include "support/ZipBombs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using qxtest::TempDir;
using qxtest::WriteFile;
using V = QXSkinValue;

namespace {

// A ZIP archive of the given members at path.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    QXZipArchive zip;
    ASSERT_TRUE(zip.Create(path.string()));
    for (const auto& [name, bytes] : members)
        ASSERT_TRUE(zip.AddBytes(bytes, name));
    ASSERT_TRUE(zip.Close()) << zip.LastError();
}

QXSystemColors Distinct()
{
    // Each system colour its own value, so a wrong default shows.
    QXSystemColors s;
    // Index 0 gives 10, 20, 30 and index 5 gives 15, 25, 35. Red and blue differ in each entry, so
    // swapped channels show as well.
    for (int i = 0; i < static_cast<int>(QXSysColor::Count); ++i)
        s.values[i] = QXRgb(10 + i, 20 + i, 30 + i);
    return s;
}

} // namespace

TEST(SkinColors, DefaultsComeFromTheSystemColoursAndTheFixedValues)
{
    CQXSkinMan man;
    const QXSystemColors sys = Distinct();
    man.SetSystemColors(sys);
    man.SetDefaultColors();
    const QXSkinColors& c = man.Colors();
    EXPECT_DOUBLE_EQ(c.Version, 1.0);
    EXPECT_EQ(c[V::ToolbarBkgrndColor], sys[QXSysColor::BtnFace]);
    EXPECT_EQ(c[V::PopupBkgrndColor], sys[QXSysColor::Menu]);
    EXPECT_EQ(c[V::PopupCheckBkgrndColor], sys[QXSysColor::Light3D]);
    EXPECT_EQ(c[V::SplitterFrameColor], sys[QXSysColor::WindowFrame]);
    EXPECT_EQ(c[V::InfoListBkgrndColor], sys[QXSysColor::Window]);
    EXPECT_EQ(c[V::DialogsHeaderTextColor], sys[QXSysColor::BtnHighlight]);
    EXPECT_EQ(c[V::LeftTabDisBkgrndColor], BlendColors(sys[QXSysColor::BtnHighlight], sys[QXSysColor::BtnFace]));
    EXPECT_EQ(c[V::StatusBarBkgrndColor], QX_CLR_DEFAULT);
    EXPECT_EQ(c[V::TreeBkgrndColor], QX_CLR_NONE);
    EXPECT_EQ(c[V::TreeMarkColor], QX_CLR_NONE);
    EXPECT_EQ(c[V::InfoPlotBkgrndColor], QXRgb(0, 0, 0x40));
    EXPECT_EQ(c[V::InfoTimeElapsedColor], QXRgb(0x66, 0x33, 0x99));
    EXPECT_EQ(c[V::RightTabTranspColor], QXRgb(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(c[V::ToolbarTranspColor], 0u);
    EXPECT_EQ(c[V::RightPaneUseBkgrndBmp], 0u);
    // Each channel is the sum of both halved, with the fraction dropped: 1 and 0 give 0, 100 and
    // 51 give 75. The pair 255 and 255 must stay 255; halving each before adding would give 254.
    EXPECT_EQ(BlendColors(QXRgb(255, 1, 100), QXRgb(255, 0, 51)), QXRgb(255, 0, 75));
}

TEST(SkinColors, ThemesSetTheirBackgroundsAndNothingSurvivesAChange)
{
    struct Case { int type, style; const char* face; };
    // Type 5 picks its background by style. The unknown style 99 falls back to the colour of style
    // 0, #BFDBFF, which style 4 shares.
    for (const Case& k : {Case{5, 0, "#BFDBFF"}, Case{5, 1, "#9EA0A0"}, Case{5, 2, "#C4CAD9"},
                          Case{5, 3, "#D0D4DD"}, Case{5, 4, "#BFDBFF"}, Case{5, 99, "#BFDBFF"}}) {
        CQXSkinMan man;
        // Sets a toolbar colour that the theme does not supply, so the check for BtnFace below
        // fails if the theme is laid over old values instead of fresh defaults.
        ASSERT_TRUE(man.ReadSkinInf("[Toolbar]\nBkgrndColor=#010203\n"));
        ASSERT_TRUE(man.ApplyThemeColors(k.type, k.style));
        const QXSkinColors& c = man.Colors();
        const QXColorRef face = CQXSkinMan::TextToColor(k.face);
        for (V v : {V::LeftPaneBkgrndColor, V::LeftTabBkgrndColor, V::RightPaneBkgrndColor,
                    V::RightTabBkgrndColor, V::InfoBkgrndColor, V::DialogsBkgrndColor})
            EXPECT_EQ(c[v], face) << k.style;
        EXPECT_EQ(c[V::DialogsHeaderBkgrndColor], QXRgb(0x99, 0xA5, 0xB3));
        EXPECT_EQ(c[V::DialogsBmpBkgrndColor], QXRgb(0x99, 0xA5, 0xB3));
        EXPECT_EQ(c[V::InfoPlotBkgrndColor], QXRgb(0x9E, 0xA0, 0xA0));
        EXPECT_EQ(c[V::ToolbarBkgrndColor], QXSystemColors::Classic()[QXSysColor::BtnFace]);
    }
    CQXSkinMan plain;
    // These types bring no colours of their own: the result has to equal a fresh manager, with the
    // skin's dialog colour gone.
    for (int type : {1, 2, 3, 4, 6}) {
        CQXSkinMan man;
        ASSERT_TRUE(man.ReadSkinInf("[Dialogs]\nBkgrndColor=#010203\n"));
        ASSERT_TRUE(man.ApplyThemeColors(type, 1));
        EXPECT_EQ(man.Colors(), plain.Colors()) << type;
    }
}

TEST(SkinColors, ColourTexts)
{
    struct Case { const char* text; QXColorRef value; };
    // Digits are read in pairs into red, green and blue, with red in the low byte, so #FF8000
    // becomes 0x000080FF. Missing digits count as zero: #1234 is red 0x12 and green 0x34, thus
    // 0x3412, and a single F is 0x0F. Reading stops at the first character that is not a hex digit
    // and after six digits. Text that neither starts with # nor is exactly one of the two names
    // gives 0.
    for (const Case& k : {Case{"#FF8000", 0x000080FFu}, Case{"#ff8000", 0x000080FFu},
                          Case{"#000000", 0u}, Case{"CLR_NONE", QX_CLR_NONE},
                          Case{"clr_NoNe", QX_CLR_NONE}, Case{"Clr_Default", QX_CLR_DEFAULT},
                          Case{"#F", 0x0Fu}, Case{"#12zz34", 0x12u}, Case{"#1234", 0x3412u},
                          Case{"#123456789", QXRgb(0x12, 0x34, 0x56)}, Case{"red", 0u},
                          Case{"", 0u}, Case{"#", 0u}, Case{"CLR_NONEX", 0u}})
        EXPECT_EQ(CQXSkinMan::TextToColor(k.text), k.value) << k.text;
    // The two special values must come back as themselves, not as six-digit colours.
    for (QXColorRef c : {QXRgb(0xAB, 0x0C, 0xFF), QXColorRef{0}, QX_CLR_NONE, QX_CLR_DEFAULT})
        EXPECT_EQ(CQXSkinMan::TextToColor(CQXSkinMan::ColorToText(c)), c);
    EXPECT_EQ(CQXSkinMan::ColorToText(QXRgb(0xAB, 0x0C, 0xFF)), "#AB0CFF");
}

TEST(SkinInf, ReadsEachKindAndKeepsWhatIsMissingOrEmpty)
{
    CQXSkinMan man;
    const QXSkinColors before = man.Colors();
    // Section and key names match in any letter case, and blanks and quotes around a value are
    // dropped. Numbers are read from their leading digits: 24px gives 24, abc gives 0, and
    // 99999999999 stops at the largest 32-bit int. The last header lacks its opening bracket, so
    // it starts no section and the ShadowColor after it changes nothing.
    ASSERT_TRUE(man.ReadSkinInf(
        "; a comment\r\n"
        "[general]\r\nVersion = 2.50\r\n"
        "[Toolbar]\r\nbkgrndcolor =  #102030  \r\nButtonWidth=24px\r\nButtonHeight=abc\r\n"
        "NumButtons=99999999999\r\nHiliteColor=\r\n"
        "[Left Pane.Tree]\r\nTextColor=\"#0000FF\"\r\nMarkColor=clr_default\r\n"
        "[Right Pane]\r\nUseBkgrndBmp=1\r\n"
        "[Dialogs]\r\nUseBkgrndBmp=0\r\nTextColor=#ABCDEF\r\n"
        "[Right Pane.Download Info]\r\nUseBkgrndBmp=0\r\nUsePlotBkgrndBmp=1\r\n"
        "[Nowhere]\r\nBkgrndColor=#FFFFFF\r\n"
        "Toolbar]\r\nShadowColor=#FFFFFF\r\n"));
    const QXSkinColors& c = man.Colors();
    EXPECT_DOUBLE_EQ(c.Version, 2.5);
    EXPECT_EQ(c[V::ToolbarBkgrndColor], QXRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(c[V::ToolbarButtonWidth], 24u);
    EXPECT_EQ(c[V::ToolbarButtonHeight], 0u);
    EXPECT_EQ(static_cast<int>(c[V::ToolbarNumButtons]), 2147483647);
    EXPECT_EQ(c[V::ToolbarHiliteColor], before[V::ToolbarHiliteColor]);   // empty keeps
    EXPECT_EQ(c[V::ToolbarShadowColor], before[V::ToolbarShadowColor]);   // no section
    EXPECT_EQ(c[V::TreeTextColor], QXRgb(0, 0, 0xFF));
    EXPECT_EQ(c[V::TreeMarkColor], QX_CLR_DEFAULT);
    EXPECT_EQ(c[V::TreeBkgrndColor], QX_CLR_NONE);                       // missing keeps
    // The right pane's flag sets the dialogs' too; theirs is never read.
    EXPECT_EQ(c[V::RightPaneUseBkgrndBmp], 1u);
    EXPECT_EQ(c[V::DialogsUseBkgrndBmp], 1u);
    EXPECT_EQ(c[V::InfoUseBkgrndBmp], 0u);
    EXPECT_EQ(c[V::InfoUsePlotBkgrndBmp], 1u);
    EXPECT_EQ(c[V::DialogsTextColor], QXRgb(0xAB, 0xCD, 0xEF));
    for (V v : {V::LeftToolbarBkgrndColor, V::RightToolbarUseBkgrndBmp, V::PopupTextColor})
        EXPECT_EQ(c[v], before[v]);

    // Rows outside Skin.inf cannot be named; a huge value reads its start.
    CQXSkinMan other;
    // Six digits fill the colour, so the 5000 nines after them change nothing. A Version of nan is
    // read as 0, not kept at the default 1.0.
    ASSERT_TRUE(other.ReadSkinInf("[Right Pane]\nBkgrndColor=#0A0B0C" + std::string(5000, '9') + "\n"
                                  "[Left Pane.Toolbar]\nBkgrndColor=#FFFFFF\nUseBkgrndBmp=1\n"
                                  "[General]\nVersion=nan\n"));
    EXPECT_EQ(other.Colors()[V::RightPaneBkgrndColor], QXRgb(0x0A, 0x0B, 0x0C));
    EXPECT_EQ(other.Colors()[V::LeftToolbarBkgrndColor], before[V::LeftToolbarBkgrndColor]);
    EXPECT_EQ(other.Colors()[V::LeftToolbarUseBkgrndBmp], 0u);
    EXPECT_DOUBLE_EQ(other.Colors().Version, 0.0);
}

// gtest makes a new fixture object for each test, so each has its own folder and an untouched
// manager as the reference for the default values.
class SkinFile : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir.path() / name).string(); }
    // A manager whose values all differ from the defaults, to see them reset.
    void Dirty(CQXSkinMan& man) const
    {
        // One colour and the version, 7 against the default 1, are enough to show whether a load
        // starts over from the defaults.
        ASSERT_TRUE(man.ReadSkinInf("[Dialogs]\nBkgrndColor=#010203\n[General]\nVersion=7\n"));
    }
    TempDir dir;
    const CQXSkinMan defaults;
};

TEST_F(SkinFile, LoadsSkinInfAndItsPicturesByName)
{
    // The member is stored as skin.INF, so finding it shows that names are matched in any letter
    // case.
    WriteZip(Path("Good.qsk"), {{"skin.INF", "[Right Pane.Download Info]\nPlotGridColor=#123456\n"},
                                {"PlotBkgrnd.bmp", "BMpicture"}});
    CQXSkinMan man;
    Dirty(man);
    ASSERT_TRUE(man.LoadSkinFile(Path("Good.qsk"), true));
    EXPECT_EQ(man.GetSkinFile(), Path("Good.qsk"));
    EXPECT_EQ(man.Colors()[V::InfoPlotGridColor], QXRgb(0x12, 0x34, 0x56));
    // The skin sets neither this colour nor the version, so the values from Dirty() must give way
    // to the defaults.
    EXPECT_EQ(man.Colors()[V::DialogsBkgrndColor], defaults.Colors()[V::DialogsBkgrndColor]);
    EXPECT_DOUBLE_EQ(man.Colors().Version, 1.0);

    std::string bytes;
    EXPECT_TRUE(man.ReadSkinMember(CQXSkinMan::kPlotBkgrnd, bytes));
    EXPECT_EQ(bytes, "BMpicture");
    // The buffer still holds the picture from the read before; a failed read has to empty it.
    EXPECT_FALSE(man.ReadSkinMember(CQXSkinMan::kDownloadInfoBkgrnd, bytes));
    EXPECT_TRUE(bytes.empty());
    // Indexes without a member fail before the archive is opened.
    std::string why;
    // Valid indexes run from 0 to 24, so 25 is the first one past the end.
    for (int index : {25, -1, 1000}) {
        EXPECT_FALSE(CQXSkinMan::ExtractMember(Path("Good.qsk"), index, bytes, &why));
        EXPECT_EQ(why, "no skin member " + std::to_string(index));
        EXPECT_EQ(CQXSkinMan::GetMemberName(index), nullptr);
    }
    EXPECT_STREQ(CQXSkinMan::GetMemberName(0), "Skin.inf");
    EXPECT_STREQ(CQXSkinMan::GetMemberName(24), "DownloadInfoBkgrnd.bmp");

    // Not in use: the defaults, and the path is still recorded.
    ASSERT_TRUE(man.LoadSkinFile(Path("Good.qsk"), false));
    EXPECT_EQ(man.Colors(), defaults.Colors());
    EXPECT_EQ(man.GetSkinFile(), Path("Good.qsk"));
}

TEST_F(SkinFile, DamagedFilesLeaveTheDefaultsWithAReason)
{
    WriteZip(Path("NoInf.qsk"), {{"SkinPreview.bmp", "x"}});
    WriteZip(Path("Huge.qsk"), {{"Skin.inf", std::string(CQXSkinMan::kMaxSkinInfBytes + 1, ';')}});
    WriteFile(dir.path() / "Text.qsk", "[Dialogs]\nBkgrndColor=#FFFFFF\n");
    // A good archive cut short loses its central directory.
    WriteZip(Path("Whole.qsk"), {{"Skin.inf", "[Dialogs]\nBkgrndColor=#FFFFFF\n"}});
    const std::string whole = qxtest::ReadFile(dir.path() / "Whole.qsk");
    // The end record of a ZIP is at least 22 bytes long and closes the file, so taking 10 bytes
    // off breaks it.
    WriteFile(dir.path() / "Cut.qsk", whole.substr(0, whole.size() - 10));
    // A flipped byte in the packed data fails the CRC check.
    std::string flipped = whole;
    // A local header takes 30 bytes and the name Skin.inf 8, so without an extra field the data
    // starts at 38 and byte 40 lies in it.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
    WriteFile(dir.path() / "Flipped.qsk", flipped);
    fs::create_directory(dir.path() / "Folder.qsk");
    // Opening a pipe for reading normally waits until a writer comes, so the loader has to look at
    // the kind of file first.
    ASSERT_EQ(::mkfifo(Path("Pipe.qsk").c_str(), 0600), 0);

    struct Case { const char* name; const char* reason; };
    for (const Case& k : {Case{"", "no skin file is set"}, Case{"Missing.qsk", "not a file"},
                          Case{"NoInf.qsk", "the skin file has no Skin.inf"},
                          Case{"Huge.qsk", "entry too large"}, Case{"Text.qsk", "cannot open"},
                          Case{"Cut.qsk", "cannot open"}, Case{"Flipped.qsk", ""},
                          Case{"Folder.qsk", "not a file"}, Case{"Pipe.qsk", "not a file"}}) {
        CQXSkinMan man;
        Dirty(man);
        // An empty name means no path at all; joined to the folder it would give the folder
        // itself.
        const std::string path = *k.name ? Path(k.name) : std::string();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(man.LoadSkinFile(path, true)) << k.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << k.name;
        EXPECT_EQ(man.Colors(), defaults.Colors()) << k.name;
        EXPECT_NE(man.LastError().find(k.reason), std::string::npos) << k.name << ": " << man.LastError();
        EXPECT_FALSE(man.LastError().empty());
    }
}

TEST_F(SkinFile, BombsAreRefusedAndTheSkinFileStaysAsItWas)
{
    qxtest::ScopedExtractLimits limits(qxtest::SmallLimits());
    const std::string inf = "[Dialogs]\nBkgrndColor=#FFFFFF\n";
    // The optional third value of an entry is the size it states: 100 against more than 8 MiB of
    // real data. The loads flag marks a case whose skin still loads: the picture case has a usable
    // Skin.inf, and its 300 KiB of zeros, which pack very small, are refused only when the picture
    // is asked for.
    struct Case { const char* what; std::vector<qxtest::ZipEntry> entries; const char* reason; bool loads = false; };
    const std::vector<Case> cases = {
        {"Skin.inf larger than stated", {{"Skin.inf", inf + std::string(8 << 20, ';'), 100}},
         "entry larger than it states: Skin.inf"},
        {"Skin.inf states too much", {{"Skin.inf", std::string(1 << 20, ';')}}, "entry too large: Skin.inf"},
        {"a picture unpacks too far", {{"Skin.inf", inf}, {"PlotBkgrnd.bmp", std::string(300 << 10, '\0')}},
         "entry unpacks too far: PlotBkgrnd.bmp", true},
    };
    for (const Case& k : cases) {
        const std::string bytes = qxtest::ZipBytes(k.entries);
        WriteFile(dir.path() / "Bomb.qsk", bytes);
        CQXSkinMan man;
        Dirty(man);
        std::string why;
        const bool loaded = man.LoadSkinFile(Path("Bomb.qsk"), true);
        EXPECT_EQ(loaded, k.loads) << k.what;
        if (loaded) {
            std::string picture = "stale";
            EXPECT_FALSE(CQXSkinMan::ExtractMember(Path("Bomb.qsk"), CQXSkinMan::kPlotBkgrnd, picture, &why)) << k.what;
            EXPECT_EQ(picture, "") << k.what;
        } else {
            EXPECT_EQ(man.Colors(), defaults.Colors()) << k.what;
            why = man.LastError();
        }
        EXPECT_NE(why.find(k.reason), std::string::npos) << k.what << ": " << why;
        EXPECT_TRUE(qxtest::ReadFile(dir.path() / "Bomb.qsk") == bytes) << k.what;
        // Each case writes the same Bomb.qsk, so a second entry in the folder would be something
        // left behind by the load.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << k.what;
    }
}

TEST_F(SkinFile, ListsTheSkinFilesOfAFolder)
{
    // The ending counts in any letter case, but it must come last and follow a dot, so qsk and
    // Zed.qsk.bak drop out. The folder dir.qsk does too, in spite of its name.
    for (const char* name : {"slate.qsk", "MEADOW.v2.QSK", "notes.txt", "qsk", "Zed.qsk.bak"})
        WriteFile(dir.path() / name, "x");
    fs::create_directory(dir.path() / "dir.qsk");
    const std::vector<QXSkinFileEntry> list = CQXSkinMan::ListSkinFiles(dir.str());
    ASSERT_EQ(list.size(), 2u);
    // The shown name is cut at the first dot and gets one capital followed by small letters:
    // MEADOW.v2.QSK becomes Meadow. It comes first although slate.qsk was written first, so the
    // list is ordered by name.
    EXPECT_EQ(list[0].shownName, "Meadow");
    EXPECT_EQ(list[0].fileName, "MEADOW.v2.QSK");
    EXPECT_EQ(list[1].shownName, "Slate");
    EXPECT_EQ(list[1].fileName, "slate.qsk");
    EXPECT_TRUE(CQXSkinMan::ListSkinFiles(Path("none")).empty());
}

// The fuzz target's corpus replays here: every input either loads or leaves
// exactly the defaults.
TEST_F(SkinFile, FuzzCorpusLoadsOrFallsBack)
{
    const fs::path corpus = fs::path(QX_SOURCE_DIR) / "fuzz/corpus/skin_file_fuzz";
    int inputs = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        const std::string path = Path("input.qsk");
        WriteFile(path, qxtest::ReadFile(e.path()));
        CQXSkinMan man;
        Dirty(man);
        if (!man.LoadSkinFile(path, true)) {
            EXPECT_EQ(man.Colors(), defaults.Colors()) << e.path();
        }
        std::string bytes;
        // Members are asked for even after a failed load, which must not crash either. Whatever
        // does come out, Skin.inf at index 0 included, has to keep within the bitmap limit.
        for (int i = 0; i < CQXSkinMan::kMemberCount; ++i) {
            if (man.ReadSkinMember(i, bytes)) {
                EXPECT_LE(bytes.size(), CQXSkinMan::kMaxBitmapBytes);
            }
        }
        ++inputs;
    }
    // Without this, an empty corpus folder would pass.
    EXPECT_GT(inputs, 0);
}
