// The main frame's welcome page, help, tips, browser choice and update check.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "app/QXAppUpdateHost.h"
#include "ui/QXCommandIds.h"
#include "app/QXHelpPages.h"
#include "app/QXTipOfTheDay.h"
#include "app/QXWelcomePages.h"
#include "browser/CBrowserView.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/QXDialogHelp.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"
#include "platform/UiPrompts.h"

#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

namespace {

// Compares the Qt platform plugin name, so it is true for every plugin except "offscreen" and
// "minimal". OnStartupPages and OnUpdateCheckTimer ask it before they show anything that needs a
// user.
bool OnScreen()
{
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

// Browser choice commands 32894 to 32899 and the BrowserID each stands for.
struct BrowserChoice { int id; int browser; const char* text; };
// The first two rows are crossed: 32894 stores 1 and 32895 stores 0. From 32896 on, the BrowserID
// is the command id less 32894, so 32898 gives 4. RegisterHelpCommands relies on ids below 2
// needing no executable path.
constexpr BrowserChoice kBrowserChoices[] = {
    {32894, 1, "in Quarrydex browser"}, {32895, 0, "default web browser"},
    {32896, 2, "Internet Explorer"},    {32897, 3, "Firefox"},
    {32898, 4, "Chrome"},               {32899, 5, "Safari"},
};

} // namespace

void CQXMainFrame::RegisterHelpCommands()
{
    // The Help button and F1 of every dialog.
    QXDialogHelp::SetHandler([](int topic, QWidget* parent) {
        QXHelpPages::ShowHelpTopic(topic, QXHelpPages::kKindTopic, parent);
    });
    AddCmd(ID_QX_HELP_FINDER, tr("Help &Topics\tF1"), [this] {
        QXHelpPages::ShowHelpTopic(0, QXHelpPages::kKindContents, this);
    }, QXCommandRegistry::NoRule());
    AddCmd(ID_QX_TIP_OF_DAY, tr("Tip of the day..."), [this] {
        QXTipOfTheDay::ShowTipsAtStartup(false, this);
    }, [](QXCmdUI& ui) { ui.Enable(!GetCmdLineDownload()); });
    AddCmd(ID_QX_CHECK_VERSION, tr("Check for new version"), [this] {
        bool found = false;
        QXAppUpdateHost::CheckForUpdate(false, &found, this);
    }, QXCommandRegistry::NoRule());
    AddCmd(ID_QX_BROWSER_HOME, tr("Home"), [this] { ShowWelcomePage(false); },
           QXCommandRegistry::NoRule());
    AddCmd(ID_QX_APP_ABOUT, tr("&About ..."), [this] {
        CAboutDlg dlg(this);
        dlg.exec();
    }, QXCommandRegistry::NoRule());
    for (const BrowserChoice& c : kBrowserChoices) {
        // Looked up once, at registration, and captured by value, so a browser installed later
        // stays greyed until the commands are registered again. Ids 0 and 1 skip the lookup and
        // always count as installed.
        const bool installed = c.browser < 2 || !GetBrowserExePath(c.browser).empty();
        // The choice is stored, then the copy is shown in that browser.
        AddCmd(c.id, tr(c.text), [this, c] {
            SetBrowserId(c.browser);
            if (c.browser == QX_BROWSER_SYSTEM_DEFAULT)
                FindDefaultBrowser(std::string());
            else if (c.browser != QX_BROWSER_EMBEDDED)
                SetBrowserExePathById(c.browser);
            OnBrowseFiles();
        }, [this, c, installed](QXCmdUI& ui) {
            // The check mark follows the stored BrowserID, not the last click, and the ids in the
            // table differ, so at most one row is checked.
            ui.Enable(installed && IsProjectAvailable());
            ui.SetCheck(GetBrowserId() == c.browser);
        });
    }
}

// Pages are written and their path is set before anything navigates. The work above the OnScreen
// test also runs without a display; only the page and the tip are left out.
void CQXMainFrame::OnStartupPages()
{
    CQXApp* app = GetApp();
    if (!app)
        return;
    const std::string appData = app->GetAppDataDir();
    // The provider outlives this call, so it holds its own copy of appData. It asks for the
    // current document each time, so the project folder is listed only while a project is open and
    // follows a change of project.
    QXExternalBrowser::SetLocalRootsProvider([appData] {
        std::vector<std::string> roots{appData};
        if (CQXDoc* doc = GetCurrentDoc(); doc && doc->IsProjectOpen())
            roots.push_back(doc->GetCurrentFolder());
        return roots;
    });
    const int browser = GetBrowserId();
    // Only ids from 2 up have an executable of their own, so the path is set again here from the
    // stored id.
    if (browser >= 2)
        SetBrowserExePathById(browser);
    QXWelcomePages::WriteWelcomePages(appData);
    CBrowserView* view = m_view->GetBrowserView();
    view->SetWelcomePage(QString::fromStdString(QXWelcomePages::GetWelcomePagePath(appData)));
    // UniqueConnection keeps a second run from connecting twice, which would run a welcome command
    // twice for one click.
    connect(view, &CBrowserView::WelcomeCommand, this, &CQXMainFrame::OnWelcomeCommand,
            Qt::UniqueConnection);
    if (!OnScreen())
        return;   // nobody would see them
    ShowWelcomePage(true);
    // A zero timer delays the tip until the event loop runs, after this method has returned. With
    // the frame as context, Qt drops the call if the frame is destroyed first.
    QTimer::singleShot(0, this, [this] { QXTipOfTheDay::ShowTipsAtStartup(true, this); });
}

// The result 1 does not prove that a page was shown: with honour set and the option off, it
// returns 1 without navigating. It returns 0 only when the application or the view is absent.
int CQXMainFrame::ShowWelcomePage(bool honour)
{
    if (honour && !GetOptShowWelcome())
        return 1;
    CQXApp* app = GetApp();
    if (!app || !m_view)
        return 0;
    CBrowserView* view = m_view->GetBrowserView();
    // Fills in the path when OnStartupPages has not set it yet.
    if (view->WelcomePage().isEmpty())
        view->SetWelcomePage(QString::fromStdString(QXWelcomePages::GetWelcomePagePath(app->GetAppDataDir())));
    view->Navigate(QUrl::fromLocalFile(view->WelcomePage()));
    return 1;
}

void CQXMainFrame::OnWelcomeCommand(const QString& anchor)
{
    int id = 0;
    if (anchor == QLatin1String("qx_create"))
        id = ID_QX_FILE_NEW;
    else if (anchor == QLatin1String("qx_download"))
        id = ID_QX_START_DOWNLOAD;
    else if (anchor == QLatin1String("qx_browse"))
        id = ID_QX_BROWSE_FILES;
    if (!id)
        return;
    // Back to the page itself, so the same link works again.
    ShowWelcomePage(false);
    // The enabled state is refreshed first, since it may date from before the last change. A link
    // then obeys the same rule as its command and does nothing while that is disabled or has no
    // action.
    m_commands.Update(id);
    if (QAction* a = m_commands.Action(id); a && a->isEnabled())
        m_commands.Execute(id);
}

void CQXMainFrame::OnUpdateCheckTimer()
{
    // Nobody could answer its dialog off screen or in an unattended run.
    CQXApp* app = GetApp();
    // Any one of these conditions ends the checks by stopping the timer; otherwise the timer is
    // left as it is.
    if (!OnScreen() || !app || app->IsUnattended()) {
        StopFrameTimer(QX_TIMER_UPDATE_CHECK);
        return;
    }
    QXAppUpdateHost::CheckForUpdate(true, nullptr, this);
}
