#pragma once
// The colours a skin gives the settings dialogs: the dialog's own, its
// navigation list's and its tab controls' background picture. The
// application names its skin manager; without one the palette decides.
#include <QColor>
#include <QImage>
#include <QPalette>

class CQXSkinMan;
class QWidget;

struct QXDialogSkin {
    QColor background;
    QColor text;
    QColor navBackground;
    QColor navText;
    QImage picture;   // null: solid background

    static QXDialogSkin FromSkin(const CQXSkinMan* skin, const QPalette& palette);
    // The skin of the application's skin manager (set by the application).
    static QXDialogSkin Current(const QPalette& palette);
    static void SetSource(const CQXSkinMan* skin);

    // Every CQXTabCtrl inside w takes the dialog's colours and picture.
    void ApplyToTabs(QWidget* w) const;
};
