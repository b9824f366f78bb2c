/*
 * Translates mouse and keyboard input into calls on m_selection, which decides what is selected
 * and calls back through the host methods to read the tree's shape and to change Qt's selection
 * model and current index. Items cross that border as node ids, converted by IndexOf and ItemOf.
 * m_track holds the gesture in progress from press to release: a press on a label starts Item,
 * which may turn into Drag, and a press on empty space starts Band. Presses, moves and releases
 * must therefore arrive in that order.
 */
#include "panels/CQXTree.h"

#include "panels/QXContentsTreeModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

namespace {

QXKeyMods ModsOf(Qt::KeyboardModifiers m)
{
    return QXKeyMods{(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0};
}

} // namespace

CQXTree::CQXTree(QWidget* parent) : QTreeView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // The menu is requested from mousePressEvent and the Menu key instead, so Qt's own context
    // menu event must not add a second one.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Rows inside a collapsed branch leave the visible order, so the engine has to hear of it.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        m_selection.Collapsing(ItemOf(index));
    });
}

void CQXTree::SetTreeModel(QXContentsTreeModel* model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_selection.Reset(); });
    // The signal comes before the rows go, while their indexes can still be turned into ids; after
    // the removal the engine would be left holding ids of vanished nodes.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                for (int r = first; r <= last; ++r) {
                    // Everything below a removed row goes with it.
                    std::vector<QModelIndex> stack{m_model->index(r, 0, parent)};
                    while (!stack.empty()) {
                        QModelIndex at = stack.back();
                        stack.pop_back();
                        m_selection.Forget(ItemOf(at));
                        for (int c = 0; c < m_model->rowCount(at); ++c)
                            stack.push_back(m_model->index(c, 0, at));
                    }
                }
            });
}

QModelIndex CQXTree::IndexOf(QXTreeItem item) const
{
    // No model or no item gives an invalid index, which Qt's calls read as the invisible root or
    // as "none".
    return m_model && item ? m_model->IndexOfNode(item) : QModelIndex();
}

QXTreeItem CQXTree::ItemOf(const QModelIndex& index) const
{
    return m_model ? m_model->NodeOfIndex(index) : kNoTreeItem;
}

QItemSelectionModel::SelectionFlags CQXTree::selectionCommand(const QModelIndex&, const QEvent*) const
{
    // Qt asks here what its own clicks and keys should do to the selection. NoUpdate lets them
    // move the current index only, leaving selection to m_selection.
    return QItemSelectionModel::NoUpdate;
}

QXTreeItem CQXTree::FirstVisible() const { return m_model ? ItemOf(m_model->index(0, 0)) : kNoTreeItem; }
// indexBelow and indexAbove step through rows as laid out, so children of collapsed items are
// skipped.
QXTreeItem CQXTree::NextVisible(QXTreeItem item) const { return ItemOf(indexBelow(IndexOf(item))); }
QXTreeItem CQXTree::PrevVisible(QXTreeItem item) const { return ItemOf(indexAbove(IndexOf(item))); }
QXTreeItem CQXTree::FirstChild(QXTreeItem item) const
{
    // For kNoTreeItem the parent index is invalid, so this gives the first top-level item.
    return ItemOf(m_model->index(0, 0, IndexOf(item)));
}
QXTreeItem CQXTree::NextSibling(QXTreeItem item) const
{
    const QModelIndex at = IndexOf(item);
    // Past the last row sibling() returns an invalid index, which ends the walk.
    return ItemOf(at.sibling(at.row() + 1, 0));
}
bool CQXTree::IsExpanded(QXTreeItem item) const { return isExpanded(IndexOf(item)); }

void CQXTree::OnSelChanged(QXTreeItem item, bool select)
{
    // Select and Deselect without Clear touch this one item; the engine reports the others
    // separately.
    selectionModel()->select(IndexOf(item),
                             select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CQXTree::OnCaretChanged(QXTreeItem item)
{
    // setCurrentIndex calls currentChanged before it returns. The flag stops that call from
    // reporting the engine's own caret move back to the engine.
    m_settingCaret = true;
    selectionModel()->setCurrentIndex(IndexOf(item), QItemSelectionModel::NoUpdate);
    m_settingCaret = false;
}

void CQXTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // The view moved the caret itself (Home, End, Left, Right ...).
    if (!m_settingCaret && current.isValid())
        m_selection.ApplyItemMarks(ItemOf(current), kMarkCaret, kMarkCaret);
}

QRect CQXTree::BandRect(const QPoint& pos) const
{
    // The press point is stored in content coordinates, so the band's corner stays on its row when
    // the view scrolls. Pressed at y 50 with an offset of 100 it is stored as 150; at an offset of
    // 120 the corner is drawn at 30. normalized() handles bands pulled up or left.
    const QPoint scroll(horizontalScrollBar()->value(), verticalOffset());
    return QRect(m_pressPos - scroll, pos).normalized();
}

void CQXTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex hit = indexAt(pos);
    m_button = event->button() == Qt::RightButton ? QXMouseButton::Right : QXMouseButton::Left;
    m_mods = ModsOf(event->modifiers());
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const QRect label = visualRect(hit);
    // The strip one indentation wide before the label holds the expand button: with the label at
    // 40 and an indentation of 20 it covers x 20 to 39. QTreeView handles it and m_selection is
    // not told.
    if (hit.isValid() && pos.x() < label.left() && pos.x() >= label.left() - indentation()) {
        QTreeView::mousePressEvent(event);   // the expand button
        return;
    }
    m_pressPos = pos + QPoint(horizontalScrollBar()->value(), verticalOffset());
    if (event->button() == Qt::RightButton) {
        // The menu opens on the press, as the selection stands after it
        // (the caret's change may open other views that take the release).
        m_track = Track::None;
        if (hit.isValid() && pos.x() >= label.left()) {
            // Press and click are both reported now, because with Track::None the release no
            // longer reaches the engine.
            m_selection.PressItem(m_button, m_mods, ItemOf(hit));
            m_selection.ClickItem(m_button, m_mods, ItemOf(hit));
        }
        setFocus(Qt::MouseFocusReason);
        emit ContextMenuRequested(event->globalPosition().toPoint());
        return;
    }
    if (hit.isValid() && pos.x() >= label.left()) {
        m_track = Track::Item;
        m_pressItem = ItemOf(hit);
        // The click half waits for the release, since the press may still turn into a drag.
        m_selection.PressItem(m_button, m_mods, m_pressItem);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_track = Track::Band;
    m_bandBegun = false;
    m_selection.BeginBand(m_button, m_mods);
}

void CQXTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint scroll(horizontalScrollBar()->value(), verticalOffset());
    const QPoint moved = pos + scroll - m_pressPos;
    // The pointer must go past the distance, not just reach it: with a distance of 10, a move of
    // 10 is still a click and 11 is a drag.
    const bool beyond = std::abs(moved.x()) > QApplication::startDragDistance() ||
                        std::abs(moved.y()) > QApplication::startDragDistance();
    if (m_track == Track::Item && beyond) {
        // Cleared before the call, because a BeginDrag notification sets Track::Drag, which a
        // later reset would wipe out. If no drag begins, the gesture ends here.
        m_track = Track::None;
        m_selection.DragItem(m_button, m_pressItem, m_canDrag && m_canDrag(m_pressItem));
    } else if (m_track == Track::Drag) {
        const QXTreeItem over = ItemOf(indexAt(pos));
        // The target changes only when m_canDrop accepts a row; over a refused row or empty space
        // the last accepted one stays.
        if (over && over != m_dropTarget && m_canDrop && m_canDrop(over)) {
            m_dropTarget = over;
            viewport()->update();
        }
    } else if (m_track == Track::Band && (m_bandBegun || beyond)) {
        // Once begun, the band keeps following the pointer even when it comes back near the press
        // point.
        m_bandBegun = true;
        const QRect band = BandRect(pos);
        if (!m_rubber)
            m_rubber = new QRubberBand(QRubberBand::Rectangle, viewport());
        m_rubber->setGeometry(band);
        m_rubber->show();
        const int width = viewport()->width();
        m_selection.BandMoved([&](QXTreeItem item) {
            const QRect row = visualRect(IndexOf(item));
            // Rows are tested across the full viewport width, so a band beside a short label still
            // catches its row.
            return QRect(0, row.top(), width, row.height()).intersects(band);
        });
    }
}

void CQXTree::OnNotify(QXTreeNotify what, QXTreeItem item)
{
    if (what != QXTreeNotify::BeginDrag)
        return;
    m_track = Track::Drag;
    m_dragItem = item;
    // A drop where no item was ever a target moves nothing.
    m_dropTarget = kNoTreeItem;
    m_selection.SelectOnly(item);
    viewport()->setCursor(Qt::DragMoveCursor);
}

void CQXTree::EndDrag()
{
    // Leaving Track::Drag is what makes drawRow drop the mark; the repaint then erases it.
    m_track = Track::None;
    viewport()->unsetCursor();
    viewport()->update();
}

void CQXTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_track == Track::Drag && m_dropTarget && ItemOf(index) == m_dropTarget) {
        QStyleOptionViewItem hot = option;
        hot.state |= QStyle::State_Selected;
        QTreeView::drawRow(painter, hot, index);
        // The painter is shared with the rows drawn next, so the pen is restored afterwards.
        painter->save();
        painter->setPen(QPen(m_markColor.isValid() ? m_markColor : palette().color(QPalette::Highlight), 2));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

void CQXTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_track == Track::Drag) {
        const QXTreeItem dragged = m_dragItem;
        const QXTreeItem target = m_dropTarget;
        // Ended before the signal, so a slot that changes the tree or asks IsDragging finds no
        // drag in progress.
        EndDrag();
        if (target && target != dragged)
            emit MoveRequested(dragged, target);
        return;
    }
    if (m_track == Track::Item) {
        m_track = Track::None;
        m_selection.ClickItem(m_button, m_mods, m_pressItem);
        setFocus(Qt::MouseFocusReason);
    } else if (m_track == Track::Band) {
        m_track = Track::None;
        if (m_rubber)
            m_rubber->hide();
        m_selection.EndBand();
    } else {
        QTreeView::mouseReleaseEvent(event);
    }
}

void CQXTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && event->button() == Qt::LeftButton && m_open) {
        const QXTreeItem item = ItemOf(hit);
        // The item stays the sole selection even when the handler declines and QTreeView expands
        // or collapses it.
        m_selection.SelectOnly(item);
        if (m_open(item))
            return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CQXTree::keyPressEvent(QKeyEvent* event)
{
    if (m_track == Track::Drag && event->key() == Qt::Key_Escape) {
        // The button is still down, but its release will find Track::None and move nothing.
        m_dropTarget = kNoTreeItem;
        EndDrag();
        return;
    }
    if (m_track == Track::Band && event->key() == Qt::Key_Escape) {
        m_track = Track::None;
        if (m_rubber)
            m_rubber->hide();
        m_selection.EscapeBand();
        return;
    }
    // CaretNode() is 0 without a caret, so the handler must cope with that. When it returns false
    // the key goes on to the checks below.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_open &&
        m_open(CaretNode()))
        return;
    if (event->key() == Qt::Key_Delete) {
        emit DeleteRequested();
        return;
    }
    // Caught before QTreeView, whose own handling would copy the current cell's text.
    if (event->matches(QKeySequence::Copy)) {
        emit CopyRequested();
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        emit ContextMenuRequested(viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        m_selection.KeyUpDown(event->key() == Qt::Key_Down, ModsOf(event->modifiers()));
        // The engine has moved the caret by now, so currentIndex() is the new row.
        scrollTo(currentIndex());
        return;
    }
    // Home, End, Left and Right move the current index here, and currentChanged passes the new
    // caret to the engine.
    QTreeView::keyPressEvent(event);
}
