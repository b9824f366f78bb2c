/*
 * Shows a tree of folders and projects and turns the user's input into changes of it or commands
 * for the host. The entries in m_list are the truth; the widget items are a throwaway picture that
 * holds only entry ids. A change of structure is made in the list first, then Rebuild replaces the
 * items and SelectEntry restores a selection, in that order. A change to a single entry only needs
 * Decorate. While m_rebuilding is set, signals from the items are ignored, so drawing the tree
 * never writes back into the entries.
 */
#include "panels/CQXProjectTree.h"

#include "dialogs/CQXPrTreePropDlg.h"
#include "dialogs/QXLanguageHub.h"
#include "model/QXProjectsClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTimer>

#include <filesystem>

namespace {

// The only link from an item to its entry. An id can be looked up again after the entry is gone,
// where a stored pointer would dangle.
constexpr int kIdRole = Qt::UserRole + 1;
// Kept in English here and marked for translation; ShownName translates it each time the root is
// drawn, so a language change needs no change in the list.
constexpr char kRootName[] = QT_TR_NOOP("All Projects");

// Commands of the main window.
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kAddFolder = 32775;
constexpr int kDeleteFromTree = 34001;
constexpr int kDeleteProject = 32823;
constexpr int kDeleteFolder = 32773;
constexpr int kBrowseFiles = 32867;
// The Log File pane answers these same three Edit ids with its own meaning.
constexpr int kCut = 57635;
constexpr int kCopy = 57634;
constexpr int kPaste = 57637;
constexpr int kStart = 32801;
constexpr int kPause = 32837;
constexpr int kStop = 32797;
constexpr int kSchedule = 32815;
constexpr int kProjectSettings = 32799;
constexpr int kProperties = 32774;

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

// Images: 0 folder, 1 open folder, 2 project, 3..8 states 1..6.
QIcon LoadImageIcon(int image) {
    // Image 2 has no case of its own and takes the default, as would a number outside the list.
    switch (image) {
    case 0: return ThemeIcon("folder", QStyle::SP_DirIcon);
    case 1: return ThemeIcon("folder-open", QStyle::SP_DirOpenIcon);
    case 3: return ThemeIcon("emblem-downloads", QStyle::SP_ArrowDown);
    case 4: return ThemeIcon("emblem-default", QStyle::SP_DialogApplyButton);
    case 5: return ThemeIcon("process-stop", QStyle::SP_BrowserStop);
    case 6: return ThemeIcon("media-playback-pause", QStyle::SP_MediaPause);
    case 7: return ThemeIcon("dialog-warning", QStyle::SP_MessageBoxWarning);
    case 8: return ThemeIcon("emblem-important", QStyle::SP_MessageBoxInformation);
    default: return ThemeIcon("text-x-generic", QStyle::SP_FileIcon);
    }
}

}  // namespace

CQXProjectTree::CQXProjectTree(QXProjectTreeHost* host, QWidget* parent)
    : QTreeWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("projectTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setRootIsDecorated(true);
    // This signal also fires when code sets an item's text, icon, font or flags, not just after an
    // edit by the user; m_rebuilding tells the two apart.
    connect(this, &QTreeWidget::itemChanged, this, &CQXProjectTree::OnItemChanged);
    // A rebuild sets the items from the entries, not the other way round.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_rebuilding) return;
        QXProjectEntry* e = EntryOf(item);
        if (e) e->expanded = true;
        Decorate(item, e);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (m_rebuilding) return;
        QXProjectEntry* e = EntryOf(item);
        if (e) e->expanded = false;
        Decorate(item, e);
    });
    // The root keeps the built-in English name; it is shown translated.
    m_list.Root()->name = kRootName;
    // Only the root has a translated name, so it alone is redrawn. With the tree as context
    // object, the connection ends when the tree is destroyed.
    connect(&QXLanguageHub::Instance(), &QXLanguageHub::LanguageChanged, this, [this] {
        if (QTreeWidgetItem* root = topLevelItem(0))
            Decorate(root, m_list.Root());
    });
    BuildContextMenu();
    Rebuild();
    SelectEntry(m_list.Root());
}

CQXProjectTree::~CQXProjectTree()
{
    // Does nothing when ReadListFile was never called, because the path is still empty.
    WriteListFile();
}

void CQXProjectTree::BuildContextMenu()
{
    m_menu = new QMenu(this);
    // Each action captures its id by value and only asks the host to carry out the command; the
    // menu changes no entry itself.
    auto add = [this](QMenu* menu, const QString& text, int id) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { m_host->IssueCommand(id); });
    };
    QMenu* newMenu = m_menu->addMenu(tr("New"));
    add(newMenu, tr("Project..."), kFileNew);
    add(newMenu, tr("Folder"), kAddFolder);
    add(m_menu, tr("Open..."), kFileOpen);
    QMenu* del = m_menu->addMenu(tr("Delete"));
    add(del, tr("Project From the Tree"), kDeleteFromTree);
    add(del, tr("Project File"), kDeleteProject);
    del->addSeparator();
    add(del, tr("Folder"), kDeleteFolder);
    m_menu->addSeparator();
    add(m_menu, tr("Browse Downloaded Files"), kBrowseFiles);
    m_menu->addSeparator();
    add(m_menu, tr("Cut"), kCut);
    add(m_menu, tr("Copy"), kCopy);
    add(m_menu, tr("Paste"), kPaste);
    m_menu->addSeparator();
    add(m_menu, tr("Start Download"), kStart);
    add(m_menu, tr("Pause Download"), kPause);
    add(m_menu, tr("Stop Download"), kStop);
    m_menu->addSeparator();
    add(m_menu, tr("Schedule..."), kSchedule);
    m_menu->addSeparator();
    add(m_menu, tr("Project Settings..."), kProjectSettings);
    add(m_menu, tr("Properties..."), kProperties);
}

// ---- list file ----

void CQXProjectTree::ReadListFile(const std::string& path)
{
    // Set before reading, so that even after a failed read the list is later written to this path.
    m_listPath = path;
    std::string message;
    m_list.Clear();
    // The old id belongs to the list just cleared; left in place, it could mark an unrelated new
    // entry as the open project.
    m_currentId = 0;
    m_list.ReadFile(path, &message);
    if (!message.empty()) {
        // The end of the program writes the list again: the damaged file
        // is kept beside it first, so nothing unread is lost.
        std::error_code ec;
        // For "list.dat" the copy is "list.dat.damaged". A copy kept from an earlier failure is
        // overwritten, and if copying fails, only the sentence about it is left out of the
        // message.
        const std::string keep = path + ".damaged";
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) message += " The damaged file is kept as '" + keep + "'.";
        emit listMessage(QString::fromStdString(message));
        // Said once the window is up.
        QTimer::singleShot(0, this, [this, message] { m_host->ShowMessage(message); });
    }
    Rebuild();
    SelectEntry(m_list.Root());
}

bool CQXProjectTree::WriteListFile()
{
    return !m_listPath.empty() && m_list.WriteFile(m_listPath);
}

// ---- items ----

// Each image is loaded once per style: a list of many projects shares them.
const QIcon& CQXProjectTree::ImageIcon(int image)
{
    // Standard icons come from the application style, so a change of style empties the cache and
    // each image is loaded again on its next use.
    if (m_iconStyle != QApplication::style()) {
        m_iconStyle = QApplication::style();
        m_icons = {};
    }
    // The range check comes before the array access; an unknown image is shown as a plain project.
    if (image < 0 || image >= static_cast<int>(m_icons.size())) image = 2;
    QIcon& icon = m_icons[static_cast<size_t>(image)];
    if (icon.isNull()) icon = LoadImageIcon(image);
    return icon;
}

int CQXProjectTree::StatusImage(int status)
{
    // Status 1 gives image 3 and status 6 gives image 8; status 0, 7 or a negative number gives
    // image 2, the project without a state.
    return status >= 1 && status <= 6 ? status + 2 : 2;
}

QString CQXProjectTree::ShownName(const QXProjectEntry* entry) const
{
    const QString name = QString::fromStdString(entry->name);
    // An entry without a parent is the root. Both the English and the translated text count as the
    // built-in name, since an edit in place can store the translated one. A root renamed to
    // something else is shown as it is.
    if (!entry->parent && (name == QLatin1String(kRootName) || name == tr(kRootName)))
        return tr(kRootName);
    return name;
}

void CQXProjectTree::Decorate(QTreeWidgetItem* item, const QXProjectEntry* entry)
{
    if (!item || !entry) return;
    // The setters below would raise itemChanged and lead back into OnItemChanged. The old value is
    // restored rather than set to false, because Rebuild calls this with the flag already up and
    // needs it to stay up for the items that follow.
    const bool was = m_rebuilding;
    m_rebuilding = true;
    item->setText(0, ShownName(entry));
    // A folder's picture follows the item's expanded state, not the entry's, so the item must be
    // expanded or collapsed before this runs.
    int image = entry->IsProject() ? StatusImage(entry->status) : (item->isExpanded() ? 1 : 0);
    item->setIcon(0, ImageIcon(image));
    QFont f = font();
    f.setBold(entry->id == m_currentId && entry->IsProject());
    item->setFont(0, f);
    item->setToolTip(0, QString::fromStdString(entry->file));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Folders can be renamed in place, projects cannot. Both accept drops; the list's Move decides
    // where an entry dropped on a project goes.
    if (!entry->IsProject()) flags |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    else flags |= Qt::ItemIsDropEnabled;
    if (!entry->parent) flags &= ~Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    m_rebuilding = was;
}

QTreeWidgetItem* CQXProjectTree::MakeItem(QXProjectEntry* entry, QTreeWidgetItem* parent)
{
    // Created inside the tree from the start, because setExpanded has no effect on an item that
    // belongs to no view.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setData(0, kIdRole, entry->id);
    for (auto& c : entry->children) MakeItem(c.get(), item);
    // Must come before Decorate, which reads the expanded state to choose between the open and the
    // closed folder. The entry keeps its own flag, since m_rebuilding is set here and the expand
    // handler returns at once.
    item->setExpanded(entry->expanded);
    Decorate(item, entry);
    return item;
}

void CQXProjectTree::Rebuild()
{
    // Selection and caret are saved as ids because clear() deletes every item. Any QTreeWidgetItem
    // pointer taken before a rebuild is dead after it; pointers to entries are not touched.
    std::vector<int> selected;
    for (QTreeWidgetItem* it : selectedItems()) selected.push_back(it->data(0, kIdRole).toInt());
    const int caret = currentItem() ? currentItem()->data(0, kIdRole).toInt() : 0;
    m_rebuilding = true;
    clear();
    MakeItem(m_list.Root(), nullptr);
    // An id whose entry has left the list finds nothing and is passed over, so removed entries
    // simply drop out of the selection.
    for (int id : selected)
        if (QTreeWidgetItem* it = ItemOf(m_list.FindById(id))) it->setSelected(true);
    // NoUpdate moves the caret without replacing the selection just restored.
    if (QTreeWidgetItem* it = ItemOf(m_list.FindById(caret)))
        setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    m_rebuilding = false;
}

QTreeWidgetItem* CQXProjectTree::ItemOf(const QXProjectEntry* entry) const
{
    if (!entry) return nullptr;
    // Walks the whole tree for each lookup, so callers should not rely on it inside large loops.
    // The const_cast is there because the iterator takes a non-const widget.
    QTreeWidgetItemIterator it(const_cast<CQXProjectTree*>(this));
    for (; *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == entry->id) return *it;
    return nullptr;
}

QXProjectEntry* CQXProjectTree::EntryOf(const QTreeWidgetItem* item)
{
    return item ? m_list.FindById(item->data(0, kIdRole).toInt()) : nullptr;
}

// ---- selection ----

std::vector<QXProjectEntry*> CQXProjectTree::GetSelectedEntries()
{
    std::vector<QXProjectEntry*> out;
    QHash<int, bool> chosen;
    // selectedItems promises no useful order. Walking the list in pre-order gives the entries from
    // top to bottom: a click on C followed by Ctrl and a click on A still yields A, C.
    for (QTreeWidgetItem* it : selectedItems()) chosen.insert(it->data(0, kIdRole).toInt(), true);
    for (QXProjectEntry* e : m_list.PreOrder())
        if (chosen.contains(e->id)) out.push_back(e);
    return out;
}

QXProjectEntry* CQXProjectTree::GetSelectedEntry()
{
    const std::vector<QXProjectEntry*> sel = GetSelectedEntries();
    // With several entries selected the topmost one speaks for all. With one or none it is the
    // caret's entry, which can be an item that is not selected.
    if (sel.size() > 1) return sel.front();
    return EntryOf(currentItem());
}

bool CQXProjectTree::IsProjectSelected()
{
    QXProjectEntry* e = GetSelectedEntry();
    return e && e->IsProject();
}

bool CQXProjectTree::IsFolderSelected()
{
    QXProjectEntry* e = GetSelectedEntry();
    return e && e->IsFolder();
}

std::string CQXProjectTree::GetSelectedProjectFile()
{
    QXProjectEntry* e = GetSelectedEntry();
    std::string file = e && e->IsProject() ? e->file : std::string();
    // A folder, or a project without a file, falls back on the open project, so a command for "the
    // project" still has a target. The result is empty only when that fails too.
    if (file.empty())
        if (QXProjectEntry* cur = GetCurrentEntry(); cur && cur->IsProject()) file = cur->file;
    return file;
}

void CQXProjectTree::GetSelectedProjects(std::vector<std::string>& files, std::vector<std::intptr_t>& items)
{
    files.clear();
    items.clear();
    const std::vector<QXProjectEntry*> sel = GetSelectedEntries();
    std::vector<QXProjectEntry*> chosen;
    if (sel.size() > 1) chosen = sel;
    else if (QXProjectEntry* e = EntryOf(currentItem())) chosen.push_back(e);
    // The two vectors stay parallel: files[i] belongs to the entry with id items[i]. Folders and
    // projects without a file are left out of both.
    for (QXProjectEntry* e : chosen) {
        if (!e->IsProject() || e->file.empty()) continue;
        files.push_back(e->file);
        items.push_back(e->id);
    }
}

void CQXProjectTree::GetInsertPosition(QXProjectEntry*& parent, QXProjectEntry*& after)
{
    parent = nullptr;
    after = nullptr;
    QXProjectEntry* e = GetSelectedEntry();
    if (!e) return;
    // A folder receives the new entry itself, a project passes it to its own parent. In either
    // case it goes last: with A selected in a folder of A, B and C, the position is after C. A
    // null "after" means that the folder is empty, and both results are null when nothing is
    // selected.
    parent = e->IsProject() ? e->parent : e;
    after = parent->children.empty() ? nullptr : parent->children.back().get();
}

void CQXProjectTree::SelectEntry(QXProjectEntry* entry)
{
    QTreeWidgetItem* item = ItemOf(entry);
    if (!item) return;
    // Makes the item the caret and the sole selected item. A null entry, or one without an item
    // yet, leaves the selection alone, so a new entry needs Rebuild first.
    selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::ClearAndSelect);
    scrollToItem(item);
}

// ---- the open project ----

QXProjectEntry* CQXProjectTree::GetCurrentEntry()
{
    return m_currentId ? m_list.FindById(m_currentId) : nullptr;
}

void CQXProjectTree::SetCurrentProject(const std::string& title, const std::string& file)
{
    // A project without a file gets its entry once it is saved.
    if (file.empty()) {
        m_currentId = 0;
        Rebuild();
        return;
    }
    // The file identifies the project and the title does not: a known file only gets its title
    // updated and keeps its place in the tree, and a file not yet listed gets an entry at the
    // insert position.
    QXProjectEntry* e = m_list.FindProjectEntry(file);
    if (e) {
        e->name = title;
    } else {
        QXProjectEntry* parent = nullptr;
        QXProjectEntry* after = nullptr;
        GetInsertPosition(parent, after);
        e = m_list.Insert(m_list.NewEntry(QXProjectEntry::kProject, title, file), parent, after);
        // Set before Rebuild, which copies the flag to the items; otherwise the new entry would
        // sit in a closed folder.
        if (e->parent) e->parent->expanded = true;
    }
    m_currentId = e->id;
    Rebuild();
    SelectEntry(e);
}

bool CQXProjectTree::SelectProjectByFile(const std::string& path)
{
    // An empty path means that no project is open. An unlisted path returns false and leaves the
    // current mark as it was.
    if (path.empty()) {
        m_currentId = 0;
        Rebuild();
        return true;
    }
    QXProjectEntry* e = m_list.FindProjectEntry(path);
    if (!e) return false;
    m_currentId = e->id;
    Rebuild();
    SelectEntry(e);
    return true;
}

bool CQXProjectTree::SetEntryValue(int what, std::intptr_t id, const std::string& text, int number)
{
    // Id 0 stands for the open project. The root is refused, as is a file or a status for a
    // folder. "what" picks the value: 0 the name and 1 the file, both from text, 2 the status from
    // number.
    QXProjectEntry* e = id ? m_list.FindById(static_cast<int>(id)) : GetCurrentEntry();
    if (!e || !e->parent) return false;
    switch (what) {
    case 0: e->name = text; break;
    case 1:
        if (!e->IsProject()) return false;
        e->file = text;
        break;
    case 2:
        if (!e->IsProject()) return false;
        e->status = number;
        break;
    default: return false;
    }
    // The structure is unchanged, so one item is redrawn and the rest keep their state.
    Decorate(ItemOf(e), e);
    return true;
}

void CQXProjectTree::RemoveEntriesOfFile(const std::string& path)
{
    m_list.RemoveEntriesOfFile(path);
    m_currentId = 0;
    Rebuild();
}

// ---- commands ----

bool CQXProjectTree::LoadSelectedProject()
{
    const std::string file = GetSelectedProjectFile();
    // False means that nothing was loaded, which lets the key and mouse handlers pass the event on
    // to the base class.
    return !file.empty() && m_host->LoadProject(file);
}

QXProjectEntry* CQXProjectTree::AddFolder(const std::string& name)
{
    QXProjectEntry* parent = nullptr;
    QXProjectEntry* after = nullptr;
    GetInsertPosition(parent, after);
    QXProjectEntry* e = m_list.Insert(m_list.NewEntry(QXProjectEntry::kFolder, name), parent, after);
    if (e->parent) e->parent->expanded = true;
    Rebuild();
    SelectEntry(e);
    // The editor opens on the new folder's name only if the tree is visible. What the user types
    // arrives later through OnItemChanged; until then the entry has the name passed in.
    if (QTreeWidgetItem* item = ItemOf(e); item && isVisible()) editItem(item, 0);
    return e;
}

void CQXProjectTree::RemoveEntry(QXProjectEntry* entry)
{
    // The selection moves first: the previous sibling, else the parent.
    QXProjectEntry* target = entry->parent;
    // For the third of five siblings i is 2 and the second becomes the target; for the first one
    // the target stays the parent.
    const int i = entry->IndexInParent();
    if (i > 0) target = entry->parent->children[static_cast<std::size_t>(i - 1)].get();
    // The open project loses its mark if it is the entry itself or lies anywhere below it. This is
    // tested while the entry is still in the list, as the ancestry is gone afterwards.
    if (m_currentId == entry->id || QXProjectList::IsAncestorOf(entry, m_list.FindById(m_currentId)))
        m_currentId = 0;
    SelectEntry(target);
    // Only the list changes here. The item stays visible until the caller runs Rebuild, which lets
    // a cut remove several entries and rebuild once.
    m_list.Remove(entry);
}

bool CQXProjectTree::DeleteSelectedFolder()
{
    QXProjectEntry* e = GetSelectedEntry();
    if (!e || !e->IsFolder()) return false;
    if (!m_host->AskYesNo("Do you want to delete the folder?\n\nOnly project links in this folder, if any, "
                          "will be removed.\nThe projects themselves won't be deleted."))
        return false;
    // Worked out before the removal and kept as an id, because afterwards the folder can no longer
    // be asked for its neighbours.
    const int target = e->IndexInParent() > 0 ? e->parent->children[static_cast<std::size_t>(e->IndexInParent() - 1)]->id
                                              : e->parent->id;
    RemoveEntry(e);
    Rebuild();
    SelectEntry(m_list.FindById(target));
    return true;
}

bool CQXProjectTree::MoveEntry(QXProjectEntry* entry, QXProjectEntry* target)
{
    // A refused move leaves list and items untouched.
    if (!m_list.Move(entry, target)) return false;
    if (target && !target->IsProject()) target->expanded = true;
    Rebuild();
    SelectEntry(entry);
    return true;
}

bool CQXProjectTree::CanCopy()
{
    // CopyToClipboard and CutToClipboard do not test this themselves, and CanPaste likewise stands
    // apart from PasteFromClipboard.
    return IsProjectSelected() && !m_host->IsDownloading();
}

bool CQXProjectTree::CanPaste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kMimeType)) && !m_host->IsDownloading();
}

std::string CQXProjectTree::BuildClipboardBlock(bool cut)
{
    std::vector<QXProjectEntry*> sel = GetSelectedEntries();
    if (sel.size() <= 1) {
        sel.clear();
        if (QXProjectEntry* e = EntryOf(currentItem())) sel.push_back(e);
    }
    if (sel.empty()) return {};
    std::vector<QXClipboardProject> records;
    std::vector<int> written;
    for (QXProjectEntry* e : sel) {
        // Folders are skipped as records but still count in the size passed below: two projects
        // and a folder give two records and a count of 3.
        if (!e->IsProject()) continue;
        records.push_back({e->name, e->file});
        written.push_back(e->id);
    }
    if (records.empty()) return {};
    std::string block = BuildProjectsClipboardBlock(records, sel.size());
    if (cut) {
        // Looked up by id each time, since removing one entry may take others below it along;
        // those are then not found and are skipped.
        for (int id : written)
            if (QXProjectEntry* e = m_list.FindById(id)) RemoveEntry(e);
        // Each RemoveEntry moved the caret to a neighbour, so it now stands on the one chosen for
        // the last entry removed.
        const int caret = currentItem() ? currentItem()->data(0, kIdRole).toInt() : 0;
        Rebuild();
        SelectEntry(m_list.FindById(caret));
    }
    return block;
}

bool CQXProjectTree::CopyToClipboard()
{
    const std::string block = BuildClipboardBlock(false);
    // With no project selected the clipboard keeps what it held.
    if (block.empty()) return false;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool CQXProjectTree::CutToClipboard()
{
    // The entries go only once their block is on the clipboard.
    if (!CopyToClipboard()) return false;
    // The selection has not changed since the copy, so this covers the same entries. It is called
    // for the removal, and the block it returns is not needed.
    BuildClipboardBlock(true);
    return true;
}

bool CQXProjectTree::PasteFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
    const QByteArray bytes = data->data(QString::fromLatin1(kMimeType));
    std::vector<QXClipboardProject> records;
    std::string error;
    // The view points into bytes, which must live until the call returns.
    if (!ReadProjectsClipboardBlock(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                    records, &error)) {
        m_host->ShowMessage(error);
        return false;
    }
    bool any = false;
    for (const QXClipboardProject& r : records) {
        // Runs before the insert position is taken: the host may change the list while it makes
        // the copy, and pointers fetched earlier could then be stale.
        const std::string copy = m_host->PasteProject(r.name, r.file);
        // One failed copy does not stop the others; the result is true if at least one was pasted.
        if (copy.empty()) continue;
        QXProjectEntry* parent = nullptr;
        QXProjectEntry* after = nullptr;
        GetInsertPosition(parent, after);
        // The copy's name adds "_N" to the file's: the entry's name does too.
        const QString original = QFileInfo(QString::fromStdString(r.file)).completeBaseName();
        // For "site.dat" copied to "site_2.dat" the stems are "site" and "site_2", so the suffix
        // is "_2" and an entry named "My site" becomes "My site_2". If the copy's stem does not
        // begin with the original's, the name is used without a suffix.
        const QString stem = QFileInfo(QString::fromStdString(copy)).completeBaseName();
        const std::string suffix = stem.startsWith(original) ? stem.mid(original.size()).toStdString() : std::string();
        // Opening the copy may have listed it already, under its new title.
        QXProjectEntry* e = m_list.FindProjectEntry(copy);
        if (!e)
            e = m_list.Insert(m_list.NewEntry(QXProjectEntry::kProject, r.name + suffix, copy), parent, after);
        if (e->parent) e->parent->expanded = true;
        Rebuild();
        // Selecting the new entry also steers the next round: it is a project, so the following
        // copy goes to the end of the same folder and the pasted order is kept.
        SelectEntry(e);
        any = true;
    }
    return any;
}

void CQXProjectTree::ShowEntryProperties(CQXDoc* doc)
{
    QXProjectEntry* e = GetSelectedEntry();
    if (!e || !e->parent) return;
    // The dialog runs its own event loop, during which the entry may be deleted; the id is safe to
    // hold across it, the pointer is not.
    const int id = e->id;
    CQXPrTreePropDlg dlg(window());
    dlg.m_doc = doc;
    dlg.m_folder = e->IsProject() ? 0 : 1;
    dlg.m_title = QString::fromStdString(e->name);
    dlg.m_projectFile = e->IsProject() ? QString::fromStdString(e->file) : QString();
    if (dlg.exec() != QDialog::Accepted || !dlg.m_changeProperties) return;
    // The list may have changed while the dialog was open.
    e = m_list.FindById(id);
    if (!e) return;
    // An empty title or file changes nothing.
    const std::string title = dlg.m_title.trimmed().toStdString();
    const std::string file = dlg.m_projectFile.trimmed().toStdString();
    if (!title.empty()) e->name = title;
    if (e->IsProject() && !file.empty()) e->file = file;
    // Enough for a new name or file, since the entry has not moved.
    Decorate(ItemOf(e), e);
}

// ---- input ----

void CQXProjectTree::OnItemChanged(QTreeWidgetItem* item, int)
{
    // Lets through only changes made by an edit in the tree, not those made by Rebuild or
    // Decorate.
    if (m_rebuilding) return;
    QXProjectEntry* e = EntryOf(item);
    if (!e) return;
    const std::string text = item->text(0).toStdString();
    // Projects are renamed through their properties; an empty name changes nothing.
    if (!e->IsProject() && !text.empty()) e->name = text;
    // Writes the entry's name back to the item, so a rejected text, such as an empty one,
    // disappears from view again.
    Decorate(item, e);
}

void CQXProjectTree::keyPressEvent(QKeyEvent* event)
{
    // While a name is being edited, Delete, Enter and F2 belong to the editor.
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Delete) {
            QXProjectEntry* e = GetSelectedEntry();
            // For a project this is the command that deletes the project file, not the one that
            // only takes it off the tree. The root has no parent and gets no command, yet the key
            // is still consumed.
            if (e && e->parent) m_host->IssueCommand(e->IsProject() ? kDeleteProject : kDeleteFolder);
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && LoadSelectedProject()) return;
        if (event->key() == Qt::Key_F2) {
            QXProjectEntry* e = GetSelectedEntry();
            // The same rule as the item flags: only folders, the root included, are renamed in
            // place.
            if (e && !e->IsProject() && currentItem()) editItem(currentItem(), 0);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CQXProjectTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_host->IsDownloading()) return;
    // After a successful load the base class is not called, as the items may have been rebuilt and
    // the one under the mouse deleted.
    if (!LoadSelectedProject()) QTreeWidget::mouseDoubleClickEvent(event);
}

void CQXProjectTree::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click outside the selection moves it to the clicked item, so the menu acts on what
    // was clicked. Inside a multiple selection it is kept, and the commands apply to all of it.
    if (QTreeWidgetItem* item = itemAt(event->pos()); item && !item->isSelected()) {
        clearSelection();
        setCurrentItem(item);
    }
    m_menu->popup(event->globalPos());
}

void CQXProjectTree::startDrag(Qt::DropActions actions)
{
    QXProjectEntry* e = EntryOf(currentItem());
    if (m_host->IsDownloading() || !e || !e->parent) return;
    // Valid only during the base call, which blocks until the drag ends; the move and drop
    // handlers read it there. SelectEntry reduces a multiple selection to the dragged entry, so
    // one entry moves at a time.
    m_dragId = e->id;
    SelectEntry(e);
    QTreeWidget::startDrag(actions);
    m_dragId = 0;
}

bool CQXProjectTree::CanDrop(const QXProjectEntry* dragged, const QXProjectEntry* target)
{
    // An entry cannot go onto itself or into its own subtree: with B inside A, dropping A on B
    // would cut both off from the root. The root cannot be dragged, and empty space gives a null
    // target.
    return dragged && target && dragged->parent && target != dragged &&
           !QXProjectList::IsAncestorOf(dragged, target) && !m_host->IsDownloading();
}

void CQXProjectTree::dragMoveEvent(QDragMoveEvent* event)
{
    QXProjectEntry* dragged = m_list.FindById(m_dragId);
    QXProjectEntry* target = EntryOf(itemAt(event->position().toPoint()));
    if (event->source() != this || !CanDrop(dragged, target)) {
        event->ignore();
        return;
    }
    QTreeWidget::dragMoveEvent(event);
    // The base call draws the drop indicator and scrolls at the edges, but it may also refuse the
    // spot; accepting afterwards gives CanDrop the last word.
    event->acceptProposedAction();
}

void CQXProjectTree::dropEvent(QDropEvent* event)
{
    QXProjectEntry* dragged = m_list.FindById(m_dragId);
    QXProjectEntry* target = EntryOf(itemAt(event->position().toPoint()));
    // The model is ours: Qt moves no rows.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // Checked again, since a download may have started after the last move event.
    if (CanDrop(dragged, target)) MoveEntry(dragged, target);
}
