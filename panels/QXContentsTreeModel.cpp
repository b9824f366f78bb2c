/*
 * Holds the rows of the contents tree for a Qt view and fills them level by level. m_items owns
 * every row by node id, while m_top and the children lists hold plain pointers in display order,
 * so a row must leave both. Changes arrive through Apply; rows the view opens are asked for
 * through the request callback and come back later as a Children change. The requested and loaded
 * flags of a row keep a level from being asked for twice while its answer is under way. Each row
 * caches its position, which has to be renumbered after every insertion or removal.
 */
#include "panels/QXContentsTreeModel.h"

QXContentsTreeModel::QXContentsTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

QXContentsTreeModel::~QXContentsTreeModel() = default;

void QXContentsTreeModel::SetChildrenRequest(std::function<void(std::uint64_t)> request)
{
    m_request = std::move(request);
}

QXContentsTreeModel::Item* QXContentsTreeModel::Find(std::uint64_t id) const
{
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

QModelIndex QXContentsTreeModel::IndexOf(Item* item) const
{
    // A null item gives the invalid index, which Qt reads as the invisible root. Top-level rows
    // therefore need no special case in parent, Update or Remove.
    return item ? createIndex(item->position, 0, item) : QModelIndex();
}

QModelIndex QXContentsTreeModel::IndexOfNode(std::uint64_t id) const { return IndexOf(Find(id)); }

std::uint64_t QXContentsTreeModel::NodeOfIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Item*>(index.internalPointer())->row.id : 0;
}

bool QXContentsTreeModel::IsLoaded(std::uint64_t id) const
{
    Item* item = Find(id);
    return item && item->loaded;
}

QXContentsTreeModel::Item* QXContentsTreeModel::Make(QXTreeRow&& row, Item* parent)
{
    // A node shown elsewhere before (moved) keeps one row only.
    if (Item* old = Find(row.id))
        Drop(old);
    // The position is not set here; the caller numbers the row once it is in its list.
    auto item = std::make_unique<Item>();
    item->row = std::move(row);
    item->parent = parent;
    Item* raw = item.get();
    // The key is read from the stored row, as the argument has been moved from. Moving the owning
    // pointer leaves the item where it is, so raw stays valid.
    m_items[raw->row.id] = std::move(item);
    return raw;
}

// Frees the branch from the bottom up, since the children can be reached only through the item's
// own list. Remove and SetChildren handle the parent's list and the view's signals themselves.
void QXContentsTreeModel::Drop(Item* item)
{
    for (Item* child : item->children)
        Drop(child);
    m_items.erase(item->row.id);
}

// Rows before from keep their numbers, so callers pass the first place that changed.
void QXContentsTreeModel::Renumber(std::vector<Item*>& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        list[i]->position = static_cast<int>(i);
}

void QXContentsTreeModel::Apply(QXTreeChange&& change)
{
    switch (change.type) {
    case QXTreeChange::Reset:
        Reset(std::move(change.rows));
        break;
    case QXTreeChange::Clear:
        Reset({});
        break;
    case QXTreeChange::Children:
        SetChildren(change.key, std::move(change.rows), change.mode);
        break;
    case QXTreeChange::Update:
        Update(std::move(change));
        break;
    case QXTreeChange::Remove:
        Remove(change.key);
        break;
    case QXTreeChange::Select:
        // A node without a row, for instance in a level not loaded yet, is ignored.
        if (Item* item = Find(change.key))
            emit SelectRequested(IndexOf(item));
        break;
    case QXTreeChange::Expand:
        emit ExpandRequested(change.mode);
        break;
    }
}

void QXContentsTreeModel::Reset(std::vector<QXTreeRow>&& rows)
{
    beginResetModel();
    m_top.clear();
    m_items.clear();
    for (QXTreeRow& row : rows) {
        Item* item = Make(std::move(row), nullptr);
        item->position = static_cast<int>(m_top.size());
        // Marked as requested without a call, so canFetchMore answers false until SetChildren
        // delivers the level.
        item->requested = item->row.hasChildren;   // the thread sends them next
        m_top.push_back(item);
    }
    endResetModel();
}

void QXContentsTreeModel::SetChildren(std::uint64_t key, std::vector<QXTreeRow>&& rows, int mode)
{
    Item* parent = Find(key);
    // The parent may have been removed while its rows were being computed; the late answer is then
    // dropped.
    if (!parent)
        return;
    const QModelIndex at = IndexOf(parent);
    // An old level is taken out completely before the new one goes in, so a reload does not merge
    // rows.
    if (!parent->children.empty()) {
        beginRemoveRows(at, 0, static_cast<int>(parent->children.size()) - 1);
        for (Item* child : parent->children)
            Drop(child);
        parent->children.clear();
        endRemoveRows();
    }
    // Set even when no rows came: the level is then known to be empty and the view stops asking.
    // Clearing requested allows a later reload.
    parent->loaded = true;
    parent->requested = false;
    if (rows.empty())
        return;
    std::vector<Item*> children;
    children.reserve(rows.size());
    for (QXTreeRow& row : rows)
        children.push_back(Make(std::move(row), parent));
    beginInsertRows(at, 0, static_cast<int>(children.size()) - 1);
    parent->children = std::move(children);
    Renumber(parent->children, 0);
    endInsertRows();
    if (mode != 1)
        return;
    for (std::size_t i = 0; i < parent->children.size(); ++i) {
        Item* child = parent->children[i];
        if (!child->row.hasChildren)
            continue;
        // Asked for before the signal, so that a view opening the row in response finds it already
        // requested and fetchMore does not send a second request.
        RequestChildren(child);
        emit RowUpdated(IndexOf(child), 1);
    }
}

void QXContentsTreeModel::Update(QXTreeChange&& change)
{
    if (change.rows.empty())
        return;
    QXTreeRow& row = change.rows.front();
    // A row already shown is refreshed where it stands; its parentId and afterId are not looked
    // at.
    if (Item* item = Find(row.id)) {
        item->row.text = std::move(row.text);
        item->row.image = row.image;
        item->row.selectedImage = row.selectedImage;
        item->row.hasChildren = row.hasChildren;
        item->row.kind = row.kind;
        const QModelIndex at = IndexOf(item);
        emit dataChanged(at, at);
        // Update and expand opens the row: its level is asked for now, as
        // the view would ask when it opens it.
        if ((change.reloadChildren && item->loaded) || (change.mode == 1 && item->row.hasChildren && !item->loaded))
            RequestChildren(item);
        if (change.mode)
            emit RowUpdated(at, change.mode);
        return;
    }
    Item* parent = row.parentId ? Find(row.parentId) : nullptr;
    if (row.parentId && (!parent || !parent->loaded))
        return;   // not in a shown level: the view asks for it when opened
    std::vector<Item*>& list = ChildList(parent);
    size_t pos = 0;
    // No afterId puts the row first. A sibling at position 2 gives 3, and one that is unknown or
    // under another parent puts the row at the end.
    if (row.afterId) {
        Item* after = Find(row.afterId);
        pos = after && after->parent == parent ? static_cast<size_t>(after->position) + 1 : list.size();
    }
    const int mode = change.mode;
    beginInsertRows(IndexOf(parent), static_cast<int>(pos), static_cast<int>(pos));
    Item* item = Make(std::move(row), parent);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), item);
    Renumber(list, pos);
    endInsertRows();
    if (mode == 1 && item->row.hasChildren)
        RequestChildren(item);
    if (mode)
        emit RowUpdated(IndexOf(item), mode);
}

void QXContentsTreeModel::Remove(std::uint64_t key)
{
    Item* item = Find(key);
    if (!item)
        return;
    // Parent and position are read first because Drop frees the item. Removing position 2 of 5
    // renumbers the former rows 3 and 4 to 2 and 3.
    Item* parent = item->parent;
    std::vector<Item*>& list = ChildList(parent);
    const int pos = item->position;
    beginRemoveRows(IndexOf(parent), pos, pos);
    list.erase(list.begin() + pos);
    Drop(item);
    Renumber(list, static_cast<size_t>(pos));
    endRemoveRows();
}

void QXContentsTreeModel::RequestChildren(Item* item)
{
    if (item->requested || !m_request)
        return;
    // Set before the call, so an answer delivered during it can clear the flag again. Without a
    // callback the flag stays off and a later attempt is still possible.
    item->requested = true;
    m_request(item->row.id);
}

QModelIndex QXContentsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const std::vector<Item*>& list =
        parent.isValid() ? static_cast<Item*>(parent.internalPointer())->children : m_top;
    // Qt may ask for rows past the end, for example after a removal; the invalid index tells it
    // there is none.
    if (row >= static_cast<int>(list.size()))
        return {};
    return createIndex(row, 0, list[static_cast<size_t>(row)]);
}

QModelIndex QXContentsTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return IndexOf(static_cast<Item*>(child.internalPointer())->parent);
}

int QXContentsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const auto& list = parent.isValid() ? static_cast<Item*>(parent.internalPointer())->children : m_top;
    return static_cast<int>(list.size());
}

int QXContentsTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant QXContentsTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Item* item = static_cast<Item*>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
        // The length is passed along, so the UTF-8 text is converted in full without relying on a
        // terminator.
        return QString::fromUtf8(item->row.text.data(), static_cast<qsizetype>(item->row.text.size()));
    case Qt::DecorationRole:
        // An image number outside the icon list, negative ones included, shows the row without an
        // icon.
        if (item->row.image >= 0 && item->row.image < static_cast<int>(m_icons.size()))
            return m_icons[static_cast<size_t>(item->row.image)];
        return {};
    case kNodeIdRole:
        return QVariant::fromValue<qulonglong>(item->row.id);
    case kImageRole:
        return item->row.image;
    case kKindRole:
        return item->row.kind;
    default:
        return {};
    }
}

bool QXContentsTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_top.empty();
    const Item* item = static_cast<Item*>(parent.internalPointer());
    // Before loading, the row's own hasChildren decides, so the view can offer to open it;
    // afterwards the real rows do. A row that promised children but received none loses its
    // expander.
    return !item->children.empty() || (!item->loaded && item->row.hasChildren);
}

bool QXContentsTreeModel::canFetchMore(const QModelIndex& parent) const
{
    // The top level is never fetched on demand; it is filled by Reset and by Update.
    if (!parent.isValid())
        return false;
    const Item* item = static_cast<Item*>(parent.internalPointer());
    return item->row.hasChildren && !item->loaded && !item->requested;
}

void QXContentsTreeModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        RequestChildren(static_cast<Item*>(parent.internalPointer()));
}
