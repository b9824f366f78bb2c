/*
 * Gathers a dialog's colours in two layers: the palette fills the four colours first, then a skin
 * file in use may replace them. Current does this with the skin manager kept by SetSource, and
 * ApplyToTabs hands the result to the tab controls below a widget.
 */
#include "views/QXDialogSkin.h"

#include "platform/CQXSkinMan.h"
#include "views/CQXTabCtrl.h"
#include "views/QXSkinPalette.h"

#include <QWidget>

namespace {
// Shared by all callers of Current and not owned: the manager must outlive its use here or be
// reset to null.
const CQXSkinMan* g_source = nullptr;
}

QXDialogSkin QXDialogSkin::FromSkin(const CQXSkinMan* skin, const QPalette& palette)
{
    QXDialogSkin s;
    s.background = palette.color(QPalette::Window);
    s.text = palette.color(QPalette::WindowText);
    s.navBackground = palette.color(QPalette::Base);
    s.navText = palette.color(QPalette::Text);
    // Dialogs follow the palette (light or dark) unless a skin file paints
    // them.
    if (skin && skin->IsSkinFileInUse()) {
        using V = QXSkinValue;
        const QXSkinColors& c = skin->Colors();
        s.navBackground = QXSkinPalette::ColorOr(c[V::DialogsBmpBkgrndColor], s.navBackground);
        s.navText = QXSkinPalette::ColorOr(c[V::DialogsBmpTextColor], s.navText);
        s.background = QXSkinPalette::ColorOr(c[V::DialogsBkgrndColor], s.background);
        s.text = QXSkinPalette::ColorOr(c[V::DialogsTextColor], s.text);
        if (c.Flag(V::DialogsUseBkgrndBmp))
            s.picture = QXSkinPalette::LoadSkinBitmap(*skin, CQXSkinMan::kDialogBkgrnd);
    }
    return s;
}

QXDialogSkin QXDialogSkin::Current(const QPalette& palette)
{
    return FromSkin(g_source, palette);
}

void QXDialogSkin::SetSource(const CQXSkinMan* skin)
{
    g_source = skin;
}

void QXDialogSkin::ApplyToTabs(QWidget* w) const
{
    // findChildren also searches nested children, but tab controls created later need another
    // call.
    for (CQXTabCtrl* tabs : w->findChildren<CQXTabCtrl*>())
        tabs->SetBackground(background, text, picture);
}
