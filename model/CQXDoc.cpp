#include "model/CQXDoc.h"

#include "platform/AppServices.h"

#include <chrono>

CQXDoc::CQXDoc() {
    m_tree.SetDueListener([](void* doc) { static_cast<CQXDoc*>(doc)->WakeWorkersWaitingForWork(); }, this);
    SetDefaultSettings();
    if (!GetCurrentDoc()) SetCurrentDoc(this);
}

CQXDoc::~CQXDoc() {
    if (GetCurrentDoc() == this) SetCurrentDoc(nullptr);
    // Threads still running here would end the process; wait for them.
    if (m_exportThread.joinable()) m_exportThread.join();
    if (m_printThread.joinable()) m_printThread.join();
    if (m_controllerThread.joinable()) m_controllerThread.join();
    if (m_singleFileThread.joinable()) m_singleFileThread.join();
    for (auto& t : m_workerThreads)
        if (t.joinable()) t.join();
    ClearSettingsLists(m_settings);
}

void CQXDoc::WakeIdleWorkers() {
    // The empty hold orders this wake after a waiter's last look.
    { std::lock_guard<std::mutex> hold(m_idleLock); }
    m_idleWake.notify_all();
    m_releaseWake.notify_all();
}

void CQXDoc::WakeWorkersWaitingForWork() {
    // The note is counted before this look; a waiter counts itself before
    // its look at the notes (both sequentially consistent), so one of the
    // two sees the other.
    if (m_idleWaiters.load() == 0) return;
    { std::lock_guard<std::mutex> hold(m_idleLock); }
    m_idleWake.notify_all();
}

void CQXDoc::WakeFirstWorker() {
    // A worker's idle flag is set before this look, the first worker's
    // waiting flag before its look at the flags: one of the two sees the other.
    if (m_firstWaiting.load() == 0) return;
    { std::lock_guard<std::mutex> hold(m_idleLock); }
    m_idleWake.notify_all();
}

void CQXDoc::WaitForRelease(size_t slot, bool first) {
    std::unique_lock<std::mutex> hold(m_idleLock);
    while (!m_workerReleased[slot].load() && !IsStopping() && (first || IsWorkRemaining()))
        m_releaseWake.wait_for(hold, std::chrono::milliseconds(100));
}

void CQXDoc::SetStartUrl(const std::string& url) {
    std::lock_guard<std::recursive_mutex> lock(m_startAddressLock);
    m_currentStartUrl = url;
    m_namingVersion.store(NewNamingVersion(), std::memory_order_release);
}

std::uint64_t CQXDoc::NewNamingVersion() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

QXXparser* CQXDoc::GetDomParser(int slot) const {
    if (slot < 0 || slot >= kMaxWorkers) return nullptr;
    return m_domParsers[static_cast<size_t>(slot)].load();
}

int CQXDoc::SetDomParser(int slot, QXXparser* parser) {
    if (slot < 0 || slot >= kMaxWorkers) return 0;
    m_domParsers[static_cast<size_t>(slot)].store(parser);
    return 1;
}

bool CQXDoc::PopDeferredLink(std::string& url, std::string& localPath, CQXDocNode*& node) {
    std::lock_guard<std::recursive_mutex> lock(m_deferredLinkLock);
    if (m_deferredLinks.empty()) return false;
    QXDeferredLink& first = m_deferredLinks.front();
    url = std::move(first.url);
    localPath = std::move(first.localPath);
    node = first.node;
    m_deferredLinks.pop_front();
    return true;
}

void CQXDoc::PushDeferredLink(QXDeferredLink link) {
    std::lock_guard<std::recursive_mutex> lock(m_deferredLinkLock);
    m_deferredLinks.push_back(std::move(link));
}

int CQXDoc::ReplacePathSeparators(std::string& text, char ch) {
    for (char& c : text)
        if (c == '\\' || c == '/') c = ch;
    return 1;
}
