/*
 * Routes the core's prompts through one process-wide pointer and answers them from a scripted
 * object while that pointer is null. The scripted object opens no window and never waits: a prompt
 * is logged, then answered from the front of its answer queue, or with a default when the queue is
 * empty. A test therefore has to push its answers before the code under test asks. One mutex
 * guards the queues, the log and the state, so a worker thread can ask while a test reads.
 */
#include "platform/UiPrompts.h"

#include <algorithm>
#include <atomic>

namespace {
// The release store in InstallUiPrompts pairs with the acquire loads, so a thread that sees a new
// pointer also sees the object behind it fully built.
std::atomic<QXUiPrompts*> g_prompts{nullptr};

QXUiPrompts& HeadlessPrompts() {
    // Built on the first call, which the language makes thread-safe, and then shared by all
    // callers, so its call log keeps growing for the rest of the run unless ClearCalls is used.
    static QXScriptedUiPrompts headless;
    return headless;
}

int FirstButton(unsigned flags) {
    // The low four bits hold the button set and the icon bits start at 0x10. QX_MB_YESNO |
    // QX_MB_ICONQUESTION is 0x24; masked it is 4, so the answer is Yes.
    switch (flags & 0xF) {
    case QX_MB_YESNO:
    case QX_MB_YESNOCANCEL:
        return QX_IDYES;
    default:
        return QX_IDOK;
    }
}
} // namespace

QXUiPrompts& GetUiPrompts() {
    QXUiPrompts* p = g_prompts.load(std::memory_order_acquire);
    return p ? *p : HeadlessPrompts();
}

void InstallUiPrompts(QXUiPrompts* prompts) {
    g_prompts.store(prompts, std::memory_order_release);
}

// Remembers the current pointer before replacing it. Scopes must end in reverse order of their
// start, or an outer one's pointer is put back too early. The load and the store are separate
// steps, so another thread should not install in between.
QXScopedUiPrompts::QXScopedUiPrompts(QXUiPrompts* prompts)
    : saved_(g_prompts.load(std::memory_order_acquire)) {
    InstallUiPrompts(prompts);
}

// A saved null is valid and brings the headless answers back.
QXScopedUiPrompts::~QXScopedUiPrompts() { InstallUiPrompts(saved_); }

int QXScriptedUiPrompts::MessageBox(const std::string& text, unsigned flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::MessageBox, text, flags});
    if (!boxAnswers_.empty()) {
        int answer = boxAnswers_.front();
        boxAnswers_.pop_front();
        return answer;
    }
    return FirstButton(flags);
}

int QXScriptedUiPrompts::ShowWaitBox(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::WaitBox, text, 0});
    // Ids count up from 1 and are not reused, so a late close with an old id cannot remove a newer
    // box.
    int id = nextWaitBox_++;
    openWaitBoxes_.push_back(id);
    return id;
}

void QXScriptedUiPrompts::CloseWaitBox(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The record has no id field, so the id travels in flags.
    calls_.push_back({QXPromptCall::CloseWaitBox, std::string(), static_cast<unsigned>(id)});
    // An unknown or already closed id removes nothing, but the call is still logged.
    openWaitBoxes_.erase(std::remove(openWaitBoxes_.begin(), openWaitBoxes_.end(), id),
                         openWaitBoxes_.end());
}

bool QXScriptedUiPrompts::IsMainWindowMinimized() {
    std::lock_guard<std::mutex> lock(mutex_);
    return minimized_;
}

bool QXScriptedUiPrompts::AskPassword(std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::Password, std::string(), 0});
    if (passwords_.empty()) return false;
    PasswordAnswer a = passwords_.front();
    passwords_.pop_front();
    // On Cancel the caller's string keeps its old content.
    if (a.ok) password = a.text;
    return a.ok;
}

bool QXScriptedUiPrompts::FileDialog(const QXFileDialogRequest& request,
                                     QXFileDialogResult& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The log keeps only the title and 1 for save or 0 for open; the full request goes to
    // fileRequests_.
    calls_.push_back({QXPromptCall::FileDialog, request.title, request.save ? 1u : 0u});
    fileRequests_.push_back(request);
    if (fileAnswers_.empty()) return false;
    FileAnswer a = fileAnswers_.front();
    fileAnswers_.pop_front();
    if (a.ok) result = a.result;
    return a.ok;
}

int QXScriptedUiPrompts::ChooseDownloadType(int offered, int preset) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::DownloadType, std::string(), static_cast<unsigned>(offered)});
    // The preset is returned as it came. A scripted type is not checked against the offered bits
    // either, so a test can return 0 for Cancel.
    if (typeAnswers_.empty()) return preset;
    int t = typeAnswers_.front();
    typeAnswers_.pop_front();
    return t;
}

void QXScriptedUiPrompts::AddRecentFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::RecentFile, path, 0});
}

void QXScriptedUiPrompts::StartTimer(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::StartTimer, std::string(), static_cast<unsigned>(id)});
    // A timer is listed once however often it is started, so a single StopTimer ends it.
    if (std::find(timers_.begin(), timers_.end(), id) == timers_.end()) timers_.push_back(id);
}

void QXScriptedUiPrompts::StopTimer(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({QXPromptCall::StopTimer, std::string(), static_cast<unsigned>(id)});
    timers_.erase(std::remove(timers_.begin(), timers_.end(), id), timers_.end());
}

bool QXScriptedUiPrompts::IsUpdateCheckDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return updateDue_;
}

void QXScriptedUiPrompts::PushMessageBoxAnswer(int button) {
    std::lock_guard<std::mutex> lock(mutex_);
    boxAnswers_.push_back(button);
}

void QXScriptedUiPrompts::PushPassword(const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    passwords_.push_back({true, password});
}

void QXScriptedUiPrompts::PushPasswordCancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    passwords_.push_back({false, std::string()});
}

void QXScriptedUiPrompts::PushFileDialogAnswer(const std::string& path, int filterIndex) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileAnswers_.push_back({true, QXFileDialogResult{path, filterIndex}});
}

void QXScriptedUiPrompts::PushFileDialogCancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    fileAnswers_.push_back({false, QXFileDialogResult{}});
}

void QXScriptedUiPrompts::PushDownloadType(int type) {
    std::lock_guard<std::mutex> lock(mutex_);
    typeAnswers_.push_back(type);
}

void QXScriptedUiPrompts::SetMinimized(bool minimized) {
    std::lock_guard<std::mutex> lock(mutex_);
    minimized_ = minimized;
}

void QXScriptedUiPrompts::SetUpdateCheckDue(bool due) {
    std::lock_guard<std::mutex> lock(mutex_);
    updateDue_ = due;
}

std::vector<QXPromptCall> QXScriptedUiPrompts::Calls() const {
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> QXScriptedUiPrompts::MessageBoxTexts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.kind == QXPromptCall::MessageBox) out.push_back(c.text);
    return out;
}

std::vector<QXFileDialogRequest> QXScriptedUiPrompts::FileDialogRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileRequests_;
}

int QXScriptedUiPrompts::OpenWaitBoxes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(openWaitBoxes_.size());
}

std::vector<int> QXScriptedUiPrompts::RunningTimers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_;
}

// Clears the history only: queued answers, open wait boxes and running timers stay as they are.
void QXScriptedUiPrompts::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    fileRequests_.clear();
}
