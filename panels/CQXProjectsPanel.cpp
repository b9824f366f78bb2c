/*
 * Puts a toolbar above the project tree and routes commands between the two, the document and the
 * main window. Document messages become calls on m_tree, while the tree puts its own questions
 * through the QXProjectTreeHost overrides, answered from the current document and the UI prompts.
 * When m_testHost is set it answers in their place, and the command methods then act as if a
 * document were open. Button states come from OnUpdateCommand, which UpdateToolBar queries button
 * by button.
 */
#include "panels/CQXProjectsPanel.h"

#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Command ids travel as text in the toolbar's action names. 0 marks a separator in the button
// table, so no command may use it.
constexpr int kLoadProject = 32914;
constexpr int kDeleteFromTree = 34001;
constexpr int kBrowseFiles = 32867;
constexpr int kNodeProperties = 32774;
constexpr int kDeleteFolder = 32773;
constexpr int kAddFolder = 32775;
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;

// QIcon::fromTheme gives a null icon when the desktop theme lacks the name; the style's standard
// icon then takes its place.
QIcon PaneIcon(const char* theme, QStyle::StandardPixmap fallback, QWidget* w) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme));
    return icon.isNull() ? w->style()->standardIcon(fallback) : icon;
}

}  // namespace

CQXProjectsPanel::CQXProjectsPanel(QWidget* parent)
    : CQXPane(kId, tr("Projects"), parent)
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(body);
    m_toolBar->setObjectName(QStringLiteral("projectsToolBar_32913"));
    m_toolBar->setIconSize(QSize(16, 16));
    struct Button { int id; const char* theme; QStyle::StandardPixmap fallback; const char* tip; };
    const Button buttons[] = {
        {kLoadProject, "document-open", QStyle::SP_DialogOpenButton, "Load Project"},
        {kDeleteFromTree, "list-remove", QStyle::SP_TrashIcon, "Delete Project"},
        {0, nullptr, QStyle::SP_CustomBase, nullptr},
        {kBrowseFiles, "folder-open", QStyle::SP_DirOpenIcon, "Browse Files"},
        {0, nullptr, QStyle::SP_CustomBase, nullptr},
        {kNodeProperties, "document-properties", QStyle::SP_FileDialogInfoView, "Node Properties"},
    };
    for (const Button& b : buttons) {
        if (!b.id) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(PaneIcon(b.theme, b.fallback, this), tr(b.tip));
        // UpdateToolBar reads the id back from this name by skipping the four characters of
        // "cmd_", so the prefix and that offset must change together.
        a->setObjectName(QStringLiteral("cmd_%1").arg(b.id));
        // The lambda needs its own copy of the id, because b refers into a local array that is
        // gone once the constructor returns.
        const int id = b.id;
        connect(a, &QAction::triggered, this, [this, id] {
            // These two commands are carried out by the pane itself; the others go out through
            // IssueCommand to the test host or the command sink.
            if (id == kDeleteFromTree || id == kNodeProperties) OnCommand(id);
            else IssueCommand(id);
        });
    }
    m_tree = new CQXProjectTree(this, body);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);
    setWidget(body);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CQXProjectsPanel::UpdateToolBar);
}

void CQXProjectsPanel::UpdateToolBar()
{
    for (QAction* a : m_toolBar->actions()) {
        // "cmd_32914" yields 32914. A separator has no such name, so the conversion gives 0 and it
        // is skipped.
        const int id = a->objectName().mid(4).toInt();
        if (!id) continue;
        QXCmdUI ui;
        ui.id = id;
        OnUpdateCommand(ui);
        // A command whose rule leaves enabled unset is shown disabled.
        a->setEnabled(ui.enabled.value_or(false));
    }
}

bool CQXProjectsPanel::IsDocumentOpen() const
{
    return GetCurrentDoc() != nullptr;
}

void CQXProjectsPanel::GetSelectedProjects(std::vector<std::string>& files, std::vector<std::intptr_t>& items) const
{
    m_tree->GetSelectedProjects(files, items);
}

std::intptr_t CQXProjectsPanel::FindProjectItem(const std::string& path) const
{
    // Returns 0 when the file is not listed. SetEntryValue reads an id of 0 as the current entry,
    // so callers must check before passing the result on.
    QXProjectEntry* e = m_tree->List().FindProjectEntry(path);
    return e ? e->id : 0;
}

// ---- document messages ----

int CQXProjectsPanel::OnProjectCurrent(const std::string& title, const std::string& file)
{
    m_tree->SetCurrentProject(title, file);
    return 1;
}

int CQXProjectsPanel::OnProjectFile(const std::string& path)
{
    m_lastFile = path;
    // With no current entry, or with path already listed, SetCurrentProject makes that file's
    // entry current. Otherwise the current entry keeps its place and only its file changes: with
    // a.qx current and b.qx unlisted, saving as b.qx rewrites the current entry's file.
    CQXDoc* doc = GetCurrentDoc();
    // A first save lists the project; saving under another name moves its entry.
    if (!m_tree->GetCurrentEntry() || m_tree->List().FindProjectEntry(path))
        m_tree->SetCurrentProject(doc ? doc->GetTitle() : path, path);
    else
        m_tree->SetEntryValue(1, 0, path, 0);
    return 1;
}

int CQXProjectsPanel::OnProjectStatus(std::intptr_t item, std::intptr_t state)
{
    m_lastState = state;
    // An item of 0 addresses the current entry. The tree gets the state narrowed to int, while
    // m_lastState keeps the full value.
    m_tree->SetEntryValue(2, item, {}, static_cast<int>(state));
    return 1;
}

int CQXProjectsPanel::OnProjectSelect(const std::string& path)
{
    // An empty path leaves the remembered file alone but is still passed to the tree.
    if (!path.empty()) m_lastFile = path;
    m_tree->SelectProjectByFile(path);
    return 1;
}

// ---- commands ----

void CQXProjectsPanel::DeleteProjectFromTree()
{
    // The path is copied out first, since removing the entries changes the selection it is read
    // from.
    const std::string file = m_tree->GetSelectedProjectFile();
    if (!file.empty()) m_tree->RemoveEntriesOfFile(file);
    if (CQXDoc* doc = GetCurrentDoc()) doc->CloseProjectAndReset();
}

bool CQXProjectsPanel::OnCommand(int id)
{
    // False tells the caller that the command was not handled here; true means it was recognised,
    // even if it then had no effect, as with a folder deletion during a download.
    if (!IsDocumentOpen() && !m_testHost) return false;
    switch (id) {
    case kDeleteFromTree: DeleteProjectFromTree(); return true;
    case kDeleteFolder:
        if (!Busy()) m_tree->DeleteSelectedFolder();
        return true;
    case kAddFolder: m_tree->AddFolder(tr("New Folder").toStdString()); return true;
    case kNodeProperties: m_tree->ShowEntryProperties(GetCurrentDoc()); return true;
    case kCopy: m_tree->CopyToClipboard(); return true;
    case kCut: m_tree->CutToClipboard(); return true;
    case kPaste: m_tree->PasteFromClipboard(); return true;
    default: return false;
    }
}

void CQXProjectsPanel::OnUpdateCommand(QXCmdUI& ui)
{
    const bool open = IsDocumentOpen() || m_testHost;
    const bool busy = Busy();
    // May be null when nothing is selected, so each rule below tests sel before using it.
    QXProjectEntry* sel = m_tree->GetSelectedEntry();
    const bool project = sel && sel->IsProject();
    switch (ui.id) {
    case kAddFolder: ui.Enable(open && !busy); break;
    case kDeleteFolder: ui.Enable(open && !busy && sel && sel->IsFolder()); break;
    case kDeleteFromTree:
    case kLoadProject: ui.Enable(open && project && !busy); break;
    case kBrowseFiles: ui.Enable(open && project); break;
    // The root entry has no parent, which keeps its properties out of reach.
    case kNodeProperties: ui.Enable(open && sel && sel->parent); break;
    case kCopy:
    case kCut: ui.Enable(project && !busy); break;
    case kPaste: ui.Enable(m_tree->CanPaste()); break;
    default: CQXPane::OnUpdateCommand(ui); break;
    }
}

// ---- the tree's host ----

bool CQXProjectsPanel::IsDownloading()
{
    if (m_testHost) return m_testHost->IsDownloading();
    CQXDoc* doc = GetCurrentDoc();
    // Without a document nothing counts as downloading, so Busy() is false.
    return doc && doc->IsDownloading();
}

bool CQXProjectsPanel::LoadProject(const std::string& file)
{
    if (m_testHost) return m_testHost->LoadProject(file);
    CQXDoc* doc = GetCurrentDoc();
    // The document refuses to open while it is busy; false then reaches the tree and the front
    // pane stays as it is.
    if (!doc || !doc->OpenProjectIfIdle(file, true)) return false;
    IssueCommand(34011);   // the Contents pane comes to the front
    return true;
}

void CQXProjectsPanel::IssueCommand(int id)
{
    if (m_testHost) m_testHost->IssueCommand(id);
    else if (m_sink) m_sink(id);
}

bool CQXProjectsPanel::AskYesNo(const std::string& text)
{
    if (m_testHost) return m_testHost->AskYesNo(text);
    // Closing the box without choosing Yes counts as No.
    return GetUiPrompts().MessageBox(text, QX_MB_YESNO | QX_MB_ICONQUESTION) == QX_IDYES;
}

void CQXProjectsPanel::ShowMessage(const std::string& text)
{
    if (m_testHost) {
        m_testHost->ShowMessage(text);
        return;
    }
    GetUiPrompts().MessageBox(text, QX_MB_OK | QX_MB_ICONWARNING);
}

std::string CQXProjectsPanel::PasteProject(const std::string& name, const std::string& file)
{
    if (m_testHost) return m_testHost->PasteProject(name, file);
    // The document copies the file under the first free "_N" name, opens
    // the copy and adds "_N" to its title.
    CQXDoc* doc = GetCurrentDoc();
    // The error_code overload makes a failed file check return false instead of throwing.
    std::error_code ec;
    if (!doc || doc->IsDownloading() || file.empty() || !std::filesystem::is_regular_file(file, ec)) return {};
    if (!doc->PasteProject(file)) return {};
    // The copy is now the open project, so the document's own path is the new file's path.
    return doc->GetProjectPathRef();
}
