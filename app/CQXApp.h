#pragma once
// The one application object: start-up and shut-down, the profile (options,
// window placement, recent-entry lists), the command line, the document
// template (document, main frame, tabbed view), the end of unattended work
// and the program's folders. Every part of the program reaches it through
// GetApp() and the free accessors of platform/AppServices.h.
#include "engine/CQXSchedule.h"
#include "platform/CQXSkinMan.h"
#include "platform/EndActions.h"
#include "platform/ProgramProfile.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

class CQXDoc;
class CQXMainFrame;
class QXQtUiPrompts;
class QXQtConvertLinksUi;
class QXQtExportUi;
class QXSystemPower;

// Exit statuses of the program.
constexpr int QX_EXIT_OK = 0;              // completed (or an interactive session)
constexpr int QX_EXIT_BAD_INPUT = 1;       // command line or project file unusable
constexpr int QX_EXIT_RUN_FAILED = 2;      // the run could not start or was stopped
constexpr int QX_EXIT_FILES_FAILED = 3;    // completed, but some files failed

// The document template: one document, its main frame and tabbed view.
class CQXDocTemplate {
public:
    CQXDocTemplate();
    ~CQXDocTemplate();
    // Makes the empty document and its frame; false when it cannot.
    bool CreateNewDocument();
    CQXDoc* GetDocument() const { return m_doc.get(); }
    CQXMainFrame* GetFrame() const { return m_frame.get(); }
    void Destroy();

private:
    std::unique_ptr<CQXDoc> m_doc;
    std::unique_ptr<CQXMainFrame> m_frame;
};

class CQXApp : public QObject, public QXEndActionHost, public QXScheduleHost {
    Q_OBJECT
public:
    CQXApp();
    ~CQXApp() override;

    // Start-up with the program's arguments (argv[1..]). False when start-up
    // ended early (nothing is saved then); ExitCode() says why.
    bool InitInstance(const std::vector<std::string>& args);
    // Shut-down; gives the exit status of the program.
    int ExitInstance();
    bool IsStartupComplete() const { return m_startupComplete; }

    // ---- profile ----
    void SetDefaultOptions();
    void LoadSettings();
    // Writes nothing unless start-up completed. False when the write failed.
    bool SaveSettings();
    // Profile and secrets file (tests point them elsewhere).
    void SetProfilePaths(const std::string& profile, const std::string& secrets);
    void SetScreenMetrics(const QXScreenMetrics& m) { m_screen = m; m_screenSet = true; }
    const QXDesktopPlacement& GetDesktopPlacement() const { return m_desktop; }
    void SetDesktopPlacement(const QXDesktopPlacement& d) { m_desktop = d; }
    void StoreWindowPlacement(CQXMainFrame* frame);
    QXMruLists& GetMruLists() { return m_mru; }
    // The standard toolbar's buttons as the user arranged them (empty: the
    // default set); saved with the profile.
    std::string GetToolbarButtons() const { return m_profile.GetString("Toolbar", "Buttons", ""); }
    void SetToolbarButtons(const std::string& ids) { m_profile.SetString("Toolbar", "Buttons", ids); }
    void AddRecentFile(const std::string& path);
    // Acts on what changed between the two records (new is the live one). 1.
    int ApplyChangedOptions(const QXProgramOptions& oldOpt, const QXProgramOptions& newOpt);

    // ---- command line ----
    bool ParseCommandLine(const std::vector<std::string>& args);
    const std::vector<std::string>& GetCommandLineNotes() const { return m_cmdNotes; }
    // Started with "-E" or "-SHUT", or off screen: nobody is expected to answer.
    bool IsUnattended() const;
    // Someone answers the dialogs of an off-screen window (a test walking it).
    void SetAttendedOffScreen(bool on) { m_attendedOffScreen = on; }
    bool OpenCommandLineProject();
    bool ReopenLastProject();
    void OpenDroppedFile(const std::string& path);
    bool OpenScheduledProject(const std::string& path) override;

    // ---- download schedule (QXScheduleHost) ----
    CQXSchedule& GetSchedule() { return m_schedule; }
    void StartScheduleTimer() override;
    void StopScheduleTimer() override;
    // From the run's thread: the project is saved and closed, the entry
    // marked done, on the user-interface thread.
    void EndScheduledRun() override;
    // The project named on the command line could not be opened.
    void OnCommandLineProjectFailed();
    // A command-line run could not start; ends an unattended run.
    void OnUnattendedRunFailed(const std::string& why, int exitCode = QX_EXIT_RUN_FAILED);
    // SIGTERM or SIGINT: Stop, as the user would; the program then closes
    // (the project saved) with status 2 when a run was going.
    void OnStopSignal();

    // ---- end of work (QXEndActionHost) ----
    bool RunCountdown(int seconds, const std::string& text) override;
    void ExitOrShutdown(bool shutdown) override;
    // Replaces the countdown dialog (tests).
    void SetCountdownRunner(std::function<bool(int, const std::string&)> runner);
    // The system power interface (else the installed one).
    void SetSystemPower(QXSystemPower* power) { m_power = power; }

    // ---- skin ----
    CQXSkinMan& GetSkinMan() { return m_skinMan; }
    // Fills the skin manager from the options (the built-in colours of
    // SkinType, or with SkinType 0 the skin file) and has the frame (the
    // main frame window when null) re-apply it. A skin file that cannot be
    // read leaves the defaults, with a message. 1.
    int ApplySkin(CQXMainFrame* frame = nullptr);
    // SkinFile below the program folder (an absolute name as it stands).
    static std::string GetSkinFilePath();

    // ---- first start, timers ----
    void RunFirstStart();
    // ---- language (CQXAppLanguage.cpp) ----
    // Closes the language file, opens the one the options choose and has
    // the window take its texts (WM_QX_LANGUAGE_CHANGED). 1.
    int ReloadLanguage();
    // A language file of the language folder, or "" for English: stored
    // in the options and applied.
    void ChooseLanguage(const std::string& file);
    // The first start's language dialog (never in an unattended run); OK
    // stores and applies the choice.
    void RunFirstStartLanguageChoice();
    // Replaces the dialog (tests): gets the options' values, true for OK.
    void SetLanguageChooser(std::function<bool(int& useLngFile, std::string& lngFile)> chooser)
    {
        m_languageChooser = std::move(chooser);
    }
    void StartAutoSaveTimer();
    void StopAutoSaveTimer();

    // ---- folders ----
    // $XDG_DATA_HOME (or ~/.local/share) + "/_qx_pro/", made (mode 0700) when missing.
    std::string GetAppDataDir();
    std::string GetErrorPagesDir();
    std::string GetProjectListPath();
    void DeleteErrorPageFiles();

    CQXDocTemplate& GetDocTemplate() { return m_template; }
    CQXMainFrame* GetMainFrameWindow() const { return m_template.GetFrame(); }
    int ExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }
    // Log text of the run (stderr and, with a project, its log).
    void LogLine(const std::string& text);

private:
    void CloseMainWindow();
    int ExitStatusOfRun() const;

    bool m_startupComplete = false;
    QXDesktopPlacement m_desktop;
    QXScreenMetrics m_screen;
    bool m_screenSet = false;
    QXMruLists m_mru;
    std::vector<std::string> m_cmdNotes;
    std::string m_profilePath;
    std::string m_secretsPath;
    QXIniProfile m_profile;        // as read; unknown sections survive a save
    QXIniProfile m_secrets;
    bool m_profileReadable = true;
    bool m_autoSaveTimerOn = false;
    int m_exitCode = QX_EXIT_OK;
    bool m_stopSignalled = false;
    bool m_attendedOffScreen = false;
    bool m_exitDecided = false;
    std::function<bool(int, const std::string&)> m_countdown;
    QXSystemPower* m_power = nullptr;
    std::unique_ptr<QXQtUiPrompts> m_prompts;
    std::unique_ptr<QXQtConvertLinksUi> m_convertUi;
    std::unique_ptr<QXQtExportUi> m_exportUi;
    std::unique_ptr<QXSystemPower> m_ownPower;
    int m_exitWaits = 0;
    CQXSchedule m_schedule;
    CQXSkinMan m_skinMan;
    CQXDocTemplate m_template;
    std::function<bool(int&, std::string&)> m_languageChooser;
};

// The one application object, or null.
CQXApp* GetApp();
// The application's skin manager, or null without an application.
CQXSkinMan* GetSkinMan();
std::string GetAppDataDir();
std::string GetErrorPagesDir();
std::string GetProjectListPath();
bool IsCefAvailable();
