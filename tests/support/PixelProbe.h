#pragma once
// Measures drawn pixels for the Qt tests: the colours an area shows, how
// many pixels lie near a colour, and the contrast of text on its background.
#include <QColor>
#include <QImage>
#include <QRect>

#include <map>

class QWidget;

namespace qxtest {

// Which pixels count: all of them (alpha ignored), or only fully opaque ones.
enum class Pixels { All, Opaque };

// How many pixels of area (clipped to the image) show each colour; with
// Pixels::All the alpha is ignored, so colours are opaque.
std::map<QRgb, int> ColourCounts(const QImage& image, const QRect& area, Pixels which = Pixels::All);
std::map<QRgb, int> ColourCounts(const QImage& image, Pixels which = Pixels::All);

// The colour most pixels of area show (on a tie the lowest value), with how
// many pixels show each; 0 when no pixel counts.
QRgb DominantColour(const QImage& image, const QRect& area, std::map<QRgb, int>* counted = nullptr,
                    Pixels which = Pixels::All);

// The colour most pixels of a widget show as it draws itself now.
QColor Dominant(QWidget* w);

// Each channel of a and b at most tolerance steps apart.
bool Near(const QColor& a, const QColor& b, int tolerance = 8);

// How many pixels of area are near colour.
int PixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 8);

// Contrast ratio of two colours by their relative luminance, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Contrast of a text with its background inside area: the background is
// the colour most pixels show, the text the pixel that differs most.
double TextContrast(const QImage& image, const QRect& area);

} // namespace qxtest
