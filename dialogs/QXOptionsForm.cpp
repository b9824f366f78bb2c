/*
 * Translates between the stored option values and what the options pages show. Store copies the
 * pages' fields into the record and reports the changes that need more than saving. The other
 * functions mostly come in pairs, one turning a stored value into a list or position and the other
 * turning the user's choice back. The constant tables are indexed by button, navigation position
 * or page index, so their order must agree with the enum and counts in the header.
 */
#include "dialogs/QXOptionsForm.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <array>

QXOptionsForm::Effects QXOptionsForm::Store(QXProgramOptions& r) const
{
    Effects e;
    // Connection
    r.ConnType = v.ConnType;
    r.RasEntry = v.RasEntry;
    r.RasUserID = v.RasUserID;
    r.RasUserPsw = v.RasUserPsw;
    r.UseProxy = v.UseProxy;
    r.ProxyAddress = v.ProxyAddress;
    r.ProxyPort = v.ProxyPort;
    r.FtpProxyAddress = v.FtpProxyAddress;
    r.FtpProxyPort = v.FtpProxyPort;
    r.ProxyUserID = v.ProxyUserID;
    r.ProxyPassword = v.ProxyPassword;
    // General
    r.AutoLoad = v.AutoLoad;
    r.AutoSave = v.AutoSave;
    r.AutoSaveTime = v.AutoSaveTime;
    r.AutoSaveValue = v.AutoSaveValue;
    // Any non-zero value is stored as 1, while the neighbouring fields are copied as they are.
    r.Wizards = v.Wizards ? 1 : 0;
    r.UseTemplFile = v.UseTemplFile;
    r.TemplFile = v.TemplFile;
    r.ShowWelcome = v.ShowWelcome;
    r.ShowFirstPage = v.ShowFirstPage;
    r.CheckUpdates = v.CheckUpdates;
    r.CheckInterval = v.CheckInterval;
    // Language
    r.UseLngFile = v.UseLngFile;
    r.LngFile = v.LngFile;
    // Advanced
    r.AutoDisconn = v.AutoDisconn;
    r.AutoShutdown = v.AutoShutdown;
    // The test needs the old font still in the record, so it comes before the four copies. A face
    // name that differs only in case counts as the same font: the record keeps its spelling and no
    // flag is set.
    if (LogFontsDiffer(v, r)) {
        r.FontName = v.FontName;
        r.FontHeight = v.FontHeight;
        r.FontWeight = v.FontWeight;
        r.FontScript = v.FontScript;
        e.treeFontChanged = true;
    }
    r.RemFind = v.RemFind;
    r.RemURL = v.RemURL;
    r.RemBrowserURL = v.RemBrowserURL;
    r.RemTemplateFileNames = v.RemTemplateFileNames;
    r.UseCache = v.UseCache;
    r.Redirect = v.Redirect;
    // Compared before copying, since afterwards the two values would be equal and the change could
    // not be reported.
    if (r.UseTray != v.UseTray) {
        r.UseTray = v.UseTray;
        e.trayChanged = true;
    }
    r.BackupProject = v.BackupProject;
    // Theme (skin file passed through), Pro Options
    r.UseSkinFile = v.UseSkinFile;
    r.SkinFile = v.SkinFile;
    r.HandlePopup = v.HandlePopup;
    r.BlockJsErrors = v.BlockJsErrors;
    return e;
}

bool LogFontsDiffer(const QXProgramOptions& a, const QXProgramOptions& b)
{
    return !EqualsNoCase(a.FontName, b.FontName) || a.FontHeight != b.FontHeight ||
           a.FontWeight != b.FontWeight || a.FontScript != b.FontScript;
}

std::vector<std::string> FillTemplateItems(const std::string& templateFile, bool remember,
                                           const std::vector<std::string>* mru)
{
    std::vector<std::string> items;
    if (!remember || !mru || mru->empty())
        return items;
    if (mru->front() != templateFile) {
        items.push_back(templateFile);
        // A full list of 10 gives up its last entry, so that the stored file and the other 9 make
        // 10 again. With 4 remembered entries all 4 follow, and the result has 5.
        const std::size_t n = mru->size() == 10 ? 9 : mru->size();
        items.insert(items.end(), mru->begin(), mru->begin() + static_cast<std::ptrdiff_t>(n));
    } else {
        items = *mru;
    }
    return items;
}

void ReadTemplateItems(const std::string& editText, const std::vector<std::string>& items, bool remember,
                       std::vector<std::string>* mru, std::string& templateFile)
{
    if (!remember || !mru)
        return;
    // The recent list is emptied before items is read, so items must be a separate list and not
    // *mru itself.
    mru->clear();
    // With an empty edit text nothing is put in front and templateFile keeps its value.
    if (!editText.empty()) {
        mru->push_back(editText);
        templateFile = editText;
    }
    // The edit text already stands in front, so its equals among the items are skipped without
    // regard to case: text "b" with items "a", "B" gives "b", "a".
    const std::size_t n = std::min<std::size_t>(items.size(), 10);
    for (std::size_t i = 0; i < n; ++i)
        if (!EqualsNoCase(items[i], editText))
            mru->push_back(items[i]);
}

std::string ShownFileName(const std::string& file, bool lastDot)
{
    // Without a dot the search gives npos and substr keeps the whole name. For "a.b.lng" the first
    // dot gives "A", the last dot "A.b". A name that begins with its only dot gives an empty
    // result, hence the test before the first letter is raised.
    const auto dot = lastDot ? file.rfind('.') : file.find('.');
    std::string shown = ToLowerAscii(file.substr(0, dot));
    if (!shown.empty())
        shown[0] = QxToUpper(shown[0]);
    return shown;
}

QXFileChoice MakeFileChoice(const std::vector<std::string>& files, const std::string& builtIn, bool use,
                            const std::string& chosen, bool lastDot)
{
    QXFileChoice c;
    for (const std::string& f : files)
        c.items.push_back({ShownFileName(f, lastDot), f});
    // The empty file name is what marks this entry; the loop after the sort and ReadFileChoice
    // both recognise it by that.
    c.items.push_back({builtIn, {}});
    std::stable_sort(c.items.begin(), c.items.end(), [](const auto& a, const auto& b) {
        return ToLowerAscii(a.shown) < ToLowerAscii(b.shown);
    });
    int builtInIndex = 0;
    // Indexes are taken only after sorting, because the built-in entry can end up anywhere in the
    // list. Of several files equal to the chosen one, the first is selected.
    for (int i = 0; i < static_cast<int>(c.items.size()); ++i) {
        const auto& item = c.items[static_cast<std::size_t>(i)];
        if (item.file.empty())
            builtInIndex = i;
        else if (use && !chosen.empty() && c.selection < 0 && EqualsNoCase(item.file, chosen))
            c.selection = i;
    }
    if (c.selection < 0)
        c.selection = builtInIndex;
    return c;
}

std::pair<int, std::string> ReadFileChoice(const QXFileChoice& choice, int selection)
{
    // An index outside the list gives the same answer as the built-in entry: use off and no file.
    if (selection < 0 || selection >= static_cast<int>(choice.items.size()))
        return {0, {}};
    const std::string& file = choice.items[static_cast<std::size_t>(selection)].file;
    return {file.empty() ? 0 : 1, file};
}

namespace {
// The index is the button and the pair its (type, style). The type 5 themes must stay at buttons 0
// to 3, since ThemeButtonOf searches only these by style: style 2 is found at button 3.
constexpr std::array<std::pair<int, int>, kThemeButtonCount> kThemes = {
    {{5, 0}, {5, 1}, {5, 3}, {5, 2}, {3, 0}, {4, 0}, {2, 0}, {6, 0}}};
// Each page must stand here once, because OptionsPositionOfPage inverts the table by searching it.
// Position 3 holds kOptTheme, which is 4, and looking up page 4 gives position 3 again.
constexpr std::array<int, kOptPageCount> kPageAtPosition = {kOptGeneral,  kOptConnection, kOptLanguage, kOptTheme,
                                                            kOptSkin,     kOptAdvanced,   kOptPro};
// Indexed by page index like kHelpTopics, not by navigation position.
constexpr std::array<int, kOptPageCount> kPageNameIds = {65062, 55496, 65059, 55497, 65202, 55533, 65212};
// The skin page shares the Theme page's topic.
constexpr std::array<int, kOptPageCount> kHelpTopics = {0x30001, 0x30002, 0x30004, 0x30005,
                                                        0x30006, 0x30007, 0x30006};
} // namespace

int ThemeButtonOf(int type, int style)
{
    switch (type) {
    case 1:
    // Types 1 and 3 share button 4, for which ThemeChoiceOf gives (3, 0); type 1 does not survive
    // the round trip.
    case 3: return 4;
    case 2: return 6;
    case 4: return 5;
    case 5:
        for (int b = 0; b < 4; ++b)
            if (kThemes[static_cast<std::size_t>(b)].second == style)
                return b;
        // A type 5 theme with a style not in the table shows as the first button.
        return 0;
    case 6: return 7;
    default: return -1;
    }
}

std::pair<int, int> ThemeChoiceOf(int button)
{
    if (button < 0 || button >= kThemeButtonCount)
        return {0, 0};
    return kThemes[static_cast<std::size_t>(button)];
}

int OptionsPageAtPosition(int position)
{
    return position >= 0 && position < kOptPageCount ? kPageAtPosition[static_cast<std::size_t>(position)] : -1;
}

int OptionsPositionOfPage(int page)
{
    for (int p = 0; p < kOptPageCount; ++p)
        if (kPageAtPosition[static_cast<std::size_t>(p)] == page)
            return p;
    return -1;
}

int OptionsPageNameId(int page)
{
    return page >= 0 && page < kOptPageCount ? kPageNameIds[static_cast<std::size_t>(page)] : 0;
}

int OptionsHelpTopic(int page, bool proxyTab)
{
    // Tested before the table, which has just one topic for the whole connection page.
    if (page == kOptConnection && proxyTab)
        return 0x30003;
    return page >= 0 && page < kOptPageCount ? kHelpTopics[static_cast<std::size_t>(page)] : 0x30000;
}

int ShownConnectionType(int stored, bool dialUpAvailable)
{
    if (stored == 0 || (stored == 1 && !dialUpAvailable))
        return 0;
    // Every stored value other than 0 and 1 shows as 2, negative ones included.
    return stored == 1 ? 1 : 2;
}

int SelectDialUpEntry(const std::vector<std::string>& entries, const std::string& stored, bool lastMatch)
{
    if (entries.empty())
        return -1;
    int found = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (EqualsNoCase(entries[static_cast<std::size_t>(i)], stored)) {
            // With lastMatch the loop runs on and a later match replaces this one: entries "A",
            // "b", "B" and stored "B" give 2, otherwise 1.
            found = i;
            if (!lastMatch)
                break;
        }
    return found < 0 ? 0 : found;
}
