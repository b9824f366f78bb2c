#pragma once
// The values of the Program Options pages apart from their widgets: the
// record copied into the pages' members and written back at OK, and the
// lists and choice maps the pages show (template files, languages, skins,
// themes, help topics).
#include "platform/AppServices.h"

#include <string>
#include <utility>
#include <vector>

struct QXOptionsForm {
    // The pages' members, loaded from the whole record; OK writes back only
    // the fields the pages own.
    QXProgramOptions v;

    struct Effects {
        bool treeFontChanged = false;
        bool trayChanged = false;
    };
    void Load(const QXProgramOptions& record) { v = record; }
    // Writes the pages' fields into the record. The tree font is taken only
    // when it differs (LogFontsDiffer); the theme fields are not written here.
    Effects Store(QXProgramOptions& record) const;
};

// Face names without case, height, weight or character set.
bool LogFontsDiffer(const QXProgramOptions& a, const QXProgramOptions& b);

// The template combo box's items (the first is selected): the stored file
// in front when the list's first entry differs from it (then only 9 of a
// full list of 10 follow); empty when the list is not remembered.
std::vector<std::string> FillTemplateItems(const std::string& templateFile, bool remember,
                                           const std::vector<std::string>* mru);
// The combo box back into the recent list and the template file member
// (only when the list is remembered).
void ReadTemplateItems(const std::string& editText, const std::vector<std::string>& items, bool remember,
                       std::vector<std::string>* mru, std::string& templateFile);

// A sorted list of files by shown name plus one built-in entry (no file).
struct QXFileChoice {
    struct Item {
        std::string shown;
        std::string file;   // empty for the built-in entry
    };
    std::vector<Item> items;
    int selection = -1;
};
// Shown name: the file name up to its first '.' (lastDot: its last '.'),
// lower case with the first letter upper case.
std::string ShownFileName(const std::string& file, bool lastDot);
// The chosen file is selected when use is on and it is listed, else the
// built-in entry.
QXFileChoice MakeFileChoice(const std::vector<std::string>& files, const std::string& builtIn, bool use,
                            const std::string& chosen, bool lastDot);
// (use, file) of a selection.
std::pair<int, std::string> ReadFileChoice(const QXFileChoice& choice, int selection);

// Theme buttons in their order on the page: Office 2007 Blue, Black,
// Silver, Aqua, Office XP, Office 2003, Visual Studio 2005, Windows 7.
constexpr int kThemeButtonCount = 8;
// The button of a stored theme, -1 for none.
int ThemeButtonOf(int skinType, int skinStyle);
// (SkinType, SkinStyle) of a button, (0, 0) for none.
std::pair<int, int> ThemeChoiceOf(int button);

// Page indexes and the navigation list's order.
enum QXOptionsPageIndex { kOptGeneral = 0, kOptConnection, kOptLanguage, kOptAdvanced, kOptTheme, kOptPro, kOptSkin };
constexpr int kOptPageCount = 7;
// Page index at a navigation position.
int OptionsPageAtPosition(int position);
int OptionsPositionOfPage(int page);
// String id of a page's name.
int OptionsPageNameId(int page);
int OptionsHelpTopic(int page, bool proxyTab);

// Connection type of the radio buttons: 0 broadband, 1 modem, 2 system.
// Without a dial-up service the modem cannot be chosen: a stored modem
// connection shows as broadband.
int ShownConnectionType(int stored, bool dialUpAvailable);
// Index of the entry to select: the last (lastMatch) or first equal without
// case, else 0; -1 for an empty list.
int SelectDialUpEntry(const std::vector<std::string>& entries, const std::string& stored, bool lastMatch);
