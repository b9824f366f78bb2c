/*
 * Places a vertical run of buttons from the first visible index on and derives the scroll values
 * from what fits. The setters only store values, so Recalc must follow them; OnScroll calls it
 * itself when the first index changes.
 */
#include "views/QXButListLayout.h"

#include <algorithm>

void QXButListLayout::SetGeometry(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void QXButListLayout::Recalc(bool pullBack)
{
    for (;;) {
        const int x = (m_left + m_right - m_bw) / 2;
        int y = m_top + m_textHeight / 2;
        bool lastSet = false;
        m_places.assign(static_cast<std::size_t>(std::max(0, m_count)), Place{});
        for (int i = 0; i < m_count; ++i) {
            if (i < m_first)
                continue;
            m_places[static_cast<std::size_t>(i)] = Place{x, y, m_bw, m_bh};
            // With top 0, bottom 100, button height 20 and text height 10, y runs 5, 25, 45, 65,
            // 85. As 85 is past 80, index 4 does not fit and m_last is 3.
            if (!lastSet && y >= m_bottom - m_bh) {
                m_last = i - 1;
                lastSet = true;
            }
            y += m_bh;
        }
        if (!lastSet) {
            if (m_first == 0) {
                m_page = m_count;
                m_scroll = Scroll{0, 0, 0, 0};
                return;
            }
            const int above = m_captionHeight ? m_captionHeight(m_first - 1) : 0;
            // There is room for one more button and its caption, so the layout starts over one
            // index earlier. m_first falls each time, which ends the loop.
            if (pullBack && y + m_bh + above <= m_bottom) {
                --m_first;
                continue;
            }
            m_last = m_count - 1;
        }
        m_page = m_last - m_first + 1;
        m_scroll = Scroll{0, m_count - 1, m_page, m_first};
        return;
    }
}

bool QXButListLayout::OnScroll(Request request, int position)
{
    const int n = m_count, f = m_first, l = m_last, p = m_page;
    int next = f;
    switch (request) {
    case LineUp: if (f > 0) next = f - 1; break;
    case LineDown: if (l < n - 1) next = f + 1; break;
    case PageUp: if (f > 0) next = std::max(f - p, 0); break;
    // The cap n - p stops at a full last page: 10 buttons, page 4 and first 4 give 6, not 8.
    case PageDown: if (l < n - 1) next = std::min(f + p, n - p); break;
    case ThumbPosition: if (position != f) next = std::clamp(position, 0, std::max(0, n - p)); break;
    case Other: break;
    }
    if (next == f)
        return false;
    m_first = next;
    Recalc(false);
    return true;
}
