/*
 * Builds the ribbon as plain data and answers questions about it. Small helpers each fill in one
 * sort of element, MakeStandard assembles them, and Standard hands out the single result. The
 * parts refer to each other by number: an element's pictures are indexes into the strips its
 * category names, and its menu is an id that Menu looks up. Building the table does not check
 * these references; Problems does, so run it after every edit of the table. CommandIds and TextIds
 * walk the same structure to collect its ids.
 */
#include "app/QXRibbonLayout.h"

#include "platform/AppServices.h"

#include <algorithm>
#include <set>

namespace {

using K = QXRibbonKind;
using Open = QXRibbonMenuOpen;

// An image index below zero means no picture at that size. The kind stays at the element's
// default, so the other kinds start from Of instead.
QXRibbonElement Button(int command, int text, int small, int large, bool alwaysLarge = false)
{
    QXRibbonElement e;
    e.command = command;
    e.textId = text;
    e.small = small;
    e.large = large;
    e.alwaysLarge = alwaysLarge;
    return e;
}

// The menu is the id of an entry in the layout's menus; Problems reports an id that has none,
// except 0, which stands for no menu.
QXRibbonElement MenuButton(int command, int text, int small, int large, int menu, Open open,
                           bool alwaysLarge)
{
    QXRibbonElement e = Button(command, text, small, large, alwaysLarge);
    e.menu = menu;
    e.menuOpen = open;
    return e;
}

// One index serves both sizes, so this fits only where the small and the large strip hold the same
// pictures in the same order, as the main menu's do.
QXRibbonElement Described(int command, int text, int image)
{
    QXRibbonElement e = Button(command, text, image, image);
    e.descriptionShown = true;
    return e;
}

// A command or text of 0 means none: AddOnce leaves it out of the id lists, and Problems lets it
// repeat.
QXRibbonElement Of(K kind, int command = 0, int text = 0)
{
    QXRibbonElement e;
    e.kind = kind;
    e.command = command;
    e.textId = text;
    return e;
}

// A non-zero group ties an edit to a check box: 32931 and 32932 share group 1 in MakeStandard,
// 32933 and 32934 group 2. The minimum may equal the maximum but not exceed it.
QXRibbonElement Edit(int command, int text, int minimum, int maximum, int group = 0)
{
    QXRibbonElement e = Of(K::Edit, command, text);
    e.minimum = minimum;
    e.maximum = maximum;
    e.width = 40;
    e.group = group;
    return e;
}

QXRibbonElement Check(int command, int text, int group = 0)
{
    QXRibbonElement e = Of(K::CheckBox, command, text);
    e.group = group;
    return e;
}

// Keep position between the two ends; Problems compares only minimum with maximum.
QXRibbonElement Slider(int command, int width, int minimum, int maximum, int position)
{
    QXRibbonElement e = Of(K::Slider, command);
    e.width = width;
    e.minimum = minimum;
    e.maximum = maximum;
    e.position = position;
    return e;
}

// The pictures of the strips; small and large strips of a category show the
// same pictures at their two sizes.
const std::vector<std::string> kHomeIcons = {
    "document-new", "document-open", "document-send", "edit-delete", "document-properties",
    ":/qx/icons/start-download.svg", ":/qx/icons/stop-download.svg",
    ":/qx/icons/pause-download.svg", "document-print-preview", "folder", "edit-find",
    "document-properties", "preferences-system", "x-office-calendar",
    ":/qx/icons/convert-links.svg", "text-x-generic", "help-browser", "",
    "dialog-information", "software-update-available", "", "phone"};
// Elements address pictures by position, so a name inserted in the middle shifts every later one.
// Command 32801 uses index 0 here but 5 in the home list, because both lists carry its picture at
// different places.
const std::vector<std::string> kDownloadIcons = {
    ":/qx/icons/start-download.svg", ":/qx/icons/stop-download.svg",
    ":/qx/icons/pause-download.svg", "document-print-preview"};
const std::vector<std::string> kAdvancedIcons = {
    "edit-paste", "edit-cut", "edit-copy", ":/qx/icons/ribbon-filter.svg", "object-select",
    ":/qx/icons/start-download.svg", "folder-new", "insert-link", "list-remove",
    "view-fullscreen"};
// Fifteen entries, so the valid indexes are 0 to 14; the exit button uses the last.
const std::vector<std::string> kMainMenuIcons = {
    "document-new", "document-open", "document-save", "document-save-as", "document-send",
    "document-print", "window-close", "edit-delete", "document-print", "document-print",
    "folder", "view-list", "document-page-setup", "preferences-system", "application-exit"};
// Shared by the panels, which use 0 and 1, and the tab row, which uses 2.
const std::vector<std::string> kPanelIcons = {
    ":/qx/icons/start-download.svg", ":/qx/icons/ribbon-panel.svg", "help-about"};

QXRibbonLayout MakeStandard()
{
    QXRibbonLayout l;
    l.panelIconStrip = 269;
    l.languageMenu = 283;
    l.strips = {{269, 16, kPanelIcons},     {2020, 45, {":/qx/icons/quarrydex.svg"}},
                {2014, 16, kHomeIcons},     {2007, 32, kHomeIcons},
                {2015, 16, kDownloadIcons}, {2008, 32, kDownloadIcons},
                {2016, 16, kAdvancedIcons}, {2009, 32, kAdvancedIcons},
                {2017, 16, kMainMenuIcons}, {2018, 32, kMainMenuIcons}};

    QXRibbonAppButton& app = l.appButton;
    app.command = 32800;
    app.image = 2020;
    app.tipId = 2000;
    app.descriptionId = 2001;
    app.size = 45;
    app.textId = 2002;
    app.smallStrip = 2017;
    app.largeStrip = 2018;
    QXRibbonElement print = Button(34002, 2008, 5, 5);
    // Nested items take their pictures from the main menu's strips too, since Problems checks them
    // against the same pair as their parent.
    print.items = {Of(K::Label, 0, 2009), Described(32869, 2010, 8), Described(57607, 2011, 9),
                   Described(32795, 2012, 10), Described(32825, 2013, 11),
                   Described(57605, 2014, 12)};
    QXRibbonElement recent = Of(K::RecentList, 0, 2019);
    recent.width = 300;
    QXRibbonElement options = Of(K::BottomButton, 32767, 2017);
    options.small = options.large = 13;
    QXRibbonElement exit = Of(K::BottomButton, 57665, 2018);
    exit.small = exit.large = 14;
    app.items = {Button(57600, 2003, 0, 0), Button(57601, 2004, 1, 1), Button(57603, 2005, 2, 2),
                 Button(57604, 2006, 3, 3), Button(32860, 2007, 4, 4), Of(K::Separator), print,
                 Of(K::Separator), Button(32803, 2015, 6, 6), Button(32823, 2016, 7, 7), recent,
                 options, exit};

    // Each command here must also sit on an element of the main menu or of a panel, or Problems
    // reports it; 34002 is the print entry above.
    l.quickAccess = {57600, 57601, 57603, 34002};
    // The last value is an index into the panel strip, with -1 for no picture. Menu 283 is also
    // named in languageMenu, so the two have to change together.
    l.tabRow = {{65503, 65503, 282, 2054, 2055, -1},
                {65509, 65509, 283, 2056, 2057, -1},
                {57664, 0, 0, 0, 0, 2}};

    // Built ahead of the table because no helper sets the second text.
    QXRibbonElement maximize = Button(32916, 2049, 9, 9);
    maximize.altTextId = 2077;
    // A category lists its text id, small strip, large strip and panels; a panel starts with its
    // text id and its index in the panel strip. The same command may appear in several panels, as
    // 32801 does, but its indexes then follow the strips of the category it is in.
    l.categories = {
        {2020, 2014, 2007,
         {{2021, 1, "zp",
           {Button(57600, 2022, 0, 0, true), Button(57601, 2023, 1, -1), Button(32860, 2026, 2, -1),
            Button(32823, 2025, 3, -1), Button(32799, 2024, 4, 4, true)}},
          {2027, 0, "zd",
           {MenuButton(32801, 2028, 5, 5, 281, Open::Click, true), Button(32797, 2029, 6, -1),
            Button(32837, 2030, 7, -1), Button(32796, 2031, 8, -1)}},
          {2033, 1, "zb",
           {MenuButton(32867, 2034, 9, 9, 2013, Open::Arrow, true), Button(57636, 2035, 10, -1),
            Button(32774, 2036, 11, -1), Button(34022, 2078, 21, 21)}},
          {2037, 1, "zt",
           {Button(32767, 2038, 12, 12, true), Button(32815, 2039, 13, -1),
            Button(32811, 2040, 14, -1), Button(32850, 2041, 15, -1)}},
          {2042, 1, "zh",
           {Button(57667, 2043, 16, -1), Button(32875, 2045, 18, -1),
            Button(32880, 2046, 19, -1)}}}},
        {2066, 2015, 2008,
         {{2027, 0, "zd",
           {MenuButton(32801, 2028, 0, 0, 281, Open::Click, false), Button(32797, 2029, 1, -1),
            Button(32837, 2030, 2, -1), Button(32796, 2031, 3, -1)}},
          {2067, 1, "zs",
           {Edit(32930, 2068, 1, 100), Of(K::Label, 0, 2076), Slider(32942, 180, 1, 10, 10)}},
          {2069, 1, "zl",
           {Check(32931, 2070, 1), Edit(32932, 0, 0, 32000, 1), Check(32933, 2071, 2),
            Edit(32934, 0, 0, 32000, 2)}},
          {2072, 1, "zl",
           {Edit(32935, 2073, 10, 600), Edit(32936, 2074, 0, 100), Edit(32937, 2075, 0, 3600)}}}},
        {2047, 2016, 2009,
         {{2050, 1, "zc",
           {Button(57637, 2051, 0, 0), Button(57635, 2052, 1, -1), Button(57634, 2053, 2, -1)}},
          {2027, 1, "zd",
           {Button(32776, 2059, 3, 3), Button(32777, 2060, 4, -1), Button(32841, 2061, 5, -1)}},
          {2062, 1, "zt",
           {Button(32775, 2063, 6, -1), Button(32772, 2064, 7, -1), Button(32773, 2065, 8, -1)}},
          {2048, 1, "zv",
           {maximize, Check(34010, 65261), Check(34011, 55467), Check(34012, 55498)}}}},
    };

    // These stand among the commands of a menu, and CommandIds passes them on like commands. They
    // stay out of its result only as long as their values are not positive.
    constexpr int S = QXRibbonMenu::kSeparator;
    constexpr int C = QXRibbonMenu::kColumnBreak;
    l.menus = {{281, {32885, 32887, 32889, 32891, 32893}},
               {2013, {32894, C, 32895, 32896, 32897, 32898, 32899}},
               {282, {32900, 32901, 32902, 32903, 32904, 32905, 32906, 32907, S, 32910}},
               {283, {32918}}};
    return l;
}

// Keeps the order of first appearance: the vector holds the result and the set only answers
// whether an id was there. Adding 5, 0, 7, 5 leaves 5, 7.
void AddOnce(std::vector<int>& ids, std::set<int>& seen, int id)
{
    if (id > 0 && seen.insert(id).second)
        ids.push_back(id);
}

// Visits an element before its nested items, to any depth, and ends where items is empty.
template <typename Fn>
void ForEachElement(const std::vector<QXRibbonElement>& elements, const Fn& fn)
{
    for (const QXRibbonElement& e : elements) {
        fn(e);
        ForEachElement(e.items, fn);
    }
}

} // namespace

const QXRibbonLayout& QXRibbonLayout::Standard()
{
    // Built on the first call, with other threads waiting until it is done. Do not call this from
    // the initialiser of a global elsewhere: the icon lists are globals of this file and may not
    // exist yet.
    static const QXRibbonLayout layout = MakeStandard();
    return layout;
}

// The first match wins. The pointer leads into the layout's own vector, so it holds only while
// that vector is unchanged; null means the id is unknown.
const QXRibbonMenu* QXRibbonLayout::Menu(int id) const
{
    for (const QXRibbonMenu& m : menus)
        if (m.id == id)
            return &m;
    return nullptr;
}

const QXRibbonStrip* QXRibbonLayout::Strip(int id) const
{
    for (const QXRibbonStrip& s : strips)
        if (s.id == id)
            return &s;
    return nullptr;
}

std::vector<int> QXRibbonLayout::CommandIds() const
{
    std::vector<int> ids;
    std::set<int> seen;
    // Puts a menu's commands right behind the command that opens it: 32801 with menu 281 gives
    // 32801, 32885, 32887 and so on.
    auto withMenu = [&](int command, int menu) {
        AddOnce(ids, seen, command);
        if (const QXRibbonMenu* m = Menu(menu))
            for (int c : m->commands)
                AddOnce(ids, seen, c);
    };
    AddOnce(ids, seen, appButton.command);
    ForEachElement(appButton.items, [&](const QXRibbonElement& e) { withMenu(e.command, e.menu); });
    for (int c : quickAccess)
        AddOnce(ids, seen, c);
    for (const QXRibbonTabButton& b : tabRow)
        withMenu(b.command, b.menu);
    for (const QXRibbonCategory& c : categories)
        for (const QXRibbonPanel& p : c.panels)
            ForEachElement(p.elements, [&](const QXRibbonElement& e) { withMenu(e.command, e.menu); });
    return ids;
}

// Menus hold bare command ids, so the texts of their entries are not in this list.
std::vector<int> QXRibbonLayout::TextIds() const
{
    std::vector<int> ids;
    std::set<int> seen;
    auto element = [&](const QXRibbonElement& e) {
        AddOnce(ids, seen, e.textId);
        AddOnce(ids, seen, e.altTextId);
    };
    for (int id : {appButton.tipId, appButton.descriptionId, appButton.textId})
        AddOnce(ids, seen, id);
    ForEachElement(appButton.items, element);
    for (const QXRibbonTabButton& b : tabRow)
        for (int id : {b.textId, b.tipId, b.descriptionId})
            AddOnce(ids, seen, id);
    for (const QXRibbonCategory& c : categories) {
        AddOnce(ids, seen, c.textId);
        for (const QXRibbonPanel& p : c.panels) {
            AddOnce(ids, seen, p.textId);
            ForEachElement(p.elements, element);
        }
    }
    return ids;
}

// Collects every finding instead of stopping at the first; an empty result means that these checks
// found nothing.
std::vector<std::string> QXRibbonLayout::Problems() const
{
    std::vector<std::string> out;
    // The order of the tests matters: the strip must exist and the index lie inside it before the
    // name is read. The home list has 22 names, so 21 passes the range test and 22 is reported as
    // outside.
    auto picture = [&](int strip, int index, const std::string& where) {
        if (index < 0)
            return;
        const QXRibbonStrip* s = Strip(strip);
        if (!s)
            out.push_back(where + ": no strip " + std::to_string(strip));
        else if (index >= static_cast<int>(s->icons.size()))
            out.push_back(where + ": image " + std::to_string(index) + " outside strip " +
                          std::to_string(strip));
        else if (s->icons[static_cast<size_t>(index)].empty())
            out.push_back(where + ": image " + std::to_string(index) + " of strip " +
                          std::to_string(strip) + " is empty");
    };
    auto menu = [&](int id, const std::string& where) {
        if (id != 0 && !Menu(id))
            out.push_back(where + ": no menu " + std::to_string(id));
    };
    auto elements = [&](const std::vector<QXRibbonElement>& list, int small, int large,
                        const std::string& where) {
        // Starts afresh for each list, so a command may repeat across panels but not within one
        // panel or its nested items.
        std::set<int> seen;
        ForEachElement(list, [&](const QXRibbonElement& e) {
            const std::string at = where + " command " + std::to_string(e.command);
            picture(small, e.small, at);
            picture(large, e.large, at);
            menu(e.menu, at);
            if (e.command > 0 && !seen.insert(e.command).second)
                out.push_back(at + " appears twice");
            if ((e.kind == K::Edit || e.kind == K::Slider) && e.minimum > e.maximum)
                out.push_back(at + ": empty range");
        });
    };
    // The button's image is the id of a whole strip, not an index, so its first picture is the one
    // tested.
    picture(appButton.image, 0, "application button");
    elements(appButton.items, appButton.smallStrip, appButton.largeStrip, "main menu");
    for (const QXRibbonTabButton& b : tabRow) {
        picture(panelIconStrip, b.image, "tab row command " + std::to_string(b.command));
        menu(b.menu, "tab row command " + std::to_string(b.command));
    }
    // Gathers only commands that sit on elements. One that appears just in a menu or in the tab
    // row does not count for the quick access test below.
    std::set<int> carried;
    ForEachElement(appButton.items, [&](const QXRibbonElement& e) { carried.insert(e.command); });
    for (const QXRibbonCategory& c : categories) {
        for (const QXRibbonPanel& p : c.panels) {
            const std::string where = "panel " + std::to_string(p.textId) + " of category " +
                                      std::to_string(c.textId);
            picture(panelIconStrip, p.icon, where);
            elements(p.elements, c.smallStrip, c.largeStrip, where);
            ForEachElement(p.elements, [&](const QXRibbonElement& e) { carried.insert(e.command); });
        }
    }
    for (int c : quickAccess)
        if (!carried.count(c))
            out.push_back("quick access command " + std::to_string(c) + " is on no element");
    return out;
}

// Splits at the first line break, and later ones stay in the second part: "Save\nCtrl+S" gives
// "Save" and "Ctrl+S". Text without a break is all name, and a break at the very end gives empty
// keys, since substr accepts a start equal to the length.
std::pair<std::string, std::string> QXRibbonLayout::SplitNameAndKeys(const std::string& text)
{
    const auto nl = text.find('\n');
    if (nl == std::string::npos)
        return {text, std::string()};
    return {text.substr(0, nl), text.substr(nl + 1)};
}
