#pragma once
// The Log File pane (control id 34012): the project's log text. It takes
// the keyboard focus; typing does not change it, the Edit commands (Copy,
// Cut, Paste, Undo) do. Routed here while the pane is active, they act on
// the text box that has the focus, and their rules decide only then.
#include "panels/CQXLogEdit.h"
#include "panels/CQXPane.h"

class CQXLogPanel : public CQXPane {
    Q_OBJECT
public:
    static constexpr int kId = 34012;
    explicit CQXLogPanel(QWidget* parent);

    // append: add the text as new lines; else the text replaces the log.
    int OnLogText(bool append, const QString& text);
    QString GetText() const;
    QPlainTextEdit* GetEdit() const { return m_edit; }

    bool OnCommand(int id) override;
    void OnUpdateCommand(QXCmdUI& ui) override;

private:
    CQXLogEdit* m_edit;
};
