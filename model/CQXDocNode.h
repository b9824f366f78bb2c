#pragma once
// One node of the contents tree: a known address of the project with its
// download state and its links to siblings, parent and first child.
//
// Nodes are compact (the tree may hold tens of millions): small integer
// fields, and the three strings kept as one heap block each (length + bytes)
// behind a single pointer. Nodes that live in a tree are made by the tree's
// pool (CQXDocTree::NewNode and the Add operations); each then has a stable
// id (GetId) that another thread can use to find it again safely
// (CQXDocTree::FindNodeById / CQXDoc::FindNodeById).
//
// Strings: GetUrl/GetTitle/GetLocalPath return copies. UrlView & co. return
// views that stay valid until the string is changed; read them only under the
// document's tree lock or from the thread that owns the node's changes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Node kinds.
inline constexpr int QX_NODE_ROOT = 1;
inline constexpr int QX_NODE_PAGE = 2;  // may hold children: its links are read
inline constexpr int QX_NODE_FILE = 3;  // a leaf

// Node status values.
inline constexpr int QX_STATUS_WAITING = 0;      // "To be analyzed"
inline constexpr int QX_STATUS_DOWNLOADING = 1;
inline constexpr int QX_STATUS_DOWNLOADED = 2;
inline constexpr int QX_STATUS_ERROR = 3;
inline constexpr int QX_STATUS_DUE_AGAIN = 4;    // downloaded earlier, due again
inline constexpr int QX_STATUS_FILTERED = 5;

// Queue states (low 16 bits of the state word).
inline constexpr int QX_QUEUE_NONE = 0;
inline constexpr int QX_QUEUE_SELECTED = 1;
inline constexpr int QX_QUEUE_INCLUDED = 2;
inline constexpr int QX_QUEUE_CONVERTED = 3;
inline constexpr int QX_QUEUE_NEEDS_CONVERSION = 4;
// A page converted while downloading whose links written ahead of their
// files wait for the end of a run (kept in the project across a stop).
inline constexpr int QX_QUEUE_LINKS_AHEAD = 5;

// Reasons (high 16 bits of the state word) besides HTTP codes.
inline constexpr int QX_REASON_OTHER_SERVER = 1;
inline constexpr int QX_REASON_URL_FILTER = 2;
inline constexpr int QX_REASON_FILE_FILTER = 3;
inline constexpr int QX_REASON_TOO_BIG = 4;
inline constexpr int QX_REASON_TOO_SMALL = 5;
inline constexpr int QX_REASON_PREVIEW = 6;
inline constexpr int QX_REASON_OUTSIDE_START = 7;
inline constexpr int QX_REASON_LEVEL = 8;
inline constexpr int QX_REASON_INCOMPLETE = -1;

// folderDepth at or below this marks a node on another server.
inline constexpr int QX_DEPTH_OTHER_SERVER = -1073741824;
inline constexpr int QX_NOT_SET = INT_MAX;  // level / folderDepth not set

// String ids of the status and reason texts (LoadUiString).
inline constexpr int IDS_QX_NEW_PROJECT = 61440;
inline constexpr int IDS_QX_STATUS_WAITING = 61441;
inline constexpr int IDS_QX_STATUS_DOWNLOADING = 61442;
inline constexpr int IDS_QX_STATUS_DOWNLOADED = 61443;
inline constexpr int IDS_QX_STATUS_ERROR = 61444;
inline constexpr int IDS_QX_STATUS_FILTERED = 61445;
inline constexpr int IDS_QX_REASON_FIRST = 61446;  // reasons 1..8: +0..+7
inline constexpr int IDS_QX_REASON_INCOMPLETE = 61454;

class CQXNodePool;
class CQXDocTree;

class CQXDocNode {
public:
    CQXDocNode() = default;
    ~CQXDocNode();
    CQXDocNode(const CQXDocNode&) = delete;
    CQXDocNode& operator=(const CQXDocNode&) = delete;

    // ---- links (written in an order that keeps every reachable node whole;
    //      readers without the tree lock use the Get* loads below) ----
    CQXDocNode* prev = nullptr;
    CQXDocNode* next = nullptr;
    CQXDocNode* parent = nullptr;
    CQXDocNode* firstChild = nullptr;

    // ---- plain fields ----
    std::int32_t folderDepth = QX_NOT_SET;  // folder levels below the start folder
    std::int32_t level = QX_NOT_SET;        // link level
    std::uint32_t stateWord = 0;            // low 16 queue state, high 16 reason
    std::int32_t attempts = 0;              // failed download attempts
    std::int32_t size = 0;                  // saved size in bytes (read as unsigned)
    std::int32_t mark = 0;                  // Contents pane's mark
    // Pre-order numbers used only while the tree is written or read; -1 none.
    std::int32_t savedIndex = 0;
    std::int32_t savedPrev = 0;
    std::int32_t savedNext = 0;
    std::int32_t savedParent = 0;
    std::int32_t savedChild = 0;
    std::uint16_t typeGroup = 0;            // file-type group bit, 0 none yet
    std::uint16_t parseHint = 0;            // from the server's content type
    std::uint8_t kind = 0;                  // QX_NODE_*
    std::uint8_t status = 0;                // QX_STATUS_*
    std::uint8_t typeEnabled = 1;           // not stored in the project file
private:
    bool m_live = false;                    // handed out by a pool, not freed
public:
    // Place in the walks, kept by the tree under the document's tree lock:
    // the depth below the root (-1 while unplaced) and a key that grows in
    // pre-order. Nodes of one depth follow each other in level order as
    // their keys do.
    std::int32_t walkDepth = -1;

    // ---- strings ----
    std::string GetTitle() const { return std::string(TitleView()); }
    void SetTitle(const std::string& title) { m_title.Assign(title); }
    void SetTitleText(const char* text) { m_title.Assign(text ? std::string_view(text) : std::string_view()); }
    std::string GetUrl() const { return std::string(UrlView()); }
    // Stores the URL cut before its first '#'.
    void SetUrl(std::string_view url);
    std::string GetLocalPath() const { return std::string(LocalPathView()); }
    void SetLocalPath(std::string_view path) { m_localPath.Assign(path); }
    std::string_view TitleView() const { return m_title.View(); }
    std::string_view UrlView() const { return m_url.View(); }
    std::string_view LocalPathView() const { return m_localPath.View(); }
    bool HasUrl() const { return !m_url.Empty(); }
    // Address of the URL's heap block (null when empty), for prefetching only:
    // SetUrl replaces the block, so a copy of it may be stale.
    const void* UrlStorage() const { return m_url.Block(); }
    bool HasLocalPath() const { return !m_localPath.Empty(); }

    // ---- status and state word ----
    int GetStatus() const { return status; }
    void SetStatus(int value) { status = static_cast<std::uint8_t>(value); }
    int GetQueueState() const { return static_cast<int>(stateWord & 0xFFFFu); }
    void SetQueueState(int value)
    {
        stateWord = (stateWord & 0xFFFF0000u) | (static_cast<std::uint32_t>(value) & 0xFFFFu);
    }
    // High 16 bits as unsigned, except 0xFFF1..0xFFFF which read as -15..-1.
    int GetReason() const
    {
        int r = static_cast<int>(stateWord >> 16);
        return r >= 0xFFF1 ? r - 0x10000 : r;
    }
    void SetReason(int value)
    {
        stateWord = (stateWord & 0xFFFFu) | ((static_cast<std::uint32_t>(value) & 0xFFFFu) << 16);
    }
    // "Filtered out - URL Filter", "Error - 404", "To be analyzed", ...
    std::string GetStatusText() const;
    // The reason text alone ("" when the status shows none).
    std::string GetReasonText() const;

    // ---- linking ----
    // Links this new, unlinked node relative to ref: last child of a root,
    // or of a page when asChild; else right after ref. Other kinds of ref
    // leave it unlinked.
    // lastChildHint (optional) is taken as ref's last child when it is one.
    void Insert(CQXDocNode* ref, bool asChild, CQXDocNode* lastChildHint = nullptr);
    // Clears the node's links and every neighbour link that points at it.
    void Unlink();
    CQXDocNode* GetLastChild() const;

    // Loads of the links that are safe against a concurrent Insert.
    CQXDocNode* GetPrev() const;
    CQXDocNode* GetNext() const;
    CQXDocNode* GetParent() const;
    CQXDocNode* GetFirstChild() const;

    // ---- identity ----
    // Stable id of a pooled node (0 for a node made outside a tree). A freed
    // node's id is never given to another node.
    std::uint64_t GetId() const { return (static_cast<std::uint64_t>(m_serial) << 32) | m_slot; }
    bool IsLive() const { return m_live; }

private:
    friend class CQXNodePool;
    friend class CQXDocTree;

    // One heap block: 4-byte length, the bytes and a terminator. Empty: null.
    class Text {
    public:
        Text() = default;
        ~Text() { Clear(); }
        Text(const Text&) = delete;
        Text& operator=(const Text&) = delete;
        std::string_view View() const;
        bool Empty() const { return m_data == nullptr; }
        const void* Block() const { return m_data; }
        void Assign(std::string_view s);
        void Clear();

    private:
        char* m_data = nullptr;
    };

    // Back to the state of a fresh node (strings freed, links cleared).
    void ResetFields();

    Text m_title;
    Text m_url;
    Text m_localPath;
    std::uint32_t m_slot = 0;    // position in the pool
    std::uint32_t m_serial = 0;  // 0 outside a pool; new for every allocation

public:
    std::uint64_t walkKey = 0;
};

// A status, reason or tree text by its IDS_QX_ id (built-in texts registered
// on first use, a language file may override them).
std::string QxLoadNodeText(int id);

// Atomic load / store of a link field (a plain pointer member).
CQXDocNode* QxLoadLink(CQXDocNode* const& link);
void QxStoreLink(CQXDocNode*& link, CQXDocNode* value);
