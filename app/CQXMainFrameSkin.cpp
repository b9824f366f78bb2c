// The skin on the frame: bars, panes, trees and the tabbed view take the
// skin manager's values; the View > Theme menu lists the skin files.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "browser/CBrowserView.h"
#include "ui/QXCommandIds.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectTree.h"
#include "panels/CQXProjectsPanel.h"
#include "panels/CQXTree.h"
#include "platform/AppServices.h"
#include "platform/AsciiCase.h"
#include "platform/CQXSkinMan.h"
#include "views/CQXToolBar.h"
#include "views/QXEmbossedIcon.h"
#include "views/QXMenuColors.h"
#include "views/QXSkinPalette.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

using V = QXSkinValue;

QColor Colour(const QXSkinColors& c, V v, const QColor& fallback)
{
    return QXSkinPalette::ColorOr(c[v], fallback);
}

QString Css(const QColor& c) { return c.name(); }

// A style sheet; without one the widget follows the application's palette
// again (clearing a sheet leaves the palette it had while it was set).
void SetStyleSheet(QWidget* w, const QString& css)
{
    if (!w)
        return;
    w->setStyleSheet(css);
    if (css.isEmpty())
        w->setPalette(QPalette());
}

void SetTreeColours(QWidget* tree, const QXSkinColors& c, const QPalette& base)
{
    QPalette p = base;
    p.setColor(QPalette::Base, Colour(c, V::TreeBkgrndColor, base.color(QPalette::Base)));
    p.setColor(QPalette::Text, Colour(c, V::TreeTextColor, base.color(QPalette::Text)));
    tree->setPalette(p);
}

} // namespace

bool CQXMainFrame::ReapplySkin()
{
    // Without the application the defaults of the palette.
    CQXSkinMan plain;
    const CQXSkinMan* skin = GetSkinMan();
    const QPalette base = QApplication::palette();
    if (!skin) {
        plain.SetSystemColors(QXSkinPalette::SystemColorsOf(base));
        plain.SetDefaultColors();
        skin = &plain;
    }
    const QXSkinColors& c = skin->Colors();
    // Bars, menus and panes follow a skin file; a theme's are its palette's.
    const bool file = skin->IsSkinFileInUse();
    const QColor window = base.color(QPalette::Window);
    const QColor toolbar = Colour(c, V::ToolbarBkgrndColor, window);
    const QColor menubar = Colour(c, V::MenuBkgrndColor, window);
    const QColor status = Colour(c, V::StatusBarBkgrndColor, window);
    // The toolbar paints the skin's colour, or its picture when it has one.
    m_toolBarPattern = file && c.Flag(V::ToolbarUseBkgrndBmp)
                           ? QXSkinPalette::LoadSkinBitmap(*skin, CQXSkinMan::kToolbarBkgrnd)
                           : QImage();
    if (m_toolBar)
        m_toolBar->SetBackground(file ? toolbar : QColor(), &m_toolBarPattern);
    SetStyleSheet(statusBar(), 
        file ? QStringLiteral("QStatusBar { background: %1; } QStatusBar QLabel { color: %2; }")
                   .arg(Css(status), Css(Colour(c, V::SplitterTextColor, base.color(QPalette::WindowText))))
             : QString());
    // menuBar() would make a menu bar in the ribbon's place.
    SetStyleSheet(qobject_cast<QMenuBar*>(menuWidget()), 
        file ? QStringLiteral("QMenuBar { background: %1; color: %2; } QMenuBar::item { background: transparent; }"
                              " QMenuBar::item:selected { background: %3; color: %4; }")
                   .arg(Css(menubar), Css(Colour(c, V::PopupTextColor, base.color(QPalette::WindowText))),
                        Css(Colour(c, V::PopupHiliteColor, base.color(QPalette::Highlight))),
                        Css(Colour(c, V::PopupHiliteTextColor, base.color(QPalette::HighlightedText))))
             : QString());
    // Popup menus: the skin's "Popup Menu" colours; disabled command
    // pictures are embossed in its shadow and emboss colours.
    const QXMenuColors menus = QXMenuColors::FromSkin(skin, base);
    const QString menuCss = file ? menus.StyleSheet() : QString();
    for (QMenu* m : findChildren<QMenu*>())
        SetStyleSheet(m, menuCss);
    // The window's toolbars and menus show the commands' pictures; the
    // panes' and the browser's toolbars have actions of their own.
    for (int id : m_commands.Ids())
        QXEmbossActionIcon(m_commands.Action(id), menus[kMenuShadow], menus[kMenuEmboss]);
    CBrowserView* browser = m_view->GetBrowserView();
    for (QToolBar* bar : {m_projects->GetToolBar(), m_contents->GetToolBar(), browser ? browser->ToolBar() : nullptr})
        for (QAction* a : bar ? bar->actions() : QList<QAction*>())
            QXEmbossActionIcon(a, menus[kMenuShadow], menus[kMenuEmboss]);
    for (QWidget* pane : {static_cast<QWidget*>(m_projects), static_cast<QWidget*>(m_contents),
                          static_cast<QWidget*>(m_log)}) {
        QPalette p = base;
        if (file) {
            p.setColor(QPalette::Window, Colour(c, V::LeftPaneBkgrndColor, window));
            p.setColor(QPalette::Button, Colour(c, V::LeftTabBkgrndColor, window));
            p.setColor(QPalette::WindowText, Colour(c, V::LeftTabTextColor, base.color(QPalette::WindowText)));
            p.setColor(QPalette::ButtonText, p.color(QPalette::WindowText));
        }
        pane->setPalette(file ? p : QPalette());
    }
    // The trees take the skin's tree colours; CLR_NONE keeps the palette's.
    SetTreeColours(m_contents->GetTreeView(), c, base);
    SetTreeColours(m_projects->GetProjectTree(), c, base);
    m_view->ApplySkin(*skin);
    update();
    return true;
}

void CQXMainFrame::EmbossCommandIcon(QAction* a)
{
    const QXMenuColors menus = QXMenuColors::FromSkin(GetSkinMan(), QApplication::palette());
    QXEmbossActionIcon(a, menus[kMenuShadow], menus[kMenuEmboss]);
}

void CQXMainFrame::ApplySkinFile(const std::string& fileName)
{
    QXProgramOptions o = GetProgramOptions();
    o.SkinType = 0;
    o.UseSkinFile = 1;
    o.SkinFile = fileName;
    InstallProgramOptions(o);
    SelectVisualManager();
}

void CQXMainFrame::AddSkinItems(QMenu* theme)
{
    const std::vector<QXSkinFileEntry> skins = CQXSkinMan::ListSkinFiles(GetProgramDir());
    if (skins.empty())
        return;
    theme->addSeparator();
    int id = ID_QX_SKIN_FILE_FIRST;
    for (const QXSkinFileEntry& s : skins) {
        if (id > ID_QX_SKIN_FILE_LAST)
            break;
        const std::string name = s.fileName;
        QString text = QString::fromStdString(LoadUiString(59201));
        text.replace(QStringLiteral("%s"), QString::fromStdString(s.shownName));
        AddCmd(id, text, [this, name] { ApplySkinFile(name); }, [name](QXCmdUI& ui) {
            ui.SetCheck(GetOptSkinType() == 0 && GetOptUseSkinFile() &&
                        EqualsNoCase(GetProgramOptions().SkinFile, name));
        });
        AddItems(theme, {id++});
    }
}
