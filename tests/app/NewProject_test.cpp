// A project made with the program alone: File > New runs the wizard to a
// saved project whose download starts and copies the site from nginx; the
// Project Settings dialog edits a copy that OK applies and Cancel drops.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "ui/QXCommandIds.h"
#include "dialogs/CQXPrjWiz.h"
#include "dialogs/CQXPrjPage4.h"
#include "dialogs/CQXProjectDlg.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "app/AppTestSupport.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

using qxtest::WaitUntil;
using qxtest::WhenModal;

namespace {

// Finds a control by its object name, "ctl_" and the number, anywhere below the given page. Ids
// repeat between pages, so the search must start at the page and not at the dialog. A miss is
// recorded as a failure but doesn't stop the test, and null goes back to the caller.
template <class W>
W* Ctl(QWidget* page, int id)
{
    W* w = page->findChild<W*>(QStringLiteral("ctl_%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Gives each test its own program, whose data, settings and downloads all live in one temporary
// directory.
class NewProjectGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two XDG paths are set before the program object exists, so that whatever it looks up
        // while starting lands in the temporary directory.
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        InstallUiPrompts(&prompts);
        // Starts from the options the program loaded and replaces just those the tests depend on.
        // LastFilesDir becomes the parent of the download folder that the wizard proposes.
        QXProgramOptions o = GetProgramOptions();
        o.LastFilesDir = dir.str() + "/dl";
        o.LastDir.clear();
        o.Wizards = 1;
        o.UseTemplFile = 0;
        InstallProgramOptions(o);
        frame = app->GetMainFrameWindow();
        ASSERT_NE(frame, nullptr);
        // The condition never holds, so this waits out its whole limit and lets the start settle
        // before a test drives the window.
        WaitUntil([] { return false; }, 50);
    }
    // Runs even when an ASSERT ended SetUp early, hence the null checks. The window closes first,
    // then the program exits, and only then is it destroyed. Flags and options live outside the
    // program object, so they are put back for the next test.
    void TearDown() override
    {
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        SetCommandLineFlags({});
        ResetProgramOptions();
    }
    CQXDoc* Doc() { return GetCurrentDoc(); }

    // Members are destroyed in reverse order: the directory outlives everything declared after it,
    // and the program goes before the power and prompt objects whose addresses were handed out in
    // SetUp.
    TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    std::unique_ptr<CQXApp> app;
    // Borrowed from the program; null until SetUp has got that far.
    CQXMainFrame* frame = nullptr;
};

} // namespace

TEST_F(NewProjectGui, WizardMakesSavesAndStartsAProject)
{
    WriteFile(dir.str() + "/site/index.html", "<html><body><a href=\"a.html\">a</a></body></html>");
    WriteFile(dir.str() + "/site/a.html", "<html><body>page a</body></html>");
    qxtest::NginxServer nginx(dir.str() + "/site");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string project = dir.str() + "/Mine.qxp";
    // Queued before the wizard runs, because the save dialog asks for its answer as soon as the
    // wizard has finished.
    prompts.PushFileDialogAnswer(project, 1);

    // An ASSERT inside the lambda leaves only the lambda. This flag stays false in that case, so
    // the wait after the command fails too instead of going on with a half-walked wizard.
    bool walked = false;
    // The walk has to be registered before the command is sent, since the wizard is modal and the
    // command can't return while it is open.
    WhenModal<CQXPrjWiz>([&](CQXPrjWiz* w) {
        using M = QXPrjWizModel;
        EXPECT_EQ(w->CurrentIndex(), M::Welcome);
        EXPECT_FALSE(w->BackButton()->isEnabled());
        w->NextButton()->click();
        // The program has the video road's pages.
        EXPECT_TRUE(Ctl<QRadioButton>(w->Page(M::WhatToDownload), 1483)->isEnabled());
        w->NextButton()->click();
        // The title is used twice later: the folder page proposes dl/Mine and the save dialog
        // proposes Mine.qxp.
        Ctl<QLineEdit>(w->Page(M::Title), 1137)->setText(QStringLiteral("Mine"));
        w->NextButton()->click();
        // The Browser tab shows nothing: its choice is off.
        EXPECT_FALSE(Ctl<QRadioButton>(w->Page(M::UrlMethod), 1032)->isEnabled());
        w->NextButton()->click();
        ASSERT_EQ(w->CurrentIndex(), M::StartPage);
        auto* url = Ctl<QLineEdit>(w->Page(M::StartPage), 1138);
        url->clear();
        EXPECT_FALSE(w->NextButton()->isEnabled());   // no address, no way on
        url->setText(QString::fromStdString(nginx.Url("/index.html")));
        EXPECT_TRUE(w->NextButton()->isEnabled());
        w->NextButton()->click();
        w->NextButton()->click();                     // no login
        ASSERT_EQ(w->CurrentIndex(), M::Folder);
        EXPECT_EQ(Ctl<QLineEdit>(w->Page(M::Folder), 1142)->text().toStdString(), dir.str() + "/dl/Mine");
        w->NextButton()->click();
        // The custom choice puts the CustomOptions page between this one and Finish.
        Ctl<QRadioButton>(w->Page(M::DefaultOrCustom), 1031)->setChecked(true);
        w->NextButton()->click();
        ASSERT_EQ(w->CurrentIndex(), M::CustomOptions);
        auto* connections = Ctl<QSpinBox>(w->Page(M::CustomOptions), 1148);
        connections->setValue(0);
        EXPECT_EQ(connections->value(), 1);           // 1..100 only
        connections->setValue(2);
        w->NextButton()->click();
        ASSERT_EQ(w->CurrentIndex(), M::Finish);
        EXPECT_FALSE(w->NextButton()->isVisible());
        // Going back from Finish must lead to the custom page, not past it, and the 2 entered
        // there must survive the trip; the connections check after the wizard proves that.
        w->BackButton()->click();
        EXPECT_EQ(w->CurrentIndex(), M::CustomOptions);
        w->NextButton()->click();
        Ctl<QCheckBox>(w->Page(M::Finish), 1130)->setChecked(true);
        walked = true;
        w->FinishButton()->click();
    });
    ASSERT_TRUE(frame->OnCommand(ID_QX_FILE_NEW));
    ASSERT_TRUE(WaitUntil([&] { return walked && Doc()->HasProjectPath(); }));
    EXPECT_EQ(Doc()->GetProjectPathRef(), project);
    EXPECT_TRUE(fs::exists(project));
    EXPECT_EQ(Doc()->m_settings.title, "Mine");
    EXPECT_EQ(Doc()->m_settings.connections, 2);
    EXPECT_EQ(Doc()->m_settings.startUrls[0], nginx.Url("/index.html"));
    EXPECT_EQ(prompts.FileDialogRequests().back().initialName, "Mine.qxp");

    // The download starts by itself and copies both pages.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading() || Doc()->GetLastDownloadState() == 2; }));
    // Both conditions are needed: the files are listed next, and the run thread may still be
    // active when the download no longer counts as running.
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }, 30000));
    EXPECT_EQ(Doc()->GetLastDownloadState(), 2);
    // Only .html files are collected, so anything else saved beside them doesn't matter. They are
    // sorted because directory iteration has no fixed order.
    std::vector<std::string> saved;
    for (const auto& e : fs::recursive_directory_iterator(dir.str() + "/dl/Mine"))
        if (e.is_regular_file() && e.path().extension() == ".html")
            saved.push_back(e.path().filename().string());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"a.html", "index.html"}));
}

TEST_F(NewProjectGui, SettingsDialogAppliesOnOkAndDropsOnCancel)
{
    Doc()->ResetToNewProject();
    Doc()->m_settings.startUrls[0] = "http://x.example/";
    // Clears the modified flag after the setup edits, so that a set flag later can only come from
    // the dialog.
    Doc()->SetModified(0);
    const int retries = Doc()->m_settings.retries;

    // Cancel: the edits of every page, the lists included, are dropped.
    WhenModal<CQXProjectDlg>([](CQXProjectDlg* d) {
        Ctl<QLineEdit>(d->Page(1), 1031)->setText(QStringLiteral("9"));
        d->ShowPage(3);
        Ctl<QPushButton>(d->Page(3), 1132)->click();   // File Filters: Reset
        d->reject();
    });
    // False means cancelled. The typed 9 is gone and the 5 of a new project remains.
    EXPECT_FALSE(frame->OnProjectSettings(0));
    EXPECT_EQ(Doc()->m_settings.connections, 5);
    EXPECT_FALSE(Doc()->IsProjectModified());

    // A value out of range keeps the dialog open on its page and tab.
    WhenModal<CQXProjectDlg>([retries](CQXProjectDlg* d) {
        // The message box opens inside accept(), which can't return until the box is closed, so
        // its answer is registered first.
        WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });   // the range message
        auto* advanced = static_cast<CQXPrjPage4*>(d->Page(3));
        Ctl<QLineEdit>(advanced, 1092)->setText(QStringLiteral("601"));
        // A valid edit on another page goes along with the refused 601. It must still be there at
        // the second accept(), which stores 9 and 90 together.
        Ctl<QLineEdit>(d->Page(1), 1031)->setText(QStringLiteral("9"));
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->CurrentPage(), 3);
        EXPECT_EQ(advanced->Tabs()->currentIndex(), 3);
        Ctl<QLineEdit>(advanced, 1092)->setText(QStringLiteral("90"));
        Ctl<QLineEdit>(advanced, 1093)->setText(QString::number(retries + 2));
        d->accept();
    });
    EXPECT_TRUE(frame->OnProjectSettings(0));
    EXPECT_EQ(Doc()->m_settings.connections, 9);
    EXPECT_EQ(Doc()->m_settings.timeout, 90);
    EXPECT_EQ(Doc()->m_settings.retries, retries + 2);
    EXPECT_TRUE(Doc()->IsProjectModified());
}

TEST_F(NewProjectGui, SetAsDefaultWritesTheEditedValuesWithoutTheLogin)
{
    QXProgramOptions o = GetProgramOptions();
    // SetUp left LastDir empty; here it names the directory that receives default.qxt.
    o.LastDir = dir.str();
    InstallProgramOptions(o);
    Doc()->ResetToNewProject();
    WhenModal<CQXProjectDlg>([](CQXProjectDlg* d) {
        Ctl<QLineEdit>(d->Page(1), 1031)->setText(QStringLiteral("7"));
        Ctl<QLineEdit>(d->Page(1), 1047)->setText(QStringLiteral("someone"));
        Ctl<QLineEdit>(d->Page(1), 1048)->setText(QStringLiteral("hidden-pw"));
        ASSERT_TRUE(d->SetAsDefaultButton()->isEnabled());
        d->SetAsDefaultButton()->click();
        EXPECT_TRUE(d->isVisible());   // the dialog stays open
        d->reject();
    });
    // The dialog itself ends in Cancel, yet the file and the two template options written by the
    // button stay.
    EXPECT_FALSE(frame->OnProjectSettings(1));
    const std::string text = ReadFile(dir.str() + "/default.qxt");
    // The match covers the exact line: key, space, two tabs, value, CR LF.
    EXPECT_NE(text.find("QX_THREADS \t\t7\r\n"), std::string::npos);
    EXPECT_EQ(text.find("someone"), std::string::npos);
    EXPECT_EQ(text.find("hidden-pw"), std::string::npos);
    EXPECT_EQ(GetOptUseTemplFile(), 1);
    EXPECT_EQ(GetOptTemplFile(), dir.str() + "/default.qxt");
    EXPECT_EQ(Doc()->m_settings.connections, 5);   // Cancel after it
}
