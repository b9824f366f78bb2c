/*
 * Recolours and draws pictures through three independent functions that share no state. One
 * replaces a background colour in place, one draws a picture centred and unscaled, and one gives a
 * two-tone embossed look by drawing two tinted masks that Ink builds.
 */
#include "views/QXBitmapRoutines.h"

#include <QPainter>

#include <algorithm>

void ReplaceBitmapBackground(QImage& picture, const QColor& colour)
{
    if (picture.isNull())
        return;
    const QRgb to = colour.rgb();
    // In these formats setPixel takes a table index, not a colour, so the table is changed
    // instead. Each entry equal to the reference changes, as a table may hold duplicates.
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
    // Read before the loop, which overwrites pixel (0,0) first. Replaced pixels become opaque,
    // since QColor::rgb() has alpha 255.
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
    // For a 40 x 20 picture in a 100 x 50 rect at (0,0), cw is 41, ch is 21 and the target starts
    // at (30,15).
    const int cw = std::min(r - l, w) + 1, ch = std::min(b - t, h) + 1;
    const QRect source(0, 0, qRound(cw * dpr), qRound(ch * dpr));
    p.drawImage(QRect((l + r - w) / 2, (t + b - h) / 2, cw, ch), picture, source);
}

namespace {

// The image's ink as alpha in an image of colour c.
QImage Ink(const QImage& image, const QColor& c, bool colourBitmap)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // The pixel drawn on white.
            const int a = qAlpha(in[x]);
            // Adding 127 rounds the division: black at alpha 128 gives 32512 / 255 = 127. A fully
            // transparent pixel gives 255 and so no ink.
            const auto onWhite = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            const int r = onWhite(qRed(in[x])), g = onWhite(qGreen(in[x])), b = onWhite(qBlue(in[x]));
            int ink;
            if (colourBitmap)
                ink = 255 - qGray(r, g, b);
            else
                ink = (r == 255 && g == 255 && b == 255) ? 0 : 255;
            o[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), ink));
        }
    }
    return out;
}

} // namespace

void DrawImageEmbossed(QPainter& p, const QImage& image, int x, int y, const QColor& front, const QColor& offset,
                       bool colourBitmap)
{
    if (image.isNull())
        return;
    // The offset copy goes first, so that front covers it where the two overlap.
    p.drawImage(QPoint(x + 1, y + 1), Ink(image, offset, colourBitmap));
    p.drawImage(QPoint(x, y), Ink(image, front, colourBitmap));
}
