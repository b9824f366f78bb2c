/*
 * Plans whether to close the program, shut down or hang up, and passes countdowns and the final
 * exit to an installed host. DecideEndActions only fills in a plan; carrying it out and asking for
 * confirmation are left to its caller. The recording host answers from a queue and notes what it
 * was asked.
 */
#include "platform/EndActions.h"

#include "platform/AppServices.h"

#include <atomic>

namespace {

// Not owned, so the host must stay alive while installed.
std::atomic<QXEndActionHost*> g_host{nullptr};

bool Countdown(int seconds, int stringId)
{
    // Loaded once, so the null test and the call see the same host. With none installed the answer
    // is true at once, without any wait.
    QXEndActionHost* host = g_host.load();
    return host ? host->RunCountdown(seconds, LoadUiString(stringId)) : true;
}

} // namespace

QXEndActionHost* GetEndActionHost() { return g_host.load(); }
void InstallEndActionHost(QXEndActionHost* host) { g_host.store(host); }

bool ConfirmConvertLinksCountdown() { return Countdown(5, QX_STR_COUNTDOWN_CONVERT); }
bool ConfirmExportCountdown() { return Countdown(5, QX_STR_COUNTDOWN_EXPORT); }
bool ConfirmDisconnectCountdown() { return Countdown(5, QX_STR_COUNTDOWN_DISCONNECT); }
bool ConfirmShutdownCountdown() { return Countdown(10, QX_STR_COUNTDOWN_SHUTDOWN); }

void ExitOrShutdown(bool shutdown)
{
    if (QXEndActionHost* host = g_host.load())
        host->ExitOrShutdown(shutdown);
}

// The first source that applies decides alone; the sources are never merged. A command-line
// download without the shutdown flag therefore gives shutdown false even when the automatic
// shutdown option is on.
QXEndActionPlan DecideEndActions(bool scheduleShutdown, bool scheduleHangUp)
{
    QXEndActionPlan plan;
    if (HasCmdLineProject() && GetCmdLineDownload()) {
        // Shutting down implies closing, so the shutdown flag alone sets both fields.
        plan.closeProgram = GetCmdLineExit() || GetCmdLineShutdown();
        plan.shutdown = GetCmdLineShutdown();
        plan.hangUp = GetCmdLineDisconnect();
    } else if (IsScheduledRun()) {
        plan.shutdown = scheduleShutdown;
        plan.closeProgram = scheduleShutdown;
        plan.hangUp = scheduleHangUp;
    } else {
        plan.shutdown = GetOptAutoShutdown() != 0;
        // The options have no separate exit choice here: the program closes only along with a
        // shutdown.
        plan.closeProgram = plan.shutdown;
        plan.hangUp = GetOptAutoDisconn() != 0;
    }
    return plan;
}

bool QXRecordingEndActionHost::RunCountdown(int seconds, const std::string& text)
{
    std::lock_guard<std::mutex> l(m_);
    countdowns_.push_back(std::to_string(seconds) + ":" + text);
    // An empty queue means yes; queued answers are used up in the order they were pushed, one per
    // countdown.
    if (answers_.empty())
        return true;
    bool ok = answers_.front();
    answers_.pop_front();
    return ok;
}

void QXRecordingEndActionHost::ExitOrShutdown(bool shutdown)
{
    std::lock_guard<std::mutex> l(m_);
    // Only the argument is noted and the process runs on, so a test can read it back through
    // ExitCalls.
    exits_.push_back(shutdown);
}

void QXRecordingEndActionHost::PushCountdownAnswer(bool ok)
{
    std::lock_guard<std::mutex> l(m_);
    answers_.push_back(ok);
}

std::vector<std::string> QXRecordingEndActionHost::Countdowns() const
{
    std::lock_guard<std::mutex> l(m_);
    return countdowns_;
}

std::vector<bool> QXRecordingEndActionHost::ExitCalls() const
{
    std::lock_guard<std::mutex> l(m_);
    return exits_;
}
