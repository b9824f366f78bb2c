#include "panels/CQXLogPanel.h"

#include <QPlainTextEdit>

namespace {
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;
constexpr int kUndo = 57643;
// The pane keeps the newest lines; older ones are in the log file.
constexpr int kMaxLines = 20000;
}

CQXLogPanel::CQXLogPanel(QWidget* parent)
    : CQXPane(kId, tr("Log File"), parent), m_edit(new QPlainTextEdit(this))
{
    m_edit->setReadOnly(true);
    m_edit->setObjectName(QStringLiteral("logText"));
    m_edit->setMaximumBlockCount(kMaxLines);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    setWidget(m_edit);
}

int CQXLogPanel::OnLogText(bool append, const QString& text)
{
    if (!append)
        m_edit->clear();
    QString t = text;
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    if (!t.isEmpty())
        m_edit->appendPlainText(t);
    return 1;
}

QString CQXLogPanel::GetText() const
{
    return m_edit->toPlainText();
}

bool CQXLogPanel::OnCommand(int id)
{
    if (id != kCopy)
        return false;
    m_edit->copy();
    return true;
}

void CQXLogPanel::OnUpdateCommand(QXCmdUI& ui)
{
    switch (ui.id) {
    case kCopy: ui.Enable(m_edit->textCursor().hasSelection()); break;
    case kCut:
    case kPaste:
    case kUndo: ui.Enable(false); break;
    default: CQXPane::OnUpdateCommand(ui); break;
    }
}
