/*
 * Builds the icon list that the numbers from GetNodeImages index, from theme icons and from pages
 * painted here. Each number's place is a contract with the tables there.
 */
#include "panels/QXTreeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QIcon Theme(const char* name)
{
    // A name the theme lacks can give a null icon, which users of the list must be ready for.
    return QIcon::fromTheme(QString::fromLatin1(name));
}

// A sheet with a folded corner; the open page shows a lighter body with
// the colour as its band and outline.
QPixmap DrawPage(int size, const QColor& colour, bool open)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // All measures are fractions of the size, so the sheet keeps its shape at each resolution.
    const qreal left = s * 0.16, right = s * 0.84, top = s * 0.06, bottom = s * 0.94, fold = s * 0.26;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    const QColor outline = colour.darker(160);
    // The pen is a sixteenth of the size but at least 1: 1 at 16 pixels, 4 at 64.
    p.setPen(QPen(outline, std::max(1.0, s / 16)));
    p.setBrush(open ? colour.lighter(175) : colour);
    p.drawPath(sheet);
    p.setBrush(open ? colour : colour.lighter(150));
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    p.drawPath(corner);
    // Lines of text.
    p.setPen(QPen(open ? outline : colour.lighter(190), std::max(1.0, s / 16)));
    // The lines fall at 0.44, 0.60 and 0.76 of the height; 0.92 is past the bound of 0.86, so
    // three are drawn.
    for (qreal y = top + fold + s * 0.12; y < bottom - s * 0.08; y += s * 0.16)
        p.drawLine(QPointF(left + s * 0.12, y), QPointF(right - s * 0.12, y));
    return pixmap;
}

} // namespace

QColor QxDepthPageColor(int colour)
{
    static const QColor colours[4] = {QColor(0x2f, 0x6f, 0xd6), QColor(0x2e, 0x9d, 0x4f),
                                      QColor(0xd9, 0x7a, 0x1b), QColor(0x9b, 0x4d, 0xc0)};
    // The remainder of a negative number is negative in C++; adding 4 brings it back into range,
    // so -1 gives colour 3.
    return colours[((colour % 4) + 4) % 4];
}

QIcon QxDepthPageIcon(int colour, bool open)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(DrawPage(size, QxDepthPageColor(colour), open));
    return icon;
}

std::vector<QIcon> QxMakeTreeIcons()
{
    const QIcon file = Theme("text-x-generic");
    const QIcon error = Theme("dialog-error");
    const QIcon queued = Theme("go-down");
    const QIcon filtered = Theme("action-unavailable");
    const QIcon waiting = Theme("content-loading");
    // The list starts full of the plain file icon, which number 14 keeps, as nothing below sets
    // it.
    std::vector<QIcon> icons(47, file);
    icons[0] = icons[1] = Theme("folder-remote");
    for (int depth = 0; depth < 4; ++depth) {
        // Depth 1 lands on 4 and 5, the same sum as in GetNodeImages.
        icons[static_cast<std::size_t>(2 + 2 * depth)] = QxDepthPageIcon(depth, false);
        icons[static_cast<std::size_t>(3 + 2 * depth)] = QxDepthPageIcon(depth, true);
    }
    icons[10] = waiting;
    icons[11] = error;
    icons[12] = queued;
    icons[13] = file;
    icons[15] = waiting;
    icons[16] = error;
    icons[17] = queued;
    const QIcon groups[] = {Theme("image-x-generic"), Theme("audio-x-generic"), Theme("video-x-generic"),
                            Theme("text-x-script"), Theme("package-x-generic")};
    // The order within a group is downloaded, waiting, error, queued. Audio, the second group,
    // takes 22, 23, 24 and 25, as its table in GetNodeImages expects.
    for (std::size_t g = 0; g < 5; ++g) {
        icons[18 + 4 * g] = groups[g];
        icons[19 + 4 * g] = waiting;
        icons[20 + 4 * g] = error;
        icons[21 + 4 * g] = queued;
    }
    for (std::size_t i = 38; i <= 44; ++i)
        icons[i] = filtered;
    icons[45] = Theme("folder");
    icons[46] = Theme("folder-open");
    return icons;
}
