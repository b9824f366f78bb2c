#pragma once
// Addresses imported from the user's files: a bookmarks file (the HTML
// form browsers export), an Internet shortcut (".url" or a freedesktop
// ".desktop" link), or a local web page.
#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QMenu;
class QWidget;

// Title and address of every web link of a bookmarks file, in file order.
std::vector<std::pair<std::string, std::string>> QXParseBookmarks(std::string_view html);
// The address of a shortcut file ("URL=" line of its [InternetShortcut] or
// [Desktop Entry] section), empty when it has none.
std::string QXParseShortcut(std::string_view text);
// Asks for a source of kind 0 (bookmarks file), 1 (shortcut) or 2 (local
// file) and gives its address; empty when cancelled or nothing was found.
std::string QXImportAddress(int source, QWidget* parent);

// The ">>" import menu: 55518 "Internet Explorer Favorites" (Chromium and
// Chrome), 55519 "Netscape Bookmarks" (Firefox), a separator, 55520 "Local
// Files...". Each action carries its command as data.
constexpr int QX_IMPORT_FAVORITES = 55518;
constexpr int QX_IMPORT_NETSCAPE = 55519;
constexpr int QX_IMPORT_LOCAL = 55520;
void BuildImportMenu(QMenu& menu);
// The two browser items enabled when their bookmarks are found (home: the
// folder searched, the user's home when empty).
void EnableImportMenuItems(QMenu& menu, const QString& home = {});
// Enables the items, shows the menu at the cursor: the chosen command, 0
// when none.
int TrackMenuAtCursor(QWidget* owner, QMenu& menu);
// The Import dialog of each source; on OK the address, else false and the
// address unchanged.
bool ImportFromIEFavorites(QWidget* parent, QString& address, const QString& home = {});
bool ImportFromNetscapeBookmarks(QWidget* parent, QString& address, const QString& home = {});
// An existing local web file chosen in the file dialog; see ImportLocalFile.
bool BrowseLocalWebFile(QWidget* parent, QString& address);
// A chosen file's address: a shortcut (".url", ".desktop") gives the one it
// holds, an exported bookmark file opens the Import dialog on its links,
// any other file is its own full path.
bool ImportLocalFile(const QString& path, QWidget* parent, QString& address);
// Runs the command of the import menu.
bool RunImportCommand(int command, QWidget* parent, QString& address);
