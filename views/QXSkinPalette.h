#pragma once
// The skin manager's values in Qt terms: colours, the system colours a
// palette gives, and the skin file's bitmaps as images.
#include "platform/QXSkinColors.h"

#include <QColor>
#include <QImage>
#include <QPalette>

#include <string>

class CQXSkinMan;

class QXSkinPalette {
public:
    // Largest picture a skin may hold, per side.
    static constexpr int kMaxBitmapSide = 4096;

    // Invalid for CLR_DEFAULT and CLR_NONE ("the control's own colour").
    static QColor ToQColor(QXColorRef color);
    // c, or fallback when c is CLR_DEFAULT or CLR_NONE.
    static QColor ColorOr(QXColorRef c, const QColor& fallback);
    static QXColorRef FromQColor(const QColor& color);
    // The system colours of a palette.
    static QXSystemColors SystemColorsOf(const QPalette& palette);
    // A member bitmap of the current skin file (or of path); null when the
    // member is missing, is no picture, or is larger than kMaxBitmapSide.
    static QImage LoadSkinBitmap(const CQXSkinMan& skin, int index, const std::string& path = {});
    static QImage LoadSkinPreview(const CQXSkinMan& skin, const std::string& path);
};
