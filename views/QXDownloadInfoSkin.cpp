/*
 * Builds one view's colours and pictures, either from the palette alone or from a skin laid over
 * it. FromSkin calls Default first and uses the result as the fallback for every colour, so a skin
 * may name just some of them. Pictures have no such fallback and stay null unless a flag asks for
 * one.
 */
#include "views/QXDownloadInfoSkin.h"

#include "platform/CQXSkinMan.h"
#include "views/QXSkinPalette.h"

QXDownloadInfoSkin QXDownloadInfoSkin::Default(const QPalette& palette)
{
    // The plot and digit colours aren't set here and keep the initial values of the struct.
    QXDownloadInfoSkin s;
    s.background = palette.color(QPalette::Button);
    s.labelText = palette.color(QPalette::ButtonText);
    s.listBackground = palette.color(QPalette::Base);
    s.listText = palette.color(QPalette::ButtonText);
    return s;
}

QXDownloadInfoSkin QXDownloadInfoSkin::FromSkin(const CQXSkinMan& skin, const QPalette& palette)
{
    using V = QXSkinValue;
    const QXSkinColors& c = skin.Colors();
    const QXDownloadInfoSkin plain = Default(palette);
    auto colour = [&c](V v, const QColor& fallback) { return QXSkinPalette::ColorOr(c[v], fallback); };
    QXDownloadInfoSkin s;
    s.background = colour(V::InfoBkgrndColor, plain.background);
    s.labelText = colour(V::InfoTextColor, plain.labelText);
    s.plotBackground = colour(V::InfoPlotBkgrndColor, plain.plotBackground);
    // A bitmap that can't be read gives a null picture, and the colour set above still holds.
    if (c.Flag(V::InfoUsePlotBkgrndBmp))
        s.plotBackgroundPicture = QXSkinPalette::LoadSkinBitmap(skin, CQXSkinMan::kPlotBkgrnd);
    s.plotGrid = colour(V::InfoPlotGridColor, plain.plotGrid);
    s.plotLine = colour(V::InfoPlotLineColor, plain.plotLine);
    s.elapsedDigits = colour(V::InfoTimeElapsedColor, plain.elapsedDigits);
    s.remainingDigits = colour(V::InfoTimeRemainColor, plain.remainingDigits);
    s.listBackground = colour(V::InfoListBkgrndColor, plain.listBackground);
    s.listText = colour(V::InfoListTextColor, plain.listText);
    if (c.Flag(V::RightPaneUseBkgrndBmp))
        s.backgroundPicture = QXSkinPalette::LoadSkinBitmap(skin, CQXSkinMan::kDownloadInfoBkgrnd);
    return s;
}
