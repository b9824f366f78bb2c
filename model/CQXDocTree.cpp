/*
 * Keeps the document's nodes as a tree of pool-allocated records linked by parent, first child,
 * previous and next. Additions run through MakeLinked, which allocates, fills, links, counts and
 * then keys a node; DeleteNode unlinks a node, deals with its saved files and frees it through
 * FreeSubtree and FreeNode. Finds, statistics, setters and numbering are loops over the stateless
 * walk steps, without recursion. The node count leaves out the root. The search marks and the
 * remembered last parent and child refer to live nodes, so they are dropped before those nodes are
 * freed.
 */
#include "model/CQXDocTree.h"
#include "platform/AsciiCase.h"

#include "model/CQXDoc.h"
#include "model/UrlForms.h"
#include "model/UrlIndex.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <fcntl.h>

namespace {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }


// Cheap first test of IsSameUrlOrFolder: false only where it is surely
// false (neither equal in length nor the longer one ending in a separator
// right after the shorter one's text).
bool MaybeSameUrlOrFolder(std::string_view a, std::string_view b, bool exact)
{
    if (a.size() == b.size())
        return true;
    if (exact)
        return false;
    const std::string_view& lng = a.size() > b.size() ? a : b;
    const std::string_view& sht = a.size() > b.size() ? b : a;
    return IsSep(lng.back()) && lng.compare(lng.size() - 1 - sht.size(), sht.size(), sht) == 0;
}

bool SameUrlOrFolder(std::string_view a, std::string_view b, bool exact)
{
    return MaybeSameUrlOrFolder(a, b, exact) && IsSameUrlOrFolder(a, b, exact);
}

// URL-key match of FindByUrlKey: IsSameUrlOrFolder(node key, key, false).
bool UrlKeyMatches(std::string_view nodeUrl, std::string_view key)
{
    // Works on a view into the node's URL, so that a walk over many nodes builds a key string only
    // for the few that need the full comparison.
    const std::string_view range = UrlIndexKeyRange(nodeUrl, false);
    if (range.size() == key.size())
        return IsSameUrl(range, key);
    // With unequal lengths only a separator at the end of the longer text can still give a match.
    // "h/a/" against "h/a" goes on to the full test, while "h/ab" against "h/a" is turned down
    // here.
    const bool plausible = (range.size() > key.size() && IsSep(range.back())) ||
                           (key.size() > range.size() && IsSep(key.back()));
    return plausible && IsSameUrlOrFolder(MakeUrlIndexKey(nodeUrl, false), key, false);
}

// A text holds the search text; with whole words the letters around the
// first occurrence decide.
bool FieldHits(std::string_view field, std::string_view text, int flags)
{
    // Declared outside the block because field becomes a view into it and is read until the end.
    // Only the field is lowered, so without QX_FIND_MATCH_CASE the caller must pass the search
    // text in lower case.
    std::string lowered;
    if (!(flags & QX_FIND_MATCH_CASE)) {
        lowered.assign(field);
        for (char& c : lowered)
            c = QxToLower(c);
        field = lowered;
    }
    const size_t pos = field.find(text);
    if (pos == std::string_view::npos)
        return false;
    // Only ASCII letters extend a word: "cat" hits in "cat2" but not in "cats".
    if (flags & QX_FIND_WHOLE_WORD) {
        if (pos > 0 && IsAsciiLetter(field[pos - 1]))
            return false;
        const size_t end = pos + text.size();
        if (end < field.size() && IsAsciiLetter(field[end]))
            return false;
    }
    return true;
}

// Long walks give way to the download every 1000 nodes.
void Throttle(CQXDoc* doc, int& counter)
{
    // A counter of 0 also passes the test, so the first node of a fresh count gives way too. The
    // counter belongs to the caller and can run on over several walks.
    if (doc && counter % 1000 == 0)
        doc->ThrottleWalkBySpeed();
    ++counter;
}

// Detaches a node from its sibling chain; its parent link stays.
void LeaveSiblingChain(CQXDocNode* node)
{
    // With children A, B and C, taking B out joins A and C; taking A out makes B the parent's
    // first child with no previous node. The neighbours are read before any link is changed.
    CQXDocNode* p = node->prev;
    CQXDocNode* n = node->next;
    if (p)
        QxStoreLink(p->next, n);
    else if (node->parent && node->parent->firstChild == node)
        QxStoreLink(node->parent->firstChild, n);
    if (n)
        QxStoreLink(n->prev, p);
    QxStoreLink(node->prev, nullptr);
    QxStoreLink(node->next, nullptr);
}

// Last-write time of a saved page moved 60 s back, so that the next run
// fetches it again; a file that cannot be read is left alone.
void AgeFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // utimensat sets both times at once, so the access time is passed back as it was read.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 60;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

// ---------------------------------------------------------------------------

CQXDocTree::CQXDocTree() = default;

CQXDocTree::~CQXDocTree() { DeleteAll(); }

CQXDocNode* CQXDocTree::NewNode(int kind)
{
    CQXDocNode* node = m_pool.Allocate();
    if (node)
        node->kind = static_cast<std::uint8_t>(kind);
    return node;
}

// Gives the node back to the pool but neither unlinks it nor lowers the count; both are up to the
// caller.
void CQXDocTree::FreeNode(CQXDocNode* node)
{
    if (node->walkDepth >= 0 && (m_keysValid || m_queuesBuilt))
        ResetSearchMarks();  // the queues may hold it
    // MakeLinked would otherwise pass a freed node to Insert as the last child.
    if (node == m_lastParent || node == m_lastChild)
        m_lastParent = m_lastChild = nullptr;
    m_pool.Free(node);
}

CQXDocNode* CQXDocTree::FindNodeById(std::uint64_t id) const { return m_pool.Find(id); }

bool CQXDocTree::Owns(const CQXDocNode* node) const
{
    return m_pool.Contains(node);
}

// Neither frees the former root nor adjusts the count; Recount brings the count in line with the
// new tree.
void CQXDocTree::SetRoot(CQXDocNode* node)
{
    ResetSearchMarks();
    m_root.store(node, std::memory_order_release);
}

CQXDocNode* CQXDocTree::CreateRoot(std::string_view title)
{
    CQXDocNode* root = NewNode(QX_NODE_ROOT);
    if (!root)
        return nullptr;
    // The title is set before the new root is published, so an exception here frees the new node
    // and leaves the current root and count as they were.
    try {
        if (title.empty())
            root->SetTitle(QxLoadNodeText(IDS_QX_NEW_PROJECT));
        else
            root->SetTitle(std::string(title));
    } catch (...) {
        FreeNode(root);
        return nullptr;
    }
    ResetSearchMarks();
    m_root.store(root, std::memory_order_release);
    m_count.store(0, std::memory_order_relaxed);
    return root;
}

// Common path of the Add methods. Gives null, with tree and count unchanged, when ref is null, the
// pool has no node or setting the texts throws.
CQXDocNode* CQXDocTree::MakeLinked(CQXDocNode* ref, bool asChild, int kind, std::string_view url,
                                   std::string_view path)
{
    if (!ref)
        return nullptr;
    CQXDocNode* node = NewNode(kind);
    if (!node)
        return nullptr;
    // Both texts are set while the node is still unlinked, so a failure has only this one node to
    // free.
    try {
        node->SetUrl(url);
        node->SetLocalPath(path);
    } catch (...) {
        FreeNode(node);
        return nullptr;
    }
    // Under the root a new node becomes a child whatever asChild says; under a page only when
    // asChild is set. If ref is the parent served last, its newest child is passed to Insert as
    // the known end of the chain, which helps when many children are added in a row.
    const bool lastChild = ref->kind == QX_NODE_ROOT || (ref->kind == QX_NODE_PAGE && asChild);
    node->Insert(ref, asChild, lastChild && ref == m_lastParent ? m_lastChild : nullptr);
    if (lastChild) {
        m_lastParent = ref;
        m_lastChild = node;
    }
    m_count.fetch_add(1, std::memory_order_relaxed);
    KeyLinkedNode(node);
    NoteNodeDue(node);
    return node;
}

// A folder is a page node with neither URL nor local path.
CQXDocNode* CQXDocTree::AddFolder(CQXDocNode* ref, bool asChild)
{
    return MakeLinked(ref, asChild, QX_NODE_PAGE, {}, {});
}

CQXDocNode* CQXDocTree::AddFile(CQXDocNode* ref, bool asChild)
{
    return MakeLinked(ref, asChild, QX_NODE_FILE, {}, {});
}

CQXDocNode* CQXDocTree::AddFileWithPath(CQXDocNode* ref, bool asChild, std::string_view path)
{
    return MakeLinked(ref, asChild, QX_NODE_FILE, {}, path);
}

CQXDocNode* CQXDocTree::AddNode(CQXDocNode* ref, bool asChild, int kind, std::string_view url)
{
    return MakeLinked(ref, asChild, kind, url, {});
}

int CQXDocTree::Recount()
{
    int n = 0;
    CQXDocNode* root = GetRoot();
    for (CQXDocNode* x = root; x; x = NextPreOrder(x, root))
        ++n;
    // The walk includes the root and the count does not: a root with three nodes gives n = 4 and
    // stores 3. Without a root the result is 0.
    m_count.store(n > 0 ? n - 1 : 0, std::memory_order_relaxed);
    return GetCount();
}

// ---- walks ----

CQXDocNode* CQXDocTree::NextPreOrder(CQXDocNode* x, CQXDocNode* bound)
{
    if (!x)
        return nullptr;
    // The order is first child, next sibling, then the next sibling of the nearest ancestor that
    // has one. For R with children A and B, and A1 below A, the walk gives R, A, A1, B.
    if (CQXDocNode* c = x->GetFirstChild())
        return c;
    // A start node without children ends the walk here, before its own siblings could be taken.
    if (x == bound)
        return nullptr;
    if (CQXDocNode* n = x->GetNext())
        return n;
    // Climbing stops at bound, so the walk never leaves the subtree it started in.
    for (CQXDocNode* a = x->GetParent(); a && a != bound; a = a->GetParent())
        if (CQXDocNode* n = a->GetNext())
            return n;
    return nullptr;
}

CQXDocNode* CQXDocTree::PrevPreOrder(CQXDocNode* x)
{
    if (!x)
        return nullptr;
    CQXDocNode* p = x->GetPrev();
    if (!p)
        return x->GetParent();
    // The node before x is the deepest last descendant of its previous sibling. With R, A, A1 and
    // B as children and grandchild in that order, the step back from B goes through A to A1.
    while (CQXDocNode* c = p->GetFirstChild()) {
        while (CQXDocNode* n = c->GetNext())
            c = n;
        p = c;
    }
    return p;
}

CQXDocNode* CQXDocTree::FindNthDescendant(CQXDocNode* s, int depth)
{
    if (!s || depth < 0)
        return nullptr;
    if (depth == 0)
        return s;
    // Finds the first node, in pre-order, that lies exactly depth levels below s; d is the level
    // of n under s. If A is a leaf and B holds B1, depth 2 passes over A, enters B and returns B1.
    CQXDocNode* n = s->GetFirstChild();
    int d = 1;
    while (n) {
        if (d == depth)
            return n;
        if (CQXDocNode* c = n->GetFirstChild()) {
            n = c;
            ++d;
            continue;
        }
        // Climbs until an ancestor has a next sibling, lowering d with each step. Arriving back at
        // s means that no branch reaches the wanted depth.
        for (;;) {
            if (CQXDocNode* nx = n->GetNext()) {
                n = nx;
                break;
            }
            n = n->GetParent();
            --d;
            if (!n || n == s)
                return nullptr;
        }
    }
    return nullptr;
}

CQXDocNode* CQXDocTree::NextLevelOrder(CQXDocNode* x, CQXDocNode* bound)
{
    if (!x)
        return nullptr;
    if (x == bound)
        return x->GetFirstChild();
    if (CQXDocNode* n = x->GetNext())
        return n;
    int d = 0;
    // Searches for the rest of the level without a queue. After d steps up, the later siblings of
    // that ancestor are searched d levels down, which is the level of x. From A1 below A, the
    // sibling B is searched one level down and gives B1.
    for (CQXDocNode* a = x->GetParent(); a; a = a->GetParent()) {
        // x lies d + 1 levels below bound and its level is used up, so the walk goes on with the
        // first node at d + 2, or ends if there is none.
        if (a == bound)
            return FindNthDescendant(bound, d + 2);
        ++d;
        for (CQXDocNode* s = a->GetNext(); s; s = s->GetNext())
            if (CQXDocNode* f = FindNthDescendant(s, d))
                return f;
    }
    return nullptr;
}

bool CQXDocTree::ForEachNode(CQXDocNode* start, bool levelOrder, void* arg,
                             bool (*callback)(void* arg, CQXDocNode* node, int index))
{
    // False means a null start or a callback that stopped the walk; without a callback the whole
    // subtree is walked and the result is true.
    if (!start)
        return false;
    int index = 0;
    for (CQXDocNode* x = start; x;
         x = levelOrder ? NextLevelOrder(x, start) : NextPreOrder(x, start), ++index) {
        // The next node is worked out from x after the callback returns, so the callback must not
        // free x.
        if (callback && !callback(arg, x, index))
            return false;
    }
    return true;
}

bool CQXDocTree::ForEachNode(CQXDocNode* start, bool levelOrder,
                             const std::function<bool(CQXDocNode* node, int index)>& callback)
{
    if (!start)
        return false;
    int index = 0;
    for (CQXDocNode* x = start; x;
         x = levelOrder ? NextLevelOrder(x, start) : NextPreOrder(x, start), ++index) {
        // An empty function object is skipped like a null pointer, and here too x must outlive the
        // callback.
        if (callback && !callback(x, index))
            return false;
    }
    return true;
}

// ---- finds ----

CQXDocNode* CQXDocTree::FindByMark(CQXDocNode* start, int mark)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start))
        if (x->mark == mark)
            return x;
    return nullptr;
}

CQXDocNode* CQXDocTree::FindByUrlKey(CQXDocNode* start, std::string_view url)
{
    const std::string key = MakeUrlIndexKey(url, false);
    if (key.empty())
        return nullptr;
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start))
        if (x->HasUrl() && UrlKeyMatches(x->UrlView(), key))
            return x;
    return nullptr;
}

// The first node in pre-order that matches either way wins, so a URL match early in the tree comes
// before a path match further down. An empty path or key switches off its own test.
CQXDocNode* CQXDocTree::FindByUrlOrPath(CQXDocNode* start, std::string_view path, std::string_view url)
{
    const std::string key = MakeUrlIndexKey(url, false);
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        if (!path.empty() && x->HasLocalPath() && x->LocalPathView() == path)
            return x;
        if (!key.empty() && x->HasUrl() && UrlKeyMatches(x->UrlView(), key))
            return x;
    }
    return nullptr;
}

// Compares the URLs as stored instead of index keys, and may pause through doc while walking. With
// exact false, a URL and the same one with a closing separator can match.
CQXDocNode* CQXDocTree::FindByUrlYielding(CQXDocNode* start, std::string_view url, int& counter,
                                          CQXDoc* doc, bool exact)
{
    if (url.empty())
        return nullptr;
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        Throttle(doc, counter);
        if (x->HasUrl() && SameUrlOrFolder(x->UrlView(), url, exact))
            return x;
    }
    return nullptr;
}

CQXDocNode* CQXDocTree::FindText(CQXDocNode* start, std::string_view text, int flags, bool forward,
                                 CQXDocNode* current)
{
    if (!start || text.empty())
        return nullptr;
    // Without a current node the search includes start. Otherwise hits are ignored until current
    // has been passed, and if the walk never meets it the result is null.
    bool passed = current == nullptr;
    // Forward stays inside the subtree of start. Backward has no bound and runs from start towards
    // the root, so for a backward search start must lie at or behind current.
    for (CQXDocNode* x = start; x; x = forward ? NextPreOrder(x, start) : PrevPreOrder(x)) {
        if (x == current) {
            if (passed)
                return nullptr;
            passed = true;
            continue;
        }
        if (!passed)
            continue;
        if (((flags & QX_FIND_TITLES) && FieldHits(x->TitleView(), text, flags)) ||
            ((flags & QX_FIND_URLS) && FieldHits(x->UrlView(), text, flags)) ||
            ((flags & QX_FIND_PATHS) && FieldHits(x->LocalPathView(), text, flags)))
            return x;
    }
    return nullptr;
}

CQXDocNode* CQXDocTree::FindLastLeaf(CQXDocNode* start)
{
    // Takes the first node in level order that has neither child nor next sibling, which need not
    // be the deepest. If A holds A1 and its next sibling B is a leaf, B is returned.
    for (CQXDocNode* x = start; x; x = NextLevelOrder(x, start))
        if (!x->GetFirstChild() && !x->GetNext())
            return x;
    return nullptr;
}

CQXDocNode* CQXDocTree::GetTopLevelNode(int n) const
{
    CQXDocNode* root = GetRoot();
    if (!root || n < 0)
        return nullptr;
    CQXDocNode* c = root->GetFirstChild();
    for (; c && n > 0; --n)
        c = c->GetNext();
    return c;
}

// Climbs to the ancestor directly below the root and returns its position among the first limit
// children. The result 0 stands for the first child as well as for null or not found.
int CQXDocTree::GetTopLevelIndex(CQXDocNode* node, int limit) const
{
    CQXDocNode* root = GetRoot();
    if (!root || !node)
        return 0;
    CQXDocNode* top = node;
    while (top->GetParent() && top->GetParent() != root)
        top = top->GetParent();
    int i = 0;
    for (CQXDocNode* c = root->GetFirstChild(); c && i < limit; c = c->GetNext(), ++i)
        if (c == top)
            return i;
    return 0;
}

int CQXDocTree::GetDepth(CQXDocNode* node)
{
    int d = 0;
    if (!node)
        return 0;
    // Counts only parents that have a parent themselves, so the root and its children both give 0
    // and a grandchild of the root gives 1.
    for (CQXDocNode* p = node->GetParent(); p && p->GetParent(); p = p->GetParent())
        ++d;
    return d;
}

bool CQXDocTree::IsInBranch(CQXDocNode* node, CQXDocNode* branch)
{
    if (!branch)
        return false;
    // The climb begins at the node itself, so a node belongs to its own branch.
    for (CQXDocNode* x = node; x; x = x->GetParent())
        if (x == branch)
            return true;
    return false;
}

// ---- counts ----

void CQXDocTree::CountHtml(CQXDocNode* start, int& out)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start))
        if (x->typeGroup == 1)
            ++out;
}

// Adds to the counters without clearing them, so the caller must set them beforehand and can sum
// several branches. Each counter may be null to leave it out.
void CQXDocTree::GetBranchStatistics(CQXDocNode* start, int* total, int* downloaded, std::int64_t* bytes,
                                     int* filtered, int* failed, int* incomplete)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        if (x->kind == QX_NODE_ROOT)
            continue;
        if (total)
            ++*total;
        switch (x->status) {
        case QX_STATUS_DOWNLOADED:
            if (downloaded)
                ++*downloaded;
            // The size is read as an unsigned 32-bit number before it is widened: a stored
            // -1294967296 adds 3000000000 bytes.
            if (bytes)
                *bytes += static_cast<std::uint32_t>(x->size);
            break;
        case QX_STATUS_FILTERED:
            if (filtered)
                ++*filtered;
            break;
        case QX_STATUS_ERROR:
            // An incomplete node is not counted as failed even when the caller passes no counter
            // for incomplete ones.
            if (x->GetReason() == QX_REASON_INCOMPLETE) {
                if (incomplete)
                    ++*incomplete;
            } else if (failed) {
                ++*failed;
            }
            break;
        default:
            break;
        }
    }
}

void CQXDocTree::GetTypeStatistics(CQXDocNode* start, int* total, int* downloaded, std::int64_t* bytes,
                                   int* groupsSeen, int typeMask)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        if (x->kind == QX_NODE_ROOT)
            continue;
        if (total)
            ++*total;
        if (x->status != QX_STATUS_DOWNLOADED)
            continue;
        if (downloaded)
            ++*downloaded;
        // The mask limits only the bytes. With typeMask 1, a downloaded node of group 32 adds no
        // bytes but still counts as downloaded and sets its bit in groupsSeen.
        if (bytes && (x->typeGroup & typeMask))
            *bytes += static_cast<std::uint32_t>(x->size);
        if (groupsSeen)
            *groupsSeen |= x->typeGroup;
    }
}

bool CQXDocTree::GetTreeStatistics(CQXDocNode* start, int* selected, int* failed, int* workRemains,
                                   std::int64_t* bytes, int* downloaded, int* incomplete, CQXDoc* doc)
{
    // Unlike the other statistics, this one needs all its counters; only doc may be null, and then
    // workRemains stays as it was.
    if (!selected || !failed || !workRemains || !bytes || !downloaded || !incomplete)
        return false;
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        // A selected node is not looked at for errors or remaining work. The filter and level
        // checks run only until one open node passes both, as workRemains is just a flag.
        if (x->GetQueueState() == QX_QUEUE_SELECTED) {
            ++*selected;
        } else if (x->status == QX_STATUS_ERROR) {
            if (x->GetReason() == QX_REASON_INCOMPLETE)
                ++*incomplete;
            else
                ++*failed;
        } else if (*workRemains == 0 && x->status != QX_STATUS_DOWNLOADED &&
                   x->status != QX_STATUS_FILTERED && doc && doc->FilterNodeByUrl(x) &&
                   doc->CheckLevelLimit(x)) {
            *workRemains = 1;
        }
        // Separate from the chain above, so a node that is both selected and downloaded is counted
        // in both places.
        if (x->status == QX_STATUS_DOWNLOADED) {
            *bytes += static_cast<std::uint32_t>(x->size);
            ++*downloaded;
        }
    }
    return true;
}

// ---- subtree setters ----

void CQXDocTree::ResetIncomplete(CQXDocNode* start, int status, int queueState)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        if (x->status == QX_STATUS_ERROR && x->GetReason() == QX_REASON_INCOMPLETE) {
            x->SetStatus(status);
            x->SetQueueState(queueState);
            x->attempts = 0;
        }
    }
}

void CQXDocTree::MarkNodesByStatus(CQXDocNode* start, int value, int selector)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        // Selector 6 stands for every node. With value 0, nodes already downloaded get
        // QX_STATUS_DUE_AGAIN instead, so that they stay distinct from nodes not yet fetched.
        if (selector == 6) {
            x->SetStatus(value == 0 && x->status == QX_STATUS_DOWNLOADED ? QX_STATUS_DUE_AGAIN : value);
            if (value == 0)
                x->attempts = 0;
        } else if (x->status == selector) {
            // Other selectors pick nodes by status, and selector 1 takes the filtered ones as
            // well. Attempts are cleared only along with value 0.
            x->SetStatus(value);
            if (value == 0)
                x->attempts = 0;
        } else if (selector == 1 && x->status == QX_STATUS_FILTERED) {
            x->SetStatus(value);
        }
    }
}

void CQXDocTree::SetQueueStateForStatus(CQXDocNode* start, int status, int queueState)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        if (x->status == status) {
            x->SetQueueState(queueState);
            x->attempts = 0;
        }
    }
}

void CQXDocTree::ClearMarks(CQXDocNode* start)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start))
        x->mark = 0;
}

void CQXDocTree::DeleteFiles(CQXDocNode* start, CQXDoc* doc)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        if (!x->HasLocalPath())
            continue;
        const std::string path = x->GetLocalPath();
        if (!doc)
            std::remove(path.c_str());
        else
            doc->DeleteSavedFile(path);
        // The path is cleared whatever became of the deletion, so the node no longer refers to a
        // saved file.
        x->SetLocalPath({});
    }
}

// ---- moving and deleting ----

void CQXDocTree::MoveNodeAfter(CQXDocNode* node, CQXDocNode* after)
{
    // Moves the node with its whole subtree. after must not lie inside that subtree, or the branch
    // would be cut off from the tree in a ring.
    if (!node || !after || node == after)
        return;
    LeaveSiblingChain(node);
    // Read only after the node has left its chain: if node already follows after, an earlier read
    // would give node itself and link it to itself.
    CQXDocNode* oldNext = after->next;
    QxStoreLink(node->prev, after);
    QxStoreLink(node->next, oldNext);
    QxStoreLink(node->parent, after->parent);
    if (oldNext)
        QxStoreLink(oldNext->prev, node);
    QxStoreLink(after->next, node);
}

void CQXDocTree::FreeSubtree(CQXDocNode* top)
{
    // Frees children before their parent, without recursion. For T with A and B the order is A, B,
    // T; siblings of top are not touched.
    CQXDocNode* x = top;
    for (;;) {
        while (x->firstChild)
            x = x->firstChild;
        CQXDocNode* following = nullptr;
        if (x != top) {
            // The next node is picked before x is freed, and the parent's first child moves on
            // past x, so that the descent from the parent does not enter a freed node.
            following = x->next ? x->next : x->parent;
            if (x->parent && x->parent->firstChild == x)
                x->parent->firstChild = x->next;
        }
        FreeNode(x);
        // The caller subtracts top itself, so only its descendants are counted down here.
        if (x != top)
            m_count.fetch_sub(1, std::memory_order_relaxed);
        if (!following)
            return;
        x = following;
    }
}

// With structure set the whole branch goes; without it only the node goes and its children move up
// to its parent. Deleting the root empties the tree, while another node without a parent is left
// alone.
void CQXDocTree::DeleteNode(CQXDocNode* node, CQXDoc* doc, bool structure, bool deleteFiles)
{
    if (!node)
        return;
    if (node == GetRoot() || !node->parent) {
        if (node == GetRoot())
            DeleteAll();
        return;
    }
    m_lastParent = m_lastChild = nullptr;
    // Children may move up a level: the marks no longer hold.
    ResetSearchMarks();
    CQXDocNode* p = node->parent;
    // Must come before the children are moved: GetLastChild on the parent could otherwise return
    // the very node that is being deleted.
    LeaveSiblingChain(node);

    for (CQXDocNode* x = node; x; x = structure ? NextPreOrder(x, node) : nullptr) {
        if (!x->HasLocalPath())
            continue;
        const std::string path = x->GetLocalPath();
        if (doc && !doc->IsInsideDownloadFolder(path))
            continue;  // never touch a file outside the download folder
        // Saved files are either deleted or, when kept, aged if their type group is 1 or 32.
        // Without a document the folder of a deleted file is removed too if it is empty.
        if (deleteFiles) {
            if (doc) {
                doc->DeleteSavedFile(path);
            } else {
                std::remove(path.c_str());
                std::string folder;
                if (SplitFolderPath(path, folder))
                    CQXDoc::RemoveFolderIfEmpty(folder);
            }
        } else if (x->typeGroup == 1 || x->typeGroup == 32) {
            AgeFile(path);
        }
    }

    if (!structure) {
        if (CQXDocNode* child = node->firstChild) {
            // The children keep their chain and order; it gets a new parent and is joined as a
            // whole behind the parent's last child.
            for (CQXDocNode* c = child; c; c = c->next)
                QxStoreLink(c->parent, p);
            CQXDocNode* last = p->GetLastChild();
            QxStoreLink(child->prev, last);
            if (last)
                QxStoreLink(last->next, child);
            else
                QxStoreLink(p->firstChild, child);
            // Without this, FreeSubtree would go down into the children that have just moved up
            // and free them.
            node->firstChild = nullptr;
        }
    }
    FreeSubtree(node);
    p->size = -1;
    // Counts the node itself; with four descendants freed by FreeSubtree the total falls by five.
    m_count.fetch_sub(1, std::memory_order_relaxed);
}

void CQXDocTree::DeleteAll()
{
    // Root, shortcuts and search marks let go of the nodes first, since clearing the pool frees
    // them all at once.
    m_root.store(nullptr, std::memory_order_release);
    m_count.store(0, std::memory_order_relaxed);
    m_lastParent = m_lastChild = nullptr;
    ResetSearchMarks();
    m_pool.Clear();
    loadArray.clear();
}

// ---- numbering ----

void CQXDocTree::NumberNodes(CQXDocNode* start, int& counter)
{
    // The counter is left at the next free number, so a further call can carry on from it.
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start))
        x->savedIndex = counter++;
}

void CQXDocTree::NumberNodesWithFiles(CQXDocNode* start, int& counter)
{
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        // A node without a file on disk shares the number of the next node that has one. With
        // files at the second and fourth of four nodes, counting from 0, the numbers are 0, 0, 1,
        // 1 and the counter ends at 2.
        x->savedIndex = counter;
        if (x->HasLocalPath()) {
            struct stat st {};
            if (::stat(x->GetLocalPath().c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ++counter;
        }
    }
}

void CQXDocTree::LinkSavedIndices(CQXDocNode* start)
{
    // Turns the pointers into saved indices, with -1 for no link. The nodes must be numbered
    // beforehand, including the parent and siblings of start, as their savedIndex is only copied
    // here.
    for (CQXDocNode* x = start; x; x = NextPreOrder(x, start)) {
        x->savedPrev = x->prev ? x->prev->savedIndex : -1;
        x->savedNext = x->next ? x->next->savedIndex : -1;
        x->savedParent = x->parent ? x->parent->savedIndex : -1;
        x->savedChild = x->firstChild ? x->firstChild->savedIndex : -1;
    }
}

// ---- URL index ----

bool CQXDocTree::IndexAllUrls(CQXDoc* doc)
{
    if (!doc)
        return false;
    CQXDocNode* root = GetRoot();
    for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) {
        // The stop flag is read at every node, so a large tree does not hold up the end of the
        // thread. A false result, from a stop, a failed entry or a null doc, means that the index
        // is not complete.
        if (doc->m_urlIndexThread.stop.load(std::memory_order_relaxed))
            return false;
        if (x->HasUrl() && !doc->IndexNodeUrl(x))
            return false;
    }
    return true;
}
