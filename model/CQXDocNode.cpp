/*
 * Maintains a tree node's links, its packed strings and the texts shown for its state. Insert and
 * Unlink change links through QxStoreLink, and the Get* methods read them through QxLoadLink, so a
 * reader on another thread reaches a new node only after its own links are written. Strings go
 * through Text, which swaps a whole heap block per change. GetStatusText joins a status text with
 * the one from GetReasonText. Code that changes links must run one call at a time, because it also
 * reads neighbours' links with plain loads.
 */
#include "model/CQXDocNode.h"

#include "platform/AppServices.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

// Growth is paid per node: 8 more bytes come to 80 MB over ten million nodes, so passing 128 bytes
// stops the build.
static_assert(sizeof(CQXDocNode) <= 128, "keep the node compact");

// The acquire load pairs with the release store in QxStoreLink: whoever reads a pointer here also
// sees what was written to the node before it was published. The const_cast is needed because
// atomic_ref takes a non-const object.
CQXDocNode* QxLoadLink(CQXDocNode* const& link)
{
    return std::atomic_ref<CQXDocNode*>(const_cast<CQXDocNode*&>(link)).load(std::memory_order_acquire);
}

void QxStoreLink(CQXDocNode*& link, CQXDocNode* value)
{
    std::atomic_ref<CQXDocNode*>(link).store(value, std::memory_order_release);
}

// ---- Text ----

std::string_view CQXDocNode::Text::View() const
{
    if (!m_data)
        return {};
    // The length comes from the prefix, not the terminator, so text with zero bytes inside keeps
    // its full length.
    std::uint32_t len;
    std::memcpy(&len, m_data, sizeof len);
    return {m_data + sizeof len, len};
}

void CQXDocNode::Text::Assign(std::string_view s)
{
    if (s.empty()) {
        Clear();
        return;
    }
    // A target's title is set again by every page that links it.
    if (View() == s)
        return;
    // The length must fit the 4-byte prefix. The limit stays 15 below the 32-bit maximum, so
    // adding 5 bytes for prefix and terminator cannot wrap even a 32-bit size.
    if (s.size() > 0xFFFFFFF0u)
        throw std::length_error("node text too long");
    const auto len = static_cast<std::uint32_t>(s.size());
    char* block = static_cast<char*>(std::malloc(sizeof len + len + 1));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &len, sizeof len);
    std::memcpy(block + sizeof len, s.data(), len);
    block[sizeof len + len] = '\0';
    // The old block goes only after the copy, so s may point into the present text, and a failed
    // allocation leaves that text in place.
    Clear();
    m_data = block;
}

void CQXDocNode::Text::Clear()
{
    std::free(m_data);
    m_data = nullptr;
}

// ---- node ----

CQXDocNode::~CQXDocNode() = default;

// The pool identity (m_slot, m_serial, m_live) is left alone. Links are cleared with plain writes,
// so no other thread may be reading them at this point.
void CQXDocNode::ResetFields()
{
    prev = next = parent = firstChild = nullptr;
    folderDepth = QX_NOT_SET;
    level = QX_NOT_SET;
    stateWord = 0;
    attempts = 0;
    size = 0;
    mark = 0;
    savedIndex = savedPrev = savedNext = savedParent = savedChild = 0;
    typeGroup = 0;
    parseHint = 0;
    kind = 0;
    status = 0;
    typeEnabled = 1;
    walkDepth = -1;
    walkKey = 0;
    m_title.Clear();
    m_url.Clear();
    m_localPath.Clear();
}

void CQXDocNode::SetUrl(std::string_view url)
{
    // "page.html#top" is stored as "page.html"; "#top" alone leaves the URL empty, so HasUrl turns
    // false.
    const size_t hash = url.find('#');
    if (hash != std::string_view::npos)
        url = url.substr(0, hash);
    m_url.Assign(url);
}

static void RegisterNodeTexts()
{
    static std::once_flag once;
    // Threads arriving during the registration wait for it, so no lookup in QxLoadNodeText runs
    // ahead of the texts.
    std::call_once(once, [] {
        RegisterUiStrings({
            {IDS_QX_NEW_PROJECT, "New Project"},
            {IDS_QX_STATUS_WAITING, "To be analyzed"},
            {IDS_QX_STATUS_DOWNLOADING, "Downloading"},
            {IDS_QX_STATUS_DOWNLOADED, "Downloaded"},
            {IDS_QX_STATUS_ERROR, "Error"},
            {IDS_QX_STATUS_FILTERED, "Filtered out"},
            {IDS_QX_REASON_FIRST + 0, "file is located on a different server"},
            {IDS_QX_REASON_FIRST + 1, "URL Filter"},
            {IDS_QX_REASON_FIRST + 2, "File Filter"},
            {IDS_QX_REASON_FIRST + 3, "file is too big"},
            {IDS_QX_REASON_FIRST + 4, "file is too small"},
            {IDS_QX_REASON_FIRST + 5, "preview mode"},
            {IDS_QX_REASON_FIRST + 6, "file is located outside starting directory"},
            {IDS_QX_REASON_FIRST + 7, "Level restriction"},
            {IDS_QX_REASON_INCOMPLETE, "Incomplete download"},
        });
    });
}

std::string QxLoadNodeText(int id)
{
    RegisterNodeTexts();
    return LoadUiString(id);
}

std::string CQXDocNode::GetReasonText() const
{
    const int reason = GetReason();
    if (status == QX_STATUS_FILTERED) {
        // Reason 2 gives IDS_QX_REASON_FIRST + 1, "URL Filter"; a number outside 1..8 gives no
        // text.
        if (reason >= 1 && reason <= 8)
            return QxLoadNodeText(IDS_QX_REASON_FIRST + reason - 1);
    } else if (status == QX_STATUS_ERROR) {
        if (reason == QX_REASON_INCOMPLETE)
            return QxLoadNodeText(IDS_QX_REASON_INCOMPLETE);
        if (reason != 0)
            return std::to_string(reason);
    }
    return {};
}

std::string CQXDocNode::GetStatusText() const
{
    int id;
    switch (status) {
    case QX_STATUS_DOWNLOADING: id = IDS_QX_STATUS_DOWNLOADING; break;
    case QX_STATUS_DOWNLOADED: id = IDS_QX_STATUS_DOWNLOADED; break;
    case QX_STATUS_ERROR: id = IDS_QX_STATUS_ERROR; break;
    case QX_STATUS_FILTERED: id = IDS_QX_STATUS_FILTERED; break;
    // Waiting and due-again nodes both end up here, as does a status value without a case.
    default: id = IDS_QX_STATUS_WAITING; break;
    }
    std::string text = QxLoadNodeText(id);
    const std::string reason = GetReasonText();
    if (!reason.empty())
        text += " - " + reason;
    return text;
}

// ---- linking ----

CQXDocNode* CQXDocNode::GetPrev() const { return QxLoadLink(prev); }
CQXDocNode* CQXDocNode::GetNext() const { return QxLoadLink(next); }
CQXDocNode* CQXDocNode::GetParent() const { return QxLoadLink(parent); }
CQXDocNode* CQXDocNode::GetFirstChild() const { return QxLoadLink(firstChild); }

CQXDocNode* CQXDocNode::GetLastChild() const
{
    CQXDocNode* c = GetFirstChild();
    if (!c)
        return nullptr;
    while (CQXDocNode* n = c->GetNext())
        c = n;
    return c;
}

void CQXDocNode::Insert(CQXDocNode* ref, bool asChild, CQXDocNode* lastChildHint)
{
    if (!ref)
        return;
    // The new node's own links first, the neighbour's link to it last, so
    // that a reader that reaches it sees it whole.
    QxStoreLink(firstChild, nullptr);
    if (ref->kind == QX_NODE_ROOT || (ref->kind == QX_NODE_PAGE && asChild)) {
        CQXDocNode* last = nullptr;
        // The hint saves GetLastChild's walk over the siblings. It counts only if it is a child of
        // ref with no next; a stale one falls back to the walk.
        if (lastChildHint && lastChildHint != this && lastChildHint->parent == ref && !lastChildHint->next)
            last = lastChildHint;
        else
            last = ref->GetLastChild();
        QxStoreLink(prev, last);
        QxStoreLink(next, nullptr);
        QxStoreLink(parent, ref);
        if (last)
            QxStoreLink(last->next, this);
        else
            QxStoreLink(ref->firstChild, this);
    } else if (ref->kind == QX_NODE_PAGE || ref->kind == QX_NODE_FILE) {
        CQXDocNode* after = ref->next;
        QxStoreLink(prev, ref);
        QxStoreLink(next, after);
        QxStoreLink(parent, ref->parent);
        if (after)
            QxStoreLink(after->prev, this);
        QxStoreLink(ref->next, this);
    }
}

void CQXDocNode::Unlink()
{
    // Cuts the chain without joining the neighbours: with siblings A, B, C, unlinking B leaves A
    // without a next and C without a prev. Each link is cleared only if it still points here, so
    // one already redirected survives.
    if (prev && prev->next == this)
        QxStoreLink(prev->next, nullptr);
    if (next && next->prev == this)
        QxStoreLink(next->prev, nullptr);
    if (parent && parent->firstChild == this)
        QxStoreLink(parent->firstChild, nullptr);
    if (firstChild && firstChild->parent == this)
        QxStoreLink(firstChild->parent, nullptr);
    QxStoreLink(prev, nullptr);
    QxStoreLink(next, nullptr);
    QxStoreLink(parent, nullptr);
    QxStoreLink(firstChild, nullptr);
}
