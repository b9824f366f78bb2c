/*
 * Puts off building an icon until Qt first paints, measures or names it: those queries go through
 * Icon(), which runs the stored maker once and keeps its result.
 */
#include "browser/QXDeferredIcon.h"

#include <QPainter>

QIcon QXDeferredIcon::Make(std::function<QIcon()> make) { return QIcon(new QXDeferredIcon(std::move(make))); }

const QIcon& QXDeferredIcon::Icon()
{
    // The flag is set before the maker runs, so a maker that comes back here gets the still empty
    // icon instead of recursing; an empty result is not retried.
    if (!m_made) {
        m_made = true;
        m_icon = m_make();
    }
    return m_icon;
}

void QXDeferredIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap QXDeferredIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Icon().pixmap(size, mode, state);
}

QPixmap QXDeferredIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return Icon().pixmap(size, scale, mode, state);
}

QSize QXDeferredIcon::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Icon().actualSize(size, mode, state);
}

QList<QSize> QXDeferredIcon::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return Icon().availableSizes(mode, state);
}

QString QXDeferredIcon::iconName() { return Icon().name(); }

QIconEngine* QXDeferredIcon::clone() const
{
    // A copy of an unused engine runs the maker again for itself; a used one hands over its
    // finished icon.
    auto* copy = new QXDeferredIcon(m_make);
    copy->m_icon = m_icon;
    copy->m_made = m_made;
    return copy;
}
