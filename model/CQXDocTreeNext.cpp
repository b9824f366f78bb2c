// The next-node search over the contents tree. The caller holds the
// document's tree lock for the whole search and claim.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "model/FileTypes.h"

#include <algorithm>
#include <atomic>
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

// The end of a walk without a take: the node deferred on the way, claimed.
CQXDocNode* ClaimDeferred(CQXDocNode* deferred, CQXDoc* doc, CQXDocNode** cursorOut) {
    if (!deferred || !doc->ClaimNodeForDownload(deferred)) return nullptr;
    if (IsSelectionType(doc->GetDownloadType()) || deferred->GetQueueState() == QX_QUEUE_INCLUDED)
        deferred->SetQueueState(QX_QUEUE_NONE);
    if (cursorOut) *cursorOut = deferred;
    return deferred;
}

// One more node visited: the walk pauses by the speed setting at its first
// node and before every 1000th further one.
void CountVisit(CQXDoc* doc, int* counter) {
    if (!counter) return;
    if (*counter % 1000 == 0) doc->ThrottleWalkBySpeed();
    ++*counter;
}

// Nodes a search from the cursor walks before it turns to the queue.
std::atomic<int> g_walkBudget{64};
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
        if (doc) CountVisit(doc, counter);
        if (IsNodeTakeable(x, walkKind, doc, &deferred)) {
            if (cursorOut) *cursorOut = deferred ? start : x;
            return x;
        }
    }
    return doc ? ClaimDeferred(deferred, doc, cursorOut) : nullptr;
}

// ---- search from the root over the queues ----

namespace {
// A waiting image file: preferred when images come first.
bool MayBePreferred(const CQXDocNode* x) {
    return x->status == QX_STATUS_WAITING && IsImageExtension(CQXDoc::GetFileExtension(x->UrlView()));
}

// Due and not passed over by a branch download.
bool IsQueued(CQXDoc* doc, CQXDocNode* x) {
    if (!doc->IsNodeForDownloadType(x)) return false;
    return !doc->IsBranchDownload() || CQXDocTree::IsInBranch(x, doc->GetBranchNode());
}
}  // namespace

void CQXDocTree::ResetSearchMarks() {
    m_keysValid = false;
    m_lastKeyed = nullptr;
    if (!m_queuesBuilt) return;
    m_queuesBuilt = false;
    m_due.Clear();
    m_preferred.Clear();
}

void CQXDocTree::NoteNodeDue(CQXDocNode* node) {
    if (node) {
        m_dueNotes.fetch_add(1);
        if (m_dueListener) m_dueListener(m_dueListenerContext);
    }
    if (!node || !m_queuesBuilt || !m_keysValid || node->walkDepth < 0) return;
    m_due.Push(node);
    if (MayBePreferred(node)) m_preferred.Push(node);
}

void CQXDocTree::BuildQueues(CQXDoc* doc) {
    m_due.Clear();
    m_preferred.Clear();
    const int kind = static_cast<int>(m_queueKey & 1u);
    m_due.SetWalkKind(kind);
    m_preferred.SetWalkKind(kind);
    if (!m_keysValid) AssignWalkKeys();
    CQXDocNode* root = GetRoot();
    std::vector<CQXDocNode*> due, preferred;
    for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) {
        if (!IsQueued(doc, x)) continue;
        due.push_back(x);
        if (MayBePreferred(x)) preferred.push_back(x);
    }
    m_due.Assign(std::move(due));
    m_preferred.Assign(std::move(preferred));
    m_queuesBuilt = m_keysValid;
}

bool CQXDocTree::QueuesReady(int walkKind, CQXDoc* doc) {
    const int kind = walkKind != 0 ? 1 : 0;
    const CQXDocNode* branch = doc->IsBranchDownload() ? doc->GetBranchNode() : nullptr;
    const std::uint64_t key = ((branch ? branch->GetId() : 0) * 64) ^
                              (static_cast<std::uint64_t>(doc->GetDownloadType() & 31) << 1) ^
                              static_cast<std::uint64_t>(kind);
    if (key != m_queueKey) {
        ResetSearchMarks();
        m_queueKey = key;
    }
    if (!m_queuesBuilt || !m_keysValid) BuildQueues(doc);
    return m_queuesBuilt;
}

CQXDocNode* CQXDocTree::FindNextQueuedFromRoot(int walkKind, CQXDoc* doc, int* counter, CQXDocNode** cursorOut) {
    CQXDocNode* root = GetRoot();
    if (!root || !doc) return nullptr;
    if (!QueuesReady(walkKind, doc)) return FindNextQueuedNode(root, walkKind, doc, counter, cursorOut);
    auto step = [&] { CountVisit(doc, counter); };
    // The first due node in walk order is taken, or deferred (images
    // first, not an image); nodes no longer due leave the queue.
    CQXDocNode* deferred = nullptr;
    while (CQXDocNode* x = m_due.Front()) {
        step();
        if (IsNodeTakeable(x, walkKind, doc, &deferred)) {
            m_due.PopFront();
            if (cursorOut) *cursorOut = x;
            return x;
        }
        if (deferred == x) break;
        m_due.PopFront();
    }
    if (!deferred) return nullptr;
    // The first preferred node anywhere, else the deferred one.
    while (CQXDocNode* x = m_preferred.Front()) {
        step();
        m_preferred.PopFront();
        if (x != deferred && IsNodeTakeable(x, walkKind, doc, &deferred)) {
            if (cursorOut) *cursorOut = root;
            return x;
        }
    }
    CQXDocNode* claimed = ClaimDeferred(deferred, doc, cursorOut);
    if (claimed) m_due.PopFront();  // still the queue's front
    return claimed;
}

// ---- search from the cursor over the queue ----

void CQXDocTree::SetCursorWalkBudget(int nodes) { g_walkBudget.store(nodes); }

namespace {
// The first node after s's subtree in pre-order; null when none.
CQXDocNode* FirstAfterSubtree(CQXDocNode* s) {
    for (CQXDocNode* a = s; a; a = a->parent)
        if (CQXDocNode* n = a->next) return n;
    return nullptr;
}

// Hands visit the queued nodes below start in level order until it returns
// true, and returns that node (null when none). The nodes of one depth in
// start's subtree hold the keys between start's and that of the first node
// after the subtree. visit may take its node out of the queue.
template <class Visit>
CQXDocNode* ScanBelow(const WalkQueue& queue, const CQXDocNode* start, const CQXDocNode* after, Visit visit) {
    const std::uint64_t lo = start->walkKey;
    std::int32_t depth = start->walkDepth + 1;
    CQXDocNode* x = queue.FirstFrom(depth, lo);
    while (x) {
        if (x->walkDepth != depth || x->walkKey <= lo || (after && x->walkKey >= after->walkKey)) {
            // Past this depth's part of the subtree: on to the next depth present.
            depth = std::max(depth + 1, x->walkDepth);
            x = queue.FirstFrom(depth, lo);
            continue;
        }
        CQXDocNode* next = queue.After(x);
        if (visit(x)) return x;
        x = next;
    }
    return nullptr;
}
}  // namespace

CQXDocNode* CQXDocTree::FindNextQueuedBelow(CQXDocNode* start, CQXDoc* doc, int* counter, CQXDocNode** cursorOut) {
    if (!start || !doc) return nullptr;
    auto step = [&] { CountVisit(doc, counter); };
    CQXDocNode* deferred = nullptr;
    auto taken = [&](CQXDocNode* x) {
        if (cursorOut) *cursorOut = deferred ? start : x;
        return x;
    };
    // A small subtree is walked: most often the page taken last with the
    // links it brought. Past the budget the queue (or, without one, the
    // walk of the tree) takes over from start; what the walk did so far it
    // does again in the same order, to no effect.
    CQXDocNode* walked = start;
    for (int budget = g_walkBudget.load(std::memory_order_relaxed); walked && budget > 0;
         walked = NextLevelOrder(walked, start), --budget) {
        step();
        if (IsNodeTakeable(walked, 0, doc, &deferred)) return taken(walked);
    }
    if (!walked) return ClaimDeferred(deferred, doc, cursorOut);
    // Without walk keys the walk goes on from start, as the search of the tree.
    if (!QueuesReady(0, doc) || start->walkDepth < 0) return FindNextQueuedNode(start, 0, doc, counter, cursorOut);
    if (!deferred && IsNodeTakeable(start, 0, doc, &deferred)) return taken(start);
    const CQXDocNode* after = FirstAfterSubtree(start);
    // No other node below start is due; the first one the walk would take ends it.
    CQXDocNode* took = nullptr;
    if (!deferred)
        ScanBelow(m_due, start, after, [&](CQXDocNode* x) {
            step();
            if (IsNodeTakeable(x, 0, doc, &deferred)) {
                took = x;
                m_due.Remove(x);
                return true;
            }
            if (x != deferred && !doc->IsNodeForDownloadType(x)) m_due.Remove(x);
            return deferred != nullptr;
        });
    if (took) return taken(took);
    // Once a node is deferred only a preferred one can be taken before it.
    if (deferred)
        ScanBelow(m_preferred, start, after, [&](CQXDocNode* x) {
            step();
            if (x != deferred && IsNodeTakeable(x, 0, doc, &deferred)) {
                took = x;
                return true;
            }
            if (!doc->IsNodeForDownloadType(x)) m_preferred.Remove(x);
            return false;
        });
    if (took) return taken(took);
    CQXDocNode* claimed = ClaimDeferred(deferred, doc, cursorOut);
    if (claimed) m_due.Remove(claimed);
    return claimed;
}
