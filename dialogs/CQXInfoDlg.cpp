/*
 * Builds a frameless box with one centred text, which the opener shows just before work that
 * blocks the event loop.
 */
#include "dialogs/CQXInfoDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

CQXInfoDlg::CQXInfoDlg(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlg_218"));
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    outer->addWidget(box);
    auto* inner = new QVBoxLayout(box);
    m_text = new QLabel(text, box);
    m_text->setObjectName(QStringLiteral("ctl_1291"));
    m_text->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_text);
    setMinimumWidth(fontMetrics().averageCharWidth() * 45);
}

void CQXInfoDlg::ShowAndRepaint()
{
    show();
    raise();
    // show only queues the painting; repaint draws at once, before control returns to the opener.
    repaint();
}

QString CQXInfoDlg::Text() const
{
    return m_text->text();
}
