/*
 * Converts the button order between a list of ids and comma-separated text, and edits it by
 * position. Parse filters what it reads against the known commands; Add keeps the same rule that a
 * command appears once while separators may repeat.
 */
#include "dialogs/QXToolbarLayout.h"

#include "platform/QXIniProfile.h"

#include <algorithm>

bool QXToolbarLayout::Parse(const std::string& text, const std::vector<int>& known)
{
    std::vector<int> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        // After the last comma find gives npos, which min turns into the text's length; end + 1
        // then passes it and ends the loop.
        const std::size_t end = std::min(text.find(',', start), text.size());
        int id = 0;
        if (QXIniProfile::ParseInt(text.substr(start, end - start), id) &&
            (id == kSeparator || (std::find(known.begin(), known.end(), id) != known.end() &&
                                  std::find(ids.begin(), ids.end(), id) == ids.end())))
            ids.push_back(id);
        start = end + 1;
    }
    // Separators alone, as in "0,0", are no layout. m_ids is replaced only after this test.
    if (std::none_of(ids.begin(), ids.end(), [](int id) { return id != kSeparator; }))
        return false;
    m_ids = std::move(ids);
    return true;
}

std::string QXToolbarLayout::ToString() const
{
    std::string text;
    for (int id : m_ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

std::vector<int> QXToolbarLayout::Available(const std::vector<int>& known) const
{
    // The separator is offered even when the bar has some, since it may repeat.
    std::vector<int> out{kSeparator};
    for (int id : known)
        if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end())
            out.push_back(id);
    return out;
}

int QXToolbarLayout::Add(int id, int index)
{
    if (id != kSeparator && std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end())
        return -1;
    if (index < 0 || index > static_cast<int>(m_ids.size()))
        index = static_cast<int>(m_ids.size());
    m_ids.insert(m_ids.begin() + index, id);
    return index;
}

bool QXToolbarLayout::Remove(int index)
{
    if (index < 0 || index >= static_cast<int>(m_ids.size()))
        return false;
    m_ids.erase(m_ids.begin() + index);
    return true;
}

int QXToolbarLayout::Move(int index, int by)
{
    const int to = index + by;
    if (index < 0 || index >= static_cast<int>(m_ids.size()) || to < 0 || to >= static_cast<int>(m_ids.size()))
        return -1;
    // This exchanges two buttons, so a step larger than one would not shift those between.
    std::swap(m_ids[static_cast<std::size_t>(index)], m_ids[static_cast<std::size_t>(to)]);
    return to;
}
