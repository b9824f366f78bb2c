/*
 * Counts the pixels of an image by colour and derives the other measurements from those counts.
 * ColourCounts alone reads the pixels; finding the dominant colour, counting near colours and
 * measuring text contrast work on its map, so each distinct colour is judged once. Contrast goes
 * through linear light and relative luminance. Nothing is kept between calls.
 */
#include "support/PixelProbe.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qxtest {

namespace {

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

} // namespace

std::map<QRgb, int> ColourCounts(const QImage& image, const QRect& area, Pixels which)
{
    // An area outside the image becomes empty; the loops then do nothing and the map stays empty.
    const QRect a = area.intersected(image.rect());
    std::map<QRgb, int> count;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (which == Pixels::All)
                ++count[p | 0xFF000000u];
            else if (qAlpha(p) == 255)
                ++count[p];
        }
    return count;
}

std::map<QRgb, int> ColourCounts(const QImage& image, Pixels which)
{
    return ColourCounts(image, image.rect(), which);
}

QRgb DominantColour(const QImage& image, const QRect& area, std::map<QRgb, int>* counted, Pixels which)
{
    std::map<QRgb, int> count = ColourCounts(image, area, which);
    QRgb best = 0;
    int most = 0;
    // The map runs from low to high values, so the strict comparison keeps the lowest colour on a
    // tie.
    for (const auto& [rgb, n] : count)
        if (n > most) {
            best = rgb;
            most = n;
        }
    // Handed over last, since the move empties the local map.
    if (counted)
        *counted = std::move(count);
    return best;
}

QColor Dominant(QWidget* w)
{
    const QImage img = w->grab().toImage();
    return QColor(DominantColour(img, img.rect()));
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int PixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance)
{
    int n = 0;
    for (const auto& [rgb, count] : ColourCounts(image, area))
        if (Near(QColor(rgb), colour, tolerance))
            n += count;
    return n;
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double TextContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> count;
    const QRgb back = DominantColour(image, area, &count);
    // An area without pixels, or of one colour, yields 1, meaning no contrast.
    double best = 1;
    for (const auto& [rgb, n] : count)
        best = std::max(best, ContrastRatio(QColor(rgb), QColor(back)));
    return best;
}

} // namespace qxtest
