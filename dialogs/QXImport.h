#pragma once
// Addresses imported from the user's files: a bookmarks file (the HTML
// form browsers export), an Internet shortcut (".url" or a freedesktop
// ".desktop" link), or a local web page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

// Title and address of every link of a bookmarks file, in file order.
std::vector<std::pair<std::string, std::string>> QXParseBookmarks(std::string_view html);
// The address of a shortcut file ("URL=" line), empty when it has none.
std::string QXParseShortcut(std::string_view text);
// Asks for a source of kind 0 (bookmarks file), 1 (shortcut) or 2 (local
// file) and gives its address; empty when cancelled or nothing was found.
std::string QXImportAddress(int source, QWidget* parent);
