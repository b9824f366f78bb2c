#pragma once
// The main window. It is the frame channel of the core: WM_QX_ messages
// arrive as Qt events (posted) or direct calls (sent; from another thread a
// blocking queued call that this thread serves) and are handled here on the
// user-interface thread. It holds the menu bar, the standard toolbar, the
// status bar, the three docking panes, the tray icon and the one command
// table (CQXMainFrameCommands.cpp) that routes commands by active pane.
#include "app/QXCommandRegistry.h"
#include "platform/FrameChannel.h"
#include "views/CQXToolBar.h"

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQXTabbedView;
class CQXProjectsPanel;
class CQXContentsPanel;
class CQXLogPanel;
class CQXPane;
class CQXRibbonBar;
class CQXDoc;
class QLabel;
class QMenu;
class QXToolbarLayout;
class QXTrayIcon;
struct QXOptionsServices;

class CQXMainFrame : public QMainWindow, public QXFrameChannel {
    Q_OBJECT
public:
    CQXMainFrame();
    ~CQXMainFrame() override;

    using QXFrameChannel::Post;
    using QXFrameChannel::Send;
    bool Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
              std::unique_ptr<QXFramePayload> payload) override;
    std::intptr_t Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                       const QXFramePayload* payload) override;
    // Off screen nobody sees the connection rows, unless the window is
    // watched there (tests, captures): SetShowsConnectionRows(true).
    bool ShowsConnectionRows() const override;
    void SetShowsConnectionRows(bool shows) { m_rowsWatched.store(shows); }

    CQXTabbedView* GetTabbedView() const { return m_view; }
    CQXProjectsPanel* GetProjectsPanel() const { return m_projects; }
    CQXContentsPanel* GetContentsPanel() const { return m_contents; }
    CQXLogPanel* GetLogPanel() const { return m_log; }
    CQXToolBar* GetToolBar() const { return m_toolBar; }
    // The ribbon (UseRibbonUI on at creation), else null.
    CQXRibbonBar* GetRibbon() const { return m_ribbon; }
    QXCommandRegistry& Commands() { return m_commands; }
    QXTrayIcon* GetTrayIcon() const { return m_tray.get(); }

    // Status pane 65505; false when the status bar cannot take it.
    bool SetStatusText(const QString& text);
    QString GetStatusText() const;
    void ShowDownloadStatus();

    // 1 Projects, 2 Contents, 3 Log File, 0 none.
    int GetActivePane() const;
    bool SetActivePane(int pane);
    void ActivateContentsPane();
    bool IsProjectAvailable() const;

    // One-time opening step (from the view's first update).
    void OnViewInitialUpdate();
    // The contents tree of an opened project is filled: start-up actions.
    int OnTreeFilled();
    void OnDropFiles(const QString& path);

    // Project commands.
    void OnStartDownload();
    void StartDownloadMode(int type);
    // Offered and suggested download types, for the Download Type menu.
    void RefreshDownloadTypes();
    void OnConvertLinks();
    // Print Web Site (the tree's root) / Print All Files in Folder (the
    // selected node); the print thread's document then goes to OnPrintReady.
    void OnPrintPages(bool wholeSite);
    int OnPrintReady(const std::string& document);
    void DownloadBranch(const std::string& url);
    // Tools: the Schedule dialog.
    void OnSchedule();
    // New projects and their settings (CQXMainFrameProject.cpp).
    // Runs the new-project wizard on a copy of the new project's settings;
    // 1 after Finish.
    int RunNewProjectWizard();
    // The Project Settings dialog on a copy of the settings at a page (0-4),
    // applied under the document locks after OK; true after OK.
    bool OnProjectSettings(int page, bool newProject = false);
    // Program Options on the live options, applied after OK; true after OK
    // (CQXMainFrameOptions.cpp). The services the options dialogs get.
    bool OnProgramOptions();
    QXOptionsServices MakeOptionsServices();
    // The contents tree takes the options' font (the system's font while
    // the built-in face name stands).
    void ApplyTreeFont();
    // Paste in the Projects pane: copied project files become numbered
    // copies that open; text becomes a project of its lines' addresses.
    void PasteIntoProjects();
    bool CanPasteIntoProjects() const;
    // True when the clipboard holds the Projects tree's own block.
    static bool ProjectsBlockOnClipboard();
    // A command by id, as a menu choice would run it (false: unknown id).
    bool OnCommand(int id);
    // Runs every update rule (menu opening, idle tick).
    void UpdateCommands();

    // Tray icon: shown with the option UseTray where a tray exists.
    bool ShowTrayIcon(bool show);
    // From any thread; the icon is changed on the user-interface thread.
    void AnimateTrayIcon(bool reset);
    int GetTrayIconPhase() const { return m_trayPhase.load(); }

    // Theme of the frame (SkinType, SkinStyle, UseRibbonUI).
    void ApplyVisualTheme(int type, int style, int ribbon);
    void SelectVisualManager();
    // The skin manager's values to the bars, panes, trees and views
    // (CQXMainFrameSkin.cpp). True.
    bool ReapplySkin();
    // The action's disabled pictures embossed in the menus' colours.
    static void EmbossCommandIcon(QAction* a);
    // Switches to a skin file of the program folder (SkinType 0).
    void ApplySkinFile(const std::string& fileName);
    // Bars, panes and view (not the dialogs) enabled or disabled.
    void SetWorkAreaEnabled(bool enabled);
    void SetBrowserMaximized(bool maximize);

    // Ribbon (CQXMainFrameRibbon.cpp): builds it, or rebuilds it with the
    // texts of the moment when create is false; false without a ribbon.
    bool CreateRibbon(bool create);
    // The Language button's menu from the language list.
    void FillLanguageMenu();
    // The Download tab's edits from the open project's settings; false
    // without a ribbon or a document.
    bool RefreshDownloadRibbon();
    // Lists the languages for the Language menu: display names and files
    // (the built-in language first, with an empty file).
    using LanguageLister = std::function<void(std::vector<std::string>& names,
                                              std::vector<std::string>& files)>;
    void SetLanguageLister(LanguageLister lister) { m_languageLister = std::move(lister); }

    // Main frame timers (QX_TIMER_* ids); the auto-save period comes from
    // the options.
    void StartFrameTimer(int id, int ms);
    void StopFrameTimer(int id);
    bool IsFrameTimerRunning(int id) const;

    // Handles one message on the user-interface thread.
    std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                const QXFramePayload* payload);

    // Last project state reported (WM_QX_PROJECT_STATUS), 0 before any.
    int GetLastProjectState() const { return m_lastProjectState; }
    int GetRunsEnded() const { return m_runsEnded; }
    // A link conversion started by this window is still running.
    bool IsConversionActive() const { return m_conversionActive.load(); }
    void SetConversionActive(bool on) { m_conversionActive.store(on); }
    // Waits, serving events, until no run or conversion thread is left or
    // timeoutMs has passed; true when none is left.
    bool WaitForRunsToEnd(int timeoutMs);
    // Maker's address of the status-bar link (a setting; http or https only).
    static QString MakerUrl();
    static bool IsWebAddress(const QString& url);
    // Opens an address in the external browser when it is http(s).
    static bool OpenExternalUrl(const QString& url);
    // Texts of the active language on menus, panes, tabs and open dialogs
    // (CQXMainFrameLanguage.cpp); then QXLanguageHub tells the rest.
    void RetranslateUi();
    void UpdatePaneCaptions();
    // Language commands 32920 upwards named after the languages found.
    void RefreshLanguageCommands();

    // Welcome page, help, tips and the update check (CQXMainFrameHelp.cpp).
    // Writes the welcome pages and, on a screen, shows the welcome page and
    // the start-up tip.
    void OnStartupPages();
    // honour: only when ShowWelcome is on. 1, or 0 without a browser view.
    int ShowWelcomePage(bool honour);
    void OnWelcomeCommand(const QString& anchor);
    void OnUpdateCheckTimer();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction steps (CQXMainFrameBars.cpp).
    void CreateMenuBar();
    void CreateToolBar();
    // The standard toolbar's buttons from a layout.
    void FillToolBar(const QXToolbarLayout& layout);
    // View > Customize: the toolbar's buttons, kept in the profile.
    void OnCustomizeToolBar();
    std::vector<int> ToolBarCommands() const;
    void CreateStatusBar();
    void UpdateStatusLink();
    void CreatePanes();
    QMenu* AddMenu(QMenu* parent, const QString& title);
    void AddItems(QMenu* menu, std::initializer_list<int> ids);
    void FillRecentFilesMenu();
    void FillTrayMenu();
    // One command per skin file of the program folder, below the themes.
    void AddSkinItems(QMenu* theme);

    // The command table (CQXMainFrameCommands.cpp).
    void RegisterCommands();
    void RegisterProjectCommands();
    void RegisterPaneCommands();
    void RegisterViewCommands();
    void RegisterToolCommands();
    void RegisterBrowserCommands();   // CQXMainFrameBrowser.cpp
    void RegisterLanguageCommands();  // CQXMainFrameLanguage.cpp
    void RegisterRibbonCommands();    // CQXMainFrameRibbon.cpp
    void OnRibbonEdit(int id);
    void RegisterHelpCommands();      // CQXMainFrameHelp.cpp
    void OnBrowseFiles();
    void OnPageSetup();
    void OpenTreeTarget(const std::string& target);   // CQXMainFrameBrowser.cpp
    void AddCmd(int id, const QString& text, QXCommandRegistry::Handler h,
                QXCommandRegistry::Rule r);
    CQXPane* ActivePane() const;
    void RouteToPane(int id, bool contentsAlways);
    void PaneRule(QXCmdUI& ui, int id);
    void OnDeleteProject();
    void OnPaneToggle(int pane);
    void OnFrameTimer(int id);
    void OnIdleTick();

    QXCommandRegistry m_commands;
    CQXTabbedView* m_view;
    std::atomic<bool> m_rowsWatched{false};
    CQXProjectsPanel* m_projects = nullptr;
    CQXContentsPanel* m_contents = nullptr;
    CQXLogPanel* m_log = nullptr;
    CQXToolBar* m_toolBar = nullptr;
    QImage m_toolBarPattern;   // the skin's toolbar picture, painted by m_toolBar
    CQXRibbonBar* m_ribbon = nullptr;
    LanguageLister m_languageLister;
    QLabel* m_statusText = nullptr;
    QLabel* m_statusLink = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_trayMenu = nullptr;
    std::unique_ptr<QXTrayIcon> m_tray;
    std::atomic<int> m_trayPhase{0};
    QTimer m_idleTick;
    int m_idleTicks = 0;
    std::map<int, QTimer*> m_timers;
    bool m_openingStepPending = true;
    bool m_firstTreeFill = true;
    int m_lastProjectState = 0;
    std::string m_downloadStatus;   // the engine's last status text, in English
    QString m_downloadStatusShown;  // and as the status bar shows it
    int m_runsEnded = 0;
    int m_availableTypes = 0;
    int m_suggestedType = 0;
    std::atomic<bool> m_conversionActive{false};
    bool m_closing = false;
    bool m_echoLog = false;   // stdout shows the log of this run only
    std::vector<std::string> m_languageFiles;   // of commands 32920 upwards
};
