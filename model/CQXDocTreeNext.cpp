// The next-node search over the contents tree. The caller holds the
// document's tree lock for the whole search and claim.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"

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
