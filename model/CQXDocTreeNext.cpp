// The next-node search over the contents tree. The caller holds the
// document's tree lock for the whole search and claim.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "model/FileTypes.h"

#include <algorithm>
#include <vector>

namespace {
bool IsSelectionType(int type) { return type == 4 || type == 8 || type == 16; }

// Claims x; a queue state of 2 (let in by a rule) is cleared on success.
bool ClaimClearingInclude(CQXDoc* doc, CQXDocNode* x) {
    if (!doc->ClaimNodeForDownload(x)) return false;
    if (x->GetQueueState() == QX_QUEUE_INCLUDED) x->SetQueueState(QX_QUEUE_NONE);
    return true;
}

bool Defer(CQXDocNode* x, CQXDocNode** deferred) {
    if (deferred && !*deferred) *deferred = x;
    return false;
}
}  // namespace

bool CQXDocTree::IsNodeTakeable(CQXDocNode* x, int walkKind, CQXDoc* doc, CQXDocNode** deferred) {
    if (!x || !doc || x->kind == QX_NODE_ROOT || !doc->IsNodeForDownloadType(x)) return false;
    if (IsSelectionType(doc->GetDownloadType())) {
        if (!doc->IsPreferredNode(x)) return Defer(x, deferred);
        if (!doc->ClaimNodeForDownload(x)) return false;
        x->SetQueueState(QX_QUEUE_NONE);
        return true;
    }
    if (!doc->FilterNodeByUrl(x) || !doc->CheckLevelLimit(x)) {
        doc->MarkFiltered(x);
        return false;
    }
    if (walkKind > 1) return false;
    if (doc->GetStartingFolderOnly()) {
        if (x->folderDepth < 0 && x->GetQueueState() != QX_QUEUE_INCLUDED && !doc->IsAlwaysAllowedType(x)) {
            doc->MarkFiltered(x);
            return false;
        }
        if (!doc->IsPreferredNode(x)) return Defer(x, deferred);
        return ClaimClearingInclude(doc, x);
    }
    if (doc->IsBranchDownload()) {
        if (!IsInBranch(x, doc->GetBranchNode())) return false;
        if (!doc->IsPreferredNode(x)) return Defer(x, deferred);
        return ClaimClearingInclude(doc, x);
    }
    if (!doc->IsPreferredNode(x)) return Defer(x, deferred);
    return doc->ClaimNodeForDownload(x);
}

CQXDocNode* CQXDocTree::FindNextQueuedNode(CQXDocNode* start, int walkKind, CQXDoc* doc, int* counter,
                                           CQXDocNode** cursorOut) {
    CQXDocNode* deferred = nullptr;
    if (!start) return nullptr;
    for (CQXDocNode* x = start; x; x = walkKind != 0 ? NextPreOrder(x, start) : NextLevelOrder(x, start)) {
        if (counter && doc) {
            if (*counter % 1000 == 0) doc->ThrottleBySpeed();
            ++*counter;
        }
        if (IsNodeTakeable(x, walkKind, doc, &deferred)) {
            if (cursorOut) *cursorOut = deferred ? start : x;
            return x;
        }
    }
    if (!deferred || !doc || !doc->ClaimNodeForDownload(deferred)) return nullptr;
    if (IsSelectionType(doc->GetDownloadType()) || deferred->GetQueueState() == QX_QUEUE_INCLUDED)
        deferred->SetQueueState(QX_QUEUE_NONE);
    if (cursorOut) *cursorOut = deferred;
    return deferred;
}

// ---- resumed search from the root ----

namespace {
int DepthOf(const CQXDocNode* x, const CQXDocNode** top) {
    int d = 0;
    while (x->parent) {
        x = x->parent;
        ++d;
    }
    *top = x;
    return d;
}

const CQXDocNode* AncestorAt(const CQXDocNode* x, int from, int to) {
    for (; from > to; --from) x = x->parent;
    return x;
}

// x and y share their parent: whether x comes first in the chain. Both
// chains are followed in turn, so the cost is their distance.
bool SiblingBefore(const CQXDocNode* x, const CQXDocNode* y) {
    const CQXDocNode* fx = x->next;
    const CQXDocNode* fy = y->next;
    while (fx || fy) {
        if (fx == y) return true;
        if (fy == x) return false;
        if (fx) fx = fx->next;
        if (fy) fy = fy->next;
    }
    return false;
}

// A waiting image file: preferred when images come first.
bool MayBePreferred(const CQXDocNode* x) {
    return x->status == QX_STATUS_WAITING && IsImageExtension(CQXDoc::GetFileExtension(x->UrlView()));
}

// Due and not passed over by a branch download: such a node holds a mark.
bool HoldsDueMark(CQXDoc* doc, CQXDocNode* x) {
    if (!doc->IsNodeForDownloadType(x)) return false;
    return !doc->IsBranchDownload() || CQXDocTree::IsInBranch(x, doc->GetBranchNode());
}
// NextLevelOrder(x, root) for a tree no deeper than maxDepth: the search
// for the first node of the next level is skipped below the deepest one.
CQXDocNode* NextLevelOrderUpTo(CQXDocNode* x, CQXDocNode* root, int maxDepth) {
    if (x == root) return x->GetFirstChild();
    if (CQXDocNode* n = x->GetNext()) return n;
    int d = 0;
    for (CQXDocNode* a = x->GetParent(); a; a = a->GetParent()) {
        if (a == root) return d + 2 > maxDepth ? nullptr : CQXDocTree::FindNthDescendant(root, d + 2);
        ++d;
        for (CQXDocNode* s = a->GetNext(); s; s = s->GetNext())
            if (CQXDocNode* f = CQXDocTree::FindNthDescendant(s, d)) return f;
    }
    return nullptr;
}
}  // namespace

bool CQXDocTree::IsBeforeInWalk(const CQXDocNode* a, const CQXDocNode* b, int walkKind) {
    if (!a || !b || a == b) return false;
    const CQXDocNode* ta = nullptr;
    const CQXDocNode* tb = nullptr;
    const int da = DepthOf(a, &ta);
    const int db = DepthOf(b, &tb);
    if (ta != tb) return false;
    if (walkKind == 0 && da != db) return da < db;
    const int d = std::min(da, db);
    const CQXDocNode* x = AncestorAt(a, da, d);
    const CQXDocNode* y = AncestorAt(b, db, d);
    if (x == y) return da < db;  // an ancestor comes first in pre-order
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return SiblingBefore(x, y);
}

void CQXDocTree::ResetSearchMarks() {
    m_dueMark = 0;
    m_preferredMark = 0;
    std::vector<CQXDocNode*>().swap(m_dueBefore);
    std::vector<CQXDocNode*>().swap(m_preferredBefore);
    m_lastNotedDue = nullptr;
    m_walkEnd = 0;
    m_maxDepth = -1;
}

namespace {
// Heap order: the node that comes first in the walk on top.
struct WalkLater {
    int kind;
    bool operator()(const CQXDocNode* a, const CQXDocNode* b) const { return CQXDocTree::IsBeforeInWalk(b, a, kind); }
};
}  // namespace

void CQXDocTree::NoteNodeDue(CQXDocNode* node) {
    m_walkEnd = 0;
    if (!node || (m_maxDepth < 0 && m_dueMark == 0 && m_preferredMark == 0)) return;
    const CQXDocNode* top = nullptr;
    const int depth = DepthOf(node, &top);
    if (top != GetRoot()) return;  // not linked into this tree
    if (m_maxDepth >= 0) m_maxDepth = std::max(m_maxDepth, depth);
    if (m_dueMark == 0 && m_preferredMark == 0) return;
    // The next sibling of a node noted after both marks lies after them too.
    if (m_lastNotedDue && node->prev == m_lastNotedDue) {
        m_lastNotedDue = node;
        return;
    }
    const WalkLater later{static_cast<int>(m_markKey & 1u)};
    const bool preferred = MayBePreferred(node);
    bool after = true;
    struct Slot {
        std::uint64_t* mark;
        std::vector<CQXDocNode*>* before;
        bool applies;
    };
    for (const Slot& slot : {Slot{&m_dueMark, &m_dueBefore, true}, Slot{&m_preferredMark, &m_preferredBefore, preferred}}) {
        if (*slot.mark == 0) continue;
        const CQXDocNode* at = FindNodeById(*slot.mark);
        if (!at) {
            ResetSearchMarks();
            return;
        }
        if (node == at || !CQXDocTree::IsBeforeInWalk(node, at, later.kind)) continue;
        after = false;
        if (!slot.applies) continue;
        slot.before->push_back(node);
        std::push_heap(slot.before->begin(), slot.before->end(), later);
    }
    m_lastNotedDue = after ? node : nullptr;
}

CQXDocNode* CQXDocTree::FindNextQueuedFromRoot(int walkKind, CQXDoc* doc, int* counter, CQXDocNode** cursorOut) {
    CQXDocNode* root = GetRoot();
    if (!root || !doc) return nullptr;
    const int kind = walkKind != 0 ? 1 : 0;
    const CQXDocNode* branch = doc->IsBranchDownload() ? doc->GetBranchNode() : nullptr;
    const std::uint64_t key = ((branch ? branch->GetId() : 0) * 64) ^
                              (static_cast<std::uint64_t>(doc->GetDownloadType() & 31) << 1) ^
                              static_cast<std::uint64_t>(kind);
    if (key != m_markKey) {
        ResetSearchMarks();
        m_markKey = key;
    }
    m_lastNotedDue = nullptr;
    if (m_maxDepth < 0) {
        int depth = 0;
        for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) {
            const CQXDocNode* top = nullptr;
            if (!x->firstChild) depth = std::max(depth, DepthOf(x, &top));
        }
        m_maxDepth = depth;
    }
    // The step past the last node can cost a scan of the upper levels:
    // it is remembered until a node is linked in.
    auto next = [&](CQXDocNode* x) -> CQXDocNode* {
        if (m_walkEnd && x->GetId() == m_walkEnd) return nullptr;
        CQXDocNode* n = kind != 0 ? NextPreOrder(x, root) : NextLevelOrderUpTo(x, root, m_maxDepth);
        if (!n) m_walkEnd = x->GetId();
        return n;
    };
    auto step = [&] {
        if (!counter) return;
        if (*counter % 1000 == 0) doc->ThrottleBySpeed();
        ++*counter;
    };
    const WalkLater later{kind};
    CQXDocNode* deferred = nullptr;
    // The first node of the walk that is taken or deferred: first the
    // noted nodes before the mark, in walk order, then the walk on from
    // the mark, which passes only nodes that are not due.
    auto first = [&](std::uint64_t& mark, std::vector<CQXDocNode*>& before, bool preferredPass) -> CQXDocNode* {
        auto pop = [&] {
            std::pop_heap(before.begin(), before.end(), later);
            before.pop_back();
        };
        while (!before.empty()) {
            CQXDocNode* x = before.front();
            step();
            if (x != deferred && IsNodeTakeable(x, walkKind, doc, &deferred)) {
                pop();
                return x;
            }
            if (!preferredPass && deferred == x) return nullptr;  // still due: stays noted
            pop();
        }
        CQXDocNode* from = mark ? FindNodeById(mark) : root;
        if (!from) from = root;
        for (CQXDocNode* x = from; x; x = next(x)) {
            step();
            mark = x->GetId();
            if (x == deferred) continue;
            if (IsNodeTakeable(x, walkKind, doc, &deferred)) return x;
            if (deferred == x) return nullptr;  // the mark stays on it
            if (HoldsDueMark(doc, x) && (!preferredPass || doc->IsPreferredNode(x))) {
                // Due but not taken (a claim refused): noted, the mark moves on.
                before.push_back(x);
                std::push_heap(before.begin(), before.end(), later);
            }
        }
        return nullptr;
    };
    if (CQXDocNode* x = first(m_dueMark, m_dueBefore, false)) {
        if (cursorOut) *cursorOut = x;
        return x;
    }
    if (!deferred) return nullptr;
    // Images first, the first due node is not an image: the first preferred
    // node anywhere, else that node.
    if (CQXDocNode* x = first(m_preferredMark, m_preferredBefore, true)) {
        if (cursorOut) *cursorOut = root;
        return x;
    }
    if (!doc->ClaimNodeForDownload(deferred)) return nullptr;
    if (IsSelectionType(doc->GetDownloadType()) || deferred->GetQueueState() == QX_QUEUE_INCLUDED)
        deferred->SetQueueState(QX_QUEUE_NONE);
    if (cursorOut) *cursorOut = deferred;
    return deferred;
}
