#pragma once
// Multi-selection over a tree view, without widgets. The caret (the focused
// item) is kept apart from the selection: it may or may not be selected.
// Only visible items take part; collapsing a branch deselects what it hides.
// The view supplies the visible order and receives every change through its
// host interface; a selection change can be vetoed by the host.
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

using QXTreeItem = std::uint64_t;   // 0 = no item
inline constexpr QXTreeItem kNoTreeItem = 0;

// State bits as the control uses them: bit 1 names the caret.
inline constexpr unsigned kMarkCaret = 1;
inline constexpr unsigned kMarkSelected = 2;

enum class QXMouseButton { Left, Right };
enum class QXTreeNotify { Click, RightClick, BeginDrag, BeginRightDrag };

struct QXKeyMods {
    bool shift = false;
    bool ctrl = false;
};

class QXMultiSelectionHost {
public:
    virtual ~QXMultiSelectionHost() = default;
    virtual QXTreeItem FirstVisible() const = 0;
    virtual QXTreeItem NextVisible(QXTreeItem item) const = 0;
    virtual QXTreeItem PrevVisible(QXTreeItem item) const = 0;
    virtual QXTreeItem FirstChild(QXTreeItem item) const = 0;
    virtual QXTreeItem NextSibling(QXTreeItem item) const = 0;
    virtual bool IsExpanded(QXTreeItem item) const = 0;
    // A true result vetoes the change of the selected bit.
    virtual bool OnSelChanging(QXTreeItem, bool /*select*/) { return false; }
    virtual void OnSelChanged(QXTreeItem, bool /*select*/) {}
    virtual void OnCaretChanged(QXTreeItem) {}
    // Click notifications carry the item, or kNoTreeItem for a band or an
    // empty place.
    virtual void OnNotify(QXTreeNotify, QXTreeItem) {}
};

class QXMultiSelection {
public:
    explicit QXMultiSelection(QXMultiSelectionHost& host) : m_host(host) {}

    // Queries, in visible order.
    QXTreeItem FirstChosenItem() const;
    QXTreeItem NextChosenItem(QXTreeItem item) const;
    unsigned CountChosenItems() const { return static_cast<unsigned>(m_selected.size()); }
    std::vector<QXTreeItem> ListChosenItems() const;
    unsigned QueryItemMarks(QXTreeItem item, unsigned mask) const;
    bool IsSelected(QXTreeItem item) const { return m_selected.count(item) != 0; }
    QXTreeItem Caret() const { return m_caret; }
    QXTreeItem Anchor() const { return m_anchor; }
    // The item a command on one entry works on: the first selected one when
    // several are selected, else the caret.
    QXTreeItem SingleCommandItem() const;

    // Changes.
    bool ApplyItemMarks(QXTreeItem item, unsigned state, unsigned mask);
    void MarkAllItems(bool select);
    void MarkAllItemsExcept(bool select, QXTreeItem skip);
    bool MarkChildItems(QXTreeItem parent, bool select, bool recurse);
    void MarkItemRange(QXTreeItem first, QXTreeItem last, bool only);
    void SelectOnly(QXTreeItem item);

    // Mouse: a press on an item, then either a release (click) or a move out
    // of the drag distance (drag). dragAllowed is false for a view that
    // starts no drags.
    void PressItem(QXMouseButton button, QXKeyMods mods, QXTreeItem item);
    void ClickItem(QXMouseButton button, QXKeyMods mods, QXTreeItem item);
    void DragItem(QXMouseButton button, QXTreeItem item, bool dragAllowed = true);

    // Rubber band: begin on a press on an empty place; BandMoved each time
    // the band changes once it has left the drag distance (inBand tells which
    // visible rows it covers); end on release; Escape clears all.
    void BeginBand(QXMouseButton button, QXKeyMods mods);
    void BandMoved(const std::function<bool(QXTreeItem)>& inBand);
    void EscapeBand();
    void EndBand();
    bool BandActive() const { return m_band.active; }

    // Up or Down: the view's own caret move happens in between.
    void KeyUpDown(bool down, QXKeyMods mods);
    // Before a branch collapses.
    void Collapsing(QXTreeItem item);
    // An item left the view (deleted): forget it without notifications.
    void Forget(QXTreeItem item);
    void Reset();

private:
    struct Band {
        bool active = false;
        bool begun = false;
        QXMouseButton button = QXMouseButton::Left;
        QXKeyMods mods;
        std::unordered_set<QXTreeItem> previous;
    };

    bool SetSelected(QXTreeItem item, bool select);
    void SetCaret(QXTreeItem item);
    void ApplyBandToItems(const std::function<bool(QXTreeItem)>& inBand);

    QXMultiSelectionHost& m_host;
    std::unordered_set<QXTreeItem> m_selected;
    QXTreeItem m_caret = kNoTreeItem;
    QXTreeItem m_anchor = kNoTreeItem;
    Band m_band;
};
