#pragma once
// The hand-over of ready tree changes from the tree thread to the
// user-interface thread. The thread pushes without ever waiting for the UI;
// the UI takes what has come in slices, so a burst of changes during a run
// becomes a few queued calls instead of one per change, and no single call
// holds the event loop long.
#include "panels/QXTreeChange.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

class QXTreeChangeQueue {
public:
    // True when the queue was idle: the caller schedules one Take then.
    bool Push(QXTreeChange&& change);
    // Up to max changes in order. When it leaves the queue empty the queue
    // becomes idle again (the next Push asks for a new call); otherwise
    // *more is set and the caller schedules another Take.
    std::vector<QXTreeChange> Take(std::size_t max, bool* more);
    std::size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::deque<QXTreeChange> m_changes;
    bool m_scheduled = false;
};
