#pragma once
// Nodes waiting for the next-node search, in walk order (level order or
// pre-order by CQXDocNode::walkDepth / walkKey), each node once. Sorted
// blocks of at most a few hundred entries: a node arriving after every
// queued one is appended in O(1), any other insert, removal or look-up by
// position costs a binary search and a move within one block. May hold
// nodes that are no longer due: the search drops them. The keys of queued
// nodes may change only in ways that keep their order.
#include "model/CQXDocNode.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class WalkQueue {
public:
    // 0 level order, else pre-order.
    void SetWalkKind(int kind) { m_levelOrder = kind == 0; }
    // Queues node; nothing changes when it is queued already.
    void Push(CQXDocNode* node);
    // Replaces the contents with nodes, in any order.
    void Assign(std::vector<CQXDocNode*> nodes);
    // The first node in walk order; null when empty.
    CQXDocNode* Front() const;
    void PopFront();
    // The first node at or after the place (depth, key) in walk order (the
    // depth counts in level order only); null when none.
    CQXDocNode* FirstFrom(std::int32_t depth, std::uint64_t key) const;
    // The node after node's place; null when none.
    CQXDocNode* After(const CQXDocNode* node) const;
    // Takes node out when it is queued.
    void Remove(const CQXDocNode* node);
    bool Empty() const { return m_size == 0; }
    std::size_t Size() const { return m_size; }
    void Clear();

private:
    using Block = std::vector<CQXDocNode*>;
    using PlaceKey = std::pair<std::int64_t, std::uint64_t>;

    PlaceKey Place(const CQXDocNode* n) const { return {m_levelOrder ? n->walkDepth : 0, n->walkKey}; }
    // Whether a comes before b in the walk.
    bool Before(const CQXDocNode* a, const CQXDocNode* b) const { return Place(a) < Place(b); }
    // The first block whose last node is not before place; m_blocks.size() when none.
    std::size_t BlockFor(const PlaceKey& place) const;
    // Block b's first position whose node is not before place.
    std::size_t PositionIn(std::size_t b, const PlaceKey& place) const;
    void DropEmpty(std::size_t b);
    // Orders nodes by depth, keeping their order within a depth (nothing
    // changes when a node has no depth).
    static void GroupByDepth(std::vector<CQXDocNode*>& nodes);

    bool m_levelOrder = true;
    std::deque<Block> m_blocks;  // none empty, in walk order
    std::size_t m_size = 0;
};
