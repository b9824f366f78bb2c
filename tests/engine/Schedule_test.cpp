// The download schedule on a fake clock in a zone with daylight saving:
// which entry starts when, as a table of simulated one-second ticks.
#include "engine/CQXSchedule.h"
#include "platform/QXIniProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Central European time without the zone database: summer time from the
// last Sunday of March 02:00 to the last Sunday of October 03:00.
class ScheduleZone : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable that is unset differs from one that is empty, so m_hadTz keeps that apart.
        // The text is copied because setenv may invalidate the pointer from getenv.
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_oldTz = tz;
        // The sign is reversed in this notation: CET-1 is one hour ahead of UTC. M3.5.0 is the
        // last Sunday of March, at 02:00 when no hour is given; /3 sets 03:00 for October.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        // localtime_r need not look at TZ itself, so the restored zone is taken over here for the
        // tests that follow.
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

// "YYYY-MM-DD HH:MM:SS" local, daylight saving by the zone.
std::int64_t At(const char* text) {
    std::tm t{};
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    // A tm counts years from 1900 and months from 0, so 2026-06 is stored as 126 and 5.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // Lets mktime find out whether summer time applies. With 0, a time in June would come out one
    // hour late.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// Turns an instant back into local text, with the zone name added so that 02:30 CEST and 02:30 CET
// on the October change day can be told apart.
std::string Local(std::int64_t when) {
    const std::time_t tt = static_cast<std::time_t>(when);
    std::tm t{};
    localtime_r(&tt, &t);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %Z", &t);
    return buf;
}

// Notes each opening with the simulated time at which it came. The pointer to the clock must be
// set before the first opening, because it is read there.
struct Host : QXScheduleHost {
    std::int64_t* now = nullptr;
    std::vector<std::string> opened;
    bool openOk = true;
    int timerStarts = 0;
    bool OpenScheduledProject(const std::string& path) override {
        opened.push_back(Local(*now) + " " + path);
        return openOk;
    }
    void StartScheduleTimer() override { ++timerStarts; }
    void StopScheduleTimer() override {}
    void EndScheduledRun() override {}
};

// Weekday, day and month count from 0: weekday 1 is Monday, day 14 is the 15th, and day 2 with
// month 2 is 3 March.
QXScheduleEntry Entry(const char* path, int type, int h, int m, int s, int weekday = 0, int day = 0, int month = 0) {
    QXScheduleEntry e;
    e.path = path;
    e.type = type;
    e.time.wHour = static_cast<uint16_t>(h);
    e.time.wMinute = static_cast<uint16_t>(m);
    e.time.wSecond = static_cast<uint16_t>(s);
    e.weekday = weekday;
    e.day = day;
    e.month = month;
    return e;
}

// Takes a reference so that the result of Entry can be passed directly; the address of a temporary
// can't be taken at the call.
void AddCopy(CQXSchedule& s, const QXScheduleEntry& e) { s.AddEntry(&e); }

// Ticks once a second through [from, to] (or at the listed instants only,
// which is how a sleeping machine sees time); every run ends runFor seconds
// after it started.
struct Clocked {
    std::int64_t now = 0;
    Host host;
    // The clock function holds this object's address, as host.now holds that of a member, so a
    // Clocked must stay where it was built.
    CQXSchedule schedule{[this] { return now; }};
    Clocked() { host.now = &now; }
    // Ends a run that is due before it asks for the next start, so an entry that follows another
    // can start in the same tick: begun at 08:00:00 with 60 seconds, the first run ends and the
    // second starts at 08:01:00. An endAt of 0 means that no end is pending, and a new start
    // replaces one that is.
    void Tick(std::int64_t t, int runFor, std::int64_t& endAt) {
        now = t;
        if (endAt && now >= endAt) {
            schedule.SetRunningState(2);
            endAt = 0;
        }
        if (schedule.OnTimerTick()) endAt = now + runFor;
    }
    // Both ends are ticked. The pending end is local, so a run still going at the last tick is not
    // ended by a later call.
    void Simulate(std::int64_t from, std::int64_t to, int runFor = 60) {
        std::int64_t endAt = 0;
        for (std::int64_t t = from; t <= to; ++t) Tick(t, runFor, endAt);
    }
};

TEST_F(ScheduleZone, StartsEachKindAtItsTimes) {
    struct Case {
        const char* name;
        std::vector<QXScheduleEntry> entries;
        const char* from;
        const char* to;
        std::vector<std::string> starts;
    } cases[] = {
        {"daily once a day", {Entry("/d.qxp", QX_SCHEDULE_DAILY, 2, 0, 0)}, "2026-06-01 01:59:00", "2026-06-02 03:00:00",
         {"2026-06-01 02:00:00 CEST /d.qxp", "2026-06-02 02:00:00 CEST /d.qxp"}},
        // 2026-06-08 is a Monday.
        {"weekly on its weekday", {Entry("/w.qxp", QX_SCHEDULE_WEEKLY, 9, 30, 0, 1)}, "2026-06-07 09:00:00",
         "2026-06-09 10:00:00", {"2026-06-08 09:30:00 CEST /w.qxp"}},
        {"monthly on its day", {Entry("/m.qxp", QX_SCHEDULE_MONTHLY, 0, 0, 10, 0, 14)}, "2026-06-13 23:00:00",
         "2026-06-15 01:00:00", {"2026-06-15 00:00:10 CEST /m.qxp"}},
        {"yearly on its date", {Entry("/y.qxp", QX_SCHEDULE_YEARLY, 12, 0, 0, 0, 2, 2)}, "2026-03-02 11:00:00",
         "2026-03-03 13:00:00", {"2026-03-03 12:00:00 CET /y.qxp"}},
        {"disabled never", {Entry("/x.qxp", QX_SCHEDULE_DISABLED, 2, 0, 0)}, "2026-06-01 01:59:00",
         "2026-06-01 02:10:00", {}},
        // Spring forward (02:00 becomes 03:00): a time in the gap starts
        // once, when the clock has moved on.
        {"daily in the skipped hour", {Entry("/s.qxp", QX_SCHEDULE_DAILY, 2, 30, 0)}, "2026-03-29 00:00:00",
         "2026-03-29 23:59:59", {"2026-03-29 03:30:00 CEST /s.qxp"}},
        // Fall back (03:00 becomes 02:00): a time in the doubled hour starts once.
        {"daily in the doubled hour", {Entry("/f.qxp", QX_SCHEDULE_DAILY, 2, 30, 0)}, "2026-10-25 00:00:00",
         "2026-10-25 23:59:59", {"2026-10-25 02:30:00 CEST /f.qxp"}},
        // Two entries due together: one per tick, in list order.
        {"one start per tick",
         {Entry("/a.qxp", QX_SCHEDULE_DAILY, 8, 0, 0), Entry("/b.qxp", QX_SCHEDULE_DAILY, 8, 0, 0)},
         "2026-06-01 07:59:59", "2026-06-01 08:00:30",
         {"2026-06-01 08:00:00 CEST /a.qxp", "2026-06-01 08:00:01 CEST /b.qxp"}},
        // Following the previous entry: once per run of the previous one.
        {"following the previous",
         {Entry("/a.qxp", QX_SCHEDULE_DAILY, 8, 0, 0), Entry("/b.qxp", QX_SCHEDULE_FOLLOWING, 0, 0, 0)},
         "2026-06-01 07:59:00", "2026-06-01 09:00:00",
         {"2026-06-01 08:00:00 CEST /a.qxp", "2026-06-01 08:01:00 CEST /b.qxp"}},
        {"following as first entry never", {Entry("/b.qxp", QX_SCHEDULE_FOLLOWING, 0, 0, 0)}, "2026-06-01 07:59:00",
         "2026-06-01 08:10:00", {}},
    };
    for (const Case& c : cases) {
        Clocked run;
        for (const QXScheduleEntry& e : c.entries) run.schedule.AddEntry(&e);
        // The clock is set before the timer starts, because interval entries count from that
        // moment.
        run.now = At(c.from);
        run.schedule.StartTimer(&run.host);
        run.Simulate(At(c.from), At(c.to), 60);
        // Compares the whole list, so an extra start, a missing one or a wrong order fails as
        // well.
        EXPECT_EQ(run.host.opened, c.starts) << c.name;
    }
}

TEST_F(ScheduleZone, IntervalEntriesCountFromTheTimerStart) {
    Clocked run;
    run.now = At("2026-06-01 10:00:00");
    AddCopy(run.schedule, Entry("/e.qxp", QX_SCHEDULE_EVERY, 1, 0, 0));
    run.schedule.StartTimer(&run.host);
    EXPECT_EQ(run.host.timerStarts, 1);
    // Started at 10:00, the hourly entry is due at 11:00 and 12:00; 13:00 lies past the end. Each
    // run takes ten minutes and is over before the next start.
    run.Simulate(At("2026-06-01 10:00:01"), At("2026-06-01 12:30:00"), 600);
    EXPECT_EQ(run.host.opened, (std::vector<std::string>{"2026-06-01 11:00:00 CEST /e.qxp",
                                                         "2026-06-01 12:00:00 CEST /e.qxp"}));
    // Beyond 100 intervals without a fitting tick the entry is not found again.
    run.host.opened.clear();
    std::int64_t endAt = 0;
    // This is 108 hours after the last start and 110 after the timer start, beyond 100 one-hour
    // intervals either way. The three hours that follow would hold further starts if the entry
    // were still found.
    run.Tick(At("2026-06-06 00:00:00"), 1, endAt);
    run.Simulate(At("2026-06-06 00:00:01"), At("2026-06-06 03:00:00"), 1);
    EXPECT_TRUE(run.host.opened.empty());
}

TEST_F(ScheduleZone, MissedStartsAfterSleepAreNotMadeUp) {
    Clocked run;
    AddCopy(run.schedule, Entry("/d.qxp", QX_SCHEDULE_DAILY, 2, 0, 0));
    run.schedule.StartTimer(&run.host);
    std::int64_t endAt = 0;
    // Asleep from 01:59:00 to 02:10:00: the window has passed on waking.
    run.Tick(At("2026-06-01 01:59:00"), 60, endAt);
    // Waking ten minutes late brings no start that day. The range runs just past 02:00 on the next
    // day to show that the entry itself is still alive.
    run.Simulate(At("2026-06-01 02:10:00"), At("2026-06-02 02:00:03"), 60);
    EXPECT_EQ(run.host.opened, std::vector<std::string>{"2026-06-02 02:00:00 CEST /d.qxp"});
}

TEST_F(ScheduleZone, FailedOpenDoesNotBlockTheEntry) {
    Clocked run;
    run.host.openOk = false;
    AddCopy(run.schedule, Entry("/gone.qxp", QX_SCHEDULE_DAILY, 2, 0, 0));
    run.schedule.StartTimer(&run.host);
    // No run ever ends; the entry still comes again the next day.
    for (std::int64_t t = At("2026-06-01 01:59:59"); t <= At("2026-06-02 02:00:10"); ++t) {
        // Ticks directly instead of through Tick, so that SetRunningState is never called. The
        // list below also shows that a failed opening isn't tried again in the following seconds.
        run.now = t;
        run.schedule.OnTimerTick();
    }
    EXPECT_EQ(run.host.opened, (std::vector<std::string>{"2026-06-01 02:00:00 CEST /gone.qxp",
                                                         "2026-06-02 02:00:00 CEST /gone.qxp"}));
}

TEST(Schedule, ProfileRoundTripKeepsFlagsAndCapsTheCount) {
    CQXSchedule s([] { return std::int64_t{0}; });
    QXScheduleEntry a = Entry("/a b.qxp", QX_SCHEDULE_YEARLY, 23, 59, 58, 6, 30, 11);
    a.hangUp = true;
    QXScheduleEntry b = Entry("/b.qxp", QX_SCHEDULE_EVERY, 0, 5, 0);
    b.shutdown = true;
    s.AddEntry(&a);
    s.AddEntry(&b);
    QXIniProfile ini;
    s.Save(ini);
    // Month, weekday, day and type take one byte each from the top: 184549376 + 393216 + 7680 + 4
    // = 184950276.
    EXPECT_EQ(ini.GetInt("Schedule", "Data01", 0), (11 << 24) | (6 << 16) | (30 << 8) | 4);
    EXPECT_EQ(ini.GetInt("Schedule", "Time01", 0), (23 << 16) | (59 << 8) | 58);
    // Hang-up is bit 0 and shutdown is bit 8, hence 1 for the first entry and 256 for the second.
    // Keys are numbered from 01, while GetEntry counts from 0.
    EXPECT_EQ(ini.GetInt("Schedule", "Other01", -1), 1);
    EXPECT_EQ(ini.GetInt("Schedule", "Other02", -1), 256);
    EXPECT_EQ(ini.GetString("Schedule", "FieName01", ""), "/a b.qxp");
    // A new schedule, so that the values checked below can only come from the profile.
    CQXSchedule back([] { return std::int64_t{0}; });
    back.Load(ini);
    ASSERT_EQ(back.GetCount(), 2);
    const QXScheduleEntry& r = *back.GetEntry(0);
    EXPECT_EQ(r.path, "/a b.qxp");
    EXPECT_EQ(r.type, 4);
    EXPECT_EQ(r.day, 30);
    EXPECT_EQ(r.weekday, 6);
    EXPECT_EQ(r.month, 11);
    EXPECT_EQ(r.time.wHour, 23);
    EXPECT_TRUE(r.hangUp);
    EXPECT_FALSE(r.shutdown);
    EXPECT_TRUE(back.GetEntry(1)->shutdown);
    EXPECT_FALSE(back.GetEntry(1)->hangUp);

    // Only two entries are stored, but the count decides how many are loaded: 150 is cut to
    // kMaxEntries and -3 gives none. Loading replaces the entries already there.
    ini.SetInt("Schedule", "ProjectQuant", 150);
    back.Load(ini);
    EXPECT_EQ(back.GetCount(), CQXSchedule::kMaxEntries);
    ini.SetInt("Schedule", "ProjectQuant", -3);
    back.Load(ini);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(Schedule, RunningEntryFlagsAndCopies) {
    std::int64_t now = 1000;
    CQXSchedule s([&] { return now; });
    Host host;
    host.now = &now;
    QXScheduleEntry a = Entry("/a.qxp", QX_SCHEDULE_DAILY, 1, 0, 0);
    a.shutdown = true;
    a.hangUp = true;
    s.AddEntry(&a);
    EXPECT_FALSE(s.GetRunningShutdown());
    // With no entry running there is nothing to end, so the call returns false; after StartEntry
    // below the same call returns true.
    EXPECT_FALSE(s.SetRunningState(2));
    s.StartTimer(&host);
    // Started from the list's own entry and without a tick, so its time of day plays no part.
    ASSERT_TRUE(s.StartEntry(s.GetEntry(0)));
    EXPECT_TRUE(s.GetRunningShutdown());
    EXPECT_TRUE(s.GetRunningHangUp());
    EXPECT_TRUE(s.SetRunningState(2));
    EXPECT_EQ(s.GetEntry(0)->runCount, 1);
    CQXSchedule copy([&] { return now; });
    // Three entries are put in first, so a count of 1 afterwards proves that CopyFrom replaces the
    // list and doesn't append to it.
    copy.AddEntry();
    copy.AddEntry();
    copy.AddEntry();
    copy.CopyFrom(s);
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetEntry(0)->path, "/a.qxp");
    EXPECT_EQ(copy.GetEntry(0)->runCount, 1);
    s.RemoveAll();
    EXPECT_FALSE(s.GetRunningShutdown());
    EXPECT_FALSE(s.IsTimerNeeded());
}

}  // namespace
