#pragma once
// The colours and pictures the Download Info view takes from a skin. The
// default is the plain look: system colours from the palette, the plot's
// own colours, no pictures.
#include <QColor>
#include <QImage>
#include <QPalette>

struct QXDownloadInfoSkin {
    QColor background;
    QImage backgroundPicture;
    QColor labelText;
    QColor plotBackground{0, 0, 64};
    QImage plotBackgroundPicture;
    QColor plotGrid{192, 192, 255};
    QColor plotLine{255, 255, 255};
    QColor elapsedDigits{102, 51, 153};
    QColor remainingDigits{0, 128, 0};
    QColor listBackground;
    QColor listText;

    static QXDownloadInfoSkin Default(const QPalette& palette);
};
