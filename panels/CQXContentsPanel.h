#pragma once
// The Contents pane (control id 34011): a small toolbar over the project's
// contents tree. The tree is filled level by level by the tree thread as the
// view opens folders and kept in step with the document's tree messages;
// the tree's commands (context menu, keys, the frame's routed commands) edit
// the document through QXContentsCommands.
#include "panels/CQXPane.h"

#include <QColor>
#include <QPointer>

#include "dialogs/CQXFindDlg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>


class CQXTree;
class CQXTreeThread;
class QMenu;
class QToolBar;
class QXContentsCommands;
class QXContentsTreeModel;
class QXTreeChangeQueue;
struct QXTreeSelection;

// What the URL Filter dialog is given and gives back.
struct QXUrlFilterRequest {
    int action = 1;
    int protocols = 1;
    std::string url, server, directory, file;
    bool several = false;
};

class CQXContentsPanel : public CQXPane {
    Q_OBJECT
public:
    static constexpr int kId = 34011;
    explicit CQXContentsPanel(QWidget* parent);
    ~CQXContentsPanel() override;

    // What the main frame does for the tree (the frame sets them).
    struct Hooks {
        std::function<void(const std::string& url)> downloadBranch;
        std::function<void()> downloadSelected;
        // A saved file (local path) or an address to show.
        std::function<void(const std::string& target)> open;
        // A frame command (Start Download).
        std::function<void(int id)> frameCommand;
        // The URL Filter dialog: fills in action, protocols and parts; true
        // on OK. Without it the pane shows CQXUrlFilter itself.
        std::function<bool(struct QXUrlFilterRequest& request)> urlFilter;
    };
    // The context menu's "Open" (no frame command has it).
    static constexpr int kOpenNodeId = 34111;
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // A tree message of the frame (WM_QX_TREE_*); nodeId for node messages.
    int OnTreeMessage(unsigned msg, std::uintptr_t wParam, const std::uint64_t* nodeId);
    // The program options' font changed (0x8107): the tree takes it.
    static constexpr unsigned kTreeFontMessage = 0x8107;
    void CreateTreeFont();
    // The skin's tree colours (background, text, insert mark); invalid
    // colours leave the palette's.
    void SetTreeColors(const QColor& background, const QColor& text, const QColor& mark);
    // Shows the context menu at a node's row (keyboard menu key, and the
    // screenshot script through QX_SCREENSHOT_TREE_MENU); false when the
    // node has no row.
    bool ShowContextMenuAt(std::uint64_t id);
    // The first row that stands for a node (the caret's when it does).
    std::uint64_t FirstNodeRow() const;
    // Ends the tree thread (closing the program); the tree stays as it is.
    void ShutdownTree();

    bool OnCommand(int id) override;
    void OnUpdateCommand(QXCmdUI& ui) override;

    // Find in Contents: selects the first node, from the root down, whose
    // file name or address holds the text (it becomes the last search);
    // says so and returns false when none does.
    bool FindNodeByFile(const std::string& path);
    bool FindNodeByUrl(const std::string& url);

    // Prints the shown rows of the tree into a PDF file; the page count, 0
    // with *error set when nothing could be written.
    int PrintTreeToPdf(const QString& path, QString* error);
    // Print command: the printer when there is one, else a PDF file the
    // user names; says so when neither.
    void PrintTree();

    CQXTree* GetTreeView() const { return m_view; }
    QXContentsTreeModel* GetModel() const { return m_model; }
    QXContentsCommands* GetCommands() const { return m_commands.get(); }
    QToolBar* GetToolBar() const { return m_toolBar; }
    CQXFindDlg* GetFindDialog() const { return m_find; }
    // The node rows the tree shows (for tests and the screenshot script).
    bool IsIdle() const;

private:
    void InstallScreenshotMenuTrigger();
    bool EnsureThread();
    void PostToThread(int request, std::uint64_t id = 0, int value = 0);
    void ApplyChanges();
    void OnRowUpdated(const class QModelIndex& index, int mode);
    void OnExpand(int mode);
    QXTreeSelection CurrentSelection() const;
    void ShowContextMenu(const QPoint& globalPos);
    void BuildContextMenu();
    // The texts of the active language: caption, menu entries, toolbar tips.
    void RetranslateUi();
    void UpdateToolbarChecks();
    bool OpenNode(std::uint64_t id);
    void OnFind();
    bool FindFromRoot(const std::string& text, int mask);
    void OnGoTo();
    void OnProperties();
    void OnAddNode(bool folder);
    void OnDelete();
    void OnCopy();
    void OnShowView(bool structure);
    void OnAddUrlFilter();
    void OnMoveNode(std::uint64_t id, std::uint64_t target);

    QWidget* m_body;
    QToolBar* m_toolBar;
    CQXTree* m_view;
    QXContentsTreeModel* m_model;
    QMenu* m_menu = nullptr;
    QPointer<CQXFindDlg> m_find;
    std::shared_ptr<QXTreeChangeQueue> m_changes;
    std::unique_ptr<QXContentsCommands> m_commands;
    std::unique_ptr<CQXTreeThread> m_thread;
    Hooks m_hooks;
    bool m_treeUpdates = true;   // node messages pass on
    // The last search, seeding each new Find dialog.
    int m_findFlags = 7;
    int m_findDirection = 1;
    QString m_findText;
};
