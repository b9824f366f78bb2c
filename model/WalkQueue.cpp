#include "model/WalkQueue.h"

#include <algorithm>

namespace {
struct Later {
    const WalkQueue* q;
    bool operator()(const CQXDocNode* a, const CQXDocNode* b) const { return q->Before(b, a); }
};
}  // namespace

bool WalkQueue::Before(const CQXDocNode* a, const CQXDocNode* b) const {
    if (m_levelOrder && a->walkDepth != b->walkDepth) return a->walkDepth < b->walkDepth;
    return a->walkKey < b->walkKey;
}

void WalkQueue::Push(CQXDocNode* node) {
    if (m_head == m_run.size() || !Before(node, m_run.back())) {
        m_run.push_back(node);
        return;
    }
    m_heap.push_back(node);
    std::push_heap(m_heap.begin(), m_heap.end(), Later{this});
}

bool WalkQueue::RunFirst() const {
    if (m_heap.empty()) return true;
    if (m_head == m_run.size()) return false;
    return !Before(m_heap.front(), m_run[m_head]);
}

CQXDocNode* WalkQueue::Front() const {
    if (Empty()) return nullptr;
    return RunFirst() ? m_run[m_head] : m_heap.front();
}

void WalkQueue::PopFront() {
    if (Empty()) return;
    if (!RunFirst()) {
        std::pop_heap(m_heap.begin(), m_heap.end(), Later{this});
        m_heap.pop_back();
        return;
    }
    if (++m_head == m_run.size()) {
        m_run.clear();
        m_head = 0;
    } else if (m_head >= 4096 && m_head * 2 >= m_run.size()) {
        m_run.erase(m_run.begin(), m_run.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void WalkQueue::Clear() {
    std::vector<CQXDocNode*>().swap(m_run);
    std::vector<CQXDocNode*>().swap(m_heap);
    m_head = 0;
}
