/*
 * Edits its own list of entries, filled from a schedule whose contents are replaced only at
 * Commit. Operations that change the selection, the order or the number of entries take the fields
 * on screen and first Store them into the selected entry, so typed values are not lost. Call Fill
 * first, Show after each change to refresh the fields, and Commit last, which leaves the editor
 * empty.
 */
#include "dialogs/QXScheduleEditor.h"

#include <cstdlib>

void QXScheduleEditor::Fill(CQXSchedule& schedule) {
    m_items.clear();
    for (int i = 0; i < schedule.GetCount(); ++i) {
        auto e = CQXSchedule::NewEntry();
        CQXSchedule::CopyEntry(*schedule.GetEntry(i), *e);
        m_items.push_back(std::move(e));
    }
    m_selected = m_items.empty() ? -1 : 0;
}

void QXScheduleEditor::Store(const QXScheduleFields& f) {
    if (m_selected < 0 || m_selected >= Count()) return;
    QXScheduleEntry& e = *m_items[static_cast<std::size_t>(m_selected)];
    e.type = f.type < 0 ? 0 : f.type;
    // The first entry has no predecessor to follow. Show and Commit apply the same rule, because a
    // move, drop or removal can bring another entry to the front after it was stored.
    if (m_selected == 0 && e.type == QX_SCHEDULE_FOLLOWING) e.type = QX_SCHEDULE_DISABLED;
    // An invalid time leaves the stored one in place.
    if (f.timeValid) {
        e.time.wHour = static_cast<uint16_t>(f.hour);
        e.time.wMinute = static_cast<uint16_t>(f.minute);
        e.time.wSecond = static_cast<uint16_t>(f.second);
    }
    e.weekday = f.weekday;
    e.month = f.month;
    // A day that is not 1..31 keeps the stored one.
    char* end = nullptr;
    const long day = std::strtol(f.dayText.c_str(), &end, 10);
    // Days are stored from 0, so "15" is kept as 14 and Show adds the 1 again. If the text does
    // not start with a number, end stays at its beginning.
    if (end != f.dayText.c_str() && day >= 1 && day <= 31) e.day = static_cast<int>(day - 1);
    e.hangUp = f.hangUp;
    e.shutdown = f.shutdown;
}

void QXScheduleEditor::Select(int index, const QXScheduleFields& shown) {
    Store(shown);
    m_selected = index >= 0 && index < Count() ? index : -1;
}

QXScheduleFields QXScheduleEditor::Show() const {
    QXScheduleFields f;
    if (m_selected < 0) return f;
    const QXScheduleEntry& e = Entry(m_selected);
    f.type = (m_selected == 0 && e.type == QX_SCHEDULE_FOLLOWING) ? QX_SCHEDULE_DISABLED : e.type;
    f.hour = e.time.wHour;
    f.minute = e.time.wMinute;
    f.second = e.time.wSecond;
    f.weekday = e.weekday;
    f.month = e.month;
    f.dayText = std::to_string(e.day + 1);
    f.hangUp = e.hangUp;
    f.shutdown = e.shutdown;
    return f;
}

QXScheduleFieldStates QXScheduleEditor::States(bool noEntry, int type) {
    QXScheduleFieldStates s;
    if (noEntry) return s;
    s.interval = true;
    s.checks = type != QX_SCHEDULE_DISABLED;
    // Relies on the schedule constants being in order from daily to every; a new type placed
    // between them would get a time field too.
    s.time = type >= QX_SCHEDULE_DAILY && type <= QX_SCHEDULE_EVERY;
    s.weekday = type == QX_SCHEDULE_WEEKLY;
    s.day = type == QX_SCHEDULE_MONTHLY || type == QX_SCHEDULE_YEARLY;
    s.month = type == QX_SCHEDULE_YEARLY;
    return s;
}

int QXScheduleEditor::Insert(const std::string& path, const QXScheduleFields& shown) {
    if (!CanInsert()) return m_selected;
    Store(shown);
    auto e = CQXSchedule::NewEntry();
    e->path = path;
    m_items.push_back(std::move(e));
    m_selected = Count() - 1;
    return m_selected;
}

void QXScheduleEditor::Remove(const QXScheduleFields& shown) {
    if (m_selected < 0) return;
    const int gone = m_selected;
    // Removing the last entry selects the one before it. For a single entry this gives -1, which
    // Select takes as no selection.
    const int neighbour = gone + 1 < Count() ? gone + 1 : gone - 1;
    // The selection moves on (storing into the entry that still exists),
    // then the entry is freed.
    Select(neighbour, shown);
    m_items.erase(m_items.begin() + gone);
    // Entries behind the removed one move down by one: removing index 1 of three selects 2, which
    // is 1 after the erase.
    if (m_selected > gone) --m_selected;
}

void QXScheduleEditor::MoveUp(const QXScheduleFields& shown) {
    if (m_selected <= 0) return;
    Store(shown);
    std::swap(m_items[static_cast<std::size_t>(m_selected)], m_items[static_cast<std::size_t>(m_selected - 1)]);
    --m_selected;
}

void QXScheduleEditor::MoveDown(const QXScheduleFields& shown) {
    if (m_selected < 0 || m_selected + 1 >= Count()) return;
    Store(shown);
    std::swap(m_items[static_cast<std::size_t>(m_selected)], m_items[static_cast<std::size_t>(m_selected + 1)]);
    ++m_selected;
}

void QXScheduleEditor::Drop(int dragged, int target, const QXScheduleFields& shown) {
    if (dragged < 0 || dragged >= Count() || dragged == target) return;
    // Must precede the move, while m_selected still matches the old order.
    Store(shown);
    std::unique_ptr<QXScheduleEntry> e = std::move(m_items[static_cast<std::size_t>(dragged)]);
    m_items.erase(m_items.begin() + dragged);
    int pos = Count();
    // The entry lands just behind the target, whose index has dropped by one if it lay after the
    // dragged entry. With A B C D, dragging 0 onto 2 gives position 2 and B C A D; dragging 3 onto
    // 1 also gives 2, and A B D C. A target outside the list means the end.
    if (target >= 0 && target < Count() + 1) pos = (target > dragged ? target - 1 : target) + 1;
    m_items.insert(m_items.begin() + pos, std::move(e));
    m_selected = pos;
}

void QXScheduleEditor::Commit(const QXScheduleFields& shown, CQXSchedule& schedule) {
    Store(shown);
    schedule.RemoveAll();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // A first entry cannot follow a previous one.
        if (i == 0 && m_items[i]->type == QX_SCHEDULE_FOLLOWING) m_items[i]->type = QX_SCHEDULE_DISABLED;
        // The pointer is only lent: m_items still owns the entry and frees it at the clear below.
        schedule.AddEntry(m_items[i].get());
    }
    m_items.clear();
    m_selected = -1;
}
