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
            if (*counter % 1000 == 0) doc->ThrottleWalkBySpeed();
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
    for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) {
        if (!IsQueued(doc, x)) continue;
        m_due.Push(x);
        if (MayBePreferred(x)) m_preferred.Push(x);
    }
    m_queuesBuilt = m_keysValid;
}

CQXDocNode* CQXDocTree::FindNextQueuedFromRoot(int walkKind, CQXDoc* doc, int* counter, CQXDocNode** cursorOut) {
    CQXDocNode* root = GetRoot();
    if (!root || !doc) return nullptr;
    const int kind = walkKind != 0 ? 1 : 0;
    const CQXDocNode* branch = doc->IsBranchDownload() ? doc->GetBranchNode() : nullptr;
    const std::uint64_t key = ((branch ? branch->GetId() : 0) * 64) ^
                              (static_cast<std::uint64_t>(doc->GetDownloadType() & 31) << 1) ^
                              static_cast<std::uint64_t>(kind);
    if (key != m_queueKey) {
        ResetSearchMarks();
        m_queueKey = key;
    }
    if (!m_queuesBuilt || !m_keysValid) {
        BuildQueues(doc);
        if (!m_queuesBuilt) return FindNextQueuedNode(root, walkKind, doc, counter, cursorOut);
    }
    auto step = [&] {
        if (!counter) return;
        if (*counter % 1000 == 0) doc->ThrottleWalkBySpeed();
        ++*counter;
    };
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
    if (!doc->ClaimNodeForDownload(deferred)) return nullptr;
    m_due.PopFront();
    if (IsSelectionType(doc->GetDownloadType()) || deferred->GetQueueState() == QX_QUEUE_INCLUDED)
        deferred->SetQueueState(QX_QUEUE_NONE);
    if (cursorOut) *cursorOut = deferred;
    return deferred;
}
