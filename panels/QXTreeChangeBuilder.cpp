/*
 * Turns the document's node tree into rows and change records for a view, one level at a time.
 * Rebuild starts afresh with the root's row; Children hands out one level and notes its parent in
 * m_loaded; NodeChanged then uses m_loaded and the node marks to choose between the node's own
 * row, its parent's row and an empty change. In site-map mode the same calls go through m_map,
 * where folders have ids of their own and no node behind them. The mode is read in Rebuild and
 * kept in m_siteMap, so a changed setting takes effect at the next Rebuild.
 */
#include "panels/QXTreeChangeBuilder.h"

#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/QXProjectSettings.h"

#include <mutex>

namespace {

// The walks look at the stop flag once in 4096 nodes, which keeps the test cheap in the loop.
constexpr int kStopCheckEvery = 4096;

// Counting starts at -1, so the root has depth -1, its direct children 0 and their children 1.
int NodeDepth(const CQXDocNode* node)
{
    int depth = -1;
    for (const CQXDocNode* p = node->parent; p; p = p->parent)
        ++depth;
    return depth;
}

} // namespace

// Picks numbers that index the list made by QxMakeTreeIcons, so the two must change together. A
// selected image that stays at -1 means there is no separate picture, and the normal one is used
// for both.
void QXTreeChangeBuilder::GetNodeImages(int kind, const CQXDocNode* node, int* image,
                                        int* selectedImage)
{
    int img = 0;
    int sel = -1;
    // A null node is a site-map folder: it gets 45 and 46, the root 0 and 1.
    if (kind == QX_NODE_ROOT || !node) {
        img = kind == QX_NODE_ROOT ? 0 : 45;
        sel = img + 1;
    } else {
        // Columns: queued, downloaded, error, filtered out, waiting.
        struct Set { int queued, downloaded, error, filtered, waiting; };
        static constexpr Set kHtml{12, 2, 11, 38, 10};
        static constexpr Set kAudio{25, 22, 24, 41, 23};
        static constexpr Set kVideo{29, 26, 28, 42, 27};
        static constexpr Set kScript{33, 30, 32, 43, 31};
        static constexpr Set kOtherPage{17, 13, 16, 39, 15};
        static constexpr Set kImage{21, 18, 20, 40, 19};
        // Documents share the queued, error, filtered and waiting pictures of HTML pages; a
        // downloaded one takes 4, which is also the closed page of depth colour 1.
        static constexpr Set kDocument{12, 4, 11, 38, 10};
        static constexpr Set kArchive{37, 34, 36, 44, 35};
        const int group = node->typeGroup;
        // Audio, video and script look the same for pages and files. The other groups depend on
        // the kind: an image group on a page, for instance, falls through to kOtherPage.
        const bool page = kind == QX_NODE_PAGE;
        Set set = kOtherPage;
        if (group == QX_FT_AUDIO) set = kAudio;
        else if (group == QX_FT_VIDEO) set = kVideo;
        else if (group == QX_FT_SCRIPT) set = kScript;
        else if (page && group == QX_FT_HTML) set = kHtml;
        else if (!page && group == QX_FT_IMAGE) set = kImage;
        else if (!page && group == QX_FT_DOCUMENT) set = kDocument;
        else if (!page && group == QX_FT_ARCHIVE) set = kArchive;

        // The queue state is tested before the status, so a downloaded node that is selected again
        // shows as queued.
        const int status = node->GetStatus();
        if (node->GetQueueState() == QX_QUEUE_SELECTED)
            img = set.queued;
        else if (status == QX_STATUS_DOWNLOADED || status == QX_STATUS_DUE_AGAIN) {
            img = set.downloaded;
            if (page && group == QX_FT_HTML) {
                // The colour repeats after four levels: depth 5 gives 2 + 2 * 1 = 4 for the closed
                // page and 5 for the open one.
                img = 2 + 2 * (NodeDepth(node) % 4);
                sel = img + 1;
            }
        } else if (status == QX_STATUS_ERROR)
            img = set.error;
        else if (status == QX_STATUS_FILTERED)
            img = set.filtered;
        else
            img = set.waiting;
    }
    *image = img;
    *selectedImage = sel < 0 ? img : sel;
}

// 0 stands for no limit, so callers test the value before they compare with it.
int QXTreeChangeBuilder::Limit() const
{
    return m_doc.GetTreeFileLimitOn() ? m_doc.GetTreeMaxFiles() : 0;
}

// The root passes whatever the file-type setting says, since without it no row would have a top.
// With the setting at 1 the other nodes pass only when they are HTML.
bool QXTreeChangeBuilder::Shown(const CQXDocNode* node) const
{
    if (node->kind == QX_NODE_ROOT || m_doc.GetTreeFileTypes() != 1)
        return true;
    return node->typeGroup == QX_FT_HTML;
}

QXTreeRow QXTreeChangeBuilder::MakeRow(CQXDocNode* node)
{
    // NodeChanged reads this mark to tell a refreshed row from a new one, which counts against the
    // limit. The afterId field stays 0 here; callers fill it in where the row has a predecessor.
    node->mark = 1;
    QXTreeRow row;
    row.id = node->GetId();
    row.parentId = node->parent ? node->parent->GetId() : 0;
    row.text = node->GetTitle();
    row.kind = node->kind;
    GetNodeImages(node->kind, node, &row.image, &row.selectedImage);
    // Only shown children count, so a node whose children are all hidden by the file-type setting
    // gets no expander. One hit is enough to stop.
    for (const CQXDocNode* c = node->firstChild; c; c = c->next)
        if (Shown(c)) {
            row.hasChildren = true;
            break;
        }
    return row;
}

// Hidden siblings are stepped over, because the view has no row for them to place this one after.
std::uint64_t QXTreeChangeBuilder::ShownPrevSibling(const CQXDocNode* node) const
{
    for (const CQXDocNode* p = node->prev; p; p = p->prev)
        if (Shown(p))
            return p->GetId();
    return 0;
}

QXTreeChange QXTreeChangeBuilder::Rebuild()
{
    QXTreeChange change;
    change.type = QXTreeChange::Reset;
    m_rowCount = 0;
    m_loaded.clear();
    std::lock_guard<std::recursive_mutex> lock(m_doc.m_treeLock);
    m_doc.ClearTreeMarks();
    // Without a ready tree the Reset goes out with no rows, which leaves the view empty.
    CQXDocNode* root = m_doc.IsTreeReady() ? m_doc.GetTree()->GetRoot() : nullptr;
    m_siteMap = m_doc.GetShowSiteStructure() == 0;
    if (!root)
        return change;
    if (m_siteMap)
        FillSiteMap(root);
    change.rows.push_back(MakeRow(root));
    // MakeRow looked at the children in the node tree; in the site map the root's children are
    // those of the map, folders included.
    if (m_siteMap)
        change.rows.back().hasChildren = m_map.HasChildren(root->GetId());
    m_rowCount = 1;
    return change;
}

bool QXTreeChangeBuilder::InSiteMap(const CQXDocNode* node) const
{
    if (!Shown(node))
        return false;
    return !m_doc.GetShowOnlyDownloaded() || node->GetStatus() == QX_STATUS_DOWNLOADED;
}

void QXTreeChangeBuilder::FillSiteMap(CQXDocNode* root)
{
    m_map.Clear(root->GetId());
    const int limit = Limit();
    int count = 1;
    int visited = 0;
    // The walk starts after the root, which count already includes. With a limit of 10 it stops
    // once count is 11, after 10 further nodes; nodes later in the walk's order stay out of the
    // map.
    for (CQXDocNode* n = CQXDocTree::NextLevelOrder(root, root); n; n = CQXDocTree::NextLevelOrder(n, root)) {
        if (++visited % kStopCheckEvery == 0 && Stopping())
            break;
        if (limit && count > limit)
            break;
        if (!InSiteMap(n))
            continue;
        bool placed = false;
        m_map.Place(n->GetId(), n->UrlView(), n->LocalPathView(), &placed);
        ++count;
    }
    m_rowCount = count;
}

// No node stands behind a folder, so its parent, name and child flag come from the map, and the
// null node makes GetNodeImages choose the folder pictures.
QXTreeRow QXTreeChangeBuilder::FolderRow(std::uint64_t id)
{
    QXTreeRow row;
    row.id = id;
    row.parentId = m_map.ParentOf(id);
    row.text = m_map.FolderName(id);
    row.kind = 4;
    GetNodeImages(4, nullptr, &row.image, &row.selectedImage);
    row.hasChildren = m_map.HasChildren(id);
    return row;
}

// MakeRow supplies the mark and the images; parent, text and child flag are replaced, because in
// the site map a node hangs under a folder or the root and is itself a leaf.
QXTreeRow QXTreeChangeBuilder::MapRow(CQXDocNode* node, std::uint64_t parentId)
{
    QXTreeRow row = MakeRow(node);
    row.parentId = parentId;
    row.text = QXSiteMapIndex::LeafName(node->UrlView(), node->LocalPathView());
    row.hasChildren = false;
    return row;
}

// The first child gives 0. An id that is not among the children gives the last child.
std::uint64_t QXTreeChangeBuilder::MapPrevSibling(std::uint64_t parent, std::uint64_t id) const
{
    std::uint64_t prev = 0;
    for (std::uint64_t c : m_map.ChildrenOf(parent)) {
        if (c == id)
            return prev;
        prev = c;
    }
    return prev;
}

// The tree lock must be held already; Children takes it before calling.
QXTreeChange QXTreeChangeBuilder::MapChildren(std::uint64_t parentId)
{
    QXTreeChange change;
    change.key = parentId;
    change.type = QXTreeChange::Children;
    m_loaded.insert(parentId);
    std::uint64_t after = 0;
    for (std::uint64_t id : m_map.ChildrenOf(parentId)) {
        QXTreeRow row;
        if (QXSiteMapIndex::IsFolder(id)) {
            row = FolderRow(id);
        } else {
            CQXDocNode* node = m_doc.GetTree()->FindNodeById(id);
            // A node that has left the tree is skipped without moving after, so the next row still
            // names a row that was really sent.
            if (!node)
                continue;
            row = MapRow(node, parentId);
        }
        row.afterId = after;
        after = row.id;
        change.rows.push_back(std::move(row));
    }
    return change;
}

// Runs under the lock taken in NodeChanged and fills the Update prepared there. Returned without
// rows, it asks for no row to be inserted or refreshed.
QXTreeChange QXTreeChangeBuilder::MapNodeChanged(CQXDocNode* node, QXTreeChange change)
{
    if (!node->parent) {
        change.rows.push_back(MakeRow(node));
        change.rows.back().hasChildren = m_map.HasChildren(node->GetId());
        return change;
    }
    const std::uint64_t id = node->GetId();
    if (!m_map.Contains(id)) {
        const int limit = Limit();
        if (!InSiteMap(node) || (limit && m_rowCount > limit))
            return change;
        bool placed = false;
        const std::vector<std::uint64_t> made = m_map.Place(id, node->UrlView(), node->LocalPathView(), &placed);
        if (!placed)
            return change;
        ++m_rowCount;
        // Placing a node may create several nested folders. For new folders a and a/b only the row
        // of a is sent; b and the node itself arrive when the view asks for the levels below.
        if (!made.empty()) {
            // The top new folder's row, where its parent is shown open.
            const std::uint64_t top = made.front();
            const std::uint64_t parent = m_map.ParentOf(top);
            if (m_loaded.count(parent)) {
                QXTreeRow row = FolderRow(top);
                row.afterId = MapPrevSibling(parent, top);
                change.rows.push_back(std::move(row));
            } else if (!QXSiteMapIndex::IsFolder(parent) || m_map.Contains(parent)) {
                change.key = parent;
            }
            return change;
        }
    }
    // When the parent's level is not loaded, the node needs no row now: it comes with that level
    // later.
    const std::uint64_t parent = m_map.ParentOf(id);
    if (!m_loaded.count(parent))
        return change;
    QXTreeRow row = MapRow(node, parent);
    row.afterId = MapPrevSibling(parent, id);
    change.rows.push_back(std::move(row));
    return change;
}

std::vector<std::uint64_t> QXTreeChangeBuilder::Forget(std::uint64_t id)
{
    m_loaded.erase(id);
    if (!m_siteMap)
        return {};
    // Removing an id can empty folders above it; they leave m_loaded too, so that no later change
    // counts their level as loaded.
    std::vector<std::uint64_t> gone = m_map.Remove(id);
    for (std::uint64_t f : gone)
        m_loaded.erase(f);
    return gone;
}

QXTreeChange QXTreeChangeBuilder::Children(std::uint64_t parentId)
{
    QXTreeChange change;
    change.key = parentId;
    std::lock_guard<std::recursive_mutex> lock(m_doc.m_treeLock);
    // The root and the folder ids belong to the map here. A folder that has vanished from it is
    // reported as Remove, as a deleted node is below.
    if (m_siteMap && m_doc.IsTreeReady() && (parentId == m_map.Root() || QXSiteMapIndex::IsFolder(parentId))) {
        if (!m_map.Contains(parentId)) {
            change.type = QXTreeChange::Remove;
            return change;
        }
        return MapChildren(parentId);
    }
    CQXDocNode* parent = m_doc.IsTreeReady() ? m_doc.GetTree()->FindNodeById(parentId) : nullptr;
    if (!parent) {
        change.type = QXTreeChange::Remove;
        return change;
    }
    // Noted before the walk, so a level that turns out empty still counts as loaded and a child
    // added later gets its own row.
    m_loaded.insert(parentId);
    change.type = QXTreeChange::Children;
    // During a run with update and expand, a level that arrives late opens
    // its rows as their own updates would have.
    change.mode = m_doc.IsDownloading() && m_doc.GetTreeUpdateMode() == 1 ? 1 : 0;
    const int limit = Limit();
    std::uint64_t after = 0;
    int visited = 0;
    for (CQXDocNode* c = parent->firstChild; c; c = c->next) {
        if (++visited % kStopCheckEvery == 0 && Stopping())
            break;
        if (!Shown(c))
            continue;
        // The root's row is in the count: with a limit of 100, a first level gets 100 rows before
        // the count of 101 stops it.
        if (limit && m_rowCount > limit) {
            change.truncated = true;
            break;
        }
        QXTreeRow row = MakeRow(c);
        row.afterId = after;
        after = row.id;
        change.rows.push_back(std::move(row));
        ++m_rowCount;
    }
    return change;
}

QXTreeChange QXTreeChangeBuilder::NodeChanged(std::uint64_t id, bool withChildren)
{
    QXTreeChange change;
    change.type = QXTreeChange::Update;
    change.key = id;
    const int mode = m_doc.GetTreeUpdateMode();
    if (mode == 0)
        return change;
    std::lock_guard<std::recursive_mutex> lock(m_doc.m_treeLock);
    CQXDocNode* node = m_doc.IsTreeReady() ? m_doc.GetTree()->FindNodeById(id) : nullptr;
    if (!node) {
        change.type = QXTreeChange::Remove;
        return change;
    }
    if (m_siteMap)
        return MapNodeChanged(node, std::move(change));
    if (!Shown(node))
        return change;
    CQXDocNode* parent = node->parent;
    // The view cannot place a node in a level it has not loaded. Refreshing the parent's row is
    // enough to show an expander, and a parent without a mark has no row to refresh.
    if (parent && !m_loaded.count(parent->GetId())) {
        if (parent->mark) {
            change.key = parent->GetId();
            QXTreeRow row = MakeRow(parent);
            row.afterId = ShownPrevSibling(parent);
            change.rows.push_back(std::move(row));
        }
        return change;
    }
    // A marked node already has its row, so refreshing it passes even when the limit is reached.
    if (!node->mark) {
        const int limit = Limit();
        if (limit && m_rowCount > limit) {
            change.truncated = true;
            return change;
        }
        ++m_rowCount;
    }
    QXTreeRow row = MakeRow(node);
    row.afterId = ShownPrevSibling(node);
    change.rows.push_back(std::move(row));
    change.mode = mode == 1 ? 1 : 2;
    change.reloadChildren = withChildren;
    return change;
}

std::vector<QXTreeChange> QXTreeChangeBuilder::Reveal(std::uint64_t id, bool* found)
{
    std::vector<QXTreeChange> changes;
    std::lock_guard<std::recursive_mutex> lock(m_doc.m_treeLock);
    CQXDocNode* node = m_doc.IsTreeReady() ? m_doc.GetTree()->FindNodeById(id) : nullptr;
    *found = node && Shown(node);
    if (!*found)
        return changes;
    std::vector<std::uint64_t> ancestors;
    // A shown node may still be missing from the map, for instance when the limit kept it out, so
    // found is decided again.
    if (m_siteMap) {
        *found = m_map.Contains(id);
        for (std::uint64_t p = m_map.ParentOf(id); p; p = m_map.ParentOf(p))
            ancestors.push_back(p);
    } else {
        for (CQXDocNode* p = node->parent; p; p = p->parent)
            ancestors.push_back(p->GetId());
    }
    // The ancestors were gathered from the bottom up and are walked in reverse, because a row can
    // only go under a parent row that exists. Children locks the tree again, which works because
    // the mutex is recursive, and marks each level as loaded, so the caller must apply the whole
    // list in order.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (!m_loaded.count(*it))
            changes.push_back(Children(*it));
    return changes;
}
