#pragma once
// "Schedule": edits a copy of the download schedule (the working schedule
// the opener fills) and leaves the result in it on OK. The list's order is
// the schedule's; the fields show the selected entry. Its logic is
// QXScheduleEditor; the time is a CQXTimer.
#include "dialogs/QXScheduleEditor.h"

#include <QDialog>

#include <functional>

class CQXTimer;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolBar;
class QTreeWidget;

class CQXScheduleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXScheduleDlg(QWidget* parent = nullptr);

    CQXSchedule m_schedule;   // the working schedule
    // Asks for a project file (Insert); empty when cancelled.
    std::function<std::string(const std::string& start)> m_browse;
    // The open project's file, where Insert starts.
    std::string m_startPath;

    int exec() override;
    // Fills the list from the working schedule (exec does it too).
    void InitDialog();
    void accept() override;
    void reject() override;

    bool RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    QTreeWidget* Tree() const { return m_tree; }
    CQXTimer* Timer() const { return m_timer; }
    QComboBox* Interval() const { return m_interval; }
    const QXScheduleEditor& Editor() const { return m_editor; }
    void SelectItem(int index);

private:
    QXScheduleFields ReadFields() const;
    void FillTree();
    void ShowEntry();
    void OfferFollowingPrevious();
    void UpdateFieldStates(bool noEntry);
    void UpdateToolbarStates();
    void OnTreeSelection();

    QXScheduleEditor m_editor;
    QTreeWidget* m_tree;
    QToolBar* m_toolBar;
    QComboBox* m_interval;
    CQXTimer* m_timer;
    QComboBox* m_weekday;
    QSpinBox* m_day;
    QComboBox* m_month;
    QCheckBox* m_hangUp;
    QCheckBox* m_shutdown;
    bool m_filling = false;
};
