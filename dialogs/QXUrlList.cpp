/*
 * Edits the list of start addresses by position and keeps it within kMax entries. Paste feeds each
 * split line through Insert, so the limit is checked in one place; the moves and Remove refuse
 * positions outside the list.
 */
#include "dialogs/QXUrlList.h"

#include "model/CQXDoc.h"

bool QXUrlList::Insert(const std::string& text, int pos)
{
    const int at = pos < 0 ? static_cast<int>(entries.size()) : pos;
    // A position equal to the size appends; one beyond it is refused, as it would leave a gap.
    if (at >= kMax || static_cast<int>(entries.size()) >= kMax || at > static_cast<int>(entries.size()))
        return false;
    entries.insert(entries.begin() + at, text);
    return true;
}

int QXUrlList::Paste(std::string_view text)
{
    int refused = 0;
    // With 98 entries, five pasted addresses add two and return 3.
    for (const std::string& url : CQXDoc::SplitUrlList(text))
        if (!Insert(url))
            ++refused;
    return refused;
}

bool QXUrlList::MoveUp(int s)
{
    if (s <= 0 || s >= static_cast<int>(entries.size()))
        return false;
    std::swap(entries[static_cast<std::size_t>(s)], entries[static_cast<std::size_t>(s - 1)]);
    return true;
}

bool QXUrlList::MoveDown(int s)
{
    if (s < 0 || s + 1 >= static_cast<int>(entries.size()))
        return false;
    std::swap(entries[static_cast<std::size_t>(s)], entries[static_cast<std::size_t>(s + 1)]);
    return true;
}

int QXUrlList::Remove(int s)
{
    if (s < 0 || s >= static_cast<int>(entries.size()))
        return -1;
    entries.erase(entries.begin() + s);
    const int n = static_cast<int>(entries.size());
    // The following entry moves into s and is selected; after the last one goes, the new last is.
    return n == 0 ? -1 : (s < n ? s : n - 1);
}

QXUrlList::Commands QXUrlList::Enabled(bool listMode, bool running, int count, int selected,
                                       bool clipboardText)
{
    if (running || !listMode)
        return {};
    const bool sel = selected >= 0 && selected < count;
    // The values are positional and must keep the order of the members in Commands.
    return {true, true, sel, sel, sel && selected > 0, sel && selected < count - 1, clipboardText};
}
