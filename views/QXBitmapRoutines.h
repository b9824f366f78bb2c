#pragma once
// Small picture helpers of the skinned controls.
#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

// Every pixel of the top-left pixel's colour takes the given colour (an
// indexed picture changes its colour table). Alpha is not compared.
void ReplaceBitmapBackground(QImage& picture, const QColor& colour);

// Copies from the picture's top-left corner to the centre of rect an area
// one pixel larger than the smaller of rect's and the picture's size.
void DrawBitmapCentered(QPainter& p, const QRect& rect, const QImage& picture);

// The two-colour look of a disabled command: every pixel of the image that
// is not white once drawn on white is ink; the ink goes to (x + 1, y + 1) in
// offset and then to (x, y) in front. With colourBitmap the ink keeps the
// image's shades (darker pixels cover more); without it, it is solid.
void DrawImageEmbossed(QPainter& p, const QImage& image, int x, int y, const QColor& front, const QColor& offset,
                       bool colourBitmap = false);
