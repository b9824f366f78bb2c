/*
 * Resets, steps or moves the progress position, and tells the caller of each step whether to go
 * on.
 */
#include "dialogs/QXProgressModel.h"

#include <algorithm>

void QXProgressModel::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_pos = lower;
}

int QXProgressModel::Step(long long wParam, long long lParam)
{
    // From 95 with step 10 and upper limit 100, the position stops at 100.
    if (lParam == 0)
        m_pos = std::min(m_upper, m_pos + m_step);
    else if (wParam >= m_lower && wParam <= m_upper)
        m_pos = static_cast<int>(wParam);
    return IsStopped() ? 0 : 1;
}
