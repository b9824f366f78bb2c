#pragma once
// The start-address list of the General page, apart from its widget: at
// most 100 entries, pasted lines, moves, and which list commands apply.
#include <string>
#include <string_view>
#include <vector>

struct QXUrlList {
    static constexpr int kMax = 100;
    static constexpr const char* kLimitMessage = "You can't have more then 100 URLs in the list.";
    std::vector<std::string> entries;

    // At pos (-1: the end); false when the list is full.
    bool Insert(const std::string& text, int pos = -1);
    // One entry per non-empty line ("http://" before lines without a
    // scheme); the number of lines refused because the list was full.
    int Paste(std::string_view text);
    bool MoveUp(int s);
    bool MoveDown(int s);
    // Removes entry s; the entry to select next (-1 for none).
    int Remove(int s);

    struct Commands { bool add, import, edit, remove, up, down, paste; };
    static Commands Enabled(bool listMode, bool running, int count, int selected, bool clipboardText);
};
