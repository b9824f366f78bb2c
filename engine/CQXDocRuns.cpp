// Start operations of a download: the project list of Start, URL lists,
// branches, previews, the download-type choice and the single-file job.
#include "engine/CQXInet.h"
#include "engine/DownloadRun.h"
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"
#include "model/UrlForms.h"
#include "offline/ConvertLinksUi.h"
#include "platform/AppServices.h"
#include "platform/ThreadPriority.h"
#include "platform/UiPrompts.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Joins the thread of the previous run; it has ended once the controller
// cleared its flag.
bool JoinEndedThread(CQXDoc* doc, std::thread& t) {
    if (!t.joinable()) return true;
    if (doc->IsRunThreadActive()) return false;
    // The old handle has to be joined before StartControllerThread assigns a new one: assigning to
    // a std::thread that is still joinable terminates the program.
    t.join();
    return true;
}

bool StartControllerThread(CQXDoc* doc, std::thread worker) {
    doc->m_controllerThread = std::move(worker);
    return true;
}

std::vector<std::string> SettingsStartUrls(const QXProjectSettings& s, int& count) {
    // The count is held between 1 and kQXMaxStartUrls, so a stored 0 still yields one address,
    // which may be empty, and a large value cannot read past the array.
    count = s.singleSite ? 1 : std::max(1, std::min(s.startUrlCount, kQXMaxStartUrls));
    return std::vector<std::string>(s.startUrls.begin(), s.startUrls.begin() + count);
}

}  // namespace

// Copies and trims as many addresses as count, the job's array and the list all allow. The job is
// heap-allocated and handed over to the run; a start method deletes it only when its thread could
// not be created.
QXDownloadJob* MakeDownloadJob(CQXDoc* doc, const std::vector<std::string>& urls, int count) {
    auto* job = new QXDownloadJob;
    job->doc = doc;
    job->count = count;
    const int n = std::min<int>(std::min(count, kQXJobAddresses), static_cast<int>(urls.size()));
    for (int i = 0; i < n; ++i) {
        std::string u = urls[static_cast<size_t>(i)];
        TrimString(u);
        job->urls[static_cast<size_t>(i)] = u;
    }
    return job;
}

// Body of the controller thread for a list of projects, run one after another. It owns the list
// and deletes it at the end.
int ProjectsDownloadThreadProc(QXProjectRunList* list) {
    if (!list) return 0;
    MarkBackgroundThread();
    CQXDoc* doc = list->doc;
    const bool many = list->paths.size() > 1;
    for (size_t i = 0; i < list->paths.size(); ++i) {
        // Both flags are needed to leave the loop. A stop without closing does not skip the
        // remaining projects here.
        if (doc->IsClosing() && doc->IsStopping()) break;
        // Set before the project opens, so that SetPaused and StopDownloadForClose report to the
        // right item.
        doc->m_currentProjectItem = list->itemIds[i];
        doc->OpenProjectIfIdle(list->paths[i], false);
        // With more than one project no dialog appears and the type follows from the last state.
        // With a single one the user may cancel, which skips the project.
        if (!doc->ChooseDownloadType(many)) continue;
        doc->NotifyProjectState(list->itemIds[i], 1);
        int count = 0;
        const std::vector<std::string> urls = SettingsStartUrls(doc->m_settings, count);
        QXDownloadJob* job = MakeDownloadJob(doc, urls, count);
        doc->m_preview.store(0);
        doc->m_branchOnly = 0;
        doc->m_branchNode = nullptr;
        RunDownload(job);
        // A run a limit stopped counts as stopped, as one the user stopped.
        const bool stopped = doc->WasStoppedByUser() || doc->GetLastDownloadState() == 1;
        // A stop outranks errors: a run stopped after four errors reports 3, a completed one with
        // errors 5, one without errors 2.
        const int state = stopped ? 3 : (doc->GetErrorCount() > 0 ? 5 : 2);
        doc->NotifyProjectState(list->itemIds[i], state);
    }
    delete list;
    // Cleared last, because from here on JoinEndedThread may join this thread and begin another
    // run.
    doc->m_controllerActive.store(0);
    return 1;
}

bool CQXDoc::StartProjectsDownload(const std::vector<std::string>& paths,
                                   const std::vector<std::intptr_t>& itemIds) {
    // The thread reads itemIds[i] for every path, so a shorter id list would be read past its end.
    // Surplus ids are ignored.
    if (itemIds.size() < paths.size()) throw std::invalid_argument("fewer item ids than project paths");
    if (!JoinEndedThread(this, m_controllerThread)) return false;
    auto* list = new QXProjectRunList{this, paths, itemIds};
    // Raised before the thread exists. If it were set afterwards, a short run could clear it
    // first, and the flag would then stay at 1 and block each later start.
    m_controllerActive.store(1);
    try {
        return StartControllerThread(this, std::thread(ProjectsDownloadThreadProc, list));
    } catch (...) {
        // No thread took over the list, so the flag and the memory are both released here.
        m_controllerActive.store(0);
        delete list;
        return false;
    }
}

bool CQXDoc::StartUrlListDownload(const std::vector<std::string>& urls, int count, CQXDocNode* branchNode) {
    if (!JoinEndedThread(this, m_controllerThread)) return false;
    QXDownloadJob* job = MakeDownloadJob(this, urls, count);
    m_preview.store(0);
    m_branchOnly = branchNode ? 1 : 0;
    m_branchNode = branchNode;
    if (branchNode) {
        // The node's address is read under the tree lock, since other threads may change the tree.
        std::lock_guard<std::recursive_mutex> g(m_treeLock);
        SetStartUrl(branchNode->GetUrl());
    }
    m_controllerActive.store(1);
    try {
        return StartControllerThread(this, std::thread(UrlListDownloadThreadProc, job));
    } catch (...) {
        m_controllerActive.store(0);
        delete job;
        return false;
    }
}

bool CQXDoc::StartPreview(const std::vector<std::string>& urls, int count) {
    if (!JoinEndedThread(this, m_controllerThread)) return false;
    QXDownloadJob* job = MakeDownloadJob(this, urls, count);
    m_branchOnly = 0;
    m_branchNode = nullptr;
    m_preview.store(1);
    m_controllerActive.store(1);
    try {
        return StartControllerThread(this, std::thread(UrlListDownloadThreadProc, job));
    } catch (...) {
        m_controllerActive.store(0);
        // Undone here because no run will follow that could make use of the preview flag.
        m_preview.store(0);
        delete job;
        return false;
    }
}

// Polls every 10 ms and then joins the thread. A negative timeout waits without limit; a timeout
// returns false and leaves the run going.
bool CQXDoc::WaitForDownloadEnd(int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    while (IsRunThreadActive()) {
        if (timeoutMs >= 0 &&
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_controllerThread.joinable()) m_controllerThread.join();
    return true;
}

void CQXDoc::CountTreeForDownloadTypes() {
    int selected = 0, failed = 0, work = 0, downloaded = 0, incomplete = 0;
    std::int64_t bytes = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_treeLock);
        GetTreeStatistics(&selected, &failed, &work, &bytes, &downloaded, &incomplete);
    }
    m_countSelected.store(selected);
    m_countFailed.store(failed);
    m_countIncomplete.store(incomplete);
    m_countDownloaded.store(downloaded);
    m_countBytes.store(bytes);
    m_countContinuable.store(work);
}

// Builds a bit set in which type 1 is always present. With last state 1, three selected links and
// none failed or incomplete, it is 1 | 2 | 4 = 7. The default prefers 4, then 2, then 1, so here
// it is 4.
int CQXDoc::GetAvailableDownloadTypes(int* defaultType) {
    CountTreeForDownloadTypes();
    const int last = GetLastDownloadState();
    int bits = 1;
    if (last == 1 || last == 4 || m_countContinuable.load()) bits |= 2;
    if (m_countSelected.load()) bits |= 4;
    if (m_countFailed.load()) bits |= 8;
    if (m_countIncomplete.load()) bits |= 16;
    if (defaultType) *defaultType = (bits & 4) ? 4 : (bits & 2) ? 2 : 1;
    return bits;
}

// Without a dialog, last states 1 and 4 lead to type 2 and any other to type 1. The dialog appears
// only if there is something to offer besides type 1.
bool CQXDoc::ChooseDownloadType(bool noDialog) {
    const int last = GetLastDownloadState();
    if (noDialog || GetCmdLineDownload() || IsScheduledRun()) {
        SetDownloadType(last == 1 || last == 4 ? 2 : 1);
        return true;
    }
    int preset = 1;
    const int offered = GetAvailableDownloadTypes(&preset);
    if (offered == 1) {
        SetDownloadType(1);
        return true;
    }
    // Bit 1 is masked off, so an offer of 7 is passed as 6. An answer of 0 means cancelled and
    // leaves the download type as it was.
    const int chosen = GetUiPrompts().ChooseDownloadType(offered & ~1, preset);
    if (chosen == 0) return false;
    SetDownloadType(chosen);
    return true;
}

namespace {

// The progress window of the single-file download: steps in percent; Stop
// there ends the transfer.
struct SingleFileProgress final : QXProgressSink {
    explicit SingleFileProgress(std::shared_ptr<QXFrameChannel> ch) : channel(std::move(ch)) {}
    void SetRange(int, int) override {}
    bool IsStopped() override { return stopped; }
    void Step(int percent) override {
        // A reply of 0 from the window means Stop. It is kept in stopped, which the transfer reads
        // through IsStopped.
        if (channel && channel->Send(WM_QX_PROGRESS_STEP, static_cast<std::uintptr_t>(percent), 1) == 0)
            stopped = true;
    }
    void Close() override {
        if (channel) channel->Send(WM_QX_PROGRESS_CLOSE, 0, 0);
        // Dropping the channel turns later Step and Close calls into no-ops.
        channel.reset();
    }
    std::shared_ptr<QXFrameChannel> channel;
    bool stopped = false;
};

// The strings are taken by value because the caller returns while the transfer is still running.
int SingleFileThreadProc(CQXDoc* doc, std::string url, std::string path,
                         std::shared_ptr<QXFrameChannel> channel) {
    CQXInet inet;
    QXDocInetDocument idoc(doc);
    SingleFileProgress progress(std::move(channel));
    const bool ok = inet.DownloadFileWithProgress(url, &idoc, path, &progress);
    progress.Close();
    // A transfer the user stopped also gives ok == false, but it is no error and shows no message.
    if (!ok && !progress.stopped) GetUiPrompts().ShowError(LoadUiString(65531));
    // Must come last: once it is false, DownloadSingleFile joins this thread, and that wait has to
    // be short.
    doc->m_singleFileRunning.store(false);
    return ok ? 1 : 0;
}

}  // namespace

int CQXDoc::DownloadSingleFile(const std::string& url, const std::string& path) {
    // One job at a time; the caller (the UI thread) never waits for one.
    if (m_singleFileRunning.exchange(true)) return 0;
    if (m_singleFileThread.joinable()) m_singleFileThread.join();   // it has ended
    std::shared_ptr<QXFrameChannel> progress = GetUiPrompts().OpenProgress("Downloading " + url);
    try {
        m_singleFileThread = std::thread(SingleFileThreadProc, this, url, path, progress);
    } catch (...) {
        // No thread will clear the flag in this case, and left set it would make each later call
        // return 0.
        m_singleFileRunning.store(false);
        if (progress) progress->Send(WM_QX_PROGRESS_CLOSE, 0, 0);
        GetUiPrompts().ShowError(LoadUiString(65531));
    }
    return 1;
}
