// The skin on the frame: bars, panes, trees and the tabbed view take the
// skin manager's values; the View > Theme menu lists the skin files.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "app/QXCommandIds.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectTree.h"
#include "panels/CQXProjectsPanel.h"
#include "panels/CQXTree.h"
#include "platform/AppServices.h"
#include "platform/AsciiCase.h"
#include "platform/CQXSkinMan.h"
#include "views/QXSkinPalette.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

using V = QXSkinValue;

QColor Colour(const QXSkinColors& c, V v, const QColor& fallback)
{
    return QXSkinPalette::ColorOr(c[v], fallback);
}

// Background of a bar; the palette's own without a skin file.
void SetBarBackground(QWidget* w, const QColor& colour)
{
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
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
    SetBarBackground(m_toolBar, file ? Colour(c, V::ToolbarBkgrndColor, window) : window);
    SetBarBackground(menuBar(), file ? Colour(c, V::MenuBkgrndColor, window) : window);
    SetBarBackground(statusBar(), file ? Colour(c, V::StatusBarBkgrndColor, window) : window);
    for (QMenu* m : findChildren<QMenu*>()) {
        QPalette p = base;
        if (file) {
            p.setColor(QPalette::Window, Colour(c, V::PopupBkgrndColor, window));
            p.setColor(QPalette::Base, p.color(QPalette::Window));
            p.setColor(QPalette::WindowText, Colour(c, V::PopupTextColor, base.color(QPalette::WindowText)));
            p.setColor(QPalette::Text, p.color(QPalette::WindowText));
            p.setColor(QPalette::ButtonText, p.color(QPalette::WindowText));
            p.setColor(QPalette::Highlight, Colour(c, V::PopupHiliteColor, base.color(QPalette::Highlight)));
            p.setColor(QPalette::HighlightedText,
                       Colour(c, V::PopupHiliteTextColor, base.color(QPalette::HighlightedText)));
            const QColor dis = Colour(c, V::PopupDisTextColor, base.color(QPalette::Disabled, QPalette::Text));
            p.setColor(QPalette::Disabled, QPalette::WindowText, dis);
            p.setColor(QPalette::Disabled, QPalette::Text, dis);
        }
        m->setPalette(p);
    }
    for (QWidget* pane : {static_cast<QWidget*>(m_projects), static_cast<QWidget*>(m_contents),
                          static_cast<QWidget*>(m_log)}) {
        QPalette p = base;
        if (file) {
            p.setColor(QPalette::Window, Colour(c, V::LeftPaneBkgrndColor, window));
            p.setColor(QPalette::Button, Colour(c, V::LeftTabBkgrndColor, window));
            p.setColor(QPalette::WindowText, Colour(c, V::LeftTabTextColor, base.color(QPalette::WindowText)));
            p.setColor(QPalette::ButtonText, p.color(QPalette::WindowText));
        }
        pane->setPalette(p);
    }
    // The trees take the skin's tree colours; CLR_NONE keeps the palette's.
    SetTreeColours(m_contents->GetTreeView(), c, base);
    SetTreeColours(m_projects->GetProjectTree(), c, base);
    m_view->ApplySkin(*skin);
    update();
    return true;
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
