#pragma once
// The ribbon's layout as plain data: the application button and its menu,
// the quick access toolbar, the tab row, the categories with their panels
// and elements, the menus the ribbon's buttons open, and the image strips
// the elements take their pictures from. Texts are string ids; commands are
// the frame's command ids. CQXRibbonBar builds its widgets from it.
#include <string>
#include <utility>
#include <vector>

enum class QXRibbonKind { Button, Separator, Label, Edit, Slider, CheckBox, RecentList, BottomButton };
// How a button with a menu opens it: a click on the button, or its arrow
// (a click on the button runs its own command).
enum class QXRibbonMenuOpen { None, Click, Arrow };

struct QXRibbonElement {
    QXRibbonKind kind = QXRibbonKind::Button;
    int command = 0;
    int textId = 0;            // 0: no text
    int small = -1;            // index in the small (16x16) strip, -1 none
    int large = -1;            // index in the large (32x32) strip, -1 none
    bool alwaysLarge = false;  // keeps its large picture when the panel shrinks
    int menu = 0;              // id of the menu the element opens, 0 none
    QXRibbonMenuOpen menuOpen = QXRibbonMenuOpen::None;
    int minimum = 0;           // spin range of an edit, range of a slider
    int maximum = 0;
    int position = 0;          // slider's first position
    int width = 0;             // edit: units; slider, recent list: pixels
    int group = 0;             // elements of one non-zero group share a row
    bool descriptionShown = false;
    int altTextId = 0;         // text while the browser is maximised
    std::vector<QXRibbonElement> items;   // sub-items of a button
};

struct QXRibbonPanel {
    int textId = 0;
    int icon = 0;              // image of the panel-icon strip
    std::string keys;          // key tip
    std::vector<QXRibbonElement> elements;
};

struct QXRibbonCategory {
    int textId = 0;            // "name\nkey tip"
    int smallStrip = 0;
    int largeStrip = 0;
    std::vector<QXRibbonPanel> panels;   // collapse in this order
};

// A menu of commands; kSeparator and kColumnBreak mark breaks.
struct QXRibbonMenu {
    static constexpr int kSeparator = 0;
    static constexpr int kColumnBreak = -1;
    int id = 0;
    std::vector<int> commands;
};

struct QXRibbonTabButton {
    int command = 0;
    int textId = 0;            // 0: picture only
    int menu = 0;
    int tipId = 0;
    int descriptionId = 0;
    int image = -1;            // image of the panel-icon strip
};

struct QXRibbonAppButton {
    int command = 0;
    int image = 0;             // picture resource
    int tipId = 0;
    int descriptionId = 0;
    int size = 0;
    int textId = 0;            // its main category
    int smallStrip = 0;
    int largeStrip = 0;
    std::vector<QXRibbonElement> items;
};

// One picture per index; an empty name leaves the index without a picture.
// A name starting ":/" is one of our resources, any other a theme icon.
struct QXRibbonStrip {
    int id = 0;
    int size = 16;
    std::vector<std::string> icons;
};

class QXRibbonLayout {
public:
    static const QXRibbonLayout& Standard();

    QXRibbonAppButton appButton;
    std::vector<int> quickAccess;
    std::vector<QXRibbonTabButton> tabRow;
    std::vector<QXRibbonCategory> categories;
    std::vector<QXRibbonMenu> menus;
    std::vector<QXRibbonStrip> strips;
    int panelIconStrip = 0;
    int languageMenu = 0;      // refilled at run time from the language files

    const QXRibbonMenu* Menu(int id) const;
    const QXRibbonStrip* Strip(int id) const;
    // Every command the ribbon carries (elements, sub-items, the menus they
    // open, the tab row and the quick access toolbar), each once.
    std::vector<int> CommandIds() const;
    // Every string id the ribbon shows, each once.
    std::vector<int> TextIds() const;
    // Faults of the tables: a picture index outside its strip or on an
    // empty slot, a menu that does not exist, a command twice in a panel, a
    // quick access command that no element carries. Empty when sound.
    std::vector<std::string> Problems() const;

    // "Home\nh" -> ("Home", "h").
    static std::pair<std::string, std::string> SplitNameAndKeys(const std::string& text);
};
