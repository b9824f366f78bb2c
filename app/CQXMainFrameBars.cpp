// The frame's bars and panes: the menu bar (menu 128), the standard toolbar
// (toolbar 128), the status bar with its text pane and web link, the three
// docking panes tabbed together, and the tray menu (menu 228).
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "ui/QXCommandIds.h"
#include "app/QXFrameIcons.h"
#include "app/QXTrayIcon.h"
#include "dialogs/CQXCustomizeDlg.h"
#include "dialogs/QXToolbarLayout.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "views/CQXToolBar.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {
// In an id list for AddItems, 0 asks for a separator line, so no command listed there can have the
// id 0.
constexpr int kSeparator = 0;
// The number of recent-project slots. RegisterProjectCommands registers the same four ids from
// ID_QX_FILE_MRU_FIRST on, so the two numbers have to change together.
constexpr int kMaxRecent = 4;
}

// Adds a submenu to parent, or a top-level menu to the menu bar when parent is null. The new menu
// belongs to the Qt widget it was added to, so callers keep the pointer without deleting it.
QMenu* CQXMainFrame::AddMenu(QMenu* parent, const QString& title)
{
    QMenu* m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    // Update rules run when a menu opens.
    connect(m, &QMenu::aboutToShow, this, &CQXMainFrame::UpdateCommands);
    return m;
}

// Appends commands in list order. An id without an action in m_commands is skipped without a
// message, so the commands must be registered before a menu is built. The menu shows the
// registry's own QAction and not a copy, so one update of text, check mark or enabled state
// appears in the menus, the toolbar and the tray menu alike.
void CQXMainFrame::AddItems(QMenu* menu, std::initializer_list<int> ids)
{
    for (int id : ids) {
        if (id == kSeparator)
            menu->addSeparator();
        else if (QAction* a = m_commands.Action(id))
            menu->addAction(a);
    }
}

// Builds the menus from top to bottom. A submenu lands where AddMenu is called, which is why the
// id lists are broken around it: Print sits between Page Setup and the recent projects because it
// is created between those calls.
void CQXMainFrame::CreateMenuBar()
{
    menuBar()->setObjectName(QStringLiteral("bar_59398"));

    QMenu* file = AddMenu(nullptr, tr("&File"));
    AddItems(file, {ID_QX_FILE_NEW, ID_QX_FILE_OPEN, ID_QX_CLOSE_PROJECT, kSeparator,
                    ID_QX_EXPORT_PROJECT, ID_QX_DELETE_PROJECT, kSeparator, ID_QX_FILE_SAVE,
                    ID_QX_FILE_SAVE_AS, kSeparator, ID_QX_FILE_PAGE_SETUP});
    QMenu* print = AddMenu(file, tr("Print"));
    AddItems(print, {ID_QX_PRINT_WEB_SITE, ID_QX_FILE_PRINT, ID_QX_PRINT_FOLDER, ID_QX_PRINT_TREE});
    file->addSeparator();
    m_recentMenu = AddMenu(file, tr("Recent Projects"));
    // A second slot on the same signal: AddMenu has already connected UpdateCommands. This one
    // rebuilds the entries each time the submenu opens, so it follows changes to the recent list.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CQXMainFrame::FillRecentFilesMenu);
    // Filled once now as well, so that the submenu's enabled state matches the list before it is
    // first shown.
    FillRecentFilesMenu();
    AddItems(file, {kSeparator, ID_QX_APP_EXIT});

    QMenu* edit = AddMenu(nullptr, tr("&Edit"));
    AddItems(edit, {ID_QX_EDIT_CUT, ID_QX_EDIT_COPY, ID_QX_EDIT_PASTE, kSeparator, ID_QX_EDIT_FIND,
                    kSeparator, ID_QX_PROGRAM_OPTIONS, ID_QX_SCHEDULE});

    QMenu* project = AddMenu(nullptr, tr("&Project"));
    AddItems(project, {ID_QX_START_DOWNLOAD});
    QMenu* types = AddMenu(project, tr("Download Type"));
    // The rules of the type commands read m_availableTypes and m_suggestedType. Qt runs slots in
    // the order they were connected, so the UpdateCommands connected by AddMenu has already used
    // the old values. The types are therefore counted first and the rules run again.
    connect(types, &QMenu::aboutToShow, this, [this] {
        RefreshDownloadTypes();
        UpdateCommands();
    });
    AddItems(types, {ID_QX_DOWNLOAD_NEW, ID_QX_DOWNLOAD_CONTINUE, ID_QX_DOWNLOAD_SELECTED,
                     ID_QX_DOWNLOAD_FAILED, ID_QX_DOWNLOAD_INCOMPLETE});
    AddItems(project, {ID_QX_PAUSE_DOWNLOAD, ID_QX_STOP_DOWNLOAD, ID_QX_PREVIEW, kSeparator,
                       ID_QX_BROWSE_FILES});
    QMenu* browseIn = AddMenu(project, tr("Browse With"));
    AddItems(browseIn, {32894, 32895, 32896, 32897, 32898, 32899});
    AddItems(project, {ID_QX_PROJECT_SETTINGS, kSeparator, ID_QX_DOWNLOAD_BRANCH,
                       ID_QX_ADD_URL_FILTER, ID_QX_SELECT_FOR_DOWNLOAD, kSeparator,
                       ID_QX_ADD_FOLDER, ID_QX_ADD_LINK, ID_QX_DELETE_NODE, kSeparator,
                       ID_QX_CONVERT_LINKS});

    QMenu* view = AddMenu(nullptr, tr("&View"));
    QMenu* bars = AddMenu(view, tr("&Toolbars"));
    AddItems(bars, {ID_QX_VIEW_TOOLBAR});
    AddItems(view, {ID_QX_VIEW_STATUS_BAR, ID_QX_PANE_PROJECTS, ID_QX_PANE_CONTENTS, ID_QX_PANE_LOG,
                    ID_QX_CUSTOMIZE});
    QMenu* theme = AddMenu(view, tr("Theme"));
    // These ids are the ones in the kThemes table of the command registration. An id added to only
    // one of the two places gives either a command without a menu entry or an entry that AddItems
    // skips.
    AddItems(theme, {32900, 32901, 32902, 32903, 32904, 32905, 32906, 32907, kSeparator,
                     ID_QX_USE_RIBBON});
    AddSkinItems(theme);
    AddItems(view, {kSeparator, ID_QX_EXPAND_TREE, ID_QX_COLLAPSE_TREE, ID_QX_TREE_ROOT, kSeparator,
                    ID_QX_UPDATE_TREE, ID_QX_DELETE_TREE, kSeparator, ID_QX_NODE_PROPERTIES});

    QMenu* browser = AddMenu(nullptr, tr("&Browser"));
    AddItems(browser, {ID_QX_GO_TO, kSeparator, ID_QX_GO_BACK, ID_QX_GO_FORWARD, ID_QX_STOP_BROWSING,
                       kSeparator, ID_QX_REFRESH_VIEW, ID_QX_FONT_SIZE, kSeparator,
                       ID_QX_SHOW_REPORT, ID_QX_FIND_IN_CONTENTS, ID_QX_MAXIMIZE_BROWSER,
                       kSeparator, ID_QX_WORK_OFFLINE, ID_QX_RECORD_PAGES});

    QMenu* help = AddMenu(nullptr, tr("&Help"));
    AddItems(help, {ID_QX_HELP_FINDER, kSeparator, ID_QX_TIP_OF_DAY, ID_QX_SUPPORT, ID_QX_WEB_SITE,
                    kSeparator, ID_QX_CHECK_VERSION, kSeparator, ID_QX_APP_ABOUT});
}

// Rebuilds the submenu from the recent-project slots. A slot past the end of the list gets an
// empty text from its rule and is left out. With two recent projects, slots 0 and 1 become entries
// and slots 2 and 3 are dropped.
void CQXMainFrame::FillRecentFilesMenu()
{
    // QMenu::clear() deletes only actions that the menu itself owns. addAction() with an existing
    // action does not pass ownership, so the slot actions can be added again below.
    m_recentMenu->clear();
    for (int i = 0; i < kMaxRecent; ++i) {
        // Runs the slot's rule before its text is read. Without this the text would be the one
        // from the last update, or empty if there was none.
        m_commands.Update(ID_QX_FILE_MRU_FIRST + i);
        if (QAction* a = m_commands.Action(ID_QX_FILE_MRU_FIRST + i); a && !a->text().isEmpty())
            m_recentMenu->addAction(a);
    }
    // With no entries the submenu is greyed instead of opening empty.
    m_recentMenu->setEnabled(!m_recentMenu->isEmpty());
}

namespace {

// The layout for a toolbar without saved buttons. It is also handed to the customize dialog as the
// default, and it is copied before parsing so that it stays unchanged.
const QXToolbarLayout kDefaultToolBar({ID_QX_APP_EXIT, QXToolbarLayout::kSeparator, ID_QX_FILE_NEW, ID_QX_FILE_OPEN,
                                       ID_QX_CLOSE_PROJECT, ID_QX_FILE_SAVE, ID_QX_FILE_PRINT,
                                       QXToolbarLayout::kSeparator, ID_QX_START_DOWNLOAD, ID_QX_PAUSE_DOWNLOAD,
                                       ID_QX_STOP_DOWNLOAD, ID_QX_PREVIEW, QXToolbarLayout::kSeparator,
                                       ID_QX_PROJECT_SETTINGS, ID_QX_PROGRAM_OPTIONS, ID_QX_SCHEDULE,
                                       QXToolbarLayout::kSeparator, ID_QX_SHOW_CONTENTS});
// What the toolbar may carry: its defaults and more commands of the menus.
const int kToolBarCommands[] = {ID_QX_APP_EXIT,         ID_QX_FILE_NEW,         ID_QX_FILE_OPEN,
                                ID_QX_CLOSE_PROJECT,    ID_QX_FILE_SAVE,        ID_QX_FILE_SAVE_AS,
                                ID_QX_FILE_PRINT,       ID_QX_EXPORT_PROJECT,   ID_QX_DELETE_PROJECT,
                                ID_QX_START_DOWNLOAD,   ID_QX_PAUSE_DOWNLOAD,   ID_QX_STOP_DOWNLOAD,
                                ID_QX_PREVIEW,          ID_QX_PROJECT_SETTINGS, ID_QX_PROGRAM_OPTIONS,
                                ID_QX_SCHEDULE,         ID_QX_SHOW_CONTENTS,    ID_QX_GO_BACK,
                                ID_QX_GO_FORWARD,       ID_QX_REFRESH_VIEW,     ID_QX_FIND_IN_CONTENTS,
                                ID_QX_MAXIMIZE_BROWSER, ID_QX_WORK_OFFLINE,     ID_QX_HELP_FINDER,
                                ID_QX_APP_ABOUT};

} // namespace

// Filters the table down to commands that have an action, in table order. The saved layout and the
// customize dialog both get this list, so they agree on what may be placed on the toolbar.
std::vector<int> CQXMainFrame::ToolBarCommands() const
{
    std::vector<int> known;
    for (int id : kToolBarCommands)
        if (m_commands.Action(id))
            known.push_back(id);
    return known;
}

// Creates the standard toolbar and fills it from the default layout, over which the saved button
// string is parsed. Commands must be registered by now, since both ToolBarCommands and FillToolBar
// look up their actions.
void CQXMainFrame::CreateToolBar()
{
    m_toolBar = new CQXToolBar(tr("Standard"), this);
    addToolBar(m_toolBar);
    // QMainWindow recognises a toolbar by its object name when it saves and restores its state, so
    // a new name would no longer match a state saved earlier.
    m_toolBar->setObjectName(QStringLiteral("bar_59392"));
    QXToolbarLayout layout = kDefaultToolBar;
    if (CQXApp* app = GetApp())
        layout.Parse(app->GetToolbarButtons(), ToolBarCommands());
    FillToolBar(layout);
}

// Replaces the toolbar's whole content with the layout. It serves both the first fill and a change
// made in the customize dialog, and it needs m_toolBar to exist. Ids without an action are
// skipped, as in AddItems.
void CQXMainFrame::FillToolBar(const QXToolbarLayout& layout)
{
    m_toolBar->clear();
    for (int id : layout.Ids()) {
        if (id == QXToolbarLayout::kSeparator)
            m_toolBar->addSeparator();
        else if (QAction* a = m_commands.Action(id))
            m_toolBar->addAction(a);
    }
}

// Lets the user edit the toolbar. The current layout is read back from the toolbar itself, edited
// in the dialog, applied and then stored as a string. Cancelling changes neither the toolbar nor
// the stored string.
void CQXMainFrame::OnCustomizeToolBar()
{
    // The ribbon has no standard toolbar: the list of panes and bars.
    if (!m_toolBar) {
        // QMainWindow returns null here when it has no toolbars or dock widgets to list. Otherwise
        // the caller owns the menu; exec() blocks until it closes, after which it can be deleted.
        if (QMenu* m = createPopupMenu()) {
            m->exec(QCursor::pos());
            delete m;
        }
        return;
    }
    QXToolbarLayout current;
    // Relies on data() of a command's action holding its id. Separators carry no id and are
    // recognised by isSeparator().
    for (QAction* a : m_toolBar->actions())
        current.Add(a->isSeparator() ? QXToolbarLayout::kSeparator : a->data().toInt(), -1);
    // The dialog asks for a command's name and icon through this function, so it needs no access
    // to the registry. An id without an action shows its number as its name.
    CQXCustomizeDlg dlg(ToolBarCommands(), [this](int id) {
        const QAction* a = m_commands.Action(id);
        return CQXCustomizeDlg::Command{a ? a->text() : QString::number(id), a ? a->icon() : QIcon()};
    }, current, kDefaultToolBar, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The toolbar changes at once. The string stored afterwards is what CreateToolBar parses when
    // the toolbar is next built.
    FillToolBar(dlg.Layout());
    if (CQXApp* app = GetApp())
        app->SetToolbarButtons(dlg.Layout().ToString());
}

// Builds the status bar with a stretching text pane at the left and the web link at the right.
void CQXMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("bar_59393"));
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("pane_65505"));
    m_statusText->setToolTip(tr("Status text"));
    // Room for about 40 average characters in the current font.
    m_statusText->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    // Stretch 1 gives this pane the spare width. The link is added as a permanent widget, so
    // temporary status messages do not cover it.
    bar->addWidget(m_statusText, 1);
    m_statusLink = new QLabel(bar);
    // Sets the label's text, so the label must already exist.
    UpdateStatusLink();
    m_statusLink->setObjectName(QStringLiteral("pane_65504"));
    m_statusLink->setTextFormat(Qt::RichText);
    m_statusLink->setToolTip(tr("Click here to open Brindlecove Web site and get more information "
                                "about Quarrydex and other our products"));
    // The clicked address is ignored. The click runs the command, which opens the same page as the
    // Help menu's web entries.
    connect(m_statusLink, &QLabel::linkActivated, this, [this] { OnCommand(ID_QX_STATUS_LINK); });
    bar->addPermanentWidget(m_statusLink);
}

// Rebuilds the link text. The colour is written into the HTML as a fixed value, so this has to be
// called again after a palette change for the link to follow it.
void CQXMainFrame::UpdateStatusLink()
{
    // The maker's address, shown without "http(s)://" and the final "/", in
    // the palette's link colour (it changes with the theme).
    const QString url = MakerUrl();
    QString shown = url;
    for (const char* scheme : {"http://", "https://"})
        if (shown.startsWith(QLatin1String(scheme)))
            shown = shown.mid(static_cast<int>(qstrlen(scheme)));
    if (shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    // The three values go into one arg() call, which replaces the markers in a single pass. A
    // percent sequence inside the address, such as %20, is therefore not taken for a marker.
    // Escaping keeps quotes and ampersands from breaking the tag.
    m_statusLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:%3\">%2</a>")
                              .arg(url.toHtmlEscaped(), shown.toHtmlEscaped(),
                                   QApplication::palette().color(QPalette::Link).name()));
}

// Creates the three panes, connects them to the frame and docks them as one tab group at the left.
// The panes do not call the frame's download and browser code themselves: they go through the
// hooks and the command sink set here.
void CQXMainFrame::CreatePanes()
{
    m_projects = new CQXProjectsPanel(this);
    m_contents = new CQXContentsPanel(this);
    CQXContentsPanel::Hooks hooks;
    hooks.downloadBranch = [this](const std::string& url) { DownloadBranch(url); };
    // Type 4 is "Download only selected files" in kDownloadTypes.
    hooks.downloadSelected = [this] { StartDownloadMode(4); };
    hooks.frameCommand = [this](int id) { OnCommand(id); };
    hooks.open = [this](const std::string& target) { OpenTreeTarget(target); };
    m_contents->SetHooks(std::move(hooks));
    m_log = new CQXLogPanel(this);
    m_projects->setWindowIcon(QXResourceIcon(283));
    m_contents->setWindowIcon(QXResourceIcon(284));
    m_log->setWindowIcon(QXResourceIcon(285));
    addDockWidget(Qt::LeftDockWidgetArea, m_projects);
    // Both panes are tabbed onto m_projects, which must already be docked for that. The result is
    // one group of three tabs.
    tabifyDockWidget(m_projects, m_contents);
    tabifyDockWidget(m_projects, m_log);
    // A newly tabbed pane lies on top of the others, so Projects is brought to the front last.
    m_projects->raise();
    // The Projects pane reports ids. The Contents pane's own id means "show that pane", and any
    // other id runs as a frame command.
    m_projects->SetCommandSink([this](int id) {
        if (id == CQXContentsPanel::kId)
            ActivateContentsPane();
        else
            OnCommand(id);
    });
}

// Builds the tray icon's menu from the same actions as the menu bar. It needs the registered
// commands and m_tray.
void CQXMainFrame::FillTrayMenu()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("menu_228"));
    // This menu is not made by AddMenu, so the rules have to be connected to its opening here.
    connect(m_trayMenu, &QMenu::aboutToShow, this, &CQXMainFrame::UpdateCommands);
    AddItems(m_trayMenu, {ID_QX_TRAY_OPEN, kSeparator, ID_QX_START_DOWNLOAD, ID_QX_PAUSE_DOWNLOAD,
                          ID_QX_STOP_DOWNLOAD, kSeparator, ID_QX_APP_EXIT});
    // The default action is drawn emphasised, which marks Open as the main entry.
    m_trayMenu->setDefaultAction(m_commands.Action(ID_QX_TRAY_OPEN));
    m_tray->SetMenu(m_trayMenu);
}
