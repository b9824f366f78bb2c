/*
 * Turns presses, clicks, drags, rubber bands and arrow keys on a tree into changes of one selected
 * set, a caret and an anchor for ranges. Marks go through ApplyItemMarks, which moves the caret
 * itself and passes the selected bit to SetSelected, where the host can refuse it. Walks use the
 * host's visible order, because the set has none. A press has to come before its click or drag:
 * the press places or clears the anchor, and a ctrl toggle waits for the click. Forget and Reset
 * edit the state directly and tell the host nothing.
 */
#include "panels/QXMultiSelection.h"

QXTreeItem QXMultiSelection::FirstChosenItem() const
{
    if (m_selected.empty())
        return kNoTreeItem;
    for (QXTreeItem item = m_host.FirstVisible(); item; item = m_host.NextVisible(item))
        if (IsSelected(item))
            return item;
    return kNoTreeItem;
}

QXTreeItem QXMultiSelection::NextChosenItem(QXTreeItem item) const
{
    if (!item)
        return kNoTreeItem;
    // The walk starts behind the given item, which need not be selected itself.
    for (item = m_host.NextVisible(item); item; item = m_host.NextVisible(item))
        if (IsSelected(item))
            return item;
    return kNoTreeItem;
}

std::vector<QXTreeItem> QXMultiSelection::ListChosenItems() const
{
    std::vector<QXTreeItem> items;
    items.reserve(m_selected.size());
    for (QXTreeItem item = FirstChosenItem(); item; item = NextChosenItem(item))
        items.push_back(item);
    return items;
}

unsigned QXMultiSelection::QueryItemMarks(QXTreeItem item, unsigned mask) const
{
    unsigned state = 0;
    if ((mask & kMarkSelected) && IsSelected(item))
        state |= kMarkSelected;
    // With no caret m_caret is 0, so without the test of item a query for 0 would report the caret
    // bit.
    if ((mask & kMarkCaret) && item && item == m_caret)
        state |= kMarkCaret;
    return state;
}

QXTreeItem QXMultiSelection::SingleCommandItem() const
{
    // A single selected item does not override the caret: with {5} selected and the caret on 7 the
    // result is 7, with {5, 6} selected it is the upper of the two.
    if (m_selected.size() > 1)
        return FirstChosenItem();
    return m_caret;
}

bool QXMultiSelection::SetSelected(QXTreeItem item, bool select)
{
    // The host is asked while IsSelected still gives the old answer and told once it gives the new
    // one. Nothing here tests whether the bit really changes, so callers that want no idle
    // notifications compare first.
    if (m_host.OnSelChanging(item, select))
        return false;
    if (select)
        m_selected.insert(item);
    else
        m_selected.erase(item);
    m_host.OnSelChanged(item, select);
    return true;
}

void QXMultiSelection::SetCaret(QXTreeItem item)
{
    m_caret = item;
    m_host.OnCaretChanged(item);
}

// False means no item or a veto. The caret bit counts in mask alone; its value in state is not
// read. The caret moves before the host is asked about the selection, so a veto leaves it on the
// new item. Example: state 3 and mask 3 on a selected item move the caret there, then workMask
// drops from 2 to 0 and the host gets no selection call.
bool QXMultiSelection::ApplyItemMarks(QXTreeItem item, unsigned state, unsigned mask)
{
    if (!item)
        return false;
    unsigned workMask = mask & ~kMarkCaret;
    const bool select = (state & kMarkSelected) != 0;
    if (mask & kMarkCaret) {
        if (item != m_caret)
            SetCaret(item);
        // Taking the caret with the bit it already has changes nothing more.
        if ((workMask & kMarkSelected) && select == IsSelected(item))
            workMask &= ~kMarkSelected;
    }
    if (!(workMask & kMarkSelected))
        return true;
    return SetSelected(item, select);
}

void QXMultiSelection::MarkAllItems(bool select)
{
    MarkAllItemsExcept(select, kNoTreeItem);
}

void QXMultiSelection::MarkAllItemsExcept(bool select, QXTreeItem skip)
{
    const unsigned state = select ? kMarkSelected : 0;
    if (!select) {
        // Every selected item is visible, so the set itself is the walk.
        std::vector<QXTreeItem> chosen = ListChosenItems();
        // The list is a copy, so erasing from m_selected inside the loop disturbs no iterator. A
        // vetoed item stays selected.
        for (QXTreeItem item : chosen)
            if (item != skip)
                ApplyItemMarks(item, state, kMarkSelected);
        return;
    }
    for (QXTreeItem item = m_host.FirstVisible(); item; item = m_host.NextVisible(item))
        if (item != skip && !IsSelected(item))
            ApplyItemMarks(item, state, kMarkSelected);
}

// Marks the children but not the parent, and tells whether the caret was met among the rows
// walked.
bool QXMultiSelection::MarkChildItems(QXTreeItem parent, bool select, bool recurse)
{
    bool caretSeen = false;
    for (QXTreeItem child = m_host.FirstChild(parent); child; child = m_host.NextSibling(child)) {
        if (child == m_caret)
            caretSeen = true;
        if (IsSelected(child) != select)
            ApplyItemMarks(child, select ? kMarkSelected : 0, kMarkSelected);
        // The recursion must run even when caretSeen is already true, because it also changes
        // marks. Closed branches are left out, as their rows are not visible.
        if (recurse && m_host.IsExpanded(child) && MarkChildItems(child, select, true))
            caretSeen = true;
    }
    return caretSeen;
}

// The ends may come in either order. With rows 1 to 5, first 4 and last 2, the walk opens at 2,
// takes 4 as the other end and selects 2, 3 and 4; only then also deselects 1 and 5. Equal ends
// open and close on the same row.
void QXMultiSelection::MarkItemRange(QXTreeItem first, QXTreeItem last, bool only)
{
    if (!first || !last)
        return;
    enum { Before, Inside, After } where = Before;
    QXTreeItem otherEnd = kNoTreeItem;
    for (QXTreeItem item = m_host.FirstVisible(); item; item = m_host.NextVisible(item)) {
        if (where == Before && (item == first || item == last)) {
            where = Inside;
            otherEnd = item == first ? last : first;
        }
        if (where == Inside) {
            if (!IsSelected(item))
                ApplyItemMarks(item, kMarkSelected, kMarkSelected);
            if (item == otherEnd)
                where = After;
        } else if (only && IsSelected(item)) {
            ApplyItemMarks(item, 0, kMarkSelected);
        }
    }
}

void QXMultiSelection::SelectOnly(QXTreeItem item)
{
    // The item is skipped here so that, if already selected, it is not reported as deselected and
    // selected again.
    MarkAllItemsExcept(false, item);
    ApplyItemMarks(item, kMarkSelected | kMarkCaret, kMarkSelected | kMarkCaret);
}

void QXMultiSelection::PressItem(QXMouseButton button, QXKeyMods mods, QXTreeItem item)
{
    if (button == QXMouseButton::Left) {
        if (mods.shift) {
            // The anchor outlives this press, so further shift presses pivot on the same row
            // instead of on the caret, which moves each time.
            if (!m_anchor)
                m_anchor = m_caret ? m_caret : item;
            MarkItemRange(m_anchor, item, !mods.ctrl);
            ApplyItemMarks(item, kMarkCaret, kMarkCaret);
            return;
        }
        m_anchor = kNoTreeItem;
        if (mods.ctrl)
            return;   // the toggle comes with the release
    } else {
        if (mods.shift)
            return;
        if (mods.ctrl) {
            m_anchor = item;
            return;
        }
    }
    // A press on a selected item keeps the others, so a drag can start with the whole group. A
    // plain left click narrows the group to that item on release.
    if (!IsSelected(item))
        MarkAllItemsExcept(false, item);
    ApplyItemMarks(item, kMarkSelected | kMarkCaret, kMarkSelected | kMarkCaret);
}

void QXMultiSelection::ClickItem(QXMouseButton button, QXKeyMods mods, QXTreeItem item)
{
    if (button == QXMouseButton::Left && !mods.shift) {
        bool select = true;
        if (mods.ctrl)
            select = !IsSelected(item);
        else
            MarkAllItemsExcept(false, item);
        ApplyItemMarks(item, (select ? kMarkSelected : 0) | kMarkCaret, kMarkSelected | kMarkCaret);
    }
    // The notification comes after the marks, so the host's handler sees the final selection.
    // Right clicks and shift clicks change no marks here; the press has handled them.
    m_host.OnNotify(button == QXMouseButton::Left ? QXTreeNotify::Click : QXTreeNotify::RightClick,
                    item);
}

void QXMultiSelection::DragItem(QXMouseButton button, QXTreeItem item, bool dragAllowed)
{
    // A ctrl press has not selected the item yet, so it is selected here, before the host hears of
    // the drag.
    ApplyItemMarks(item, kMarkSelected | kMarkCaret, kMarkSelected | kMarkCaret);
    if (dragAllowed)
        m_host.OnNotify(button == QXMouseButton::Left ? QXTreeNotify::BeginDrag
                                                      : QXTreeNotify::BeginRightDrag,
                        item);
}

void QXMultiSelection::BeginBand(QXMouseButton button, QXKeyMods mods)
{
    m_band = Band{};
    m_band.active = true;
    m_band.button = button;
    m_band.mods = mods;
    // Without modifiers previous stays empty, and the band alone decides what is selected.
    if (mods.shift || mods.ctrl)
        m_band.previous.insert(m_selected.begin(), m_selected.end());
}

void QXMultiSelection::BandMoved(const std::function<bool(QXTreeItem)>& inBand)
{
    if (!m_band.active)
        return;
    // The old selection is cleared on the first move, once, so a press that never moves is left to
    // EndBand.
    if (!m_band.begun) {
        m_band.begun = true;
        if (!m_band.mods.shift && !m_band.mods.ctrl)
            MarkAllItems(false);
    }
    ApplyBandToItems(inBand);
}

// Compares each visible row with its state before the band. Rows outside go back to that state;
// new rows inside are selected. With ctrl, rows selected before are deselected while covered: from
// {2}, covering 2 and 3 gives {3}, and shrinking to 3 alone gives {2, 3}. With shift, a covered
// row leaves previous, so it is deselected once the band moves off it.
void QXMultiSelection::ApplyBandToItems(const std::function<bool(QXTreeItem)>& inBand)
{
    auto& previous = m_band.previous;
    for (QXTreeItem item = m_host.FirstVisible(); item; item = m_host.NextVisible(item)) {
        const bool selected = IsSelected(item);
        const bool wasChosen = previous.count(item) != 0;
        if (inBand(item)) {
            if (!selected && !wasChosen)
                ApplyItemMarks(item, kMarkSelected, kMarkSelected);
            else if (m_band.mods.ctrl && wasChosen) {
                if (selected)
                    ApplyItemMarks(item, 0, kMarkSelected);
            } else if (m_band.mods.shift && wasChosen)
                previous.erase(item);
        } else if (wasChosen) {
            if (!selected)
                ApplyItemMarks(item, kMarkSelected, kMarkSelected);
        } else if (selected) {
            ApplyItemMarks(item, 0, kMarkSelected);
        }
    }
}

void QXMultiSelection::EscapeBand()
{
    if (!m_band.active)
        return;
    MarkAllItems(false);
    EndBand();
}

void QXMultiSelection::EndBand()
{
    if (!m_band.active)
        return;
    // The band is taken out and reset before the host is called, so BandActive is already false in
    // its handlers.
    const Band band = std::move(m_band);
    m_band = Band{};
    // A plain click on an empty place, with no move, deselects everything; with shift or ctrl the
    // selection stays.
    if (!band.begun && !band.mods.shift && !band.mods.ctrl)
        MarkAllItems(false);
    m_host.OnNotify(band.button == QXMouseButton::Left ? QXTreeNotify::Click
                                                       : QXTreeNotify::RightClick,
                    kNoTreeItem);
}

void QXMultiSelection::KeyUpDown(bool down, QXKeyMods mods)
{
    const QXTreeItem oldCaret = m_caret;
    // The first key with a modifier fixes the anchor and later ones keep it. From caret 3,
    // shift+Down twice selects 3 to 4, then 3 to 5; shift+Up returns to 3 to 4.
    if (!m_anchor)
        m_anchor = oldCaret;
    const bool plain = !mods.shift && !mods.ctrl;
    if (plain) {
        m_anchor = kNoTreeItem;
        MarkAllItems(false);
    }
    QXTreeItem target = oldCaret;
    if (oldCaret) {
        const QXTreeItem next = down ? m_host.NextVisible(oldCaret) : m_host.PrevVisible(oldCaret);
        // At the first or last row there is no next item, so the caret stays, and a plain key
        // selects that row again after the clearing above.
        if (next)
            target = next;
    } else {
        target = m_host.FirstVisible();
    }
    if (!target)
        return;
    if (plain || !oldCaret) {
        // The view's own caret move: the new caret alone is selected.
        ApplyItemMarks(target, kMarkCaret | (plain ? kMarkSelected : 0),
                       kMarkCaret | (plain ? kMarkSelected : 0));
        return;
    }
    if (mods.shift) {
        MarkItemRange(m_anchor, target, true);
        ApplyItemMarks(target, kMarkCaret, kMarkCaret);
    } else {
        // Ctrl alone moves the caret and leaves the selection as it is.
        ApplyItemMarks(target, kMarkCaret, kMarkCaret);
    }
}

void QXMultiSelection::Collapsing(QXTreeItem item)
{
    // This has to run while the inner branches still count as expanded, or their selected rows
    // would be missed.
    const bool caretInside = MarkChildItems(item, false, true);
    if (caretInside && !IsSelected(item))
        SetCaret(kNoTreeItem);
}

void QXMultiSelection::Forget(QXTreeItem item)
{
    m_selected.erase(item);
    // The band's memory is cleaned too, so an id that returns during the band is not taken for one
    // selected before it.
    m_band.previous.erase(item);
    if (m_caret == item)
        m_caret = kNoTreeItem;
    if (m_anchor == item)
        m_anchor = kNoTreeItem;
}

void QXMultiSelection::Reset()
{
    m_selected.clear();
    m_band = Band{};
    m_caret = kNoTreeItem;
    m_anchor = kNoTreeItem;
}
