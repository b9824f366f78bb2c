// The New Version and Tip of the Day dialogs, the update check through the
// program against a local HTTPS server, the welcome pages, help pages and the
// Help menu's commands.
#include "app/AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/QXAppUpdateHost.h"
#include "ui/QXCommandIds.h"
#include "app/QXHelpPages.h"
#include "app/QXTipOfTheDay.h"
#include "app/QXWelcomePages.h"
#include "browser/QXBrowserAddress.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CQXLinkWnd.h"
#include "dialogs/CQXNewVersionDlg.h"
#include "dialogs/CQXTipDlg.h"
#include "engine/QXHttpsFetch.h"
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "support/HttpsServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace qxtest;

namespace {

// Runs act on the first visible top-level T once it shows (polling the event loop).
template <class T> QPointer<QTimer> WhenShown(std::function<void(T*)> act, int* seen = nullptr)
{
    // The timer has no parent and deletes itself after it has fired. The returned QPointer then
    // becomes null, so a caller may delete its data() whether or not the window ever came.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Arm this before the call that opens the window: a modal exec() blocks the caller, but its
    // own event loop still delivers these timeouts.
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                // Stopped before act runs, because act may spin the event loop and a second
                // timeout would answer the same window again. deleteLater keeps the timer, and
                // with it this lambda and its captures, alive until the handler has returned.
                timer->stop();
                timer->deleteLater();
                if (seen)
                    ++*seen;
                act(d);
                return;
            }
    });
    timer->start();
    return timer;
}

QPushButton* Button(QWidget* dlg, const char* name)
{
    // Gives null when no button has that object name. The callers use the result directly, so the
    // names must match the dialogs' controls.
    return dlg->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

TEST(NewVersionDialog, ShowsVersionAndFeaturesOnLinesAndAnswers)
{
    // In the source text "\\n" is two characters, a backslash and an n; that pair becomes a real
    // line break.
    EXPECT_EQ(CQXNewVersionDlg::FeaturesForDisplay("one\\ntwo\\n"), "one\ntwo\n");
    // A backslash not followed by n stays, also as the last character, where there is nothing left
    // to look at.
    EXPECT_EQ(CQXNewVersionDlg::FeaturesForDisplay("a\\b\\"), "a\\b\\");
    for (const char* button : {"ctl_1", "ctl_2"}) {
        CQXNewVersionDlg dlg;
        dlg.SetVersionInfo("7.5", "Faster\\nSafer");
        EXPECT_EQ(dlg.VersionEdit()->text(), "7.5");
        EXPECT_TRUE(dlg.VersionEdit()->isReadOnly());
        EXPECT_EQ(dlg.FeaturesEdit()->toPlainText(), "Faster\nSafer");
        // Two blocks show that the text edit received a true line break and not the two
        // characters.
        EXPECT_EQ(dlg.FeaturesEdit()->document()->blockCount(), 2);
        // Armed before exec(), which does not return until one of the buttons ends the dialog:
        // ctl_1 accepts, ctl_2 rejects.
        WhenShown<CQXNewVersionDlg>([button](CQXNewVersionDlg* d) { Button(d, button)->click(); });
        EXPECT_EQ(dlg.exec(), std::string(button) == "ctl_1" ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(TipDialog, WrapsAndStoresSwitchOnlyOnClose)
{
    const std::vector<std::string> tips = QXTipOfTheDay::LoadTips();
    ASSERT_EQ(tips.size(), 41u);
    EXPECT_EQ(tips[31], "Use 'Ctrl+L' to select or unselect files for the next download.");
    {
        // Starting at 39 of the indexes 0 to 40, ctl_1441 steps forward to 40 and then wraps to 0;
        // ctl_1442 steps back from 0 to 40.
        CQXTipDlg dlg(tips, 39);
        EXPECT_EQ(dlg.TipLabel()->text().toStdString(), tips[39]);
        Button(&dlg, "ctl_1441")->click();
        EXPECT_EQ(dlg.TipLabel()->text().toStdString(), tips[40]);
        Button(&dlg, "ctl_1441")->click();
        EXPECT_EQ(dlg.TipLabel()->text().toStdString(), tips[0]);
        Button(&dlg, "ctl_1442")->click();
        EXPECT_EQ(dlg.TipLabel()->text().toStdString(), tips[40]);
    }
    struct Case { bool close; int expect; };
    // Both runs start with the switch on and untick the box. Leaving by ctl_1 stores 0, while
    // leaving by Escape keeps the 1 that was set before.
    for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
        CQXTipDlg dlg(tips, 0);
        // Set after construction and still found ticked in the open dialog, so the box takes its
        // state from this field no earlier than when the dialog opens.
        dlg.m_showAtStartup = 1;
        WhenShown<CQXTipDlg>([c](CQXTipDlg* d) {
            EXPECT_TRUE(d->StartupBox()->isChecked());
            d->StartupBox()->setChecked(false);
            if (c.close)
                Button(d, "ctl_1")->click();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        dlg.exec();
        EXPECT_EQ(dlg.m_showAtStartup, c.expect) << c.close;
    }
}

TEST(TipDialog, OpenerFollowsShowTipsAndDownloadSwitch)
{
    QXProgramOptions o;
    o.ShowTips = 0;
    QXScopedProgramOptions scoped(o);
    SetCommandLineFlags({});
    // With ShowTips at 0 the call with true shows nothing, while the call with false below opens
    // the dialog all the same.
    EXPECT_FALSE(QXTipOfTheDay::ShowTipsAtStartup(true, nullptr));
    int seen = 0;
    WhenShown<CQXTipDlg>([](CQXTipDlg* d) {
        d->StartupBox()->setChecked(true);
        Button(d, "ctl_1")->click();
    }, &seen);
    EXPECT_TRUE(QXTipOfTheDay::ShowTipsAtStartup(false, nullptr));
    EXPECT_EQ(seen, 1);
    // The box was ticked and the dialog left by its button, so the option has gone from 0 to 1.
    EXPECT_EQ(GetOptShowTips(), 1);
    // ShowTips is 1 by now and the argument is false, so only the download flag can account for
    // the refusal that follows.
    QXCommandLineFlags d;
    d.download = true;
    SetCommandLineFlags(d);
    EXPECT_FALSE(QXTipOfTheDay::ShowTipsAtStartup(false, nullptr));
    // The flags are process-wide; left set, they would keep tips from showing in later tests.
    SetCommandLineFlags({});
}

TEST(WelcomePages, CommandLinksOnlyFromTheWelcomePage)
{
    const QString page = QStringLiteral("/d/_QXwelcome/welcome_pro.htm");
    const QUrl home = QUrl::fromLocalFile(page);
    QUrl create = home;
    create.setFragment(QStringLiteral("qx_create"));
    QUrl other = QUrl::fromLocalFile(QStringLiteral("/d/copy/index.html"));
    other.setFragment(QStringLiteral("qx_create"));
    // The arguments are the address being left, the address asked for and the path of the welcome
    // page. This call meets the conditions; the ones after it each break one of them.
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(home, create, page), "qx_create");
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(QUrl("https://evil.example/"), create, page), "");
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(other, create, page), "");
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(home, other, page), "");
    // The address being left already carries the fragment here, which is enough to get no command
    // out of it.
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(create, create, page), "");
    QUrl unknown = home;
    unknown.setFragment(QStringLiteral("qx_delete_everything"));
    // The right page is not sufficient: the fragment must also be one of the known commands.
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(home, unknown, page), "");
    EXPECT_EQ(QXBrowserAddress::WelcomeCommandAnchor(home, create, QString()), "");
}

TEST(WelcomePages, BlocksReplacedFromStrings)
{
    // Both occurrences of the same block are replaced, and the tags go together with the text
    // between them.
    EXPECT_EQ(QXWelcomePages::ReplaceBlocks("<QX_REPLACE_1>x</QX_REPLACE_1>|<QX_REPLACE_1>x</QX_REPLACE_1>"),
              "Create project|Create project");
    // One tag missing: the block stays as it is.
    EXPECT_EQ(QXWelcomePages::ReplaceBlocks("<QX_REPLACE_3>x"), "<QX_REPLACE_3>x");
    // Only one string is translated, so the page must mix it with the built-in English for the
    // others, such as "Download website".
    InstallLanguageString(63001, "Erstellen Sie ein Projekt.");
    TempDir dir;
    ASSERT_TRUE(QXWelcomePages::WriteWelcomePages(dir.str()));
    // The strings are read while the pages are written, so they can be cleared before the file is
    // checked; later tests then get the built-in texts again.
    ClearLanguageStrings();
    const std::string html = ReadFile(QXWelcomePages::GetWelcomePagePath(dir.str()));
    EXPECT_NE(html.find("Erstellen Sie ein Projekt."), std::string::npos);
    EXPECT_NE(html.find("Download website"), std::string::npos);
    EXPECT_NE(html.find("CHARSET=utf-8"), std::string::npos);
    EXPECT_EQ(html.find("QX_REPLACE"), std::string::npos);
    for (const char* anchor : {"#qx_create", "#qx_download", "#qx_browse"})
        EXPECT_NE(html.find(anchor), std::string::npos) << anchor;
    // The page carries its pictures inline as data addresses and must not refer to the icon by
    // file name, although the icon files are written beside it as well.
    EXPECT_EQ(html.find("\"icon_create.png\""), std::string::npos);
    EXPECT_NE(html.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
    // A PNG file begins with one non-text byte followed by the letters PNG, hence the three
    // characters from offset 1.
    for (const char* icon : {"icon_browse.png", "icon_create.png", "icon_download.png"})
        EXPECT_EQ(ReadFile(dir.path() / "_QXwelcome" / icon).substr(1, 3), "PNG") << icon;
}

TEST(HelpPages, EveryTopicHasItsPageAndAnchor)
{
    TempDir dir;
    ASSERT_TRUE(QXHelpPages::WriteHelpPages(dir.str()));
    const std::string index = QXHelpPages::GetHelpFilePath(dir.str());
    for (int id : {0x30000, 0x30001, 0x30007, 0x30100, 0x30101, 0x30109, 0x30120, 0x30121, 0x30200,
                   0x30220, 0x30240, 0x30260, 0x30280, 0x30290, 0x30291, 0x30300, 0x30400, 0x30500}) {
        // A topic is a page path with an optional anchor, as in
        // "html/program_options_dlg.htm#hid_dlg_programoptions_page2_1". The part before '#' must
        // exist as a file and the part after it as an id in that file. Without '#', substr(0,
        // npos) takes the whole path.
        const std::string page = QXHelpPages::TopicPage(id);
        const size_t hash = page.find('#');
        const std::string html = ReadFile(dir.str() + "/_QXhelp/" + page.substr(0, hash));
        ASSERT_FALSE(html.empty()) << page;
        if (hash != std::string::npos) {
            EXPECT_NE(html.find("id=\"" + page.substr(hash + 1) + "\""), std::string::npos) << page;
        }
    }
    // An unknown topic gives a null pointer, so a result that may be unknown must be tested before
    // it is put into a std::string.
    EXPECT_EQ(QXHelpPages::TopicPage(0x12345), nullptr);
    const std::string base = "file://" + dir.str() + "/_QXhelp/";
    EXPECT_EQ(QXHelpPages::TopicAddress(index, 0x30002, QXHelpPages::kKindTopic),
              base + "html/program_options_dlg.htm#hid_dlg_programoptions_page2_1");
    // The contents kind leads to the index even for a known topic, and the next line shows an
    // unknown topic ending there too.
    EXPECT_EQ(QXHelpPages::TopicAddress(index, 0x30002, QXHelpPages::kKindContents), base + "index.htm");
    EXPECT_EQ(QXHelpPages::TopicAddress(index, 0x99, QXHelpPages::kKindTopic), base + "index.htm");
}

// The program started on its own profile and data folder (off screen: no
// start-up tip or welcome page is shown, but the pages are written).
class UpdateHelpApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        SetCommandLineFlags({});
        // Installed before the program starts, so that no real browser is launched. Each launch is
        // recorded as the program, a space and the first argument only; returning true reports
        // success.
        QXExternalBrowser::SetLauncher([this](const std::string& p, const std::vector<std::string>& a) {
            launches.push_back(p + " " + (a.empty() ? std::string() : a[0]));
            return true;
        });
        SetBrowserProgramPath("/usr/bin/xdg-open");
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->GetMainFrameWindow();
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        // The launcher captured this fixture, so it must be removed before the fixture goes away.
        QXExternalBrowser::SetLauncher(nullptr);
        QXHttpsFetch::SetTrustedCaFile("");
        SetBrowserProgramPath("");
        ResetProgramOptions();
    }
    // Check for new version as the Help menu runs it; the message box, if
    // any, is answered and its text returned.
    std::string CheckCommand(bool acceptOffer, std::string* offered = nullptr)
    {
        // Filled by the message box's handler while Execute is running; it stays empty when no box
        // appears.
        std::string box;
        // Which window the check ends in is not known beforehand, so a watcher is armed for each.
        // Both must be ready before Execute, which returns only after the modal window was
        // answered.
        QPointer<QTimer> a = WhenShown<QMessageBox>([&box](QMessageBox* m) {
            box = m->text().toStdString();
            m->accept();
        });
        QPointer<QTimer> b = WhenShown<CQXNewVersionDlg>([acceptOffer, offered](CQXNewVersionDlg* d) {
            if (offered)
                *offered = d->VersionEdit()->text().toStdString() + "|" +
                           d->FeaturesEdit()->toPlainText().toStdString();
            Button(d, acceptOffer ? "ctl_1" : "ctl_2")->click();
        });
        frame->Commands().Execute(ID_QX_CHECK_VERSION);
        // The watcher whose window never came is still polling. Left alive it would answer a
        // window of a later check and write through references to locals of this call.
        delete a.data();
        delete b.data();
        return box;
    }

    TempDir dir;
    QXRecordingSystemPower power;
    std::vector<std::string> launches;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

TEST_F(UpdateHelpApp, HelpMenuCommandsAreWired)
{
    for (int id : {ID_QX_HELP_FINDER, ID_QX_TIP_OF_DAY, ID_QX_CHECK_VERSION, ID_QX_BROWSER_HOME}) {
        frame->Commands().Update(id);
        EXPECT_TRUE(frame->Commands().Action(id)->isEnabled()) << id;
    }
    frame->Commands().Execute(ID_QX_HELP_FINDER);
    ASSERT_EQ(launches.size(), 1u);
    // The recorded entry is the browser program set in SetUp, a space and the file address of the
    // index page.
    EXPECT_EQ(launches[0], "/usr/bin/xdg-open file://" + app->GetAppDataDir() + "_QXhelp/index.htm");
    EXPECT_TRUE(FileExists(app->GetAppDataDir() + "_QXhelp/html/connection_wizard.htm"));
    EXPECT_TRUE(FileExists(QXWelcomePages::GetWelcomePagePath(app->GetAppDataDir())));
    // The about box's web link opens the maker's site.
    QPointer<QTimer> about = WhenShown<CAboutDlg>([](CAboutDlg* d) {
        QTest::mouseClick(d->SiteLink(), Qt::LeftButton);
        d->accept();
    });
    frame->Commands().Execute(ID_QX_APP_ABOUT);
    delete about.data();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1], "/usr/bin/xdg-open https://www.brindlecove.example/");
    // Browser choice: it shows the copy, so it waits for a project.
    frame->Commands().Execute(32894);
    // The command ran without a project, so the chosen browser is still the unset -1.
    EXPECT_EQ(GetBrowserId(), -1);
    // An unset state counts as enabled here, so the check passes only if the command is explicitly
    // disabled.
    EXPECT_FALSE(frame->Commands().Query(32894).enabled.value_or(true));
}

TEST_F(UpdateHelpApp, CheckForNewVersionEndToEnd)
{
    TempDir root;
    WriteFile(root.path() / "new" / "qx_pro_version.xml", "");
    std::filesystem::create_directories(root.path() / "new");
    std::filesystem::create_directories(root.path() / "same");
    std::filesystem::create_directories(root.path() / "bad");
    // The features hold a backslash and an n, not a line break; the conversion is left to the
    // dialog, which is why the offer is read back with a real one.
    WriteFile(root.path() / "new" / "qx_pro_version.xml",
              "<product version=\"7.3\"><features>Faster\\nSafer</features>"
              "<download url=\"https://www.brindlecove.example/get\"/></product>");
    WriteFile(root.path() / "same" / "qx_pro_version.xml", "<product version=\"7.0\"/>");
    WriteFile(root.path() / "bad" / "qx_pro_version.xml", "<<not xml");
    HttpsServer server(root.str());
    ASSERT_TRUE(server.ok()) << server.error();
    // The server's certificate comes from its own authority, so that must be trusted before the
    // first check connects.
    QXHttpsFetch::SetTrustedCaFile(server.CaFile());
    const std::string latest = "You are running the latest program version.";

    // Changes a copy of the current options and installs it, keeping the rest. VersionUpdated goes
    // back to 0 each time so that a later value above 0 can only come from the check that follows.
    auto setBase = [](const std::string& base) {
        QXProgramOptions o = GetProgramOptions();
        o.UpdateUrl = base;
        o.ConnType = 0;
        o.VersionUpdated = 0;
        InstallProgramOptions(o);
    };
    // Found, declined: nothing opens, VersionUpdated stays.
    setBase(server.Url("/new/"));
    std::string offered;
    EXPECT_EQ(CheckCommand(false, &offered), "");
    EXPECT_EQ(offered, "7.3|Faster\nSafer");
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(GetOptVersionUpdated(), 0);
    // Found, accepted: the page opens in the browser.
    EXPECT_EQ(CheckCommand(true), "");
    // The declined offer opened nothing, so the list holds exactly the one launch from this
    // accepted offer.
    EXPECT_EQ(launches, std::vector<std::string>{"/usr/bin/xdg-open https://www.brindlecove.example/get"});
    EXPECT_GT(GetOptVersionUpdated(), 0);
    // None newer, a bad file, the server down: the same message.
    RefusingPort down;
    // The three endings share one message, so this loop shows that nothing was offered but not
    // which of the endings was reached.
    for (const std::string& base : {server.Url("/same"), server.Url("/bad"),
                                     "https://127.0.0.1:" + std::to_string(down.port()) + "/"}) {
        setBase(base);
        EXPECT_EQ(CheckCommand(true), latest) << base;
    }
    // Still the single launch of the accepted offer: none of the three checks opened a page.
    EXPECT_EQ(launches.size(), 1u);
    // Off screen the timer's check ends at once, silently.
    int boxes = 0;
    QPointer<QTimer> watch = WhenShown<QMessageBox>([](QMessageBox* m) { m->accept(); }, &boxes);
    frame->StartFrameTimer(QX_TIMER_UPDATE_CHECK, 1);
    // The check runs on after StartFrameTimer returns; the frame timer going off marks its end,
    // with 20 seconds allowed.
    EXPECT_TRUE(WaitUntil([&] { return !frame->IsFrameTimerRunning(QX_TIMER_UPDATE_CHECK); }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(boxes, 0);
    // No box came, so this watcher is still polling and holds the address of the local counter; it
    // has to go before that counter does.
    delete watch.data();
}
