/*
 * Ties the contents tree view to the document and to a worker thread that reads it. Thread
 * requests go out through PostToThread; the answers arrive in a shared change queue, which
 * ApplyChanges empties into the model on the UI thread in short slices. Toolbar, menu, key and
 * frame commands meet in OnCommand, which first asks OnUpdateCommand whether the command is
 * enabled, then edits the document through m_commands and posts what the tree must reread or
 * select. Thread and m_commands are created together by EnsureThread and dropped together by
 * ShutdownTree, so code that can run outside that span tests them for null.
 */
#include "panels/CQXContentsPanel.h"

#include "ui/QXCommandIds.h"
#include "dialogs/CQXFindDlg.h"
#include "dialogs/CQXGoToDlg.h"
#include "dialogs/CQXPropDlg.h"
#include "dialogs/CQXPropRootDlg.h"
#include "dialogs/CQXUrlFilter.h"
#include "dialogs/QXLanguageHub.h"
#include "dialogs/QXUiTranslator.h"
#include "model/CQXDoc.h"
#include "model/QXMessages.h"
#include "panels/CQXTree.h"
#include "panels/CQXTreeThread.h"
#include "panels/QXContentsCommands.h"
#include "panels/QXContentsTreeModel.h"
#include "panels/QXTreePrinter.h"
#include "panels/QXTreeChangeQueue.h"
#include "panels/QXTreeIcons.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace {

// Changes the UI applies in one go, and the time it may spend before it
// lets the event loop run again.
constexpr std::size_t kChangesPerSlice = 256;
constexpr int kSliceMs = 15;

using R = CQXTreeThread::Request;

// The text has its own id because it is looked up in the string table, while id is what OnCommand
// receives. BuildContextMenu keeps both on the action, so RetranslateUi can renew the text without
// this table.
struct MenuEntry {
    int id;
    int stringId;   // its text in the string table (the language's when one is in use)
    const char* keys = nullptr;   // its shortcut (the text's key name is the language's)
};
// The context menu; id 0 is a separator.
constexpr MenuEntry kMenu[] = {
    {ID_QX_START_DOWNLOAD, 65107},
    {ID_QX_DOWNLOAD_SELECTED, 59990},
    {ID_QX_DOWNLOAD_BRANCH, 65108},
    {ID_QX_CONVERT_BRANCH, 65211},
    {0, 0},
    {CQXContentsPanel::kOpenNodeId, 59991},
    {ID_QX_EDIT_COPY, 59992},
    {0, 0},
    {ID_QX_ADD_URL_FILTER, 65055},
    {ID_QX_SELECT_FOR_DOWNLOAD, 65058},
    {0, 0},
    {ID_QX_EDIT_FIND, 65075, "Ctrl+F"},
    {ID_QX_GO_TO, 59993},
    {0, 0},
    {ID_QX_ADD_FOLDER, 55446},
    {ID_QX_ADD_LINK, 55447},
    {ID_QX_DELETE_NODE, 55448},
    {0, 0},
    {ID_QX_NODE_PROPERTIES, 55449},
};

// The pane's toolbar; id 0 is a separator. A button's tip is the part of
// its command's string after the line break ("prompt\ntip").
struct Button {
    int id;
    // A theme icon name for QIcon::fromTheme; null on separators, where the constructor never
    // reads it.
    const char* icon;
};
constexpr Button kButtons[] = {
    {ID_QX_SHOW_STRUCTURE, "view-list-symbolic"},
    {ID_QX_SHOW_MAP, "folder"},
    {0, nullptr},
    {ID_QX_EXPAND_TREE, "list-add"},
    {ID_QX_COLLAPSE_TREE, "list-remove"},
    {ID_QX_TREE_ROOT, "go-top"},
    {0, nullptr},
    {ID_QX_NODE_PROPERTIES, "document-properties"},
};

QString UiText(int id)
{
    return QString::fromStdString(LoadUiString(id));
}

// With "Opens every loaded folder\nExpand" the tip is "Expand". A string without a line break is
// used whole.
QString CommandTip(int id)
{
    const QString text = UiText(id);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 ? text : text.mid(nl + 1);
}

} // namespace

// Members are built in declaration order, so m_body exists before the toolbar and the view that
// take it as parent. The changes queue is made here and not with the thread, so IsIdle and
// ApplyChanges can use it at any time.
CQXContentsPanel::CQXContentsPanel(QWidget* parent)
    : CQXPane(kId, UiText(55467), parent),
      m_body(new QWidget(this)),
      m_toolBar(new QToolBar(m_body)),
      m_view(new CQXTree(m_body)),
      m_model(new QXContentsTreeModel(this)),
      m_changes(std::make_shared<QXTreeChangeQueue>())
{
    m_view->setObjectName(QStringLiteral("contents_tree"));
    m_view->SetTreeModel(m_model);
    m_model->SetIcons(QxMakeTreeIcons());
    connect(m_model, &QXContentsTreeModel::RowUpdated, this, &CQXContentsPanel::OnRowUpdated);
    connect(m_model, &QXContentsTreeModel::ExpandRequested, this, &CQXContentsPanel::OnExpand);
    // The selection is set before scrolling, and both need a row the model already holds; the
    // model hands over the index for that reason.
    connect(m_model, &QXContentsTreeModel::SelectRequested, this, [this](const QModelIndex& at) {
        m_view->Selection().SelectOnly(m_model->NodeOfIndex(at));
        m_view->scrollTo(at);
    });
    // The top row stays open: a fill shows it so, and so do the first rows
    // that arrive under an empty one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_view->expand(m_model->index(0, 0));
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        // Goes on only for rows directly under the top row: an invalid parent means the top row
        // itself was inserted, and a parent that has a parent lies deeper.
        if (!parent.isValid() || parent.parent().isValid())
            return;
        if (!m_view->isExpanded(parent))
            m_view->expand(parent);
        // A single row under the top (the start page, the site's host) opens too.
        if (m_model->rowCount(parent) == 1)
            m_view->expand(m_model->index(0, 0, parent));
    });
    m_view->SetOpenHandler([this](std::uint64_t id) { return OpenNode(id); });
    connect(m_view, &CQXTree::ContextMenuRequested, this, &CQXContentsPanel::ShowContextMenu);
    connect(m_view, &CQXTree::DeleteRequested, this, [this] { OnCommand(ID_QX_DELETE_NODE); });
    connect(m_view, &CQXTree::CopyRequested, this, [this] { OnCommand(ID_QX_EDIT_COPY); });
    // The first rule says which rows may be dragged, the second which may be dropped on.
    // m_commands is null until the thread has been started, and until then no row can be dragged.
    m_view->SetDragRules([this](std::uint64_t id) { return m_commands && m_commands->CanDrag(id); },
                         [this](std::uint64_t id) {
                             const QModelIndex at = m_model->IndexOfNode(id);
                             const int kind = at.data(QXContentsTreeModel::kKindRole).toInt();
                             // The root and anything above QX_NODE_FILE are refused as targets;
                             // OnMoveNode works with the level the target row is in.
                             return kind > QX_NODE_ROOT && kind <= QX_NODE_FILE;
                         });
    connect(m_view, &CQXTree::MoveRequested, this, &CQXContentsPanel::OnMoveNode);

    m_toolBar->setObjectName(QStringLiteral("bar_188"));
    m_toolBar->setIconSize(QSize(16, 16));
    for (const Button& b : kButtons) {
        if (!b.id) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(QIcon::fromTheme(QString::fromLatin1(b.icon)), QString());
        // UpdateToolbarChecks finds the two view buttons by this name, so the pattern must stay
        // the same in both places.
        a->setObjectName(QStringLiteral("tree_cmd_%1").arg(b.id));
        // RetranslateUi reads the command id back from here; separators carry no data, read as 0,
        // and are skipped.
        a->setData(b.id);
        a->setCheckable(b.id == ID_QX_SHOW_STRUCTURE || b.id == ID_QX_SHOW_MAP);
        const int id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view);
    setWidget(m_body);
    // The order matters: RetranslateUi walks the menu's actions, so the menu must exist, and
    // entries and buttons have no text until it has run.
    BuildContextMenu();
    RetranslateUi();
    connect(&QXLanguageHub::Instance(), &QXLanguageHub::LanguageChanged, this, &CQXContentsPanel::RetranslateUi);
    UpdateToolbarChecks();
    CreateTreeFont();
    if (qEnvironmentVariableIsSet("QX_SCREENSHOT_TREE_MENU"))
        InstallScreenshotMenuTrigger();
}

namespace {
// Both ends are -1 until the trigger is installed. They are globals because a signal handler gets
// no object to work on.
int g_menuPipe[2] = {-1, -1};
void OnMenuSignal(int)
{
    // A signal can interrupt any code, so the handler only writes one byte, which is allowed
    // there; the Qt work is done later by the notifier in the event loop.
    const char byte = 1;
    (void)!::write(g_menuPipe[1], &byte, 1);
}
} // namespace

// Turns a signal into an event-loop call by way of a pipe. Only the first panel of the process
// installs it: once the pipe is open, or when it can't be made, the method returns without
// touching the signal.
void CQXContentsPanel::InstallScreenshotMenuTrigger()
{
    // The rows' places on the screen change with the window's layout: the
    // screenshot script's SIGUSR1 brings a node row into view and writes
    // its centre in screen coordinates ("x y") to the file the variable
    // names; the script right-clicks there.
    if (g_menuPipe[0] >= 0 || ::pipe(g_menuPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_menuPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // The byte must be taken out, since the notifier fires again as long as the pipe has
        // something to read.
        char byte = 0;
        (void)!::read(g_menuPipe[0], &byte, 1);
        const QModelIndex at = m_model->IndexOfNode(FirstNodeRow());
        if (!at.isValid())
            return;
        // Scrolling comes first because visualRect gives the row's place at the current scroll
        // position.
        m_view->scrollTo(at);
        const QPoint center = m_view->viewport()->mapToGlobal(m_view->visualRect(at).center());
        QFile out(qEnvironmentVariable("QX_SCREENSHOT_TREE_MENU"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(QStringLiteral("%1 %2\n").arg(center.x()).arg(center.y()).toUtf8());
    });
    // Installed last, so that the handler finds an open pipe and a notifier listening to it.
    std::signal(SIGUSR1, OnMenuSignal);
}

// Takes the current row when it stands for a node, else walks the rows downwards from the top.
// Gives 0 when no row qualifies, as in an empty tree or one with only the root.
std::uint64_t CQXContentsPanel::FirstNodeRow() const
{
    auto isNode = [this](const QModelIndex& at) {
        const int kind = at.data(QXContentsTreeModel::kKindRole).toInt();
        return kind > QX_NODE_ROOT && kind <= QX_NODE_FILE;
    };
    if (isNode(m_view->currentIndex()))
        return m_model->NodeOfIndex(m_view->currentIndex());
    // indexBelow follows the rows as shown, so children of collapsed folders are passed over.
    for (QModelIndex at = m_model->index(0, 0); at.isValid(); at = m_view->indexBelow(at))
        if (isNode(at))
            return m_model->NodeOfIndex(at);
    return 0;
}

// The Find dialog is a child of the window, not of this pane, and its callbacks hold this pane's
// pointer. It is deleted here so that it can't outlive the pane and call into it.
CQXContentsPanel::~CQXContentsPanel()
{
    if (m_find)
        delete m_find.data();
    ShutdownTree();
}

void CQXContentsPanel::ShutdownTree()
{
    // Joins the thread: it finishes at most the request it is on.
    m_model->SetChildrenRequest({});
    // The model's request function holds a plain pointer to the thread, so it is cleared before
    // the thread goes. The commands follow once the thread has been joined.
    m_thread.reset();
    m_commands.reset();
}

// Creates the thread and m_commands on first need and does nothing more while the thread exists.
// Returns false without a current document, and callers then drop their request.
bool CQXContentsPanel::EnsureThread()
{
    if (m_thread)
        return true;
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return false;
    // The thread never waits for this one: it queues its changes and asks
    // for one call when the queue was idle. Calls still queued when the
    // pane is gone are dropped with it; the thread is joined before that.
    std::shared_ptr<QXTreeChangeQueue> queue = m_changes;
    // The callback runs on the tree thread and owns a share of the queue. It touches no widgets:
    // it only pushes and, when Push asks for it, queues ApplyChanges for the UI thread.
    m_thread = std::make_unique<CQXTreeThread>(*doc, [this, queue](QXTreeChange&& change) {
        if (queue->Push(std::move(change)))
            QMetaObject::invokeMethod(this, [this] { ApplyChanges(); }, Qt::QueuedConnection);
    });
    m_commands = std::make_unique<QXContentsCommands>(*doc);
    CQXTreeThread* thread = m_thread.get();
    m_model->SetChildrenRequest([thread](std::uint64_t id) { thread->Post(R::Children, id); });
    // Started last, after the commands and the model's request function are in place.
    m_thread->Start();
    return true;
}

// The request is an int because the header only forward-declares CQXTreeThread and can't name its
// Request type. It starts the thread when needed; without a document the request is dropped.
void CQXContentsPanel::PostToThread(int request, std::uint64_t id, int value)
{
    if (EnsureThread())
        m_thread->Post(static_cast<R>(request), id, value);
}

// The thread is asked before the queue. The other way round, the queue could be seen empty, the
// thread could then push its last changes and go idle, and the pane would wrongly count as idle.
bool CQXContentsPanel::IsIdle() const
{
    return (!m_thread || m_thread->IsIdle()) && m_changes->Size() == 0;
}

// Applies batches until the queue is empty or the slice is used up. The clock is read only after a
// whole batch, so each call makes progress however slow a batch is. With 600 changes waiting and a
// first batch of 256 that takes 20 ms, the other 344 are left to a newly queued call.
void CQXContentsPanel::ApplyChanges()
{
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more) {
        for (QXTreeChange& change : m_changes->Take(kChangesPerSlice, &more))
            m_model->Apply(std::move(change));
        if (more && clock.elapsed() >= kSliceMs) {
            // Queued and not called directly, so that waiting input and paint events get their
            // turn first.
            QMetaObject::invokeMethod(this, [this] { ApplyChanges(); }, Qt::QueuedConnection);
            return;
        }
    }
}

// Returns 1 when the message was taken and 0 when it was ignored. Requests only go into the
// thread's queue here, so a result of 1 doesn't mean that the tree has changed already.
int CQXContentsPanel::OnTreeMessage(unsigned msg, std::uintptr_t wParam, const std::uint64_t* nodeId)
{
    switch (msg) {
    case WM_QX_TREE_REBUILD:
    case WM_QX_TREE_CLEAR:
        // A rebuild or clear ends a suspension as far as node messages go, and does so even when
        // there is no document and the call returns 0.
        m_treeUpdates = true;
        if (!EnsureThread())
            return 0;
        UpdateToolbarChecks();
        m_thread->Post(msg == WM_QX_TREE_REBUILD ? R::Rebuild : R::Clear);
        return 1;
    case kTreeFontMessage:
        CreateTreeFont();
        return 1;
    case WM_QX_TREE_SUSPEND:
        // A nonzero wParam suspends, 0 resumes. The flag is kept even when there is no thread yet.
        m_treeUpdates = wParam == 0;
        if (m_thread)
            m_thread->SetEnabled(m_treeUpdates);
        return 1;
    case WM_QX_TREE_INSERT:
    case WM_QX_TREE_DELETE:
    case WM_QX_TREE_SELECT:
        // While suspended, inserts and deletes are dropped and not saved up, but a selection still
        // passes. Node messages don't start the thread, unlike rebuild and clear.
        if (!nodeId || !m_thread || (msg != WM_QX_TREE_SELECT && !m_treeUpdates))
            return 0;
        m_thread->Post(msg == WM_QX_TREE_INSERT   ? R::Insert
                       : msg == WM_QX_TREE_DELETE ? R::Delete
                                                  : R::Select,
                       *nodeId, static_cast<int>(wParam));
        return 1;
    default:
        return 0;
    }
}

// Mode 1 opens the row and 2 closes it; any other value leaves it as the user has it.
void CQXContentsPanel::OnRowUpdated(const QModelIndex& index, int mode)
{
    if (mode == 1)
        m_view->expand(index);
    else if (mode == 2)
        m_view->collapse(index);
}

// The modes are the values OnCommand posts with Expand: 0 opens all loaded rows, 1 closes all, 2
// goes to the top row. An empty tree has no top row and is left alone.
void CQXContentsPanel::OnExpand(int mode)
{
    const QModelIndex top = m_model->index(0, 0);
    if (!top.isValid())
        return;
    if (mode == 0) {
        // Only what is loaded: opening a million folders at once is no use.
        if (m_view->currentIndex().isValid()) {
            // Remembered as a node id, then selected and scrolled to again, because the rows
            // opened above it move it away from where the user was looking.
            const std::uint64_t caret = m_view->CaretNode();
            m_view->expandAll();
            m_view->Selection().SelectOnly(caret);
            m_view->scrollTo(m_model->IndexOfNode(caret));
        }
    } else if (mode == 1) {
        m_view->collapseAll();
        // The selected rows may now be hidden inside closed folders, so the selection moves to the
        // top row.
        m_view->Selection().SelectOnly(m_model->NodeOfIndex(top));
        m_view->scrollTo(top);
    } else if (mode == 2) {
        m_view->Selection().SelectOnly(m_model->NodeOfIndex(top));
        m_view->scrollTo(top);
    }
}

// Takes one snapshot of the chosen rows and the caret row, so that the commands need no access to
// the widgets. Without a current row both caret flags are false and the kind is 0.
QXTreeSelection CQXContentsPanel::CurrentSelection() const
{
    QXTreeSelection sel;
    sel.chosen = m_view->SelectedNodes();
    sel.caret = m_view->CaretNode();
    const QModelIndex at = m_view->currentIndex();
    sel.caretExpanded = at.isValid() && m_view->isExpanded(at);
    sel.caretHasRows = at.isValid() && m_model->hasChildren(at);
    sel.caretKind = at.isValid() ? at.data(QXContentsTreeModel::kKindRole).toInt() : 0;
    return sel;
}

// Shows the document's setting on the two buttons, of which at most one is checked; without a
// document neither is. setChecked doesn't emit triggered, so this can't run a command.
void CQXContentsPanel::UpdateToolbarChecks()
{
    CQXDoc* doc = GetCurrentDoc();
    const bool structure = doc && doc->GetShowSiteStructure() != 0;
    if (auto* a = m_toolBar->findChild<QAction*>(QStringLiteral("tree_cmd_%1").arg(ID_QX_SHOW_STRUCTURE)))
        a->setChecked(doc && structure);
    if (auto* a = m_toolBar->findChild<QAction*>(QStringLiteral("tree_cmd_%1").arg(ID_QX_SHOW_MAP)))
        a->setChecked(doc && !structure);
}

void CQXContentsPanel::BuildContextMenu()
{
    // Deleting null is harmless, so the first build and a later rebuild take the same path.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("contents_menu"));
    for (const MenuEntry& e : kMenu) {
        if (!e.id) {
            m_menu->addSeparator();
            continue;
        }
        QAction* a = m_menu->addAction(QString());
        a->setData(e.id);
        a->setProperty("qxStringId", e.stringId);
        a->setObjectName(QStringLiteral("tree_menu_%1").arg(e.id));
        a->setCheckable(e.id == ID_QX_SELECT_FOR_DOWNLOAD);
        if (e.keys)
            a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
        const int id = e.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

// Runs once from the constructor and again at each language change, so it only sets texts and
// never adds or removes actions.
void CQXContentsPanel::RetranslateUi()
{
    setWindowTitle(UiText(55467));
    // Entries in place (the menu may be open).
    for (QAction* a : m_menu->actions())
        if (const int stringId = a->property("qxStringId").toInt())
            a->setText(UiText(stringId).section(QLatin1Char('\t'), 0, 0));
    for (QAction* a : m_toolBar->actions())
        if (const int id = a->data().toInt()) {
            const QString tip = CommandTip(id);
            a->setText(tip);
            a->setToolTip(tip);
        }
    QXUiTranslator::ApplyLanguageFont(m_menu);
}

// Works out every entry's state afresh at each opening, since the selection and download state
// change in between. A state that OnUpdateCommand leaves unset counts as disabled or unchecked.
void CQXContentsPanel::ShowContextMenu(const QPoint& globalPos)
{
    for (QAction* a : m_menu->actions()) {
        if (a->isSeparator())
            continue;
        QXCmdUI ui;
        ui.id = a->data().toInt();
        OnUpdateCommand(ui);
        a->setEnabled(ui.enabled.value_or(false));
        a->setChecked(ui.checked.value_or(false));
    }
    m_menu->popup(globalPos);
}

// Decides what is enabled, both for the menu and for OnCommand, which refuses what is disabled
// here. Commands that depend on the project or document are settled in the switch; the rest go to
// m_commands with the current selection.
void CQXContentsPanel::OnUpdateCommand(QXCmdUI& ui)
{
    CQXDoc* doc = GetCurrentDoc();
    // Without m_commands everything is disabled, which is why OnCommand calls EnsureThread before
    // it asks.
    if (!doc || !m_commands) {
        ui.Enable(false);
        return;
    }
    switch (ui.id) {
    case ID_QX_SHOW_STRUCTURE:
    case ID_QX_SHOW_MAP:
        ui.Enable(true);
        // Checked when the setting and the button agree: with the structure shown, the map's id
        // gives true == false, so it is unchecked.
        ui.SetCheck((doc->GetShowSiteStructure() != 0) == (ui.id == ID_QX_SHOW_STRUCTURE));
        return;
    case ID_QX_EXPAND_TREE:
    case ID_QX_COLLAPSE_TREE:
    case ID_QX_TREE_ROOT:
    case ID_QX_UPDATE_TREE:
    case ID_QX_DELETE_TREE:
        ui.Enable(doc->IsProjectOpen());
        return;
    case ID_QX_START_DOWNLOAD:
        // A paused download still counts as downloading, so it is let through separately to be
        // started again.
        ui.Enable(doc->IsProjectOpen() && (!doc->IsDownloading() || doc->IsPaused()));
        return;
    case kOpenNodeId:
        ui.Enable(m_view->CaretNode() != 0);
        return;
    case ID_QX_PRINT_TREE:
        ui.Enable(doc->IsProjectOpen() && m_model->rowCount() > 0);
        return;
    default:
        break;
    }
    const QXTreeSelection sel = CurrentSelection();
    ui.Enable(m_commands->IsEnabled(ui.id, sel));
    if (ui.id == ID_QX_SELECT_FOR_DOWNLOAD)
        ui.SetCheck(m_commands->IsChecked(ui.id, sel));
}

// Returns true when the command was dealt with here, even if it had no effect, and false for want
// of a document or for an id with no case below. The handlers called from here rely on these
// checks and use the document and m_commands without testing them.
bool CQXContentsPanel::OnCommand(int id)
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || !EnsureThread())
        return false;
    QXCmdUI ui;
    ui.id = id;
    OnUpdateCommand(ui);
    if (!ui.enabled.value_or(false))
        return true;   // as a greyed entry: nothing happens
    // One snapshot, taken after the enabled check, serves the cases that need the selection
    // directly.
    const QXTreeSelection sel = CurrentSelection();
    switch (id) {
    case ID_QX_SHOW_STRUCTURE: OnShowView(true); return true;
    case ID_QX_SHOW_MAP: OnShowView(false); return true;
    case ID_QX_EXPAND_TREE: PostToThread(static_cast<int>(R::Expand), 0, 0); return true;
    case ID_QX_COLLAPSE_TREE: PostToThread(static_cast<int>(R::Expand), 0, 1); return true;
    case ID_QX_TREE_ROOT: PostToThread(static_cast<int>(R::Expand), 0, 2); return true;
    case ID_QX_UPDATE_TREE: PostToThread(static_cast<int>(R::Rebuild)); return true;
    case ID_QX_DELETE_TREE:
        PostToThread(static_cast<int>(R::Clear));
        doc->ClearTreeMarks();
        return true;
    case ID_QX_NODE_PROPERTIES: OnProperties(); return true;
    case ID_QX_ADD_FOLDER: OnAddNode(true); return true;
    case ID_QX_ADD_LINK: OnAddNode(false); return true;
    case ID_QX_DELETE_NODE: OnDelete(); return true;
    case ID_QX_EDIT_COPY: OnCopy(); return true;
    case ID_QX_EDIT_FIND: OnFind(); return true;
    case ID_QX_GO_TO: OnGoTo(); return true;
    case kOpenNodeId: OpenNode(sel.caret); return true;
    case ID_QX_PRINT_TREE: PrintTree(); return true;
    case ID_QX_ADD_URL_FILTER: OnAddUrlFilter(); return true;
    case ID_QX_SELECT_FOR_DOWNLOAD:
        // Targets works out the rows from the selection, while Download Selected below passes the
        // chosen rows alone.
        m_commands->SelectForNextDownload(QXContentsCommands::Targets(sel));
        return true;
    case ID_QX_DOWNLOAD_SELECTED:
        // The chosen rows join what was selected before.
        m_commands->MarkForDownload(sel.chosen);
        if (m_hooks.downloadSelected)
            m_hooks.downloadSelected();
        return true;
    case ID_QX_START_DOWNLOAD:
        if (m_hooks.frameCommand)
            m_hooks.frameCommand(ID_QX_START_DOWNLOAD);
        return true;
    case ID_QX_DOWNLOAD_BRANCH: {
        const std::string url = m_commands->BranchAddress(sel.caret);
        if (!url.empty() && m_hooks.downloadBranch)
            m_hooks.downloadBranch(url);
        return true;
    }
    case ID_QX_CONVERT_BRANCH:
        // The caret is only an id, so its node may be missing in the document; then nothing is
        // converted.
        if (CQXDocNode* node = doc->FindNodeById(sel.caret))
            doc->StartConvertLinks(node);
        return true;
    default:
        return false;
    }
}

void CQXContentsPanel::OnShowView(bool structure)
{
    CQXDoc* doc = GetCurrentDoc();
    if ((doc->GetShowSiteStructure() != 0) == structure)
        return;
    // The setting is stored before the rebuild is posted, so that the thread can't build the tree
    // from the old one.
    doc->SetShowStructure(structure ? 1 : 0);
    UpdateToolbarChecks();
    PostToThread(static_cast<int>(R::Rebuild));
}

// Returns whether the node had something to open, not whether it was shown. The open hook gets
// every target when it is set; otherwise only a local file goes to the desktop.
bool CQXContentsPanel::OpenNode(std::uint64_t id)
{
    if (!m_commands || !id)
        return false;
    bool local = false;
    const std::string target = m_commands->OpenTarget(id, &local);
    if (target.empty())
        return false;
    if (m_hooks.open)
        m_hooks.open(target);
    else if (local)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(target)));
    // Without a browser to show it, an offline error address opens nothing.
    return true;
}

// Both ways of asking, the hook and the pane's own dialog, read from and write back to the same
// request, so the code after them doesn't depend on which was used. Cancelling leaves the filters
// unchanged.
void CQXContentsPanel::OnAddUrlFilter()
{
    const std::vector<std::uint64_t> ids = QXContentsCommands::Targets(CurrentSelection());
    QXContentsCommands::UrlFilterFields fields;
    if (ids.empty() || !m_commands->GetUrlFilterFields(ids, fields))
        return;
    QXUrlFilterRequest request;
    request.protocols = fields.protocols;
    request.url = fields.url;
    request.server = fields.server;
    request.directory = fields.directory;
    request.file = fields.file;
    request.several = fields.several;
    bool accepted = false;
    if (m_hooks.urlFilter) {
        accepted = m_hooks.urlFilter(request);
    } else {
        CQXUrlFilter dlg(window());
        dlg.m_action = request.action;
        dlg.m_protocols = request.protocols;
        dlg.m_server = request.server;
        dlg.m_directory = request.directory;
        dlg.m_file = request.file;
        dlg.m_severalAddresses = request.several ? 1 : 0;
        accepted = dlg.exec() == QDialog::Accepted;
        request.action = dlg.m_action;
        request.protocols = dlg.m_protocols;
        request.server = dlg.m_server;
        request.directory = dlg.m_directory;
        request.file = dlg.m_file;
    }
    if (!accepted)
        return;
    // The url and several fields aren't copied back: they keep what GetUrlFilterFields gave for
    // the selected nodes.
    fields.protocols = request.protocols;
    fields.server = request.server;
    fields.directory = request.directory;
    fields.file = request.file;
    m_commands->AddUrlFilters(ids, request.action, fields);
}

void CQXContentsPanel::OnMoveNode(std::uint64_t id, std::uint64_t target)
{
    // Both parents are looked up before the move, while the rows still show the old places. The
    // new one is the target's parent, so the node joins the target's level.
    const std::uint64_t oldParent = m_model->NodeOfIndex(m_model->IndexOfNode(id).parent());
    const std::uint64_t newParent = m_model->NodeOfIndex(m_model->IndexOfNode(target).parent());
    if (!m_commands || !m_commands->MoveNode(id, target))
        return;
    // Both levels are read again, in the document's new order.
    if (oldParent && oldParent != newParent)
        PostToThread(static_cast<int>(R::Children), oldParent);
    // A move within one level posts a single reread, since the first test skips equal parents. A
    // parent of 0 has no level to read.
    if (newParent)
        PostToThread(static_cast<int>(R::Children), newParent);
    // Posted after the rereads, so that the moved row is back in the tree when it is to be
    // selected.
    PostToThread(static_cast<int>(R::Select), id);
}

void CQXContentsPanel::CreateTreeFont()
{
    // The built-in description names a font of another system: the view
    // keeps the desktop's font until the user picks one.
    const QXProgramOptions options = GetProgramOptions();
    const QXProgramOptions defaults;
    // Starting from the application's font each time, and not from the view's, keeps an earlier
    // choice from lingering when the options return to their defaults.
    QFont font = QApplication::font(m_view);
    if (options.FontName != defaults.FontName || options.FontHeight != defaults.FontHeight ||
        options.FontWeight != defaults.FontWeight) {
        const QString family = QString::fromStdString(options.FontName);
        if (!family.isEmpty() && QFontDatabase::hasFamily(family))
            font.setFamily(family);
        // A font height in pixels of a 96 dpi screen, as points.
        if (options.FontHeight)
            font.setPointSizeF(std::abs(options.FontHeight) * 72.0 / 96.0);
        if (options.FontWeight > 0)
            font.setWeight(static_cast<QFont::Weight>(std::clamp(options.FontWeight, 100, 900)));
    }
    m_view->setFont(font);
}

void CQXContentsPanel::SetTreeColors(const QColor& background, const QColor& text, const QColor& mark)
{
    QPalette palette = m_view->palette();
    // Missing colours come from the application's palette, not from the view's, which may still
    // hold those of the skin before.
    const QPalette base = QApplication::palette(m_view);
    palette.setColor(QPalette::Base, background.isValid() ? background : base.color(QPalette::Base));
    palette.setColor(QPalette::Text, text.isValid() ? text : base.color(QPalette::Text));
    m_view->setPalette(palette);
    m_view->SetMarkColor(mark);
    m_view->viewport()->update();
}

bool CQXContentsPanel::ShowContextMenuAt(std::uint64_t id)
{
    const QModelIndex at = m_model->IndexOfNode(id);
    if (!at.isValid())
        return false;
    // The node is selected before the menu opens because the entries' states and the commands work
    // on the selection, not on the clicked place.
    m_view->Selection().SelectOnly(id);
    m_view->scrollTo(at);
    ShowContextMenu(m_view->viewport()->mapToGlobal(m_view->visualRect(at).center()));
    return true;
}

void CQXContentsPanel::OnCopy()
{
    const std::string text = m_commands->CopyText(QXContentsCommands::Targets(CurrentSelection()));
    // With nothing to copy, the clipboard keeps what it had.
    if (!text.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// The dialog doesn't block the window and there is at most one: a second call brings the open one
// to the front.
void CQXContentsPanel::OnFind()
{
    if (m_find) {
        m_find->show();
        m_find->raise();
        m_find->activateWindow();
        return;
    }
    m_find = new CQXFindDlg(window());
    // Closing deletes the dialog, and the QPointer m_find then turns null by itself, so the next
    // call makes a new one.
    m_find->setAttribute(Qt::WA_DeleteOnClose);
    m_find->m_flags = m_findFlags;
    m_find->m_text = m_findText;
    m_find->m_direction = m_findDirection;
    m_find->m_onFind = [this](const QString& text, int flags, int direction) {
        // Stored before the search, so that the next dialog starts with these values even if
        // nothing was found.
        m_findText = text;
        m_findFlags = flags;
        m_findDirection = direction;
        if (!m_commands)
            return;
        // The search starts from the caret node, so once the found node has been selected, the
        // next press goes on from there.
        const std::uint64_t found =
            m_commands->FindNode(text.toStdString(), flags, direction, m_view->CaretNode());
        if (found)
            PostToThread(static_cast<int>(R::Select), found);
    };
    m_find->m_onClosed = [this] {
        if (m_find)
            m_find->close();
    };
    m_find->LoadValues({});
    m_find->show();
}

// Searches forward with no starting node and makes the text the last search, so the next Find
// dialog opens with it. Empty text, or a call before m_commands exists, returns false and leaves
// the last search as it was. The found row is selected later, by the thread's answer.
bool CQXContentsPanel::FindFromRoot(const std::string& text, int mask)
{
    if (!m_commands || text.empty())
        return false;
    m_findText = QString::fromStdString(text);
    m_findFlags = mask;
    m_findDirection = 1;
    const std::uint64_t found = m_commands->FindNode(text, mask, 1, 0);
    if (found)
        PostToThread(static_cast<int>(R::Select), found);
    return found != 0;
}

bool CQXContentsPanel::FindNodeByFile(const std::string& path) { return FindFromRoot(path, QX_FIND_PATHS); }

bool CQXContentsPanel::FindNodeByUrl(const std::string& url) { return FindFromRoot(url, QX_FIND_URLS); }

void CQXContentsPanel::OnGoTo()
{
    CQXGoToDlg dlg(window());
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (const std::uint64_t id = m_commands->GoToAddress(dlg.m_address.trimmed().toStdString()))
        PostToThread(static_cast<int>(R::Select), id);
}

namespace {

void ToDialog(const QXNodeProps& p, CQXPropDlg& dlg)
{
    dlg.m_title = QString::fromStdString(p.title);
    dlg.m_address = QString::fromStdString(p.url);
    dlg.m_fileName = QString::fromStdString(p.localPath);
    dlg.m_status = QString::fromStdString(p.status);
    dlg.m_size = QString::fromStdString(p.size);
    dlg.m_level = p.level;
    dlg.m_kind = p.kind;
    dlg.m_newNode = p.newNode ? 1 : 0;
    dlg.m_changeAllowed = p.changeAllowed ? 1 : 0;
}

// Only title, address and file name come back from the dialog; the other properties keep their
// values. Spaces around the address are cut, but those in the title and file name are kept.
void FromDialog(const CQXPropDlg& dlg, QXNodeProps& p)
{
    p.title = dlg.m_title.toStdString();
    p.url = dlg.m_address.trimmed().toStdString();
    p.localPath = dlg.m_fileName.toStdString();
}

} // namespace

void CQXContentsPanel::OnProperties()
{
    const std::vector<std::uint64_t> ids = QXContentsCommands::Targets(CurrentSelection());
    QXNodeProps props;
    if (ids.empty() || !m_commands->GetProps(ids, props))
        return;
    // The root has its own dialog with the project's totals; its result isn't read, so nothing is
    // written back.
    if (props.root) {
        CQXPropRootDlg dlg(window());
        dlg.m_title = QString::fromStdString(props.title);
        dlg.m_address = QString::fromStdString(props.url);
        dlg.m_totalSize = QString::fromStdString(props.size);
        dlg.m_found = props.found;
        dlg.m_downloaded = props.downloaded;
        dlg.m_errors = props.errors;
        dlg.m_filtered = props.filtered;
        dlg.m_incomplete = props.incomplete;
        dlg.exec();
        return;
    }
    CQXPropDlg dlg(window());
    ToDialog(props, dlg);
    // Changes are applied only for a single node that allows them. With several nodes the dialog
    // just shows their properties, even when closed with OK.
    if (dlg.exec() != QDialog::Accepted || ids.size() != 1 || !dlg.m_changeAllowed)
        return;
    FromDialog(dlg, props);
    bool titleChanged = false;
    m_commands->ApplyProps(ids.front(), props, &titleChanged);
}

// AddNode calls back for the properties in the middle of its work. On Cancel the callback leaves
// them as they were passed in.
void CQXContentsPanel::OnAddNode(bool folder)
{
    const std::vector<std::uint64_t> added =
        m_commands->AddNode(CurrentSelection(), folder, [this](QXNodeProps& props) {
            CQXPropDlg dlg(window());
            ToDialog(props, dlg);
            if (dlg.exec() == QDialog::Accepted)
                FromDialog(dlg, props);
        });
    // All inserts are posted before the selection, so that the first new row can exist by the time
    // it is to be selected.
    for (std::uint64_t id : added)
        PostToThread(static_cast<int>(R::Insert), id);
    if (!added.empty())
        PostToThread(static_cast<int>(R::Select), added.front());
}

void CQXContentsPanel::OnDelete()
{
    // The document is changed first, and the tree then drops the rows of the ids that DeleteNodes
    // returns. The posted ids are plain numbers, so they can be passed on although the nodes are
    // gone.
    for (std::uint64_t id : m_commands->DeleteNodes(QXContentsCommands::Targets(CurrentSelection())))
        PostToThread(static_cast<int>(R::Delete), id);
}

// Works without a document too, with an empty title. It prints from the view, so the rows must
// have arrived before the call; IsIdle tells when.
int CQXContentsPanel::PrintTreeToPdf(const QString& path, QString* error)
{
    CQXDoc* doc = GetCurrentDoc();
    QXTreePrinter printer(*m_view, QString::fromStdString(doc ? doc->GetTitle() : std::string()));
    return printer.PrintToPdf(path, error);
}

// Reads the title straight from the current document, so there must be one; OnCommand has checked
// that before it calls.
void CQXContentsPanel::PrintTree()
{
    QXTreePrinter printer(*m_view, QString::fromStdString(GetCurrentDoc()->GetTitle()));
    printer.PrintWithDialog(window());
}
