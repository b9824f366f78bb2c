#pragma once
// A docking pane of the main frame: a QDockWidget with a control id (its
// object name is "pane_<id>") that carries the commands routed to it while
// it is the active pane.
#include "panels/QXCmdUI.h"

#include <QDockWidget>

class CQXPane : public QDockWidget {
    Q_OBJECT
public:
    CQXPane(int id, const QString& caption, QWidget* parent);

    int GetId() const { return m_id; }
    // A command routed here; false when the pane has no handler for it.
    virtual bool OnCommand(int id);
    // The pane's update rule for a routed command; a pane without one
    // disables the command.
    virtual void OnUpdateCommand(QXCmdUI& ui);

protected:
    // A placeholder body: the pane's name, greyed, in the middle.
    static QWidget* MakePlaceholder(const QString& text, QWidget* parent);

private:
    int m_id;
};
