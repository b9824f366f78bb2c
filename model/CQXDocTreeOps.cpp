// Tree operations of the document: adding under the tree lock with the node
// cap, root and clearing, deleting and moving for the Contents pane, finds.
#include "model/CQXDoc.h"
#include "model/UrlIndex.h"

#include <chrono>
#include <thread>

namespace {
// A node that a worker is fetching must stay where it is.
bool IsHeld(const CQXDocNode* node) { return node->status == QX_STATUS_DOWNLOADING; }
} // namespace

CQXDocNode* CQXDoc::AddFolderNode(CQXDocNode* ref, bool asChild)
{
    // No URL yet, so there is nothing to index; SetNodeUrl can give the node one later and index
    // it then.
    return AddNodeWithUrl(ref, asChild, QX_NODE_PAGE, {});
}

CQXDocNode* CQXDoc::AddFileNode(CQXDocNode* ref, bool asChild)
{
    return AddNodeWithUrl(ref, asChild, QX_NODE_FILE, {});
}

CQXDocNode* CQXDoc::AddFileNodeWithPath(CQXDocNode* ref, bool asChild, std::string_view path)
{
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    // Counted under the same lock as the insertion, so two adding threads cannot both take the
    // last place: with a cap of 1000 and 999 nodes, the second one finds 1000 and gets null.
    if (m_tree.GetCount() >= m_nodeCap.load(std::memory_order_relaxed) || !m_tree.Owns(ref))
        return nullptr;
    try {
        CQXDocNode* node = m_tree.AddFileWithPath(ref, asChild, path);
        if (node)
            SetModified(1);
        return node;
    } catch (...) {
        return nullptr;
    }
}

// Returns null when the cap is reached, when ref is not a node of this tree, or when the insertion
// fails or throws. Callers get no reason, only the missing node.
CQXDocNode* CQXDoc::AddNodeWithUrl(CQXDocNode* ref, bool asChild, int kind, std::string_view url)
{
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    if (m_tree.GetCount() >= m_nodeCap.load(std::memory_order_relaxed) || !m_tree.Owns(ref))
        return nullptr;
    try {
        CQXDocNode* node = m_tree.AddNode(ref, asChild, kind, url);
        if (!node)
            return nullptr;
        SetModified(1);
        if (node->HasUrl())
            IndexNodeUrl(node);  // a refusal switches fast parsing off; the node stays
        return node;
    } catch (...) {
        return nullptr;
    }
}

bool CQXDoc::SetNodeUrl(CQXDocNode* node, std::string_view url)
{
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    if (!m_tree.Owns(node))
        return false;
    try {
        {
            // Removal and change of URL share one hold of the index lock, so a lookup through the
            // index cannot meet the node with its new URL under the old entry. The removal gets
            // only the node, so it comes while the node still has the old URL.
            std::lock_guard<std::recursive_mutex> indexLock(m_urlIndexLock);
            RemoveUrlFromIndex(node);
            node->SetUrl(url);
        }
        m_tree.NoteNodeDue(node);  // images first looks at the URL
        IndexNodeUrl(node);
        SetModified(1);
        return true;
    } catch (...) {
        return false;
    }
}

CQXDocNode* CQXDoc::FindNodeById(std::uint64_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    return m_tree.FindNodeById(id);
}

// Keeps a root that is already there; the title serves only for a new one. The tree is marked
// ready after the root exists, and a failed creation leaves the flag as it was.
bool CQXDoc::EnsureRootNode()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        if (!m_tree.GetRoot() && !m_tree.CreateRoot(m_settings.title))
            return false;
    }
    m_treeReady = 1;
    NotifyTreeSuspend(0);
    return true;
}

bool CQXDoc::DeleteContents()
{
    // Cleared before anything is torn down, and still 0 on return; EnsureRootNode sets it again.
    m_treeReady = 0;
    bool hasNodes;
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        hasNodes = m_tree.GetRoot() != nullptr;
    }
    // The pause lets readers see the flag; an empty tree has none to warn.
    if (hasNodes)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    NotifyTreeSuspend(1);
    // The index thread walks the nodes that DeleteAll frees, so it has to be stopped before them.
    StopUrlIndexThread();
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    // The index hands out node pointers, so it is dropped while the nodes still exist.
    FreePendingUrlIndex();
    FreeUrlIndex();
    // Pointers into the old tree go with it.
    m_nextNodeCursor = nullptr;
    m_branchNode = nullptr;
    m_tree.DeleteAll();
    return true;
}

bool CQXDoc::DeleteNode(CQXDocNode* node, bool deleteFiles)
{
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    if (!m_tree.Owns(node))
        return false;
    const bool structure = m_settings.siteStructure != 0;
    // Decides how far the checks and clean-ups below reach: the whole subtree when the site
    // structure is kept or the root goes, else this node alone.
    const bool whole = structure || node == m_tree.GetRoot();
    // Refused while a worker fetches a node that would be freed, and while
    // the index thread walks the tree.
    if (m_urlIndexThread.building.load())
        return false;
    // Each refusal comes before the first change, so a false result leaves tree, index and cursor
    // as they were. Without whole the loop runs once, for node itself.
    for (CQXDocNode* x = node; x; x = whole ? CQXDocTree::NextPreOrder(x, node) : nullptr)
        if (IsHeld(x))
            return false;
    if (HasUrlIndex()) {
        std::lock_guard<std::recursive_mutex> indexLock(m_urlIndexLock);
        if (whole)
            CQXDocTree::ForEachNode(node, true, [this](CQXDocNode* x, int) { return RemoveUrlFromIndex(x); });
        else
            RemoveUrlFromIndex(node);
    }
    // The cursor or the branch node may lie anywhere in the subtree and would dangle after the
    // deletion. The walk follows the nodes' links, so it must come before DeleteNode.
    for (CQXDocNode* x = node; x; x = whole ? CQXDocTree::NextPreOrder(x, node) : nullptr) {
        if (x == m_nextNodeCursor)
            m_nextNodeCursor = nullptr;
        if (x == m_branchNode)
            m_branchNode = nullptr;
    }
    if (node == m_tree.GetRoot())
        m_treeReady = 0;
    m_tree.DeleteNode(node, this, structure, deleteFiles);
    ForgetSavedTargets();
    SetModified(1);
    return true;
}

// Moving a node behind one of its own descendants would make it its own ancestor and cut the loop
// off from the root, hence the IsInBranch test with after as the node looked for. Null and foreign
// pointers are turned away by Owns.
bool CQXDoc::MoveNodeAfter(CQXDocNode* node, CQXDocNode* after)
{
    std::lock_guard<std::recursive_mutex> lock(m_treeLock);
    if (!m_tree.Owns(node) || !m_tree.Owns(after) || node == after)
        return false;
    // The root stays alone at the top; a node cannot go below itself.
    if (!node->parent || !after->parent || CQXDocTree::IsInBranch(after, node) || IsHeld(node))
        return false;
    CQXDocTree::MoveNodeAfter(node, after);
    // The static move knows nothing of the walk keys. Depth and pre-order have changed, so keys
    // and queues are dropped here and the next search from the root builds them again.
    m_tree.ResetSearchMarks();
    SetModified(1);
    return true;
}

void CQXDoc::ClearTreeMarks() { CQXDocTree::ClearMarks(m_tree.GetRoot()); }

CQXDocNode* CQXDoc::FindNodeByMark(int mark) { return CQXDocTree::FindByMark(m_tree.GetRoot(), mark); }

// Once the index is in use its answer is final: a miss returns null without a walk of the tree.
// The walk serves only while fast parsing is off or the index is not ready.
CQXDocNode* CQXDoc::SearchNodeByUrl(std::string_view url)
{
    if (IsFastParsing() && IsUrlIndexReady()) {
        std::lock_guard<std::recursive_mutex> indexLock(m_urlIndexLock);
        // Tested again under the lock, as the index may have been freed since the check above.
        if (m_urlIndex)
            return m_urlIndex->Find(url, false);
    }
    return CQXDocTree::FindByUrlKey(m_tree.GetRoot(), url);
}

CQXDocNode* CQXDoc::FindNodeByUrlOrPath(std::string_view path, std::string_view url)
{
    return CQXDocTree::FindByUrlOrPath(m_tree.GetRoot(), path, url);
}

// Gives the last leaf of the tree, which FindNodeText needs as the starting point of a backward
// search.
CQXDocNode* CQXDoc::FindFirstLeafNode() { return CQXDocTree::FindLastLeaf(m_tree.GetRoot()); }

CQXDocNode* CQXDoc::FindNodeText(std::string_view text, int flags, bool forward, CQXDocNode* current)
{
    CQXDocNode* root = m_tree.GetRoot();
    CQXDocNode* start = root;
    if (!forward) {
        // Nothing comes before the root, so a backward search from it is over at once.
        if (current == root)
            return nullptr;
        start = FindFirstLeafNode();
    }
    std::string search(text);
    // Folds ASCII letters only, 'Q' (81) to 'q' (113); bytes of other characters stay as they are,
    // so they match only in the same case as typed unless FindText folds them too.
    if (!(flags & QX_FIND_MATCH_CASE))
        for (char& c : search)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
    return CQXDocTree::FindText(start, search, flags, forward, current);
}

bool CQXDoc::GetTreeStatistics(int* selected, int* failed, int* workRemains, std::int64_t* bytes,
                               int* downloaded, int* incomplete)
{
    // All six outputs are required; if one is null, none is written, not even with zero.
    if (!selected || !failed || !workRemains || !bytes || !downloaded || !incomplete)
        return false;
    *selected = *failed = *workRemains = *downloaded = *incomplete = 0;
    *bytes = 0;
    CQXDocTree::GetTreeStatistics(m_tree.GetRoot(), selected, failed, workRemains, bytes, downloaded,
                                  incomplete, this);
    return true;
}
