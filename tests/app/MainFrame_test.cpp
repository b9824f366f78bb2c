// The main window on the off-screen platform: its command table and update
// rules, routing by active pane, the project commands against nginx, and
// closing while a run goes on.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "ui/QXCommandIds.h"
#include "app/QXQtConvertLinksUi.h"
#include "app/QXQtUiPrompts.h"
#include "dialogs/CProgressDlg.h"
#include "dialogs/CQXCustomizeDlg.h"
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "panels/CQXLogPanel.h"
#include "panels/QXContentsTreeModel.h"
#include "model/QXProjectSettings.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "app/AppTestSupport.h"
#include "support/Servers.h"
#include "support/TestSupport.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXDownldInfoView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QLabel>
#include <QListWidget>
#include <QDockWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

using qxtest::WaitUntil;

namespace {

// Serves events until cond holds or ms have passed; the final value.
// The conversion UI of the program with the file choice answered.
class AnsweringConvertUi : public QXQtConvertLinksUi {
public:
    // Answers 0 without opening a window, so a test can run the convert command with nobody there
    // to choose.
    int AskConvertType(int) override { return 0; }
};

// Gives each test a whole program of its own: a temporary directory for data, configuration and
// projects, a recording power service and scripted prompts in place of message boxes. The tests
// drive the main window through command ids and read back either the command rules or the widgets.
class FrameFixture : public ::testing::Test {
protected:
    // The order matters: the environment and the ini file must be in place before the program
    // object exists, and the profile paths before InitInstance. A failed assertion here skips the
    // test body but not TearDown.
    void SetUp() override
    {
        // The last argument makes setenv overwrite, so the directory of the test before this one
        // does not stay in force.
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        SetCommandLineFlags({});
        // These tests drive the classic menu bar and toolbar.
        WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini", "[Options]\nUseRibbonUI=0\n");
        // The profile file is already on disk at this point, so the program starts with the ribbon
        // switched off.
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        // From here on message boxes are recorded in prompts, where a test can read their texts,
        // and the convert question is answered by convertUi.
        InstallUiPrompts(&prompts);
        SetConvertLinksUi(&convertUi);
        frame = app->GetMainFrameWindow();
        ASSERT_NE(frame, nullptr);
        // A condition that never holds turns WaitUntil into a plain event pump: it serves the
        // queue for 50 ms and its false result is of no interest.
        WaitUntil([] { return false; }, 50);   // the opening step
    }
    void TearDown() override
    {
        // The frame is null when SetUp gave up early, and hidden when the test has closed it
        // already, as the test of closing during a run does. The window goes first, then the
        // program's exit step, then the object itself.
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        // Flags and options are held outside the program object and would otherwise carry over
        // into the next test of the same process.
        SetCommandLineFlags({});
        ResetProgramOptions();
    }

    // A project for the site root of nginx; opened in the document.
    void OpenProject(const std::string& url)
    {
        // The path stays in the fixture, and the site's local copy goes to "copy" beside it, which
        // is where the convert test looks for the rewritten pages.
        project = dir.str() + "/site.qxp";
        // The project file is made by a separate helper program. Single quotes keep the shell from
        // splitting the paths or acting on characters such as "?" and "&" in an address, so no
        // argument may hold a single quote itself.
        const std::string cmd = std::string(QX_MKPROJECT_EXE) + " '" + project + "' '" + url + "' '" +
                                dir.str() + "/copy' >/dev/null 2>&1";
        // The helper's output is thrown away, so its exit status is the only sign of failure. As a
        // fatal assertion in a helper function returns from that function only, the calling test
        // goes on after it.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_TRUE(GetCurrentDoc()->OnOpenDocument(project));
        WaitUntil([] { return false; }, 20);
    }
    CQXDoc* Doc() { return GetCurrentDoc(); }
    // The tab switch shows and hides the panes on the next event pass.
    void Activate(int pane)
    {
        // Panes are numbered 1 for projects, 2 for contents and 3 for the log, and GetActivePane
        // gives 0 when none is active. The result of the wait is not checked here, so a test that
        // depends on the switch asserts it afterwards.
        frame->SetActivePane(pane);
        WaitUntil([&] { return frame->GetActivePane() == pane; }, 2000);
    }
    // Runs the command's update rule and returns what it set. A rule may leave "enabled" without a
    // value, so tests dereference it only where they expect an answer and use has_value where they
    // expect none.
    QXCmdUI State(int id)
    {
        return frame->Commands().Query(id);
    }

    // Members are destroyed in reverse order, so the directory and the three service objects,
    // which the program reaches through plain pointers, outlive the program declared after them.
    TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    AnsweringConvertUi convertUi;
    std::unique_ptr<CQXApp> app;
    // Not owned here. It is valid only as long as the program object it came from, so a test that
    // restarts the program must fetch it again.
    CQXMainFrame* frame = nullptr;
    std::string project;
};

// A site whose pages come slowly, so a run lasts long enough to act on it.
struct SlowSite {
    // Builds an index page that links to eight pages, each a little over 4000 bytes. With the
    // server held to 2000 bytes a second per request, one page takes about two seconds.
    SlowSite()
    {
        std::string body = "<html><body>";
        for (int i = 0; i < 8; ++i)
            body += "<a href=\"/p" + std::to_string(i) + ".html\">p</a>";
        // The blanks bring the index to the size of the other pages without adding links, so the
        // first request is slow too.
        body += std::string(4000, ' ') + "</body></html>";
        WriteFile(root.str() + "/index.html", body);
        for (int i = 0; i < 8; ++i)
            WriteFile(root.str() + "/p" + std::to_string(i) + ".html",
                      "<html><body>" + std::string(4000, 'x') + "</body></html>");
    }
    // Declare the site before the server that serves it, so that the files are removed only after
    // the server has stopped.
    TempDir root;
};

} // namespace

// Bars and panes are found by object name at whatever depth they sit, so moving one inside the
// window keeps this test valid while renaming one breaks it.
TEST_F(FrameFixture, FrameHasItsBarsPanesAndTabs)
{
    EXPECT_NE(frame->findChild<QMenuBar*>(QStringLiteral("bar_59398")), nullptr);
    EXPECT_NE(frame->findChild<QToolBar*>(QStringLiteral("bar_59392")), nullptr);
    EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("pane_65505")), nullptr);
    for (const char* pane : {"pane_34010", "pane_34011", "pane_34012"})
        EXPECT_NE(frame->findChild<QWidget*>(QLatin1String(pane)), nullptr) << pane;
    CQXTabbedView* view = frame->GetTabbedView();
    ASSERT_EQ(view->count(), 2);
    EXPECT_EQ(view->tabText(0), QStringLiteral("Browser"));
    EXPECT_EQ(view->tabText(1), QStringLiteral("Download Info"));
    // The maker's link shows the address without scheme and final "/".
    auto* link = frame->findChild<QLabel*>(QStringLiteral("pane_65504"));
    ASSERT_NE(link, nullptr);
    // The label holds rich text, and what follows ">" is the part the user sees. The check
    // therefore rejects a visible scheme but lets the href attribute have one.
    EXPECT_FALSE(link->text().contains(QStringLiteral(">https://")));
    // A final "/" would stand between "example" and the closing tag and make this fail.
    EXPECT_TRUE(link->text().endsWith(QStringLiteral("example</a>")));
}

// Checks the command table from both ends: the ids listed here must be registered, and whatever is
// registered must have a handler, an update rule and an action. A new command without a rule fails
// here even if nobody adds it to the list.
TEST_F(FrameFixture, EveryCommandHasAHandlerAndARuleAndEveryMenuItemIsACommand)
{
    QXCommandRegistry& cmds = frame->Commands();
    // The menu bar, the two toolbars, the tray menu and the frame's other
    // commands.
    const int ids[] = {
        57600, 57601, 32803, 32860, 32823, 57603, 57604, 57605, 32869, 57607, 32795, 32825, 57665,
        57635, 57634, 57637, 57636, 32767, 32815, 32801, 32837, 32797, 32796, 32867, 32799, 32841,
        32776, 32777, 32775, 32772, 32773, 32811, 59392, 59393, 32881, 32900, 32901, 32902, 32903,
        32904, 32905, 32906, 32907, 32910, 32805, 32806, 32807, 32808, 32809, 32774, 32802, 32787,
        32788, 32804, 32789, 32790, 32850, 32863, 32916, 32840, 57667, 32875, 32876, 32810, 32880,
        57664, 32792, 32838, 32885, 32887, 32889, 32891, 32893, 32914, 32938, 32939, 32940, 32941,
        34001, 34002, 34010, 34011, 34012, 34020, 34021, 34022, 57643, 32866, 32870, 32871, 32894,
        32895, 32896, 32897, 32898, 32899, 65504};
    for (int id : ids)
        EXPECT_TRUE(cmds.Has(id)) << id;
    for (int id : cmds.Ids()) {
        EXPECT_TRUE(cmds.HasHandler(id)) << id;
        EXPECT_TRUE(cmds.HasRule(id)) << id;
        // The action's name is built from the id, for example "cmd_57600", which lets other code
        // find it by name.
        EXPECT_EQ(cmds.Action(id)->objectName(), QStringLiteral("cmd_%1").arg(id));
    }
    // A std::function, because the lambda calls itself for submenus and needs a name to capture.
    // Entries with a submenu are descended into, separators are skipped, and the rest must carry a
    // known command id in their data.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator())
                EXPECT_TRUE(cmds.Has(a->data().toInt())) << a->text().toStdString();
        }
    };
    // Each entry of the menu bar is taken to have a menu of its own, since walk uses the pointer
    // without a test.
    for (QAction* top : frame->menuBar()->actions())
        walk(top->menu());
    for (QAction* a : frame->GetToolBar()->actions())
        EXPECT_TRUE(a->isSeparator() || cmds.Has(a->data().toInt())) << a->text().toStdString();
}

// Enabled state of the project commands: '+' enabled, '-' disabled, '=' left unchanged.
TEST_F(FrameFixture, ProjectCommandRulesFollowTheDocumentState)
{
    // One command with its expected state before a project is opened and after it is opened but
    // not yet run.
    struct Row { int id; char noProject; char openIdle; };
    const Row rows[] = {
        {ID_QX_FILE_NEW, '+', '+'},        {ID_QX_FILE_OPEN, '+', '+'},
        {ID_QX_FILE_SAVE, '-', '+'},       {ID_QX_FILE_SAVE_AS, '-', '+'},
        {ID_QX_CLOSE_PROJECT, '-', '+'},   {ID_QX_START_DOWNLOAD, '-', '+'},
        {ID_QX_PAUSE_DOWNLOAD, '-', '-'},  {ID_QX_STOP_DOWNLOAD, '-', '-'},
        {ID_QX_PREVIEW, '-', '+'},         {ID_QX_CONVERT_LINKS, '-', '+'},
        {ID_QX_PRINT_WEB_SITE, '-', '-'},  {ID_QX_PRINT_FOLDER, '-', '-'},
        {ID_QX_PRINT_MENU, '+', '+'},      {ID_QX_MAXIMIZE_BROWSER, '+', '+'},
        {ID_QX_APP_EXIT, '=', '='},        {ID_QX_TRAY_OPEN, '=', '='},
        {ID_QX_PROJECT_SETTINGS, '-', '+'}, {ID_QX_EXPORT_PROJECT, '-', '+'},
    };
    // A rule that gives no answer must not pass for '+' or '-'. The fallback is therefore the
    // wrong value: for '+' it is false against an expected true, for '-' it is true against an
    // expected false.
    auto check = [&](const Row& r, char want) {
        SCOPED_TRACE(r.id);
        QXCmdUI ui = State(r.id);
        if (want == '=')
            EXPECT_FALSE(ui.enabled.has_value());
        else
            EXPECT_EQ(ui.enabled.value_or(want != '+'), want == '+');
    };
    // The first pass has to come before OpenProject, while the document is still empty.
    for (const Row& r : rows)
        check(r, r.noProject);
    WriteFile(dir.str() + "/site/index.html", "<html></html>");
    qxtest::NginxServer nginx(dir.str() + "/site");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    OpenProject(nginx.Url("/index.html"));
    // The project is open but idle: saving, closing, previewing and starting become available,
    // while Pause and Stop stay off because no run exists.
    for (const Row& r : rows)
        check(r, r.openIdle);
}

// The same command ids are queried with different panes active, so a changed answer shows that the
// rule asks the active pane and not a fixed one.
TEST_F(FrameFixture, CommandsRouteByActivePane)
{
    // The paste rule is checked below, and text left on the clipboard by an earlier test could
    // change its answer.
    QGuiApplication::clipboard()->clear();
    Activate(3);
    ASSERT_EQ(frame->GetActivePane(), 3);
    CQXLogPanel* log = frame->GetLogPanel();
    log->OnLogText(false, QStringLiteral("first line\nsecond line"));
    EXPECT_FALSE(*State(ID_QX_EDIT_COPY).enabled);   // nothing selected
    // Only the selection changes between the two queries, so it alone turns Copy on.
    log->GetEdit()->selectAll();
    EXPECT_TRUE(*State(ID_QX_EDIT_COPY).enabled);
    EXPECT_FALSE(*State(ID_QX_EDIT_PASTE).enabled);
    EXPECT_FALSE(*State(ID_QX_EXPAND_TREE).enabled);
    EXPECT_FALSE(*State(ID_QX_DELETE_NODE).enabled);

    Activate(2);
    ASSERT_EQ(frame->GetActivePane(), 2);
    // The log still has all its text selected; Copy is off because the contents pane is now the
    // one asked.
    EXPECT_FALSE(*State(ID_QX_EDIT_COPY).enabled);
    EXPECT_TRUE(*State(ID_QX_EXPAND_TREE).enabled);

    Activate(1);
    ASSERT_EQ(frame->GetActivePane(), 1);
    EXPECT_FALSE(*State(ID_QX_EXPAND_TREE).enabled);
    EXPECT_FALSE(*State(ID_QX_LOAD_PROJECT).enabled);   // nothing selected

    // No pane: the pane-routed rules leave the state as it was.
    for (QDockWidget* p : frame->findChildren<QDockWidget*>())
        p->hide();
    WaitUntil([&] { return frame->GetActivePane() == 0; }, 2000);
    EXPECT_EQ(frame->GetActivePane(), 0);
    // This differs from a disabled command: with no pane to ask, the rule gives no value at all,
    // so dereferencing it here would be an error.
    EXPECT_FALSE(State(ID_QX_EDIT_COPY).enabled.has_value());
    EXPECT_FALSE(State(ID_QX_DELETE_PROJECT).enabled.has_value());
    // The pane switch shows it again and makes it active.
    EXPECT_TRUE(frame->OnCommand(ID_QX_PANE_LOG));
    WaitUntil([&] { return frame->GetActivePane() == 3; }, 2000);
    EXPECT_EQ(frame->GetActivePane(), 3);
    EXPECT_TRUE(*State(ID_QX_PANE_LOG).checked);
    EXPECT_FALSE(*State(ID_QX_PANE_PROJECTS).checked);
}

// Drives the log's edit control with real mouse and key events, because the point is which keys
// the control lets through. The document text is compared after each step.
TEST_F(FrameFixture, LogPaneTakesTheFocusAndOnlyItsEditCommandsChangeItsText)
{
    QGuiApplication::clipboard()->clear();
    CQXLogPanel* log = frame->GetLogPanel();
    const QString text = QStringLiteral("first line\nsecond line");
    log->OnLogText(false, text);
    QPlainTextEdit* edit = log->GetEdit();
    // A widget gets the keyboard focus only in the active window, so this comes before the click.
    frame->activateWindow();
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }, 2000));
    EXPECT_EQ(frame->GetActivePane(), 3);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    // The end position is 22: ten characters, one line break and eleven more characters.
    EXPECT_EQ(edit->textCursor().position(), text.size());
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(edit->textCursor().position(), 0);

    // Typed keys change nothing.
    QTest::keyClicks(edit, QStringLiteral("xy"));
    // Tab is among them because it could move the focus away as well as insert text; the wait
    // below checks that the focus is still in the log.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Tab})
        QTest::keyClick(edit, k);
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }, 2000));
    EXPECT_EQ(log->GetText(), text);
    // Nothing is selected and the clipboard was emptied at the start, so Cut and Paste are both
    // off.
    EXPECT_FALSE(*State(ID_QX_EDIT_CUT).enabled);
    EXPECT_FALSE(*State(ID_QX_EDIT_PASTE).enabled);
    EXPECT_FALSE(*State(ID_QX_EDIT_UNDO).enabled);   // the log's own text is not undone

    // Cut, Undo and Paste through the Edit commands.
    QTest::keyClick(edit, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(*State(ID_QX_EDIT_CUT).enabled);
    EXPECT_TRUE(frame->OnCommand(ID_QX_EDIT_CUT));
    EXPECT_EQ(log->GetText(), QStringLiteral("line\nsecond line"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first "));
    EXPECT_TRUE(*State(ID_QX_EDIT_UNDO).enabled);
    EXPECT_TRUE(*State(ID_QX_EDIT_PASTE).enabled);
    EXPECT_TRUE(frame->OnCommand(ID_QX_EDIT_UNDO));
    EXPECT_EQ(log->GetText(), text);
    // Undo put the text back, so the caret is moved to the end first; the paste must then append
    // the six characters cut before.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(frame->OnCommand(ID_QX_EDIT_PASTE));
    EXPECT_EQ(log->GetText(), text + QStringLiteral("first "));
    // Delete acts on the text as well.
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    // This key goes straight to the edit control and not through a frame command. With the caret
    // at the start it removes the single letter "f".
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(log->GetText(), QStringLiteral("irst line\nsecond linefirst "));
}

TEST_F(FrameFixture, StartDownloadWithoutSelectedProjectAsksForOne)
{
    Activate(1);
    frame->Commands().Execute(ID_QX_START_DOWNLOAD);   // as the posted command does
    frame->OnStartDownload();
    // The whole list is compared, so the two calls above must together produce exactly one
    // message.
    EXPECT_EQ(prompts.MessageBoxTexts(),
              std::vector<std::string>{"Please select the project you want to download."});
}

// Takes one run through start, pause, resume and close. The slow site keeps it going for the whole
// test, so the states in between can be queried without racing the end of the download.
TEST_F(FrameFixture, PauseResumeStopAndCloseDuringARun)
{
    SlowSite site;
    // The last argument is server configuration: at most 2000 bytes a second for each request.
    qxtest::NginxServer nginx(site.root.str(), "user", "secret", "limit_rate 2000;");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    OpenProject(nginx.Url("/index.html"));
    frame->SetActivePane(2);
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading(); }));
    EXPECT_EQ(frame->GetTabbedView()->currentIndex(), 1);   // Download Info
    EXPECT_FALSE(*State(ID_QX_START_DOWNLOAD).enabled);
    EXPECT_TRUE(*State(ID_QX_STOP_DOWNLOAD).enabled);
    EXPECT_FALSE(*State(ID_QX_FILE_NEW).enabled);

    ASSERT_TRUE(frame->OnCommand(ID_QX_PAUSE_DOWNLOAD));
    // There is no wait before this check: the pause must be in force when the command returns.
    EXPECT_TRUE(Doc()->IsPaused());
    EXPECT_FALSE(*State(ID_QX_PAUSE_DOWNLOAD).enabled);
    EXPECT_TRUE(*State(ID_QX_START_DOWNLOAD).enabled);   // resumes
    // The same command id starts a run and resumes a paused one; the document stays in its
    // downloading state throughout.
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    EXPECT_FALSE(Doc()->IsPaused());
    EXPECT_TRUE(Doc()->IsDownloading());

    // Closing waits for the run, serving the workers' sends meanwhile.
    QElapsedTimer t;
    t.start();
    // The call blocks until the run has ended, which is why the checks after it need no wait.
    // TearDown then finds the window hidden and does not close it again.
    frame->close();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(Doc()->IsDownloading());
    EXPECT_LT(t.elapsed(), 15000);
}

// Two pages link to each other by root-relative addresses. After the download they are converted,
// and the test watches the window being locked, the progress dialog coming and going, and the
// window being released.
TEST_F(FrameFixture, ConvertLinksShowsItsProgressAndGivesTheWindowBack)
{
    WriteFile(dir.str() + "/site/index.html", "<html><body><a href=\"/a.html\">a</a></body></html>");
    WriteFile(dir.str() + "/site/a.html", "<html><body><a href=\"/index.html\">i</a></body></html>");
    qxtest::NginxServer nginx(dir.str() + "/site");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    OpenProject(nginx.Url("/index.html"));
    frame->SetActivePane(2);
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }));

    bool sawDialog = false;
    QTimer probe;
    // The dialog exists only while the conversion goes on and may be gone when the wait returns. A
    // timer of zero interval looks for it on the passes of the event loop in between.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (frame->findChild<CProgressDlg*>(QStringLiteral("dlg_141")))
            sawDialog = true;
    });
    probe.start(0);
    ASSERT_TRUE(frame->OnCommand(ID_QX_CONVERT_LINKS));
    // The command returns while the conversion is still going on, so this state and the disabled
    // command can be seen before events are served again.
    EXPECT_TRUE(frame->IsConversionActive());
    EXPECT_FALSE(*State(ID_QX_CONVERT_LINKS).enabled);
    ASSERT_TRUE(WaitUntil([&] { return !frame->IsConversionActive(); }));
    // The dialog may outlast the end of the conversion by a few event passes, so its removal gets
    // a wait of its own.
    WaitUntil([&] { return frame->findChild<CProgressDlg*>() == nullptr; }, 2000);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(frame->findChild<CProgressDlg*>(), nullptr);
    EXPECT_TRUE(frame->centralWidget()->isEnabled());
    EXPECT_TRUE(frame->menuWidget()->isEnabled());
    EXPECT_TRUE(frame->GetToolBar()->isEnabled());
    EXPECT_TRUE(*State(ID_QX_CONVERT_LINKS).enabled);
    // The page was served with "/index.html". Without the leading slash the link works from the
    // local copy, where both files lie in the same directory.
    EXPECT_NE(ReadFile(dir.str() + "/copy/a.html").find("href=\"index.html\""), std::string::npos);
}

TEST_F(FrameFixture, SingleFileDownloadShowsStoppableProgressAndNeverJoinsOnTheUiThread)
{
    // At 20000 bytes a second these 400000 bytes take about 20 seconds, ample time to try a second
    // job and to press Stop.
    WriteFile(dir.str() + "/site/big.bin", std::string(400000, 'b'));
    qxtest::NginxServer nginx(dir.str() + "/site", "user", "secret", "limit_rate 20000;");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    // The scripted prompts of the fixture are replaced by the Qt ones, because this test needs a
    // real dialog. The prompts object is declared before the scope that uses it and so outlives
    // it.
    QXQtUiPrompts qtPrompts;
    QXScopedUiPrompts scope(&qtPrompts);
    const std::string target = dir.str() + "/single/big.bin";
    // Returns 1 once the job has been taken on, with the transfer still going; the refused second
    // call returns 0.
    ASSERT_EQ(Doc()->DownloadSingleFile(nginx.Url("/big.bin"), target), 1);
    CProgressDlg* dlg = frame->findChild<CProgressDlg*>(QStringLiteral("dlg_141"));
    ASSERT_NE(dlg, nullptr);
    // Waits for real progress, so that the stop happens in the middle of the transfer and not
    // before its first bytes.
    ASSERT_TRUE(WaitUntil([&] { return dlg->Pos() > 0; }));
    // A second job while the first runs is refused at once.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Doc()->DownloadSingleFile(nginx.Url("/big.bin"), target), 0);
    // Waiting for the first job to finish would take many seconds, so a limit of one second tells
    // a refusal from a wait.
    EXPECT_LT(t.elapsed(), 1000);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl_1016")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->m_singleFileRunning.load(); }));
    EXPECT_FALSE(std::filesystem::exists(target));   // a stopped file is not kept
    WaitUntil([&] { return frame->findChild<CProgressDlg*>() == nullptr; }, 2000);
    EXPECT_EQ(frame->findChild<CProgressDlg*>(), nullptr);
}

TEST(MakerAddress, OnlyWebAddressesOpen)
{
    struct Case { const char* url; bool web; };
    for (const Case c : {Case{"https://www.brindlecove.example/", true}, Case{"http://a.example/x", true},
                         Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                         Case{"ftp://a.example/", false}, Case{"/usr/bin/xterm", false},
                         Case{"", false}, Case{"https://", false}})
        EXPECT_EQ(CQXMainFrame::IsWebAddress(QString::fromLatin1(c.url)), c.web) << c.url;
    EXPECT_TRUE(CQXMainFrame::IsWebAddress(CQXMainFrame::MakerUrl()));
}

// Stops a conversion of more than 300 nodes near its beginning and shows, by the last position
// seen, that the rest was not worked through.
TEST_F(FrameFixture, StopInTheConvertLinksProgressEndsTheConversion)
{
    std::string index = "<html><body>";
    for (int i = 0; i < 300; ++i) {
        index += "<a href=\"/p" + std::to_string(i) + ".html\">p</a>";
        WriteFile(dir.str() + "/site/p" + std::to_string(i) + ".html",
                  "<html><body><a href=\"/index.html\">i</a></body></html>");
    }
    WriteFile(dir.str() + "/site/index.html", index + "</body></html>");
    qxtest::NginxServer nginx(dir.str() + "/site");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    OpenProject(nginx.Url("/index.html"));
    Activate(2);
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    // The start is awaited first, because the condition on the next line also holds for a run that
    // has not begun.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading(); }));
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }, 60000));

    // Stop as soon as the window has taken a few steps.
    int lastPos = 0, upper = 0;
    QTimer probe;
    // Keeps the latest position and limit for the checks below. A closed dialog may still be found
    // as a child of the frame and is passed over, and the test of IsStopped keeps the button from
    // being pressed twice.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        CProgressDlg* dlg = frame->findChild<CProgressDlg*>(QStringLiteral("dlg_141"));
        if (!dlg || dlg->IsClosed())
            return;
        lastPos = dlg->Pos();
        upper = dlg->Upper();
        if (lastPos >= 3 && !dlg->IsStopped())
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl_1016")), Qt::LeftButton);
    });
    probe.start(0);
    ASSERT_TRUE(frame->OnCommand(ID_QX_CONVERT_LINKS));
    ASSERT_TRUE(WaitUntil([&] { return !frame->IsConversionActive(); }));
    probe.stop();
    EXPECT_GT(upper, 300);
    EXPECT_GE(lastPos, 3);
    // With a limit of 301, for example, the last position must stay below 150, although the click
    // came at about 3.
    EXPECT_LT(lastPos, upper / 2);   // the run ended long before its last node
    EXPECT_TRUE(WaitUntil([&] { return frame->GetToolBar()->isEnabled(); }, 2000));
}

// A theme takes effect at once and asks nothing, while the ribbon choice is only stored and
// announced. The palette's lightness runs from 0 to 255, so 128 separates dark from light.
TEST_F(FrameFixture, ThemeCommandsStoreTheChoiceAndTheRibbonWaitsForARestart)
{
    ASSERT_TRUE(frame->OnCommand(32904));   // Office 2007 Black: the dark palette
    EXPECT_EQ(GetOptSkinType(), 5);
    EXPECT_EQ(GetOptSkinStyle(), 1);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_TRUE(*State(32904).checked);
    EXPECT_FALSE(*State(32906).checked);
    ASSERT_TRUE(frame->OnCommand(32900));   // Office XP
    EXPECT_EQ(GetOptSkinType(), 3);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    // Checked before the ribbon command, so that the one message expected further down can only
    // come from that command.
    EXPECT_TRUE(prompts.MessageBoxTexts().empty());

    const int ribbon = GetOptUseRibbonUI();
    ASSERT_TRUE(frame->OnCommand(ID_QX_USE_RIBBON));
    // The command toggles the option. SetUp wrote UseRibbonUI=0 to the profile, so the value
    // normally goes from 0 to 1 here.
    EXPECT_EQ(GetOptUseRibbonUI(), ribbon ? 0 : 1);
    EXPECT_EQ(prompts.MessageBoxTexts(),
              std::vector<std::string>{"These changes will be applied next time you start the program."});
    EXPECT_NE(frame->findChild<QMenuBar*>(QStringLiteral("bar_59398")), nullptr);   // no bar changed
}

// Nodes are added to the document by hand and nothing is downloaded, so no server has to answer at
// this address. The model changes only after a notification and an event pass, hence the wait
// after each step.
TEST_F(FrameFixture, ContentsPaneShowsTheTreeLevelByLevelAndFollowsItsChanges)
{
    OpenProject("http://127.0.0.1:9/");
    QXContentsTreeModel* model = frame->GetContentsPanel()->GetModel();
    QTreeView* view = frame->GetContentsPanel()->GetTreeView();
    CQXDocNode* root = Doc()->GetTree()->GetRoot();
    // The root's row can be there before its children are loaded, and the row count taken next is
    // useful only after both.
    ASSERT_TRUE(WaitUntil([&] { return model->rowCount() == 1 && model->IsLoaded(root->GetId()); }));
    const QModelIndex top = model->index(0, 0);
    const int before = model->rowCount(top);

    // A new folder with children: its row comes, its children wait until opened.
    CQXDocNode* folder = Doc()->AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://127.0.0.1:9/d/");
    folder->SetTitle("folder d");
    std::vector<CQXDocNode*> kids;
    for (int i = 0; i < 3; ++i) {
        kids.push_back(Doc()->AddNodeWithUrl(folder, true, QX_NODE_FILE,
                                             "http://127.0.0.1:9/d/" + std::to_string(i)));
        kids.back()->SetTitle("file " + std::to_string(i));
    }
    // One notification for the folder, sent after its children exist, is enough for the row to
    // appear and to be marked as having children.
    Doc()->NotifyNodeChanged(0, folder);
    ASSERT_TRUE(WaitUntil([&] { return model->rowCount(top) == before + 1; }));
    const QModelIndex d = model->IndexOfNode(folder->GetId());
    EXPECT_EQ(d.data().toString(), QStringLiteral("folder d"));
    EXPECT_EQ(d.row(), before);
    EXPECT_TRUE(model->hasChildren(d));
    // Having children but no rows is the unopened state: the view can offer to expand the folder
    // although none of its three children has been loaded.
    EXPECT_EQ(model->rowCount(d), 0);

    view->expand(d);
    // The folder is looked up by its id on every try, because a plain QModelIndex is not kept up
    // to date when the model changes.
    ASSERT_TRUE(WaitUntil([&] { return model->rowCount(model->IndexOfNode(folder->GetId())) == 3; }));
    EXPECT_EQ(model->IndexOfNode(kids[2]->GetId()).data().toString(), QStringLiteral("file 2"));

    // A state change refreshes the row's picture; a deleted node's row goes.
    kids[0]->SetStatus(QX_STATUS_ERROR);
    kids[0]->typeGroup = QX_FT_IMAGE;
    Doc()->NotifyNodeChanged(0, kids[0]);
    ASSERT_TRUE(WaitUntil([&] {
        // The picture number depends on the node's status and type group together; 20 is the one
        // expected for an image that ended in error.
        return model->IndexOfNode(kids[0]->GetId()).data(QXContentsTreeModel::kImageRole).toInt() == 20;
    }));
    // The id is copied now because the node must not be touched once it has been deleted, while
    // the lookup below still needs it.
    const std::uint64_t goneId = kids[1]->GetId();
    // The notice goes out before the deletion, while the pointer still refers to a live node.
    Doc()->NotifyNodeDeleted(kids[1]);
    ASSERT_TRUE(Doc()->DeleteNode(kids[1], false));
    ASSERT_TRUE(WaitUntil([&] { return !model->IndexOfNode(goneId).isValid(); }));
    EXPECT_EQ(model->rowCount(model->IndexOfNode(folder->GetId())), 2);
}

TEST_F(FrameFixture, DownloadInfoShowsTenConnectionsAndTheDocumentsCounters)
{
    // Thirty quick pages and one slow one: the slow transfer keeps the run
    // going while the other nine workers have nothing left and blank their rows.
    std::string index = "<html><body><a href=\"/slow/big.html\">big</a>";
    for (int i = 0; i < 30; ++i) {
        index += "<a href=\"/p" + std::to_string(i) + ".html\">p</a>";
        WriteFile(dir.str() + "/site/p" + std::to_string(i) + ".html", "<html><body>page</body></html>");
    }
    WriteFile(dir.str() + "/site/index.html", index + "</body></html>");
    WriteFile(dir.str() + "/site/slow/big.html", "<html><body>" + std::string(120000, 'x') + "</body></html>");
    // Only addresses under /slow/ are limited: 120000 bytes at 20000 a second keep one transfer
    // going for about six seconds, while the other pages come at full speed.
    qxtest::NginxServer nginx(dir.str() + "/site", "user", "secret", "location /slow/ { limit_rate 20000; }");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    OpenProject(nginx.Url("/index.html"));
    // Set after the project has been opened, because these are the settings of the open document,
    // and before the start, so that the run uses them.
    Doc()->GetSettings().connections = 10;
    Doc()->SetWorkerStartDelay(0);
    frame->SetShowsConnectionRows(true);
    CQXDownldInfo* form = frame->GetTabbedView()->GetDownloadInfoView()->GetForm();
    QTreeWidget* list = form->GetList();
    const std::string slowUrl = nginx.Url("/slow/big.html");

    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    // The list as shown: ten rows, only the slow file's with text.
    auto onlySlowRowShown = [&] {
        if (list->topLevelItemCount() != 10)
            return false;
        int shown = 0;
        for (int i = 0; i < 10; ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            const bool blank = it->text(0).isEmpty() && it->text(1).isEmpty() && it->text(2).isEmpty();
            if (!blank && form->GetState().GetRowUrl(i) != slowUrl)
                return false;
            shown += blank ? 0 : 1;
        }
        return shown == 1;
    };
    ASSERT_TRUE(WaitUntil(onlySlowRowShown));
    EXPECT_TRUE(Doc()->IsDownloading());
    EXPECT_TRUE(*State(ID_QX_STOP_SELECTED_FILE).enabled);

    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }, 60000));
    // The run's last record empties the list and stops the clock.
    ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 0; }, 2000));
    EXPECT_FALSE(form->GetState().IsTimerRunning());
    EXPECT_FALSE(*State(ID_QX_STOP_SELECTED_FILE).enabled);
    const QXInfoTexts& t = form->GetState().GetTexts();
    // Thirty small pages, the index and the slow page make 32.
    EXPECT_EQ(Doc()->GetDownloadedCount(), 32);
    // Each figure is shown with a leading blank, and the expected strings are built from the
    // document's own counters instead of fixed numbers.
    EXPECT_EQ(t.processed, " " + std::to_string(Doc()->GetDownloadedCount()));
    EXPECT_EQ(t.found, " " + std::to_string(Doc()->GetTotalLinkCount()));
    EXPECT_EQ(t.filtered, " " + std::to_string(Doc()->GetFilteredCount()));
    EXPECT_EQ(t.errors, " 0");
    EXPECT_EQ(t.totalSize, " " + FormatRunByteSize(static_cast<std::uint64_t>(Doc()->GetDownloadedBytes()), false));
    EXPECT_EQ(t.downloaded, " " + FormatRunByteSize(static_cast<std::uint64_t>(Doc()->GetRunTotalSize()), false));
    EXPECT_EQ(t.remaining, "0:00:00");
    // The labels show the same texts.
    ASSERT_TRUE(WaitUntil([&] {
        // The labels are filled later than the state they show, so the first one is awaited and
        // the others are then read directly.
        return static_cast<QLabel*>(form->GetControl(1022))->text().toStdString() == t.processed;
    }, 2000));
    EXPECT_EQ(static_cast<QLabel*>(form->GetControl(1025))->text().toStdString(), t.found);
    EXPECT_EQ(static_cast<QLabel*>(form->GetControl(1029))->text().toStdString(), t.totalSize);
}

// A 200 KB file that comes in slowly: every byte of it reaches the view's
// speed figures, so the average and the plot show its real rate.
TEST_F(FrameFixture, DownloadInfoCountsEveryByteOfASlowFile)
{
    qxtest::ScriptServer server;
    ASSERT_TRUE(server.ok());
    // The file comes in 50 pieces of 4096 bytes, 40 ms apart, which makes 204800 bytes in about
    // two seconds, or roughly 100 KB a second.
    OpenProject(server.Url("/paced?n=204800&k=4096&ms=40"));
    CQXDownldInfo* form = frame->GetTabbedView()->GetDownloadInfoView()->GetForm();
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading(); }));
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return !form->GetState().IsTimerRunning(); }, 2000));
    EXPECT_EQ(Doc()->GetDownloadedCount(), 1);
    EXPECT_EQ(Doc()->GetDownloadedBytes(), 204800);
    // The view adds up its own byte count as data arrives, so equality with the document's figure
    // means that no piece was lost or counted twice on the way.
    EXPECT_EQ(form->GetState().GetTotalBytes(), 204800u);
    // The file lasts at least two seconds: a one-second sample shows it.
    double top = 0;
    // The highest sample is used, because those at the start and end of the run may cover only
    // part of a second. The limit of 10 lies far below the expected rate and leaves room for a
    // slow machine.
    for (double kb : form->GetState().GetPlot().GetSamples())
        top = std::max(top, kb);
    EXPECT_GT(top, 10.0);
    EXPECT_GT(form->GetState().GetPlot().GetUpper(), 10.0);
}

namespace {

// The toolbar's buttons as command ids, 0 for a separator.
std::vector<int> ToolBarIds(CQXMainFrame* frame)
{
    std::vector<int> ids;
    for (QAction* a : frame->GetToolBar()->actions())
        ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

// Clicks the middle of a row and checks that it became the current one. The event goes to the
// viewport, because that is the widget of a list view that receives the mouse.
void ClickRow(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr) << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    ASSERT_EQ(list->currentRow(), row);
}

void ClickButton(QDialog* d, const char* name)
{
    auto* b = d->findChild<QPushButton*>(QLatin1String(name));
    // A click on a disabled button does nothing and reports nothing, so the button's state is
    // checked first.
    ASSERT_TRUE(b && b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Customize, Reset, then OK or Cancel.
void ResetCustomize(CQXMainFrame* frame, bool ok)
{
    // The handler has to be set up before the command, which shows the dialog and does not return
    // until it is closed. The flag is captured by value, as the handler runs later.
    qxtest::WhenModal<CQXCustomizeDlg>([ok](CQXCustomizeDlg* d) {
        ClickButton(d, "reset");
        if (ok)
            d->accept();
        else
            d->reject();
    });
    frame->OnCommand(ID_QX_CUSTOMIZE);
}

} // namespace

// Rearranges the toolbar through the dialog, works out the expected order from the original one,
// and then checks it after the dialog closes, after a cancelled reset and after a restart.
TEST_F(FrameFixture, CustomizeAddsRemovesAndOrdersToolbarButtonsKeptInTheProfile)
{
    const std::vector<int> before = ToolBarIds(frame);
    // The steps below take Exit to be the first button and Show Contents the last, so the test
    // ends here if the default set has changed.
    ASSERT_EQ(before.front(), ID_QX_APP_EXIT);
    ASSERT_EQ(before.back(), ID_QX_SHOW_CONTENTS);
    qxtest::WhenModal<CQXCustomizeDlg>([](CQXCustomizeDlg* d) {
        QListWidget* available = d->AvailableList();
        QListWidget* buttons = d->ButtonList();
        // Save As, added after the selected Exit button.
        const auto found = available->findItems(QStringLiteral("Save As..."), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        ClickRow(available, available->row(found[0]));
        // The insertion place is the row selected in the button list: with row 0 selected, the new
        // button lands in row 1.
        ClickRow(buttons, 0);
        ClickButton(d, "add");
        EXPECT_EQ(buttons->item(1)->text(), QStringLiteral("Save As..."));
        EXPECT_TRUE(available->findItems(QStringLiteral("Save As..."), Qt::MatchExactly).isEmpty());
        // Exit leaves the bar and goes back to the list.
        ClickRow(buttons, 0);
        ClickButton(d, "remove");
        EXPECT_EQ(available->findItems(QStringLiteral("Exit"), Qt::MatchExactly).size(), 1);
        // The last button moves up one place; the first cannot.
        ClickRow(buttons, buttons->count() - 1);
        ClickButton(d, "up");
        // The selection moves along with the button, so repeated clicks would carry the same
        // button further up.
        EXPECT_EQ(buttons->currentRow(), buttons->count() - 2);
        ClickRow(buttons, 0);
        EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("up"))->isEnabled());
        d->accept();
    });
    frame->OnCommand(ID_QX_CUSTOMIZE);
    // An order of Exit, A, B, C becomes Save As, A, C, B: Exit is dropped, Save As takes its place
    // in front, and the last two change places.
    std::vector<int> want(before.begin() + 1, before.end());
    want.insert(want.begin(), ID_QX_FILE_SAVE_AS);
    std::swap(want[want.size() - 1], want[want.size() - 2]);
    EXPECT_EQ(ToolBarIds(frame), want);

    // Reset, then Cancel, changes nothing.
    ResetCustomize(frame, false);
    EXPECT_EQ(ToolBarIds(frame), want);

    // A restart reads the arrangement from the profile.
    app->ExitInstance();
    app.reset();
    // Clears the options held in memory, so the arrangement found after the restart can only have
    // come from the profile file.
    ResetProgramOptions();
    EXPECT_NE(ReadFile(dir.str() + "/cfg/Quarrydex_PRO.ini").find("[Toolbar]"), std::string::npos);
    app = std::make_unique<CQXApp>();
    app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
    app->SetSystemPower(&power);
    ASSERT_TRUE(app->InitInstance({}));
    // The old frame went with the old program object. TearDown uses this member too, so it must
    // point to the new window.
    frame = app->GetMainFrameWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ToolBarIds(frame), want);

    // Reset brings the default set back.
    ResetCustomize(frame, true);
    // The set recorded at the very start is compared, so a reset undoes the arrangement that was
    // loaded from the profile as well.
    EXPECT_EQ(ToolBarIds(frame), before);
}
