#pragma once
// The end of an unattended run: the countdown confirmations before each
// action, the choice of actions by how the run was started, and the end
// of work (close the program or shut the system down).
//
// The program installs a host that shows the countdowns on the
// user-interface thread (the caller, usually the download thread, waits)
// and ends the program. Without a host a countdown confirms at once and
// ExitOrShutdown does nothing. The engine and the link conversion call the
// free functions below.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// String ids of the countdown texts ("%d" is the seconds left).
constexpr int QX_STR_COUNTDOWN_CONVERT = 65100;
constexpr int QX_STR_COUNTDOWN_EXPORT = 65335;
constexpr int QX_STR_COUNTDOWN_DISCONNECT = 65066;
constexpr int QX_STR_COUNTDOWN_SHUTDOWN = 65065;

class QXEndActionHost {
public:
    virtual ~QXEndActionHost() = default;
    // The countdown dialog: true when confirmed or when the count ran out,
    // false on Cancel. Callable from any thread.
    virtual bool RunCountdown(int seconds, const std::string& text) = 0;
    // The end of work; see ExitOrShutdown. Callable from any thread.
    virtual void ExitOrShutdown(bool shutdown) = 0;
};

QXEndActionHost* GetEndActionHost();
void InstallEndActionHost(QXEndActionHost* host);

// Five seconds each; the shut-down countdown ten.
bool ConfirmConvertLinksCountdown();
bool ConfirmExportCountdown();
bool ConfirmDisconnectCountdown();
bool ConfirmShutdownCountdown();

// Ends unattended work: closes the program, or with shutdown (after its
// countdown) saves the settings and the project and shuts the system down;
// a refused shut-down closes the program instead.
void ExitOrShutdown(bool shutdown);

// What a finished download does, by how it was started: from the command
// line with a project and "-D" the switches decide; a scheduled run takes
// the schedule entry's choices; any other run the options AutoShutdown and
// AutoDisconn. Close and shut-down apply only when the run was neither
// stopped by the user nor ended by closing the project (the caller checks).
struct QXEndActionPlan {
    bool closeProgram = false;
    bool shutdown = false;
    bool hangUp = false;
    bool operator==(const QXEndActionPlan&) const = default;
};
QXEndActionPlan DecideEndActions(bool scheduleShutdown, bool scheduleHangUp);

// Records countdowns (answering as scripted, else OK) and end-of-work
// calls (tests).
class QXRecordingEndActionHost : public QXEndActionHost {
public:
    bool RunCountdown(int seconds, const std::string& text) override;
    void ExitOrShutdown(bool shutdown) override;
    void PushCountdownAnswer(bool ok);
    std::vector<std::string> Countdowns() const;     // "<seconds>:<text>"
    std::vector<bool> ExitCalls() const;              // the shutdown flags

private:
    mutable std::mutex m_;
    std::deque<bool> answers_;
    std::vector<std::string> countdowns_;
    std::vector<bool> exits_;
};
