#pragma once
// The Projects pane's tree: the user's projects in folders under one root
// entry, kept in a QXProjectList (the widget only shows it). The open
// project's entry is bold; each project's icon shows its last download
// state. Entries are arranged by dragging (a drop onto the entry itself or
// one of its own descendants is refused), folders and the root renamed in
// place, and projects copied, cut and pasted through the "QX_PROJECTS"
// block. Entries are named to the rest of the program by their ids.
#include "model/QXProjectList.h"

#include <QIcon>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QMenu;

// What the tree asks of the program (the pane gives the real one).
class CQXDoc;
class QXProjectTreeHost {
public:
    virtual ~QXProjectTreeHost() = default;
    virtual bool IsDownloading() = 0;
    // Opens the project (when no download runs); true on success.
    virtual bool LoadProject(const std::string& file) = 0;
    // A command of the main window (Delete, Delete Project, the context menu).
    virtual void IssueCommand(int id) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A pasted project: a copy of the file beside it; the new file or empty.
    virtual std::string PasteProject(const std::string& name, const std::string& file) = 0;
};

class CQXProjectTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr const char* kMimeType = "application/x-qx-projects";

    CQXProjectTree(QXProjectTreeHost* host, QWidget* parent);
    ~CQXProjectTree() override;

    QXProjectList& List() { return m_list; }

    // The list file: read once at the start, written at the end (and by the
    // owner when the program closes).
    void ReadListFile(const std::string& path);
    bool WriteListFile();
    const std::string& GetListPath() const { return m_listPath; }

    // Shows the list again after changes made to it directly.
    void Rebuild();

    // Selection. The selected entry is the first selected one in visible
    // order when several are selected, else the caret's.
    QXProjectEntry* GetSelectedEntry();
    std::vector<QXProjectEntry*> GetSelectedEntries();
    bool IsProjectSelected();
    bool IsFolderSelected();
    std::string GetSelectedProjectFile();
    void GetSelectedProjects(std::vector<std::string>& files, std::vector<std::intptr_t>& items);
    void GetInsertPosition(QXProjectEntry*& parent, QXProjectEntry*& after);
    void SelectEntry(QXProjectEntry* entry);
    QTreeWidgetItem* ItemOf(const QXProjectEntry* entry) const;
    QXProjectEntry* EntryOf(const QTreeWidgetItem* item);

    // The open project.
    void SetCurrentProject(const std::string& title, const std::string& file);
    bool SelectProjectByFile(const std::string& path);
    // what: 0 name, 1 file, 2 status; on the entry of id, or the current one for 0.
    bool SetEntryValue(int what, std::intptr_t id, const std::string& text, int number);
    QXProjectEntry* GetCurrentEntry();
    void RemoveEntriesOfFile(const std::string& path);

    // Commands.
    bool LoadSelectedProject();
    QXProjectEntry* AddFolder(const std::string& name);
    bool DeleteSelectedFolder();
    // A drop of dragged onto target: never onto itself or its own
    // descendants, nor while a download runs.
    bool CanDrop(const QXProjectEntry* dragged, const QXProjectEntry* target);
    bool MoveEntry(QXProjectEntry* entry, QXProjectEntry* target);
    // The block of the selected projects (empty when none); cut removes them.
    std::string BuildClipboardBlock(bool cut);
    bool CopyToClipboard();
    bool CutToClipboard();
    bool PasteFromClipboard();
    // The selected entry's properties dialog; with OK and "Change
    // properties" ticked its title (and a project's file) change. doc asks
    // for the file of "..." and may be null.
    void ShowEntryProperties(CQXDoc* doc);
    bool CanCopy();
    bool CanPaste();

    // Icon index of a status (0 for unknown ones).
    static int StatusImage(int status);

signals:
    void listMessage(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void BuildContextMenu();
    void Decorate(QTreeWidgetItem* item, const QXProjectEntry* entry);
    const QIcon& ImageIcon(int image);
    // An entry's name as shown: the root's built-in name in the language in use.
    QString ShownName(const QXProjectEntry* entry) const;
    QTreeWidgetItem* MakeItem(QXProjectEntry* entry, QTreeWidgetItem* parent);
    void RemoveEntry(QXProjectEntry* entry);

    QXProjectTreeHost* m_host;
    QXProjectList m_list;
    std::string m_listPath;
    int m_currentId = 0;
    int m_dragId = 0;
    bool m_rebuilding = false;
    const QStyle* m_iconStyle = nullptr;
    std::array<QIcon, 9> m_icons;  // by image, loaded when first shown
    QMenu* m_menu = nullptr;
};
