#pragma once
// The colour set of the active visual theme or skin file: the version and
// one 32-bit value per key of "Skin.inf", in the order of the key table
// (CQXSkinMan.cpp). Colours are COLORREF values: red in the low byte, green
// in the next, blue in the third; flags are 0 or 1, sizes plain integers.
#include <array>
#include <cstdint>

using QXColorRef = std::uint32_t;

constexpr QXColorRef QX_CLR_DEFAULT = 0xFF000000u;
constexpr QXColorRef QX_CLR_NONE = 0xFFFFFFFFu;

constexpr QXColorRef QXRgb(int r, int g, int b)
{
    return static_cast<QXColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int QXRed(QXColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int QXGreen(QXColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int QXBlue(QXColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// The system colours the defaults take; the program fills them from the
// palette of its style, headless users get the classic set.
enum class QXSysColor {
    BtnFace, BtnHighlight, BtnShadow, BtnText, Light3D, Menu, MenuText, Highlight,
    HighlightText, GrayText, WindowFrame, Window, Count
};

struct QXSystemColors {
    std::array<QXColorRef, static_cast<int>(QXSysColor::Count)> values{};
    QXColorRef operator[](QXSysColor c) const { return values[static_cast<int>(c)]; }
    QXColorRef& operator[](QXSysColor c) { return values[static_cast<int>(c)]; }
    static QXSystemColors Classic();
};

// One value per row of the key table. The rows marked "not in Skin.inf"
// only take defaults.
enum class QXSkinValue {
    ToolbarBkgrndColor, ToolbarUseBkgrndBmp, ToolbarUseImageBmps, ToolbarButtonWidth,
    ToolbarButtonHeight, ToolbarNumButtons, ToolbarTranspColor, ToolbarHiliteColor,
    ToolbarShadowColor,
    MenuBkgrndColor, MenuUseBkgrndBmp, MenuUseTbBmp, MenuUseImageBmps, MenuButtonWidth,
    MenuButtonHeight, MenuNumButtons, MenuHiliteColor, MenuShadowColor,
    PopupBkgrndColor, PopupHiliteColor, PopupShadowColor, PopupEmbossColor, PopupTranspColor,
    PopupCheckBkgrndColor, PopupTextColor, PopupHiliteTextColor, PopupDisTextColor,
    PopupTextShadowColor,
    StatusBarBkgrndColor,
    SplitterFaceColor, SplitterHiliteColor, SplitterShadowColor, SplitterTextColor,
    SplitterFrameColor,
    LeftPaneBkgrndColor, LeftPaneUseBkgrndBmp,
    LeftTabBkgrndColor, LeftTabDisBkgrndColor, LeftTabHiliteColor, LeftTabShadowColor,
    LeftTabDarkColor, LeftTabTextColor, LeftTabDisTextColor, LeftTabUseImageBmps,
    LeftTabTranspColor,
    TreeBkgrndColor, TreeTextColor, TreeMarkColor,
    LeftToolbarBkgrndColor, LeftToolbarUseBkgrndBmp,   // not in Skin.inf
    LeftToolbarUseImageBmps, LeftToolbarButtonWidth, LeftToolbarButtonHeight,
    LeftToolbarNumButtons, LeftToolbarTranspColor, LeftToolbarHiliteColor,
    LeftToolbarShadowColor,
    RightPaneBkgrndColor, RightPaneUseBkgrndBmp,
    RightTabBkgrndColor, RightTabDisBkgrndColor, RightTabHiliteColor, RightTabShadowColor,
    RightTabDarkColor, RightTabTextColor, RightTabDisTextColor, RightTabUseImageBmps,
    RightTabTranspColor,
    RightToolbarBkgrndColor, RightToolbarUseBkgrndBmp,   // not in Skin.inf
    RightToolbarUseImageBmps, RightToolbarButtonWidth, RightToolbarButtonHeight,
    RightToolbarNumButtons, RightToolbarTranspColor, RightToolbarHiliteColor,
    RightToolbarShadowColor,
    InfoBkgrndColor, InfoUseBkgrndBmp, InfoTextColor, InfoEditTextColor, InfoPlotBkgrndColor,
    InfoUsePlotBkgrndBmp, InfoPlotGridColor, InfoPlotLineColor, InfoTimeElapsedColor,
    InfoTimeRemainColor, InfoListBkgrndColor, InfoListTextColor,
    DialogsBkgrndColor,
    DialogsUseBkgrndBmp,   // read from "Right Pane" UseBkgrndBmp
    DialogsEditBkgrndColor, DialogsTextColor, DialogsBmpBkgrndColor, DialogsBmpTextColor,
    DialogsHeaderBkgrndColor, DialogsHeaderTextColor,
    Count
};

struct QXSkinColors {
    double Version = 1.0;
    std::array<std::uint32_t, static_cast<int>(QXSkinValue::Count)> values{};

    std::uint32_t operator[](QXSkinValue v) const { return values[static_cast<int>(v)]; }
    std::uint32_t& operator[](QXSkinValue v) { return values[static_cast<int>(v)]; }
    bool Flag(QXSkinValue v) const { return (*this)[v] != 0; }
    bool operator==(const QXSkinColors&) const = default;
};
