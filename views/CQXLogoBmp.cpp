/*
 * Shows a picture centred inside a thin edge, with its background turned into the window's colour.
 * SetBitmap keeps the unblended picture in m_source, builds the recoloured m_picture from it and
 * has FitToPicture size the control. A palette change repeats this from m_source, because
 * m_picture already has the old colour blended in.
 */
#include "views/CQXLogoBmp.h"

#include "views/QXBitmapRoutines.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace {
int Edge(const QWidget* w)
{
    return std::max(1, w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w));
}
} // namespace

CQXLogoBmp::CQXLogoBmp(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool CQXLogoBmp::SetBitmap(const QImage& picture, bool recenter)
{
    m_source = picture.convertToFormat(QImage::Format_ARGB32);
    m_picture = QImage();
    if (!picture.isNull()) {
        // Transparent parts sit on the window colour, then the background
        // colour is replaced by it.
        m_picture = QImage(m_source.size(), QImage::Format_RGB32);
        // Set before painting: source and target then share one ratio, and the picture is copied
        // pixel for pixel instead of being scaled.
        m_picture.setDevicePixelRatio(picture.devicePixelRatio());
        m_picture.fill(palette().color(backgroundRole()));
        QPainter p(&m_picture);
        p.drawImage(0, 0, m_source);
        p.end();
        ReplaceBitmapBackground(m_picture, palette().color(backgroundRole()));
    }
    return FitToPicture(recenter) && !m_picture.isNull();
}

QSize CQXLogoBmp::sizeHint() const
{
    const int e = Edge(this);
    if (m_picture.isNull())
        return QSize(2 * e, 2 * e);
    // Works in logical pixels: a 200x100 image at ratio 2 counts as 100x50, and an edge of 1 makes
    // the hint 102x52.
    return (m_picture.deviceIndependentSize().toSize()) + QSize(2 * e, 2 * e);
}

bool CQXLogoBmp::FitToPicture(bool recenter)
{
    if (m_picture.isNull()) {
        update();
        return false;
    }
    const QSize size = sizeHint();
    if (recenter && parentWidget()) {
        // Keeps the horizontal centre and the top: a control at left 10 and 100 wide has its
        // centre at 60, so a new width of 40 puts it at left 40.
        const int centre = geometry().left() + geometry().width() / 2;
        setGeometry(centre - size.width() / 2, y(), size.width(), size.height());
    } else {
        resize(size);
    }
    updateGeometry();
    update();
    return true;
}

void CQXLogoBmp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_picture.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    p.fillRect(rect(), palette().color(backgroundRole()));
    const QSize s = m_picture.deviceIndependentSize().toSize();
    p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_picture);
}

void CQXLogoBmp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new palette (a skin or a dark theme) recolours the background.
    if (event->type() == QEvent::PaletteChange && !m_source.isNull()) {
        const QImage source = m_source;
        SetBitmap(source, false);
    }
}
