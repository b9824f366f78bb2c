/*
 * Paints a one-line band with a large bold text at the left and a normal one at the right, over a
 * plain background. CreateFonts derives both fonts from one, and sizeHint and paintEvent measure
 * with them, so the band's height follows the left font.
 */
#include "dialogs/CQXPanel.h"

#include <QFontMetrics>
#include <QPainter>

CQXPanel::CQXPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctl_1123"));
    m_background = palette().color(QPalette::Dark);
    m_text = palette().color(QPalette::Light);
    CreateFonts(font());
}

void CQXPanel::CreateFonts(const QFont& font)
{
    m_rightFont = font;
    m_leftFont = font;
    m_leftFont.setBold(true);
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead; 9
    // points become 12, and 13 pixels become 17 by integer division.
    if (font.pointSizeF() > 0)
        m_leftFont.setPointSizeF(font.pointSizeF() * 4 / 3);
    else
        m_leftFont.setPixelSize(font.pixelSize() * 4 / 3);
    updateGeometry();
}

void CQXPanel::SetColors(const QColor& background, const QColor& text)
{
    m_background = background;
    m_text = text;
}

void CQXPanel::SetTexts(const QString& left, const QString& right)
{
    m_left = left;
    m_right = right;
    update();
}

QSize CQXPanel::sizeHint() const
{
    const QFontMetrics fm(m_leftFont);
    // The extra width of one font height leaves room for the left inset of half a height; a 20
    // pixel font gives a band 30 high. The right text is not counted.
    return {fm.horizontalAdvance(m_left) + fm.height(), fm.height() * 3 / 2};
}

void CQXPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_background);
    p.setPen(m_text);
    p.setClipRect(r);
    if (!m_left.isEmpty()) {
        p.setFont(m_leftFont);
        const int h = QFontMetrics(m_leftFont).height();
        p.drawText(r.adjusted(h / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_left);
    }
    if (!m_right.isEmpty()) {
        p.setFont(m_rightFont);
        const int h = QFontMetrics(m_rightFont).height();
        p.drawText(r.adjusted(0, 0, -h, 0), Qt::AlignRight | Qt::AlignVCenter, m_right);
    }
}

CQXPanel* CQXPanel::MakeCaption(QWidget* dialog)
{
    auto* caption = new CQXPanel(dialog);
    caption->setObjectName(QStringLiteral("ctl_1123"));
    caption->CreateFonts(dialog->font());
    // The fixed vertical policy holds the band at its hinted height, so a layout gives spare room
    // to other widgets.
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    caption->SetColors(dialog->palette().color(QPalette::Highlight),
                       dialog->palette().color(QPalette::HighlightedText));
    return caption;
}
