#pragma once
// The text of the Log File pane: takes the keyboard focus, moves, selects,
// deletes and answers the edit shortcuts (copy, cut, paste, undo), but
// typed characters never reach it.
#include <QPlainTextEdit>

class CQXLogEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CQXLogEdit(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};
