#pragma once
// The contents tree: root, node count, walks, finds, statistics and subtree
// setters. The tree itself locks nothing: the document adds nodes under its
// tree lock (CQXDoc::AddFolderNode & co.). Every walk is a successor function
// over the four links: no recursion, no auxiliary memory.
#include "model/CQXDocNode.h"
#include "model/CQXNodePool.h"
#include "model/WalkQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CQXDoc;

// Flags of CQXDocTree::FindText.
inline constexpr int QX_FIND_TITLES = 1;
inline constexpr int QX_FIND_URLS = 2;
inline constexpr int QX_FIND_PATHS = 4;
inline constexpr int QX_FIND_WHOLE_WORD = 8;
inline constexpr int QX_FIND_MATCH_CASE = 0x10;

class CQXDocTree {
public:
    CQXDocTree();
    ~CQXDocTree();
    CQXDocTree(const CQXDocTree&) = delete;
    CQXDocTree& operator=(const CQXDocTree&) = delete;

    // ---- making nodes ----
    // A kind-1 root titled title ("New Project" when empty); count becomes 0.
    // A former root is not freed here (DeleteAll first).
    CQXDocNode* CreateRoot(std::string_view title);
    // Page / file nodes linked by CQXDocNode::Insert; count + 1. Null when
    // ref is null or memory runs out.
    CQXDocNode* AddFolder(CQXDocNode* ref, bool asChild);
    CQXDocNode* AddFile(CQXDocNode* ref, bool asChild);
    CQXDocNode* AddFileWithPath(CQXDocNode* ref, bool asChild, std::string_view path);
    // A node of the kind with its URL set before it is linked, so that readers
    // without the lock never see it half made; count + 1.
    CQXDocNode* AddNode(CQXDocNode* ref, bool asChild, int kind, std::string_view url);

    // An unlinked pooled node of the kind (not counted): for readers of the
    // project file, which link nodes themselves and Recount afterwards.
    CQXDocNode* NewNode(int kind);
    // Frees one unlinked node (no count change).
    void FreeNode(CQXDocNode* node);
    // The live node with this id, or null (id 0, freed, or never made).
    CQXDocNode* FindNodeById(std::uint64_t id) const;
    // True for a live node of this tree's pool.
    bool Owns(const CQXDocNode* node) const;
    // Sets the root (project-file reader); count is left for Recount.
    void SetRoot(CQXDocNode* node);

    CQXDocNode* GetRoot() const { return m_root.load(std::memory_order_acquire); }
    int GetCount() const { return m_count.load(std::memory_order_relaxed); }
    // count = nodes reached from the root, less one.
    int Recount();

    // ---- walks (bounded by the bound node's subtree) ----
    static CQXDocNode* NextPreOrder(CQXDocNode* x, CQXDocNode* bound);
    static CQXDocNode* PrevPreOrder(CQXDocNode* x);
    static CQXDocNode* NextLevelOrder(CQXDocNode* x, CQXDocNode* bound);
    // First node in pre-order at depth d below s (children are depth 1).
    static CQXDocNode* FindNthDescendant(CQXDocNode* s, int depth);
    // Calls callback(arg, node, index) for start and its subtree (level order
    // or pre-order) with index from 0; false as soon as it returns false or
    // without a start node, true after the last node.
    static bool ForEachNode(CQXDocNode* start, bool levelOrder, void* arg,
                            bool (*callback)(void* arg, CQXDocNode* node, int index));
    static bool ForEachNode(CQXDocNode* start, bool levelOrder,
                            const std::function<bool(CQXDocNode* node, int index)>& callback);

    // ---- finds (pre-order from start, first hit) ----
    static CQXDocNode* FindByMark(CQXDocNode* start, int mark);
    // Node whose URL key matches the URL's key (folder slash ignored).
    static CQXDocNode* FindByUrlKey(CQXDocNode* start, std::string_view url);
    // Local path equal ignoring case, or URL key match as above.
    static CQXDocNode* FindByUrlOrPath(CQXDocNode* start, std::string_view path, std::string_view url);
    // IsSameUrlOrFolder(node URL, url, exact); the document's speed throttle
    // runs whenever the counter is a multiple of 1000 (doc may be null).
    static CQXDocNode* FindByUrlYielding(CQXDocNode* start, std::string_view url, int& counter,
                                         CQXDoc* doc, bool exact);
    // Find command: text already lower-cased unless QX_FIND_MATCH_CASE.
    static CQXDocNode* FindText(CQXDocNode* start, std::string_view text, int flags, bool forward,
                                CQXDocNode* current);
    // Level order: first node with neither a first child nor a next sibling.
    static CQXDocNode* FindLastLeaf(CQXDocNode* start);
    CQXDocNode* GetTopLevelNode(int n) const;
    int GetTopLevelIndex(CQXDocNode* node, int limit) const;
    static int GetDepth(CQXDocNode* node);
    static bool IsInBranch(CQXDocNode* node, CQXDocNode* branch);

    // ---- counts ----
    static void CountHtml(CQXDocNode* start, int& out);
    // Every output optional; the root node is skipped.
    static void GetBranchStatistics(CQXDocNode* start, int* total, int* downloaded, std::int64_t* bytes,
                                    int* filtered, int* failed, int* incomplete);
    static void GetTypeStatistics(CQXDocNode* start, int* total, int* downloaded, std::int64_t* bytes,
                                  int* groupsSeen, int typeMask);
    // All outputs required (else false); adds to them. Root included.
    static bool GetTreeStatistics(CQXDocNode* start, int* selected, int* failed, int* workRemains,
                                  std::int64_t* bytes, int* downloaded, int* incomplete, CQXDoc* doc);

    // ---- subtree setters ----
    static void ResetIncomplete(CQXDocNode* start, int status, int queueState);
    static void MarkNodesByStatus(CQXDocNode* start, int value, int selector);
    static void SetQueueStateForStatus(CQXDocNode* start, int status, int queueState);
    static void ClearMarks(CQXDocNode* start);
    // Deletes the saved files of the subtree and clears their paths; with a
    // document, only files inside its download folder are deleted.
    static void DeleteFiles(CQXDocNode* start, CQXDoc* doc = nullptr);

    // ---- moving and deleting ----
    // node must be neither after nor one of its ancestors.
    static void MoveNodeAfter(CQXDocNode* node, CQXDocNode* after);
    // Site map (structure false): only the node goes, its children move to
    // the end of its parent's children. Site structure: its whole subtree.
    void DeleteNode(CQXDocNode* node, CQXDoc* doc, bool structure, bool deleteFiles);
    void DeleteAll();

    // ---- numbering for the project file ----
    static void NumberNodes(CQXDocNode* start, int& counter);
    static void NumberNodesWithFiles(CQXDocNode* start, int& counter);
    static void LinkSavedIndices(CQXDocNode* start);

    // ---- URL index ----
    // CQXDoc::IndexNodeUrl for every node with a URL, pre-order; false at
    // the first refusal.
    bool IndexAllUrls(CQXDoc* doc);

    // ---- project file (model/CQXDocTreeFile.cpp) and next node
    //      (model/CQXDocTreeNext.cpp) are declared below by their owners ----
    // Project file (model/CQXDocTreeFile.cpp). The tree block stores node
    // URLs relative to baseUrl and local paths relative to projectFolder.
    // Numbers the nodes in pre-order; returns N, the root included.
    int NumberForSave();
    void Serialize(class CQXArchive& ar, const std::string& baseUrl, const std::string& projectFolder);
    void SerializeLevels(class CQXArchive& ar);
    void SerializeStates(class CQXArchive& ar);
    void LinkAfterLoad();
    // Position of the node whose savedIndex is savedIndex, searched from
    // position down to 0 (or up to the end, then from 0); -1 when none.
    int FindInLoadArray(int savedIndex, int position, bool forward) const;
    // Frees the load array; with discardNodes the nodes in it go too.
    void FreeLoadArray(bool discardNodes = false);

    // Next node to download (model/CQXDocTreeNext.cpp).
    CQXDocNode* FindNextQueuedNode(CQXDocNode* start, int walkKind, CQXDoc* doc, int* counter,
                                   CQXDocNode** cursorOut);
    static bool IsNodeTakeable(CQXDocNode* x, int walkKind, CQXDoc* doc, CQXDocNode** deferred);
    // The search from the root over the queue of due nodes below; same
    // result as FindNextQueuedNode(root, ...) while every node that becomes
    // due again is noted (NoteNodeDue) and the marks are reset after bulk
    // changes. No walk of the tree once the queue is built.
    CQXDocNode* FindNextQueuedFromRoot(int walkKind, CQXDoc* doc, int* counter, CQXDocNode** cursorOut);
    // The same over the queue for a search in level order from start (the
    // cursor): FindNextQueuedNode(start, 0, ...) without walking the nodes
    // of start's subtree that are not due.
    CQXDocNode* FindNextQueuedBelow(CQXDocNode* start, CQXDoc* doc, int* counter, CQXDocNode** cursorOut);
    // How many nodes of a small subtree that search walks before it turns
    // to the queue (tests; 64 by default).
    static void SetCursorWalkBudget(int nodes);
    // Queues a node that became due (linked in, set back to waiting, URL
    // changed). Caller holds the document's tree lock.
    void NoteNodeDue(CQXDocNode* node);
    // Counts the nodes noted due (new ones included); the listener, set
    // once before any worker starts, hears each note (idle workers wake).
    std::uint64_t DueNotes() const { return m_dueNotes.load(); }
    void SetDueListener(void (*listener)(void*), void* context) {
        m_dueListener = listener;
        m_dueListenerContext = context;
    }
    // Drops the queues and the walk keys: the next search from the root
    // builds them again in one walk (after bulk changes of states or shape).
    void ResetSearchMarks();

    // Nodes by saved index while the project file is read.
    std::vector<CQXDocNode*> loadArray;
    // The tree's own lock: created and deleted with it, entered by nothing.
    std::recursive_mutex m_lock;

private:
    CQXDocNode* MakeLinked(CQXDocNode* ref, bool asChild, int kind, std::string_view url,
                           std::string_view path);
    // Frees top and its whole subtree (top already out of its chain).
    void FreeSubtree(CQXDocNode* top);

    CQXNodePool m_pool;
    std::atomic<CQXDocNode*> m_root{nullptr};
    std::atomic<int> m_count{0};
    // Last child added under m_lastParent: appends stay O(1).
    CQXDocNode* m_lastParent = nullptr;
    CQXDocNode* m_lastChild = nullptr;
    // Walk keys (model/CQXDocTreeKeys.cpp).
    void AssignWalkKeys();
    void KeyLinkedNode(CQXDocNode* node);
    void SpreadKeys(CQXDocNode* node, CQXDocNode* pred);
    // Fills the queues from one walk of the tree.
    void BuildQueues(CQXDoc* doc);
    // Resets the queues when the walk kind, download type or branch changed
    // and builds them when needed; false when they cannot be (no keys).
    bool QueuesReady(int walkKind, CQXDoc* doc);

    bool m_keysValid = false;
    // Last node in pre-order while the keys are valid.
    CQXDocNode* m_lastKeyed = nullptr;
    // Due nodes, and due nodes that may be preferred (images first), in
    // walk order; valid for one walk kind, download type and branch
    // (m_queueKey).
    WalkQueue m_due;
    std::atomic<std::uint64_t> m_dueNotes{0};
    void (*m_dueListener)(void*) = nullptr;
    void* m_dueListenerContext = nullptr;
    WalkQueue m_preferred;
    bool m_queuesBuilt = false;
    std::uint64_t m_queueKey = ~0ull;
};
