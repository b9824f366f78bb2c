#pragma once
// Text colours that stay readable on their background (WCAG contrast).
#include <QColor>

// Contrast ratio of two colours, 1 to 21.
double QxContrastRatio(const QColor& a, const QColor& b);
// text itself when it reaches minRatio on back; else text moved towards
// white or black, whichever reads better, just far enough.
QColor QxReadableOn(const QColor& text, const QColor& back, double minRatio = 4.5);
