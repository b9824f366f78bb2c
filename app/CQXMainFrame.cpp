#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "app/CQXTabbedView.h"
#include "app/QXDocEntryPoints.h"
#include "app/QXFrameEvent.h"
#include "model/CQXDoc.h"
#include "model/QXDownloadStatus.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStatusBar>
#include <QThread>

#include <cstdio>
#include <exception>

CQXMainFrame::CQXMainFrame()
{
    setWindowTitle(QStringLiteral("Quarrydex"));
    m_view = new CQXTabbedView(this);
    setCentralWidget(m_view);
    statusBar();
}

CQXMainFrame::~CQXMainFrame()
{
    if (GetMainFrame() == this)
        InstallMainFrame(nullptr);
}

bool CQXMainFrame::Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                        std::unique_ptr<QXFramePayload> payload)
{
    if (!QXFrameEvent::IsFrameMessage(static_cast<int>(msg)))
        return false;
    QCoreApplication::postEvent(this, new QXFrameEvent(msg, wParam, lParam, std::move(payload)));
    return true;
}

std::intptr_t CQXMainFrame::Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                 const QXFramePayload* payload)
{
    if (QThread::currentThread() == thread())
        return HandleMessage(msg, wParam, lParam, payload);
    // Another thread waits while this thread serves the call; the payload
    // stays the sender's for that time.
    std::intptr_t result = 0;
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

bool CQXMainFrame::event(QEvent* event)
{
    if (QXFrameEvent::IsFrameMessage(event->type())) {
        if (auto* fe = dynamic_cast<QXFrameEvent*>(event)) {
            HandleMessage(fe->msg, fe->wParam, fe->lParam, fe->payload.get());
            return true;
        }
    }
    return QMainWindow::event(event);
}

void CQXMainFrame::SetStatusText(const QString& text)
{
    statusBar()->showMessage(text);
    m_view->SetStatusText(text);
}

std::intptr_t CQXMainFrame::HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                          const QXFramePayload* payload)
{
    CQXApp* app = GetApp();
    switch (msg) {
    case WM_QX_APP_COMMAND:
        return OnCommand(static_cast<int>(wParam)) ? 1 : 0;
    case WM_QX_APP_CLOSE:
        close();
        return 1;
    case WM_QX_WINDOW_TITLE:
        if (const std::string* s = payload ? payload->As<std::string>() : nullptr)
            setWindowTitle(QString::fromStdString(*s));
        return 1;
    case WM_QX_LOG_TEXT: {
        const std::string* s = payload ? payload->As<std::string>() : nullptr;
        if (wParam == 0) {
            m_view->ClearLogText();
            // A run or conversion starts its log; a project's old log read
            // from disk is shown in the pane only.
            CQXDoc* doc = GetCurrentDoc();
            m_echoLog = doc && (doc->IsDownloading() || doc->IsConvertingLinks());
        }
        if (s && !s->empty()) {
            m_view->AppendLogText(QString::fromStdString(*s));
            if (app && app->IsUnattended() && m_echoLog) {
                std::fputs(s->c_str(), stdout);
                if (s->back() != '\n')
                    std::fputc('\n', stdout);
                std::fflush(stdout);
            }
        }
        return 1;
    }
    case WM_QX_DOWNLOAD_STATUS: {
        const QXDownloadStatus* st = payload ? payload->As<QXDownloadStatus>() : nullptr;
        if (st && st->Has(QXDS_STATUS_TEXT))
            SetStatusText(QString::fromStdString(st->text));
        return 1;
    }
    case WM_QX_PROJECT_STATUS:
        if (lParam == QX_PROJECT_STATE_COMPLETED || lParam == QX_PROJECT_STATE_STOPPED ||
            lParam == QX_PROJECT_STATE_COMPLETED_FAILED)
            m_lastProjectState = static_cast<int>(lParam);
        return 1;
    case WM_QX_FRAME_SYNC:
        if (lParam == 0)
            ++m_runsEnded;
        return 1;
    case WM_QX_TREE_REBUILD:
    case WM_QX_TREE_SUSPEND:
    case WM_QX_TREE_CLEAR:
    case WM_QX_TREE_INSERT:
    case WM_QX_TREE_SELECT:
    case WM_QX_TREE_DELETE:
    case WM_QX_LANGUAGE_CHANGED:
    case WM_QX_PROJECT_CURRENT:
    case WM_QX_PROJECT_FILE:
    case WM_QX_PROJECT_SELECT:
    case WM_QX_RIBBON_REFRESH:
    case WM_QX_SHOW_LOG_FILE:
    case WM_QX_URL_HISTORY_CLEARED:
        // Panes that show these come later.
        return 1;
    default:
        return 0;
    }
}

bool CQXMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_QX_START_DOWNLOAD:
        OnStartDownload();
        return true;
    case ID_QX_CONVERT_LINKS:
        OnConvertLinks();
        return true;
    default:
        return false;
    }
}

void CQXMainFrame::OnViewInitialUpdate()
{
    CQXDoc* doc = GetCurrentDoc();
    CQXApp* app = GetApp();
    if (!doc || !app)
        return;
    doc->UpdateTitle();
    if (!m_openingStepPending)
        return;
    m_openingStepPending = false;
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
        QMetaObject::invokeMethod(this, [this] { OnTreeFilled(); }, Qt::QueuedConnection);
}

int CQXMainFrame::OnTreeFilled()
{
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
        SetScheduledStartPending(false);
        Post(WM_QX_APP_COMMAND, ID_QX_START_DOWNLOAD, 0);
    }
    return 1;
}

void CQXMainFrame::OnStartDownload()
{
    CQXDoc* doc = GetCurrentDoc();
    CQXApp* app = GetApp();
    if (!doc)
        return;
    if (doc->IsDownloading())
        return;
    if (!doc->IsProjectOpen() || !doc->HasProjectPath()) {
        GetUiPrompts().MessageBox("Please select the project you want to download.",
                                  QX_MB_OK | QX_MB_ICONINFORMATION);
        if (app)
            app->OnUnattendedRunFailed("no project to download");
        return;
    }
    // A file that read as a project but holds none (no start address).
    const QXProjectSettings& s = doc->GetSettings();
    if (doc->IsInvalidProjectFile() || s.startUrlCount < 1 || s.startUrls[0].empty()) {
        GetUiPrompts().ShowError("The project '" + doc->GetProjectPathRef() +
                                 "' has no start address.");
        if (app)
            app->OnUnattendedRunFailed("no start address", QX_EXIT_BAD_INPUT);
        return;
    }
    std::string why;
    if (!QXStartProjectsDownload(*doc, {doc->GetProjectPathRef()}, {0}, why)) {
        GetUiPrompts().ShowError("The download could not be started: " + why);
        if (app)
            app->OnUnattendedRunFailed(why);
        return;
    }
}

void CQXMainFrame::OnConvertLinks()
{
    CQXDoc* doc = GetCurrentDoc();
    CQXApp* app = GetApp();
    if (!doc || !doc->IsProjectOpen() || doc->IsDownloading())
        return;
    std::string why;
    if (!QXStartConvertLinks(*doc, why)) {
        GetUiPrompts().ShowError("The links could not be converted: " + why);
        if (app)
            app->OnUnattendedRunFailed(why);
    }
}

void CQXMainFrame::StartFrameTimer(int id, int ms)
{
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { OnFrameTimer(id); });
    }
    t->start(ms);
}

void CQXMainFrame::StopFrameTimer(int id)
{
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
    if (id == QX_TIMER_AUTOSAVE) {
        if (CQXDoc* doc = GetCurrentDoc())
            doc->SaveProjectLocked();
    } else if (id == QX_TIMER_UPDATE_CHECK) {
        StopFrameTimer(id);   // the update check comes later
    }
}

void CQXMainFrame::closeEvent(QCloseEvent* event)
{
    if (CQXDoc* doc = GetCurrentDoc()) {
        if (doc->IsDownloading())
            QXStopDownloadForClose(*doc);
        // A modified project is saved (AutoSave, unattended end) or asked about.
        if (doc->IsProjectOpen() && !doc->IsDownloading())
            doc->CloseProject();
    }
    if (CQXApp* app = GetApp())
        app->StoreWindowPlacement(this);
    event->accept();
}
