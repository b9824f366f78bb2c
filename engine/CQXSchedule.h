#pragma once
// The download schedule: up to 100 entries, each a project file with an
// interval kind and a time, checked once a second. The first entry that is
// due (0 to 5 seconds after its time) is started through the host, which
// opens its project and starts the download as a scheduled run; the run's
// end marks it done. Kept in the profile section "Schedule".
//
// Time comes from a clock the caller may replace (tests); local times are
// the system's (TZ), so daylight-saving days follow the C library.
#include "platform/QXSystemTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QXIniProfile;

enum QXScheduleType {
    QX_SCHEDULE_DISABLED = 0,
    QX_SCHEDULE_DAILY = 1,
    QX_SCHEDULE_WEEKLY = 2,
    QX_SCHEDULE_MONTHLY = 3,
    QX_SCHEDULE_YEARLY = 4,
    QX_SCHEDULE_EVERY = 5,
    QX_SCHEDULE_FOLLOWING = 6,
};

struct QXScheduleEntry {
    std::string path;
    int type = QX_SCHEDULE_DISABLED;
    QXSystemTime time;        // hour, minute, second (for "every" the interval)
    int day = 0;              // day of the month - 1 (0..30)
    int weekday = 0;          // 0 Sunday .. 6 Saturday
    int month = 0;            // month - 1 (0..11)
    int state = 0;            // 0 idle, 1 running, 2 done
    int runCount = 0;
    QXSystemTime lastStart;   // local time
    std::int64_t lastStartTime = 0;   // the same, seconds since the epoch
    bool hangUp = false;
    bool shutdown = false;
};

// Starts the project of a due entry, and the one-second check.
class QXScheduleHost {
public:
    virtual ~QXScheduleHost() = default;
    virtual bool OpenScheduledProject(const std::string& path) = 0;
    virtual void StartScheduleTimer() = 0;
    virtual void StopScheduleTimer() = 0;
    // A scheduled run ended (called on the run's thread): the project is
    // closed and the running entry marked done (SetRunningState(2)).
    virtual void EndScheduledRun() = 0;
};

class CQXSchedule {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kDueWindow = 5;   // seconds
    using Clock = std::function<std::int64_t()>;

    CQXSchedule();
    explicit CQXSchedule(Clock clock);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    QXScheduleEntry* GetEntry(int i);
    static std::unique_ptr<QXScheduleEntry> NewEntry();
    QXScheduleEntry* AddEntry(const QXScheduleEntry* copyFrom = nullptr);
    static void CopyEntry(const QXScheduleEntry& from, QXScheduleEntry& to);
    void CopyFrom(const CQXSchedule& other);
    void DeleteEntry(QXScheduleEntry* entry);
    void RemoveAll();

    // Profile section "Schedule".
    void Load(const QXIniProfile& ini);
    void Save(QXIniProfile& ini) const;

    // The one-second check: started when some entry needs it.
    void StartTimer(QXScheduleHost* host);
    void StopTimer();
    bool IsTimerRunning() const { return m_timerRunning; }
    bool IsTimerNeeded() const;
    // One check; the entry started, or null.
    QXScheduleEntry* OnTimerTick();
    bool StartEntry(QXScheduleEntry* entry);

    bool SetRunningState(int state);
    // The end of a scheduled run, from the run's thread: the host's
    // EndScheduledRun, or without a host the entry marked done.
    void OnScheduledRunEnded();
    // A scheduled start that never became a run: the entry is done without
    // counting a run, so it comes again at its next time.
    void AbandonRunning();
    // The running entry's after-download flags (readable from any thread).
    bool GetRunningHangUp() const { return m_runningHangUp.load(); }
    bool GetRunningShutdown() const { return m_runningShutdown.load(); }
    const QXScheduleEntry* GetRunningEntry() const { return m_running; }

    // Seconds since the entry's time today (daily), on its weekday (weekly),
    // this month (monthly) or this year (yearly); false when the entry has no
    // such time today (another weekday, another kind).
    static bool SecondsSinceDue(const QXScheduleEntry& entry, std::int64_t now, std::int64_t& elapsed);

    std::int64_t Now() const { return m_clock(); }
    std::int64_t GetBaseTime() const { return m_baseTime; }

private:
    bool IsCheckable(QXScheduleEntry& entry, std::int64_t now);
    bool IsDue(std::size_t index, std::int64_t now);
    void ForgetRunning();

    Clock m_clock;
    std::vector<std::unique_ptr<QXScheduleEntry>> m_entries;
    QXScheduleEntry* m_running = nullptr;
    QXScheduleHost* m_host = nullptr;
    bool m_timerRunning = false;
    std::atomic<bool> m_runningHangUp{false};
    std::atomic<bool> m_runningShutdown{false};
    std::int64_t m_baseTime = 0;
};

// The application's scheduler (null when none is installed).
CQXSchedule* GetScheduler();
void InstallScheduler(CQXSchedule* schedule);
