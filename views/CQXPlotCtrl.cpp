/*
 * Draws a speed plot in two steps: a cached scale layer with background, frame, guide dots and
 * texts, and over it the model's line segments. Setters and resizes only mark the layer stale and
 * ask for a repaint; the next paint or Render call redraws it once. The model supplies the
 * geometry, limits and segments, so its size is matched to the control's before the layer is
 * drawn.
 */
#include "views/CQXPlotCtrl.h"

#include "views/QXPlotModel.h"
#include "views/QXReadableColor.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// Used both for the digit width given to the model and for drawing the texts, so a change here
// alters both together.
QFont PlotFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(14);
    f.setWeight(QFont::Light);
    return f;
}

QColor AverageColour(const QImage& image, const QRect& area)
{
    const QRect a = area.intersected(image.rect());
    if (a.isEmpty())
        return QColor(Qt::black);
    // The loop reads pixels as 32-bit QRgb values, so any other format is converted first.
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    quint64 r = 0, g = 0, b = 0;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    const double n = static_cast<double>(a.width()) * a.height();
    // Adding 0.5 before the cast rounds to nearest: reds of 10 and 11 average 10.5 and give 11.
    return QColor(static_cast<int>(static_cast<double>(r) / n + 0.5), static_cast<int>(static_cast<double>(g) / n + 0.5),
                  static_cast<int>(static_cast<double>(b) / n + 0.5));
}

} // namespace

CQXPlotCtrl::CQXPlotCtrl(QXPlotModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    // Qt then doesn't clear the widget before a paint, which holds because the opaque scale layer
    // covers the whole control each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_model->SetCharWidth(QFontMetrics(PlotFont()).horizontalAdvance(QLatin1Char('0')));
}

void CQXPlotCtrl::SetXAxisText(const QString& text)
{
    m_xText = text;
    RebuildBackground();
}

void CQXPlotCtrl::SetYAxisText(const QString& text)
{
    m_yText = text;
    RebuildBackground();
}

void CQXPlotCtrl::SetBackColor(const QColor& c)
{
    m_back = c;
    RebuildBackground();
}

void CQXPlotCtrl::SetBackPicture(const QImage& picture)
{
    m_backPicture = picture;
    RebuildBackground();
}

void CQXPlotCtrl::SetScaleColor(const QColor& c)
{
    m_scale = c;
    RebuildBackground();
}

void CQXPlotCtrl::SetLineColor(const QColor& c)
{
    m_line = c;
    RebuildBackground();
}

void CQXPlotCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model->SetSize(width(), height());
    RebuildBackground();
}

void CQXPlotCtrl::FollowSize() const
{
    // A hidden control gets its resize event only when shown.
    const QXPlotModel::Rect& client = m_model->GetClientRect();
    if (client.right != width() || client.bottom != height())
        m_model->SetSize(width(), height());
}

void CQXPlotCtrl::RebuildBackground()
{
    FollowSize();
    // Drawn once at the next paint, however many changes come before it.
    m_scaleStale = true;
    update();
}

void CQXPlotCtrl::DrawScaleLayer() const
{
    m_scaleStale = false;
    // At least 1x1, because a zero-sized QImage is null and can't be painted on.
    const QSize size(std::max(1, width()), std::max(1, height()));
    FollowSize();
    m_scaleLayer = QImage(size, QImage::Format_RGB32);
    QPainter p(&m_scaleLayer);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!m_backPicture.isNull())
        p.fillRect(m_scaleLayer.rect(), QBrush(m_backPicture));
    else
        p.fillRect(m_scaleLayer.rect(), m_back);
    const QXPlotModel::Rect& r = m_model->GetPlotRect();
    const QXPlotModel::Rect& c = m_model->GetClientRect();
    p.setPen(QPen(m_scale, 0));
    // The frame's right and bottom lines lie one pixel outside the plot
    // (a stroked QRect is one pixel larger than its size).
    p.drawRect(QRect(r.left, r.top, r.right + 1 - r.left, r.bottom + 1 - r.top));
    // With top 10, bottom 210 and a plot height of 200, the dotted rows fall at 60, 110 and 160,
    // with a dot on every fourth pixel.
    const int middle = (r.top + r.bottom) / 2;
    const int quarter = m_model->GetPlotHeight() / 4;
    for (int x = r.left; x < r.right; x += 4)
        for (int y : {middle - quarter, middle, middle + quarter})
            p.drawPoint(x, y);
    // The limits and the caption stay readable on what lies behind them
    // (their thin strokes ask for more than plain text does).
    const QRect textArea = QRect(0, 0, r.left, size.height()).united(QRect(0, r.bottom + 2, size.width(), size.height()));
    // Averaged after the background is painted, so a back picture counts as well as a plain
    // colour.
    p.setPen(QPen(QxReadableOn(m_scale, AverageColour(m_scaleLayer, textArea), 7.0), 0));
    p.setFont(PlotFont());
    const QFontMetrics fm(p.font());
    const QString upper = QString::fromStdString(m_model->LimitText(m_model->GetUpper()));
    const QString lower = QString::fromStdString(m_model->LimitText(m_model->GetLower()));
    p.drawText(QRect(0, r.top, r.left - 4, fm.height()), Qt::AlignRight | Qt::AlignTop, upper);
    // The box starts one ascent above the plot's bottom, which puts the lower limit's baseline on
    // that edge. The upper limit hangs from the top edge instead, and both end 4 pixels left of
    // the plot.
    p.drawText(QRect(0, r.bottom - fm.ascent(), r.left - 4, fm.height()), Qt::AlignRight | Qt::AlignTop, lower);
    if (!m_xText.isEmpty()) {
        const int w = fm.horizontalAdvance(m_xText);
        // This drawText overload takes the baseline, so the ascent is added to the 4 pixel gap.
        // For a plot from 40 to 340, a caption 60 wide starts at 160.
        p.drawText((r.left + r.right) / 2 - w / 2, r.bottom + 4 + fm.ascent(), m_xText);
    }
    if (!m_yText.isEmpty()) {
        p.save();
        // The origin moves to the middle of the left margin and the axes turn, so the text runs
        // upwards. Starting half its width back centres it on the plot's height.
        p.translate((c.left + r.left) / 2, (r.top + r.bottom) / 2);
        p.rotate(-90);
        p.drawText(-fm.horizontalAdvance(m_yText) / 2, 0, m_yText);
        p.restore();
    }
}

void CQXPlotCtrl::PaintInto(QPainter& p) const
{
    if (m_scaleStale)
        DrawScaleLayer();
    p.drawImage(0, 0, m_scaleLayer);
    const QXPlotModel::Rect& r = m_model->GetPlotRect();
    // The line layer is combined with a bitwise OR over the shared background.
    const QColor line(m_line.red() | m_back.red(), m_line.green() | m_back.green(), m_line.blue() | m_back.blue());
    p.setRenderHint(QPainter::Antialiasing, false);
    // A QRect built from two points includes both. The clip begins one row below the frame's top
    // line and ends before its right and bottom lines, so the curve can't overwrite those three.
    p.setClipRect(QRect(QPoint(r.left, r.top + 1), QPoint(r.right, r.bottom)));
    p.setPen(QPen(line, 0));
    for (const QXPlotModel::Segment& s : m_model->LineSegments())
        p.drawLine(s.x1, s.y1, s.x2, s.y2);
}

void CQXPlotCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintInto(p);
}

QImage CQXPlotCtrl::Render() const
{
    // The image takes its size from the layer, so the layer must be current before the image is
    // created. PaintInto then finds it fresh and doesn't draw it twice.
    if (m_scaleStale)
        DrawScaleLayer();
    QImage img(m_scaleLayer.size(), QImage::Format_RGB32);
    QPainter p(&img);
    PaintInto(p);
    return img;
}

QFont CQXPlotCtrl::LabelFont()
{
    return PlotFont();
}

QRect CQXPlotCtrl::PlotArea() const
{
    const QXPlotModel::Rect& r = m_model->GetPlotRect();
    // Both corners are inside the result: left 40 and right 340 give a width of 301.
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}
