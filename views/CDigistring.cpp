/*
 * Shows a text as polygons of lit and unlit segments. The setters store a value and ask for a
 * repaint when it differs from the old one; a new text also sets m_modified, and paintEvent then
 * rebuilds the characters once, however many texts arrived in between. Colour changes reuse the
 * characters already built. The static Paint does the scaling and drawing and needs no widget.
 */
#include "views/CDigistring.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Three quarters of c and a quarter of back, per channel.
QColor PenColor(const QColor& c, const QColor& back)
{
    // The cast cuts the fraction off: 255 over 0 gives 191.25, so 191. Equal colours mix to
    // themselves, so a segment in the background colour gets no visible outline.
    auto mix = [](int a, int b) { return static_cast<int>(a * 0.75 + b * 0.25); };
    return QColor(mix(c.red(), back.red()), mix(c.green(), back.green()), mix(c.blue(), back.blue()));
}

} // namespace

CDigistring::CDigistring(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the widget first, so Paint has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDigistring::Changed()
{
    ++m_repaints;
    update();
}

void CDigistring::SetText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_modified = true;
    Changed();
}

void CDigistring::SetBackColor(const QColor& back)
{
    if (back == m_back)
        return;
    m_back = back;
    Changed();
}

void CDigistring::SetColor(const QColor& off, const QColor& on)
{
    if (off == m_off && on == m_on)
        return;
    m_off = off;
    m_on = on;
    Changed();
}

void CDigistring::Paint(QPainter& p, const QRect& rect, const std::vector<QXDigiChar>& chars,
                        const QColor& off, const QColor& on, const QColor& back)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect, back);
    const int units = QXDigiChars::TotalWidth(chars);
    // Without characters the width is 0 and would be divided by below; the plain background stays.
    if (units > 0 && !rect.isEmpty()) {
        // The smaller factor wins, so the text fits both ways and keeps its shape. 330 units in
        // 660 pixels allow a factor of 2, unless the height asks for less.
        const double s = std::min(static_cast<double>(rect.width()) / units,
                                  static_cast<double>(rect.height()) / QXDigiChars::kCellHeight);
        double x0 = rect.left() + (rect.width() - units * s) / 2;
        const double y0 = rect.top() + (rect.height() - QXDigiChars::kCellHeight * s) / 2;
        const QPen offPen(PenColor(off, back), 1), onPen(PenColor(on, back), 1);
        for (const QXDigiChar& c : chars) {
            const double cellW = c.width * s, cellH = QXDigiChars::kCellHeight * s;
            for (std::size_t i = 0; i < c.segments.size(); ++i) {
                const bool lit = c.IsLit(static_cast<int>(i));
                QPolygon poly;
                // Adding 0.5 before the cast rounds to the nearest pixel. x0 stays a fraction from
                // character to character, so rounding errors do not add up along the text.
                for (const QXDigiPoint& pt : c.segments[i])
                    poly << QPoint(static_cast<int>(pt.x * (cellW / c.width) + x0 + 0.5),
                                   static_cast<int>(pt.y * (cellH / QXDigiChars::kCellHeight) + y0 + 0.5));
                p.setPen(lit ? onPen : offPen);
                p.setBrush(lit ? on : off);
                p.drawPolygon(poly);
            }
            x0 += cellW;
        }
    }
    p.restore();
}

void CDigistring::paintEvent(QPaintEvent*)
{
    if (m_modified) {
        m_chars = QXDigiChars::BuildChars(m_text);
        m_modified = false;
    }
    QPainter p(this);
    Paint(p, rect(), m_chars, m_off, m_on, m_back);
}
