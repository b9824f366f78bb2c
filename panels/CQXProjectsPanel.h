#pragma once
// The Projects pane (control id 34010): a small toolbar (Load Project,
// Delete Project from the Tree, Browse Downloaded Files, Node Properties)
// over the projects tree. It turns the document's project messages into
// changes of the tree, answers the main frame's questions about the
// selected projects, and carries the project commands while it is active.
#include "panels/CQXPane.h"
#include "panels/CQXProjectTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QToolBar;

class CQXProjectsPanel : public CQXPane, private QXProjectTreeHost {
    Q_OBJECT
public:
    static constexpr int kId = 34010;
    explicit CQXProjectsPanel(QWidget* parent);

    CQXProjectTree* GetProjectTree() const { return m_tree; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    // Commands of the main window the pane issues (toolbar, context menu, keys).
    void SetCommandSink(std::function<void(int)> sink) { m_sink = std::move(sink); }
    // Replaces the program's answers (tests).
    void SetTreeHost(QXProjectTreeHost* host) { m_testHost = host; }

    bool IsProjectSelected() const { return m_tree->IsProjectSelected(); }
    // The selected project entries: files and their entry ids.
    void GetSelectedProjects(std::vector<std::string>& files, std::vector<std::intptr_t>& items) const;
    std::string GetSelectedProjectFile() const { return m_tree->GetSelectedProjectFile(); }
    std::intptr_t FindProjectItem(const std::string& path) const;
    void RemoveProjectEntries(const std::string& path) { m_tree->RemoveEntriesOfFile(path); }

    int OnProjectCurrent(const std::string& title, const std::string& file);
    int OnProjectFile(const std::string& path);
    int OnProjectStatus(std::intptr_t item, std::intptr_t state);
    int OnProjectSelect(const std::string& path);
    const std::string& GetLastProjectFile() const { return m_lastFile; }
    std::intptr_t GetLastState() const { return m_lastState; }

    void DeleteProjectFromTree();
    // The pane toolbar's buttons by the pane's own rules (idle tick, selection).
    void UpdateToolBar();
    bool OnCommand(int id) override;
    void OnUpdateCommand(QXCmdUI& ui) override;

private:
    bool IsDocumentOpen() const;
    bool Busy() { return IsDownloading(); }
    // QXProjectTreeHost
    bool IsDownloading() override;
    bool LoadProject(const std::string& file) override;
    void IssueCommand(int id) override;
    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    std::string PasteProject(const std::string& name, const std::string& file) override;

    CQXProjectTree* m_tree;
    QToolBar* m_toolBar;
    std::function<void(int)> m_sink;
    QXProjectTreeHost* m_testHost = nullptr;
    std::string m_lastFile;
    std::intptr_t m_lastState = 0;
};
