/*
 * Keeps the list of scheduled projects, stores it in a profile and starts entries when their time
 * comes. Each OnTimerTick walks the list in order, filters by state with IsCheckable and by time
 * with IsDue, and passes the first match to StartEntry, which opens the project through the host.
 * An entry goes from idle to running to done, and SetRunningState or AbandonRunning makes the last
 * step. StartTimer must have been given a host before an entry can be opened. m_running points
 * into the list, so code that removes entries has to clear it.
 */
#include "engine/CQXSchedule.h"

#include "platform/QXIniProfile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<CQXSchedule*> g_scheduler{nullptr};

std::int64_t SystemNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Entry numbers start at 1 and are padded to two digits: Key("Data", 7) gives "Data07", and entry
// 100 gives "Data100".
std::string Key(const char* name, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02i", name, n);
    return buf;
}

// Local midnight-relative target: the given date at the entry's time, the
// C library deciding daylight saving (a time that does not exist that day
// moves forward with the clock change).
std::int64_t LocalTarget(std::tm day, const QXScheduleEntry& e) {
    day.tm_hour = e.time.wHour;
    day.tm_min = e.time.wMinute;
    day.tm_sec = e.time.wSecond;
    day.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&day));
}

QXSystemTime ToSystemTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm lt{};
    localtime_r(&tt, &lt);
    QXSystemTime st;
    // The C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become
    // 2024 and 1.
    st.wYear = static_cast<uint16_t>(lt.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(lt.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(lt.tm_wday);
    st.wDay = static_cast<uint16_t>(lt.tm_mday);
    st.wHour = static_cast<uint16_t>(lt.tm_hour);
    st.wMinute = static_cast<uint16_t>(lt.tm_min);
    st.wSecond = static_cast<uint16_t>(lt.tm_sec);
    return st;
}

}  // namespace

CQXSchedule* GetScheduler() { return g_scheduler.load(); }
// Only the pointer is stored: the caller keeps ownership, and a scheduler replaced here is not
// deleted.
void InstallScheduler(CQXSchedule* schedule) { g_scheduler.store(schedule); }

CQXSchedule::CQXSchedule() : CQXSchedule(SystemNow) {}

CQXSchedule::CQXSchedule(Clock clock) : m_clock(std::move(clock)) { m_baseTime = m_clock(); }

QXScheduleEntry* CQXSchedule::GetEntry(int i) {
    return i >= 0 && i < GetCount() ? m_entries[static_cast<std::size_t>(i)].get() : nullptr;
}

std::unique_ptr<QXScheduleEntry> CQXSchedule::NewEntry() { return std::make_unique<QXScheduleEntry>(); }

// Returns null once kMaxEntries are held. The pointer returned stays valid while the list grows,
// because the vector moves the owning pointers and not the entries.
QXScheduleEntry* CQXSchedule::AddEntry(const QXScheduleEntry* copyFrom) {
    if (GetCount() >= kMaxEntries) return nullptr;
    m_entries.push_back(NewEntry());
    if (copyFrom) CopyEntry(*copyFrom, *m_entries.back());
    return m_entries.back().get();
}

// Copies everything, state and runCount included, except the last start, which stays that of the
// target.
void CQXSchedule::CopyEntry(const QXScheduleEntry& from, QXScheduleEntry& to) {
    const QXSystemTime last = to.lastStart;
    const std::int64_t lastTime = to.lastStartTime;
    to = from;
    to.lastStart = last;
    to.lastStartTime = lastTime;
}

// Overwrites entries in place, so m_running and other pointers to the entries that remain stay
// valid. Surplus entries go through DeleteEntry, which clears m_running if it points to one of
// them.
void CQXSchedule::CopyFrom(const CQXSchedule& other) {
    const std::size_t n = other.m_entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= m_entries.size()) m_entries.push_back(NewEntry());
        CopyEntry(*other.m_entries[i], *m_entries[i]);
    }
    while (m_entries.size() > n) DeleteEntry(m_entries.back().get());
}

void CQXSchedule::DeleteEntry(QXScheduleEntry* entry) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() != entry) continue;
        // Must come before the erase, which destroys the entry m_running points to.
        if (m_running == entry) ForgetRunning();
        m_entries.erase(it);
        return;
    }
}

void CQXSchedule::RemoveAll() {
    m_entries.clear();
    ForgetRunning();
}

void CQXSchedule::ForgetRunning() {
    m_running = nullptr;
    m_runningHangUp.store(false);
    m_runningShutdown.store(false);
}

void CQXSchedule::OnScheduledRunEnded() {
    if (m_host) m_host->EndScheduledRun();
    else SetRunningState(2);
}

void CQXSchedule::Load(const QXIniProfile& ini) {
    int count = ini.GetInt("Schedule", "ProjectQuant", GetCount());
    count = std::max(0, std::min(count, kMaxEntries));
    // The entries are about to be replaced, which would leave m_running dangling.
    ForgetRunning();
    m_entries.resize(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        auto& slot = m_entries[static_cast<std::size_t>(n - 1)];
        // A fresh entry resets state, runCount and the last start, none of which is kept in the
        // profile.
        slot = NewEntry();
        QXScheduleEntry& e = *slot;
        e.path = ini.GetString("Schedule", Key("FieName", n), "");
        // One byte per field, from the top: month, weekday, day, type. A weekly entry for
        // Wednesday is 3 << 16 | 2 = 196610. A missing key gives the default type, which is
        // disabled.
        const auto data = static_cast<std::uint32_t>(ini.GetInt("Schedule", Key("Data", n), e.type));
        const auto time = static_cast<std::uint32_t>(ini.GetInt("Schedule", Key("Time", n), 0));
        const auto other = static_cast<std::uint32_t>(ini.GetInt("Schedule", Key("Other", n), 0));
        e.type = static_cast<int>(data & 0xFF);
        e.day = static_cast<int>((data >> 8) & 0xFF);
        e.weekday = static_cast<int>((data >> 16) & 0xFF);
        e.month = static_cast<int>((data >> 24) & 0xFF);
        e.time.wHour = static_cast<uint16_t>((time >> 16) & 0xFF);
        e.time.wMinute = static_cast<uint16_t>((time >> 8) & 0xFF);
        e.time.wSecond = static_cast<uint16_t>(time & 0xFF);
        e.hangUp = (other & 0xFF) != 0;
        e.shutdown = ((other >> 8) & 0xFF) != 0;
    }
}

void CQXSchedule::Save(QXIniProfile& ini) const {
    // Clearing the section first removes the numbered keys of entries that have since been
    // deleted.
    ini.RemoveSection("Schedule");
    ini.SetInt("Schedule", "ProjectQuant", GetCount());
    int n = 0;
    for (const auto& p : m_entries) {
        const QXScheduleEntry& e = *p;
        ++n;
        const std::uint32_t data = (static_cast<std::uint32_t>(e.month & 0xFF) << 24) |
                                   (static_cast<std::uint32_t>(e.weekday & 0xFF) << 16) |
                                   (static_cast<std::uint32_t>(e.day & 0xFF) << 8) |
                                   static_cast<std::uint32_t>(e.type & 0xFF);
        // Hour, minute and second take a byte each: 02:30:00 is 2 << 16 | 30 << 8 = 138752. Load
        // unpacks the same layout, so the two must change together.
        const std::uint32_t time = (static_cast<std::uint32_t>(e.time.wHour & 0xFF) << 16) |
                                   (static_cast<std::uint32_t>(e.time.wMinute & 0xFF) << 8) |
                                   static_cast<std::uint32_t>(e.time.wSecond & 0xFF);
        const std::uint32_t other = (e.shutdown ? 1u << 8 : 0u) | (e.hangUp ? 1u : 0u);
        ini.SetString("Schedule", Key("FieName", n), e.path);
        ini.SetInt("Schedule", Key("Data", n), static_cast<int>(data));
        ini.SetInt("Schedule", Key("Time", n), static_cast<int>(time));
        ini.SetInt("Schedule", Key("Other", n), static_cast<int>(other));
    }
}

bool CQXSchedule::IsTimerNeeded() const {
    for (const auto& e : m_entries)
        if ((e->type != QX_SCHEDULE_DISABLED && e->state != 2) || e->type == QX_SCHEDULE_EVERY) return true;
    return false;
}

void CQXSchedule::StartTimer(QXScheduleHost* host) {
    // A null host keeps the one given earlier.
    if (host) m_host = host;
    if (IsTimerNeeded()) {
        if (!m_timerRunning && m_host) {
            m_host->StartScheduleTimer();
            m_timerRunning = true;
        }
        // Intervals of the "every" kind count from here, so calling StartTimer again restarts them
        // even if the timer already runs.
        m_baseTime = m_clock();
    } else {
        StopTimer();
    }
}

void CQXSchedule::StopTimer() {
    if (m_timerRunning && m_host) m_host->StopScheduleTimer();
    m_timerRunning = false;
}

// Holds a finished calendar entry back until its due window is over, so a short run cannot start
// twice. Due at 08:00:00, started at 08:00:01 and done at 08:00:03, it turns idle at 08:00:07,
// when IsDue already sees 7 seconds, more than kDueWindow. A running entry is not checkable.
bool CQXSchedule::IsCheckable(QXScheduleEntry& e, std::int64_t now) {
    if (e.state == 2 && e.type >= QX_SCHEDULE_DAILY && e.type <= QX_SCHEDULE_YEARLY &&
        now - e.lastStartTime > kDueWindow)
        e.state = 0;
    if (e.state == 0) return true;
    return e.state == 2 && (e.type == QX_SCHEDULE_EVERY || e.type == QX_SCHEDULE_FOLLOWING);
}

bool CQXSchedule::SecondsSinceDue(const QXScheduleEntry& e, std::int64_t now, std::int64_t& elapsed) {
    const std::time_t tt = static_cast<std::time_t>(now);
    std::tm today{};
    localtime_r(&tt, &today);
    switch (e.type) {
    case QX_SCHEDULE_DAILY:
        break;
    case QX_SCHEDULE_WEEKLY:
        if (today.tm_wday != e.weekday) return false;
        break;
    case QX_SCHEDULE_MONTHLY:
        // The entry's day counts from 0 and tm_mday from 1, so day 14 means the 15th; both months
        // count from 0 and need no shift.
        today.tm_mday = e.day + 1;
        break;
    case QX_SCHEDULE_YEARLY:
        today.tm_mday = e.day + 1;
        today.tm_mon = e.month;
        break;
    default:
        return false;
    }
    // Negative while the time is still ahead; IsDue rejects that.
    elapsed = now - LocalTarget(today, e);
    return true;
}

bool CQXSchedule::IsDue(std::size_t i, std::int64_t now) {
    QXScheduleEntry& e = *m_entries[i];
    switch (e.type) {
    case QX_SCHEDULE_DAILY:
    case QX_SCHEDULE_WEEKLY:
    case QX_SCHEDULE_MONTHLY:
    case QX_SCHEDULE_YEARLY: {
        std::int64_t elapsed = 0;
        return SecondsSinceDue(e, now, elapsed) && elapsed >= 0 && elapsed <= kDueWindow;
    }
    case QX_SCHEDULE_EVERY: {
        const std::int64_t interval = e.time.wHour * 3600 + e.time.wMinute * 60 + e.time.wSecond;
        if (interval <= 0) return false;
        const std::int64_t since = now - m_baseTime;
        // Looks for a multiple of the interval that passed at most kDueWindow seconds ago, so a
        // missed one is made up at a later multiple. With 600 seconds, 600 to 605 matches k = 1
        // and 1200 to 1205 matches k = 2. The next interval then counts from this start.
        for (int k = 1; k <= 100; ++k) {
            if (since >= k * interval && since <= k * interval + kDueWindow) {
                m_baseTime = now;
                e.state = 0;
                return true;
            }
        }
        return false;
    }
    case QX_SCHEDULE_FOLLOWING: {
        if (i == 0) return false;
        const QXScheduleEntry& prev = *m_entries[i - 1];
        // Comparing run counts gives one run for each finished run of the entry before: with 1
        // there and 0 here it is due, and once its own run has counted, both are 1 and it waits.
        return (prev.state == 2 || prev.state == 0) && e.runCount < prev.runCount;
    }
    default:
        return false;
    }
}

QXScheduleEntry* CQXSchedule::OnTimerTick() {
    const std::int64_t now = m_clock();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        QXScheduleEntry& e = *m_entries[i];
        // The order matters: IsDue moves m_baseTime for an "every" entry, so it may be asked only
        // about one that can start.
        if (!IsCheckable(e, now) || !IsDue(i, now)) continue;
        e.lastStartTime = now;
        e.lastStart = ToSystemTime(now);
        StartEntry(&e);
        return &e;
    }
    return nullptr;
}

bool CQXSchedule::StartEntry(QXScheduleEntry* entry) {
    if (!entry || entry->path.empty()) return false;
    // Only one entry is tracked as running, so an earlier one still marked so is closed as done,
    // without counting a run.
    if (m_running && m_running->state == 1) m_running->state = 2;
    m_running = entry;
    entry->state = 1;
    // State and flags are set before the host opens the project, so they already describe this
    // entry when its run begins.
    m_runningHangUp.store(entry->hangUp);
    m_runningShutdown.store(entry->shutdown);
    if (m_host && m_host->OpenScheduledProject(entry->path)) return true;
    // A project that cannot be opened does not hold the entry.
    AbandonRunning();
    return false;
}

void CQXSchedule::AbandonRunning() {
    if (m_running && m_running->state == 1) m_running->state = 2;
}

bool CQXSchedule::SetRunningState(int state) {
    if (!m_running) return false;
    m_running->state = state;
    // Counting the run is what releases a "following" entry placed right after this one.
    if (state == 2) ++m_running->runCount;
    return true;
}
