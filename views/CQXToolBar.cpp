/*
 * Fills the bar with the brush that BackgroundBrush picks from the stored colour and pattern, then
 * lets the style draw only the grip. SetBackground repaints at once instead of queueing an update.
 */
#include "views/CQXToolBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

CQXToolBar::CQXToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void CQXToolBar::SetBackground(const QColor& colour, const QImage* pattern)
{
    m_colour = colour;
    m_pattern = pattern;
    repaint();
}

QBrush CQXToolBar::BackgroundBrush() const
{
    if (m_pattern && !m_pattern->isNull())
        return QBrush(*m_pattern);
    return QBrush(m_colour);
}

void CQXToolBar::paintEvent(QPaintEvent* event)
{
    // An invalid colour wins over any pattern: the style then paints the whole bar.
    if (!m_colour.isValid() || rect().isEmpty()) {
        QToolBar::paintEvent(event);
        return;
    }
    // The background runs under the whole bar, border included; then the
    // style's grip.
    QPainter p(this);
    p.fillRect(rect(), BackgroundBrush());
    QStyleOptionToolBar opt;
    initStyleOption(&opt);
    opt.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, this);
    if (opt.rect.isValid())
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, this);
}
