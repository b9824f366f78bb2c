/*
 * Keeps changes in order behind one mutex; m_scheduled tells whether a Take is already due, so of
 * several Push calls just the first asks for one.
 */
#include "panels/QXTreeChangeQueue.h"

#include <algorithm>

bool QXTreeChangeQueue::Push(QXTreeChange&& change)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_changes.push_back(std::move(change));
    if (m_scheduled)
        return false;
    m_scheduled = true;
    return true;
}

std::vector<QXTreeChange> QXTreeChangeQueue::Take(std::size_t max, bool* more)
{
    std::vector<QXTreeChange> out;
    std::lock_guard<std::mutex> lock(m_lock);
    const std::size_t n = std::min(max, m_changes.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(std::move(m_changes.front()));
        m_changes.pop_front();
    }
    *more = !m_changes.empty();
    // Set under the lock that guards the emptiness test, so no Push slips between them.
    m_scheduled = *more;
    return out;
}

std::size_t QXTreeChangeQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes.size();
}
