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
