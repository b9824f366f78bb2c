/*
 * Keeps nodes sorted by place in a row of small sorted vectors, so that an edit shifts pointers
 * within one block. A look-up takes two binary searches, first over the last nodes of the blocks,
 * then inside the chosen block. Places are read from the nodes at each comparison, so queued nodes
 * must stay alive. SetWalkKind reorders nothing: call it while the queue is empty or follow it
 * with Assign.
 */
#include "model/WalkQueue.h"

#include <algorithm>
#include <limits>

namespace {
// A full block splits in two halves.
constexpr std::size_t kBlockMax = 512;
}  // namespace

std::size_t WalkQueue::BlockFor(const PlaceKey& place) const {
    // Reading back() relies on no block being empty. With blocks ending at 10, 20 and 30, place 20
    // gives block 1, 25 gives block 2 and 31 gives 3, meaning none.
    const auto it = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                         [&](const Block& b) { return Place(b.back()) < place; });
    return static_cast<std::size_t>(it - m_blocks.begin());
}

std::size_t WalkQueue::PositionIn(std::size_t b, const PlaceKey& place) const {
    const Block& block = m_blocks[b];
    // In a block chosen by BlockFor the last node is not before place, so the result is then a
    // valid index.
    const auto it =
        std::partition_point(block.begin(), block.end(), [&](const CQXDocNode* n) { return Place(n) < place; });
    return static_cast<std::size_t>(it - block.begin());
}

void WalkQueue::Push(CQXDocNode* node) {
    const PlaceKey place = Place(node);
    // Strictly after the last node, so it cannot be queued already. An equal place takes the slow
    // path, which detects the duplicate. A full last block is left full and a new one started,
    // without a split.
    if (m_blocks.empty() || Place(m_blocks.back().back()) < place) {
        if (m_blocks.empty() || m_blocks.back().size() >= kBlockMax) m_blocks.emplace_back();
        m_blocks.back().push_back(node);
        ++m_size;
        return;
    }
    const std::size_t b = BlockFor(place);
    Block& block = m_blocks[b];
    const std::size_t at = PositionIn(b, place);
    // Only the first node at this place is compared, so duplicates are recognised as long as no
    // two nodes share a place.
    if (at < block.size() && block[at] == node) return;
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(at), node);
    ++m_size;
    if (block.size() <= kBlockMax) return;
    // 513 entries split into 256 and 257. The upper half is copied out before the resize drops it,
    // and block must not be used after the insert into m_blocks, which invalidates references.
    Block upper(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
    block.resize(block.size() / 2);
    block.shrink_to_fit();
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
}

void WalkQueue::Assign(std::vector<CQXDocNode*> nodes) {
    Clear();
    const auto before = [&](const CQXDocNode* a, const CQXDocNode* b) { return Before(a, b); };
    // Nodes in pre-order come in level order once grouped by depth, keeping
    // their order within a depth: no sort of a whole tree's nodes.
    if (!std::is_sorted(nodes.begin(), nodes.end(), before)) {
        if (m_levelOrder) GroupByDepth(nodes);
        // Sorting remains the fallback for pre-order, for nodes without a depth, and for input not
        // in key order within a depth.
        if (!m_levelOrder || !std::is_sorted(nodes.begin(), nodes.end(), before))
            std::sort(nodes.begin(), nodes.end(), before);
    }
    // Compares pointers; sorting has brought repeats of a node together.
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    // Half-full blocks leave room for later inserts before a split: 600 nodes make blocks of 256,
    // 256 and 88.
    const std::size_t half = kBlockMax / 2;
    for (std::size_t i = 0; i < nodes.size(); i += half) {
        const auto from = nodes.begin() + static_cast<std::ptrdiff_t>(i);
        m_blocks.emplace_back(from, from + static_cast<std::ptrdiff_t>(std::min(half, nodes.size() - i)));
    }
    m_size = nodes.size();
}

void WalkQueue::GroupByDepth(std::vector<CQXDocNode*>& nodes) {
    std::vector<std::size_t> start;
    for (const CQXDocNode* n : nodes) {
        // Leaves before nodes is touched; a negative depth could not index the counts.
        if (n->walkDepth < 0) return;
        const auto d = static_cast<std::size_t>(n->walkDepth);
        if (d >= start.size()) start.resize(d + 1, 0);
        ++start[d];
    }
    std::size_t at = 0;
    // Turns counts into first positions: 1, 3, 2 becomes 0, 1, 4. The exchange stores the old at
    // before at grows.
    for (std::size_t& s : start) at += std::exchange(s, at);
    std::vector<CQXDocNode*> grouped(nodes.size());
    for (CQXDocNode* n : nodes) grouped[start[static_cast<std::size_t>(n->walkDepth)]++] = n;
    nodes.swap(grouped);
}

CQXDocNode* WalkQueue::Front() const { return m_blocks.empty() ? nullptr : m_blocks.front().front(); }

void WalkQueue::PopFront() {
    if (m_blocks.empty()) return;
    m_blocks.front().erase(m_blocks.front().begin());
    --m_size;
    DropEmpty(0);
}

CQXDocNode* WalkQueue::FirstFrom(std::int32_t depth, std::uint64_t key) const {
    // Depth is zeroed in pre-order to agree with Place, which ignores it there.
    const PlaceKey place{m_levelOrder ? depth : 0, key};
    const std::size_t b = BlockFor(place);
    if (b == m_blocks.size()) return nullptr;
    return m_blocks[b][PositionIn(b, place)];
}

CQXDocNode* WalkQueue::After(const CQXDocNode* node) const {
    const PlaceKey place = Place(node);
    // The next place is key + 1, so node itself need not be queued. The largest key would wrap to
    // 0, so level order goes on at the next depth and pre-order ends.
    if (place.second < std::numeric_limits<std::uint64_t>::max())
        return FirstFrom(static_cast<std::int32_t>(place.first), place.second + 1);
    return m_levelOrder ? FirstFrom(static_cast<std::int32_t>(place.first) + 1, 0) : nullptr;
}

void WalkQueue::Remove(const CQXDocNode* node) {
    const PlaceKey place = Place(node);
    const std::size_t b = BlockFor(place);
    if (b == m_blocks.size()) return;
    Block& block = m_blocks[b];
    const std::size_t at = PositionIn(b, place);
    // Another node at that place means node is not queued, and nothing is removed.
    if (at == block.size() || block[at] != node) return;
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(at));
    --m_size;
    DropEmpty(b);
}

void WalkQueue::DropEmpty(std::size_t b) {
    if (m_blocks[b].empty()) m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(b));
}

void WalkQueue::Clear() {
    // Swapping with a temporary also gives back the blocks' memory.
    std::deque<Block>().swap(m_blocks);
    m_size = 0;
}
