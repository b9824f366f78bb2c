#pragma once
// Nodes waiting for the next-node search, in walk order (level order or
// pre-order by CQXDocNode::walkDepth / walkKey). Nodes that arrive after
// every queued one are appended to a sorted run in O(1); the others go to
// a heap. May hold nodes that are no longer due: the search drops them.
// The keys of queued nodes may change only in ways that keep their order.
#include "model/CQXDocNode.h"

#include <cstddef>
#include <vector>

class WalkQueue {
public:
    // 0 level order, else pre-order.
    void SetWalkKind(int kind) { m_levelOrder = kind == 0; }
    void Push(CQXDocNode* node);
    // The first node in walk order; null when empty.
    CQXDocNode* Front() const;
    void PopFront();
    bool Empty() const { return m_head == m_run.size() && m_heap.empty(); }
    std::size_t Size() const { return m_run.size() - m_head + m_heap.size(); }
    void Clear();

    // Whether a comes before b in the walk.
    bool Before(const CQXDocNode* a, const CQXDocNode* b) const;

private:
    bool RunFirst() const;

    bool m_levelOrder = true;
    std::vector<CQXDocNode*> m_run;  // sorted, consumed from m_head
    std::size_t m_head = 0;
    std::vector<CQXDocNode*> m_heap;
};
