/*
 * Moves the program's settings between in-memory records and key/value profiles, one load and save
 * pair per group. Tables of member pointers drive the options, the passwords and the recent-entry
 * lists, so a pair walks the same table and agrees on key names. Loading brings some values into
 * range, and saving reduces flags to 0 or 1. Old scrambled passwords are decoded on load and leave
 * the main profile on the next save. The date and scrambling helpers at the end serve those two
 * steps.
 */
#include "platform/ProgramProfile.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <variant>

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kDesktop = "Desktop";
constexpr const char* kExOptions = "ExOptions";
constexpr const char* kRecent = "Recent File List";
constexpr const char* kInstaller = "Installer_Settings";

using P = QXProgramOptions;
// Int and Flag members are both plain ints, so the type cannot tell them apart; Kind does, and
// saving uses it to write a flag as 0 or 1.
enum class Kind { Int, Flag, Text };
// One row ties a key to the record member that holds it. A new row here is loaded and saved with
// no other change.
struct Field {
    const char* name;
    Kind kind;
    // The alternative held, not kind, decides whether a row is read and written as a number or as
    // text.
    std::variant<int P::*, std::string P::*> member;
};

// Stored fields of "Options" in their order; the passwords, the font, the
// update time and the installer setting are handled apart.
const Field kFields[] = {
    {"FirstRun", Kind::Flag, &P::FirstRun},
    {"UseProxy", Kind::Flag, &P::UseProxy},
    {"ProxyAddress", Kind::Text, &P::ProxyAddress},
    {"ProxyPort", Kind::Int, &P::ProxyPort},
    {"FtpProxyAddress", Kind::Text, &P::FtpProxyAddress},
    {"FtpProxyPort", Kind::Int, &P::FtpProxyPort},
    {"ProxyUserID", Kind::Text, &P::ProxyUserID},
    {"UseCache", Kind::Flag, &P::UseCache},
    {"Redirect", Kind::Flag, &P::Redirect},
    {"AutoLoad", Kind::Flag, &P::AutoLoad},
    {"AutoSave", Kind::Flag, &P::AutoSave},
    {"AutoSaveTime", Kind::Flag, &P::AutoSaveTime},
    {"AutoSaveValue", Kind::Int, &P::AutoSaveValue},
    {"FontHeight", Kind::Int, &P::FontHeight},
    {"FontWeight", Kind::Int, &P::FontWeight},
    {"HideWarnings", Kind::Int, &P::HideWarnings},
    {"Wizards", Kind::Int, &P::Wizards},
    {"RemFind", Kind::Flag, &P::RemFind},
    {"RemURL", Kind::Flag, &P::RemURL},
    {"RemBrowserURL", Kind::Flag, &P::RemBrowserURL},
    {"RemTemplateFileNames", Kind::Flag, &P::RemTemplateFileNames},
    {"UseLngFile", Kind::Flag, &P::UseLngFile},
    {"LngFile", Kind::Text, &P::LngFile},
    {"UseTemplFile", Kind::Flag, &P::UseTemplFile},
    {"TemplFile", Kind::Text, &P::TemplFile},
    {"ConnType", Kind::Int, &P::ConnType},
    {"RasEntry", Kind::Text, &P::RasEntry},
    {"RasUserID", Kind::Text, &P::RasUserID},
    {"AutoDisconn", Kind::Flag, &P::AutoDisconn},
    {"AutoShutdown", Kind::Flag, &P::AutoShutdown},
    {"UseTray", Kind::Flag, &P::UseTray},
    {"ShowWelcome", Kind::Int, &P::ShowWelcome},
    {"ShowFirstPage", Kind::Int, &P::ShowFirstPage},
    {"ShowTips", Kind::Int, &P::ShowTips},
    {"SkinType", Kind::Int, &P::SkinType},
    {"SkinStyle", Kind::Int, &P::SkinStyle},
    {"UseRibbonUI", Kind::Flag, &P::UseRibbonUI},
    {"UseSkinFile", Kind::Flag, &P::UseSkinFile},
    {"SkinFile", Kind::Text, &P::SkinFile},
    {"LastDir", Kind::Text, &P::LastDir},
    {"LastFilesDir", Kind::Text, &P::LastFilesDir},
    {"LastCopyDir", Kind::Text, &P::LastCopyDir},
    {"CheckUpdates", Kind::Int, &P::CheckUpdates},
    {"CheckInterval", Kind::Int, &P::CheckInterval},
    {"BackupProject", Kind::Flag, &P::BackupProject},
    {"MaximizedBrowser", Kind::Flag, &P::MaximizedBrowser},
    {"CopyPrTo", Kind::Int, &P::CopyPrTo},
    {"StorageName", Kind::Text, &P::StorageName},
    {"ReaderDrive", Kind::Text, &P::ReaderDrive},
    {"HandlePopup", Kind::Int, &P::HandlePopup},
    {"BlockJsErrors", Kind::Flag, &P::BlockJsErrors},
    {"CmhCompilerPath", Kind::Text, &P::CmhCompilerPath},
    {"UpdateUrl", Kind::Text, &P::UpdateUrl},
    {"UpdateCaFile", Kind::Text, &P::UpdateCaFile},
};

struct Password {
    const char* name;
    std::string P::*member;
};
const Password kPasswords[] = {{"ProxyPassword", &P::ProxyPassword},
                               {"RasUserPsw", &P::RasUserPsw}};

struct MruList {
    const char* name;
    std::vector<std::string> QXMruLists::*list;
};
// Each name is a key prefix: "Find" gives "FindQuant" for the count and "Find01" to "Find10" for
// the entries. A changed name would leave entries already stored unread.
const MruList kMruLists[] = {{"Find", &QXMruLists::find},
                             {"URL", &QXMruLists::url},
                             {"BrowserURL", &QXMruLists::browserUrl},
                             {"TemplateFile", &QXMruLists::templateFile}};

// Pads the number to two digits: "URL" with 3 gives "URL03", with 10 "URL10".
std::string Numbered(const char* name, int n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%02d", name, n);
    return buf;
}


std::string ConfigHome()
{
    // A relative or empty value is passed over, so the profile's place never depends on the
    // current folder through this variable.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return x;
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.config";
    return "/tmp";
}

} // namespace

std::string GetProfilePath() { return ConfigHome() + "/Brindlecove/Quarrydex_PRO.ini"; }
std::string GetSecretsPath() { return ConfigHome() + "/Brindlecove/Quarrydex_PRO.secrets"; }

void LoadProgramOptions(const QXIniProfile& ini, const QXIniProfile& secrets,
                        QXProgramOptions& o)
{
    for (const Field& f : kFields) {
        // get_if gives null for a text member, which sends the row to the string branch.
        if (auto* m = std::get_if<int P::*>(&f.member))
            o.*(*m) = ini.GetInt(kOptions, f.name, o.*(*m));
        else {
            auto s = std::get<std::string P::*>(f.member);
            o.*s = ini.GetString(kOptions, f.name, o.*s);
        }
    }
    if (o.AutoSaveValue < 1)
        o.AutoSaveValue = 1;
    // Cut to 31 bytes here and again when saving, so a longer name never reaches the profile.
    o.FontName = ini.GetString(kOptions, "FontName", o.FontName).substr(0, 31);
    // Only the low byte counts: a stored 300 becomes 44, and -1 becomes 255.
    o.FontScript = ini.GetInt(kOptions, "FontScript", o.FontScript) & 0xFF;
    // Unlike the other options, a missing or unreadable date does not keep the record's value: the
    // empty default parses to 0.
    o.VersionUpdated = ParseVersionDate(ini.GetString(kOptions, "VersionUpdated", ""));
    o.BrowserID = ini.GetInt(kOptions, "BrowserID", o.BrowserID);
    o.ProjectWizardStartDownload =
        ini.GetInt(kInstaller, "ProjectWizardStartDownload", o.ProjectWizardStartDownload);

    // The secrets profile wins whenever it has the key, and the main profile is asked only
    // otherwise. With the key in neither, the record's password stays as it was.
    for (const Password& p : kPasswords) {
        if (secrets.HasKey(kOptions, p.name)) {
            o.*p.member = secrets.GetString(kOptions, p.name, "");
        } else if (ini.HasKey(kOptions, p.name)) {
            std::string text = ini.GetString(kOptions, p.name, "");
            // The scrambler is its own inverse, so the call that would encode also decodes. An
            // empty text stays empty, so the result needs no check.
            ScramblePasswordText(text);
            o.*p.member = text;
        }
    }
}

void SaveProgramOptions(QXIniProfile& ini, QXIniProfile& secrets, const QXProgramOptions& o)
{
    for (const Field& f : kFields) {
        if (auto* m = std::get_if<int P::*>(&f.member)) {
            int v = o.*(*m);
            // A flag holding 5 is stored as 1, while an Int row keeps its value.
            ini.SetInt(kOptions, f.name, f.kind == Kind::Flag ? (v != 0) : v);
        } else {
            ini.SetString(kOptions, f.name, o.*std::get<std::string P::*>(f.member));
        }
    }
    ini.SetString(kOptions, "FontName", o.FontName.substr(0, 31));
    ini.SetInt(kOptions, "FontScript", o.FontScript & 0xFF);
    // Only the day is stored, so the time of day is lost and the next load gives local midnight.
    ini.SetString(kOptions, "VersionUpdated", FormatVersionDate(o.VersionUpdated));
    ini.SetInt(kOptions, "BrowserID", o.BrowserID);
    // Both passwords are written even when empty, and the old key goes in the same pass, so a
    // later load does not fall back to a scrambled copy.
    for (const Password& p : kPasswords) {
        secrets.SetString(kOptions, p.name, o.*p.member);
        ini.RemoveKey(kOptions, p.name);
    }
}

// The default window takes two thirds of the screen, centred: on 1920 x 1080 it is 1280 x 720 with
// left 320, top 180, right 1600 and bottom 900. A screen at most 1024 wide or 800 high starts
// maximised instead.
QXDesktopPlacement LoadDesktopPlacement(const QXIniProfile& ini, const QXScreenMetrics& s)
{
    QXDesktopPlacement d;
    int w = 2 * s.width / 3;
    int h = 2 * s.height / 3;
    d.showState = ini.GetInt(kDesktop, "ShowState", (s.width <= 1024 || s.height <= 800) ? 3 : 1);
    d.left = ini.GetInt(kDesktop, "Left", (s.width - w) / 2);
    d.top = ini.GetInt(kDesktop, "Top", (s.height - h) / 2);
    // Right and bottom default from left and top as read, so these lines must come before the
    // clamping. They are not clamped themselves.
    d.right = ini.GetInt(kDesktop, "Right", d.left + w);
    d.bottom = ini.GetInt(kDesktop, "Bottom", d.top + h);
    // Upper bound first, then the lower bound.
    d.left = std::max(0, std::min(d.left, s.width - 2 * s.captionButtonWidth));
    // Keeps a caption's height on the screen: with height 1080 and caption 30, a stored top of
    // 2000 becomes 1050 and -40 becomes 0. The lower bound comes last, so it wins if the screen is
    // smaller than the caption.
    d.top = std::max(0, std::min(d.top, s.height - s.captionHeight));
    d.splitPos = ini.GetInt(kDesktop, "SplitPos", 200);
    d.showContents = ini.GetInt(kDesktop, "ShowContents", 1);
    d.showToolBar = ini.GetInt(kDesktop, "ShowToolBar", 1);
    d.showStatusBar = ini.GetInt(kDesktop, "ShowStatusBar", 1);
    return d;
}

void SaveDesktopPlacement(QXIniProfile& ini, const QXDesktopPlacement& d)
{
    ini.SetInt(kDesktop, "ShowState", d.showState);
    ini.SetInt(kDesktop, "Left", d.left);
    ini.SetInt(kDesktop, "Top", d.top);
    ini.SetInt(kDesktop, "Right", d.right);
    ini.SetInt(kDesktop, "Bottom", d.bottom);
    ini.SetInt(kDesktop, "SplitPos", d.splitPos);
    ini.SetInt(kDesktop, "ShowContents", d.showContents != 0);
    ini.SetInt(kDesktop, "ShowToolBar", d.showToolBar != 0);
    ini.SetInt(kDesktop, "ShowStatusBar", d.showStatusBar != 0);
}

// Replaces what the lists held: without stored keys they end up empty, whereas the options keep
// their values.
void LoadMruLists(const QXIniProfile& ini, QXMruLists& lists)
{
    for (const MruList& m : kMruLists) {
        auto& list = lists.*m.list;
        list.clear();
        int count = ini.GetInt(kExOptions, std::string(m.name) + "Quant", 0);
        // A stored count of 25 reads ten entries, and a negative one reads none.
        for (int i = 1; i <= std::min(count, kMaxMruEntries); ++i)
            list.push_back(ini.GetString(kExOptions, Numbered(m.name, i), ""));
    }
    lists.recentFiles.clear();
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        std::string f = ini.GetString(kRecent, "File" + std::to_string(i), "");
        // Blank slots are skipped, so File1 and File3 alone load as two neighbouring entries and
        // are saved as File1 and File2.
        if (!f.empty())
            lists.recentFiles.push_back(f);
    }
}

void SaveMruLists(QXIniProfile& ini, const QXMruLists& lists)
{
    for (const MruList& m : kMruLists) {
        const auto& list = lists.*m.list;
        int count = static_cast<int>(std::min<size_t>(list.size(), kMaxMruEntries));
        ini.SetInt(kExOptions, std::string(m.name) + "Quant", count);
        // Keys beyond the count are emptied, so no stale entry survives.
        for (int i = 1; i <= kMaxMruEntries; ++i)
            ini.SetString(kExOptions, Numbered(m.name, i), i <= count ? list[i - 1] : std::string());
    }
    // Clearing the section first keeps a shorter list from leaving old File keys behind.
    ini.RemoveSection(kRecent);
    for (int i = 1; i <= kMaxRecentFiles; ++i)
        if (static_cast<size_t>(i) <= lists.recentFiles.size())
            ini.SetString(kRecent, "File" + std::to_string(i), lists.recentFiles[i - 1]);
}

// With max 3, adding "B" to a, b, c gives B, a, c, so the new spelling replaces the old; adding
// "d" gives d, a, b.
int AddMruEntry(std::vector<std::string>& list, const std::string& text, int max)
{
    // Must come before the trimming: otherwise re-adding an entry to a full list would push out an
    // unrelated one from the end.
    std::erase_if(list, [&](const std::string& e) { return EqualsNoCase(e, text); });
    // Leaves room for the new entry by stopping at max - 1. The empty test ends the loop when max
    // is zero or less.
    while (static_cast<int>(list.size()) >= max && !list.empty())
        list.pop_back();
    list.insert(list.begin(), text);
    return 1;
}

std::string FormatVersionDate(std::int64_t time)
{
    if (time == -1)
        return {};
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm {};
    // The year is tested in local time, so time 0 in a zone behind UTC falls in 1969 and gives an
    // empty text.
    if (!localtime_r(&t, &tm) || tm.tm_year + 1900 < 1970)
        return {};
    char buf[32];
    // tm_mon counts from 0 and tm_year from 1900, so month 2 and year 124 with day 5 print as
    // "03/05/2024".
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return buf;
}

std::int64_t ParseVersionDate(const std::string& text)
{
    size_t a = text.find('/');
    // A missing first slash carries npos over to b, so the one test below covers both slashes. In
    // "03/05/2024" a is 2 and b is 5.
    size_t b = a == std::string::npos ? a : text.find('/', a + 1);
    if (b == std::string::npos)
        return 0;
    int month = 0, day = 0, year = 0;
    if (!QXIniProfile::ParseInt(text.substr(0, a), month) ||
        !QXIniProfile::ParseInt(text.substr(a + 1, b - a - 1), day) ||
        !QXIniProfile::ParseInt(text.substr(b + 1), year))
        return 0;
    if (year < 1970 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // -1 lets mktime work out whether daylight saving applies on that day; a fixed 0 could shift
    // the result by an hour.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // mktime reports failure as -1, which is turned into the 0 used for every other rejected text.
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

// Example: 0x41 has bits 0 and 6 set; bit 0 moves to 5 and bit 6 stays, giving 0x60, and 0x60
// gives 0x41 again.
unsigned char ScrambleByte(unsigned char b)
{
    // Swaps bits 0<->5, 1<->3, 2<->7; bits 4 and 6 stay.
    auto bit = [b](int i) { return (b >> i) & 1; };
    return static_cast<unsigned char>(bit(5) << 0 | bit(3) << 1 | bit(7) << 2 | bit(1) << 3 |
                                      bit(4) << 4 | bit(0) << 5 | bit(6) << 6 | bit(2) << 7);
}

// "AB" becomes 0x48 0x60: each byte is permuted, then placed from the far end. Only a zero byte
// permutes to zero, so a text without NUL keeps its length and comes back unchanged from a second
// call.
bool ScramblePasswordText(std::string& text)
{
    if (text.empty())
        return false;
    // A separate buffer is needed because writing from the far end in place would overwrite bytes
    // not yet read.
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[text.size() - 1 - i] = static_cast<char>(ScrambleByte(static_cast<unsigned char>(text[i])));
    // A scrambled NUL cannot be stored as text: cut there.
    if (auto nul = out.find('\0'); nul != std::string::npos)
        out.resize(nul);
    text = std::move(out);
    return true;
}
