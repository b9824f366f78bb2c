// Frame notifications of the document: every WM_QX_ message the model and
// the engine send to the main frame goes out here.
#include "model/FormEncoding.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"

namespace {

constexpr const char* kProductTitle = "Quarrydex";

// Sends under an optional lock; exceptions of the receiver are swallowed.
// Returns false without a frame or when the send threw.
template <class Payload>
bool SendLocked(std::recursive_mutex* lock, unsigned msg, std::uintptr_t wParam,
                std::intptr_t lParam, const Payload* payload) {
    std::unique_lock<std::recursive_mutex> guard;
    if (lock) guard = std::unique_lock<std::recursive_mutex>(*lock);
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return false;
    try {
        if (payload) {
            QXFramePayloadOf<Payload> p(*payload);
            frame->Send(msg, wParam, lParam, &p);
        } else {
            frame->Send(msg, wParam, lParam, nullptr);
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool SendPlain(std::recursive_mutex* lock, unsigned msg, std::uintptr_t wParam,
               std::intptr_t lParam) {
    return SendLocked<int>(lock, msg, wParam, lParam, nullptr);
}

bool PostLocked(std::recursive_mutex* lock, unsigned msg, std::uintptr_t wParam,
                std::intptr_t lParam) {
    std::unique_lock<std::recursive_mutex> guard;
    if (lock) guard = std::unique_lock<std::recursive_mutex>(*lock);
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return false;
    try {
        return frame->Post(msg, wParam, lParam);
    } catch (...) {
        return false;
    }
}

// Node messages carry the node as lParam (a key) and its id as payload, so
// the receiver can find the node again (CQXDoc::FindNodeById) before use.
bool PostNode(std::recursive_mutex& lock, unsigned msg, std::uintptr_t wParam,
              CQXDocNode* node) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return false;
    try {
        return frame->PostWith(msg, wParam, reinterpret_cast<std::intptr_t>(node),
                               node->GetId());
    } catch (...) {
        return false;
    }
}

} // namespace

int CQXDoc::NotifyTreeRebuild() {
    m_nodeCoalescer.Flush();
    SendPlain(&m_treeNotifyLock, WM_QX_TREE_REBUILD, 0, 0);
    return 1;
}

int CQXDoc::NotifyTreeSuspend(int suspend) {
    m_nodeCoalescer.Flush();
    PostLocked(&m_treeNotifyLock, WM_QX_TREE_SUSPEND, suspend ? 1 : 0, 0);
    return 1;
}

int CQXDoc::NotifyTreeCleared() {
    m_nodeCoalescer.Flush();
    SendPlain(&m_treeNotifyLock, WM_QX_TREE_CLEAR, 0, 0);
    return 1;
}

int CQXDoc::NotifyNodeChanged(int withChildren, CQXDocNode* node) {
    if (!node) return 0;
    // Rows that open as they change (mode 1) still go out one by one.
    if (IsDownloading() && m_settings.treeUpdate != 1) {
        if (m_settings.treeUpdate == 0) return 0;
        // A run changes nodes by the thousand a second: they go out paced.
        m_nodeCoalescer.Add(node->GetId(), withChildren != 0);
        // A run that ended meanwhile may have flushed before this change.
        if (!IsDownloading()) m_nodeCoalescer.Flush();
        return 1;
    }
    m_nodeCoalescer.Flush();
    PostNode(m_nodeNotifyLock, WM_QX_TREE_INSERT, withChildren ? 1 : 0, node);
    return 1;
}

int CQXDoc::NotifyNodeDeleted(CQXDocNode* node) {
    if (!node) return 0;
    m_nodeCoalescer.Flush();
    PostNode(m_nodeNotifyLock, WM_QX_TREE_DELETE, 0, node);
    return 1;
}

int CQXDoc::ShowNode(const std::string& url) {
    CQXDocNode* node = SearchNodeByUrl(url);
    if (!node) return 0;
    m_nodeCoalescer.Flush();
    PostNode(m_nodeNotifyLock, WM_QX_TREE_SELECT, 0, node);
    return 1;
}

int CQXDoc::UpdateRootTitle(const QXProjectSettings& settings) {
    CQXDocNode* root = m_tree.GetRoot();
    if (!root) return 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        root->SetTitle(settings.title);
    }
    NotifyNodeChanged(0, root);
    return 1;
}

bool CQXDoc::ShowsConnectionRows() const {
    const QXFrameChannel* frame = GetMainFrame();
    return frame && frame->ShowsConnectionRows();
}

int CQXDoc::SendDownloadStatus(std::uint32_t mask, const std::string& url,
                               const std::string& sizeText, const std::string& text,
                               const std::string& doneText, const std::string& bytesText,
                               int row, std::uint32_t rowType, std::uint32_t clearRows,
                               bool takeLock, const std::string& totalText,
                               std::int32_t speedValue, const std::string& filteredText,
                               const std::string& failedText,
                               const std::string& totalSizeText) {
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return 0;
    // Rows nobody sees cost nothing.
    constexpr std::uint32_t kRowFields = QXDS_URL | QXDS_SIZE | QXDS_ROW_STATUS;
    if ((mask & kRowFields) && clearRows == 0 && !ShowsConnectionRows()) {
        mask &= ~kRowFields;
        if (mask == 0) return 1;
    }
    // Only the fields the mask names are copied; the receiver reads no other.
    QXFramePayloadOf<QXDownloadStatus> p(QXDownloadStatus{});
    QXDownloadStatus& s = p.value;
    s.mask = mask;
    // Login addresses are shown with their password masked.
    if (mask & QXDS_URL) s.url = MaskLoginPassword(url, GetPassword());
    if (mask & QXDS_SIZE) s.sizeText = sizeText;
    if (mask & (QXDS_ROW_STATUS | QXDS_STATUS_TEXT)) s.text = MaskLoginPasswordsInText(text, GetPassword());
    if (mask & QXDS_DONE) s.doneText = doneText;
    if (mask & QXDS_BYTES) s.bytesText = bytesText;
    if (mask & QXDS_TOTAL) s.totalText = totalText;
    if (mask & QXDS_SPEED) s.speedValue = speedValue;
    s.row = row;
    s.rowType = rowType;
    if (mask & QXDS_FILTERED) s.filteredText = filteredText;
    if (mask & QXDS_FAILED) s.failedText = failedText;
    if (mask & QXDS_TOTAL_SIZE) s.totalSizeText = totalSizeText;
    s.clearRows = clearRows;
    // Row updates, speed bytes and counters go out paced, without waiting.
    if (QXStatusCoalescer::IsCoalescable(s)) {
        m_statusCoalescer.Add(s);
        return 1;
    }
    std::unique_lock<std::recursive_mutex> guard;
    if (takeLock) guard = std::unique_lock<std::recursive_mutex>(m_statusLock);
    m_statusCoalescer.Flush();
    try {
        frame->Send(WM_QX_DOWNLOAD_STATUS, 0, 0, &p);
    } catch (...) {
        return 0;
    }
    return 1;
}

int CQXDoc::AppendLogText(const std::string& text) {
    SendLocked(&m_logTextLock, WM_QX_LOG_TEXT, 1, 0, &text);
    return 1;
}

int CQXDoc::ClearLogView() {
    const std::string empty;
    SendLocked(&m_logTextLock, WM_QX_LOG_TEXT, 0, 0, &empty);
    return 1;
}

int CQXDoc::RefreshTexts() {
    PostLocked(nullptr, WM_QX_LANGUAGE_CHANGED, 0, 0);
    UpdateTitle();
    return 1;
}

int CQXDoc::NotifyRunState(int running) {
    return SendPlain(nullptr, WM_QX_FRAME_SYNC, 0, running ? 1 : 0) ? 1 : 0;
}

int CQXDoc::NotifyProjectCurrent() {
    SendPlain(nullptr, WM_QX_PROJECT_CURRENT, 0, 0);
    return 1;
}

int CQXDoc::NotifyProjectFile(const std::string& path) {
    SendLocked(nullptr, WM_QX_PROJECT_FILE, 0, 0, &path);
    return 1;
}

int CQXDoc::NotifyProjectState(std::intptr_t item, int state) {
    SendPlain(nullptr, WM_QX_PROJECT_STATUS, static_cast<std::uintptr_t>(item), state);
    return 1;
}

int CQXDoc::NotifyProjectOpened(const std::string& path) {
    SendLocked(nullptr, WM_QX_PROJECT_SELECT, 0, 0, &path);
    return 1;
}

int CQXDoc::NotifyRibbonRefresh() {
    PostLocked(nullptr, WM_QX_RIBBON_REFRESH, 0, 0);
    return 1;
}

bool CQXDoc::UpdateTitle(const QXProjectSettings* settings) {
    std::string caption = kProductTitle;
    if (IsProjectOpen()) {
        // A project without a title yet shows the untitled name.
        const std::string& title = settings ? settings->title : m_settings.title;
        const bool blank = title.find_first_not_of(" \t") == std::string::npos;
        caption += " - ";
        caption += blank ? LoadUiString(40576) : title;
    }
    return SendLocked(nullptr, WM_QX_WINDOW_TITLE, 0, 0, &caption);
}

bool CQXDoc::UseExternalBrowser() const {
    int browser = GetBrowserId();
    if (browser != -1) return browser != 1;
    return m_settings.externalViewer != 0;
}
