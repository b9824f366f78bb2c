#pragma once
// The Projects pane (control id 34010). Its projects list comes later; until
// then its one entry is the open project, selected while one is open.
#include "panels/CQXPane.h"

#include <cstdint>
#include <string>
#include <vector>

class CQXProjectsPanel : public CQXPane {
    Q_OBJECT
public:
    static constexpr int kId = 34010;
    explicit CQXProjectsPanel(QWidget* parent);

    bool IsProjectSelected() const { return !m_selected.empty(); }
    // The selected project entries: files and their list items.
    void GetSelectedProjects(std::vector<std::string>& files,
                             std::vector<std::intptr_t>& items) const;
    std::string GetSelectedProjectFile() const { return m_selected; }

    int OnProjectFile(const std::string& path);
    int OnProjectStatus(std::intptr_t item, std::intptr_t state);
    int OnProjectSelect(const std::string& path);
    const std::string& GetLastProjectFile() const { return m_lastFile; }
    std::intptr_t GetLastState() const { return m_lastState; }

private:
    void ShowSelection();

    class QLabel* m_label;
    std::string m_selected;
    std::string m_lastFile;
    std::intptr_t m_lastState = 0;
};
