// The document's side of the next-node search: the download-type test, the
// claim, the filtered mark and the images-first preference.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "model/FileTypes.h"
#include "platform/BriefLock.h"

CQXDocNode* CQXDoc::GetNextNodeToDownload() {
    BriefLockGuard<std::recursive_mutex> lock(m_treeLock);
    CQXDocNode* root = m_tree.GetRoot();
    CQXDocNode* start = (m_settings.downloadMethod == 1 || !m_nextNodeCursor) ? root : m_nextNodeCursor;
    int counter = 0;
    CQXDocNode* cursor = nullptr;
    // From the root the search resumes where the last one left the root walk.
    CQXDocNode* found = start == root ? m_tree.FindNextQueuedFromRoot(m_settings.downloadMethod, this, &counter, &cursor)
                        : m_settings.downloadMethod == 0
                            ? m_tree.FindNextQueuedBelow(start, this, &counter, &cursor)
                            : m_tree.FindNextQueuedNode(start, m_settings.downloadMethod, this, &counter, &cursor);
    m_nextNodeCursor = cursor;
    return found;
}

bool CQXDoc::IsPreferredNode(const CQXDocNode* node) const {
    if (!node) return false;
    if (!m_settings.imagesFirst) return true;
    return node->status == QX_STATUS_WAITING && IsImageExtension(GetFileExtension(node->UrlView()));
}

bool CQXDoc::IsNodeForDownloadType(const CQXDocNode* node) const {
    if (!node) return false;
    switch (GetDownloadType()) {
        case 4: return node->GetQueueState() == QX_QUEUE_SELECTED;
        case 8: return node->status == QX_STATUS_ERROR && node->GetQueueState() == QX_QUEUE_SELECTED;
        case 16:
            return node->status == QX_STATUS_ERROR && node->GetQueueState() == QX_QUEUE_SELECTED &&
                   node->GetReason() == QX_REASON_INCOMPLETE;
        default: return node->status == QX_STATUS_WAITING || node->status == QX_STATUS_DUE_AGAIN;
    }
}

bool CQXDoc::ClaimNodeForDownload(CQXDocNode* node) {
    if (!node || !IsNodeForDownloadType(node)) return false;
    // A waiting page that already has links was saved before and its scan
    // cut short: it is scanned again even when it comes back unchanged.
    m_claimWantsRescan = node->status == QX_STATUS_WAITING && node->firstChild != nullptr;
    node->status = QX_STATUS_DOWNLOADING;
    return true;
}

void CQXDoc::MarkFiltered(CQXDocNode* node) {
    if (!node || node->status == QX_STATUS_FILTERED) return;
    node->status = QX_STATUS_FILTERED;
    NotifyNodeChanged(0, node);
    std::lock_guard<std::recursive_mutex> lock(m_filteredCountLock);
    m_filteredCount.fetch_add(1);
}
