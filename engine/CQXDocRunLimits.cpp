// Run counters, the limits that end a run, the speed throttle, Stop, Pause,
// the abort of one connection and the stop of a run when the project closes.
#include "model/CQXDoc.h"
#include "platform/UiPrompts.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace {
std::int64_t NowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }
// These three types work on a subset of the tree (selected, failed or incomplete links, see
// ResetRunCounters). The file, time and disk limits do not apply to them.
bool IsSelectionType(int type) { return type == 4 || type == 8 || type == 16; }
}  // namespace

// Returns false when the run must end and leaves the cause in m_stopReason: 1 for the file count,
// 2 for time, 3 for disk. A stop is tested first and sets 0, so it is not taken for a limit and
// also ends the selection types.
bool CQXDoc::CheckDownloadLimits() {
    if (IsStopping()) {
        m_stopReason.store(0);
        return false;
    }
    if (IsSelectionType(GetDownloadType())) return true;
    // A transfer ended by the time or disk limit ended the run.
    if (const int r = m_stopReason.load(); r == 2 || r == 3) return false;
    if (m_settings.fileCountLimitOn) {
        const int limit = m_settings.fileCountLimit;
        // Started files count as well as finished ones, so files in progress cannot push the run
        // past the limit. With a limit of 5, three files done and five started, no further file
        // may begin.
        if (m_downloadedCount.load() >= limit || m_startedCount.load() >= limit) {
            m_stopReason.store(1);
            return false;
        }
    }
    if (m_settings.timeLimitOn && NowSeconds() - m_startTime.load() > m_timeLimitSeconds.load()) {
        m_stopReason.store(2);
        return false;
    }
    if (m_settings.diskLimitOn && static_cast<double>(m_projectBytes.load()) > m_settings.diskLimit) {
        m_stopReason.store(3);
        return false;
    }
    return true;
}

// The check for a file still being received. Its bytes are not yet in m_projectBytes, so they are
// added for the test: with a limit of 1,000,000, a project of 900,000 and 150,000 received, the
// sum of 1,050,000 ends the run. The file count is left out because this file has already started.
bool CQXDoc::CheckTransferLimits(std::uint64_t transferBytes) {
    if (!IsDownloading() || IsSelectionType(GetDownloadType())) return true;
    if (const int r = m_stopReason.load(); r == 2 || r == 3) return false;
    if (m_settings.timeLimitOn && NowSeconds() - m_startTime.load() > m_timeLimitSeconds.load()) {
        m_stopReason.store(2);
        return false;
    }
    if (m_settings.diskLimitOn &&
        static_cast<double>(m_projectBytes.load()) + static_cast<double>(transferBytes) > m_settings.diskLimit) {
        m_stopReason.store(3);
        return false;
    }
    return true;
}

// Only answers the question and leaves m_stopReason alone. A project exactly at the limit is still
// within it.
bool CQXDoc::IsWithinDiskLimit() const {
    return !m_settings.diskLimitOn || static_cast<double>(m_projectBytes.load()) <= m_settings.diskLimit;
}

void CQXDoc::ResetRunCounters() {
    const int type = GetDownloadType();
    int links = m_tree.GetCount();
    // The counts are read before m_countIncomplete is cleared further down; in the other order a
    // type 16 run would get a link total of 0.
    if (type == 4) links = m_countSelected.load();
    else if (type == 8) links = m_countFailed.load();
    else if (type == 16) links = m_countIncomplete.load();
    m_linkTotal.store(links);
    {
        std::lock_guard<std::recursive_mutex> g(m_downloadedCountLock);
        // A type 2 run starts from the files already downloaded, so they use up part of the file
        // limit: with 40 counted and a limit of 50, ten are left.
        m_downloadedCount.store(type == 2 ? m_countDownloaded.load() : 0);
    }
    {
        std::lock_guard<std::recursive_mutex> g(m_filteredCountLock);
        m_filteredCount.store(0);
    }
    {
        std::lock_guard<std::recursive_mutex> g(m_startedCountLock);
        m_startedCount.store(0);
    }
    {
        std::lock_guard<std::recursive_mutex> g(m_failedCountLock);
        m_failedCount.store(0);
    }
    m_countIncomplete.store(0);
    {
        std::lock_guard<std::recursive_mutex> g(m_totalSizeLock);
        m_totalSize.store(0);
    }
}

int CQXDoc::IncrementDoneCount() {
    std::lock_guard<std::recursive_mutex> g(m_downloadedCountLock);
    m_downloadedCount.fetch_add(1);
    return 1;
}

int CQXDoc::IncrementFilteredCount() {
    std::lock_guard<std::recursive_mutex> g(m_filteredCountLock);
    m_filteredCount.fetch_add(1);
    return 1;
}

int CQXDoc::IncrementStartedCount() {
    std::lock_guard<std::recursive_mutex> g(m_startedCountLock);
    m_startedCount.fetch_add(1);
    return 1;
}

int CQXDoc::DecrementFileCounter() {
    std::lock_guard<std::recursive_mutex> g(m_startedCountLock);
    // The lock makes the test and the subtraction one step with respect to the other locked
    // updates, so two threads cannot both take the last 1 and leave -1.
    if (m_startedCount.load() > 0) m_startedCount.fetch_sub(1);
    return 1;
}

// change may be negative, as when a file is replaced by a smaller one. Load, sum and store are
// separate steps, so the lock is needed to keep a parallel change from being lost.
int CQXDoc::AddNewBytes(std::int64_t change) {
    std::lock_guard<std::recursive_mutex> g(m_projectBytesLock);
    // Unsigned in the project: never below 0.
    const std::int64_t v = m_projectBytes.load() + change;
    m_projectBytes.store(v < 0 ? 0 : v);
    return 1;
}

int CQXDoc::IncrementFailedCount() {
    std::lock_guard<std::recursive_mutex> g(m_failedCountLock);
    m_failedCount.fetch_add(1);
    return 1;
}

int CQXDoc::AddTotalSize(std::uint64_t size) {
    std::lock_guard<std::recursive_mutex> g(m_totalSizeLock);
    m_totalSize.fetch_add(static_cast<std::int64_t>(size));
    return 1;
}

// Selection types report the total fixed by ResetRunCounters; the others follow the tree's current
// size.
int CQXDoc::GetTotalLinkCount() {
    return IsSelectionType(GetDownloadType()) ? m_linkTotal.load() : m_tree.GetCount();
}

namespace {
// The walking thread's pause not yet served (ms), bounded so
// that a thread that never serves it (the user-interface thread) keeps a
// small number.
thread_local int t_throttlePauseMs = 0;
constexpr int kMaxThrottlePauseMs = 5000;

// Lower speed means a longer pause: 1 gives 9000 / 9 + 25 = 1025 ms, 5 gives 555 + 25 = 580 ms, 9
// gives 111 + 25 = 136 ms. Values outside 1 to 10 are clamped first.
int SpeedPauseMs(int s) {
    if (s < 2) s = 1;
    if (s > 10) s = 10;
    return (10 - s) * 1000 / 9 + 25;
}
}  // namespace

int CQXDoc::ThrottleBySpeed() {
    m_throttleCalls.fetch_add(1, std::memory_order_relaxed);
    const int s = GetSpeedPriority();
    // Full speed does not pause (a yield here cost a system call per file).
    if (s >= 10) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(SpeedPauseMs(s)));
    return 1;
}

// Unlike ThrottleBySpeed this does not sleep. It adds the pause to the calling thread's own sum,
// which ServeThrottlePause sleeps off later on that same thread. At speed 1 the fifth unserved
// call would reach 5125 ms and is held at 5000.
int CQXDoc::ThrottleWalkBySpeed() {
    m_throttleCalls.fetch_add(1, std::memory_order_relaxed);
    const int s = GetSpeedPriority();
    if (s >= 10) return 1;
    t_throttlePauseMs = std::min(kMaxThrottlePauseMs, std::max(t_throttlePauseMs, 0) + SpeedPauseMs(s));
    return 1;
}

void CQXDoc::ServeThrottlePause() {
    // The sum is taken and zeroed before sleeping, so a pause cut short by a stop is dropped, not
    // served again.
    const int ms = std::exchange(t_throttlePauseMs, 0);
    if (ms > 0) SleepUnlessStopping(ms);
}

int CQXDoc::PendingThrottlePauseMs() { return std::max(t_throttlePauseMs, 0); }

// Sleeps in slices of at most 20 ms so that a stop is noticed soon. True means the full time
// passed, false that a stop cut it short.
bool CQXDoc::SleepUnlessStopping(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!IsStopping()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(20)));
    }
    return false;
}

int CQXDoc::StopDownload() {
    // The stop flag must be set before the workers are woken, or they could find nothing to do and
    // go idle again. This method only asks for the end; AbortDownload is the one that waits for
    // it.
    m_stopPressed.store(1);
    WakeIdleWorkers();
    m_paused.store(0);
    m_stopReason.store(0);
    if (IsConvertingLinks()) m_convertingLinks.store(0);
    if (IsExporting()) m_exporting.store(0);
    SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, "Stopping...", {}, {}, QXDS_NO_ROW, 0, 0, false);
    return 1;
}

int CQXDoc::SetPaused(bool paused) {
    m_paused.store(paused ? 1 : 0);
    SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, paused ? "Paused..." : "Downloading...", {}, {},
                       QXDS_NO_ROW, 0, 0, false);
    if (m_currentProjectItem) NotifyProjectState(m_currentProjectItem, paused ? 4 : 1);
    return 1;
}

bool CQXDoc::AbortConnection(int slot) {
    if (slot < 0 || slot >= kMaxWorkers) return false;
    m_workerAbort[static_cast<size_t>(slot)].store(1);
    return true;
}

bool CQXDoc::TakeConnectionAbort(int slot) {
    if (slot < 0 || slot >= kMaxWorkers) return false;
    // Reading and clearing in one exchange serves each request once and keeps it from hitting the
    // slot's next transfer.
    return m_workerAbort[static_cast<size_t>(slot)].exchange(0) != 0;
}

int CQXDoc::StopDownloadForClose() {
    if (!IsDownloading()) return 1;
    AbortDownload();
    // State 1 is what makes ChooseDownloadType pick or offer type 2 the next time, so it is set
    // before the project is saved.
    SetLastDownloadState(1);
    if (m_currentProjectItem) NotifyProjectState(m_currentProjectItem, 3);
    SaveProject(false);
    return 1;
}

bool CQXDoc::AbortDownload() {
    // Set before the stop because ProjectsDownloadThreadProc leaves its project list only when
    // closing and stopping are both set.
    m_closing.store(1);
    StopDownload();
    SetModified(0);
    QXUiPrompts& ui = GetUiPrompts();
    const int box = ui.ShowWaitBox("Stopping the download, please wait...");
    const auto start = std::chrono::steady_clock::now();
    const auto bound = std::chrono::milliseconds(m_closeWaitMs.load());
    bool ended = true;
    // The controller clears the running flag at its end; its thread and the
    // workers are joined by the next start or the document's destructor.
    while (IsDownloading() || IsRunThreadActive()) {
        if (m_pumpWhileWaiting) m_pumpWhileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() - start > bound) {
            ended = false;
            break;
        }
    }
    if (!ended) {
        // Nothing is killed: the threads see the stop flag and end by
        // themselves; the run's end clears the flags then.
        LogMessageWithText(59901, "");
    }
    // After a timeout the slots stay filled, since a thread still running may be using them.
    if (ended) ReleaseDomParsers();
    ui.CloseWaitBox(box);
    return ended;
}

void CQXDoc::ReleaseDomParsers() {
    // The parsers belong to the user-interface side; a slot left filled by
    // a run is only forgotten here (their owner deletes them).
    for (auto& slot : m_domParsers) slot.store(nullptr);
}
