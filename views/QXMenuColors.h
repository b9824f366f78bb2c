#pragma once
// The ten colours menus are drawn in, in the order of the skin's "Popup
// Menu" set: the system colours of a palette, which a skin overrides.
#include <QColor>
#include <QPalette>
#include <QString>

#include <array>

class CQXSkinMan;

enum QXMenuColor {
    kMenuBkgrnd, kMenuHilite, kMenuShadow, kMenuEmboss, kMenuTransp,
    kMenuCheckBkgrnd, kMenuText, kMenuHiliteText, kMenuDisText, kMenuTextShadow, kMenuColorCount
};

struct QXMenuColors {
    std::array<QColor, kMenuColorCount> colors;

    const QColor& operator[](QXMenuColor i) const { return colors[static_cast<std::size_t>(i)]; }
    QColor& operator[](QXMenuColor i) { return colors[static_cast<std::size_t>(i)]; }

    // The palette's system colours, then the skin's "Popup Menu" values
    // where they name a colour (CLR_DEFAULT and CLR_NONE keep the system's).
    static QXMenuColors FromSkin(const CQXSkinMan* skin, const QPalette& palette);
    // A style sheet for QMenu in these colours.
    QString StyleSheet() const;
};

// Menu, highlight, button shadow, button highlight, button face, 3D light,
// menu text, highlight text, grey text and button highlight of a palette.
void GetMenuSystemColors(QXMenuColors& colors, const QPalette& palette);
