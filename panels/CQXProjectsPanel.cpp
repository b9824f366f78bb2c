#include "panels/CQXProjectsPanel.h"

#include <QFileInfo>
#include <QLabel>

CQXProjectsPanel::CQXProjectsPanel(QWidget* parent)
    : CQXPane(kId, tr("Projects"), parent)
{
    QWidget* body = MakePlaceholder(QString(), this);
    m_label = static_cast<QLabel*>(body);
    setWidget(body);
    ShowSelection();
}

void CQXProjectsPanel::ShowSelection()
{
    m_label->setText(m_selected.empty()
                         ? tr("No project open")
                         : QFileInfo(QString::fromStdString(m_selected)).completeBaseName());
    m_label->setToolTip(QString::fromStdString(m_selected));
}

void CQXProjectsPanel::GetSelectedProjects(std::vector<std::string>& files,
                                           std::vector<std::intptr_t>& items) const
{
    files.clear();
    items.clear();
    if (!m_selected.empty()) {
        files.push_back(m_selected);
        items.push_back(0);   // the current entry
    }
}

int CQXProjectsPanel::OnProjectFile(const std::string& path)
{
    m_lastFile = path;
    return 1;
}

int CQXProjectsPanel::OnProjectStatus(std::intptr_t, std::intptr_t state)
{
    m_lastState = state;
    return 1;
}

int CQXProjectsPanel::OnProjectSelect(const std::string& path)
{
    m_selected = path;
    if (!path.empty())
        m_lastFile = path;
    ShowSelection();
    return 1;
}
