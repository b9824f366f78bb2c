/*
 * Runs the main window: it builds the bars, panes and tray icon, then turns messages from the core
 * into calls on them. Worker threads reach it through Post, which queues a message, or Send, which
 * waits for the answer; both end in HandleMessage on the user-interface thread. Commands pass
 * through one table whose rules are refreshed by an idle tick and before each OnCommand. Because
 * workers may be blocked in Send, closing the window has to keep serving events while it waits for
 * them. Document, application and options are fetched when needed, and the document and
 * application may be null.
 */
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "app/CQXRibbonBar.h"
#include "app/CQXTabbedView.h"
#include "app/QXDocEntryPoints.h"
#include "app/QXFrameEvent.h"
#include "app/QXFrameIcons.h"
#include "app/QXTrayIcon.h"
#include "browser/CBrowserView.h"
#include "extract/CQXParser.h"
#include "engine/CQXSchedule.h"
#include "model/CQXDoc.h"
#include "model/QXDownloadStatus.h"
#include "model/QXMessages.h"
#include "model/QXNodeChangeCoalescer.h"
#include "model/QXStatusCoalescer.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "views/CQXDownldInfoView.h"
#include "views/QXDownloadInfoSkin.h"
#include "views/QXViewTexts.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {
// Update rules run on this idle tick besides menu openings.
constexpr int kIdleTickMs = 250;
// The address of the status-bar link: a setting, with this default.
constexpr const char* kMakerUrlDefault = "https://www.brindlecove.example/";
} // namespace

// The order matters. UpdateCommands uses m_projects without a null check, so the panes must exist
// before it runs, and the tray object must exist before ShowTrayIcon. The idle tick starts near
// the end for the same reason.
CQXMainFrame::CQXMainFrame()
{
    QXInitIconTheme();
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("Quarrydex"));
    setWindowIcon(QXResourceIcon(263));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    m_view = new CQXTabbedView(this);
    setCentralWidget(m_view);
    RegisterCommands();
    // The option is read for construction here, so a window has either a ribbon or a menu bar with
    // a toolbar. Later code therefore tests m_ribbon and m_toolBar for null before using them.
    if (GetOptUseRibbonUI()) {
        CreateRibbon(true);
    } else {
        CreateMenuBar();
        CreateToolBar();
    }
    CreateStatusBar();
    CreatePanes();
    ApplyTreeFont();
    m_tray = std::make_unique<QXTrayIcon>();
    FillTrayMenu();
    connect(m_tray.get(), &QXTrayIcon::OpenRequested, this, [this] { OnCommand(ID_QX_TRAY_OPEN); });
    if (GetOptUseTray())
        ShowTrayIcon(true);
    SelectVisualManager();
    setAcceptDrops(true);
    m_idleTick.setInterval(kIdleTickMs);
    connect(&m_idleTick, &QTimer::timeout, this, &CQXMainFrame::OnIdleTick);
    m_idleTick.start();
    UpdateCommands();
}

CQXMainFrame::~CQXMainFrame()
{
    // The global pointer is cleared only if it still names this window; a different frame
    // installed in the meantime stays registered.
    if (GetMainFrame() == this)
        InstallMainFrame(nullptr);
}

bool CQXMainFrame::Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                        std::unique_ptr<QXFramePayload> payload)
{
    // A number outside the frame's message range is refused, and the payload is destroyed with the
    // parameter. Otherwise the event takes the payload over, and Qt deletes the event after
    // delivery.
    if (!QXFrameEvent::IsFrameMessage(static_cast<int>(msg)))
        return false;
    QCoreApplication::postEvent(this, new QXFrameEvent(msg, wParam, lParam, std::move(payload)));
    return true;
}

std::intptr_t CQXMainFrame::Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                 const QXFramePayload* payload)
{
    // A direct call is required on the window's own thread, because a blocking queued call to the
    // same thread would deadlock.
    if (QThread::currentThread() == thread())
        return HandleMessage(msg, wParam, lParam, payload);
    // Another thread waits while this thread serves the call; the payload
    // stays the sender's for that time.
    std::intptr_t result = 0;
    // An exception must not escape into Qt's event loop on the serving thread. It is caught there,
    // carried over in this variable and thrown again in the thread that called Send.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                result = HandleMessage(msg, wParam, lParam, payload);
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return result;
}

bool CQXMainFrame::ShowsConnectionRows() const
{
    // The flag is atomic, so it can be read here while another thread sets it. Without an
    // application object the window counts as attended and the rows are shown.
    if (m_rowsWatched.load())
        return true;
    const CQXApp* app = GetApp();
    return !(app && app->IsUnattended());
}

bool CQXMainFrame::event(QEvent* event)
{
    // The type number is tested first and the cast second, so an event with a matching number but
    // another class still goes to the base class. The handler's result is dropped here; a caller
    // that needs it has to use Send.
    if (QXFrameEvent::IsFrameMessage(event->type())) {
        if (auto* fe = dynamic_cast<QXFrameEvent*>(event)) {
            HandleMessage(fe->msg, fe->wParam, fe->lParam, fe->payload.get());
            return true;
        }
    }
    return QMainWindow::event(event);
}

bool CQXMainFrame::SetStatusText(const QString& text)
{
    if (!m_statusText)
        return false;
    m_statusText->setText(text);
    m_view->SetStatusText(text);
    return true;
}

// The engine's status text in the chosen language.
void CQXMainFrame::ShowDownloadStatus()
{
    // The engine's English text is looked up to find its string ids. If there are none, the text
    // is shown as it came; otherwise the first id is loaded in the active language. Keeping the
    // English text in m_downloadStatus allows this to be repeated after a language change.
    const std::vector<int>& ids = QxUiTextIds(m_downloadStatus);
    m_downloadStatusShown = QString::fromStdString(ids.empty() ? m_downloadStatus : LoadUiString(ids.front()));
    SetStatusText(m_downloadStatusShown);
}

QString CQXMainFrame::GetStatusText() const
{
    return m_statusText ? m_statusText->text() : QString();
}

std::intptr_t CQXMainFrame::HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                          const QXFramePayload* payload)
{
    CQXApp* app = GetApp();
    // The pointer is null when there is no payload or it holds no string, so the cases below test
    // it before use.
    const std::string* text = payload ? payload->As<std::string>() : nullptr;
    switch (msg) {
    case WM_QX_APP_COMMAND:
        return OnCommand(static_cast<int>(wParam)) ? 1 : 0;
    case WM_QX_APP_CLOSE:
        // This runs closeEvent before returning, including its wait for running work, so a sender
        // is held until the close has been handled.
        close();
        return 1;
    case WM_QX_WINDOW_TITLE:
        if (text)
            setWindowTitle(QString::fromStdString(*text));
        return 1;
    case WM_QX_LOG_TEXT: {
        const QString t = text ? QString::fromStdString(*text) : QString();
        // A wParam of 0 starts a new log, and any other value appends. The echo decision is made
        // only at a start, so appended texts follow the choice made for their log.
        if (wParam == 0) {
            m_view->ClearLogText();
            // A run or conversion starts its log; a project's old log read
            // from disk is shown in the pane only.
            CQXDoc* doc = GetCurrentDoc();
            m_echoLog = doc && (doc->IsDownloading() || doc->IsConvertingLinks());
        }
        if (!t.isEmpty())
            m_view->AppendLogText(t);
        if (text && !text->empty() && app && app->IsUnattended() && m_echoLog) {
            // Standard output gets the original bytes, not the converted QString. A newline is
            // added only if the text lacks one, and the flush makes each message visible at once
            // to a program reading the output.
            std::fputs(text->c_str(), stdout);
            if (text->back() != '\n')
                std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        return m_log->OnLogText(wParam != 0, t);
    }
    case WM_QX_DOWNLOAD_STATUS: {
        std::size_t count = 0;
        // One message may carry several records. If more than one has a status text, the last one
        // stays in the status bar, while the information view receives the whole array in one
        // call.
        const QXDownloadStatus* st = DownloadStatusRecords(payload, &count);
        for (std::size_t i = 0; i < count; ++i)
            if (st[i].Has(QXDS_STATUS_TEXT)) {
                m_downloadStatus = st[i].text;
                ShowDownloadStatus();
            }
        m_view->GetDownloadInfoView()->OnDownloadStatus(st, count);
        return 1;
    }
    case WM_QX_PROJECT_STATUS:
        // Only end states are remembered, so a later progress state does not overwrite the last
        // outcome. The panel is told about each state either way.
        if (lParam == QX_PROJECT_STATE_COMPLETED || lParam == QX_PROJECT_STATE_STOPPED ||
            lParam == QX_PROJECT_STATE_COMPLETED_FAILED)
            m_lastProjectState = static_cast<int>(lParam);
        return m_projects->OnProjectStatus(static_cast<std::intptr_t>(wParam), lParam);
    case WM_QX_PROJECT_FILE:
        return m_projects->OnProjectFile(text ? *text : std::string());
    case WM_QX_PROJECT_SELECT:
        return m_projects->OnProjectSelect(text ? *text : std::string());
    case WM_QX_FRAME_SYNC:
        // An lParam of 0 marks the end of a run. It is counted, and the tray icon returns to its
        // resting picture, since the tick may have left it on the other one.
        if (lParam == 0) {
            ++m_runsEnded;
            if (GetOptUseTray())
                AnimateTrayIcon(true);
        }
        return 1;
    case WM_QX_TREE_SELECT:
        ActivateContentsPane();
        m_contents->OnTreeMessage(msg, wParam, payload ? payload->As<std::uint64_t>() : nullptr);
        return 1;
    case WM_QX_LANGUAGE_CHANGED:
        // The window's texts change first; then an existing ribbon is rebuilt with them, false
        // meaning rebuild rather than create.
        RetranslateUi();
        if (m_ribbon)
            CreateRibbon(false);
        return 1;
    case WM_QX_TREE_FILLED:
        return OnTreeFilled();
    case WM_QX_TREE_FONT:
        ApplyTreeFont();
        return 1;
    case WM_QX_PRINT_READY:
        return OnPrintReady(text ? *text : std::string());
    case WM_QX_TREE_INSERT:
        // An insert arrives either as a batch of changes or as a single node id. A batch is
        // unpacked in order into one tree call per change; without one, the message falls through
        // and is handled like the other tree messages.
        if (const auto* batch = payload ? payload->As<std::vector<QXNodeChange>>() : nullptr) {
            for (const QXNodeChange& change : *batch)
                m_contents->OnTreeMessage(msg, static_cast<std::uintptr_t>(change.withChildren), &change.id);
            return 1;
        }
        [[fallthrough]];
    case WM_QX_TREE_REBUILD:
    case WM_QX_TREE_SUSPEND:
    case WM_QX_TREE_CLEAR:
    case WM_QX_TREE_DELETE:
        m_contents->OnTreeMessage(msg, wParam, payload ? payload->As<std::uint64_t>() : nullptr);
        return 1;
    case QX_XPARSE_REQUEST_MSG: {
        const QXXparseRequest* request = payload ? payload->As<QXXparseRequest>() : nullptr;
        CBrowserView* browser = m_view->GetBrowserView();
        // The answer is the parser's own result, or 0 when the request or the browser view is
        // absent.
        return request && browser ? browser->RunXparser(*request) : 0;
    }
    case WM_QX_NEW_PROJECT_WIZARD:
        return RunNewProjectWizard();
    case WM_QX_NEW_PROJECT_SETTINGS:
        return OnProjectSettings(0, true) ? 1 : 0;
    case WM_QX_PROJECT_CURRENT:
        if (CQXDoc* doc = GetCurrentDoc(); doc && doc->IsProjectOpen())
            return m_projects->OnProjectCurrent(doc->GetTitle(), doc->GetProjectPathRef());
        return 1;
    case WM_QX_RIBBON_REFRESH:
        return RefreshDownloadRibbon() ? 1 : 0;
    case WM_QX_SHOW_LOG_FILE:
    case WM_QX_URL_HISTORY_CLEARED:
        return 1;
    case WM_QX_OPEN_IN_BROWSER:
        if (!text || text->empty())
            return 0;
        // The local root is set from the document's folder before navigating. The browser tab
        // comes to the front only after the text was accepted, so a failed request leaves the user
        // on the current tab.
        if (CQXDoc* doc = GetCurrentDoc())
            m_view->GetBrowserView()->SetLocalRoot(QString::fromStdString(doc->GetCurrentFolder()));
        if (!m_view->GetBrowserView()->NavigateText(QString::fromStdString(*text)))
            return 0;
        m_view->ActivateBrowserTab();
        return 1;
    default:
        return 0;
    }
}

bool CQXMainFrame::OnCommand(int id)
{
    // The rules run first so that the command acts on the present state and not on that of the
    // last idle tick, which may be up to 250 ms old.
    UpdateCommands();
    return m_commands.Execute(id);
}

void CQXMainFrame::UpdateCommands()
{
    m_commands.UpdateAll();
    m_projects->UpdateToolBar();
}

void CQXMainFrame::OnIdleTick()
{
    UpdateCommands();
    // The tray icon alternates once a second while a download runs.
    if (++m_idleTicks % (1000 / kIdleTickMs) != 0 || !GetOptUseTray())
        return;
    if (CQXDoc* doc = GetCurrentDoc(); doc && doc->IsDownloading() && !doc->IsPaused())
        AnimateTrayIcon(false);
}

// ---- panes ----

int CQXMainFrame::GetActivePane() const
{
    // The array order fixes the pane numbers: index 0 gives 1 for Projects, index 1 gives 2 for
    // Contents and index 2 gives 3 for the log.
    const CQXPane* panes[3] = {m_projects, m_contents, m_log};
    if (QWidget* focus = QApplication::focusWidget()) {
        for (int i = 0; i < 3; ++i)
            if (panes[i] && (focus == panes[i] || panes[i]->isAncestorOf(focus)))
                return i + 1;
    }
    // Else the pane shown by a tab of the docked pane group.
    for (const QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible() || bar->currentIndex() < 0)
            continue;
        // A tab bar knows only its captions, so the pane is found by comparing window titles.
        // Hidden and floating panes are left out because they cannot be the shown tab.
        const QString shown = bar->tabText(bar->currentIndex());
        for (int i = 0; i < 3; ++i)
            if (panes[i] && !panes[i]->isHidden() && !panes[i]->isFloating() &&
                panes[i]->windowTitle() == shown)
                return i + 1;
    }
    return 0;
}

bool CQXMainFrame::SetActivePane(int pane)
{
    CQXPane* panes[3] = {m_projects, m_contents, m_log};
    // A number outside 1 to 3 changes nothing and still returns true.
    if (pane < 1 || pane > 3)
        return true;
    CQXPane* p = panes[pane - 1];
    // Only a pane that shares its place with others needs raising. Focus is set in both cases,
    // because GetActivePane looks at the focus first.
    if (!tabifiedDockWidgets(p).isEmpty()) {
        p->raise();
        if (p->widget())
            p->widget()->setFocus(Qt::OtherFocusReason);
    } else if (p->widget()) {
        p->widget()->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void CQXMainFrame::ActivateContentsPane()
{
    if (GetActivePane() != 2)
        SetActivePane(2);
}

bool CQXMainFrame::IsProjectAvailable() const
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return false;
    // In the Projects pane a command applies to the selected project, which need not be open. In
    // other panes it applies to the open one.
    if (GetActivePane() == 1)
        return m_projects->IsProjectSelected();
    return doc->IsProjectOpen();
}

// ---- opening step, tree fill, drops ----

void CQXMainFrame::OnViewInitialUpdate()
{
    CQXDoc* doc = GetCurrentDoc();
    CQXApp* app = GetApp();
    if (!doc || !app)
        return;
    doc->UpdateTitle();
    if (!m_openingStepPending)
        return;
    // The flag is cleared before a project is opened, so a further view update during the opening
    // cannot start this step again. The return above leaves it set while the document or
    // application does not exist yet.
    m_openingStepPending = false;
    // The panes take a quarter of the shown window, and room for their tabs.
    int tabs = 0;
    for (const CQXPane* p : {static_cast<CQXPane*>(m_projects), static_cast<CQXPane*>(m_contents),
                             static_cast<CQXPane*>(m_log)})
        tabs += fontMetrics().horizontalAdvance(p->windowTitle()) + fontMetrics().averageCharWidth() * 7;
    // In a window 1200 wide the panes get 300, or more if the three captions with seven average
    // characters of space each need it.
    resizeDocks({m_projects}, {std::max(width() / 4, tabs)}, Qt::Horizontal);
    bool opened = false;
    if (HasCmdLineProject()) {
        opened = app->OpenCommandLineProject();
        if (!opened)
            app->OnCommandLineProjectFailed();
    } else if (GetOptAutoLoad()) {
        opened = app->ReopenLastProject();
    }
    // No tree thread yet: the tree is whole once the project is read.
    if (opened)
        Post(WM_QX_TREE_FILLED, 0, 0);
}

int CQXMainFrame::OnTreeFilled()
{
    // The command-line action belongs to the first filled tree only. Download wins if conversion
    // is requested too, and both are posted, so they start after this message has been handled.
    if (m_firstTreeFill) {
        m_firstTreeFill = false;
        if (HasCmdLineProject()) {
            if (GetCmdLineDownload())
                Post(WM_QX_APP_COMMAND, ID_QX_START_DOWNLOAD, 0);
            else if (GetCmdLineConvert())
                Post(WM_QX_APP_COMMAND, ID_QX_CONVERT_LINKS, 0);
        }
    }
    if (IsScheduledStartPending()) {
        // The pending mark is removed before the start is posted, so one scheduled start causes
        // one download.
        SetScheduledStartPending(false);
        Post(WM_QX_APP_COMMAND, ID_QX_START_DOWNLOAD, 0);
    }
    return 1;
}

void CQXMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any address is welcome while dragging; whether it is a local file is decided at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CQXMainFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& u : urls) {
        if (!u.isLocalFile())
            continue;
        event->acceptProposedAction();
        OnDropFiles(u.toLocalFile());   // only the first file counts
        return;
    }
    QMainWindow::dropEvent(event);
}

void CQXMainFrame::OnDropFiles(const QString& path)
{
    if (CQXApp* app = GetApp())
        app->OpenDroppedFile(path.left(260).toStdString());
}

// ---- tray icon ----

bool CQXMainFrame::ShowTrayIcon(bool show)
{
    if (!show)
        return m_tray->SetIcon(0);
    // Phase 0 shows picture 264 and phase 1 picture 265; SetIcon(0) is used to take the icon away.
    return m_tray->SetIcon(m_trayPhase.load() == 0 ? 264 : 265);
}

void CQXMainFrame::AnimateTrayIcon(bool reset)
{
    // The download thread resets the icon at a run's end: the phase changes
    // here, the icon on the user-interface thread.
    if (reset)
        m_trayPhase.store(0);
    else
        m_trayPhase.fetch_xor(1);
    if (QThread::currentThread() == thread())
        ShowTrayIcon(true);
    else
        QMetaObject::invokeMethod(this, [this] { ShowTrayIcon(true); }, Qt::QueuedConnection);
}

// ---- theme ----

void CQXMainFrame::ApplyVisualTheme(int type, int style, int ribbon)
{
    if (type == GetOptSkinType() && style == GetOptSkinStyle() && ribbon == GetOptUseRibbonUI())
        return;
    // The options are stored before SelectVisualManager runs, because it reads the theme from them
    // and not from parameters.
    SetOptSkinType(type);
    SetOptSkinStyle(style);
    // A ribbon change is only stored here, since the constructor is where the choice between
    // ribbon and menu bar is made.
    if (ribbon != GetOptUseRibbonUI()) {
        GetUiPrompts().MessageBox("These changes will be applied next time you start the program.",
                                  QX_MB_OK);
        SetOptUseRibbonUI(ribbon);
    }
    SelectVisualManager();
    update();
}

void CQXMainFrame::SelectVisualManager()
{
    // The Office 2007 Black theme is the dark one; the others follow the
    // system palette.
    if (GetOptSkinType() == 5 && GetOptSkinStyle() == 1) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        dark.setColor(QPalette::Button, QColor(55, 55, 58));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::Link, QColor(110, 170, 255));
        dark.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
        dark.setColor(QPalette::ToolTipBase, QColor(55, 55, 58));
        dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
        QApplication::setPalette(dark);
    } else {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // The palette is already in place when the skin is applied. The application object does this
    // if it exists; otherwise the frame passes the skin's values on itself.
    if (CQXApp* app = GetApp())
        app->ApplySkin(this);
    else
        ReapplySkin();
    if (m_statusLink)
        UpdateStatusLink();
}

void CQXMainFrame::SetWorkAreaEnabled(bool enabled)
{
    // Everything but the frame's own dialogs (a progress window stays usable).
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            w->setEnabled(enabled);
}

void CQXMainFrame::SetBrowserMaximized(bool maximize)
{
    for (CQXPane* p : {static_cast<CQXPane*>(m_projects), static_cast<CQXPane*>(m_contents),
                       static_cast<CQXPane*>(m_log)})
        p->setVisible(!maximize);
    if (m_toolBar)
        m_toolBar->setVisible(!maximize);
    if (m_ribbon) {
        m_ribbon->SetMinimized(maximize);
        m_ribbon->SetElementText(ID_QX_MAXIMIZE_BROWSER,
                                 QString::fromStdString(LoadUiString(maximize ? 2077 : 2049)));
    }
    m_view->ActivateBrowserTab();
}

// ---- timers ----

void CQXMainFrame::StartFrameTimer(int id, int ms)
{
    // The reference points into the map, so a new id starts as null and the timer created below is
    // stored there. The window is its parent and deletes it.
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { OnFrameTimer(id); });
    }
    // Starting a timer that is already running restarts it with the new period.
    t->start(ms);
}

void CQXMainFrame::StopFrameTimer(int id)
{
    // Looking the id up with find avoids adding an empty entry for a timer that was never started.
    auto it = m_timers.find(id);
    if (it != m_timers.end() && it->second)
        it->second->stop();
}

bool CQXMainFrame::IsFrameTimerRunning(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second && it->second->isActive();
}

void CQXMainFrame::OnFrameTimer(int id)
{
    if (!GetApp())
        return;
    if (id == QX_TIMER_AUTOSAVE) {
        if (CQXDoc* doc = GetCurrentDoc())
            doc->SaveProjectLocked();
    } else if (id == QX_TIMER_SCHEDULE) {
        if (CQXSchedule* s = GetScheduler())
            s->OnTimerTick();
    } else if (id == QX_TIMER_UPDATE_CHECK) {
        OnUpdateCheckTimer();
    }
}

// ---- closing ----

bool CQXMainFrame::WaitForRunsToEnd(int timeoutMs)
{
    CQXDoc* doc = GetCurrentDoc();
    QElapsedTimer t;
    t.start();
    auto busy = [&] {
        return IsConversionActive() ||
               (doc && (QXIsRunThreadActive(*doc) || doc->m_singleFileRunning.load()));
    };
    // Serving events is what lets the runs finish: a worker blocked in Send needs this thread to
    // answer. Each pass handles events for at most about 20 ms before the state and the time are
    // checked again.
    while (busy() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The state is tested afresh, so a run that ended just as the time ran out still counts as
    // ended.
    return !busy();
}

void CQXMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->ignore();   // a close asked again while the first one waits
        return;
    }
    // The waits below serve events, so another close request can arrive in the middle of this one;
    // this flag turns it away.
    m_closing = true;
    // No command runs while the close waits for the run.
    SetWorkAreaEnabled(false);
    if (CQXDoc* doc = GetCurrentDoc()) {
        // The wait serves the workers' sends, so they can end.
        doc->m_pumpWhileWaiting = [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        };
        // The stop comes after the pump is installed and before the project is closed, so that the
        // run can deliver its last messages while the document waits.
        if (doc->IsDownloading())
            QXStopDownloadForClose(*doc);
        if (IsConversionActive() || doc->m_singleFileRunning.load()) {
            if (doc->IsConvertingLinks() || doc->m_singleFileRunning.load())
                doc->StopDownload();
            // The wait is limited to 30 seconds and its result is not used; closing goes on
            // afterwards in either case.
            WaitForRunsToEnd(30000);
        }
        // A modified project is saved (AutoSave, unattended end) or asked about.
        if (doc->IsProjectOpen() && !doc->IsDownloading())
            doc->CloseProject();
        // The pump is needed only for this close, so it is removed before the window goes.
        doc->m_pumpWhileWaiting = nullptr;
    }
    if (CQXApp* app = GetApp())
        app->StoreWindowPlacement(this);
    m_tray->SetIcon(0);
    // The tree thread ends with the window, before the document can go.
    m_contents->ShutdownTree();
    m_closing = false;
    event->accept();
}

// ---- external addresses ----

QString CQXMainFrame::MakerUrl()
{
    return QString::fromLatin1(kMakerUrlDefault);
}

bool CQXMainFrame::IsWebAddress(const QString& url)
{
    // Strict parsing, a host and one of two schemes are required, so a file path or a mail address
    // is refused.
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && !u.host().isEmpty() &&
           (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
}

bool CQXMainFrame::OpenExternalUrl(const QString& url)
{
    // A language file may replace these addresses: only web addresses open.
    return IsWebAddress(url) && QDesktopServices::openUrl(QUrl(url));
}
