/*
 * Stacks picture buttons in a column and scrolls them. m_layout does the arithmetic; Recalc feeds
 * it the current sizes and copies the resulting places to the child buttons and the scroll state
 * to the bar. Clicks and keys end in the same notify callback. SetLayout and SetColors belong
 * before AddButton, because a button takes its hover flag and colours when it is created.
 */
#include "views/CQXButList.h"

#include "views/CQXButton.h"
#include "views/QXBitmapRoutines.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

namespace {
constexpr int kFirstId = 1000;
}

CQXButList::CQXButList(QWidget* parent) : QWidget(parent)
{
    m_background = palette().color(QPalette::Light);
    m_text = palette().color(QPalette::WindowText);
    m_bar = new QScrollBar(Qt::Vertical, this);
    // actionTriggered comes from the user's actions and not from setValue, so the setValue in
    // Recalc does not lead back into OnScrollAction.
    connect(m_bar, &QScrollBar::actionTriggered, this, &CQXButList::OnScrollAction);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void CQXButList::SetLayout(std::function<int(int)> notify, int buttonWidth, int buttonHeight, bool hover)
{
    m_notify = std::move(notify);
    m_bw = buttonWidth;
    m_bh = buttonHeight;
    m_hover = hover;
}

void CQXButList::SetColors(const QColor& background, const QColor& text)
{
    m_background = background;
    m_text = text;
    update();
}

// The index should equal GetCount() before the call. It becomes the button's id and later the
// selection, while GetButton and the keys count by position in the list. The background is
// replaced in a copy, so the caller's picture stays as it was.
bool CQXButList::AddButton(const QImage& picture, const QString& caption, int index)
{
    QImage pic = picture;
    ReplaceBitmapBackground(pic, m_background);
    auto* b = new CQXButton(caption, kFirstId + index, pic, m_hover, m_text, m_background, this);
    b->resize(m_bw, m_bh);
    b->SetClicked([this](int id) { OnButton(id); });
    b->show();
    m_buttons.push_back(b);
    Recalc(false);
    update();
    return true;
}

// The index is not checked against the count. The selection is stored before the callback runs, so
// GetCurSel already gives the new index there. The result is the callback's, or 0 without one.
int CQXButList::SetCurSel(int index)
{
    m_selection = index;
    return m_notify ? m_notify(kFirstId + index) : 0;
}

void CQXButList::OnButton(int id)
{
    m_selection = id - kFirstId;
    if (m_notify)
        m_notify(id);
}

// A clicked button takes the focus but handles no keys, so Qt passes them up to its parent, this
// list.
void CQXButList::keyPressEvent(QKeyEvent* event)
{
    int next = -1;
    switch (event->key()) {
    case Qt::Key_Up: next = m_selection - 1; break;
    case Qt::Key_Down: next = m_selection + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = GetCount() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Up on the first entry gives -1 and Down on the last gives the count; both are dropped, so
    // the selection does not wrap around.
    if (next >= 0 && next < GetCount())
        SetCurSel(next);
}

void CQXButList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void CQXButList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Recalc(true);
}

// The sizes, text height, count and caption heights must be set before m_layout.Recalc, since the
// places read afterwards come from it. Resizing passes true for pullBack; adding a button and
// scrolling pass false.
void CQXButList::Recalc(bool pullBack)
{
    const int barWidth = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_layout.SetGeometry(0, 0, width() - barWidth, height());
    m_layout.SetButtonSize(m_bw, m_bh);
    m_layout.SetTextHeight(fontMetrics().height());
    m_layout.SetCount(GetCount());
    m_layout.SetCaptionHeight([this](int i) {
        return fontMetrics().boundingRect(GetButton(i)->GetCaption()).height();
    });
    m_layout.Recalc(pullBack);
    for (int i = 0; i < GetCount(); ++i) {
        const QXButListLayout::Place& pl = m_layout.GetPlaces()[static_cast<std::size_t>(i)];
        GetButton(i)->setGeometry(pl.x, pl.y, pl.width, pl.height);
    }
    const QXButListLayout::Scroll& s = m_layout.GetScroll();
    // Range 0 to 0 shows the bar disabled.
    m_bar->setEnabled(s.max > s.min);
    // The layout's max is the last position shown, while the bar's maximum is the last position a
    // page can start at. With min 0, max 9 and page 4 the bar ends at 6, which shows 6 to 9.
    m_bar->setRange(s.min, std::max(s.min, s.max - s.page + 1));
    m_bar->setPageStep(std::max(1, s.page));
    // Set after the range, because the bar clamps a value to the range it has at that moment.
    m_bar->setValue(s.pos);
}

void CQXButList::OnScrollAction(int action)
{
    QXButListLayout::Request r = QXButListLayout::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: r = QXButListLayout::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: r = QXButListLayout::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: r = QXButListLayout::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: r = QXButListLayout::PageDown; break;
    case QAbstractSlider::SliderMove: r = QXButListLayout::ThumbPosition; break;
    default: break;
    }
    // While this signal is sent, sliderPosition already holds the wanted place but value() still
    // the old one. If the layout refuses the move, setting the value to the first visible position
    // takes the slider back.
    const int position = m_bar->sliderPosition();
    if (m_layout.OnScroll(r, position))
        Recalc(false);
    else
        m_bar->setValue(m_layout.GetFirstVisible());
}
