/*
 * Wraps an icon so that its disabled pictures are made from the normal ones in two colours, while
 * other modes go straight to the wrapped icon. Painting and pixmap requests meet in scaledPixmap,
 * which does the embossing again each time. QXEmbossActionIcon puts such an icon on an action and
 * keeps two properties there, so that repeated calls don't emboss an embossed icon.
 */
#include "views/QXEmbossedIcon.h"

#include "views/QXBitmapRoutines.h"

#include <QAction>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

class QXEmbossedIconEngine : public QIconEngine {
public:
    QXEmbossedIconEngine(const QIcon& base, const QColor& front, const QColor& offset)
        : m_base(base), m_front(front), m_offset(offset)
    {
    }

    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = p->device() ? p->device()->devicePixelRatio() : 1.0;
        const QPixmap pm = scaledPixmap(rect.size(), mode, state, dpr);
        const QSize shown = pm.deviceIndependentSize().toSize();
        // The pixmap can be smaller than the rectangle, so it is centred: 16 wide in 24 leaves 4
        // on the left. Its device-independent size is used, or a double-density pixmap would be
        // drawn twice as large.
        p->drawPixmap(QRect(QPoint(rect.x() + (rect.width() - shown.width()) / 2,
                                   rect.y() + (rect.height() - shown.height()) / 2),
                            shown),
                      pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (mode != QIcon::Disabled)
            return m_base.pixmap(size, scale, mode, state);
        const QPixmap normal = m_base.pixmap(size, scale, QIcon::Normal, state);
        if (normal.isNull())
            return normal;
        QImage out(normal.size(), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(normal.devicePixelRatio());
        out.fill(Qt::transparent);
        {
            // The block ends the painter before the image is converted below.
            QPainter p(&out);
            DrawImageEmbossed(p, normal.toImage(), 0, 0, m_front, m_offset);
        }
        return QPixmap::fromImage(out);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Disabled asks for the normal size, because that is the picture scaledPixmap embosses.
        return m_base.actualSize(size, mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.availableSizes(mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }

    QIconEngine* clone() const override { return new QXEmbossedIconEngine(m_base, m_front, m_offset); }
    QString key() const override { return QStringLiteral("QXEmbossedIconEngine"); }
    QString iconName() override { return m_base.name(); }
    bool isNull() override { return m_base.isNull(); }

private:
    QIcon m_base;
    QColor m_front;
    QColor m_offset;
};

} // namespace

QIcon QXEmbossedIcon(const QIcon& base, const QColor& front, const QColor& offset)
{
    if (base.isNull())
        return base;
    // QIcon takes ownership of the engine.
    return QIcon(new QXEmbossedIconEngine(base, front, offset));
}

void QXEmbossActionIcon(QAction* action, const QColor& front, const QColor& offset)
{
    static constexpr const char* kPlain = "qxPlainIcon";
    static constexpr const char* kShown = "qxEmbossedIconKey";
    QIcon plain = action->icon();
    // Still the icon set here last: start from the action's own again.
    if (action->property(kShown).toLongLong() == static_cast<qlonglong>(plain.cacheKey()) &&
        action->property(kPlain).isValid())
        plain = action->property(kPlain).value<QIcon>();
    // Stored before the null test, so an action whose icon was taken away has that recorded too.
    action->setProperty(kPlain, plain);
    if (plain.isNull())
        return;
    action->setIcon(QXEmbossedIcon(plain, front, offset));
    // Read back after setIcon, as it has to be the key of the embossed icon. If the action's icon
    // has another key at the next call, it was replaced in between and counts as the new plain
    // one.
    action->setProperty(kShown, static_cast<qlonglong>(action->icon().cacheKey()));
}
