#include "panels/CQXLogPanel.h"

#include "panels/CQXLogEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;
constexpr int kUndo = 57643;
// The pane keeps the newest lines; older ones are in the log file.
constexpr int kMaxLines = 20000;

// The text box that has the keyboard focus, as one of the two kinds.
struct FocusedEdit {
    QPlainTextEdit* text = nullptr;
    QLineEdit* line = nullptr;
    explicit operator bool() const { return text || line; }
};

FocusedEdit GetFocusedEdit()
{
    QWidget* w = QApplication::focusWidget();
    FocusedEdit e;
    e.text = qobject_cast<QPlainTextEdit*>(w);
    if (!e.text)
        e.line = qobject_cast<QLineEdit*>(w);
    return e;
}

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}
} // namespace

CQXLogPanel::CQXLogPanel(QWidget* parent)
    : CQXPane(kId, tr("Log File"), parent), m_edit(new CQXLogEdit(this))
{
    m_edit->setObjectName(QStringLiteral("logText"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    setWidget(m_edit);
    setFocusProxy(m_edit);
}

int CQXLogPanel::OnLogText(bool append, const QString& text)
{
    // Text set by the program is not undone by Undo: it empties the undo
    // buffer, as a new text does in an edit box.
    m_edit->document()->setUndoRedoEnabled(false);
    if (!append)
        m_edit->clear();
    QString t = text;
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    if (!t.isEmpty())
        m_edit->appendPlainText(t);
    // The oldest lines go (a block limit would turn Undo off for good).
    QTextDocument* document = m_edit->document();
    if (document->blockCount() > kMaxLines) {
        QTextCursor cut(document);
        cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, document->blockCount() - kMaxLines);
        cut.removeSelectedText();
    }
    document->setUndoRedoEnabled(true);
    return 1;
}

QString CQXLogPanel::GetText() const
{
    return m_edit->toPlainText();
}

bool CQXLogPanel::OnCommand(int id)
{
    if (id != kCopy && id != kCut && id != kPaste && id != kUndo)
        return false;
    const FocusedEdit e = GetFocusedEdit();
    if (e.text) {
        switch (id) {
        case kCopy: e.text->copy(); break;
        case kCut: e.text->cut(); break;
        case kPaste: e.text->paste(); break;
        default: e.text->undo(); break;
        }
    } else if (e.line) {
        switch (id) {
        case kCopy: e.line->copy(); break;
        case kCut: e.line->cut(); break;
        case kPaste: e.line->paste(); break;
        default: e.line->undo(); break;
        }
    }
    return true;
}

void CQXLogPanel::OnUpdateCommand(QXCmdUI& ui)
{
    if (ui.id != kCopy && ui.id != kCut && ui.id != kPaste && ui.id != kUndo) {
        CQXPane::OnUpdateCommand(ui);
        return;
    }
    // Without a focused text box the state stays as it was.
    const FocusedEdit e = GetFocusedEdit();
    if (!e)
        return;
    switch (ui.id) {
    case kCopy:
    case kCut: ui.Enable(e.text ? e.text->textCursor().hasSelection() : e.line->hasSelectedText()); break;
    case kPaste: ui.Enable(ClipboardHasText()); break;
    default: ui.Enable(e.text ? e.text->document()->isUndoAvailable() : e.line->isUndoAvailable()); break;
    }
}
