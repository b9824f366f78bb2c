// The Projects pane, the Schedule dialog and the scheduler in the program
// on the off-screen platform: the list file kept between runs, the tree's
// clipboard and moves, several projects started in order, and a schedule
// entry that starts a real download whose log the Log File pane shows.
#include "app/AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "ui/QXCommandIds.h"
#include "dialogs/CQXPrTreePropDlg.h"
#include "dialogs/CQXScheduleDlg.h"
#include "model/CQXDoc.h"
#include "model/QXProjectsClipboard.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "dialogs/CQXTimer.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QLineEdit>
#include <QTest>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTreeWidget>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

using qxtest::WaitUntil;

namespace {

// A daily entry whose time of day is the local time of when.
QXScheduleEntry DailyAt(const std::string& project, std::time_t when)
{
    // Only the time of day survives, so a moment past midnight still works: 23:59:59 plus two
    // seconds gives 00:00:01, with no date to get wrong.
    std::tm local{};
    localtime_r(&when, &local);
    QXScheduleEntry e;
    e.path = project;
    e.type = QX_SCHEDULE_DAILY;
    e.time.wHour = static_cast<uint16_t>(local.tm_hour);
    e.time.wMinute = static_cast<uint16_t>(local.tm_min);
    e.time.wSecond = static_cast<uint16_t>(local.tm_sec);
    return e;
}

// Start is a separate call rather than part of SetUp, so a test can first put a list file in place
// for the program to read. The tests then work on the list, the tree and the document directly and
// read results back from them or from files under dir.
class PaneFixture : public ::testing::Test {
protected:
    // The environment has to be set before the program object exists. ListPath depends on
    // XDG_DATA_HOME pointing into the test's own directory, which also keeps one test's files out
    // of the next.
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        SetCommandLineFlags({});
    }
    // The profile paths and the fake power layer go in before InitInstance, so start-up already
    // uses them; the scripted prompts follow it. A failed ASSERT here leaves only Start, not the
    // calling test, so frame and tree would still be null there.
    void Start()
    {
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        InstallUiPrompts(&prompts);
        frame = app->GetMainFrameWindow();
        tree = frame->GetProjectsPanel()->GetProjectTree();
        // The condition is always false, so this waits the full 50 ms and gives work queued during
        // start-up time to run.
        WaitUntil([] { return false; }, 50);
    }
    // Tests call this to check what is written at the end, and TearDown calls it again. The null
    // checks and the resets make the second call do nothing. The frame closes first, then
    // ExitInstance runs, and only then is the program object destroyed.
    void Stop()
    {
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        frame = nullptr;
        tree = nullptr;
    }
    void TearDown() override
    {
        Stop();
        SetCommandLineFlags({});
        ResetProgramOptions();
    }
    std::string ListPath() const { return dir.str() + "/data/_qx_pro/_QXprojects.qxpl"; }
    // The tool gets the project path, the URL, the download folder "copy-<name>/" and the title,
    // in that order. Arguments are wrapped in single quotes for the shell, so a name or URL must
    // not contain one. The path comes back even if the tool fails; the EXPECT only records the
    // failure.
    std::string MakeProject(const std::string& name, const std::string& url)
    {
        const std::string path = dir.str() + "/" + name + ".qxp";
        const std::string cmd = std::string(QX_MKPROJECT_EXE) + " '" + path + "' '" + url + "' '" + dir.str() +
                                "/copy-" + name + "/' '" + name + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return path;
    }
    // Needs at least one entry, since front() is read, and each entry must already have a tree
    // item, so Rebuild comes first after direct changes to the list.
    void Select(const std::vector<QXProjectEntry*>& entries)
    {
        tree->clearSelection();
        for (QXProjectEntry* e : entries)
            tree->ItemOf(e)->setSelected(true);
        // NoUpdate moves the current item without touching the selection. The default behaviour
        // would select this item alone and drop the others just marked.
        tree->setCurrentItem(tree->ItemOf(entries.front()), 0, QItemSelectionModel::NoUpdate);
    }
    // Direct children only, in list order; deeper levels need a call of their own.
    std::vector<std::string> Names(const QXProjectEntry* e)
    {
        std::vector<std::string> out;
        for (const auto& c : e->children)
            out.push_back(c->name);
        return out;
    }

    // Declaration order matters: members are destroyed in reverse, so app goes before the prompts
    // and the power layer it was given pointers to, and dir goes last.
    TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    std::unique_ptr<CQXApp> app;
    // Borrowed from the running program and valid only between Start and Stop, which sets them
    // back to null.
    CQXMainFrame* frame = nullptr;
    CQXProjectTree* tree = nullptr;
};

TEST_F(PaneFixture, ListFileIsReadAtStartAndWrittenAtTheEnd)
{
    // Despite the "/>", a FOLDER or ALL_PROJECTS line opens a level that lasts until its own
    // closing line, so project A lies inside Sites. Lines end in CR LF, and the final comparison
    // is byte for byte.
    WriteFile(ListPath(), "<ALL_PROJECTS name=\"Mine\"/>\r\n<FOLDER name=\"Sites\"/>\r\n"
                          "<PROJECT name=\"A\" file=\"/p/a.qxp\" status=\"2\"/>\r\n</FOLDER>\r\n</ALL_PROJECTS>\r\n");
    Start();
    QXProjectList& list = tree->List();
    EXPECT_EQ(list.Root()->name, "Mine");
    ASSERT_EQ(Names(list.Root()), std::vector<std::string>{"Sites"});
    // The list's root is itself a tree item, so the path is root, then Sites, then A.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->child(0)->text(0), "A");
    EXPECT_TRUE(prompts.MessageBoxTexts().empty());
    // A project opened now gets an entry of its own, selected alone.
    tree->SetCurrentProject("B", "/p/b.qxp");
    std::vector<std::string> files;
    std::vector<std::intptr_t> items;
    tree->GetSelectedProjects(files, items);
    EXPECT_EQ(files, std::vector<std::string>{"/p/b.qxp"});
    // A set drops duplicates, so its size equals the entry count only if no two entries share an
    // id, including the one just added.
    std::set<int> ids;
    for (QXProjectEntry* e : list.PreOrder())
        ids.insert(e->id);
    EXPECT_EQ(ids.size(), list.Count());
    // B is taken out again so that the saved file differs from the original by the new folder
    // alone. Selecting the root first makes the folder land there, after Sites, and not inside it.
    tree->RemoveEntriesOfFile("/p/b.qxp");
    tree->SelectEntry(list.Root());
    frame->GetProjectsPanel()->OnCommand(ID_QX_ADD_FOLDER);
    // The file is compared only after the shutdown, because that is when the list is written.
    Stop();
    EXPECT_EQ(ReadFile(ListPath()),
              "<ALL_PROJECTS name=\"Mine\"/>\r\n<FOLDER name=\"Sites\"/>\r\n"
              "<PROJECT name=\"A\" file=\"/p/a.qxp\" status=\"2\"/>\r\n</FOLDER>\r\n<FOLDER name=\"New Folder\"/>\r\n"
              "</FOLDER>\r\n</ALL_PROJECTS>\r\n");
}

TEST_F(PaneFixture, DamagedListIsReadAsFarAsGoodAndKept)
{
    const std::string damaged = "<ALL_PROJECTS name=\"Mine\"/>\r\n<PROJECT name=\"A\" file=\"/p/a.qxp\"/>\r\n"
                                "</FOLDER>\r\n<PROJECT name=\"B\" file=\"/p/b.qxp\"/>\r\n</ALL_PROJECTS>\r\n";
    WriteFile(ListPath(), damaged);
    Start();
    // The message may come after Start has returned, so the test waits for it before reading the
    // first text.
    ASSERT_TRUE(WaitUntil([&] { return !prompts.MessageBoxTexts().empty(); }, 5000));
    EXPECT_NE(prompts.MessageBoxTexts()[0].find("damaged at line 3"), std::string::npos);
    EXPECT_EQ(Names(tree->List().Root()), std::vector<std::string>{"A"});
    // The damaged text is preserved unchanged beside the list file, so the entries that were not
    // read can still be recovered by hand.
    EXPECT_EQ(ReadFile(ListPath() + ".damaged"), damaged);
}

TEST_F(PaneFixture, TreeCopiesCutsPastesAndRefusesDropsOntoDescendants)
{
    Start();
    const std::string one = MakeProject("one", "http://127.0.0.1:9/");
    QXProjectList& list = tree->List();
    // A null parent means the root. The list owns what is inserted, and these pointers last only
    // as long as their entries: after the cut below, a and b must not be used again.
    QXProjectEntry* folder = list.Insert(list.NewEntry(QXProjectEntry::kFolder, "F"), nullptr);
    QXProjectEntry* inner = list.Insert(list.NewEntry(QXProjectEntry::kFolder, "Inner"), folder);
    QXProjectEntry* a = list.Insert(list.NewEntry(QXProjectEntry::kProject, "one", one), folder);
    QXProjectEntry* b = list.Insert(list.NewEntry(QXProjectEntry::kProject, "two", "/p/two.qxp"), nullptr);
    // Entries put straight into the list have no tree items until the tree is rebuilt, and Select
    // relies on those items.
    tree->Rebuild();

    // The first argument is what is dragged, the second where it would land. Moving a folder into
    // itself or below itself would cut it off from the root, and the root cannot move at all.
    EXPECT_FALSE(tree->CanDrop(folder, inner));
    EXPECT_FALSE(tree->CanDrop(folder, folder));
    EXPECT_FALSE(tree->CanDrop(list.Root(), b));
    EXPECT_TRUE(tree->CanDrop(b, inner));

    // Copy: a folder and two projects give two records in room for three.
    Select({folder, a, b});
    frame->SetActivePane(1);
    ASSERT_TRUE(tree->CopyToClipboard());
    const QByteArray block = QApplication::clipboard()->mimeData()->data(CQXProjectTree::kMimeType);
    // Four bytes of header plus 520 bytes for each of the three selected entries make 1564. The
    // folder counts towards the size but fills no record, so only two records are read back.
    ASSERT_EQ(block.size(), 4 + 3 * 520);
    std::vector<QXClipboardProject> records;
    ASSERT_TRUE(ReadProjectsClipboardBlock(std::string_view(block.constData(), 1564), records, nullptr));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QXClipboardProject{"one", one}));

    // Cut removes only the projects.
    ASSERT_TRUE(tree->CutToClipboard());
    // Project "two" leaves the root and "one" leaves F, while F stays although it was selected
    // too.
    EXPECT_EQ(Names(list.Root()), std::vector<std::string>{"F"});
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Inner"});

    // Paste copies each project file beside itself, opens the copy with
    // "_N" added to its title and lists it once.
    tree->SelectEntry(inner);
    // The second record names /p/two.qxp, which this test does not create. It yields no entry, and
    // the paste still counts as a success because of the first one.
    ASSERT_TRUE(tree->PasteFromClipboard());
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/one_2.qxp"));
    ASSERT_EQ(Names(inner), std::vector<std::string>{"one_2"});
    EXPECT_EQ(inner->children[0]->file, dir.str() + "/one_2.qxp");
    EXPECT_EQ(GetCurrentDoc()->GetProjectPathRef(), dir.str() + "/one_2.qxp");
    EXPECT_EQ(GetCurrentDoc()->GetTitle(), "one_2");
    // Pasting also opens the copy, and opening an unlisted project adds an entry. Finding the very
    // entry inside Inner shows that the open reused it instead of adding a second one.
    EXPECT_EQ(tree->List().FindProjectEntry(dir.str() + "/one_2.qxp"), inner->children[0].get());

    // A hostile block on the clipboard gives a message, no entries.
    auto* bad = new QMimeData;
    // The header announces five records, which would need 4 + 5 * 520 = 2604 bytes, but just five
    // bytes follow it. The explicit length 9 is needed because the text holds zero bytes. The
    // clipboard takes ownership of the data object.
    bad->setData(CQXProjectTree::kMimeType, QByteArray("\x05\0\0\0short", 9));
    QApplication::clipboard()->setMimeData(bad);
    const std::size_t before = list.Count();
    EXPECT_FALSE(tree->PasteFromClipboard());
    EXPECT_EQ(list.Count(), before);
    ASSERT_FALSE(prompts.MessageBoxTexts().empty());
    EXPECT_NE(prompts.MessageBoxTexts().back().find("cannot be read"), std::string::npos);
}

// A click on a check box's indicator.
void ClickBox(QCheckBox* box)
{
    // The indicator sits at the left edge, so the click goes six pixels in. The middle of a wide
    // check box can lie beyond its label, where a click does not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Runs fn on the properties dialog once it is open, then clicks its Close.
void OnPropertiesDialog(const std::function<void(CQXPrTreePropDlg*)>& fn)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        auto* dlg = qobject_cast<CQXPrTreePropDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before fn runs, because clicks and keys in fn can process events and would
        // otherwise let the timer enter it again. Deletion is deferred since this code runs from
        // the timer's own signal.
        poll->stop();
        poll->deleteLater();
        fn(dlg);
        QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->buttons().front(), Qt::LeftButton);
    });
    poll->start(5);
}

TEST_F(PaneFixture, NodePropertiesShowAndChangeTheTitleAndProjectFile)
{
    Start();
    const std::string one = MakeProject("one", "http://127.0.0.1:9/");
    const std::string other = MakeProject("other", "http://127.0.0.1:9/");
    QXProjectList& list = tree->List();
    QXProjectEntry* folder = list.Insert(list.NewEntry(QXProjectEntry::kFolder, "F"), nullptr);
    QXProjectEntry* project = list.Insert(list.NewEntry(QXProjectEntry::kProject, "one", one), folder);
    tree->Rebuild();
    CQXProjectsPanel* pane = frame->GetProjectsPanel();

    // A project: read only until "Change properties" is ticked; "..."
    // picks another file.
    Select({project});
    // Queued ahead of time; the click on "..." further down takes this answer instead of showing a
    // file dialog.
    prompts.PushFileDialogAnswer(other);
    bool ran = false;
    OnPropertiesDialog([&](CQXPrTreePropDlg* dlg) {
        ran = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(dlg->TitleEdit()->text(), QStringLiteral("one"));
        EXPECT_EQ(dlg->FileEdit()->text(), QString::fromStdString(one));
        EXPECT_TRUE(dlg->TitleEdit()->isReadOnly());
        EXPECT_TRUE(dlg->FileEdit()->isReadOnly());
        EXPECT_FALSE(dlg->BrowseButton()->isEnabled());
        ClickBox(dlg->ChangeBox());
        EXPECT_FALSE(dlg->TitleEdit()->isReadOnly());
        EXPECT_FALSE(dlg->FileEdit()->isReadOnly());
        ASSERT_TRUE(dlg->BrowseButton()->isEnabled());
        // The file label's "&" marks its mnemonic for the file field.
        QLabel* fileLabel = nullptr;
        for (QLabel* l : dlg->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("&Project File:"))
                fileLabel = l;
        ASSERT_NE(fileLabel, nullptr);
        EXPECT_EQ(fileLabel->buddy(), dlg->FileEdit());
        dlg->TitleEdit()->selectAll();
        QTest::keyClicks(dlg->TitleEdit(), QStringLiteral("Renamed"));
        QTest::mouseClick(dlg->BrowseButton(), Qt::LeftButton);
        EXPECT_EQ(dlg->FileEdit()->text(), QString::fromStdString(other));
    });
    // Returns only after the dialog has closed, so the local variables captured by reference are
    // still alive during the callback and the changes are in the entry by the next line. The ran
    // flag catches a command that opens no dialog.
    ASSERT_TRUE(pane->OnCommand(32774));
    EXPECT_TRUE(ran);
    EXPECT_EQ(project->name, "Renamed");
    EXPECT_EQ(project->file, other);
    EXPECT_EQ(tree->ItemOf(project)->text(0), QStringLiteral("Renamed"));
    ASSERT_EQ(prompts.FileDialogRequests().size(), 1u);
    // The file dialog starts from the file the entry had before, not from an empty name.
    EXPECT_EQ(prompts.FileDialogRequests()[0].initialName, one);

    // A folder has no project file; without the box ticked nothing changes.
    Select({folder});
    ran = false;
    OnPropertiesDialog([&](CQXPrTreePropDlg* dlg) {
        ran = true;
        EXPECT_EQ(dlg->TitleEdit()->text(), QStringLiteral("F"));
        EXPECT_FALSE(dlg->FileEdit()->isEnabled());
        EXPECT_FALSE(dlg->BrowseButton()->isEnabled());
        // Ticking the box does not enable browsing for a folder. It is then unticked again, and
        // setText works even on a read-only field, so the new title reaches the dialog but must
        // not reach the entry.
        ClickBox(dlg->ChangeBox());
        EXPECT_FALSE(dlg->BrowseButton()->isEnabled());
        ClickBox(dlg->ChangeBox());
        dlg->TitleEdit()->setText(QStringLiteral("Ignored"));
    });
    ASSERT_TRUE(pane->OnCommand(32774));
    EXPECT_TRUE(ran);
    EXPECT_EQ(folder->name, "F");
}

TEST_F(PaneFixture, StartsSelectedProjectsInOrderAndShowsTheirStates)
{
    TempDir site;
    WriteFile(site.str() + "/a.html", "<html><body>a</body></html>");
    WriteFile(site.str() + "/b.html", "<html><body>b</body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    Start();
    const std::string pa = MakeProject("pa", nginx.Url("/a.html"));
    const std::string pb = MakeProject("pb", nginx.Url("/b.html"));
    QXProjectList& list = tree->List();
    QXProjectEntry* ea = list.Insert(list.NewEntry(QXProjectEntry::kProject, "pa", pa), nullptr);
    QXProjectEntry* eb = list.Insert(list.NewEntry(QXProjectEntry::kProject, "pb", pb), nullptr);
    // Ids are kept and looked up afresh at each check, so nothing here depends on an entry's
    // address staying the same while projects are opened and run.
    const int ida = ea->id, idb = eb->id;
    tree->Rebuild();
    ASSERT_TRUE(GetCurrentDoc()->OnOpenDocument(pa));
    frame->SetActivePane(1);
    // The start command below acts on the pane's selection, so the pane has to be active before
    // the selection is made and the download started.
    ASSERT_TRUE(WaitUntil([&] { return frame->GetActivePane() == 1; }, 2000));
    Select({list.FindById(ida), list.FindById(idb)});
    std::vector<std::string> files;
    std::vector<std::intptr_t> items;
    frame->GetProjectsPanel()->GetSelectedProjects(files, items);
    ASSERT_EQ(files, (std::vector<std::string>{pa, pb}));
    frame->OnStartDownload();
    // Both entries must reach state 2 and the document must be idle; one finished project alone
    // could be seen between the two runs. On a timeout the states are printed, with -1 for an
    // entry that is gone.
    ASSERT_TRUE(WaitUntil([&] {
        QXProjectEntry* a = list.FindById(ida);
        QXProjectEntry* b = list.FindById(idb);
        return a && b && a->status == 2 && b->status == 2 && !GetCurrentDoc()->IsDownloading();
    })) << (list.FindById(ida) ? list.FindById(ida)->status : -1) << " "
        << (list.FindById(idb) ? list.FindById(idb)->status : -1) << " " << GetCurrentDoc()->IsDownloading();
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/copy-pa/a.html"));
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/copy-pb/b.html"));
    // The last project of the list stays open and bold.
    EXPECT_EQ(GetCurrentDoc()->GetProjectPathRef(), pb);
    EXPECT_TRUE(tree->ItemOf(list.FindById(idb))->font(0).bold());
    // Each shows its state's picture, one image for both; a folder has another.
    const qint64 shown = tree->ItemOf(list.FindById(ida))->icon(0).cacheKey();
    EXPECT_EQ(tree->ItemOf(list.FindById(idb))->icon(0).cacheKey(), shown);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    EXPECT_NE(tree->topLevelItem(0)->icon(0).cacheKey(), shown);
}

TEST_F(PaneFixture, ScheduleEntryDueInTwoSecondsDownloadsAndTheLogPaneShowsIt)
{
    TempDir site;
    WriteFile(site.str() + "/index.html", "<html><body><a href=\"next.html\">n</a></body></html>");
    WriteFile(site.str() + "/next.html", "<html><body>next</body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    Start();
    const std::string project = MakeProject("sched", nginx.Url("/index.html"));
    // Two seconds leave time to add the entry and start the timer before the moment arrives; a
    // daily entry whose time had just passed would not be due now.
    const std::time_t due = std::time(nullptr) + 2;
    QXScheduleEntry e = DailyAt(project, due);
    CQXSchedule& schedule = app->GetSchedule();
    schedule.AddEntry(&e);
    schedule.StartTimer(app.get());
    EXPECT_TRUE(frame->IsFrameTimerRunning(QX_TIMER_SCHEDULE));

    // The download has to begin through the timer alone, as the test gives no start command. The
    // next check makes sure it did not begin early.
    ASSERT_TRUE(WaitUntil([&] { return GetCurrentDoc()->IsDownloading(); }, 15000));
    EXPECT_GE(std::time(nullptr), due);
    // The Log File pane shows the run's entries while it goes on.
    ASSERT_TRUE(WaitUntil([&] { return frame->GetLogPanel()->GetText().contains("Number of Files: 2"); }))
        << frame->GetLogPanel()->GetText().toStdString();
    const QString log = frame->GetLogPanel()->GetText();
    EXPECT_TRUE(log.contains("Download is Started"));
    EXPECT_TRUE(log.contains("Download is Completed")) << log.toStdString();
    // The run ends by itself; the entry is done and the project saved.
    ASSERT_TRUE(WaitUntil([&] { return schedule.GetEntry(0)->runCount == 1; }));
    EXPECT_EQ(schedule.GetEntry(0)->state, 2);
    EXPECT_FALSE(GetCurrentDoc()->IsDownloading());
    EXPECT_FALSE(GetCurrentDoc()->IsProjectModified());
    EXPECT_FALSE(IsScheduledRun());
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/copy-sched/next.html"));
    // This entry does not ask for a shutdown, so the power layer must stay untouched.
    EXPECT_EQ(power.PowerOffCalls(), 0);
    // Kept in the profile at the end.
    Stop();
    QXIniProfile ini;
    ASSERT_TRUE(ini.Load(dir.str() + "/cfg/Quarrydex_PRO.ini"));
    EXPECT_EQ(ini.GetString("Schedule", "FieName01", ""), project);
}

TEST_F(PaneFixture, ScheduledShutdownGoesThroughThePowerLayer)
{
    TempDir site;
    WriteFile(site.str() + "/index.html", "<html><body>x</body></html>");
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    Start();
    // Replaces the countdown with one that agrees at once, so the shutdown goes ahead without a
    // wait or a window.
    app->SetCountdownRunner([](int, const std::string&) { return true; });
    const std::string project = MakeProject("off", nginx.Url("/index.html"));
    QXScheduleEntry e = DailyAt(project, std::time(nullptr) + 2);
    e.shutdown = true;
    CQXSchedule& schedule = app->GetSchedule();
    schedule.AddEntry(&e);
    schedule.StartTimer(app.get());
    // The fake power layer takes the request; nothing really shuts down.
    ASSERT_TRUE(WaitUntil([&] { return power.PowerOffCalls() == 1; }));
    // The power request may arrive before the run is counted, hence a second wait rather than a
    // direct check.
    EXPECT_TRUE(WaitUntil([&] { return schedule.GetEntry(0)->runCount == 1; }));
}

}  // namespace

// The dialog on its own: the list, the fields of the selection, the list
// commands and the result.
TEST(ScheduleDialog, EditsACopyAndGivesItBackOnOk)
{
    // m_schedule carries the entries both ways: it is filled before InitDialog and read after
    // accept. In between, the edits live in the dialog's editor. m_browse stands in for the file
    // dialog and supplies the path of a new entry.
    CQXScheduleDlg dlg;
    QXScheduleEntry a;
    a.path = "/p/a.qxp";
    a.type = QX_SCHEDULE_FOLLOWING;   // first: shown and kept as Disabled
    QXScheduleEntry b;
    b.path = "/p/b.qxp";
    b.type = QX_SCHEDULE_WEEKLY;
    b.weekday = 3;
    b.time.wHour = 14;
    b.time.wMinute = 30;
    QXScheduleEntry c;
    c.path = "/p/c.qxp";
    c.type = QX_SCHEDULE_MONTHLY;
    c.day = 9;
    dlg.m_schedule.AddEntry(&a);
    dlg.m_schedule.AddEntry(&b);
    dlg.m_schedule.AddEntry(&c);
    dlg.m_browse = [](const std::string&) { return std::string("/p/new.qxp"); };
    dlg.InitDialog();
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.Interval()->count(), 6);   // no "Following Previous" first
    EXPECT_EQ(dlg.Interval()->currentIndex(), 0);
    // Command 32818 moves the selection up, which the first entry cannot do.
    EXPECT_FALSE(dlg.IsCommandEnabled(32818));

    // From the second entry on there is a previous one to follow, so the interval list grows from
    // six choices to seven. The weekday box shows index 3, the weekday given to b.
    dlg.SelectItem(1);
    EXPECT_EQ(dlg.Interval()->count(), 7);
    EXPECT_EQ(dlg.Interval()->currentIndex(), 2);
    EXPECT_EQ(dlg.findChild<QComboBox*>("1109")->currentIndex(), 3);
    EXPECT_TRUE(dlg.findChild<QComboBox*>("1109")->isEnabled());
    int h = 0, m = 0, s = 0;
    ASSERT_TRUE(dlg.Timer()->GetTime(h, m, s));
    // 14 * 100 + 30 gives 1430, so one comparison covers hour and minute.
    EXPECT_EQ(h * 100 + m, 1430);
    // "Every" uses the 24-hour form.
    dlg.Interval()->setCurrentIndex(5);
    EXPECT_FALSE(dlg.Timer()->Logic().IsTwelveHour());
    EXPECT_FALSE(dlg.findChild<QComboBox*>("1109")->isEnabled());

    // Removing the selection shows the next entry, which keeps its fields;
    // the removed entry's edits went into it before it was freed.
    ASSERT_TRUE(dlg.RunCommand(32817));
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.Editor().Selected(), 1);
    EXPECT_EQ(dlg.Editor().Entry(1).path, "/p/c.qxp");
    EXPECT_EQ(dlg.Interval()->currentIndex(), 3);
    // The order goes from a, c to c, a, and the new entry follows at index 2.
    ASSERT_TRUE(dlg.RunCommand(32818));   // c moves up
    ASSERT_TRUE(dlg.RunCommand(32816));   // new entry at the end
    EXPECT_EQ(dlg.Editor().Selected(), 2);
    dlg.accept();
    ASSERT_EQ(dlg.m_schedule.GetCount(), 3);
    EXPECT_EQ(dlg.m_schedule.GetEntry(0)->path, "/p/c.qxp");
    EXPECT_EQ(dlg.m_schedule.GetEntry(0)->day, 9);
    EXPECT_EQ(dlg.m_schedule.GetEntry(1)->path, "/p/a.qxp");
    // a is now second, where following a previous entry would be possible, yet it stays Disabled:
    // the change made while it was first is not reversed by moving it.
    EXPECT_EQ(dlg.m_schedule.GetEntry(1)->type, QX_SCHEDULE_DISABLED);
    EXPECT_EQ(dlg.m_schedule.GetEntry(2)->path, "/p/new.qxp");

    // Cancelling leaves m_schedule empty, not holding the entries it was given, so a caller must
    // not copy it back after a reject.
    CQXScheduleDlg cancelled;
    cancelled.m_schedule.AddEntry(&a);
    cancelled.InitDialog();
    cancelled.reject();
    EXPECT_EQ(cancelled.m_schedule.GetCount(), 0);
}

// The time entry control as the user types and steps.
TEST(TimeControl, TypingAndSteppingInTheFields)
{
    CQXTimer timer(nullptr);
    // Fixes the 12-hour form so that the result does not depend on the locale of the machine.
    // 13:05:09 then shows as 1, 05 and PM, which is index 1.
    timer.SetTwelveHourForTest(true);
    timer.SetLocaleFormat(true);
    timer.SetTime(13, 5, 9);
    EXPECT_EQ(timer.Edit(0)->text(), "1");
    EXPECT_EQ(timer.Edit(1)->text(), "05");
    EXPECT_TRUE(timer.AmPm()->isVisibleTo(&timer));
    EXPECT_EQ(timer.AmPm()->currentIndex(), 1);
    // "75" is undone to "7", a further bad value resets the field.
    timer.Edit(1)->clear();
    QTest::keyClicks(timer.Edit(1), "75");
    EXPECT_EQ(timer.Edit(1)->text(), "7");
    QTest::keyClicks(timer.Edit(1), "9");
    EXPECT_EQ(timer.Edit(1)->text(), "00");
    timer.Edit(1)->selectAll();
    QTest::keyClicks(timer.Edit(1), "59");
    EXPECT_EQ(timer.Edit(1)->text(), "59");
    // The up button steps the field that had the focus last.
    timer.show();
    timer.Edit(1)->setFocus();
    QApplication::processEvents();
    // 59 wraps round to 00 without carrying into the hour: 13 * 10000 + 0 * 100 + 9 gives 130009,
    // still thirteen o'clock.
    timer.StepUp();
    EXPECT_EQ(timer.Edit(1)->text(), "00");
    int h = 0, m = 0, s = 0;
    ASSERT_TRUE(timer.GetTime(h, m, s));
    EXPECT_EQ(h * 10000 + m * 100 + s, 130009);
    // The 24-hour form hides AM/PM and keeps the time.
    timer.SetLocaleFormat(false);
    EXPECT_FALSE(timer.AmPm()->isVisibleTo(&timer));
    EXPECT_EQ(timer.Edit(0)->text(), "13");
}

TEST_F(PaneFixture, DeleteProjectFromTheTreeRemovesItsEntriesAndClosesTheProject)
{
    Start();
    const std::string one = MakeProject("one", "http://127.0.0.1:9/");
    // Opening the project also lists it. The same file is then listed again under another title
    // inside a folder, so the delete has two entries to find.
    ASSERT_TRUE(GetCurrentDoc()->OnOpenDocument(one));
    QXProjectList& list = tree->List();
    ASSERT_NE(list.FindProjectEntry(one), nullptr);
    QXProjectEntry* folder = list.Insert(list.NewEntry(QXProjectEntry::kFolder, "F"), nullptr);
    list.Insert(list.NewEntry(QXProjectEntry::kProject, "one again", one), folder);
    tree->Rebuild();
    tree->SelectEntry(list.FindProjectEntry(one));
    // One entry is selected, but the match is by file, so both go. The project file itself stays
    // on disk, while the open document is closed because it belonged to that file.
    frame->GetProjectsPanel()->OnCommand(ID_QX_DELETE_PROJECT_FROM_TREE);
    EXPECT_EQ(list.FindProjectEntry(one), nullptr);
    EXPECT_EQ(list.Count(), 2u);   // the root and the folder
    EXPECT_TRUE(std::filesystem::exists(one));
    EXPECT_FALSE(GetCurrentDoc()->IsProjectOpen());
}

TEST_F(PaneFixture, ScheduledProjectThatCannotOpenFreesItsEntry)
{
    Start();
    const std::string broken = dir.str() + "/broken.qxp";
    // The file exists but its content is no project, so the failure comes when it is opened, after
    // the entry has already fallen due.
    WriteFile(broken, "not a project");
    CQXSchedule& schedule = app->GetSchedule();
    const QXScheduleEntry e = DailyAt(broken, std::time(nullptr) + 2);
    schedule.AddEntry(&e);
    schedule.StartTimer(app.get());
    // State 2 is also what a successful run ends in, so it does not show success by itself; the
    // run count of 0 tells the two apart.
    ASSERT_TRUE(WaitUntil([&] { return schedule.GetEntry(0)->state == 2; }, 15000));
    EXPECT_EQ(schedule.GetEntry(0)->runCount, 0);
    // Neither the running flag nor the pending flag may outlast the failed start, or the program
    // would still look busy with a scheduled run that does not exist.
    EXPECT_FALSE(IsScheduledRun());
    EXPECT_FALSE(IsScheduledStartPending());
    EXPECT_FALSE(GetCurrentDoc()->IsDownloading());
}
