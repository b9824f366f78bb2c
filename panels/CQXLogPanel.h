#pragma once
// The Log File pane (control id 34012): the project's log text, read only.
// Copy works on the selection; Cut, Paste and Undo stay disabled.
#include "panels/CQXPane.h"

class QPlainTextEdit;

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
    QPlainTextEdit* m_edit;
};
