// Walk keys: every node reached from the root carries its depth and a key
// that grows in pre-order, so that two nodes compare in either walk in
// O(1). A node linked by MakeLinked gets a key between its neighbours in
// pre-order; when there is no room, the smallest enclosing key range that
// is sparse enough is spread out again (amortised O(log n)). Every other
// change of shape drops the keys; the next search from the root sets them
// all in one walk.
#include "model/CQXDocTree.h"

#include <cmath>
#include <limits>

namespace {
constexpr std::uint64_t kKeyStep = std::uint64_t{1} << 32;
}  // namespace

void CQXDocTree::AssignWalkKeys() {
    CQXDocNode* root = GetRoot();
    m_keysValid = false;
    m_lastKeyed = nullptr;
    if (!root) return;
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(GetCount(), 0)) + 2;
    const std::uint64_t step = std::min(kKeyStep, std::numeric_limits<std::uint64_t>::max() / (count * 2));
    std::uint64_t key = 0;
    root->walkDepth = 0;
    root->walkKey = 0;
    CQXDocNode* last = root;
    for (CQXDocNode* x = NextPreOrder(root, root); x; x = NextPreOrder(x, root)) {
        x->walkDepth = x->parent ? x->parent->walkDepth + 1 : 0;
        key += step;
        x->walkKey = key;
        last = x;
    }
    m_lastKeyed = last;
    m_keysValid = true;
}

void CQXDocTree::KeyLinkedNode(CQXDocNode* node) {
    if (!m_keysValid) return;
    CQXDocNode* root = GetRoot();
    CQXDocNode* pred = PrevPreOrder(node);
    if (!root || !pred || !node->parent || node->parent->walkDepth < 0 || pred->walkDepth < 0) {
        m_keysValid = false;
        return;
    }
    node->walkDepth = node->parent->walkDepth + 1;
    const std::uint64_t lo = pred->walkKey;
    CQXDocNode* succ = pred == m_lastKeyed ? nullptr : NextPreOrder(node, root);
    if (!succ) {
        m_lastKeyed = node;
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - lo;
        if (room >= 2) {
            node->walkKey = lo + std::min(kKeyStep, room / 2);
            return;
        }
    } else if (succ->walkKey - lo >= 2) {
        node->walkKey = lo + (succ->walkKey - lo) / 2;
        return;
    }
    SpreadKeys(node, pred);
}

void CQXDocTree::SpreadKeys(CQXDocNode* node, CQXDocNode* pred) {
    CQXDocNode* root = GetRoot();
    node->walkKey = pred->walkKey;  // shares pred's key until the spread
    const std::uint64_t key = pred->walkKey;
    CQXDocNode* first = pred;
    CQXDocNode* last = pred;
    std::uint64_t count = 1;
    // Range of 2^bits keys around pred: spread once it holds at most
    // (2/1.3)^bits nodes, so that wider ranges may be denser.
    for (int bits = 1; bits < 64; ++bits) {
        const std::uint64_t width = std::uint64_t{1} << bits;
        const std::uint64_t base = key & ~(width - 1);
        const std::uint64_t top = base + (width - 1);
        for (CQXDocNode* p = PrevPreOrder(first); p && p->walkKey >= base; p = PrevPreOrder(first)) {
            first = p;
            ++count;
        }
        for (CQXDocNode* n = NextPreOrder(last, root); n && n->walkKey <= top; n = NextPreOrder(last, root)) {
            last = n;
            ++count;
        }
        if (static_cast<double>(count) > std::pow(2.0 / 1.3, bits) || count * 2 > width) continue;
        const std::uint64_t step = width / (count + 1);
        std::uint64_t k = base;
        for (CQXDocNode* x = first;; x = NextPreOrder(x, root)) {
            k += step;
            x->walkKey = k;
            if (x == last) break;
        }
        return;
    }
    AssignWalkKeys();
}
