// The time entry control's logic: display in both forms, reading back,
// typed values checked, stepping with wrap-around, switching forms.
#include "dialogs/QXTimeEntry.h"

#include <gtest/gtest.h>

namespace {

std::string Shown(const QXTimeEntry& t) {
    return t.Text(QXTimeEntry::kHour) + ":" + t.Text(QXTimeEntry::kMinute) + ":" + t.Text(QXTimeEntry::kSecond) +
           (t.IsTwelveHour() ? (t.IsPm() ? " PM" : " AM") : "");
}

// Gives "bad" when GetTime refuses, so one comparison covers failure and value. The numbers are
// not padded: 10:45 with no seconds reads "10:45:0".
std::string Read(QXTimeEntry& t) {
    int h = -1, m = -1, s = -1;
    if (!t.GetTime(h, m, s)) return "bad";
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s);
}

TEST(TimeEntry, ShowsAndReadsBackInBothForms) {
    struct Case {
        bool twelve;
        int h, m, s;
        const char* shown;
    } cases[] = {
        {true, 0, 30, 0, "12:30:00 AM"}, {true, 13, 5, 9, "1:05:09 PM"}, {true, 12, 0, 0, "12:00:00 PM"},
        {true, 11, 59, 59, "11:59:59 AM"}, {false, 13, 5, 9, "13:05:09"}, {false, 0, 0, 0, "0:00:00"},
    };
    for (const Case& c : cases) {
        QXTimeEntry t(c.twelve);
        t.SetTime(c.h, c.m, c.s);
        EXPECT_EQ(Shown(t), c.shown);
        EXPECT_EQ(Read(t), std::to_string(c.h) + ":" + std::to_string(c.m) + ":" + std::to_string(c.s)) << c.shown;
    }
}

TEST(TimeEntry, TypedValuesAreUndoneThenReset) {
    QXTimeEntry t(false);
    t.SetTime(10, 20, 30);
    EXPECT_EQ(t.OnTyped(QXTimeEntry::kMinute, "75", "7"), "7");     // undone
    EXPECT_EQ(t.OnTyped(QXTimeEntry::kMinute, "99", "7"), "00");    // then reset
    EXPECT_EQ(t.OnTyped(QXTimeEntry::kMinute, "45", "00"), "45");
    EXPECT_EQ(t.OnTyped(QXTimeEntry::kSecond, "", "30"), "");       // empty reads as 0
    // The emptied second field still counts as 0 here, unlike the empty hour tried next on a
    // 12-hour control.
    EXPECT_EQ(Read(t), "10:45:0");
    // An empty hour is no valid 12-hour hour: the stored time stays.
    QXTimeEntry twelve(true);
    twelve.SetTime(15, 0, 0);
    twelve.OnTyped(QXTimeEntry::kHour, "", "3");
    // The sevens are markers: a refused GetTime must leave the caller's variables alone, so h is
    // still 7 afterwards.
    int h = 7, m = 7, s = 7;
    EXPECT_FALSE(twelve.GetTime(h, m, s));
    EXPECT_EQ(h, 7);
}

TEST(TimeEntry, StepsWrapAndAmPmToggles) {
    QXTimeEntry t(true);
    t.SetTime(1, 59, 0);
    // The minute wraps from 59 to 00 without carrying. The hour is still 1, so one step down gives
    // 12; after a carry it would give 1.
    t.Step(QXTimeEntry::kMinute, true);
    EXPECT_EQ(t.Text(QXTimeEntry::kMinute), "00");
    t.Step(QXTimeEntry::kHour, false);
    EXPECT_EQ(t.Text(QXTimeEntry::kHour), "12");
    t.Step(QXTimeEntry::kAmPm, true);
    EXPECT_TRUE(t.IsPm());
    EXPECT_EQ(Read(t), "12:0:0");
    t.Step(QXTimeEntry::kAmPm, false);
    // 12 PM reads as hour 12, and the same fields with AM read as hour 0.
    EXPECT_EQ(Read(t), "0:0:0");
    QXTimeEntry d(false);
    d.SetTime(0, 0, 0);
    d.Step(QXTimeEntry::kHour, false);
    EXPECT_EQ(d.Text(QXTimeEntry::kHour), "23");
}

TEST(TimeEntry, SwitchingFormsKeepsTheTypedTime) {
    QXTimeEntry t(true);
    t.SetTime(9, 0, 0);
    t.OnTyped(QXTimeEntry::kHour, "7", "9");
    t.SetPm(true);
    // The switch has to start from the fields as typed, 7 with PM, which makes 19. The 9:00 set at
    // the start must not come back.
    t.SetTwelveHour(false);
    EXPECT_EQ(Shown(t), "19:00:00");
    t.SetTwelveHour(true);
    EXPECT_EQ(Shown(t), "7:00:00 PM");
}

}  // namespace
