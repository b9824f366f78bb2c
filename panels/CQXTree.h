#pragma once
// The contents tree view: a QTreeView whose selection follows the tree
// multi-selection rules (QXMultiSelection) instead of Qt's own: the caret is
// the current index, the selection is painted from the selection model the
// engine keeps, and Qt's own selection commands are switched off.
#include "panels/QXMultiSelection.h"

#include <QColor>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <vector>

class QRubberBand;
class QXContentsTreeModel;

class CQXTree : public QTreeView, private QXMultiSelectionHost {
    Q_OBJECT
public:
    explicit CQXTree(QWidget* parent = nullptr);
    void SetTreeModel(QXContentsTreeModel* model);

    QXMultiSelection& Selection() { return m_selection; }
    // The selected nodes in visible order.
    std::vector<std::uint64_t> SelectedNodes() const { return m_selection.ListChosenItems(); }
    // The caret's item, 0 for none.
    std::uint64_t CaretNode() const { return ItemOf(currentIndex()); }
    // Opens an item (double-click, Enter); false leaves the view's own
    // handling (expand or collapse) to run.
    void SetOpenHandler(std::function<bool(std::uint64_t)> open) { m_open = std::move(open); }
    // Drag and drop: whether an item may be dragged, and whether it may be
    // dropped on (it becomes the drop target). A drop on another target
    // than the dragged item emits MoveRequested.
    void SetDragRules(std::function<bool(std::uint64_t)> canDrag, std::function<bool(std::uint64_t)> canDrop)
    {
        m_canDrag = std::move(canDrag);
        m_canDrop = std::move(canDrop);
    }
    // The drop mark's colour; invalid: the palette's highlight.
    void SetMarkColor(const QColor& color) { m_markColor = color; }
    bool IsDragging() const { return m_track == Track::Drag; }
    std::uint64_t DropTarget() const { return m_dropTarget; }

signals:
    void ContextMenuRequested(const QPoint& globalPos);
    void DeleteRequested();
    void CopyRequested();
    void MoveRequested(std::uint64_t node, std::uint64_t target);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QModelIndex IndexOf(QXTreeItem item) const;
    QXTreeItem ItemOf(const QModelIndex& index) const;
    QRect BandRect(const QPoint& pos) const;

    // QXMultiSelectionHost
    QXTreeItem FirstVisible() const override;
    QXTreeItem NextVisible(QXTreeItem item) const override;
    QXTreeItem PrevVisible(QXTreeItem item) const override;
    QXTreeItem FirstChild(QXTreeItem item) const override;
    QXTreeItem NextSibling(QXTreeItem item) const override;
    bool IsExpanded(QXTreeItem item) const override;
    void OnSelChanged(QXTreeItem item, bool select) override;
    void OnCaretChanged(QXTreeItem item) override;
    void OnNotify(QXTreeNotify what, QXTreeItem item) override;
    void EndDrag();

    QXContentsTreeModel* m_model = nullptr;
    QXMultiSelection m_selection{*this};
    enum class Track { None, Item, Band, Drag } m_track = Track::None;
    QXMouseButton m_button = QXMouseButton::Left;
    QXKeyMods m_mods;
    QXTreeItem m_pressItem = kNoTreeItem;
    QPoint m_pressPos;        // in content coordinates (scrolled)
    bool m_bandBegun = false;
    bool m_settingCaret = false;
    QRubberBand* m_rubber = nullptr;
    std::function<bool(std::uint64_t)> m_open;
    std::function<bool(std::uint64_t)> m_canDrag, m_canDrop;
    QXTreeItem m_dragItem = kNoTreeItem;
    QXTreeItem m_dropTarget = kNoTreeItem;
    QColor m_markColor;
};
