// The frame's command table: every command id with its handler and its
// update rule. "Open" is the document's project-open state, "Downloading"
// its running-download state; a rule that sets nothing leaves the command
// as it was. Commands whose window or service does not exist yet (browser
// view, contents tree, settings and options dialogs, export, help) are
// disabled by their rule.
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "app/CQXTabbedView.h"
#include "views/CQXDownldInfoView.h"
#include "ui/QXCommandIds.h"
#include "app/QXDocEntryPoints.h"
#include "app/QXFrameEvent.h"
#include "app/QXFrameIcons.h"
#include "browser/CBrowserView.h"
#include "dialogs/CQXScheduleDlg.h"
#include "model/CQXDoc.h"
#include "offline/ExportJob.h"
#include "offline/ReportText.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Looks up the current document at each call instead of keeping a pointer, so a handler or rule
// works on the document that is current when it runs. The result can be null.
CQXDoc* Doc()
{
    return GetCurrentDoc();
}

using Rule = QXCommandRegistry::Rule;

// Disabled until the window or service behind the command exists.
const Rule kNotYet = [](QXCmdUI& ui) { ui.Enable(false); };
const Rule kAlways = [](QXCmdUI& ui) { ui.Enable(true); };

// Enabled when not Downloading; unchanged without a document.
const Rule kIdle = [](QXCmdUI& ui) {
    if (CQXDoc* d = Doc())
        ui.Enable(!d->IsDownloading());
};
// Like kIdle, this rule and the next leave the command unchanged when there is no document.
const Rule kOpen = [](QXCmdUI& ui) {
    if (CQXDoc* d = Doc())
        ui.Enable(d->IsProjectOpen());
};
const Rule kOpenIdle = [](QXCmdUI& ui) {
    if (CQXDoc* d = Doc())
        ui.Enable(d->IsProjectOpen() && !d->IsDownloading());
};

// Splits "&New\tCtrl+N" into the text and its shortcut.
QKeySequence TakeShortcut(QString& text)
{
    // Without a tab there is no shortcut: the text stays as it was and the empty key sequence
    // tells AddCmd to set none.
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    QString keys = text.mid(tab + 1).trimmed();
    text = text.left(tab).trimmed();
    // Brings the menu spelling into the form QKeySequence parses. "Go &Back \tAlt + Left Arrow"
    // leaves the text "Go &Back" and the keys "Alt + Left Arrow", which become "Alt+Left".
    keys.replace(QStringLiteral(" + "), QStringLiteral("+"));
    keys.replace(QStringLiteral(" Arrow"), QString());
    return QKeySequence(keys);
}

// Ties a menu command to a download type. The types are single bits, so a set of them fits in one
// int: m_availableTypes of 5 is 1 + 4 and enables "Start new download" and "Download only selected
// files". A new type needs a bit of its own.
struct DownloadTypeCmd { int id; int type; const char* text; };
constexpr DownloadTypeCmd kDownloadTypes[] = {
    {ID_QX_DOWNLOAD_NEW, 1, "Start new download"},
    {ID_QX_DOWNLOAD_CONTINUE, 2, "Continue previous download"},
    {ID_QX_DOWNLOAD_SELECTED, 4, "Download only selected files"},
    {ID_QX_DOWNLOAD_FAILED, 8, "Download only files that failed before"},
    {ID_QX_DOWNLOAD_INCOMPLETE, 16, "Download only incomplete files"},
};

// The type and style are passed to ApplyVisualTheme. Four entries share type 5 and differ in style
// alone; for the other types the style plays no part in the check mark.
struct ThemeCmd { int id; int type; int style; const char* text; };
constexpr ThemeCmd kThemes[] = {
    {32900, 3, 0, "Office XP Theme"},
    {32901, 4, 0, "Office 2003 Theme"},
    {32902, 2, 0, "VS 2005 Theme"},
    {32903, 5, 0, "Office 2007 Blue Theme"},
    {32904, 5, 1, "Office 2007 Black Theme"},
    {32905, 5, 3, "Office 2007 Silver Theme"},
    {32906, 5, 2, "Office 2007 Aqua Theme"},
    {32907, 6, 0, "Windows 7 Theme"},
};

} // namespace

// Registers one command from a text that may carry its shortcut after a tab, then gives the action
// its shortcut, icon and status tip. The registrations in this class go through here, so the menu
// text is the one place where a shortcut is written.
void CQXMainFrame::AddCmd(int id, const QString& text, QXCommandRegistry::Handler h,
                          QXCommandRegistry::Rule r)
{
    // TakeShortcut edits its argument, so it works on a copy. What remains is the menu text, and
    // without its ampersands also the status tip: "Save &As..." gives "Save As...".
    QString t = text;
    const QKeySequence keys = TakeShortcut(t);
    QAction* a = m_commands.Add(id, t, std::move(h), std::move(r));
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        addAction(a);   // the shortcut works while the menus are closed
    }
    // An icon the action already has is kept.
    if (a->icon().isNull())
        a->setIcon(QXCommandIcon(id));
    EmbossCommandIcon(a);
    // The status-bar prompt: the command's name.
    a->setStatusTip(QString(t).remove(QLatin1Char('&')));
}

// Fills the command table. It has to run before the menus, toolbar and tray menu are built,
// because they skip ids without an action. RegisterViewCommands also registers the browser
// commands and uses m_view at once, so the view must exist by then. The panes are touched only
// when a handler or rule runs.
void CQXMainFrame::RegisterCommands()
{
    RegisterProjectCommands();
    RegisterPaneCommands();
    RegisterViewCommands();
    RegisterToolCommands();
    RegisterLanguageCommands();
    RegisterRibbonCommands();
    RegisterHelpCommands();
}

// ---- project, download and print commands ----

void CQXMainFrame::RegisterProjectCommands()
{
    // Handlers test the state again although the rule has disabled the command. Rules run at
    // certain moments, such as when a menu opens, so a shortcut can arrive after a download has
    // started.
    AddCmd(ID_QX_FILE_NEW, tr("&New\tCtrl+N"), [] {
        CQXDoc* d = Doc();
        if (!d || d->IsDownloading())
            return;
        d->NewProject(true);
    }, kIdle);
    AddCmd(ID_QX_FILE_OPEN, tr("&Open...\tCtrl+O"), [this] {
        CQXDoc* d = Doc();
        if (!d || d->IsDownloading())
            return;
        d->OnFileOpen();
        // The outcome of the dialog is read from the document. If a project is open afterwards,
        // its path goes to the recent list and the event is posted to the frame.
        if (d->IsProjectOpen()) {
            if (CQXApp* app = GetApp(); app && d->HasProjectPath())
                app->AddRecentFile(d->GetProjectPathRef());
            Post(WM_QX_TREE_FILLED, 0, 0);
        }
    }, kIdle);
    AddCmd(ID_QX_FILE_SAVE, tr("&Save\tCtrl+S"), [] {
        if (CQXDoc* d = Doc())
            d->OnFileSave();
    }, kOpen);
    AddCmd(ID_QX_FILE_SAVE_AS, tr("Save &As..."), [] {
        if (CQXDoc* d = Doc()) {
            d->OnFileSaveAs();
            // The path is read after saving, so the recent list gets the new name.
            if (CQXApp* app = GetApp(); app && d->HasProjectPath())
                app->AddRecentFile(d->GetProjectPathRef());
        }
    }, kOpen);
    AddCmd(ID_QX_CLOSE_PROJECT, tr("&Close"), [] {
        if (CQXDoc* d = Doc())
            d->CloseProjectAndReset();
    }, kOpenIdle);
    AddCmd(ID_QX_DELETE_PROJECT, tr("&Delete Project"), [this] { OnDeleteProject(); },
           [this](QXCmdUI& ui) {
               CQXDoc* d = Doc();
               // In the Projects pane the command concerns the selected project, in the other two
               // the open one. With no active pane the state is left as it was.
               switch (GetActivePane()) {
               case 1: ui.Enable(m_projects->IsProjectSelected() && d && !d->IsDownloading()); break;
               case 2:
               case 3: ui.Enable(d && d->IsProjectOpen() && !d->IsDownloading()); break;
               default: break;
               }
           });
    AddCmd(ID_QX_LOAD_PROJECT, tr("Load Project"), [this] {
        if (CQXDoc* d = Doc(); d && m_projects->IsProjectSelected())
            d->OpenProjectIfIdle(m_projects->GetSelectedProjectFile(), true);
    }, [this](QXCmdUI& ui) {
        CQXDoc* d = Doc();
        // A project can be loaded only from the Projects pane, where one can be selected.
        switch (GetActivePane()) {
        case 1: ui.Enable(d && m_projects->IsProjectSelected() && !d->IsDownloading()); break;
        case 2:
        case 3: ui.Enable(false); break;
        default: break;
        }
    });
    // Shared by both export commands. Unlike kOpenIdle it disables them when there is no document,
    // and it also waits for the tree to be ready and for a running export to end.
    auto exportState = [](QXCmdUI& ui) {
        CQXDoc* d = Doc();
        ui.Enable(d && d->IsProjectOpen() && d->IsTreeReady() && !d->IsDownloading() && !d->IsExportRunning());
    };
    AddCmd(ID_QX_EXPORT_PROJECT, tr("Export Project"), [] {
        if (CQXDoc* d = Doc())
            d->OnExportProject(1);
    }, exportState);
    AddCmd(ID_QX_COPY_TO_DEVICE, tr("Copy to iPhone / iPad"), [] {
        if (CQXDoc* d = Doc()) {
            // The target has to be set before the export starts, since the call that follows is
            // the same one the plain export makes.
            d->SetCopyTarget(QX_EXPORT_DEVICE);
            d->OnExportProject(1);
        }
    }, exportState);
    AddCmd(ID_QX_PROJECT_SETTINGS, tr("&Project Settings..."), [this] { OnProjectSettings(0); }, kOpen);
    // Four commands for four pages. Page 0 is what the general settings command passes, so the
    // pages count from 1: ID_QX_PROJECT_SETTINGS_PAGE1 + 2 opens page 3.
    for (int i = 0; i < 4; ++i)
        AddCmd(ID_QX_PROJECT_SETTINGS_PAGE1 + i, tr("Project Settings"),
               [this, i] { OnProjectSettings(i + 1); }, kOpen);

    AddCmd(ID_QX_START_DOWNLOAD, tr("Start &Download\tCtrl+D"), [this] { OnStartDownload(); },
           [](QXCmdUI& ui) {
               CQXDoc* d = Doc();
               if (!d)
                   return;
               // Stays enabled while a download is paused, because OnStartDownload then resumes
               // it.
               ui.Enable(d->IsProjectOpen() && (!d->IsDownloading() || d->IsPaused()));
           });
    for (const DownloadTypeCmd& t : kDownloadTypes) {
        const int id = t.id;
        const int type = t.type;
        AddCmd(id, tr(t.text), [this, type] { StartDownloadMode(type); },
               [this, type](QXCmdUI& ui) {
                   // The types are counted when the menu opens (RefreshDownloadTypes):
                   // a count walks the whole tree.
                   ui.Enable((m_availableTypes & type) != 0);
                   ui.SetCheck(m_suggestedType == type);
               });
    }
    // The suggested type is marked as a choice among the others, not a switch.
    auto* types = new QActionGroup(this);
    // ExclusiveOptional allows the case where no type is checked. That is needed without an open
    // project, when m_suggestedType is 0 and matches none of the types.
    types->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // A second loop, because the actions exist only once AddCmd has run for them.
    for (const DownloadTypeCmd& t : kDownloadTypes) {
        m_commands.Action(t.id)->setCheckable(true);
        types->addAction(m_commands.Action(t.id));
    }
    AddCmd(ID_QX_PAUSE_DOWNLOAD, tr("Pa&use Download"), [] {
        if (CQXDoc* d = Doc())
            d->SetPaused(true);
    }, [](QXCmdUI& ui) {
        CQXDoc* d = Doc();
        if (!d)
            return;
        // Converting links and exporting cannot be paused, so the command is off during both.
        ui.Enable(d->IsProjectOpen() && d->IsDownloading() && !d->IsPaused() &&
                  !d->IsConvertingLinks() && !d->IsExporting());
    });
    AddCmd(ID_QX_STOP_DOWNLOAD, tr("&Stop Download"), [] {
        if (CQXDoc* d = Doc())
            d->StopDownload();
    }, [](QXCmdUI& ui) {
        if (CQXDoc* d = Doc())
            ui.Enable(d->IsProjectOpen() && d->IsDownloading());
    });
    AddCmd(ID_QX_PREVIEW, tr("Preview &website"), [this] {
        CQXDoc* d = Doc();
        if (!d)
            return;
        // Copies the start addresses into the vector the call takes. The count says how many are
        // used: with singleSite set it is 1 even if the project lists five addresses, otherwise it
        // is startUrlCount.
        const QXProjectSettings& s = d->GetSettings();
        std::vector<std::string> urls(s.startUrls.begin(), s.startUrls.end());
        m_view->ActivateDownloadInfoTab();
        d->StartPreview(urls, s.singleSite ? 1 : s.startUrlCount);
    }, kOpenIdle);
    AddCmd(ID_QX_CONVERT_LINKS, tr("&Convert Links"), [this] { OnConvertLinks(); },
           [this](QXCmdUI& ui) {
               if (CQXDoc* d = Doc())
                   ui.Enable(d->IsProjectOpen() && !d->IsDownloading() && !IsConversionActive());
           });
    // Printing goes through the Browser view (or the outside browser the
    // project asks for); without an engine the command says so.
    const auto printRule = [this](QXCmdUI& ui) {
        CQXDoc* d = Doc();
        CQXDocNode* root = d ? d->GetTree()->GetRoot() : nullptr;
        const bool printable = root && (root->kind == 2 || (root->kind == 1 && root->firstChild));
        ui.Enable(m_view && m_view->GetBrowserView() && d->IsProjectOpen() && !d->IsDownloading() &&
                  !d->IsPrinting() && printable && m_contents != nullptr);
    };
    AddCmd(ID_QX_PRINT_WEB_SITE, tr("Print Web Site..."), [this] { OnPrintPages(true); }, printRule);
    AddCmd(ID_QX_PRINT_FOLDER, tr("Print All Files in &Folder..."), [this] { OnPrintPages(false); }, printRule);
    // Goes straight to the Contents pane, whichever pane is active, and that pane also decides the
    // state.
    AddCmd(ID_QX_PRINT_TREE, tr("Print Contents Tree..."), [this] { m_contents->OnCommand(ID_QX_PRINT_TREE); },
           [this](QXCmdUI& ui) { m_contents->OnUpdateCommand(ui); });
    AddCmd(ID_QX_FILE_PAGE_SETUP, tr("Page Se&tup..."), [this] { OnPageSetup(); }, [this](QXCmdUI& ui) {
        CBrowserView* view = m_view->GetBrowserView();
        CQXDoc* d = Doc();
        ui.Enable(view->IsBrowserReady() && d && d->IsProjectOpen() && !view->CurrentUrl().isEmpty());
    });
    AddCmd(ID_QX_PRINT_MENU, tr("&Print"), [] {}, kAlways);

    // Recent projects: the entries of the application's list.
    for (int i = 0; i < 4; ++i) {
        // One command per slot, registered without a text. The slot stands for a position in the
        // list, so what it opens changes as the list does.
        AddCmd(ID_QX_FILE_MRU_FIRST + i, QString(), [this, i] {
            CQXApp* app = GetApp();
            CQXDoc* d = Doc();
            if (!app || !d || d->IsDownloading())
                return;
            const auto& list = app->GetMruLists().recentFiles;
            // The list may be shorter than when the entry was last updated.
            if (i >= static_cast<int>(list.size()))
                return;
            // Copied and not referenced: AddRecentFile changes the list that holds the string.
            const std::string path = list[static_cast<size_t>(i)];
            // A project that fails to open is not recorded and posts no event.
            if (d->OpenProjectByPath(path, true)) {
                app->AddRecentFile(path);
                Post(WM_QX_TREE_FILLED, 0, 0);
            }
        }, [i](QXCmdUI& ui) {
            CQXApp* app = GetApp();
            const auto* list = app ? &app->GetMruLists().recentFiles : nullptr;
            if (!list || i >= static_cast<int>(list->size())) {
                // FillRecentFilesMenu takes the empty text as the sign of an unused slot, so it
                // must be cleared when the list gets shorter.
                ui.SetText(QString());
                ui.Enable(false);
                return;
            }
            // Slot 0 reads "&1" and then the path, which makes the digit the access key. The
            // number is filled in before the path, so a percent sign in a path is not mistaken for
            // a marker.
            ui.SetText(QStringLiteral("&%1 %2").arg(i + 1).arg(
                QString::fromStdString((*list)[static_cast<size_t>(i)])));
            ui.Enable(!(Doc() && Doc()->IsDownloading()));
        });
    }
    // close() sends the window a close event, so leaving by the command takes the same way as
    // closing the window.
    AddCmd(ID_QX_APP_EXIT, tr("E&xit\tCtrl+Q"), [this] { close(); }, QXCommandRegistry::NoRule());
}

// ---- commands routed by active pane, contents-tree commands ----

CQXPane* CQXMainFrame::ActivePane() const
{
    // The pane numbers used throughout the frame: 1 Projects, 2 Contents, 3 Log File. Any other
    // value, such as 0, gives null, and callers treat that as "no pane".
    switch (GetActivePane()) {
    case 1: return m_projects;
    case 2: return m_contents;
    case 3: return m_log;
    default: return nullptr;
    }
}

// Passes a command to the active pane, or to the Contents pane whichever is active if
// contentsAlways is set. Without an active pane the command is dropped.
void CQXMainFrame::RouteToPane(int id, bool contentsAlways)
{
    if (contentsAlways) {
        m_contents->OnCommand(id);
        return;
    }
    if (CQXPane* p = ActivePane())
        p->OnCommand(id);
}

// Lets the active pane set the state. With no active pane, ui is not touched and the command stays
// as it was.
void CQXMainFrame::PaneRule(QXCmdUI& ui, int id)
{
    (void)id;
    if (CQXPane* p = ActivePane())
        p->OnUpdateCommand(ui);
}

void CQXMainFrame::RegisterPaneCommands()
{
    // Delete, Node Properties, Add Folder: panes 1 and 2 carry them out.
    struct Routed { int id; const char* text; };
    for (const Routed& r : {Routed{ID_QX_DELETE_NODE, "&Delete Folder / Link..."},
                            Routed{ID_QX_NODE_PROPERTIES, "Node P&roperties..."},
                            Routed{ID_QX_ADD_FOLDER, "Add &Folder..."}}) {
        const int id = r.id;
        AddCmd(id, tr(r.text), [this, id] {
            // The handler accepts the same panes as the rule, since the active pane may have
            // changed since the rule last ran.
            const int pane = GetActivePane();
            if (pane == 1 || pane == 2)
                RouteToPane(id, false);
        }, [this, id](QXCmdUI& ui) {
            if (!Doc()) {
                ui.Enable(false);
                return;
            }
            // The Log File pane has no nodes or folders, so the commands are off there.
            switch (GetActivePane()) {
            case 1:
            case 2: PaneRule(ui, id); break;
            case 3: ui.Enable(false); break;
            default: break;
            }
        });
    }
    AddCmd(ID_QX_ADD_LINK, tr("Add &Link..."), [this] { RouteToPane(ID_QX_ADD_LINK, true); },
           [this](QXCmdUI& ui) {
               if (!Doc()) {
                   ui.Enable(false);
                   return;
               }
               // The Contents pane decides for itself, Projects and Log File disable the command,
               // and with no active pane its state is unchanged.
               const int pane = GetActivePane();
               if (pane == 2)
                   m_contents->OnUpdateCommand(ui);
               else if (pane != 0)
                   ui.Enable(false);
           });
    AddCmd(ID_QX_DELETE_PROJECT_FROM_TREE, tr("Delete Project from the Tree"), [this] {
        if (GetActivePane() == 1)
            RouteToPane(ID_QX_DELETE_PROJECT_FROM_TREE, false);
    }, [this](QXCmdUI& ui) {
        // The active pane is known to be Projects here, so it is asked directly.
        if (GetActivePane() == 1)
            m_projects->OnUpdateCommand(ui);
        else
            ui.Enable(false);
    });
    // Clipboard: Projects and Log File panes; the Contents pane copies addresses and
    // disables the others; with no pane the Browser view's rule leaves them unchanged.
    struct Clip { int id; const char* text; };
    for (const Clip& c : {Clip{ID_QX_EDIT_CUT, "Cu&t\tCtrl+X"}, Clip{ID_QX_EDIT_COPY, "&Copy\tCtrl+C"},
                          Clip{ID_QX_EDIT_PASTE, "&Paste\tCtrl+V"}}) {
        const int id = c.id;
        AddCmd(id, tr(c.text), [this, id] {
            const int pane = GetActivePane();
            // A "QX_PROJECTS" block is the Projects tree's own; files and
            // text become new projects.
            if (pane == 1 && id == ID_QX_EDIT_PASTE && !ProjectsBlockOnClipboard())
                PasteIntoProjects();
            else if (pane == 1 || pane == 3 || (pane == 2 && id == ID_QX_EDIT_COPY))
                RouteToPane(id, false);
        }, [this, id](QXCmdUI& ui) {
            // Mirrors the choices of the handler above. A change to one has to be made in the
            // other, or an enabled command would do nothing.
            switch (GetActivePane()) {
            case 1:
                // Files and text on the clipboard are judged by the frame, which also pastes them.
                // A block of the Projects tree is judged and pasted by the pane.
                if (id == ID_QX_EDIT_PASTE && !ProjectsBlockOnClipboard())
                    ui.Enable(CanPasteIntoProjects());
                else
                    PaneRule(ui, id);
                break;
            case 3: PaneRule(ui, id); break;
            case 2:
                // The tree copies the addresses of its selection.
                if (id == ID_QX_EDIT_COPY)
                    PaneRule(ui, id);
                else
                    ui.Enable(false);
                break;
            default: break;
            }
        });
    }
    // Undo belongs to the Log File pane alone; in any other case it is disabled.
    AddCmd(ID_QX_EDIT_UNDO, tr("&Undo"), [this] {
        if (GetActivePane() == 3)
            RouteToPane(ID_QX_EDIT_UNDO, false);
    }, [this](QXCmdUI& ui) {
        if (GetActivePane() == 3)
            m_log->OnUpdateCommand(ui);
        else
            ui.Enable(false);
    });
    // The search runs in the Contents pane and is offered only while that pane is active and a
    // project is open.
    AddCmd(ID_QX_EDIT_FIND, tr("&Find...\tCtrl+F"), [this] { RouteToPane(ID_QX_EDIT_FIND, true); },
           [this](QXCmdUI& ui) {
               CQXDoc* d = Doc();
               ui.Enable(d && d->IsProjectOpen() && GetActivePane() == 2);
           });

    // Tree commands the Contents pane decides.
    struct TreeCmd { int id; const char* text; };
    for (const TreeCmd& t : {TreeCmd{ID_QX_ADD_URL_FILTER, "Add URL Filter..."},
                             TreeCmd{ID_QX_SELECT_FOR_DOWNLOAD, "Select for next Download"},
                             TreeCmd{ID_QX_DOWNLOAD_BRANCH, "Download Branch"},
                             TreeCmd{ID_QX_CONVERT_BRANCH, "Convert this Branch links"}}) {
        const int id = t.id;
        // Sent to the Contents pane even while another pane is active, and its state comes from
        // there too. These commands therefore act on the tree's selection from anywhere.
        AddCmd(id, tr(t.text), [this, id] { RouteToPane(id, true); },
               [this](QXCmdUI& ui) { m_contents->OnUpdateCommand(ui); });
    }
    // Tree-view commands: only while the Contents pane is active.
    for (const TreeCmd& t : {TreeCmd{ID_QX_EXPAND_TREE, "&Expand Contents Tree"},
                             TreeCmd{ID_QX_COLLAPSE_TREE, "Co&llapse Contents Tree"},
                             TreeCmd{ID_QX_TREE_ROOT, "&Go to Contents Root"},
                             TreeCmd{ID_QX_UPDATE_TREE, "&Update Contents Tree"},
                             TreeCmd{ID_QX_DELETE_TREE, "&Delete Contents Tree"}}) {
        const int id = t.id;
        // A shortcut or toolbar call can come while another pane is active, so the handler repeats
        // the rule's test.
        AddCmd(id, tr(t.text), [this, id] {
            if (GetActivePane() == 2)
                RouteToPane(id, true);
        }, [this](QXCmdUI& ui) { ui.Enable(GetActivePane() == 2); });
    }
    for (const TreeCmd& t : {TreeCmd{ID_QX_SHOW_STRUCTURE, "Show Structure"},
                             TreeCmd{ID_QX_SHOW_MAP, "Show Map"}}) {
        const int id = t.id;
        AddCmd(id, tr(t.text), [this, id] {
            if (GetActivePane() == 2)
                RouteToPane(id, true);
        }, [this](QXCmdUI& ui) {
            // While active, the Contents pane sets the state itself. In the commands above, being
            // active is already enough.
            if (GetActivePane() == 2)
                m_contents->OnUpdateCommand(ui);
            else
                ui.Enable(false);
        });
    }
}

// ---- panes, bars, views, themes ----

void CQXMainFrame::OnPaneToggle(int pane)
{
    // The pane numbers start at 1 and the array at 0. The number is not checked, so callers must
    // pass 1 to 3.
    CQXPane* panes[3] = {m_projects, m_contents, m_log};
    CQXPane* p = panes[pane - 1];
    p->setVisible(!p->isVisible());
    // A pane that was just shown becomes the active one. Hiding a pane does not choose another
    // here.
    if (p->isVisible())
        SetActivePane(pane);
}

void CQXMainFrame::RegisterViewCommands()
{
    AddCmd(ID_QX_VIEW_TOOLBAR, tr("&Toolbar"), [this] {
        // There is no standard toolbar in the ribbon interface, so the pointer may be null.
        if (m_toolBar)
            m_toolBar->setVisible(!m_toolBar->isVisible());
    },
           [this](QXCmdUI& ui) { ui.SetCheck(m_toolBar && m_toolBar->isVisible()); });
    AddCmd(ID_QX_VIEW_STATUS_BAR, tr("&Status Bar"),
           [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
           [this](QXCmdUI& ui) { ui.SetCheck(statusBar()->isVisible()); });
    struct PaneCmd { int id; int pane; const char* text; };
    for (const PaneCmd& p : {PaneCmd{ID_QX_PANE_PROJECTS, 1, "Projects"},
                             PaneCmd{ID_QX_PANE_CONTENTS, 2, "Contents"},
                             PaneCmd{ID_QX_PANE_LOG, 3, "Log File"}}) {
        const int pane = p.pane;
        AddCmd(p.id, tr(p.text), [this, pane] { OnPaneToggle(pane); }, [this, pane](QXCmdUI& ui) {
            const CQXPane* panes[3] = {m_projects, m_contents, m_log};
            // isHidden() reports that the pane itself was hidden. isVisible() would also be false
            // while the whole frame is hidden, and the check mark would then be lost.
            ui.SetCheck(panes[pane - 1] && !panes[pane - 1]->isHidden());
        });
    }
    AddCmd(ID_QX_SHOW_CONTENTS, tr("Show or Hide Contents"),
           [this] { OnPaneToggle(2); },
           [this](QXCmdUI& ui) { ui.SetCheck(m_contents && !m_contents->isHidden()); });
    AddCmd(ID_QX_CUSTOMIZE, tr("Customi&ze..."), [this] { OnCustomizeToolBar(); }, QXCommandRegistry::NoRule());
    AddCmd(ID_QX_MAXIMIZE_BROWSER, tr("Maximize / Restore Browser"), [this] {
        // The option is kept as 0 or 1 and flipped here. The layout changes first and the new
        // value is stored afterwards.
        const int on = GetOptMaximizedBrowser() ? 0 : 1;
        SetBrowserMaximized(on != 0);
        SetOptMaximizedBrowser(on);
    }, kAlways);
    // The Download Info view's row commands: enabled while a download runs.
    const Rule rowRule = [this](QXCmdUI& ui) { ui.Enable(m_view->GetDownloadInfoView()->CanActOnSelectedFile()); };
    AddCmd(ID_QX_SHOW_SELECTED_FILE, tr("Show File Location"),
           [this] { m_view->GetDownloadInfoView()->OnShowSelectedFile(); }, rowRule);
    AddCmd(ID_QX_STOP_SELECTED_FILE, tr("Abort File Download"),
           [this] { m_view->GetDownloadInfoView()->OnStopSelectedFile(); }, rowRule);
    AddCmd(ID_QX_TRAY_OPEN, tr("Open"), [this] {
        // showNormal() shows a hidden frame and restores a minimized one. Raising and activating
        // then bring it to the front and give it the focus.
        showNormal();
        raise();
        activateWindow();
    }, QXCommandRegistry::NoRule());

    for (const ThemeCmd& t : kThemes) {
        const int type = t.type;
        const int style = t.style;
        AddCmd(t.id, tr(t.text), [this, type, style] {
            // Changes the skin and passes the ribbon setting on as it is. The ribbon command
            // further down does the reverse.
            ApplyVisualTheme(type, style, GetOptUseRibbonUI());
        }, [type, style](QXCmdUI& ui) {
            // Type 5 stands for four themes, so its style has to match as well. With type 5 and
            // style 3 only the Silver entry is checked; with type 4 the style is ignored.
            ui.SetCheck(GetOptSkinType() == type && (type != 5 || GetOptSkinStyle() == style));
        });
    }
    AddCmd(ID_QX_USE_RIBBON, tr("Use Ribbon interface"), [this] {
        ApplyVisualTheme(GetOptSkinType(), GetOptSkinStyle(), GetOptUseRibbonUI() ? 0 : 1);
    }, [](QXCmdUI& ui) { ui.SetCheck(GetOptUseRibbonUI() != 0); });

    // The browser commands are part of this group, so RegisterCommands does not call them
    // separately.
    RegisterBrowserCommands();
}

// ---- tools and help ----

void CQXMainFrame::RegisterToolCommands()
{
    AddCmd(ID_QX_PROGRAM_OPTIONS, tr("Program &Options..."), [this] { OnProgramOptions(); },
           QXCommandRegistry::NoRule());
    AddCmd(ID_QX_SCHEDULE, tr("&Schedule..."), [this] { OnSchedule(); }, QXCommandRegistry::NoRule());
    // Help Topics, the tips and the update check: RegisterHelpCommands.
    AddCmd(ID_QX_SUPPORT, tr("Technical Support"), [] { OpenExternalUrl(MakerUrl()); },
           QXCommandRegistry::NoRule());
    AddCmd(ID_QX_WEB_SITE, tr("Quarrydex on the &Internet"), [] { OpenExternalUrl(MakerUrl()); },
           QXCommandRegistry::NoRule());
    // Opens the same page as the two commands before it. The status bar's link runs this one.
    AddCmd(ID_QX_STATUS_LINK, tr("Link to website"), [] { OpenExternalUrl(MakerUrl()); },
           QXCommandRegistry::NoRule());
    AddCmd(ID_QX_APP_ABOUT, tr("&About ..."), [this] {
        QMessageBox::about(this, tr("About Quarrydex"),
                           tr("Quarrydex\nCopies web sites to the local disk so that they "
                              "browse offline."));
    }, QXCommandRegistry::NoRule());
}

// ---- handlers ----

void CQXMainFrame::OnSchedule()
{
    // The schedule belongs to the application, so without one there is nothing to edit.
    CQXApp* app = GetApp();
    if (!app)
        return;
    CQXScheduleDlg dlg(this);
    if (CQXDoc* d = Doc(); d && d->IsProjectOpen())
        dlg.m_startPath = d->GetProjectPathRef();
    // The dialog works on a copy, so cancelling leaves the running schedule as it is.
    dlg.m_schedule.CopyFrom(app->GetSchedule());
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The order matters: the timer is started on the application's schedule, which outlives the
    // dialog, and only after the new values are in it. Then the settings are written.
    app->GetSchedule().CopyFrom(dlg.m_schedule);
    app->GetSchedule().StartTimer(app);
    app->SaveSettings();
}

// Deletes the project after asking, and asks separately about the downloaded files. DeleteProject
// acts on the document's open project, so a project selected in the Projects pane has to be opened
// first.
void CQXMainFrame::OnDeleteProject()
{
    CQXDoc* d = Doc();
    if (!d)
        return;
    QXUiPrompts& ui = GetUiPrompts();
    if (ui.MessageBox("Do you want to delete this project?", QX_MB_YESNO | QX_MB_ICONQUESTION) !=
        QX_IDYES)
        return;
    if (GetActivePane() == 1) {
        const std::string file = m_projects->GetSelectedProjectFile();
        // The project cannot be opened while the document is busy. Stopping here keeps the project
        // that is open now from being deleted in place of the selected one.
        if (file.empty() || !d->OpenProjectIfIdle(file, false))
            return;
    }
    // Answering No here still deletes the project but keeps its downloaded files.
    const bool withFiles = ui.MessageBox("Do you want to delete downloaded files also?",
                                         QX_MB_YESNO | QX_MB_ICONQUESTION) == QX_IDYES;
    d->DeleteProject(withFiles);
    if (CQXApp* app = GetApp(); app && !app->GetMruLists().recentFiles.empty()) {
        auto& list = app->GetMruLists().recentFiles;
        list.erase(list.begin());
    }
}

// Starts the selected projects, or the open one when another pane is active. A paused download is
// resumed instead. Failures are reported to the user and to the application's unattended run,
// which has no one to read a message.
void CQXMainFrame::OnStartDownload()
{
    CQXDoc* doc = Doc();
    CQXApp* app = GetApp();
    if (!doc)
        return;
    std::vector<std::string> files;
    // Runs parallel to files: the entry at an index belongs to the file at the same index, so both
    // have to grow together.
    std::vector<std::intptr_t> items;
    if (GetActivePane() == 1) {
        m_projects->GetSelectedProjects(files, items);
    } else if (doc->IsProjectOpen() && doc->HasProjectPath()) {
        files.push_back(doc->GetProjectPathRef());
        items.push_back(0);   // the current entry
    }
    if (files.empty()) {
        GetUiPrompts().MessageBox("Please select the project you want to download.",
                                  QX_MB_OK | QX_MB_ICONINFORMATION);
        if (app)
            app->OnUnattendedRunFailed("no project to download");
        return;
    }
    // Tested before IsDownloading(), because a paused download still counts as running. In the
    // other order the command would return without resuming it.
    if (doc->IsPaused()) {
        doc->SetPaused(false);
        return;
    }
    if (doc->IsDownloading())
        return;
    if (doc->IsInvalidProjectFile()) {
        // Reading the file said so already where nobody watches.
        if (!app || !app->IsUnattended())
            GetUiPrompts().ShowError(FillUiFormat(LoadUiString(65071), {doc->GetProjectPathRef()}));
        if (app)
            app->OnUnattendedRunFailed("not a valid project file", QX_EXIT_BAD_INPUT);
        return;
    }
    // A file that read as a project but holds none (no start address).
    const QXProjectSettings& s = doc->GetSettings();
    // The count is tested first, so the first address is not read when there are none.
    if (s.startUrlCount < 1 || s.startUrls[0].empty()) {
        GetUiPrompts().ShowError("The project '" + doc->GetProjectPathRef() +
                                 "' has no start address.");
        if (app)
            app->OnUnattendedRunFailed("no start address", QX_EXIT_BAD_INPUT);
        return;
    }
    // The progress tab is shown only after the checks have passed, so a refused start does not
    // change the view.
    m_view->ActivateDownloadInfoTab();
    std::string why;
    // On failure the function leaves the reason in why, which goes into both reports.
    if (!QXStartProjectsDownload(*doc, files, items, why)) {
        GetUiPrompts().ShowError("The download could not be started: " + why);
        if (app)
            app->OnUnattendedRunFailed(why);
    }
}

// Starts a download of one type for the open project, or resumes a paused one, in which case the
// type is ignored. The type is one of the values in kDownloadTypes, or 0 to have the user choose.
void CQXMainFrame::StartDownloadMode(int type)
{
    CQXDoc* doc = Doc();
    if (!doc)
        return;
    if (doc->IsPaused()) {
        doc->SetPaused(false);
        return;
    }
    if (type == 0) {
        // False means that no type was chosen, so nothing is started.
        if (!doc->ChooseDownloadType(false))
            return;
    } else {
        // The type is stored in the document before the start, since the start call below does not
        // carry it.
        doc->SetDownloadType(type);
    }
    m_view->ActivateDownloadInfoTab();
    const QXProjectSettings& s = doc->GetSettings();
    std::vector<std::string> urls(s.startUrls.begin(), s.startUrls.end());
    // The count follows the same rule as in the preview command: 1 for a single site, otherwise
    // the number of start addresses.
    doc->StartUrlListDownload(urls, s.singleSite ? 1 : s.startUrlCount, nullptr);
}

// Counts which download types the project offers and keeps the result for the rules of the type
// commands. It runs when the Download Type menu opens. Without a document the old values stay.
void CQXMainFrame::RefreshDownloadTypes()
{
    CQXDoc* d = Doc();
    if (!d)
        return;
    // The suggestion starts at type 1, a new download, which holds if the call does not set
    // another.
    int suggested = 1;
    // Without an open project both members become 0: the mask enables no type and no entry is
    // checked.
    m_availableTypes = d->IsProjectOpen() ? d->GetAvailableDownloadTypes(&suggested) : 0;
    m_suggestedType = d->IsProjectOpen() ? suggested : 0;
}

// Downloads from a single address, passed as a list of one with a count of 1. The Contents pane
// reaches it through the downloadBranch hook.
void CQXMainFrame::DownloadBranch(const std::string& url)
{
    if (CQXDoc* doc = Doc()) {
        m_view->ActivateDownloadInfoTab();
        doc->StartUrlListDownload({url}, 1, nullptr);
    }
}

// Starts converting the links of the open project. It repeats the conditions of the command's
// rule, so a call that does not come from an enabled menu entry is ignored in the wrong state.
void CQXMainFrame::OnConvertLinks()
{
    CQXDoc* doc = Doc();
    CQXApp* app = GetApp();
    if (!doc || !doc->IsProjectOpen() || doc->IsDownloading() || IsConversionActive())
        return;
    std::string why;
    // A false result means that the conversion did not start. The reason goes to the user and to
    // the application's unattended run.
    if (!QXStartConvertLinks(*doc, why)) {
        GetUiPrompts().ShowError("The links could not be converted: " + why);
        if (app)
            app->OnUnattendedRunFailed(why);
    }
}
