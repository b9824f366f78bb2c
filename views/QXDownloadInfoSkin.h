#pragma once
// The colours and pictures the Download Info view takes from a skin. The
// default is the plain look: system colours from the palette, the plot's
// own colours, no pictures.
#include <QColor>
#include <QImage>
#include <QPalette>

class CQXSkinMan;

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
    // The values of the skin's "Right Pane.Download Info" section; the
    // form's picture follows the right pane's flag, the plot's its own.
    // CLR_DEFAULT and CLR_NONE keep the plain look of the palette.
    static QXDownloadInfoSkin FromSkin(const CQXSkinMan& skin, const QPalette& palette);
};
