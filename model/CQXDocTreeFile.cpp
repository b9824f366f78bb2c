// The contents tree in the project file: the tree block, the levels pass and
// the states pass, and the linking of the nodes read.
#include "model/CQXDocTree.h"
#include "model/StoredForms.h"
#include "platform/CQXArchive.h"

#include <algorithm>

namespace {

constexpr int kMaxLoadedNodes = 100000000;  // positions above are read and freed
constexpr size_t kMaxTitle = 127;
constexpr size_t kMaxUrl = 1039;
// The kind and the five saved links take 4 bytes each, 24 in all, which leaves 4 for the counted
// title. Serialize divides the bytes left in the archive by this to bound its reservation.
constexpr uint64_t kMinRecordBytes = 28;    // a root record

[[noreturn]] void Fail(const char* what) {
    throw CQXArchiveException(CQXArchiveException::badFormat, what);
}

std::string Cut(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Field order must match ReadRecord exactly, since nothing in a record names its fields. The five
// saved links are written as they stand, so NumberForSave has to run before the tree is stored.
void WriteRecord(CQXArchive& ar, const CQXDocNode* n, const std::string& baseUrl, const std::string& folder) {
    ar.WriteInt32(n->kind);
    ar.WriteCountedString(n->TitleView());
    if (n->kind != QX_NODE_ROOT) {
        ar.WriteCountedString(Cut(MakeRelativePath(n->LocalPathView(), folder), kMaxUrl));
        ar.WriteCountedString(Cut(MakeStoredUrl(n->UrlView(), baseUrl), kMaxUrl));
        // typeGroup takes the low half and parseHint the high half: 3 and 2 become 0x00020003,
        // which ReadRecord splits again with its mask and shift.
        ar.WriteUInt32(static_cast<uint32_t>(n->typeGroup) | (static_cast<uint32_t>(n->parseHint) << 16));
        ar.WriteInt32(n->status);
    }
    for (int v : {n->savedIndex, n->savedPrev, n->savedNext, n->savedParent, n->savedChild}) ar.WriteInt32(v);
}

void ReadRecord(CQXArchive& ar, CQXDocNode* n, const std::string& baseUrl, const std::string& folder) {
    n->SetTitle(ar.ReadCountedString(kMaxTitle));
    if (n->kind != QX_NODE_ROOT) {
        std::string path = ar.ReadCountedString(kMaxUrl);
        // An empty path is kept empty and not joined to the folder, so a node without a local file
        // still has none after loading.
        n->SetLocalPath(path.empty() ? path : MakeAbsolutePath(path, folder));
        n->SetUrl(ResolveStoredUrl(ar.ReadCountedString(kMaxUrl), baseUrl));
        const uint32_t group = ar.ReadUInt32();
        n->typeGroup = static_cast<uint16_t>(group & 0xFFFF);
        n->parseHint = static_cast<uint16_t>(group >> 16);
        n->status = static_cast<uint8_t>(ar.ReadInt32());
    }
    n->savedIndex = ar.ReadInt32();
    n->savedPrev = ar.ReadInt32();
    n->savedNext = ar.ReadInt32();
    n->savedParent = ar.ReadInt32();
    n->savedChild = ar.ReadInt32();
}

// Uses the same successor function and bound as the storing loops, so the count written ahead of
// the records matches them; a null root gives 0. GetCount would not do here, as it leaves out the
// root.
int CountPreOrder(CQXDocNode* root) {
    int n = 0;
    for (CQXDocNode* x = root; x; x = CQXDocTree::NextPreOrder(x, root)) ++n;
    return n;
}

// Reads a pass: per entry the (unused) index and two values, applied to the
// node at the entry's position.
template <typename Apply>
void ReadPass(CQXArchive& ar, const std::vector<CQXDocNode*>& loadArray, Apply apply) {
    const int n = ar.ReadInt32();
    if (n < 0) Fail("bad node count");
    for (int i = 0; i < n; ++i) {
        ar.ReadInt32();
        const int first = ar.ReadInt32();
        const uint32_t second = ar.ReadUInt32();
        // With no load array the entries are still read and dropped, so the archive ends up behind
        // the pass and whatever follows is read from the right place.
        if (loadArray.empty()) continue;
        // Entry i belongs to loadArray[i], because the passes are written in the same pre-order as
        // the tree block. A shorter pass is accepted and leaves the remaining nodes as they were.
        if (static_cast<size_t>(i) >= loadArray.size()) Fail("pass longer than the tree");
        if (CQXDocNode* x = loadArray[static_cast<size_t>(i)]) apply(x, first, second);
    }
}

}  // namespace

int CQXDocTree::NumberForSave() {
    int counter = 0;
    CQXDocNode* root = GetRoot();
    if (!root) return 0;
    // Numbers come first, because the links saved next are the numbers of the neighbouring nodes.
    NumberNodes(root, counter);
    LinkSavedIndices(root);
    return counter;
}

// Loading runs in stages: records go into loadArray with their links still numbers, LinkAfterLoad
// turns the numbers into pointers, then position 0 becomes the root and the nodes are counted. The
// array is kept, because SerializeLevels and SerializeStates address nodes by their position in
// it. If reading or linking throws, the root is unchanged and the nodes read so far stay in
// loadArray, where FreeLoadArray(true) can release them.
void CQXDocTree::Serialize(CQXArchive& ar, const std::string& baseUrl, const std::string& projectFolder) {
    CQXDocNode* root = GetRoot();
    if (ar.IsStoring()) {
        ar.WriteInt32(CountPreOrder(root));
        for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) WriteRecord(ar, x, baseUrl, projectFolder);
        return;
    }

    const int n = ar.ReadInt32();
    if (n < 0) Fail("bad node count");
    FreeLoadArray();
    // Grow with what the file really holds, not with what it claims.
    const uint64_t plausible = ar.Remaining() / kMinRecordBytes;
    // With n = 5000000 but 2800 bytes left, room for 100 entries is reserved. This is only a
    // starting capacity; push_back grows the array beyond it when needed.
    loadArray.reserve(static_cast<size_t>(std::min<uint64_t>({static_cast<uint64_t>(n), plausible, 1u << 20})));
    for (int pos = 0; pos < n; ++pos) {
        const int kind = ar.ReadInt32();
        CQXDocNode* node = NewNode(kind);
        if (!node) Fail("out of memory");
        // The node is not in loadArray yet, so it has to be freed here when a read throws.
        try {
            // ReadRecord decides by node->kind whether path, URL, type and status follow, so the
            // kind must be set before the call.
            node->kind = static_cast<uint8_t>(kind);
            ReadRecord(ar, node, baseUrl, projectFolder);
        } catch (...) {
            FreeNode(node);
            throw;
        }
        if (pos > kMaxLoadedNodes) FreeNode(node);
        else loadArray.push_back(node);
    }
    LinkAfterLoad();
    SetRoot(loadArray.empty() ? nullptr : loadArray[0]);
    Recount();
}

// Finds positions by saved index: directly for files numbered by position
// (all files written here), else through a sorted index, so a damaged file
// cannot make the linking quadratic.
class LoadArrayIndex {
public:
    // Direct mode needs savedIndex == position at every entry and no null among them; the first
    // mismatch ends the test. The index is a snapshot and goes stale when the array or the saved
    // indices change.
    explicit LoadArrayIndex(const std::vector<CQXDocNode*>& nodes) : m_size(static_cast<int>(nodes.size())) {
        for (int p = 0; p < m_size && m_direct; ++p)
            m_direct = nodes[static_cast<size_t>(p)] && nodes[static_cast<size_t>(p)]->savedIndex == p;
        if (m_direct) return;
        for (int p = 0; p < m_size; ++p)
            if (const CQXDocNode* n = nodes[static_cast<size_t>(p)]) m_sorted.emplace_back(n->savedIndex, p);
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    // Backward: the nearest position <= position; forward: the first at or
    // after position, else the first from 0.
    int Find(int savedIndex, int position, bool forward) const {
        if (position < 0 || position >= m_size) return -1;
        if (m_direct) {
            if (savedIndex < 0 || savedIndex >= m_size) return -1;
            // Forward ignores the position, since the wrap to 0 would reach the single match
            // anyway. Backward rejects a match that lies later: index 5 searched from position 3
            // gives -1.
            return forward || savedIndex <= position ? savedIndex : -1;
        }
        // Pairs sort by saved index, then position, so equal indices form one run between lo and
        // hi. With indices 7, 7, 9 at positions 0 to 2, a search for 7 from position 2 lands on
        // hi: backward takes the entry before it, position 1, and forward wraps to lo, position 0.
        auto lo = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(savedIndex, 0));
        auto hi = std::upper_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(savedIndex, m_size));
        if (lo == hi) return -1;
        auto at = std::lower_bound(lo, hi, std::make_pair(savedIndex, position));
        if (!forward) {
            if (at != hi && at->second == position) return position;
            return at == lo ? -1 : std::prev(at)->second;
        }
        return at != hi ? at->second : lo->second;
    }

private:
    int m_size;
    bool m_direct = true;
    std::vector<std::pair<int, int>> m_sorted;
};

// Each call builds a fresh index, at the cost of a pass over the array and perhaps a sort.
// LinkAfterLoad keeps one index for all its lookups instead.
int CQXDocTree::FindInLoadArray(int savedIndex, int position, bool forward) const {
    return LoadArrayIndex(loadArray).Find(savedIndex, position, forward);
}

void CQXDocTree::LinkAfterLoad() {
    const int size = static_cast<int>(loadArray.size());
    // Resolved links as positions, for the checks below.
    std::vector<int> links(static_cast<size_t>(size) * 4, -1);  // prev, next, parent, child
    const LoadArrayIndex index(loadArray);
    for (int i = 0; i < size; ++i) {
        CQXDocNode* x = loadArray[i];
        if (!x) break;
        CQXDocNode* before = i > 0 ? loadArray[i - 1] : nullptr;
        const int saved[4] = {x->savedPrev, x->savedNext, x->savedParent, x->savedChild};
        const int savedBefore[4] = {before ? before->savedPrev : 0, before ? before->savedNext : 0,
                                    before ? before->savedParent : 0, before ? before->savedChild : 0};
        for (int k = 0; k < 4; ++k) {
            int& out = links[static_cast<size_t>(i) * 4 + k];
            if (saved[k] == -1) continue;
            // Consecutive leaf siblings name the same parent, so the position found for the record
            // before is reused without another search.
            if (before && saved[k] == savedBefore[k] && links[static_cast<size_t>(i - 1) * 4 + k] >= 0 &&
                (k == 1 || k == 3 || links[static_cast<size_t>(i - 1) * 4 + k] <= i)) {
                out = links[static_cast<size_t>(i - 1) * 4 + k];
                continue;
            }
            const bool forward = k == 1 || k == 3;
            out = index.Find(saved[k], i, forward);
            // A parent or previous sibling precedes its node in pre-order, so one not found at or
            // before i rejects the file. A missing next or child merely leaves that link empty.
            if (out < 0 && !forward) Fail("unresolvable node link");
        }
    }

    // A damaged file may describe links that do not form a tree (cycles,
    // a node that is its own parent, chains that disagree). Keep only links
    // that go forward in the file and agree with each other; every walk
    // then ends.
    auto L = [&links](int i, int k) -> int& { return links[static_cast<size_t>(i) * 4 + k]; };
    // This pass must finish before the next one starts, because the checks of next and child read
    // the prev and parent entries of later positions.
    for (int i = 0; i < size && loadArray[i]; ++i) {
        if (L(i, 0) >= i) L(i, 0) = -1;
        if (L(i, 2) >= i) L(i, 2) = -1;
    }
    // Position 0 becomes the root in Serialize, so it may have neither siblings nor a parent.
    if (size > 0) L(0, 0) = L(0, 1) = L(0, 2) = -1;
    for (int i = 0; i < size && loadArray[i]; ++i) {
        const int nx = L(i, 1);
        // A next link needs the target to name i as its prev and to share its parent. If node 1
        // gives 3 as next but node 3 gives 2 as prev, the link from 1 is dropped.
        if (nx >= 0 && (nx <= i || L(nx, 0) != i || L(nx, 2) != L(i, 2))) L(i, 1) = -1;
        const int ch = L(i, 3);
        // A first child must name i as its parent and have no previous sibling, so only the head
        // of a chain qualifies.
        if (ch >= 0 && (ch <= i || L(ch, 2) != i || L(ch, 0) != -1)) L(i, 3) = -1;
    }
    auto node = [this](int p) { return p < 0 ? nullptr : loadArray[static_cast<size_t>(p)]; };
    for (int i = 0; i < size && loadArray[i]; ++i) {
        CQXDocNode* x = loadArray[i];
        x->prev = node(L(i, 0));
        x->next = node(L(i, 1));
        x->parent = node(L(i, 2));
        x->firstChild = node(L(i, 3));
    }
    // Links that survive but are not reached from the root through the
    // chains are cut, so no reachable node points at an unreachable one.
    for (int i = 0; i < size && loadArray[i]; ++i) {
        CQXDocNode* x = loadArray[i];
        // Prev is tested first: a node that loses it here counts as a chain head from then on, and
        // keeps its parent only if it is that parent's first child.
        if (x->prev && x->prev->next != x) x->prev = nullptr;
        if (x->prev == nullptr && x->parent && x->parent->firstChild != x) x->parent = nullptr;
    }
}

// Without discardNodes the nodes live on in the tree and only the array goes. Call it after the
// levels and states passes are read, since they skip their entries once the array is empty.
void CQXDocTree::FreeLoadArray(bool discardNodes) {
    if (discardNodes) {
        for (CQXDocNode* n : loadArray) {
            if (!n) continue;
            n->prev = n->next = n->parent = n->firstChild = nullptr;
            FreeNode(n);
        }
        // The root may be among the nodes just freed, so it is cleared before Recount walks from
        // it.
        SetRoot(nullptr);
        Recount();
    }
    loadArray.clear();
    loadArray.shrink_to_fit();
}

// Nodes are matched by position alone on reading, so the tree must keep its shape between storing
// the tree block and storing this pass.
void CQXDocTree::SerializeLevels(CQXArchive& ar) {
    CQXDocNode* root = GetRoot();
    if (ar.IsStoring()) {
        ar.WriteInt32(CountPreOrder(root));
        for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) {
            ar.WriteInt32(x->savedIndex);
            ar.WriteInt32(x->level);
            ar.WriteInt32(x->size);
        }
        return;
    }
    ReadPass(ar, loadArray, [](CQXDocNode* x, int level, uint32_t size) {
        x->level = level;
        x->size = static_cast<int>(size);
    });
}

void CQXDocTree::SerializeStates(CQXArchive& ar) {
    CQXDocNode* root = GetRoot();
    if (ar.IsStoring()) {
        ar.WriteInt32(CountPreOrder(root));
        for (CQXDocNode* x = root; x; x = NextPreOrder(x, root)) {
            ar.WriteInt32(x->savedIndex);
            ar.WriteInt32(x->folderDepth);
            // The two halves are swapped in the file: 0x00010002 is stored as 0x00020001, and the
            // same swap on reading restores it.
            ar.WriteUInt32((x->stateWord << 16) | (x->stateWord >> 16));
        }
        return;
    }
    ReadPass(ar, loadArray, [](CQXDocNode* x, int depth, uint32_t word) {
        x->folderDepth = depth;
        x->stateWord = (word << 16) | (word >> 16);
    });
}
