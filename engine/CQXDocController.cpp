// The controller of one run: preparation, one pool of workers per start
// address, the wait for them, and the end of the run.
#include "engine/CQXInet.h"
#include "engine/CQXRas.h"
#include "engine/CQXSchedule.h"
#include "engine/DownloadRun.h"
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"
#include "model/UrlForms.h"
#include "platform/AppServices.h"
#include "platform/EndActions.h"
#include "platform/SystemProxy.h"
#include "platform/ThreadPriority.h"
#include "platform/UiPrompts.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr const char* kExportWithoutTarget = "Export after download was skipped: no export folder is set.";


// Gives a suffix for "Stopped": reason 2 leads to "Stopped - Total Time exceeded the limit".
// Reason 0 and unknown values add nothing.
const char* StopReasonText(int reason) {
    switch (reason) {
        case 1: return " - Number of Files exceeded the limit";
        case 2: return " - Total Time exceeded the limit";
        case 3: return " - Total Disk Space exceeded the limit";
        default: return "";
    }
}

// Reads the document's counters at the time of the call and sends them in one message. The speed
// argument also carries the markers for the start and end of a run.
void SendCounters(CQXDoc* doc, std::uint32_t mask, const std::string& text, std::int32_t speed,
                  std::uint32_t clearRows) {
    doc->SendDownloadStatus(mask, {}, {}, text, std::to_string(doc->GetDownloadedCount()),
                            FormatRunByteSize(static_cast<std::uint64_t>(doc->GetDownloadedBytes()), false),
                            QXDS_NO_ROW, 0, clearRows, true, std::to_string(doc->GetTotalLinkCount()),
                            speed, std::to_string(doc->GetFilteredCount()),
                            std::to_string(doc->GetErrorCount()),
                            FormatRunByteSize(static_cast<std::uint64_t>(doc->GetRunTotalSize()), false));
}

// The start address a branch was found under: the index of its top-level
// node.
int BranchStartIndex(CQXDoc* doc) {
    // The tree lock is taken before the settings lock; code that needs both must keep this order,
    // or two threads could deadlock.
    std::lock_guard<std::recursive_mutex> tree(doc->m_treeLock);
    std::lock_guard<std::recursive_mutex> settings(doc->m_settingsLock);
    const int count = std::clamp(doc->m_settings.startUrlCount, 1, kQXMaxStartUrls);
    return doc->m_tree.GetTopLevelIndex(doc->GetBranchNode(), count);
}

// Starts the worker of slot k; it waits for its release when suspended.
bool SpawnWorker(CQXDoc* doc, int k, const std::string* start, bool suspended) {
    // Only worker 0 gets the start address, and as a pointer: the string must outlive the thread,
    // which holds because RunDownload joins the pool before its address array goes away.
    auto* param = new (std::nothrow) QXWorkerParam{doc, k, k == 0 ? 1 : 0, k == 0 ? start : nullptr};
    if (!param) return false;
    const size_t s = static_cast<size_t>(k);
    // The flags are set before the thread starts, so it cannot see values left by an earlier pool.
    doc->m_workerReleased[s].store(suspended ? 0 : 1);
    doc->m_workerIdle[s].store(0);
    doc->m_workerActive[s].store(1);
    try {
        // Assigning to a std::thread that is still joinable ends the program, so the slot's former
        // thread must have been joined by now. If the thread cannot be created, the slot is marked
        // inactive again and param is freed here.
        doc->m_workerThreads[s] = std::thread(DownloadWorkerThreadProc, param);
    } catch (...) {
        doc->m_workerActive[s].store(0);
        delete param;
        return false;
    }
    return true;
}

// After the workers: the link conversion when asked for and not already
// done while downloading (its countdown may cancel it), then the export.
void ConvertAndExportAfterRun(CQXDoc* doc) {
    // The countdown stands last in the condition, so it appears only when there is a conversion to
    // confirm.
    if ((GetCmdLineConvert() || doc->NeedsLinkConversion()) && !doc->GetConvertDuringDownload() &&
        ConfirmConvertLinksCountdown()) {
        doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, "Converting Links...", {}, {}, QXDS_NO_ROW, 0, 0, true);
        doc->ConvertLinks(true, nullptr, nullptr);
    }
    // A stopped run goes on later: its pages' links wait for their files.
    if (!doc->IsStopping() && doc->GetStopReason() == 0) doc->SettleLinksAhead();
    if (doc->GetAutoExport()) {
        if (!doc->HasExportTarget()) doc->WriteLogEntry(4, kExportWithoutTarget);
        else if (ConfirmExportCountdown()) doc->RunExportAfterDownload();
    }
}

// Hang-up, then close or shut-down, by how the run was started. A run the
// user stopped ends no program.
void TakeEndActions(CQXDoc* doc) {
    const CQXSchedule* schedule = GetScheduler();
    const QXEndActionPlan plan = DecideEndActions(schedule && schedule->GetRunningShutdown(),
                                                  schedule && schedule->GetRunningHangUp());
    // The hang-up does not depend on who ended the run; only closing the program or shutting down
    // is held back after a stop by the user.
    GetRasManager().HangUpIfNeeded(plan);
    if (plan.closeProgram && !doc->WasStoppedByUser()) ExitOrShutdown(plan.shutdown);
}

// A scheduled run, however it ended, saves and closes its project and marks
// its entry done.
void EndScheduledRun() {
    if (!IsScheduledRun()) return;
    // Cleared before the scheduler is told, so if that call throws, the second call from the
    // exception handler returns at once.
    SetScheduledRun(false);
    if (CQXSchedule* schedule = GetScheduler()) schedule->OnScheduledRunEnded();
}

}  // namespace

// Takes over the job and deletes it on every path. The result is false only when the job or its
// document is null or the preparation fails; a run that was stopped or broken off by an exception
// still returns true.
bool RunDownload(QXDownloadJob* job) {
    if (!job) return false;
    CQXDoc* doc = job->doc;
    if (!doc) {
        delete job;
        return false;
    }
    std::array<std::string, kQXJobAddresses> urls;
    // Keeps the count within the array, from 0 to kQXJobAddresses; with 0 no pool is started, but
    // the run is still prepared and ended.
    const int count = std::max(0, std::min(job->count, kQXJobAddresses));
    for (int i = 0; i < count; ++i) {
        urls[static_cast<size_t>(i)] = job->urls[static_cast<size_t>(i)];
        CQXDoc::ReplacePathSeparators(urls[static_cast<size_t>(i)], '/');
    }
    delete job;

    try {
        // The workers' sessions ask for it; the project's save runs meanwhile.
        if (GetProgramOptions().ConnType == 2) PrefetchSystemProxy();
        doc->SendDownloadStatus(QXDS_MASK_START, {}, {}, "Starting...", {}, {}, QXDS_NO_ROW, 0, 0, true,
                                {}, QXDS_SPEED_RUN_START);
        // The index must be stored first, because GetCurrentStartUrl reads it.
        if (doc->IsBranchDownload()) doc->m_startUrlIndex.store(BranchStartIndex(doc));
        const std::string first = doc->IsBranchDownload() ? doc->GetCurrentStartUrl() : urls[0];
        if (!doc->PrepareDownload(first)) {
            // EndDownload also follows a failed preparation, so the run flags are reset and
            // listeners hear that nothing is running.
            doc->EndDownload();
            doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, "Stopped", {}, {}, QXDS_NO_ROW, 0, 0, true);
            EndScheduledRun();
            return false;
        }
        // Log and report can be written only from here on, since PrepareDownload opens the one and
        // creates the other.
        doc->WriteLogEntry(0);
        // A failed dial is logged but does not end the run.
        if (!GetRasManager().DialIfNeeded()) doc->WriteLogEntry(4, "Dialer Error: " + GetRasManager().TakeErrorText());
        doc->WriteReportHeader();
        SendCounters(doc, QXDS_MASK_PREPARED, {}, QXDS_SPEED_RUN_START, 0);

        for (int j = 0; j < count; ++j) {
            doc->m_startUrlIndex.store(doc->IsBranchDownload() ? BranchStartIndex(doc) : j);
            const std::string& address = urls[static_cast<size_t>(j)];
            doc->BeginStartUrl(doc->IsBranchDownload() ? doc->GetCurrentStartUrl() : address);
            int made = 0;
            // The whole pool is created suspended before any worker is released. If a thread
            // cannot be started, the run goes on with those made so far.
            for (int k = 0; k < std::min(doc->GetConnectionCount(), CQXDoc::kMaxWorkers); ++k) {
                if (!SpawnWorker(doc, k, &address, true)) break;
                made = k + 1;
            }
            // Worker 0 is released even when the run is stopping, because WaitForWorkers joins it
            // first and would otherwise wait forever.
            for (int k = 0; k < made; ++k) {
                // Workers not yet released when the pool has ended leave by themselves.
                if (k >= 1 && (!doc->IsWorkRemaining() || doc->IsStopping())) break;
                // The flag is set before the wake-up, so that a woken worker finds itself
                // released.
                doc->m_workerReleased[static_cast<size_t>(k)].store(1);
                doc->WakeIdleWorkers();
                // Workers 0 and 1 start together, each further one a delay later.
                if (k >= 1 && k + 1 < made && !doc->IsStopping()) {
                    // A pool that finished meanwhile needs no more pacing.
                    const int delay = doc->m_workerStartDelayMs.load();
                    // The delay is slept in slices of at most 10 ms so that a stop is noticed
                    // soon. With four workers and a delay of 25, slices of 10, 10 and 5 ms follow
                    // workers 1 and 2, and none follows the last.
                    for (int t = 0; t < delay && doc->IsWorkRemaining() && !doc->IsStopping(); t += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, delay - t)));
                }
            }
            // The next address reuses the same slots, so this pool must be joined first.
            doc->WaitForWorkers();
            doc->m_startUrlIndex.store(0);
        }

        doc->SendDownloadStatus(QXDS_SPEED, {}, {}, {}, {}, {}, QXDS_NO_ROW, 0, 1, true, {},
                                QXDS_SPEED_RUN_END);
        // Must run before EndDownload, which clears the changed-name and preview flags that
        // NeedsLinkConversion tests.
        ConvertAndExportAfterRun(doc);

        // Evaluated after the conversion and export, so a stop during those counts as well.
        const bool stopped = doc->IsStopping() || doc->GetStopReason() != 0;
        // State 1 is a stopped run, 2 a completed one and 3 a completed preview; PrepareDownload
        // looks for 3 when it decides whether to ask about clearing the tree.
        doc->SetLastDownloadState(stopped ? 1 : (doc->IsPreviewMode() ? 3 : 2));
        // While the document is closing, the final status and the end actions are left out, but
        // the run is still ended and its schedule entry closed.
        if (!doc->IsClosing()) {
            const std::string text =
                stopped ? std::string("Stopped") + StopReasonText(doc->GetStopReason()) : "Completed...";
            SendCounters(doc, QXDS_MASK_FINAL, text, QXDS_SPEED_RUN_END, 1);
            doc->WriteLogEntry(stopped ? 2 : 1);
        }
        // Comes before TakeEndActions, because it records whether the user stopped the run.
        doc->EndDownload();
        doc->WriteLogEntry(3);
        doc->WriteReportFooter();

        if (!doc->IsClosing()) TakeEndActions(doc);
        EndScheduledRun();
    } catch (const std::exception&) {
        doc->LogInternalError(0);
        // The test avoids ending the run twice when the exception came after EndDownload.
        if (doc->IsDownloading()) doc->EndDownload();
        EndScheduledRun();
    } catch (...) {
        doc->LogInternalError(0);
        if (doc->IsDownloading()) doc->EndDownload();
        EndScheduledRun();
    }
    return true;
}

int UrlListDownloadThreadProc(QXDownloadJob* job) {
    MarkBackgroundThread();
    // Read before RunDownload, which deletes the job.
    CQXDoc* doc = job ? job->doc : nullptr;
    const bool ok = RunDownload(job);
    // Cleared last, so whoever watches this flag sees it drop only when the controller has
    // finished with the document.
    if (doc) doc->m_controllerActive.store(0);
    return ok ? 1 : 0;
}

std::string CQXDoc::GetCurrentStartUrl() {
    std::lock_guard<std::recursive_mutex> g(m_settingsLock);
    // An index outside the list is pulled to its nearest end instead of reading past the array.
    const int j = std::clamp(m_startUrlIndex.load(), 0, kQXMaxStartUrls - 1);
    std::string url = m_settings.startUrls[static_cast<size_t>(j)];
    TrimString(url);
    return url;
}

// Resets the idle, abort and release flags of every slot, so a new pool inherits none of them. The
// thread of a slot still marked active is not joined here.
void CQXDoc::ClearWorkerSlots() {
    for (int k = 0; k < kMaxWorkers; ++k) {
        const size_t s = static_cast<size_t>(k);
        // A slot still holding an ended thread is joined before it is reused.
        if (m_workerThreads[s].joinable() && !m_workerActive[s].load()) m_workerThreads[s].join();
        m_workerIdle[s].store(0);
        m_workerAbort[s].store(0);
        m_workerReleased[s].store(0);
    }
}

void CQXDoc::BeginStartUrl(const std::string& url) {
    SetStartUrl(GetUrlFolder(url));
    ClearWorkerSlots();
    // Each start address's pool works until its worker 0 ends it.
    if (!IsStopping()) m_workRemains.store(1);
}

// Brings the tree into the state the download type asks for, then sets up the folder, flags, log,
// report and index thread. Returns false when no download folder is obtained; the run is then not
// marked as running, but changes already made to the tree remain.
bool CQXDoc::PrepareDownload(const std::string& startUrl) {
    // The conversion after the run converts the files this run saved.
    SetConvertNewFilesOnly(1);
    // Counts of the tree as it stands (downloaded bytes, files of a continue).
    CountTreeForDownloadTypes();
    CQXDocNode* root = m_tree.GetRoot();
    // Type 1 begins anew, on a cleared or a re-marked tree. Types 2, 8 and 16 keep the nodes and
    // change their status or queue state; other types leave the tree as it stands.
    switch (GetDownloadType()) {
        case 1: {
            bool clear = false;
            if (GetInitTreeBeforeDownload()) {
                // The question appears only when a real download started by hand follows a
                // preview; previews, command-line runs and scheduled runs clear the tree without
                // asking.
                if (IsPreviewMode() || GetLastDownloadState() != 3 || GetCmdLineDownload() || IsScheduledRun())
                    clear = true;
                else
                    clear = GetUiPrompts().MessageBox("Do you want to initialize the Contents Tree?",
                                                      QX_MB_YESNO | QX_MB_ICONINFORMATION) == QX_IDYES;
            }
            if (clear) {
                NotifyTreeCleared();
                DeleteContents();
                EnsureRootNode();
                NotifyTreeRebuild();
                // The old branch node belonged to the deleted contents, so the pointer must not be
                // kept.
                m_branchNode = nullptr;
            } else {
                MarkNodesForDownloadType(0, 6);
                NotifyNodeChanged(1, root);
            }
            break;
        }
        case 2:
            MarkNodesForDownloadType(0, 1);
            ResetIncompleteNodes(0, 0);
            break;
        case 8:
            SetQueueStateForStatus(3, 1);
            ResetIncompleteNodes(3, 0);
            break;
        case 16:
            ResetIncompleteNodes(3, 1);
            break;
        default:
            break;
    }
    ResetRunCounters();
    m_treeFromEarlierRuns.store(m_tree.GetCount() > 0);
    {
        std::lock_guard<std::recursive_mutex> g(m_projectBytesLock);
        m_projectBytes.store(m_countBytes.load());
    }
    if (!GetDownloadFolder(true)) return false;
    // Made just now or left empty: nothing in it is an earlier run's file.
    std::error_code unread;
    // A folder that cannot be read counts as not empty, so files from earlier runs are still
    // reckoned with.
    const bool empty = std::filesystem::is_empty(GetCurrentFolder(), unread) && !unread;
    m_savedFilesPossible.store(!empty);
    SetStartUrl(GetUrlFolder(startUrl));
    m_running.store(1);
    // Stop, pause and closing flags of the previous run are cleared before any worker exists, or
    // the new workers would act on them.
    m_stopPressed.store(0);
    m_stoppedByUser.store(0);
    m_workRemains.store(1);
    SetLocalNameChanged(0);
    ForgetSavedTargets();
    m_stopReason.store(0);
    m_closing.store(0);
    m_paused.store(0);
    m_startTime.store(static_cast<std::int64_t>(std::time(nullptr)));
    // The setting is in minutes: 30 becomes 1800 seconds.
    m_timeLimitSeconds.store(m_settings.timeLimit * 60);
    ClearWorkerSlots();
    // Each path is updated before its file is opened or created, so that this run's entries go to
    // the current place.
    UpdateLogFilePath();
    OpenLogFile();
    UpdateReportPath();
    CreateReportFile();
    CQXInet::SetWorkOffline(false);
    NotifyRunState(1);
    SetSpeedPriority(10);
    // State 4 stands while the run is on. RunDownload replaces it with 1, 2 or 3; a run broken off
    // by an exception before that keeps 4.
    SetLastDownloadState(4);
    if (HasProjectPath()) SaveProject(false);
    SetModified(1);
    {
        std::lock_guard<std::recursive_mutex> g(m_treeLock);
        m_tree.Recount();
        // The cursor and the search marks are reset together under the tree lock, so the search
        // for the next node does not resume where an earlier run left off.
        m_nextNodeCursor = nullptr;
        m_tree.ResetSearchMarks();
    }
    StartUrlIndexThread();
    m_convertAll.store(1);
    return true;
}

bool CQXDoc::WaitForWorkers() {
    // Worker 0 is created first, so if it has no thread the pool is empty and there is nothing to
    // wait for.
    if (!m_workerThreads[0].joinable()) return false;
    // Worker 0 is the only thread that refills slots, so the others are
    // joined once it has ended.
    m_workerThreads[0].join();
    for (int k = 1; k < kMaxWorkers; ++k)
        if (m_workerThreads[static_cast<size_t>(k)].joinable()) m_workerThreads[static_cast<size_t>(k)].join();
    for (auto& a : m_workerActive) a.store(0);
    return true;
}

void CQXDoc::EndDownload() {
    m_savedFilesPossible.store(true);
    // The stop request is recorded here for the end actions; PrepareDownload clears it again for
    // the next run.
    m_stoppedByUser.store(IsStopping() ? 1 : 0);
    m_running.store(0);
    m_preview.store(0);
    m_workRemains.store(0);
    SetLocalNameChanged(0);
    ForgetSavedTargets();
    // Node changes still held back go out before listeners are told that the run is over.
    m_nodeCoalescer.Flush();
    if (GetTreeUpdateMode() == 0) NotifyTreeRebuild();
    NotifyRunState(0);
    SetSpeedPriority(10);
    // The index thread is stopped before the index is freed, since it could still be using it.
    StopUrlIndexThread();
    FreeUrlIndex();
    FreePendingUrlIndex();
    ReleaseDomParsers();
    ClearDeferredLinks();
    SetModified(1);
}

bool CQXDoc::NeedsLinkConversion() const {
    if (IsPreviewMode() || GetLinkConversion() == 0) return false;
    // Even with conversion switched on, the pass after the run is needed only if a local name
    // changed during it.
    return GetLocalNameChanged() != 0;
}

void CQXDoc::MarkNodesForDownloadType(int newStatus, int which) {
    std::lock_guard<std::recursive_mutex> g(m_treeLock);
    // A branch download touches only the nodes below its branch; without a branch node the whole
    // tree is the scope. The two methods below choose in the same way.
    CQXDocNode* scope = IsBranchDownload() && m_branchNode ? m_branchNode : m_tree.GetRoot();
    CQXDocTree::MarkNodesByStatus(scope, newStatus, which);
    ForgetSavedTargets();
}

void CQXDoc::SetQueueStateForStatus(int status, int queueState) {
    std::lock_guard<std::recursive_mutex> g(m_treeLock);
    CQXDocNode* scope = IsBranchDownload() && m_branchNode ? m_branchNode : m_tree.GetRoot();
    CQXDocTree::SetQueueStateForStatus(scope, status, queueState);
}

void CQXDoc::ResetIncompleteNodes(int newStatus, int queueState) {
    std::lock_guard<std::recursive_mutex> g(m_treeLock);
    CQXDocNode* scope = IsBranchDownload() && m_branchNode ? m_branchNode : m_tree.GetRoot();
    CQXDocTree::ResetIncomplete(scope, newStatus, queueState);
}

// Decides by the first rule that applies. With m_convertAll at 0 every link is converted. An
// offsite level of 0 or more needs mode 1 or 2. For the rest, mode 2 takes all and mode 0 none,
// while mode 1 asks the offsite setting, then the filters, then the node's type.
bool CQXDoc::IsLinkToConvert(const std::string& url, int offsiteLevel, CQXDocNode* node) {
    if (!m_convertAll.load()) return true;
    const int mode = GetLinkConversion();
    if (offsiteLevel >= 0) return mode == 1 || mode == 2;
    if (mode == 2) return true;
    if (mode == 0) return false;
    if (GetOffsite()) return true;
    int include = 0;
    // A matching filter is final: an excluding one refuses the link even if its type is always
    // allowed.
    if (MatchUrlFilters(url, include)) return include != 0;
    if (!node) return false;
    // Workers set a node's type group under the tree lock.
    std::lock_guard<std::recursive_mutex> tree(m_treeLock);
    return IsAlwaysAllowedType(node);
}

// Finds the tree node of the current start address, or the branch node in a branch download. An
// empty address gives null.
CQXDocNode* CQXDoc::GetStartUrlNode() {
    if (IsBranchDownload()) return m_branchNode;
    const int j = std::min(std::max(m_startUrlIndex.load(), 0), kQXMaxStartUrls - 1);
    std::string u = m_settings.startUrls[static_cast<size_t>(j)];
    TrimString(u);
    if (u.empty()) return nullptr;
    // The default scheme is added for the lookup only; the stored setting is not changed, as u is
    // a copy.
    if (!ContainsUrlScheme(u)) AddDefaultScheme(u);
    return FindNodeByUrl(u, true, true, true);
}
