// The worker threads of a pool: take the next due node, fetch it, record
// the result, hand the saved file to the extractor, check the limits.
#include "engine/CQXInet.h"
#include "engine/DownloadRun.h"
#include "engine/QXDocInetDocument.h"
#include "extract/CQXParser.h"
#include "extract/QXPageCharset.h"
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "platform/AppServices.h"
#include "platform/BriefLock.h"
#include "platform/ThreadPriority.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <thread>

namespace {

// Every worker takes the tree lock many times a page, each for a moment.
using TreeGuard = BriefLockGuard<std::recursive_mutex>;

bool IsSelectionType(int type) { return type == 4 || type == 8 || type == 16; }

void BlankRow(CQXDoc* doc, int index) {
    doc->SendDownloadStatus(QXDS_MASK_ROW, {}, {}, {}, {}, {}, index, 0, 0, true);
}

void SendRunCounters(CQXDoc* doc) {
    doc->SendDownloadStatus(QXDS_MASK_COUNTERS, {}, {}, {}, std::to_string(doc->GetDownloadedCount()),
                            FormatRunByteSize(static_cast<std::uint64_t>(doc->GetDownloadedBytes()), false),
                            QXDS_NO_ROW, 0, 0, true, std::to_string(doc->GetTotalLinkCount()), 0,
                            std::to_string(doc->GetFilteredCount()), std::to_string(doc->GetErrorCount()),
                            FormatRunByteSize(static_cast<std::uint64_t>(doc->GetRunTotalSize()), false));
}

std::int64_t NowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void LeaveWorker(CQXDoc* doc, int index, CQXInet& inet, bool first) {
    BlankRow(doc, index);
    doc->m_workerIdle[static_cast<size_t>(index)].store(0);
    inet.Close(first);
    doc->m_workerActive[static_cast<size_t>(index)].store(0);
    if (!first) doc->WakeFirstWorker();
}

}  // namespace

int DownloadWorkerThreadProc(QXWorkerParam* param) {
    if (!param) return 0;
    MarkBackgroundThread();
    CQXDoc* doc = param->doc;
    const size_t slot = static_cast<size_t>(param->index);
    // Created suspended: wait for the controller's release (or Stop, or the
    // end of the pool's work, which needs this worker no more).
    doc->WaitForRelease(slot, param->first != 0);
    if (!doc->m_workerReleased[slot].load() && !param->first) {
        doc->m_workerIdle[slot].store(0);
        doc->m_workerActive[slot].store(0);
        delete param;
        return 1;
    }
    try {
        DownloadWorker(doc, param->index, param->first != 0, param->startAddress);
    } catch (const std::exception&) {
        OnDownloadWorkerFailed(0, param);
    } catch (...) {
        OnDownloadWorkerFailed(0, param);
    }
    delete param;
    return 1;
}

void OnDownloadWorkerFailed(int code, QXWorkerParam* param) {
    CQXDoc* doc = param->doc;
    doc->LogInternalError(code);
    BlankRow(doc, param->index);
    doc->m_workerIdle[static_cast<size_t>(param->index)].store(0);
    if (param->first) doc->ClearWorkRemains();
    doc->m_workerActive[static_cast<size_t>(param->index)].store(0);
    if (!param->first) doc->WakeFirstWorker();
}

CQXDocNode* CQXDoc::TakeNextNode(int slot, std::string& url, bool* rescan) {
    CQXDocNode* node = nullptr;
    {
        TreeGuard g(m_treeLock);
        const bool fromCursor = m_settings.downloadMethod != 1 && m_nextNodeCursor != nullptr;
        node = GetNextNodeToDownload();
        // The cursor bounds the walk to its subtree; due nodes elsewhere are
        // only seen from the root.
        if (!node && fromCursor) node = GetNextNodeToDownload();
        if (rescan) *rescan = node && m_claimWantsRescan;
        if (node) {
            url = node->GetUrl();
            if (slot >= 0 && slot < kMaxWorkers) m_workerIdle[static_cast<size_t>(slot)].store(0);
        }
    }
    // The walk's pause, now that the lock is free (the first worker's start
    // address check calls this under its own hold, once per run).
    ServeThrottlePause();
    return node;
}

bool CQXDoc::StartMissingWorkers() {
    const int n = std::min(GetConnectionCount(), kMaxWorkers);
    for (int k = 1; k < n; ++k) {
        const size_t s = static_cast<size_t>(k);
        if (m_workerActive[s].load()) continue;
        // Only worker 0 refills slots, so an ended thread is joined here.
        if (m_workerThreads[s].joinable()) m_workerThreads[s].join();
        auto* param = new (std::nothrow) QXWorkerParam{this, k, 0, nullptr};
        if (!param) return false;
        m_workerReleased[s].store(1);
        m_workerIdle[s].store(0);
        m_workerActive[s].store(1);
        try {
            m_workerThreads[s] = std::thread(DownloadWorkerThreadProc, param);
        } catch (...) {
            m_workerActive[s].store(0);
            delete param;
            return false;
        }
    }
    return true;
}

bool CQXDoc::HasRunningWorker(bool includeFirst) const {
    const int n = std::min(GetConnectionCount(), kMaxWorkers);
    for (int k = includeFirst ? 0 : 1; k < n; ++k) {
        const size_t s = static_cast<size_t>(k);
        // A worker still waiting for its release has taken no work.
        if (m_workerActive[s].load() && m_workerReleased[s].load() && !m_workerIdle[s].load()) return true;
    }
    return false;
}

void CQXDoc::WaitForDueNode(std::uint64_t seenNotes, int ms, bool first) {
    std::unique_lock<std::mutex> hold(m_idleLock);
    m_idleWaiters.fetch_add(1);
    if (first) m_firstWaiting.store(1);
    m_idleWake.wait_for(hold, std::chrono::milliseconds(ms), [&] {
        return IsStopping() || !IsWorkRemaining() || m_tree.DueNotes() != seenNotes ||
               (first && !HasRunningWorker(false));
    });
    if (first) m_firstWaiting.store(0);
    m_idleWaiters.fetch_sub(1);
}

void CQXDoc::WaitRequestDelay(std::int64_t& lastTime, bool& firstDelay) {
    if (firstDelay) {
        lastTime = NowSeconds();
        firstDelay = false;
        return;
    }
    const int pause = GetDownloadPause();
    if (pause <= 0) return;
    const std::int64_t elapsed = NowSeconds() - lastTime;
    if (elapsed >= pause) return;
    SleepUnlessStopping(static_cast<int>((pause - elapsed) * 1000));
}

int CQXDoc::ExtractLinksOrDefer(const std::string& url, const std::string& localPath, int index,
                                CQXParser* parser, CQXDocNode* node, const std::string* received,
                                QXPageRewrite* rewrite) {
    if (GetUseProfessionalParser() != 1) return ExtractLinks(url, localPath, index, parser, node, received, rewrite);
    if (index != 0) {
        PushDeferredLink(QXDeferredLink{url, localPath, node});
        return 1;
    }
    const int result = ExtractLinks(url, localPath, index, parser, node);
    const bool cut = parser->scanCutByStop;
    std::string u, p;
    CQXDocNode* n = nullptr;
    while (!IsStopping() && PopDeferredLink(u, p, n)) {
        parser->scanCutByStop = false;
        ExtractLinks(u, p, index, parser, n);
        if (parser->scanCutByStop) ReturnUnscannedPage(n);
    }
    parser->scanCutByStop = cut;
    return result;
}

// Pages whose scan waited for worker 0 and never ran are fetched again by a
// continue.
void CQXDoc::ClearDeferredLinks() {
    std::string u, p;
    CQXDocNode* n = nullptr;
    while (PopDeferredLink(u, p, n)) ReturnUnscannedPage(n);
}

// A saved page whose links were not all found goes back to waiting, so that
// a continued run fetches and scans it again.
void CQXDoc::ReturnUnscannedPage(CQXDocNode* node) {
    if (!node) return;
    {
        TreeGuard g(m_treeLock);
        if (node->status != QX_STATUS_DOWNLOADED) return;
        node->status = QX_STATUS_WAITING;
    }
    NotifyNodeChanged(0, node);
}

bool CQXDoc::KeepOrDeletePage(CQXDocNode* node, std::uint64_t size) {
    if (!node) return false;
    std::string url;
    bool limited;
    {
        TreeGuard g(m_treeLock);
        if (node->typeGroup != QX_FT_HTML) return true;
        limited = (m_settings.fileTypeMask & QX_FT_HTML) && node->typeEnabled;
        if (limited) url = node->GetUrl();
    }
    // The type lists are searched with the tree free.
    if (limited) {
        const unsigned s = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(size);
        int appliedMax = 0, appliedMin = 0;
        const bool maxOk = CheckSizeLimitsByType(s, url, false, &appliedMax);
        const bool minOk = CheckSizeLimitsByType(s, url, true, &appliedMin);
        int enabled = 0;
        const bool listed = GetFileTypeGroupOf(url, &enabled) != 0;
        if (listed ? (maxOk && minOk) : (IsBelowMaxFileSize(s) && IsAboveMinFileSize(s))) return true;
    }
    std::string path;
    {
        TreeGuard g(m_treeLock);
        if (!node->HasLocalPath()) return true;
        path = node->GetLocalPath();
        node->SetLocalPath({});
    }
    DeleteSavedFile(path);
    return false;
}

bool CQXDoc::KeepOrDeletePreviewPage(CQXDocNode* node) {
    if (!node) return false;
    std::string path;
    {
        TreeGuard g(m_treeLock);
        if (node->typeGroup != QX_FT_HTML) return true;
        if (GetKeepHtmlFiles() || !node->HasLocalPath()) return true;
        path = node->GetLocalPath();
        node->SetLocalPath({});
    }
    DeleteSavedFile(path);
    return false;
}

bool CQXDoc::RetryWithoutTrailingSlash(CQXDocNode* node) {
    if (!node) return false;
    std::string url;
    {
        // Check and change in one hold: another node may take the URL meanwhile.
        TreeGuard g(m_treeLock);
        url = node->GetUrl();
        if (url.empty() || (url.back() != '/' && url.back() != '\\')) return false;
        url.pop_back();
        CQXDocNode* other = FindNodeByUrl(url, true, true, true);
        if (other && other != node) return false;
        SetNodeUrl(node, url);
    }
    std::string path;
    MakeLocalFileName(url, path, false, true);
    TreeGuard g(m_treeLock);
    node->SetLocalPath(path);
    return true;
}

namespace {

struct WorkerState {
    CQXDoc* doc;
    int index;
    bool first;
    CQXInet inet;
    CQXParser parser;
    QXDocInetDocument idoc;
    std::string url;
    CQXDocNode* node = nullptr;
    bool firstPending;
    bool startNodeAdded = false;
    std::string rangeUrl;
    std::int64_t lastTime = 0;
    bool firstDelay = true;
    bool rescan = false;  // the node's earlier scan was cut

    WorkerState(CQXDoc* d, int i, bool f) : doc(d), index(i), first(f), idoc(d), firstPending(f) {}
};

// Scans the file just fetched. A page still held in memory is written once:
// after its scan, rewritten, when the scan reads it from memory; before,
// as received, for scans that read the file. False when it could not be
// saved.
bool ScanAndSave(WorkerState& w, const std::string& localPath) {
    CQXDoc* doc = w.doc;
    CQXInet& inet = w.inet;
    const std::string* received = inet.GetReceivedPage(localPath);
    if (!received || !inet.IsHeldPageUnsaved()) {
        doc->ExtractLinksOrDefer(w.url, localPath, w.index, &w.parser, w.node, received);
        return true;
    }
    bool fromMemory = false;
    if (w.node && doc->GetUseProfessionalParser() != 1) {
        TreeGuard g(doc->m_treeLock);
        fromMemory = CQXParser::ChooseEntry(w.node->typeGroup, w.node->parseHint, localPath).entry ==
                     CQXParser::Entry::Html;
    }
    if (!fromMemory) {
        if (!inet.SaveHeldPage(&w.idoc)) return false;
        doc->ExtractLinksOrDefer(w.url, localPath, w.index, &w.parser, w.node, received);
        return true;
    }
    QXPageRewrite rewrite;
    doc->ExtractLinksOrDefer(w.url, localPath, w.index, &w.parser, w.node, received, &rewrite);
    return inet.SaveHeldPage(&w.idoc, rewrite.changed ? &rewrite.text : nullptr);
}

// The node's fields are written under the tree lock: the searches of the
// other workers read them. False when the file could not be saved.
bool OnSuccess(WorkerState& w, const std::string& localPath, int contentGroup, int pageKind) {
    CQXDoc* doc = w.doc;
    CQXInet& inet = w.inet;
    w.lastTime = NowSeconds();
    const bool preview = doc->IsPreviewMode();
    if (w.firstPending && w.startNodeAdded && w.node) {
        TreeGuard g(doc->m_treeLock);
        int group = GetFileTypeGroupOf(localPath);
        if (group == 0) group = GetBuiltinTypeGroup(w.url);
        if (group == 0 && contentGroup != 0) group = contentGroup;
        w.node->typeGroup = static_cast<std::uint16_t>(group);
        if (group == QX_FT_HTML) w.node->kind = QX_NODE_PAGE;
    }
    w.firstPending = false;
    const std::uint64_t size = inet.GetSize();
    bool hasChild = false;
    int rowType = 0;
    if (w.node) {
        TreeGuard g(doc->m_treeLock);
        w.node->SetLocalPath(localPath);
        if (contentGroup != 0) {
            w.node->typeGroup = static_cast<std::uint16_t>(contentGroup);
            CQXDoc::SetNodeKindForType(contentGroup, w.node);
        }
        w.node->parseHint = static_cast<std::uint16_t>(pageKind);
        w.node->status = (preview && w.node->typeGroup != QX_FT_HTML) ? QX_STATUS_DOWNLOADING : QX_STATUS_DOWNLOADED;
        w.node->size = static_cast<std::int32_t>(size > 0x7FFFFFFFull ? 0x7FFFFFFF : size);
        if (w.node->GetReason() == QX_REASON_INCOMPLETE) w.node->SetReason(0);
        hasChild = w.node->firstChild != nullptr;
        rowType = w.node->typeGroup;
    }
    if (w.node) doc->NotifyNodeChanged(0, w.node);
    w.parser.SetServerCharset(QxCharsetOfContentType(inet.GetContentType()));
    const int kind = inet.GetResultKind();
    w.parser.scanCutByStop = false;
    if (kind == QX_RESULT_BODY && !ScanAndSave(w, localPath)) {
        if (w.node) {
            TreeGuard g(doc->m_treeLock);
            w.node->SetLocalPath({});
        }
        return false;
    }
    if (kind != QX_RESULT_BODY && (kind == QX_RESULT_FROM_CACHE || !w.node || !hasChild || w.rescan)) {
        // The copy of an earlier run, whose links may have been converted.
        w.parser.readsSavedCopy = kind == QX_RESULT_UNCHANGED;
        doc->ExtractLinksOrDefer(w.url, localPath, w.index, &w.parser, w.node, nullptr);
        w.parser.readsSavedCopy = false;
    }
    if (doc->IsPaused()) {
        BlankRow(doc, w.index);
    } else {
        const char* text = kind == QX_RESULT_UNCHANGED ? "Unchanged" : kind == QX_RESULT_FROM_CACHE ? "From cache" : "Done";
        doc->SendDownloadStatus(QXDS_MASK_ROW, w.url, FormatRunByteSize(size, true), text, {}, {}, w.index,
                                static_cast<std::uint32_t>(rowType), 0, true);
    }
    if (!preview) {
        if (doc->KeepOrDeletePage(w.node, size)) {
            doc->IncrementDoneCount();
        } else {
            doc->DecrementFileCounter();
            if (w.node) {
                TreeGuard g(doc->m_treeLock);
                w.node->status = QX_STATUS_DOWNLOADING;
            }
            doc->ForgetSavedTargets();
        }
    } else {
        doc->IncrementDoneCount();
        if (!doc->KeepOrDeletePreviewPage(w.node) && w.node) {
            {
                TreeGuard g(doc->m_treeLock);
                w.node->status = QX_STATUS_DOWNLOADING;
            }
            doc->ForgetSavedTargets();
            doc->NotifyNodeChanged(0, w.node);
        }
    }
    if (w.parser.scanCutByStop) doc->ReturnUnscannedPage(w.node);
    return true;
}

// The report row of the file just handled.
void WriteReportRow(const WorkerState& w, bool failed) {
    QXSystemTime modified{};
    w.inet.GetLastModified(modified);
    const std::uint64_t size = w.inet.GetSize();
    w.doc->WriteReportRow(w.node, w.url, failed, w.inet.GetErrorCode(), w.inet.GetResultKind(), modified,
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu)));
}

void RecordByteCounts(CQXDoc* doc, CQXInet& inet, std::uint64_t expected) {
    if (inet.GetResultKind() != QX_RESULT_BODY) return;
    const std::uint64_t size = inet.GetSize();
    doc->AddNewBytes(static_cast<std::int64_t>(size) - static_cast<std::int64_t>(expected));
    doc->AddTotalSize(size);
}

// A skipped file: filtered out with the skip's reason (fields under the
// tree lock; the frame is told without it).
void MarkNodeFiltered(CQXDoc* doc, CQXDocNode* node, int reason) {
    {
        TreeGuard g(doc->m_treeLock);
        node->SetReason(reason);
        if (node->status == QX_STATUS_FILTERED) return;
        node->status = QX_STATUS_FILTERED;
    }
    doc->NotifyNodeChanged(0, node);
    doc->IncrementFilteredCount();
}

// Returns false when the worker has to leave.
bool OnFailure(WorkerState& w, bool retry, bool stopped, bool incomplete) {
    CQXDoc* doc = w.doc;
    CQXInet& inet = w.inet;
    doc->DecrementFileCounter();
    w.firstPending = false;
    if (retry) {
        if (!w.node) return true;
        bool exhausted;
        {
            TreeGuard g(doc->m_treeLock);
            exhausted = w.node->attempts >= doc->GetRetryCount();
        }
        if (exhausted) {
            {
                TreeGuard g(doc->m_treeLock);
                w.node->status = QX_STATUS_ERROR;
                w.node->SetReason(incomplete ? QX_REASON_INCOMPLETE : inet.GetErrorCode());
            }
            WriteReportRow(w, true);
            if (inet.GetResultKind() == QX_RESULT_SKIPPED) MarkNodeFiltered(doc, w.node, inet.GetSkipReason());
            else doc->IncrementFailedCount();
            doc->NotifyNodeChanged(0, w.node);
            return true;
        }
        int attempts;
        {
            TreeGuard g(doc->m_treeLock);
            attempts = w.node->attempts;
        }
        if (attempts * 2 >= doc->GetRetryCount()) doc->RetryWithoutTrailingSlash(w.node);
        // The node stays claimed (downloading) through the pause, so no
        // other worker takes it before it is queued again.
        doc->SleepUnlessStopping(500);
        TreeGuard g(doc->m_treeLock);
        w.node->status = QX_STATUS_WAITING;
        doc->m_tree.NoteNodeDue(w.node);
        ++w.node->attempts;
        if (IsSelectionType(doc->GetDownloadType())) w.node->SetQueueState(QX_QUEUE_SELECTED);
        if (incomplete) w.node->SetReason(QX_REASON_INCOMPLETE);
        // Continuing was given up: the next try fetches the whole file.
        else if (w.node->GetReason() == QX_REASON_INCOMPLETE) w.node->SetReason(0);
        return true;
    }
    if (w.node) {
        {
            TreeGuard g(doc->m_treeLock);
            if (stopped) {
                if (incomplete) {
                    w.node->status = QX_STATUS_ERROR;
                    w.node->SetReason(QX_REASON_INCOMPLETE);
                } else {
                    w.node->status = QX_STATUS_WAITING;
                    doc->m_tree.NoteNodeDue(w.node);
                }
            } else {
                w.node->status = QX_STATUS_ERROR;
            }
            if (incomplete) w.node->size = static_cast<std::int32_t>(std::min<std::uint64_t>(inet.GetSize(), 0x7FFFFFFF));
        }
        doc->NotifyNodeChanged(0, w.node);
        if (!stopped) {
            WriteReportRow(w, true);
            if (inet.GetResultKind() == QX_RESULT_SKIPPED) {
                MarkNodeFiltered(doc, w.node, inet.GetSkipReason());
            } else {
                {
                    TreeGuard g(doc->m_treeLock);
                    w.node->SetReason(inet.GetErrorCode() != 0 ? inet.GetErrorCode() : inet.GetHttpStatus());
                }
                doc->IncrementFailedCount();
            }
        }
    }
    if (inet.GetHttpStatus() == 404 && doc->GetDeleteOutdated() && w.node) {
        std::string path;
        {
            TreeGuard g(doc->m_treeLock);
            path = w.node->GetLocalPath();
        }
        if (!path.empty() && FileExists(path) && doc->IsInsideDownloadFolder(path)) {
            doc->DeleteSavedFile(path);
            doc->LogMessageWithText(59902, path);
            TreeGuard g(doc->m_treeLock);
            w.node->SetLocalPath({});
        }
    }
    return true;
}

std::string StartAddressOf(const std::string* startAddress) {
    std::string url = startAddress ? *startAddress : std::string();
    TrimString(url);
    if (!url.empty() && !CQXDoc::ContainsUrlScheme(url)) CQXDoc::AddDefaultScheme(url);
    return url;
}

// A continue whose tree has no node for the start address (a run killed
// before its first save) fetches that address as a new run would.
bool HasStartNode(WorkerState& w, const std::string* startAddress) {
    const std::string url = StartAddressOf(startAddress);
    return url.empty() || w.doc->FindNodeByUrl(url, true, true, true) != nullptr;
}

// Finds or adds the start address's node and claims it (downloading) in
// one hold of the tree lock, so that no other worker takes it before its
// fetch. A node another worker already has, or one that is done, leaves
// this worker with nothing: it takes the next due node instead.
void ClaimStartNode(WorkerState& w, const std::string* startAddress) {
    CQXDoc* doc = w.doc;
    const std::string url = StartAddressOf(startAddress);
    w.rangeUrl = url;
    w.url.clear();
    w.node = nullptr;
    std::string localPath;
    if (!url.empty()) {
        std::string u = url;
        doc->MakeLocalFileName(u, localPath, true, true);
    }
    TreeGuard g(doc->m_treeLock);
    CQXDocNode* start = nullptr;
    // The root as the branch is the whole site: its start address's node.
    const bool branch = doc->IsBranchDownload() && doc->GetBranchNode() != doc->m_tree.GetRoot();
    if (branch) {
        start = doc->GetBranchNode();
    } else if (!url.empty()) {
        // Links name the address in one spelling; an earlier run's node may
        // hold it as typed.
        std::string linked = url;
        UnifySentSpellings(linked);
        start = doc->FindNodeByUrl(linked, true, false, true);
        if (!start && linked != url)
            start = doc->FindNodeByUrl(url, true, false, true);
        if (!start) {
            start = w.parser.GetOrAddUrlNode(linked, localPath, doc);
            w.startNodeAdded = start != nullptr;
        }
    }
    if (start && (start->status == QX_STATUS_WAITING || start->status == QX_STATUS_DUE_AGAIN)) {
        start->status = QX_STATUS_DOWNLOADING;
        w.node = start;
        w.url = start->GetUrl();
        return;
    }
    if (!start && !url.empty() && !branch) {
        // No node can hold it (not a followable address, tree full).
        w.url = url;
        return;
    }
    w.firstPending = false;
    w.startNodeAdded = false;
    w.node = doc->TakeNextNode(w.index, w.url, &w.rescan);
}

// Fetches w.url; false when the worker has to leave.
bool FetchOne(WorkerState& w) {
    CQXDoc* doc = w.doc;
    doc->IncrementStartedCount();
    doc->m_workerIdle[static_cast<size_t>(w.index)].store(0);
    bool underHalf = true, isPage = true;
    std::uint64_t expected = 0;
    bool incomplete = false, exhausted = false;
    std::string referer = doc->GetRefererUrl();
    if (w.node) {
        TreeGuard g(doc->m_treeLock);
        underHalf = w.node->attempts * 2 < doc->GetRetryCount();
        isPage = w.node->typeGroup == QX_FT_HTML || w.node->typeGroup == 0;
        expected = static_cast<std::uint32_t>(w.node->size);
        incomplete = w.node->GetReason() == QX_REASON_INCOMPLETE;
        exhausted = w.node->attempts >= doc->GetRetryCount();
        if (!w.firstPending)
            if (CQXDocNode* p = w.node->parent; p && p->kind != QX_NODE_ROOT) referer = p->GetUrl();
    } else {
        exhausted = true;
    }
    if (w.firstPending)
        doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, doc->IsPreviewMode() ? "Scanning..." : "Downloading...", {},
                                {}, QXDS_NO_ROW, 0, 0, true);
    std::string localPath;
    doc->MakeLocalFileName(w.url, localPath, underHalf, isPage);
    doc->WaitRequestDelay(w.lastTime, w.firstDelay);
    bool retry = false, stopped = false;
    int contentGroup = 0, pageKind = 0;
    const bool ok = w.inet.Request(w.url, localPath, w.index, &w.idoc, exhausted, retry, stopped, expected, referer,
                                   contentGroup, &pageKind, 0, w.node, &incomplete);
    if (ok && OnSuccess(w, localPath, contentGroup, pageKind)) {
        RecordByteCounts(doc, w.inet, expected);
        SendRunCounters(doc);
        WriteReportRow(w, false);
        return true;
    }
    // A page that could not be saved fails as a file that could not be
    // opened; a full disk stops the run.
    if (ok) stopped = doc->IsStopping();
    return OnFailure(w, retry, stopped, incomplete);
}

}  // namespace

bool DownloadWorker(CQXDoc* doc, int index, bool first, const std::string* startAddress) {
    WorkerState w(doc, index, first);
    if (!w.inet.OpenSession(&w.idoc, first)) {
        doc->m_workerIdle[static_cast<size_t>(index)].store(0);
        doc->m_workerActive[static_cast<size_t>(index)].store(0);
        return false;
    }
    if (first) {
        const int type = doc->GetDownloadType();
        if (type != 1 && !(type == 2 && !doc->IsBranchDownload() && !HasStartNode(w, startAddress))) {
            w.node = doc->TakeNextNode(index, w.url, &w.rescan);
            if (IsSelectionType(type))
                doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, doc->IsPreviewMode() ? "Scanning..." : "Downloading...",
                                        {}, {}, QXDS_NO_ROW, 0, 0, true);
        } else {
            ClaimStartNode(w, startAddress);
        }
        if (!w.rangeUrl.empty()) w.parser.AddRangeLinks(w.rangeUrl, doc);
    }

    for (;;) {
        if (doc->IsStopping()) break;
        if (doc->IsPaused()) {
            doc->SleepUnlessStopping(500);
        } else {
            if (!w.url.empty()) {
                if (!FetchOne(w)) break;
                w.url.clear();
                w.node = nullptr;
            }
            if (!first && index > std::min(doc->GetConnectionCount(), CQXDoc::kMaxWorkers) - 1) break;
            if (doc->IsPaused()) {
                BlankRow(doc, index);
                doc->SleepUnlessStopping(500);
            }
            const std::uint64_t seen = doc->GetTree()->DueNotes();
            w.node = doc->TakeNextNode(index, w.url, &w.rescan);
            if (!w.node) {
                w.url.clear();
                doc->m_workerIdle[static_cast<size_t>(index)].store(1);
                BlankRow(doc, index);
                if (first) {
                    if (!doc->HasRunningWorker(false)) {
                        doc->ClearWorkRemains();
                        break;
                    }
                    doc->WaitForDueNode(seen, 50, true);
                } else {
                    doc->WakeFirstWorker();
                    if (!doc->IsWorkRemaining()) break;
                    doc->WaitForDueNode(seen, 500);
                }
            }
            if (first) doc->StartMissingWorkers();
        }
        if (!doc->CheckDownloadLimits()) {
            // A claimed node that is not fetched goes back to the queue.
            if (w.node) {
                TreeGuard g(doc->m_treeLock);
                if (w.node->status == QX_STATUS_DOWNLOADING) w.node->status = QX_STATUS_WAITING;
                doc->m_tree.NoteNodeDue(w.node);
            }
            break;
        }
    }
    if (w.node && !w.url.empty()) {
        TreeGuard g(doc->m_treeLock);
        if (w.node->status == QX_STATUS_DOWNLOADING) w.node->status = QX_STATUS_WAITING;
        doc->m_tree.NoteNodeDue(w.node);
    }
    LeaveWorker(doc, index, w.inet, first);
    return true;
}
