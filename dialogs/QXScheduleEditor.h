#pragma once
// The Schedule dialog's logic without widgets: a private list of copies of
// the schedule's entries in the dialog's order, the selected one, the
// fields shown for it and their enabled states, and the list commands
// (insert, remove, up, down, drop). The view hands the fields it shows to
// every call that changes the selection, so they are stored into the entry
// that loses it; removal moves the selection before the entry goes.
#include "engine/CQXSchedule.h"

#include <memory>
#include <string>
#include <vector>

struct QXScheduleFields {
    int type = 0;                 // interval list selection (-1 none)
    bool timeValid = true;        // the time control read back a valid time
    int hour = 0, minute = 0, second = 0;
    int weekday = 0;
    int month = 0;
    std::string dayText = "1";
    bool hangUp = false;
    bool shutdown = false;
    bool operator==(const QXScheduleFields&) const = default;
};

// Which controls are enabled.
struct QXScheduleFieldStates {
    bool interval = false, time = false, weekday = false, day = false, month = false, checks = false;
    bool operator==(const QXScheduleFieldStates&) const = default;
};

class QXScheduleEditor {
public:
    static constexpr int kMaxItems = 100;

    QXScheduleEditor() = default;
    explicit QXScheduleEditor(CQXSchedule& schedule) { Fill(schedule); }
    void Fill(CQXSchedule& schedule);

    int Count() const { return static_cast<int>(m_items.size()); }
    const QXScheduleEntry& Entry(int i) const { return *m_items[static_cast<std::size_t>(i)]; }
    int Selected() const { return m_selected; }

    // Stores the view's fields into the selected entry (when the time is
    // valid its time too), then selects another (-1: none).
    void Select(int index, const QXScheduleFields& shown);
    void Store(const QXScheduleFields& shown);
    // The fields of the selected entry; a first entry never shows
    // "Following Previous" (it shows, and stores, "Disabled").
    QXScheduleFields Show() const;
    bool OffersFollowingPrevious() const { return m_selected > 0; }
    // The time control uses the 24-hour form for "Every".
    static bool UsesLocaleTime(int type) { return type != QX_SCHEDULE_EVERY; }
    static QXScheduleFieldStates States(bool noEntry, int type);

    bool CanInsert() const { return Count() < kMaxItems; }
    bool CanRemove() const { return Count() > 0; }
    bool CanMoveUp() const { return Count() > 0 && m_selected != 0; }
    bool CanMoveDown() const { return Count() > 0 && m_selected != Count() - 1; }

    // Each takes the view's fields first (they belong to the selection).
    int Insert(const std::string& path, const QXScheduleFields& shown);
    void Remove(const QXScheduleFields& shown);
    void MoveUp(const QXScheduleFields& shown);
    void MoveDown(const QXScheduleFields& shown);
    // A drag: the dragged item goes after the target (at the end without one).
    void Drop(int dragged, int target, const QXScheduleFields& shown);

    // OK: the list becomes the schedule's, in this order.
    void Commit(const QXScheduleFields& shown, CQXSchedule& schedule);

private:
    std::vector<std::unique_ptr<QXScheduleEntry>> m_items;
    int m_selected = -1;
};
