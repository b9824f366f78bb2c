/*
 * Carries out the tree commands on the document: node ids come in, Node turns them into pointers
 * under m_treeLock, and ids, counts or text go back to the pane. Questions, messages and the edit
 * callback run after this class has released its lock, so an open dialog does not hold up other
 * threads that need the tree. Because the tree can change in such a gap, ids are looked up again
 * afterwards and vanished nodes are passed over or end the command. Changes to marks and
 * properties finish with SetModified and then NotifyNodeChanged, outside the lock.
 */
#include "panels/QXContentsCommands.h"

#include "ui/QXCommandIds.h"
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "platform/AsciiCase.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include "model/CQXUrl.h"
#include "model/UrlForms.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Only an explicit Yes gives true. Any other result leads to the lesser action in DeleteNodes:
// nothing is deleted, or the files are kept.
bool Ask(int stringId)
{
    return GetUiPrompts().MessageBox(LoadUiString(stringId), QX_MB_YESNO | QX_MB_ICONQUESTION) == QX_IDYES;
}

void Inform(const std::string& text)
{
    GetUiPrompts().MessageBox(text, QX_MB_OK | QX_MB_ICONINFORMATION);
}

} // namespace

// Callers hold m_treeLock around this lookup, since other threads work on the tree too. Id 0 means
// no node, and GetTree is not touched until the tree is ready, so a null result covers no id, no
// tree and a node that is gone.
CQXDocNode* QXContentsCommands::Node(std::uint64_t id) const
{
    return id && m_doc.IsTreeReady() ? m_doc.GetTree()->FindNodeById(id) : nullptr;
}

// False also for a node that no longer exists, so a false result alone does not prove there is
// something to work on. Callers that need that ask KindOf as well.
bool QXContentsCommands::IsRoot(std::uint64_t id) const
{
    Lock lock(m_doc.m_treeLock);
    CQXDocNode* n = Node(id);
    return n && !n->parent;
}

// The 0 for a missing node doubles as an existence test in DeleteNodes, AddUrlFilters and CanDrag.
int QXContentsCommands::KindOf(std::uint64_t id) const
{
    Lock lock(m_doc.m_treeLock);
    CQXDocNode* n = Node(id);
    return n ? n->kind : 0;
}

std::vector<std::uint64_t> QXContentsCommands::Targets(const QXTreeSelection& sel)
{
    // A single chosen row does not count as a selection; the caret decides then. Chosen {7, 8}
    // with caret 9 gives {7, 8}, but chosen {7} with caret 9 gives {9}, and with caret 0 nothing.
    if (sel.chosen.size() > 1)
        return sel.chosen;
    if (sel.caret)
        return {sel.caret};
    return {};
}

// Works from the selection's own fields and the document's state queries, without looking up a
// node. The answer can therefore be out of date by the time the command runs, which is why the
// commands check their nodes again.
bool QXContentsCommands::IsEnabled(int id, const QXTreeSelection& sel) const
{
    const bool open = m_doc.IsProjectOpen();
    const bool downloading = m_doc.IsDownloading();
    // A paused download still counts as downloading, but allows adding and deleting. Commands that
    // test !downloading directly stay off during a pause.
    const bool editable = open && (!downloading || m_doc.IsPaused());
    const bool several = sel.chosen.size() > 1;
    // The range check turns away kind 0 (no caret) and 4 (a site-map folder), so commands that
    // need one real node are off there.
    const bool one = !several && sel.caretKind >= QX_NODE_ROOT && sel.caretKind <= QX_NODE_FILE;
    // With several rows chosen the root may be among them. That is accepted here because the
    // delete, mark and filter commands skip the root themselves.
    const bool notRoot = several || (one && sel.caretKind != QX_NODE_ROOT);
    switch (id) {
    case ID_QX_NODE_PROPERTIES: return open && (several || one);
    case ID_QX_ADD_LINK:
    case ID_QX_ADD_FOLDER: return editable && one;
    case ID_QX_DELETE_NODE: return editable && m_doc.IsTreeReady() && notRoot;
    case ID_QX_SELECT_FOR_DOWNLOAD: return open && !downloading && notRoot;
    // A run that is still ending refuses a new one.
    case ID_QX_DOWNLOAD_SELECTED: return open && !downloading && !m_doc.IsRunThreadActive();
    case ID_QX_DOWNLOAD_BRANCH:
    case ID_QX_CONVERT_BRANCH:
        return open && !downloading && !m_doc.IsRunThreadActive() && one && sel.caretKind != QX_NODE_FILE;
    case ID_QX_EDIT_FIND:
    case ID_QX_GO_TO: return open;
    case ID_QX_EDIT_COPY: return several || one;
    case ID_QX_ADD_URL_FILTER: return open && notRoot;
    default: return false;
    }
}

bool QXContentsCommands::IsChecked(int id, const QXTreeSelection& sel) const
{
    if (id != ID_QX_SELECT_FOR_DOWNLOAD || sel.chosen.size() > 1)
        return false;
    // Another thread may hold the lock for long, and this runs for a mere check mark, so it gives
    // up at once instead of blocking the user interface.
    std::unique_lock<std::recursive_mutex> lock(m_doc.m_treeLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    CQXDocNode* n = Node(sel.caret);
    return n && n->GetQueueState() == QX_QUEUE_SELECTED;
}

int QXContentsCommands::SelectForNextDownload(const std::vector<std::uint64_t>& ids)
{
    // Changed nodes are collected first and announced after the lock is released, so listeners do
    // not run while this method holds the tree.
    std::vector<CQXDocNode*> changed;
    {
        Lock lock(m_doc.m_treeLock);
        for (std::uint64_t id : ids) {
            CQXDocNode* n = Node(id);
            if (!n || !n->parent)
                continue;
            // Each node flips on its own state, so a mixed selection stays mixed: selected, none
            // becomes none, selected. Any queue state other than selected also turns into
            // selected.
            n->SetQueueState(n->GetQueueState() == QX_QUEUE_SELECTED ? QX_QUEUE_NONE : QX_QUEUE_SELECTED);
            changed.push_back(n);
        }
    }
    if (!changed.empty())
        m_doc.SetModified(1);
    for (CQXDocNode* n : changed)
        m_doc.NotifyNodeChanged(0, n);
    return static_cast<int>(changed.size());
}

int QXContentsCommands::MarkForDownload(const std::vector<std::uint64_t>& ids)
{
    std::vector<CQXDocNode*> changed;
    {
        Lock lock(m_doc.m_treeLock);
        for (std::uint64_t id : ids) {
            CQXDocNode* n = Node(id);
            // Nodes already selected are passed over and not counted, so a second call with the
            // same ids returns 0 and leaves the document unmodified. This is the difference from
            // SelectForNextDownload, which would switch them off again.
            if (!n || !n->parent || n->GetQueueState() == QX_QUEUE_SELECTED)
                continue;
            n->SetQueueState(QX_QUEUE_SELECTED);
            changed.push_back(n);
        }
    }
    if (!changed.empty())
        m_doc.SetModified(1);
    for (CQXDocNode* n : changed)
        m_doc.NotifyNodeChanged(0, n);
    return static_cast<int>(changed.size());
}

std::vector<std::uint64_t> QXContentsCommands::DeleteNodes(const std::vector<std::uint64_t>& ids)
{
    std::vector<std::uint64_t> deleted;
    std::vector<std::uint64_t> todo;
    // The root and vanished nodes are filtered out before anything is asked, so the user is not
    // questioned about a deletion that has nothing to delete.
    for (std::uint64_t id : ids)
        if (!IsRoot(id) && KindOf(id))
            todo.push_back(id);
    if (todo.empty())
        return deleted;
    // The wording follows the number of ids passed in, and for a single id whether it is a page or
    // another kind.
    const int question = ids.size() > 1 ? 65081 : KindOf(todo.front()) == QX_NODE_PAGE ? 55462 : 55463;
    if (!Ask(question))
        return deleted;
    // Asked once for the whole batch, and before the loop, so the lock is not held while the user
    // decides.
    const bool withFiles = Ask(65054);
    int refused = 0;
    for (std::uint64_t id : todo) {
        CQXDocNode* n;
        {
            // The lock is taken anew for each node, which lets other threads in between two
            // deletions. When a folder and its child are both listed, deleting the folder takes
            // the child along; its lookup then gives null and it is neither counted as refused nor
            // returned.
            Lock lock(m_doc.m_treeLock);
            n = Node(id);   // gone with an ancestor deleted before
            if (!n)
                continue;
            if (!m_doc.DeleteNode(n, withFiles)) {
                ++refused;
                continue;
            }
        }
        deleted.push_back(id);
    }
    // Refusals are added up and shown in one message after the loop: 1 gives the singular
    // sentence, 3 gives "3 entries are being...".
    if (refused)
        GetUiPrompts().MessageBox(refused == 1 ? "One entry is being downloaded or in use and was not deleted."
                                               : std::to_string(refused) +
                                                     " entries are being downloaded or in use and were not deleted.",
                                  QX_MB_OK | QX_MB_ICONWARNING);
    return deleted;
}

std::uint64_t QXContentsCommands::FindNode(const std::string& text, int mask, int direction, std::uint64_t start)
{
    // Checked against the field bits alone, so a mask that carries only other bits is rejected
    // like an empty one.
    constexpr int kFields = QX_FIND_TITLES | QX_FIND_URLS | QX_FIND_PATHS;
    if (text.empty() || !(mask & kFields)) {
        GetUiPrompts().MessageBox("Type the text to find and choose where to look for it (titles, addresses or "
                                  "file names).",
                                  QX_MB_OK | QX_MB_ICONWARNING);
        return 0;
    }
    std::uint64_t found = 0;
    {
        Lock lock(m_doc.m_treeLock);
        // A start node that is gone must not be passed on as null, which would mean searching from
        // the root. The search is skipped instead and the result reported as not found.
        CQXDocNode* from = start ? Node(start) : nullptr;
        if (!start || from) {
            if (CQXDocNode* n = m_doc.FindNodeText(text, mask, direction != 0, from))
                found = n->GetId();
        }
    }
    // The message is shown after the lock is released. Its text depends on whether file paths were
    // the only field searched; a mask combining paths with titles uses the general one.
    if (!found)
        Inform(FillUiFormat(LoadUiString(mask == QX_FIND_PATHS ? 65150 : 65149), {text}));
    return found;
}

std::uint64_t QXContentsCommands::GoToAddress(const std::string& address)
{
    std::uint64_t found = 0;
    if (!address.empty()) {
        Lock lock(m_doc.m_treeLock);
        // An empty address never gets here and is reported below in the same way as one that was
        // not found.
        if (CQXDocNode* n = m_doc.IsTreeReady() ? m_doc.SearchNodeByUrl(address) : nullptr)
            found = n->GetId();
    }
    if (!found)
        Inform(FillUiFormat(LoadUiString(65149), {address}));
    return found;
}

std::string QXContentsCommands::ErrorAddressOf(const std::string& url)
{
    const std::string scheme = GetUrlScheme(url);
    return scheme + "localhost/_qxerror/" + url.substr(scheme.size());
}

std::string QXContentsCommands::OpenTarget(std::uint64_t id, bool* local)
{
    std::string path, url;
    {
        Lock lock(m_doc.m_treeLock);
        CQXDocNode* n = Node(id);
        // The root is replaced by its first child, so a root without children ends in the empty
        // result just like a missing node. *local is written only once a node has been found.
        if (n && !n->parent)
            n = n->firstChild;
        if (!n)
            return {};
        if (n->HasLocalPath())
            path = n->GetLocalPath();
        url = n->GetUrl();
    }
    // The disk is checked after the lock is released, as file access can be slow. The error code
    // form keeps a bad path or an unreachable drive from throwing; it simply counts as not saved.
    std::error_code error;
    const bool saved = !path.empty() && std::filesystem::is_regular_file(path, error);
    if (local)
        *local = saved;
    if (saved)
        return path;
    return url.empty() ? std::string() : ErrorAddressOf(url);
}

bool QXContentsCommands::GetUrlFilterFields(const std::vector<std::uint64_t>& ids, UrlFilterFields& fields)
{
    fields = {};
    // Several ids succeed without any lookup, since AddUrlFilters reads each node's own address
    // later. For a single id, the root or a missing node gives false with the fields reset.
    if (ids.size() > 1) {
        fields.several = true;
        return true;
    }
    Lock lock(m_doc.m_treeLock);
    CQXDocNode* n = ids.empty() ? nullptr : Node(ids.front());
    if (!n || !n->parent)
        return false;
    fields.url = n->GetUrl();
    fields.protocols = CQXUrl::GetProtocolFlag(fields.url);
    CQXUrl::GetServerPart(fields.url, fields.server);
    CQXUrl::GetDirectoryPart(fields.url, fields.directory);
    CQXUrl::GetFilePart(fields.url, fields.file);
    return true;
}

int QXContentsCommands::AddUrlFilters(const std::vector<std::uint64_t>& ids, int action,
                                      const UrlFilterFields& fields)
{
    std::vector<std::unique_ptr<CQXUrl>> rules;
    if (ids.size() == 1 && !fields.several) {
        // The dialog's parts are used here, so the node serves only as a check: it must still
        // exist and must not be the root.
        if (IsRoot(ids.front()) || !KindOf(ids.front()))
            return 0;
        auto rule = std::make_unique<CQXUrl>();
        rule->action = action;
        rule->protocols = fields.protocols;
        rule->serverPattern = fields.server;
        rule->directoryPattern = fields.directory;
        rule->filePattern = fields.file;
        rules.push_back(std::move(rule));
    } else {
        // Rules are built completely under the tree lock and added afterwards under the settings
        // lock, so this method never holds both and sets no locking order between them.
        Lock lock(m_doc.m_treeLock);
        for (std::uint64_t id : ids) {
            CQXDocNode* n = Node(id);
            if (!n)
                break;
            if (!n->parent)
                continue;
            auto rule = std::make_unique<CQXUrl>();
            const std::string url = n->GetUrl();
            rule->action = action;
            rule->protocols = CQXUrl::GetProtocolFlag(url);
            CQXUrl::GetServerPart(url, rule->serverPattern);
            CQXUrl::GetDirectoryPart(url, rule->directoryPattern);
            CQXUrl::GetFilePart(url, rule->filePattern);
            rules.push_back(std::move(rule));
        }
    }
    if (rules.empty())
        return 0;
    const int added = static_cast<int>(rules.size());
    {
        std::lock_guard<std::recursive_mutex> lock(m_doc.m_settingsLock);
        for (auto& rule : rules)
            m_doc.m_settings.urlFilters.Add(std::move(rule));
    }
    m_doc.SetModified(1);
    return added;
}

bool QXContentsCommands::CanDrag(std::uint64_t id) const
{
    return m_doc.IsProjectOpen() && !m_doc.IsDownloading() && m_doc.GetShowSiteStructure() != 0 &&
           KindOf(id) != 0 && !IsRoot(id);
}

bool QXContentsCommands::MoveNode(std::uint64_t id, std::uint64_t target)
{
    // CanDrag covers the running download, the site map, the root and a missing node. Both ids are
    // then looked up again, because its lock has been released by now; a target inside the moved
    // branch is left to MoveNodeAfter.
    if (id == target || !CanDrag(id))
        return false;
    Lock lock(m_doc.m_treeLock);
    CQXDocNode* node = Node(id);
    CQXDocNode* after = Node(target);
    return node && after && m_doc.MoveNodeAfter(node, after);
}

std::string QXContentsCommands::CopyText(const std::vector<std::uint64_t>& ids)
{
    std::string text;
    Lock lock(m_doc.m_treeLock);
    for (std::uint64_t id : ids) {
        CQXDocNode* n = Node(id);
        if (!n)
            continue;
        // The root is represented by the project's start address. Empty addresses are left out
        // before the separator is added, so the text has no blank lines and no line break at the
        // end.
        std::string line = n->parent ? n->GetUrl() : m_doc.GetCurrentStartUrl();
        if (line.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

std::string QXContentsCommands::BranchAddress(std::uint64_t id)
{
    Lock lock(m_doc.m_treeLock);
    CQXDocNode* n = Node(id);
    if (!n)
        return {};
    return n->parent ? n->GetUrl() : m_doc.GetCurrentStartUrl();
}

std::vector<std::uint64_t> QXContentsCommands::AddNode(const QXTreeSelection& sel, bool folder,
                                                       const std::function<void(QXNodeProps&)>& edit)
{
    std::vector<std::uint64_t> added;
    CQXDocNode* target;
    bool asChild;
    CQXDocNode* first;
    QXNodeProps props;
    {
        Lock lock(m_doc.m_treeLock);
        target = Node(sel.caret);
        if (!target)
            return added;
        // The root can have no sibling, so the new node goes below it. A page takes it as a child
        // when it is open or has no rows yet; a closed page with rows, and any other kind, gets it
        // as a sibling.
        asChild = !target->parent || (target->kind == QX_NODE_PAGE && (sel.caretExpanded || !sel.caretHasRows));
        first = folder ? m_doc.AddFolderNode(target, asChild) : m_doc.AddFileNodeWithPath(target, asChild, {});
        if (!first)
            return added;
        // Below the root the level is 0. Otherwise it is one more than the target's, with an unset
        // level counted as 0: a target at 2 gives 3, an unset one gives 1.
        first->level = !target->parent ? 0 : (target->level == QX_NOT_SET ? 1 : target->level + 1);
        props.kind = first->kind;
        props.level = first->level;
        props.newNode = true;
        props.status = first->GetStatusText();
        props.size = "0";
    }
    if (edit)
        edit(props);
    std::string url = props.url;
    std::vector<std::string> range;
    // On success the first address goes to the node already created and the others get nodes of
    // their own below. Otherwise the list is cleared, so a partly filled one cannot add nodes.
    if (!url.empty() && m_doc.ExpandUrlRange(url, range) && !range.empty())
        url = range.front();
    else
        range.clear();
    std::string local;
    // A separate copy is handed to the naming call, so url stays what the node will be given.
    // Without an address there is no local name and the type group stays 0.
    std::string forName = url;
    if (!forName.empty())
        m_doc.MakeLocalFileName(forName, local, true, first->kind == QX_NODE_PAGE);
    const int group = local.empty() ? 0 : GetFileTypeGroupOf(local);
    {
        Lock lock(m_doc.m_treeLock);
        if (Node(first->GetId()) != first)
            return added;
        first->SetTitle(props.title);
        first->typeGroup = static_cast<std::uint16_t>(group);
        if (!url.empty())
            m_doc.SetNodeUrl(first, url);
        added.push_back(first->GetId());
        // Starts at 1 because entry 0 belongs to the first node: a range of three addresses adds
        // two nodes here and returns three ids. These nodes use their address as title, and a
        // refused one ends the loop while keeping those already added.
        for (std::size_t i = 1; i < range.size(); ++i) {
            CQXDocNode* n = m_doc.AddNodeWithUrl(target, asChild, first->kind, range[i]);
            if (!n)
                break;
            n->SetTitle(range[i]);
            n->level = first->level;
            n->typeGroup = first->typeGroup;
            added.push_back(n->GetId());
        }
    }
    m_doc.SetModified(1);
    return added;
}

bool QXContentsCommands::GetProps(const std::vector<std::uint64_t>& ids, QXNodeProps& props)
{
    Lock lock(m_doc.m_treeLock);
    if (ids.size() == 1) {
        CQXDocNode* n = Node(ids.front());
        if (!n)
            return false;
        props.root = !n->parent;
        props.title = n->GetTitle();
        if (props.root) {
            int selected = 0, failed = 0, remains = 0, downloaded = 0, incomplete = 0;
            std::int64_t bytes = 0;
            m_doc.GetTreeStatistics(&selected, &failed, &remains, &bytes, &downloaded, &incomplete);
            props.url = m_doc.GetCurrentStartUrl();
            props.size = FormatRunByteSize(static_cast<std::uint64_t>(bytes), true);
            // The count includes the root, which is no found file: a tree of 12 nodes shows 11.
            props.found = static_cast<int>(m_doc.GetTree()->GetCount()) - 1;
            props.downloaded = downloaded;
            props.errors = failed;
            props.incomplete = incomplete;
            int filtered = 0;
            // GetTreeStatistics does not supply the filtered count, so the whole tree is walked
            // for it under the lock.
            for (CQXDocNode* x = n; x; x = CQXDocTree::NextPreOrder(x, n))
                filtered += x->status == QX_STATUS_FILTERED;
            props.filtered = filtered;
            return true;
        }
        props.url = n->GetUrl();
        props.localPath = n->GetLocalPath();
        props.status = n->GetStatusText();
        // Taken as unsigned 32 bits before widening, so a size with the top bit set shows as a
        // large number and not as a negative one.
        const auto size = static_cast<std::uint32_t>(n->size);
        props.size = FormatRunByteSize(size, true);
        props.level = n->level == QX_NOT_SET ? 0 : n->level;
        props.kind = n->kind;
        props.changeAllowed = true;
        return true;
    }
    // One missing node fails the whole request before props is touched. The root adds nothing to
    // the sum, and an empty list succeeds with a size of zero.
    std::uint64_t sum = 0;
    for (std::uint64_t id : ids) {
        CQXDocNode* n = Node(id);
        if (!n)
            return false;
        if (n->parent)
            sum += static_cast<std::uint32_t>(n->size);
    }
    props = QXNodeProps{};
    props.size = FormatRunByteSize(sum, true);
    props.changeAllowed = false;
    return true;
}

bool QXContentsCommands::ApplyProps(std::uint64_t id, const QXNodeProps& props, bool* titleChanged)
{
    bool changed = false;
    *titleChanged = false;
    {
        Lock lock(m_doc.m_treeLock);
        CQXDocNode* n = Node(id);
        if (!n || !n->parent)
            return false;
        // Titles are compared exactly, addresses and paths without regard to case, so changing "a"
        // to "A" is stored for a title but not for the other two.
        if (n->GetTitle() != props.title) {
            n->SetTitle(props.title);
            changed = *titleChanged = true;
        }
        if (!EqualsNoCase(n->GetUrl(), props.url)) {
            m_doc.SetNodeUrl(n, props.url);
            changed = true;
        }
        if (!EqualsNoCase(n->GetLocalPath(), props.localPath)) {
            n->SetLocalPath(props.localPath);
            changed = true;
        }
    }
    if (changed) {
        m_doc.SetModified(1);
        // The node is looked up by id again because the lock was released, and it may have been
        // deleted since.
        if (CQXDocNode* n = m_doc.FindNodeById(id))
            m_doc.NotifyNodeChanged(0, n);
    }
    return changed;
}
