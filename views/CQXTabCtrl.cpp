/*
 * Paints a tab control by hand, without the style: the control fills itself and draws the page
 * frame, and its bar fills itself and draws each tab. Both take the tab geometry from
 * AdjustTabRect, so the gap in the frame lines up with the selected tab's outline. Colours enter
 * through the control's SetBackground, which passes the same brush on to the bar.
 */
#include "views/CQXTabCtrl.h"

#include <QPainter>
#include <QPalette>

namespace {

const QColor kFrame(145, 167, 180);
const QColor kHighlightTop(230, 139, 44);
const QColor kHighlight(255, 199, 60);

// A line as the Windows drawing calls draw it: the end point left out.
void Line(QPainter& p, QPoint a, QPoint b)
{
    // One step from a towards b. QPainter::drawLine includes the end point, so b moves back by
    // this step: (0,0) to (5,0) paints x 0 to 4. A slanted line keeps its slope only at 45
    // degrees, as the corners here do.
    const QPoint d(b.x() > a.x() ? 1 : b.x() < a.x() ? -1 : 0, b.y() > a.y() ? 1 : b.y() < a.y() ? -1 : 0);
    if (a != b)
        p.drawLine(a, b - d);
}

// The last point stays unpainted; a caller that needs it goes one pixel further, as DrawTab does
// with B + 1.
void Polyline(QPainter& p, std::initializer_list<QPoint> pts)
{
    const QPoint* prev = nullptr;
    for (const QPoint& pt : pts) {
        if (prev)
            Line(p, *prev, pt);
        prev = &pt;
    }
}

} // namespace

QRect CQXTabPainter::AdjustTabRect(QRect item, int index, bool selected)
{
    // As left, top, right, bottom with right and bottom outside.
    int l = item.left(), t = item.top() - 1, r = item.left() + item.width(), b = item.top() + item.height() + 1;
    if (index == 0)
        l = 0;
    // An item of 50 x 20 at (10,0) with index 1 becomes 51 x 22 at (10,-1) when selected and 49 x
    // 20 at (10,1) when not.
    if (selected) {
        r += 1;
    } else {
        t += 2;
        r -= 1;
    }
    return QRect(l, t, r - l, b - t);
}

void CQXTabPainter::DrawTab(QPainter& p, const QRect& a, bool highlighted)
{
    const int L = a.left(), T = a.top(), R = a.left() + a.width(), B = a.top() + a.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kFrame);
    Polyline(p, {{L, B}, {L, T + 2}, {L + 2, T}, {R - 3, T}, {R - 1, T + 2}, {R - 1, B + 1}});
    if (highlighted) {
        p.setPen(kHighlightTop);
        // Covers the outline's top edge; the two rows below stay inside its corner pixels.
        Line(p, {L + 2, T}, {R - 2, T});
        p.setPen(kHighlight);
        Line(p, {L + 2, T + 1}, {R - 2, T + 1});
        Line(p, {L + 1, T + 2}, {R - 1, T + 2});
    }
    p.restore();
}

void CQXTabPainter::DrawBody(QPainter& p, const QRect& c, int gapStart, int gapEnd, int frameTop)
{
    const int CL = c.left(), CT = c.top(), CR = c.left() + c.width(), CB = c.top() + c.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kFrame);
    // Runs clockwise from the end of the gap to its start. With all three values 0 the path closes
    // into a full rectangle.
    Polyline(p, {{CL + gapEnd, CT + frameTop}, {CR - 1, CT + frameTop}, {CR - 1, CB - 1}, {CL, CB - 1},
                 {CL, CT + frameTop}, {CL + gapStart, CT + frameTop}});
    p.restore();
}

CQXTabBar::CQXTabBar(QWidget* parent) : QTabBar(parent), m_brush(palette().color(QPalette::Button)),
                                        m_text(palette().color(QPalette::ButtonText))
{
    setDrawBase(false);
}

void CQXTabBar::SetBackground(const QBrush& brush, const QColor& text)
{
    m_brush = brush;
    m_text = text;
    update();
}

void CQXTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_brush);
    for (int i = 0; i < count(); ++i) {
        const QRect a = CQXTabPainter::AdjustTabRect(tabRect(i), i, i == currentIndex());
        CQXTabPainter::DrawTab(p, a, i == currentIndex());   // the current tab also has the focus
        p.setPen(m_text);
        p.drawText(a.translated(0, 3), Qt::AlignCenter, tabText(i));
    }
}

CQXTabCtrl::CQXTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    m_bar = new CQXTabBar(this);
    // Has to come before any tab is added; m_bar has to be set before SetBackground uses it.
    setTabBar(m_bar);
    SetBackground(palette().color(QPalette::Button), palette().color(QPalette::ButtonText));
}

void CQXTabCtrl::SetBackground(const QColor& background, const QColor& text, const QImage& picture)
{
    m_brush = picture.isNull() ? QBrush(background) : QBrush(picture);
    m_bar->SetBackground(m_brush, text);
    // The pages' labels sit on the same background.
    QPalette p = palette();
    // The disabled group keeps its own text colour.
    p.setColor(QPalette::Active, QPalette::WindowText, text);
    p.setColor(QPalette::Inactive, QPalette::WindowText, text);
    setPalette(p);
    update();
}

void CQXTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_brush);
    int gapStart = 0, gapEnd = 0, frameTop = 0;
    const int sel = currentIndex();
    if (sel >= 0) {
        // tabRect is in the bar's coordinates and the frame in the control's, hence the shift by
        // the bar's position.
        const QRect a = CQXTabPainter::AdjustTabRect(m_bar->tabRect(sel), sel, true).translated(m_bar->pos());
        gapStart = a.left();
        gapEnd = a.left() + a.width();
        frameTop = a.top() + a.height();
    }
    CQXTabPainter::DrawBody(p, rect(), gapStart, gapEnd, frameTop);
}
