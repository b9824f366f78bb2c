/*
 * A button that draws its own frame, picture and caption from two flags, pressed and hovered. The
 * mouse handlers work out the flags and pass them to SetState, which repaints on a change. A
 * release inside the button calls the stored callback with the id. DrawFrame is static and gets
 * the flags as arguments, so it can draw a state without a button.
 */
#include "views/CQXButton.h"

#include "views/QXBitmapRoutines.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <initializer_list>

namespace {

// A polyline as the Windows drawing calls draw it: each end point left out.
void Polyline(QPainter& p, std::initializer_list<QPoint> points)
{
    const QPoint* prev = nullptr;
    for (const QPoint& pt : points) {
        if (prev) {
            // One pixel in the direction of the line. Taking it off the end leaves the corner to
            // the next stretch: from (0, 1) to (0, 9) the pixels 1 to 8 are drawn. A stretch of no
            // length draws nothing.
            const QPoint d(pt.x() > prev->x() ? 1 : pt.x() < prev->x() ? -1 : 0,
                           pt.y() > prev->y() ? 1 : pt.y() < prev->y() ? -1 : 0);
            if (pt != *prev)
                p.drawLine(*prev, pt - d);
        }
        prev = &pt;
    }
}

QColor Shade(const QColor& c)
{
    // Each channel drops by 64 and stops at 0: 192 becomes 128 and 40 becomes 0.
    return QColor(std::max(0, c.red() - 64), std::max(0, c.green() - 64), std::max(0, c.blue() - 64));
}

} // namespace

CQXButton::CQXButton(const QString& caption, int id, const QImage& picture, bool hover, const QColor& text,
                     const QColor& background, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_id(id), m_picture(picture), m_hover(hover), m_text(text),
      m_background(background)
{
    // Without tracking, moves arrive only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void CQXButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

QString CQXButton::GetCaption() const
{
    // The cut to 127 characters comes first, so a "&" inside them counts towards the limit. Only
    // the first "&" goes: "&Save" gives "Save" and "&&" gives "&".
    QString c = m_caption.left(127);
    const int amp = c.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        c.remove(amp, 1);
    return c;
}

void CQXButton::DrawFrame(QPainter& p, int w, int h, const QColor& background, bool hoverFlag, bool pressed,
                          bool hovered)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int L = 0, T = 0, R = w, B = h;
    p.fillRect(hoverFlag ? QRect(0, 0, w, h) : QRect(1, 1, w - 2, h - 2), background);
    // A button with the hover flag has no black outline, which is why its fill above covers the
    // outer pixels too.
    if (!hoverFlag) {
        p.setPen(Qt::black);
        Polyline(p, {{L, T + 1}, {L, B - 1}});
        Polyline(p, {{L + 1, B - 1}, {R - 1, B - 1}});
        Polyline(p, {{R - 1, B - 2}, {R - 1, T}});
        Polyline(p, {{R - 2, T}, {L, T}});
    }
    const QColor shade = Shade(background);
    // Pressed goes before hovered. The dark edge then lies at the top left and the white one at
    // the bottom right, the reverse of the raised look. With the hover flag and neither state, no
    // edge is drawn.
    if (pressed) {
        p.setPen(shade);
        Polyline(p, {{L + 1, B - 2}, {L + 1, T + 1}, {R - 1, T + 1}});
        p.setPen(Qt::white);
        Polyline(p, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    } else if (!hoverFlag || hovered) {
        p.setPen(Qt::white);
        Polyline(p, {{L + 1, B - 3}, {L + 1, T + 1}, {R - 2, T + 1}});
        p.setPen(shade);
        Polyline(p, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    }
    p.restore();
}

void CQXButton::DrawContent(QPainter& p)
{
    QRect r = rect();
    if (m_pressed)
        r.translate(1, 1);
    const QString caption = GetCaption();
    if (caption.isEmpty()) {
        DrawBitmapCentered(p, r, m_picture);
        return;
    }
    const QFontMetrics fm(font());
    const int h = fm.height();
    // One past the last pixel, unlike QRect::right(), so that left + right - width halves to a
    // centred start.
    const int right = r.left() + r.width();
    const QSize size = m_picture.deviceIndependentSize().toSize();
    // Content wider than the button starts at 0 and loses its right end, not both ends.
    const int px = std::max(0, (r.left() + right - size.width()) / 2);
    const int py = r.top() + h / 2;
    DrawBitmapCentered(p, QRect(px, py, size.width(), size.height()), m_picture);
    const int cw = fm.horizontalAdvance(caption);
    const int cx = std::max(0, (r.left() + right - cw) / 2);
    // Half a text line is left above the picture and half below it. With a line of 15 and a
    // picture of 32, the picture starts at 7, ends at 39 and the caption starts at 46.
    const int cy = r.top() + size.height() + 2 * (h / 2);
    p.setPen(m_text);
    // drawText wants the baseline, so the ascent is added to the top of the line.
    p.drawText(cx, cy + fm.ascent(), caption);
}

void CQXButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p, width(), height(), m_background, m_hover, m_pressed, m_hovered);
    DrawContent(p);
}

void CQXButton::SetState(bool pressed, bool hovered)
{
    // Mouse moves come in quick succession, and most leave both flags as they are; they cost no
    // repaint.
    if (pressed == m_pressed && hovered == m_hovered)
        return;
    m_pressed = pressed;
    m_hovered = hovered;
    update();
}

void CQXButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetState(true, m_hovered);
}

void CQXButton::mouseMoveEvent(QMouseEvent* event)
{
    // While the left button is held, Qt keeps sending the moves here even from outside. Dragging
    // off therefore raises the button, and dragging back sinks it again.
    const bool inside = rect().contains(event->position().toPoint());
    SetState(inside && (event->buttons() & Qt::LeftButton), inside && m_hover);
}

void CQXButton::leaveEvent(QEvent*)
{
    // A press that is still held keeps its look; the next move or the release settles it.
    if (!m_pressed)
        SetState(false, false);
}

void CQXButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The look is reset before the callback runs, so whatever the callback shows, the button is no
    // longer drawn sunken. A release outside resets it too but reports nothing.
    SetState(false, false);
    if (rect().contains(event->position().toPoint()) && m_clicked)
        m_clicked(m_id);
}
