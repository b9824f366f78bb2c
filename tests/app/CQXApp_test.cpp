#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "model/CQXDoc.h"
#include "engine/CQXRas.h"
#include "platform/DialUpService.h"
#include "platform/SystemPower.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

namespace {

void ProcessEvents(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Serves events until done() holds (at most 20 s, for loaded machines).
bool ProcessEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// An application object started on its own profile, with recorded
// countdowns and a recording system power interface.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(Profile(), dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        app->SetCountdownRunner([this](int seconds, const std::string& text) {
            countdowns.push_back(std::to_string(seconds) + ":" + text);
            bool ok = answers.empty() || answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return ok;
        });
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        SetCommandLineFlags({});
        ResetProgramOptions();
    }
    std::string Profile() const { return dir.str() + "/cfg/Quarrydex_PRO.ini"; }

    TempDir dir;
    QXRecordingSystemPower power;
    std::vector<std::string> countdowns;
    std::vector<bool> answers;
    std::unique_ptr<CQXApp> app;
};

} // namespace

TEST_F(AppFixture, NothingIsWrittenUnlessStartUpCompleted)
{
    app->LoadSettings();
    EXPECT_TRUE(app->SaveSettings());
    EXPECT_FALSE(FileExists(Profile()));
    app->ExitInstance();
    app.reset();
    EXPECT_FALSE(FileExists(Profile()));
}

TEST_F(AppFixture, DamagedProfileGivesDefaultsAndIsRewrittenWhole)
{
    WriteFile(Profile(), std::string("[Options]\nProxyPort=\x01\x02zz\nAutoSaveValue=0\n"
                                     "UseTray=yes\n[Desktop]\nLeft=-\n\0\0\0garbage", 60));
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(GetProgramOptions().ProxyPort, 80);
    EXPECT_EQ(GetOptAutoSaveValue(), 1);
    EXPECT_EQ(GetOptUseTray(), 0);
    SetOptLastDir("/home/u/projects");
    EXPECT_EQ(app->ExitInstance(), QX_EXIT_OK);
    app.reset();
    QXIniProfile back;
    ASSERT_TRUE(back.Load(Profile()));
    EXPECT_EQ(back.GetInt("Options", "ProxyPort", 0), 80);
    EXPECT_EQ(back.GetString("Options", "LastDir", ""), "/home/u/projects");
    EXPECT_EQ(back.GetInt("Options", "FirstRun", 1), 0);   // the first start ran
}

TEST_F(AppFixture, ShutdownAfterCountdownSavesAndAsksTheSystem)
{
    ASSERT_TRUE(app->InitInstance({}));
    app->ExitOrShutdown(true);
    ASSERT_EQ(countdowns.size(), 1u);
    EXPECT_EQ(countdowns[0], "10:Shuting system down in %d seconds");
    EXPECT_EQ(power.PowerOffCalls(), 1);
    EXPECT_TRUE(FileExists(Profile()));
    EXPECT_EQ(GetCurrentDoc()->m_unattendedExit, 1);
    ProcessEvents();
    EXPECT_TRUE(app->GetMainFrameWindow()->isVisible());   // the system goes down, not us
}

TEST_F(AppFixture, CancelledOrRefusedShutdown)
{
    ASSERT_TRUE(app->InitInstance({}));
    answers = {false};
    app->ExitOrShutdown(true);
    EXPECT_EQ(power.PowerOffCalls(), 0);
    ProcessEvents();
    EXPECT_TRUE(app->GetMainFrameWindow()->isVisible());

    // A refusal is logged and the program closes instead.
    power.SetPowerOffResult(false);
    app->ExitOrShutdown(true);
    EXPECT_EQ(power.PowerOffCalls(), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !app->GetMainFrameWindow()->isVisible(); }));
}

TEST_F(AppFixture, ExitFromAnotherThreadClosesOnTheUiThread)
{
    ASSERT_TRUE(app->InitInstance({}));
    std::thread t([] { ExitOrShutdown(false); });
    t.join();
    EXPECT_TRUE(app->GetMainFrameWindow()->isVisible());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !app->GetMainFrameWindow()->isVisible(); }));
    EXPECT_TRUE(countdowns.empty());
    // A countdown asked from another thread runs here and answers there.
    answers = {false};
    bool ok = true;
    std::thread c([&] { ok = ConfirmExportCountdown(); });
    c.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(countdowns.back(), "5:Exporting project in %d seconds");
}

// A download asked for on the command line is what the window shows from
// its first paint; a plain start shows the browser.
TEST_F(AppFixture, FirstTabFollowsTheCommandLine)
{
    const std::string project = dir.str() + "/site.qxp";
    {
        CQXDoc doc;
        doc.OnNewDocument();
        QXProjectSettings& s = doc.GetSettings();
        s.startUrls[0] = "http://127.0.0.1:9/index.html";
        s.startUrlCount = 1;
        s.downloadFolder = dir.str() + "/copy/";
        doc.EnsureRootNode();
        ASSERT_TRUE(doc.SaveProjectFile(project));
    }
    const struct {
        std::vector<std::string> args;
        bool downloadInfo;
    } cases[] = {{{"-D", project}, true}, {{project}, false}, {{}, false}};
    for (const auto& c : cases) {
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(Profile(), dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance(c.args));
        const CQXTabbedView* view = app->GetMainFrameWindow()->GetTabbedView();
        EXPECT_EQ(view->currentWidget() == view->GetDownloadInfoPage(), c.downloadInfo)
            << (c.args.empty() ? "" : c.args[0]);
        app->ExitInstance();
        app.reset();
    }
}

TEST(EndActions, PlanByHowTheRunStarted)
{
    QXScopedProgramOptions opts([] {
        QXProgramOptions o;
        o.AutoShutdown = 1;
        o.AutoDisconn = 1;
        o.ConnType = 1;
        o.RasEntry = "isp";
        return o;
    }());
    struct Case {
        QXCommandLineFlags flags;
        bool scheduled;
        QXEndActionPlan plan;
    };
    QXCommandLineFlags de{true, true, false, false, false, "/p.qxp"};
    QXCommandLineFlags dshut{true, false, true, true, false, "/p.qxp"};
    QXCommandLineFlags onlySwitches{true, true, false, false, false, ""};
    const Case cases[] = {
        {de, false, {true, false, false}},
        {dshut, false, {true, true, true}},
        {onlySwitches, false, {true, true, true}},   // no project: the options decide
        {{}, true, {false, false, true}},            // schedule entry: hang up only
    };
    for (const Case& c : cases) {
        SetCommandLineFlags(c.flags);
        SetScheduledRun(c.scheduled);
        EXPECT_EQ(DecideEndActions(false, true), c.plan);
    }
    SetScheduledRun(false);

    // "-D -SHUT -DISC": the line this program dialed is hung up after the
    // countdown; a cancelled countdown keeps it.
    QXRecordingDialUp lines;
    lines.SetEntries({"isp"});
    CQXRas ras(&lines);
    QXRecordingEndActionHost host;
    InstallEndActionHost(&host);
    SetCommandLineFlags(dshut);
    ASSERT_TRUE(ras.Dial("isp"));
    host.PushCountdownAnswer(false);
    EXPECT_TRUE(ras.HangUpIfNeeded(DecideEndActions(false, false)));
    EXPECT_TRUE(lines.HangUps().empty());
    EXPECT_TRUE(ras.HangUpIfNeeded(DecideEndActions(false, false)));
    EXPECT_EQ(lines.HangUps(), std::vector<std::string>{"isp"});
    EXPECT_EQ(host.Countdowns().back(), "5:Disconnecting in %d seconds");
    InstallEndActionHost(nullptr);
    SetCommandLineFlags({});
    // Without an installed interface nothing powers anything off.
    std::string error;
    EXPECT_FALSE(GetSystemPower().PowerOff(error));
}
