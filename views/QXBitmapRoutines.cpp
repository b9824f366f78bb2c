#include "views/QXBitmapRoutines.h"

#include <QPainter>

#include <algorithm>

void ReplaceBitmapBackground(QImage& picture, const QColor& colour)
{
    if (picture.isNull())
        return;
    const QRgb to = colour.rgb();
    if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono ||
        picture.format() == QImage::Format_MonoLSB) {
        const QRgb ref = picture.color(picture.pixelIndex(0, 0));
        QList<QRgb> table = picture.colorTable();
        for (QRgb& c : table)
            if (qRed(c) == qRed(ref) && qGreen(c) == qGreen(ref) && qBlue(c) == qBlue(ref))
                c = to;
        picture.setColorTable(table);
        return;
    }
    const QRgb ref = picture.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & RGB_MASK) == ref)
                picture.setPixel(x, y, to);
}

void DrawBitmapCentered(QPainter& p, const QRect& rect, const QImage& picture)
{
    // rect as left, top, right, bottom with right and bottom outside it.
    const int l = rect.left(), t = rect.top(), r = rect.left() + rect.width(), b = rect.top() + rect.height();
    const int w = picture.width(), h = picture.height();
    const int cw = std::min(r - l, w) + 1, ch = std::min(b - t, h) + 1;
    p.drawImage(QPoint((l + r - w) / 2, (t + b - h) / 2), picture, QRect(0, 0, cw, ch));
}
