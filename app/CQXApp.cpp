/*
 * Carries the program from start-up to its exit status: settings are loaded, the document and main
 * window built, command-line, scheduled or dropped projects opened, and everything saved and taken
 * down at the end. InitInstance comes first and ExitInstance last; between them the document and
 * frame held by m_template do the work. Calls from the download thread (RunCountdown,
 * ExitOrShutdown, EndScheduledRun) are moved to the user-interface thread before they touch
 * windows or the project. m_exitDecided keeps an exit status chosen early, for example by a stop
 * signal, from being replaced when the run ends. SaveSettings writes nothing until
 * m_startupComplete is set, so a start that ends early leaves the profile as it was.
 */
#include "app/CQXApp.h"
#include "views/QXDialogSkin.h"
#include "browser/QXBrowserRuntime.h"

#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "app/QXDocEntryPoints.h"
#include "app/QXFrameEvent.h"
#include "app/QXLogindSystemPower.h"
#include "app/QXQtConvertLinksUi.h"
#include "app/QXQtExportUi.h"
#include "app/QXQtUiPrompts.h"
#include "app/QXWizardVideoPages.h"
#include "dialogs/CProgressTDlg.h"
#include "dialogs/QXUiTranslator.h"
#include "dialogs/CQXConnWiz.h"
#include "model/FormEncoding.h"
#include "model/CQXDoc.h"
#include "model/QXMessages.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/CommandLine.h"
#include "platform/FrameChannel.h"
#include "platform/LanguageFiles.h"
#include "platform/AsciiCase.h"
#include "platform/SystemPower.h"
#include "platform/SystemProxy.h"
#include "platform/ThreadPriority.h"
#include "platform/UiPrompts.h"
#include "views/QXSkinPalette.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Set by the constructor and cleared by the destructor; the free accessors below give null or an
// empty string while it is null.
CQXApp* g_app = nullptr;
// Waits for a finishing download before the window closes: 100 ms steps.
constexpr int kCloseRetryMs = 100;
// With kCloseRetryMs this bounds the wait to about a minute (600 x 100 ms).
constexpr int kCloseRetries = 600;
// The run's thread ends a few milliseconds after it asks for the exit:
// 5 ms steps, 60 s at most.
constexpr int kExitPollMs = 5;
constexpr int kExitPolls = 12000;

// Gives the extension without its dot, ASCII letters lowered: "/a/X.QXP" gives "qxp". A dot that
// belongs to a folder does not count, so "/a.b/file" gives an empty string.
std::string LowerExtension(const std::string& path)
{
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace

// ---------------------------------------------------------------------------
// Document template
// ---------------------------------------------------------------------------
CQXDocTemplate::CQXDocTemplate() = default;
CQXDocTemplate::~CQXDocTemplate() { Destroy(); }

// Can be called again: an existing document is only reset through OnNewDocument and an existing
// frame is kept. When the reset fails no frame is made, so GetFrame() may still be null after
// false.
bool CQXDocTemplate::CreateNewDocument()
{
    if (!m_doc)
        m_doc = std::make_unique<CQXDoc>();
    if (!m_doc->OnNewDocument())
        return false;
    if (!m_frame)
        m_frame = std::make_unique<CQXMainFrame>();
    return true;
}

void CQXDocTemplate::Destroy()
{
    // The frame goes before the document, the reverse of the order they were made in, so the
    // window never outlives the document.
    m_frame.reset();
    m_doc.reset();
}

// ---------------------------------------------------------------------------
// The application object
// ---------------------------------------------------------------------------
CQXApp* GetApp() { return g_app; }

CQXSkinMan* GetSkinMan() { return g_app ? &g_app->GetSkinMan() : nullptr; }
std::string GetAppDataDir() { return g_app ? g_app->GetAppDataDir() : std::string(); }
std::string GetErrorPagesDir() { return g_app ? g_app->GetErrorPagesDir() : std::string(); }
std::string GetProjectListPath() { return g_app ? g_app->GetProjectListPath() : std::string(); }
bool IsCefAvailable() { return QXBrowserRuntime::IsAvailable(); }

// The three user-interface helpers are only made here; InitInstance installs them once there is a
// frame. Default options are installed at once, so option reads before LoadSettings already find a
// record.
CQXApp::CQXApp()
    : m_profilePath(GetProfilePath()), m_secretsPath(GetSecretsPath()),
      m_prompts(std::make_unique<QXQtUiPrompts>()),
      m_convertUi(std::make_unique<QXQtConvertLinksUi>()),
      m_exportUi(std::make_unique<QXQtExportUi>())
{
    g_app = this;
    QXDialogSkin::SetSource(&m_skinMan);
    SetDefaultOptions();
}

// Each global is cleared only while it still points at this object or its helpers, so a
// replacement installed by someone else stays. After ExitInstance most of this is already done; a
// start that returned false relies on it.
CQXApp::~CQXApp()
{
    if (GetEndActionHost() == this)
        InstallEndActionHost(nullptr);
    if (&GetUiPrompts() == m_prompts.get())
        InstallUiPrompts(nullptr);
    if (&GetConvertLinksUi() == m_convertUi.get())
        SetConvertLinksUi(nullptr);
    if (&GetExportUi() == m_exportUi.get())
        SetExportUi(nullptr);
    // ExitInstance leaves the power interface installed, so the pointer to m_ownPower has to be
    // withdrawn here before the member is freed.
    if (m_ownPower && &GetSystemPower() == m_ownPower.get())
        InstallSystemPower(nullptr);
    // Taken down while g_app is still set, so code that runs as the frame and document go can
    // still reach the application.
    m_template.Destroy();
    if (g_app == this) {
        g_app = nullptr;
        QXDialogSkin::SetSource(nullptr);
    }
}

void CQXApp::SetDefaultOptions()
{
    InstallProgramOptions(QXProgramOptions{});
    m_mru = QXMruLists{};
}

// Only stores the names; they take effect with the next LoadSettings or SaveSettings.
void CQXApp::SetProfilePaths(const std::string& profile, const std::string& secrets)
{
    m_profilePath = profile;
    m_secretsPath = secrets;
}

void CQXApp::LogLine(const std::string& line)
{
    // Masked once, before either output, so passwords inside addresses reach neither stderr nor
    // the project's log.
    const std::string text = MaskUrlUserPasswords(line);
    std::fprintf(stderr, "quarrydex: %s\n", text.c_str());
    if (CQXDoc* doc = GetCurrentDoc(); doc && doc->IsProjectOpen())
        doc->AppendLogText(text + "\r\n");
}

// ---- profile ----

void CQXApp::LoadSettings()
{
    std::string error;
    // The result is kept for SaveSettings, which refuses to write over a profile that could not be
    // read. An unreadable secrets file does not block saving in this way.
    m_profileReadable = m_profile.Load(m_profilePath, &error);
    if (!m_profileReadable)
        LogLine("the profile is not used, defaults apply: " + error);
    if (!m_secrets.Load(m_secretsPath, &error))
        LogLine("the stored passwords are not used: " + error);
    // Metrics given through SetScreenMetrics win over the real screen. They must be known before
    // the placement is loaded, which takes them as input.
    if (!m_screenSet) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            m_screen.width = s->geometry().width();
            m_screen.height = s->geometry().height();
        }
    }
    m_desktop = LoadDesktopPlacement(m_profile, m_screen);
    QXProgramOptions options = GetProgramOptions();
    LoadProgramOptions(m_profile, m_secrets, options);
    InstallProgramOptions(options);
    LoadMruLists(m_profile, m_mru);
    m_schedule.Load(m_profile);
}

bool CQXApp::SaveSettings()
{
    // Counts as success, because before the end of start-up there is nothing that should be
    // written.
    if (!m_startupComplete)
        return true;
    if (!m_profileReadable) {
        LogLine("the profile was unreadable at start-up and is left as it was");
        return false;
    }
    // All changes go into copies. m_profile and m_secrets take them over only after both files
    // were written, so a failed save leaves the records in memory unchanged.
    QXIniProfile ini = m_profile;
    QXIniProfile secrets = m_secrets;
    SaveDesktopPlacement(ini, m_desktop);
    SaveProgramOptions(ini, secrets, GetProgramOptions());
    SaveMruLists(ini, m_mru);
    m_schedule.Save(ini);
    std::string error;
    // Passwords first: the main profile loses its old copies only after
    // they are safe in the secrets file.
    if (!secrets.Save(m_secretsPath, &error)) {
        LogLine("the passwords were not saved: " + error);
        ini.RemoveKey("Options", "ProxyPassword");
        ini.RemoveKey("Options", "RasUserPsw");
        ini.Save(m_profilePath, &error);
        return false;
    }
    if (!ini.Save(m_profilePath, &error)) {
        LogLine("the profile was not saved: " + error);
        return false;
    }
    m_profile = std::move(ini);
    m_secrets = std::move(secrets);
    return true;
}

void CQXApp::StoreWindowPlacement(CQXMainFrame* frame)
{
    if (!frame)
        return;
    // InitInstance tests for the same 3 to show the window maximized again.
    m_desktop.showState = frame->isMaximized() ? 3 : 1;
    // For a maximized window this is the place it returns to when restored, not the full-screen
    // rectangle; without a valid one the current geometry is used.
    QRect r = frame->normalGeometry().isValid() ? frame->normalGeometry() : frame->geometry();
    m_desktop.left = r.left();
    m_desktop.top = r.top();
    // Stored as left plus width, because QRect::right() is one less. A window at 100 that is 800
    // wide gives 900, and InitInstance gets 800 back from 900 - 100.
    m_desktop.right = r.left() + r.width();
    m_desktop.bottom = r.top() + r.height();
    m_desktop.splitPos = 0;
    m_desktop.showToolBar = 1;
    m_desktop.showStatusBar = 1;
}

void CQXApp::AddRecentFile(const std::string& path)
{
    AddMruEntry(m_mru.recentFiles, path, kMaxRecentFiles);
}

// Compares the record before the change with the live one and restarts only what differs. The
// helpers called here read the live options, so the new record must be installed before this call.
int CQXApp::ApplyChangedOptions(const QXProgramOptions& o, const QXProgramOptions& n)
{
    // Proxy values are read by each new connection; the language and the
    // skin are applied by their managers once they exist.
    if (o.AutoSaveTime != n.AutoSaveTime) {
        if (n.AutoSaveTime)
            StartAutoSaveTimer();
        else
            StopAutoSaveTimer();
    } else if (n.AutoSaveTime && o.AutoSaveValue != n.AutoSaveValue) {
        // The timer got its interval when it was started, so a new number of minutes needs a stop
        // and a start.
        StopAutoSaveTimer();
        StartAutoSaveTimer();
    }
    // A changed skin file name matters only while a skin file is in use, and a change of letter
    // case alone does not count.
    if (o.SkinType != n.SkinType || o.SkinStyle != n.SkinStyle || o.UseRibbonUI != n.UseRibbonUI ||
        o.UseSkinFile != n.UseSkinFile || (n.UseSkinFile && !EqualsNoCase(o.SkinFile, n.SkinFile)))
        ApplySkin();
    // This tests a state and not a change: the message goes out at each call that finds the list
    // empty.
    if (m_mru.browserUrl.empty())
        if (QXFrameChannel* f = GetMainFrame())
            f->Send(WM_QX_URL_HISTORY_CLEARED);
    if (o.UseLngFile != n.UseLngFile || o.LngFile != n.LngFile)
        ReloadLanguage();
    // Only switching the check off needs action here; the running timer would otherwise go on.
    if (o.CheckUpdates && !n.CheckUpdates)
        if (CQXMainFrame* f = GetMainFrameWindow())
            f->StopFrameTimer(QX_TIMER_UPDATE_CHECK);
    return 1;
}

// ---- skin ----

std::string CQXApp::GetSkinFilePath()
{
    const std::string file = GetProgramOptions().SkinFile;
    if (!file.empty() && file[0] == '/')
        return file;
    const std::string dir = GetProgramDir();
    if (dir.empty())
        return file;
    // Exactly one slash joins the parts: "/opt/qx" and "/opt/qx/" both give "/opt/qx/a.skin" for
    // "a.skin".
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

int CQXApp::ApplySkin(CQXMainFrame* frame)
{
    m_skinMan.SetSystemColors(QXSkinPalette::SystemColorsOf(QApplication::palette()));
    const QXProgramOptions o = GetProgramOptions();
    // The themes' panel colours are light: on a dark palette (the Black
    // style here, or a dark desktop) the palette's text would not show on
    // them, so the palette's own colours stand.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    // Three cases: a theme on a dark palette gives the default colours, a theme on a light one
    // gives its own colours, and SkinType 0 reads the skin file. Only the last can fail and show a
    // message.
    if (o.SkinType != 0 && dark) {
        m_skinMan.SetDefaultColors();
    } else if (o.SkinType != 0) {
        m_skinMan.ApplyThemeColors(o.SkinType, o.SkinStyle);
    } else if (!m_skinMan.LoadSkinFile(GetSkinFilePath(), o.UseSkinFile != 0)) {
        std::string text = LoadUiString(59200);
        // The first "%s" takes the file name and the next one the reason; a text with fewer places
        // simply leaves out the rest.
        for (const std::string& part : {o.SkinFile, m_skinMan.LastError()})
            if (size_t at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, part);
        GetUiPrompts().MessageBox(text, QX_MB_OK | QX_MB_ICONWARNING);
    }
    if (!frame)
        frame = GetMainFrameWindow();
    // Done after a failed skin file too, so the window shows whatever colours the manager now
    // holds.
    if (frame)
        frame->ReapplySkin();
    return 1;
}

// ---- folders ----

std::string CQXApp::GetAppDataDir()
{
    std::string base;
    // A relative XDG_DATA_HOME is ignored and HOME is used instead. With neither, the result is
    // empty and callers have to test for that.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.local/share";
    else
        return {};
    std::string dir = base + "/_qx_pro/";
    std::error_code ec;
    // The mode is set only when the folder is made here; an existing folder keeps the permissions
    // it has. The path is returned even when making it failed.
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
    }
    return dir;
}

std::string CQXApp::GetErrorPagesDir()
{
    std::string d = GetAppDataDir();
    return d.empty() ? d : d + "_QXerror";
}

std::string CQXApp::GetProjectListPath() { return GetAppDataDir() + "_QXprojects.qxpl"; }

void CQXApp::DeleteErrorPageFiles()
{
    std::string dir = GetErrorPagesDir();
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        // Only regular files named qx*.htm directly in the folder are removed. The prefix is
        // compared with case and the extension without: "qx1.HTM" goes, "QX1.htm" stays.
        if (name.rfind("qx", 0) == 0 && LowerExtension(name) == "htm" &&
            e.is_regular_file(ec))
            fs::remove(e.path(), ec);
    }
}

// ---- command line ----

bool CQXApp::ParseCommandLine(const std::vector<std::string>& args)
{
    QXCommandLineResult r;
    // A relative name is taken from the current folder when it is there,
    // else from the program's folder.
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    std::string base = GetProgramDir();
    // One base serves all arguments: the first relative name found in the current folder decides
    // it. When the current folder cannot be read, the program's folder stays.
    for (const std::string& a : args)
        if (!a.empty() && a[0] != '/' && !ec && fs::exists(fs::path(cwd) / a)) {
            base = cwd;
            break;
        }
    bool named = ParseCommandLineArgs(args, base, r);
    SetCommandLineFlags(r.flags);
    m_cmdNotes = r.notes;
    return named;
}

bool CQXApp::IsUnattended() const
{
    // Tested first, so a start with these switches stays unattended even when SetAttendedOffScreen
    // was called.
    if (GetCmdLineExit() || GetCmdLineShutdown())
        return true;
    if (m_attendedOffScreen)
        return false;
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

bool CQXApp::OpenCommandLineProject()
{
    CQXDoc* doc = GetCurrentDoc();
    std::string path = GetCommandLineFlags().project;
    if (!doc || path.empty())
        return false;
    return doc->OnOpenDocument(path);
}

bool CQXApp::ReopenLastProject()
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || m_mru.recentFiles.empty() || m_mru.recentFiles.front().empty())
        return false;
    std::string path = m_mru.recentFiles.front();
    if (doc->OnOpenDocument(path))
        return true;
    // An entry that does not open is dropped, so a later call tries the one after it: with A and B
    // listed and A failing, B is next.
    m_mru.recentFiles.erase(m_mru.recentFiles.begin());
    return false;
}

void CQXApp::OpenDroppedFile(const std::string& path)
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return;
    std::string ext = LowerExtension(path);
    // Both texts come from the string table and are compared with a lowered extension without a
    // dot, so they must be written that way. Other files go to the browser.
    if (ext == LoadUiString(55465) || ext == LoadUiString(65061)) {
        doc->OnOpenDocument(path);
        return;
    }
    if (QXFrameChannel* f = GetMainFrame())
        f->SendWith(WM_QX_OPEN_IN_BROWSER, 0, 0, path);
}

bool CQXApp::OpenScheduledProject(const std::string& path)
{
    CQXDoc* doc = GetCurrentDoc();
    if (path.empty() || !doc)
        return false;
    // The document holds one project, so a download that is still going is stopped before another
    // project is read into it.
    if (doc->IsDownloading())
        QXStopDownloadForClose(*doc);
    // Both marks are set before the project is read, so code that runs during the opening already
    // sees a scheduled run. They are taken back when it fails.
    SetScheduledStartPending(true);
    SetScheduledRun(true);
    int autoSave = GetOptAutoSave();
    // In force only while the project is opened; the user's value returns on success and on
    // failure alike.
    SetOptAutoSave(1);
    bool ok = doc->OnOpenDocument(path);
    SetOptAutoSave(autoSave);
    if (!ok) {
        SetScheduledStartPending(false);
        SetScheduledRun(false);
        LogLine("the scheduled project could not be opened: " + path);
    } else if (QXFrameChannel* f = GetMainFrame()) {
        // The tree is whole once the project is read: the download starts.
        f->Post(WM_QX_TREE_FILLED, 0, 0);
    }
    return ok;
}

void CQXApp::StartScheduleTimer()
{
    // The one-second timer belongs to the frame, so without a window the schedule does not tick.
    if (CQXMainFrame* f = GetMainFrameWindow())
        f->StartFrameTimer(QX_TIMER_SCHEDULE, 1000);
}

void CQXApp::StopScheduleTimer()
{
    if (CQXMainFrame* f = GetMainFrameWindow())
        f->StopFrameTimer(QX_TIMER_SCHEDULE);
}

void CQXApp::EndScheduledRun()
{
    // Queued, so the run's thread does not wait and can reach its end. Whether the project is
    // still downloading is tested when the queued code runs, not when it is posted.
    QMetaObject::invokeMethod(this, [this] {
        const int autoSave = GetOptAutoSave();
        SetOptAutoSave(1);
        if (CQXDoc* doc = GetCurrentDoc(); doc && doc->IsProjectOpen() && !doc->IsDownloading())
            doc->CloseProject();
        SetOptAutoSave(autoSave);
        m_schedule.SetRunningState(2);
    }, Qt::QueuedConnection);
}

void CQXApp::OnCommandLineProjectFailed()
{
    // In an attended session the window stays open and the exit status is not touched.
    if (!IsUnattended())
        return;
    m_exitCode = QX_EXIT_BAD_INPUT;
    m_exitDecided = true;
    CloseMainWindow();
}

void CQXApp::OnUnattendedRunFailed(const std::string& why, int exitCode)
{
    // A scheduled start that did not become a run frees its entry.
    if (IsScheduledRun()) {
        SetScheduledRun(false);
        m_schedule.AbandonRunning();
        LogLine("the scheduled run did not take place: " + why);
    }
    // A scheduled run that fails in an attended session is only logged; the program closes just
    // for an unattended command-line project.
    if (!IsUnattended() || !HasCmdLineProject())
        return;
    LogLine("the run did not take place: " + why);
    m_exitCode = exitCode;
    m_exitDecided = true;
    CloseMainWindow();
}

void CQXApp::OnStopSignal()
{
    CQXDoc* doc = GetCurrentDoc();
    const bool running = doc && (doc->IsDownloading() || QXIsRunThreadActive(*doc));
    // A command-line download stopped before it even began was stopped too.
    const bool notYetRun = HasCmdLineProject() && GetCmdLineDownload() && GetMainFrameWindow() &&
                           GetMainFrameWindow()->GetLastProjectState() == 0;
    // Read by ExitInstance, which then also stops a run that begins while the window is closing.
    m_stopSignalled = true;
    if (running)
        doc->StopDownload();
    // With no run going or waiting the exit status stays as it is, so stopping an idle session
    // does not count as a failed run.
    if ((running || notYetRun) && !m_exitDecided) {
        m_exitCode = QX_EXIT_RUN_FAILED;
        m_exitDecided = true;
    }
    if (doc)
        doc->m_unattendedExit = 1;
    CloseMainWindow();
}

// ---- end of work ----

void CQXApp::SetCountdownRunner(std::function<bool(int, const std::string&)> runner)
{
    m_countdown = std::move(runner);
}

bool CQXApp::RunCountdown(int seconds, const std::string& text)
{
    // A replacement runner is called on the caller's own thread and shows no dialog. Without a
    // QApplication the countdown counts as accepted.
    if (m_countdown)
        return m_countdown(seconds, text);
    if (!qApp)
        return true;
    bool ok = true;
    // Captures by reference, which holds because both ways of calling it below return only after
    // it has run.
    auto show = [&] {
        CProgressTDlg dlg(QString::fromStdString(text), seconds);
        ok = dlg.exec() == QDialog::Accepted;
    };
    // A blocking queued call made from the receiver's own thread would wait for itself forever, so
    // that thread calls the function directly.
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
    return ok;
}

int CQXApp::ExitStatusOfRun() const
{
    if (HasCmdLineProject() && !GetCmdLineDownload())
        return QX_EXIT_OK;   // a link conversion that ran to its end
    // The frame's last reported state decides where it is 2, 5 or 3: they give exit statuses 0, 3
    // and 2. For other states the document's last download state is asked, and anything but 2
    // there counts as a failed run.
    int state = GetMainFrameWindow() ? GetMainFrameWindow()->GetLastProjectState() : 0;
    switch (state) {
    case 2: return QX_EXIT_OK;
    case 5: return QX_EXIT_FILES_FAILED;
    case 3: return QX_EXIT_RUN_FAILED;
    default: break;
    }
    CQXDoc* doc = GetCurrentDoc();
    return doc && doc->GetLastDownloadState() == 2 ? QX_EXIT_OK : QX_EXIT_RUN_FAILED;
}

void CQXApp::ExitOrShutdown(bool shutdown)
{
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // The download thread goes on to its end; the user-interface thread
        // takes over.
        QMetaObject::invokeMethod(this, [this, shutdown] { ExitOrShutdown(shutdown); },
                                  Qt::QueuedConnection);
        return;
    }
    CQXDoc* doc = GetCurrentDoc();
    // The run's thread reports the project's final state after the end
    // actions were asked for; the exit status waits for it (bounded).
    if (doc && QXIsRunThreadActive(*doc) && m_exitWaits < kExitPolls) {
        ++m_exitWaits;
        QTimer::singleShot(kExitPollMs, this, [this, shutdown] { ExitOrShutdown(shutdown); });
        return;
    }
    if (doc)
        doc->m_unattendedExit = 1;
    // A status already settled, for instance by OnStopSignal, is kept.
    if (!m_exitDecided) {
        m_exitCode = ExitStatusOfRun();
        m_exitDecided = true;
    }
    if (!shutdown) {
        CloseMainWindow();
        return;
    }
    // A refused countdown leaves the program open, with nothing saved or closed yet.
    if (!ConfirmShutdownCountdown())
        return;
    // Saved and closed before the power-off request, because once it succeeds the system may end
    // the process without reaching ExitInstance.
    SaveSettings();
    if (doc)
        doc->CloseProject();
    // An interface given through SetSystemPower goes before the installed one.
    QXSystemPower& power = m_power ? *m_power : GetSystemPower();
    std::string error;
    if (power.PowerOff(error))
        return;
    LogLine("the system did not shut down: " + error);
    CloseMainWindow();
}

void CQXApp::CloseMainWindow()
{
    CQXMainFrame* f = GetMainFrameWindow();
    if (!f)
        return;
    // A run that is ending gets time to finish before the window goes.
    auto tries = std::make_shared<int>(0);
    // The function is shared with itself so that it can put itself back on the timer for another
    // attempt.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, tries, attempt] {
        CQXDoc* doc = GetCurrentDoc();
        // The count goes up before it is compared, so 599 waits of 100 ms (59.9 s) are possible;
        // the next attempt closes the window even if the download still runs.
        if (doc && doc->IsDownloading() && ++*tries < kCloseRetries) {
            QTimer::singleShot(kCloseRetryMs, this, *attempt);
            return;
        }
        if (CQXMainFrame* frame = GetMainFrameWindow())
            frame->Post(WM_QX_APP_CLOSE);
        *attempt = nullptr;   // breaks the self-reference
    };
    // Even the first attempt goes through the event loop, so the caller returns before any close
    // message is posted.
    QTimer::singleShot(0, this, *attempt);
}

// ---- first start, timers ----

void CQXApp::RunFirstStart()
{
    if (!GetOptFirstRun())
        return;
    // Cleared before any dialog, so an unattended first start uses it up too and the wizard is not
    // offered later.
    SetOptFirstRun(0);
    RunFirstStartLanguageChoice();
    // An unattended start never shows these windows.
    if (IsUnattended())
        return;
    CQXMainFrame* frame = GetMainFrameWindow();
    // The wizard edits a copy, which is installed only when it is accepted; cancelling changes
    // nothing.
    QXProgramOptions options = GetProgramOptions();
    if (frame && RunConnectionWizard(frame, options, frame->MakeOptionsServices()))
        InstallProgramOptions(options);
}

void CQXApp::StartAutoSaveTimer()
{
    CQXMainFrame* f = GetMainFrameWindow();
    if (!f || !GetOptAutoSaveTime())
        return;
    // Minutes to milliseconds, with one minute as the least: 10 gives 600000, and 0 or a negative
    // value gives 60000.
    f->StartFrameTimer(QX_TIMER_AUTOSAVE, std::max(1, GetOptAutoSaveValue()) * 60000);
    m_autoSaveTimerOn = true;
}

void CQXApp::StopAutoSaveTimer()
{
    if (m_autoSaveTimerOn)
        if (CQXMainFrame* f = GetMainFrameWindow())
            f->StopFrameTimer(QX_TIMER_AUTOSAVE);
    m_autoSaveTimerOn = false;
}

// ---- start-up and shut-down ----

bool CQXApp::InitInstance(const std::vector<std::string>& args)
{
    MarkInteractiveThread();
    // Comes before the frame is made, so that the window is built with the loaded options.
    LoadSettings();
    GetPrivateTempFolder();
    // A download asked for on the command line reads the desktop's proxy
    // (a program run) while the window is made.
    if (QXCommandLineResult cmd; ParseCommandLineArgs(args, {}, cmd) && cmd.flags.download &&
                                 GetProgramOptions().ConnType == 2)
        PrefetchSystemProxy();
    if (!m_template.CreateNewDocument()) {
        m_exitCode = QX_EXIT_RUN_FAILED;
        return false;
    }
    ParseCommandLine(args);
    for (const std::string& note : m_cmdNotes)
        std::fprintf(stderr, "quarrydex: %s\n", note.c_str());

    CQXMainFrame* frame = m_template.GetFrame();
    // From here GetMainFrame finds the window, which the steps below rely on to reach it.
    InstallMainFrame(frame);
    InstallUiPrompts(m_prompts.get());
    QXUiTranslator::Install();
    LoadLanguageFile();
    // The frame was made before the language file was read, so its texts are set again.
    frame->RetranslateUi();
    // The ribbon was built before the language was read: built again in it
    // when a language file gave texts.
    if (frame->GetRibbon() && HasLanguageStrings())
        frame->CreateRibbon(false);
    SetConvertLinksUi(m_convertUi.get());
    SetExportUi(m_exportUi.get());
    InstallEndActionHost(this);
    InstallWizardVideoPages();
    frame->GetProjectsPanel()->GetProjectTree()->ReadListFile(GetProjectListPath());
    // The program's own power interface is made only when SetSystemPower gave none.
    if (!m_power) {
        m_ownPower = std::make_unique<QXLogindSystemPower>();
        InstallSystemPower(m_ownPower.get());
    }

    // Nobody could use a window that no display shows.
    QString platform = QGuiApplication::platformName();
    const bool anySwitch = GetCmdLineExit() || GetCmdLineShutdown() || GetCmdLineDownload() ||
                           GetCmdLineConvert() || GetCmdLineDisconnect();
    if (!HasCmdLineProject() && anySwitch &&
        (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        std::fprintf(stderr, "quarrydex: no project file given; usage: quarrydex [-D] [-E] "
                             "[-CONV] [-SHUT] [-DISC] project.qxp\n");
        m_exitCode = QX_EXIT_BAD_INPUT;
        return false;
    }

    // The saved place, kept on the screen (it may be smaller now, or scaled).
    QRect placed(m_desktop.left, m_desktop.top, std::max(200, m_desktop.right - m_desktop.left),
                 std::max(150, m_desktop.bottom - m_desktop.top));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // The size is cut to the screen before the place is, otherwise the upper limit in the
        // clamps below could fall under the lower one, which std::clamp does not allow.
        placed.setWidth(std::min(placed.width(), avail.width()));
        placed.setHeight(std::min(placed.height(), avail.height()));
        // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919 a
        // window 800 wide can start at 1120 at most.
        placed.moveLeft(std::clamp(placed.left(), avail.left(), avail.right() - placed.width() + 1));
        placed.moveTop(std::clamp(placed.top(), avail.top(), avail.bottom() - placed.height() + 1));
    }
    // Set before showMaximized too, so that a maximized window has a place to return to.
    frame->setGeometry(placed);
    // A download asked for on the command line is what the window shows
    // first.
    if (HasCmdLineProject() && GetCmdLineDownload())
        frame->GetTabbedView()->ActivateDownloadInfoTab();
    if (m_desktop.showState == 3)
        frame->showMaximized();
    else
        frame->show();
    // SaveSettings writes from here on. It is set before the first-start dialogs, so choices made
    // in them can be saved.
    m_startupComplete = true;
    frame->setAcceptDrops(true);
    InstallScheduler(&m_schedule);
    m_schedule.StartTimer(this);
    RunFirstStart();
    frame->OnStartupPages();
    return true;
}

int CQXApp::ExitInstance()
{
    // A run that began while the window was closing stops before the
    // document goes, so that its project is saved as stopped.
    if (CQXDoc* doc = GetCurrentDoc(); doc && m_stopSignalled) {
        // Events must be handled while waiting: the run's thread may be blocked in a call to this
        // thread, as in RunCountdown, and would otherwise never end. Stop is asked again on each
        // pass and the wait has no time limit.
        while (doc->IsDownloading() || QXIsRunThreadActive(*doc)) {
            doc->StopDownload();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    if (CQXDoc* doc = GetCurrentDoc(); doc && doc->IsProjectOpen() && !doc->IsDownloading())
        doc->CloseProject();
    // The schedule's timer belongs to the frame, so it is stopped while the frame still exists.
    m_schedule.StopTimer();
    InstallScheduler(nullptr);
    SaveSettings();
    DeleteErrorPageFiles();
    InstallEndActionHost(nullptr);
    RemoveWizardVideoPages();
    // Withdrawn before the template destroys the frame, so nothing reaches a window that is gone.
    InstallMainFrame(nullptr);
    m_template.Destroy();
    // The prompts and the two other interfaces stay installed until the document and frame are
    // gone, since their closing may still use them.
    InstallUiPrompts(nullptr);
    SetConvertLinksUi(nullptr);
    SetExportUi(nullptr);
    return m_exitCode;
}
