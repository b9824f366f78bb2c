#pragma once
// Shortens an address for the first column of the connection list: the
// scheme goes, then leading path parts until the rest fits behind "../".
#include <functional>
#include <string>

// Width of a text in pixels, in the list's font.
using QXTextWidth = std::function<int(const std::string&)>;

// room: pixels of the column's label area; defaultPage: shown when the
// path is cut down to nothing. At most 1039 characters come back.
std::string FitUrlToColumn(const std::string& url, int room, const QXTextWidth& width,
                           const std::string& defaultPage);
