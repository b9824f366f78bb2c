#pragma once
// The Contents pane (control id 34011): the project's contents tree, filled
// level by level by the tree thread as the view opens folders, and kept in
// step with the document's tree messages.
#include "panels/CQXPane.h"

#include <cstdint>
#include <memory>

class CQXTree;
class CQXTreeThread;
class QXContentsTreeModel;

class CQXContentsPanel : public CQXPane {
    Q_OBJECT
public:
    static constexpr int kId = 34011;
    explicit CQXContentsPanel(QWidget* parent);
    ~CQXContentsPanel() override;

    // A tree message of the frame (WM_QX_TREE_*); nodeId for node messages.
    int OnTreeMessage(unsigned msg, std::uintptr_t wParam, const std::uint64_t* nodeId);
    // Ends the tree thread (closing the program); the tree stays as it is.
    void ShutdownTree();

    CQXTree* GetTreeView() const { return m_view; }
    QXContentsTreeModel* GetModel() const { return m_model; }

private:
    bool EnsureThread();
    void OnRowUpdated(const class QModelIndex& index, int mode);
    void OnExpand(int mode);

    CQXTree* m_view;
    QXContentsTreeModel* m_model;
    std::unique_ptr<CQXTreeThread> m_thread;
    bool m_treeUpdates = true;   // node messages pass on
};
