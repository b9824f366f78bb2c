/*
 * Holds the current skin values (colours, flags and sizes) and fills them from defaults, a
 * built-in theme or the "Skin.inf" member of a zipped skin file. The table kRows drives this:
 * SetDefaultColors works out the default of each row from m_system, and ReadSkinInf then replaces
 * those whose key is present and not empty. LoadSkinFile joins the two, so a failed load leaves
 * the defaults in place and a reason in m_error. It also remembers the path, from which
 * ReadSkinMember can fetch other members later. The remaining functions convert colours to and
 * from text and list the skin files of a folder.
 */
#include "platform/CQXSkinMan.h"

#include "platform/AsciiCase.h"
#include "platform/QXIniProfile.h"
#include "platform/QXZipArchive.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

namespace {

using V = QXSkinValue;
using S = QXSysColor;

// Selects the parser in ReadSkinInf: Colour goes through TextToColor, while Flag and Size are both
// read as leading integers.
enum class Kind { Colour, Flag, Size };

// How a value gets its default: a system colour, a fixed value, or the
// average of button highlight and face.
struct Def {
    // Tells which of the other fields counts: sys for Sys, value for Fixed and neither for
    // Average. The helpers below fill the unused ones with BtnFace or 0.
    enum How { Sys, Fixed, Average } how;
    S sys;
    std::uint32_t value;
};
constexpr Def Sys(S s) { return {Def::Sys, s, 0}; }
constexpr Def Fix(std::uint32_t v) { return {Def::Fixed, S::BtnFace, v}; }
constexpr Def Avg() { return {Def::Average, S::BtnFace, 0}; }
constexpr Def kZero = Fix(0);

// Ties one skin value to its place in the profile, its parser and its default. A row without a
// section still gets its default, but ReadSkinInf passes over it.
struct Row {
    V value;
    const char* section;   // null: not a key of "Skin.inf"
    const char* key;
    Kind kind;
    Def def;
};

constexpr const char* kToolbar = "Toolbar";
constexpr const char* kMenu = "Menu";
constexpr const char* kPopup = "Popup Menu";
constexpr const char* kSplitter = "Splitter";
constexpr const char* kLeftTab = "Left Pane.Tab";
constexpr const char* kLeftTb = "Left Pane.Toolbar";
constexpr const char* kRightTab = "Right Pane.Tab";
constexpr const char* kRightTb = "Right Pane.Toolbar";
constexpr const char* kInfo = "Right Pane.Download Info";
constexpr const char* kDialogs = "Dialogs";

constexpr Kind C = Kind::Colour;
constexpr Kind F = Kind::Flag;
constexpr Kind N = Kind::Size;

// Every value in the order of QXSkinColors; "Skin.inf" is read in this order.
constexpr Row kRows[] = {
    {V::ToolbarBkgrndColor, kToolbar, "BkgrndColor", C, Sys(S::BtnFace)},
    {V::ToolbarUseBkgrndBmp, kToolbar, "UseBkgrndBmp", F, kZero},
    {V::ToolbarUseImageBmps, kToolbar, "UseImageBmps", F, kZero},
    {V::ToolbarButtonWidth, kToolbar, "ButtonWidth", N, kZero},
    {V::ToolbarButtonHeight, kToolbar, "ButtonHeight", N, kZero},
    {V::ToolbarNumButtons, kToolbar, "NumButtons", N, kZero},
    {V::ToolbarTranspColor, kToolbar, "TranspColor", C, kZero},
    {V::ToolbarHiliteColor, kToolbar, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::ToolbarShadowColor, kToolbar, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::MenuBkgrndColor, kMenu, "BkgrndColor", C, Sys(S::BtnFace)},
    {V::MenuUseBkgrndBmp, kMenu, "UseBkgrndBmp", F, kZero},
    {V::MenuUseTbBmp, kMenu, "UseTbBmp", F, kZero},
    {V::MenuUseImageBmps, kMenu, "UseImageBmps", F, kZero},
    {V::MenuButtonWidth, kMenu, "ButtonWidth", N, kZero},
    {V::MenuButtonHeight, kMenu, "ButtonHeight", N, kZero},
    {V::MenuNumButtons, kMenu, "NumButtons", N, kZero},
    {V::MenuHiliteColor, kMenu, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::MenuShadowColor, kMenu, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::PopupBkgrndColor, kPopup, "BkgrndColor", C, Sys(S::Menu)},
    {V::PopupHiliteColor, kPopup, "HiliteColor", C, Sys(S::Highlight)},
    {V::PopupShadowColor, kPopup, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::PopupEmbossColor, kPopup, "EmbossColor", C, Sys(S::BtnHighlight)},
    {V::PopupTranspColor, kPopup, "TranspColor", C, Sys(S::BtnFace)},
    {V::PopupCheckBkgrndColor, kPopup, "CheckBkgrndColor", C, Sys(S::Light3D)},
    {V::PopupTextColor, kPopup, "TextColor", C, Sys(S::MenuText)},
    {V::PopupHiliteTextColor, kPopup, "HiliteTextColor", C, Sys(S::HighlightText)},
    {V::PopupDisTextColor, kPopup, "DisTextColor", C, Sys(S::GrayText)},
    {V::PopupTextShadowColor, kPopup, "TextShadowColor", C, Sys(S::BtnHighlight)},
    {V::StatusBarBkgrndColor, "Status Bar", "BkgrndColor", C, Fix(QX_CLR_DEFAULT)},
    {V::SplitterFaceColor, kSplitter, "FaceColor", C, Sys(S::BtnFace)},
    {V::SplitterHiliteColor, kSplitter, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::SplitterShadowColor, kSplitter, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::SplitterTextColor, kSplitter, "TextColor", C, Sys(S::BtnText)},
    {V::SplitterFrameColor, kSplitter, "FrameColor", C, Sys(S::WindowFrame)},
    {V::LeftPaneBkgrndColor, "Left Pane", "BkgrndColor", C, Sys(S::BtnFace)},
    {V::LeftPaneUseBkgrndBmp, "Left Pane", "UseBkgrndBmp", F, kZero},
    {V::LeftTabBkgrndColor, kLeftTab, "BkgrndColor", C, Sys(S::BtnFace)},
    {V::LeftTabDisBkgrndColor, kLeftTab, "DisBkgrndColor", C, Avg()},
    {V::LeftTabHiliteColor, kLeftTab, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::LeftTabShadowColor, kLeftTab, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::LeftTabDarkColor, kLeftTab, "DarkColor", C, kZero},
    {V::LeftTabTextColor, kLeftTab, "TextColor", C, kZero},
    {V::LeftTabDisTextColor, kLeftTab, "DisTextColor", C, Fix(QXRgb(0x80, 0x80, 0x80))},
    {V::LeftTabUseImageBmps, kLeftTab, "UseImageBmps", F, kZero},
    {V::LeftTabTranspColor, kLeftTab, "TranspColor", C, Fix(QXRgb(0xC0, 0xC0, 0xC0))},
    {V::TreeBkgrndColor, "Left Pane.Tree", "BkgrndColor", C, Fix(QX_CLR_NONE)},
    {V::TreeTextColor, "Left Pane.Tree", "TextColor", C, Fix(QX_CLR_NONE)},
    {V::TreeMarkColor, "Left Pane.Tree", "MarkColor", C, Fix(QX_CLR_NONE)},
    {V::LeftToolbarBkgrndColor, nullptr, nullptr, C, Sys(S::BtnFace)},
    {V::LeftToolbarUseBkgrndBmp, nullptr, nullptr, F, kZero},
    {V::LeftToolbarUseImageBmps, kLeftTb, "UseImageBmps", F, kZero},
    {V::LeftToolbarButtonWidth, kLeftTb, "ButtonWidth", N, kZero},
    {V::LeftToolbarButtonHeight, kLeftTb, "ButtonHeight", N, kZero},
    {V::LeftToolbarNumButtons, kLeftTb, "NumButtons", N, kZero},
    {V::LeftToolbarTranspColor, kLeftTb, "TranspColor", C, kZero},
    {V::LeftToolbarHiliteColor, kLeftTb, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::LeftToolbarShadowColor, kLeftTb, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::RightPaneBkgrndColor, "Right Pane", "BkgrndColor", C, Sys(S::BtnFace)},
    {V::RightPaneUseBkgrndBmp, "Right Pane", "UseBkgrndBmp", F, kZero},
    {V::RightTabBkgrndColor, kRightTab, "BkgrndColor", C, Sys(S::BtnFace)},
    {V::RightTabDisBkgrndColor, kRightTab, "DisBkgrndColor", C, Avg()},
    {V::RightTabHiliteColor, kRightTab, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::RightTabShadowColor, kRightTab, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::RightTabDarkColor, kRightTab, "DarkColor", C, kZero},
    {V::RightTabTextColor, kRightTab, "TextColor", C, kZero},
    {V::RightTabDisTextColor, kRightTab, "DisTextColor", C, Fix(QXRgb(0x80, 0x80, 0x80))},
    {V::RightTabUseImageBmps, kRightTab, "UseImageBmps", F, kZero},
    {V::RightTabTranspColor, kRightTab, "TranspColor", C, Fix(QXRgb(0xC0, 0xC0, 0xC0))},
    {V::RightToolbarBkgrndColor, nullptr, nullptr, C, Sys(S::BtnFace)},
    {V::RightToolbarUseBkgrndBmp, nullptr, nullptr, F, kZero},
    {V::RightToolbarUseImageBmps, kRightTb, "UseImageBmps", F, kZero},
    {V::RightToolbarButtonWidth, kRightTb, "ButtonWidth", N, kZero},
    {V::RightToolbarButtonHeight, kRightTb, "ButtonHeight", N, kZero},
    {V::RightToolbarNumButtons, kRightTb, "NumButtons", N, kZero},
    {V::RightToolbarTranspColor, kRightTb, "TranspColor", C, kZero},
    {V::RightToolbarHiliteColor, kRightTb, "HiliteColor", C, Sys(S::BtnHighlight)},
    {V::RightToolbarShadowColor, kRightTb, "ShadowColor", C, Sys(S::BtnShadow)},
    {V::InfoBkgrndColor, kInfo, "BkgrndColor", C, Sys(S::BtnFace)},
    {V::InfoUseBkgrndBmp, kInfo, "UseBkgrndBmp", F, kZero},
    {V::InfoTextColor, kInfo, "TextColor", C, Sys(S::BtnText)},
    {V::InfoEditTextColor, kInfo, "EditTextColor", C, Sys(S::BtnText)},
    {V::InfoPlotBkgrndColor, kInfo, "PlotBkgrndColor", C, Fix(QXRgb(0x00, 0x00, 0x40))},
    {V::InfoUsePlotBkgrndBmp, kInfo, "UsePlotBkgrndBmp", F, kZero},
    {V::InfoPlotGridColor, kInfo, "PlotGridColor", C, Fix(QXRgb(0xC0, 0xC0, 0xFF))},
    {V::InfoPlotLineColor, kInfo, "PlotLineColor", C, Fix(QXRgb(0xFF, 0xFF, 0xFF))},
    {V::InfoTimeElapsedColor, kInfo, "TimeElapsedColor", C, Fix(QXRgb(0x66, 0x33, 0x99))},
    {V::InfoTimeRemainColor, kInfo, "TimeRemainColor", C, Fix(QXRgb(0x00, 0x80, 0x00))},
    {V::InfoListBkgrndColor, kInfo, "ListBkgrndColor", C, Sys(S::Window)},
    {V::InfoListTextColor, kInfo, "ListTextColor", C, Sys(S::BtnText)},
    {V::DialogsBkgrndColor, kDialogs, "BkgrndColor", C, Sys(S::BtnFace)},
    // The right pane's flag also switches the pictures of dialogs, message
    // boxes and the Download Info form.
    {V::DialogsUseBkgrndBmp, "Right Pane", "UseBkgrndBmp", F, kZero},
    {V::DialogsEditBkgrndColor, kDialogs, "EditBkgrndColor", C, Sys(S::Window)},
    {V::DialogsTextColor, kDialogs, "TextColor", C, Sys(S::BtnText)},
    {V::DialogsBmpBkgrndColor, kDialogs, "BmpBkgrndColor", C, Sys(S::BtnShadow)},
    {V::DialogsBmpTextColor, kDialogs, "BmpTextColor", C, Sys(S::BtnHighlight)},
    {V::DialogsHeaderBkgrndColor, kDialogs, "HeaderBkgrndColor", C, Sys(S::BtnShadow)},
    {V::DialogsHeaderTextColor, kDialogs, "HeaderTextColor", C, Sys(S::BtnHighlight)},
};

// Compares the value of each row with its position, then the number of rows with V::Count. A
// missing, extra, doubled or swapped row therefore stops the build at the assertion below.
constexpr bool RowsInOrder()
{
    int i = 0;
    for (const Row& r : kRows)
        if (static_cast<int>(r.value) != i++)
            return false;
    return i == static_cast<int>(V::Count);
}
static_assert(RowsInOrder(), "one row per skin value, in the order of QXSkinValue");

// Indexed by the member numbers that GetMemberName and ExtractMember take, so the order matters to
// callers: moving a name would make an existing number fetch a different file.
constexpr const char* kMembers[CQXSkinMan::kMemberCount] = {
    "Skin.inf", "SkinPreview.bmp", "ToolbarBkgrnd.bmp", "MainToolbar.bmp",
    "MainToolbarDisabled.bmp", "MainToolbarHot.bmp", "MenuBkgrnd.bmp", "MenuIcons.bmp",
    "MenuIconsDisabled.bmp", "TreeToolbar.bmp", "TreeToolbarDisabled.bmp", "TreeToolbarHot.bmp",
    "BrowserToolbar.bmp", "BrowserToolbarDisabled.bmp", "BrowserToolbarHot.bmp", "TabContents.bmp",
    "TabLogfile.bmp", "TabBrowser.bmp", "TabDownloadInfo.bmp", "TabProjects.bmp",
    "LPaneBkgrnd.bmp", "RPaneBkgrnd.bmp", "PlotBkgrnd.bmp", "DialogBkgrnd.bmp",
    "DownloadInfoBkgrnd.bmp",
};

// The profile reader's value buffer holds 1040 characters with its end.
constexpr size_t kMaxValueChars = 1039;

// Returns -1 for anything that is not a hex digit, which TextToColor uses as the end of a colour
// component.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Leading decimal integer, as atoi reads it; clamped to int, 0 when none.
int ParseLeadingInt(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    long long v = 0;
    // The cap of INT_MAX + 1 keeps v * 10 well inside long long however many digits follow, and
    // still leaves room for the magnitude of INT_MIN. "-2147483648" comes out exactly, while
    // "99999999999" ends as 2147483647.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (t[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// std::from_chars ignores the locale, so the decimal point is a dot everywhere. It stops at the
// first character that does not fit, so "1.5b" gives 1.5. It also accepts "inf" and "nan", which
// the isfinite test turns into 0.
double ParseLeadingReal(std::string_view t)
{
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    (void)p;
    return ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

// The value as the system's profile reader gives it: blanks around it
// dropped, one pair of enclosing quotes removed, at most 1039 characters.
std::string ProfileValue(std::string value)
{
    size_t b = value.find_first_not_of(" \t");
    size_t e = value.find_last_not_of(" \t\r");
    value = b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
    // The quotes come off after the outer blanks, and the inside is not trimmed again, so blanks
    // within quotes survive. The size test keeps a lone quote character from being taken for both
    // ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValueChars)
        value.resize(kMaxValueChars);
    return value;
}

bool IsRegularFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a plain file is accepted too.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QXSystemColors QXSystemColors::Classic()
{
    // Covers each system colour that kRows names. A new row with another colour needs an entry
    // here as well, or its default would be whatever a fresh QXSystemColors holds.
    QXSystemColors c;
    c[S::BtnFace] = QXRgb(0xF0, 0xF0, 0xF0);
    c[S::BtnHighlight] = QXRgb(0xFF, 0xFF, 0xFF);
    c[S::BtnShadow] = QXRgb(0xA0, 0xA0, 0xA0);
    c[S::BtnText] = QXRgb(0x00, 0x00, 0x00);
    c[S::Light3D] = QXRgb(0xE3, 0xE3, 0xE3);
    c[S::Menu] = QXRgb(0xF0, 0xF0, 0xF0);
    c[S::MenuText] = QXRgb(0x00, 0x00, 0x00);
    c[S::Highlight] = QXRgb(0x33, 0x99, 0xFF);
    c[S::HighlightText] = QXRgb(0xFF, 0xFF, 0xFF);
    c[S::GrayText] = QXRgb(0x6D, 0x6D, 0x6D);
    c[S::WindowFrame] = QXRgb(0x64, 0x64, 0x64);
    c[S::Window] = QXRgb(0xFF, 0xFF, 0xFF);
    return c;
}

// Averages each component on its own, rounding down. The classic highlight 0xFF and face 0xF0 give
// (255 + 240) >> 1 = 247, or 0xF7, which is the default background of the disabled tabs.
QXColorRef BlendColors(QXColorRef a, QXColorRef b)
{
    return QXRgb((QXRed(a) + QXRed(b)) >> 1, (QXGreen(a) + QXGreen(b)) >> 1,
                 (QXBlue(a) + QXBlue(b)) >> 1);
}

CQXSkinMan::CQXSkinMan() : m_system(QXSystemColors::Classic())
{
    // Reads m_system, which the initializer list has already filled.
    SetDefaultColors();
}

void CQXSkinMan::SetDefaultColors()
{
    // The values no longer come from a skin file once the defaults are back. m_skinFile is left
    // alone, so the members of that file can still be read.
    m_fromFile = false;
    // This also resets Version, which has no row in the table and would otherwise survive from the
    // skin loaded before.
    m_colors = QXSkinColors{};
    for (const Row& r : kRows) {
        std::uint32_t v = r.def.value;
        if (r.def.how == Def::Sys)
            v = m_system[r.def.sys];
        else if (r.def.how == Def::Average)
            v = BlendColors(m_system[S::BtnHighlight], m_system[S::BtnFace]);
        m_colors[r.value] = v;
    }
}

bool CQXSkinMan::ApplyThemeColors(int type, int style)
{
    // Starting from the defaults removes what a skin or another theme had set. For a type other
    // than 5 the defaults are already the whole result.
    SetDefaultColors();
    if (type != 5)
        return true;
    // A style other than 1, 2 or 3 takes the last colour.
    const char* face = style == 1 ? "#9EA0A0" : style == 2 ? "#C4CAD9" : style == 3 ? "#D0D4DD" : "#BFDBFF";
    const QXColorRef c = TextToColor(face);
    // Only these large areas take the face colour. The backgrounds of the disabled tabs keep the
    // average that SetDefaultColors made from the system colours.
    for (V v : {V::LeftPaneBkgrndColor, V::LeftTabBkgrndColor, V::RightPaneBkgrndColor,
                V::RightTabBkgrndColor, V::InfoBkgrndColor, V::DialogsBkgrndColor})
        m_colors[v] = c;
    m_colors[V::DialogsHeaderBkgrndColor] = TextToColor("#99A5B3");
    m_colors[V::DialogsBmpBkgrndColor] = TextToColor("#99A5B3");
    m_colors[V::InfoPlotBkgrndColor] = TextToColor("#9EA0A0");
    return true;
}

bool CQXSkinMan::LoadSkinFile(const std::string& path, bool use)
{
    // The defaults must come first, because ReadSkinInf replaces only the values it finds. They
    // also leave a complete set behind when a later step fails.
    SetDefaultColors();
    // Stored before anything can fail, and also when use is false, so ReadSkinMember refers to
    // this path whatever the outcome.
    m_skinFile = path;
    m_error.clear();
    if (!use)
        return true;
    if (path.empty()) {
        m_error = "no skin file is set";
        return false;
    }
    std::string text;
    if (!ExtractMember(path, kSkinInf, text, &m_error))
        return false;
    ReadSkinInf(text);
    // Set last, so it tells that "Skin.inf" was extracted and read, not that it held any known
    // key.
    m_fromFile = true;
    return true;
}

bool CQXSkinMan::ReadSkinInf(std::string_view text)
{
    // Longer text is cut and not refused; keys beyond the limit count as absent.
    if (text.size() > kMaxSkinInfBytes)
        text = text.substr(0, kMaxSkinInfBytes);
    QXIniProfile inf;
    inf.Parse(text);
    // A missing or empty version leaves the number as it was, while text that does not start with
    // a number sets it to 0.
    if (inf.HasKey("General", "Version")) {
        const std::string v = ProfileValue(inf.GetString("General", "Version", {}));
        if (!v.empty())
            m_colors.Version = ParseLeadingReal(v);
    }
    // Works on top of what m_colors already holds, without resetting it. Called twice in a row, it
    // would mix the values of both texts, so LoadSkinFile restores the defaults before it.
    for (const Row& r : kRows) {
        if (!r.section || !inf.HasKey(r.section, r.key))
            continue;
        const std::string v = ProfileValue(inf.GetString(r.section, r.key, {}));
        // An empty value counts as no entry: "TextColor=" keeps the default, whereas TextToColor
        // would make black of it.
        if (v.empty())
            continue;
        // Flags need a number here: "UseImageBmps=1" sets the flag, but "UseImageBmps=yes" has no
        // leading digits and is stored as 0.
        m_colors[r.value] = r.kind == Kind::Colour ? TextToColor(v)
                                                   : static_cast<std::uint32_t>(ParseLeadingInt(v));
    }
    return true;
}

bool CQXSkinMan::ExtractMember(const std::string& path, int index, std::string& bytes,
                               std::string* error)
{
    // Emptied before the first check, so a call that fails before reading the entry does not hand
    // back the bytes of an earlier member.
    bytes.clear();
    // Lets each step below report its reason and leave in one statement. The caller may pass null
    // when the reason does not matter.
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    const char* name = GetMemberName(index);
    if (!name)
        return fail("no skin member " + std::to_string(index));
    // Only plain files: a pipe or a device would block or never end.
    if (!IsRegularFile(path))
        return fail("not a file: " + path);
    QXZipArchive zip;
    if (!zip.OpenForReading(path))
        return fail(zip.LastError());
    const std::int64_t at = zip.Find(name, true);
    if (at < 0)
        return fail(std::string("the skin file has no ") + name);
    // A packed entry can unpack to far more than the size of the skin file suggests, so ReadEntry
    // is given a limit that suits the kind of member: one for "Skin.inf" and another for the
    // pictures.
    const std::uint64_t limit = index == kSkinInf ? kMaxSkinInfBytes : kMaxBitmapBytes;
    if (!zip.ReadEntry(at, bytes, limit))
        return fail(zip.LastError());
    return true;
}

bool CQXSkinMan::ReadSkinMember(int index, std::string& bytes, const std::string& path) const
{
    // An empty path means the file last given to LoadSkinFile. No error string is passed on, so
    // the caller learns only whether it worked.
    return ExtractMember(path.empty() ? m_skinFile : path, index, bytes);
}

const char* CQXSkinMan::GetMemberName(int index)
{
    // The result is null for an index outside the table, so it must be tested before it is used as
    // a string; ExtractMember turns it into an error.
    return index >= 0 && index < kMemberCount ? kMembers[index] : nullptr;
}

QXColorRef CQXSkinMan::TextToColor(std::string_view text)
{
    // The two names give special values instead of a colour. Text that is neither of them and does
    // not start with '#' falls through to black.
    if (EqualsNoCase(text, "CLR_DEFAULT"))
        return QX_CLR_DEFAULT;
    if (EqualsNoCase(text, "CLR_NONE"))
        return QX_CLR_NONE;
    // "#RRGGBB"; each component takes up to two hex digits, and one that
    // cannot be read ends the reading with 0 for the rest.
    int rgb[3] = {0, 0, 0};
    if (!text.empty() && text.front() == '#') {
        size_t i = 1;
        for (int& c : rgb) {
            int digits = 0;
            // "#1234" gives red 0x12 and green 0x34, and blue finds no digit and stays 0. The
            // digits are taken in pairs from the left, so "#ABC" is read as red 0xAB and green
            // 0x0C, not as a short form with one digit per component.
            while (digits < 2 && i < text.size() && HexDigit(text[i]) >= 0) {
                c = c * 16 + HexDigit(text[i++]);
                ++digits;
            }
            if (digits == 0)
                break;
        }
    }
    return QXRgb(rgb[0], rgb[1], rgb[2]);
}

std::string CQXSkinMan::ColorToText(QXColorRef color)
{
    // The special values have names of their own and must be caught before the split into
    // components, which would print them as an ordinary colour.
    if (color == QX_CLR_DEFAULT)
        return "CLR_DEFAULT";
    if (color == QX_CLR_NONE)
        return "CLR_NONE";
    // Room for '#', six digits and the NUL. With two digits for each component, TextToColor reads
    // the same colour back.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", QXRed(color), QXGreen(color), QXBlue(color));
    return buf;
}

std::vector<QXSkinFileEntry> CQXSkinMan::ListSkinFiles(const std::string& folder)
{
    std::vector<QXSkinFileEntry> out;
    std::error_code ec;
    // Given an error code, the iterator of a folder that cannot be opened is at its end at once,
    // so the result is an empty list and not an exception.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // The length is tested first: it keeps size() - 4 from wrapping around on short names and
        // also drops a file called just ".qsk".
        if (name.size() <= 4 || !EqualsNoCase(name.substr(name.size() - 4), ".qsk") ||
            e.is_directory(ec))
            continue;
        // The shown name ends at the first dot, not at the extension: "DARK.blue.qsk" appears as
        // "Dark". A file name that starts with a dot gives an empty one, hence the test before
        // shown[0] is touched.
        std::string shown = ToLowerAscii(name.substr(0, name.find('.')));
        if (!shown.empty())
            shown[0] = QxToUpper(shown[0]);
        out.push_back({shown, name});
    }
    // A directory is listed in no particular order, so the entries are sorted by the name shown.
    // The file name settles ties, such as "Dark.qsk" and "dark.blue.qsk", which both appear as
    // "Dark", and keeps the order the same from call to call.
    std::sort(out.begin(), out.end(), [](const QXSkinFileEntry& a, const QXSkinFileEntry& b) {
        return a.shownName != b.shownName ? a.shownName < b.shownName : a.fileName < b.fileName;
    });
    return out;
}
