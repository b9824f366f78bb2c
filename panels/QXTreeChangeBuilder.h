#pragma once
// Computes the changes of the contents tree from the document, on the tree
// thread. Every read of the node tree happens under the document's tree
// lock; nodes are named by id and looked up again on each call, so a node
// deleted in between is simply reported gone. Rows are computed per level,
// when the view asks for a level (lazy children), never for the whole tree.
#include "panels/QXSiteMapIndex.h"
#include "panels/QXTreeChange.h"

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

class CQXDoc;
class CQXDocNode;

class QXTreeChangeBuilder {
public:
    explicit QXTreeChangeBuilder(CQXDoc& doc) : m_doc(doc) {}

    // Ends long walks early when set (the thread is stopping).
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // The top level after a rebuild: the root's row. Resets the row count
    // that the tree limit is measured against.
    QXTreeChange Rebuild();
    // The shown children of a node, or Remove when the node is gone.
    QXTreeChange Children(std::uint64_t parentId);
    // A node was added or changed: its row where it now stands, or Remove.
    // A node whose parent's children the view has not loaded gives its
    // parent's row instead (it may now have children). Nothing (an empty
    // Update) when live updates are off or the limit stops a new row.
    QXTreeChange NodeChanged(std::uint64_t id, bool withChildren);

    // The Children changes that load every ancestor of a node not loaded yet,
    // top first, so that the node's row exists; empty when the node is gone.
    std::vector<QXTreeChange> Reveal(std::uint64_t id, bool* found);
    // The view drops a node's row and everything below it; in the site map
    // the folders that became empty go too (returned, bottom first).
    std::vector<std::uint64_t> Forget(std::uint64_t id);
    bool IsSiteMap() const { return m_siteMap; }

    int RowCount() const { return m_rowCount; }

    // Image and selected image of an item: kind 1 root, 2 page, 3 file,
    // 4 site-map folder (node may be null for a folder).
    static void GetNodeImages(int kind, const CQXDocNode* node, int* image, int* selectedImage);

private:
    bool Shown(const CQXDocNode* node) const;
    QXTreeRow MakeRow(CQXDocNode* node);
    std::uint64_t ShownPrevSibling(const CQXDocNode* node) const;
    int Limit() const;
    bool InSiteMap(const CQXDocNode* node) const;
    void FillSiteMap(CQXDocNode* root);
    QXTreeRow FolderRow(std::uint64_t id);
    QXTreeRow MapRow(CQXDocNode* node, std::uint64_t parentId);
    std::uint64_t MapPrevSibling(std::uint64_t parent, std::uint64_t id) const;
    QXTreeChange MapChildren(std::uint64_t parentId);
    QXTreeChange MapNodeChanged(CQXDocNode* node, QXTreeChange change);
    bool Stopping() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    CQXDoc& m_doc;
    const std::atomic<bool>* m_stop = nullptr;
    int m_rowCount = 0;   // rows handed out since the last rebuild
    // Nodes whose children the view holds. A node with a row in the view has
    // a non-zero mark.
    std::unordered_set<std::uint64_t> m_loaded;
    bool m_siteMap = false;   // the view of the last rebuild
    QXSiteMapIndex m_map;
};
