/*
 * Measures the contrast of two colours from their luminance and moves a text colour towards white
 * or black until it is readable.
 */
#include "views/QXReadableColor.h"

#include <cmath>

namespace {

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

double QxContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Ordering the two makes the result the same either way round. The 0.05 keeps black from
    // dividing by zero and gives white on black 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor QxReadableOn(const QColor& text, const QColor& back, double minRatio)
{
    if (QxContrastRatio(text, back) >= minRatio)
        return text;
    const QColor white(255, 255, 255), black(0, 0, 0);
    // On a mid grey of 128 white reaches about 3.9 and black about 5.3, so black is taken.
    const QColor end = QxContrastRatio(white, back) >= QxContrastRatio(black, back) ? white : black;
    for (int step = 1; step <= 20; ++step) {
        const QColor c = Mix(text, end, step / 20.0);
        if (QxContrastRatio(c, back) >= minRatio)
            return c.toRgb();
    }
    // Reached when even pure white or black falls short of minRatio.
    return end;
}
