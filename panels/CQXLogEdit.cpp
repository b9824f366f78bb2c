#include "panels/CQXLogEdit.h"

#include <QKeyEvent>

CQXLogEdit::CQXLogEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CQXLogEdit::keyPressEvent(QKeyEvent* event)
{
    // A key that would type a character (Backspace and Enter among them)
    // is dropped; Delete, moves and shortcuts with Ctrl or Alt still act.
    const QString text = event->text();
    const bool typing = !text.isEmpty() && event->key() != Qt::Key_Delete &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CQXLogEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
}
