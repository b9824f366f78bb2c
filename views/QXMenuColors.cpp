/*
 * Fills a table of ten menu colours and writes a style sheet from it. FromSkin lets
 * GetMenuSystemColors fill the whole table from the palette, then goes over it again with the
 * skin's values. Both steps pair entries by position, so their lists must follow the order of
 * QXMenuColor.
 */
#include "views/QXMenuColors.h"

#include "platform/CQXSkinMan.h"
#include "views/QXSkinPalette.h"

void GetMenuSystemColors(QXMenuColors& colors, const QPalette& palette)
{
    using S = QXSysColor;
    const QXSystemColors sys = QXSkinPalette::SystemColorsOf(palette);
    // BtnHighlight stands twice, for the emboss colour and for the text shadow at the end.
    constexpr S kOrder[kMenuColorCount] = {S::Menu,     S::Highlight, S::BtnShadow,     S::BtnHighlight,
                                           S::BtnFace,  S::Light3D,   S::MenuText,      S::HighlightText,
                                           S::GrayText, S::BtnHighlight};
    for (int i = 0; i < kMenuColorCount; ++i)
        colors.colors[static_cast<std::size_t>(i)] = QXSkinPalette::ToQColor(sys[kOrder[i]]);
}

QXMenuColors QXMenuColors::FromSkin(const CQXSkinMan* skin, const QPalette& palette)
{
    QXMenuColors m;
    GetMenuSystemColors(m, palette);
    if (!skin)
        return m;
    using V = QXSkinValue;
    constexpr V kSkin[kMenuColorCount] = {V::PopupBkgrndColor,      V::PopupHiliteColor,   V::PopupShadowColor,
                                          V::PopupEmbossColor,      V::PopupTranspColor,   V::PopupCheckBkgrndColor,
                                          V::PopupTextColor,        V::PopupHiliteTextColor, V::PopupDisTextColor,
                                          V::PopupTextShadowColor};
    for (int i = 0; i < kMenuColorCount; ++i) {
        QColor& c = m.colors[static_cast<std::size_t>(i)];
        // The entry is its own fallback, so a value that names no colour leaves the system colour
        // in place.
        c = QXSkinPalette::ColorOr(skin->Colors()[kSkin[i]], c);
    }
    return m;
}

QString QXMenuColors::StyleSheet() const
{
    const auto n = [this](QXMenuColor i) { return (*this)[i].name(); };
    // The arguments must follow the numbering of the placeholders. The emboss, transparent and
    // text shadow colours have no place in this sheet.
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                          " QMenu::item:selected { background: %4; color: %5; }"
                          " QMenu::item:disabled { color: %6; }"
                          " QMenu::icon:checked { background: %7; }")
        .arg(n(kMenuBkgrnd), n(kMenuText), n(kMenuShadow), n(kMenuHilite), n(kMenuHiliteText), n(kMenuDisText),
             n(kMenuCheckBkgrnd));
}
