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
    // Sizes in the painter's units: a picture for a high-density screen
    // counts by its device-independent size.
    const qreal dpr = picture.devicePixelRatio();
    const QSize size = picture.deviceIndependentSize().toSize();
    const int w = size.width(), h = size.height();
    const int cw = std::min(r - l, w) + 1, ch = std::min(b - t, h) + 1;
    const QRect source(0, 0, qRound(cw * dpr), qRound(ch * dpr));
    p.drawImage(QRect((l + r - w) / 2, (t + b - h) / 2, cw, ch), picture, source);
}
