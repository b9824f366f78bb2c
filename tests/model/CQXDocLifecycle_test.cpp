/*
 * Follows a project document through saving, opening, closing, backup and templates, with real
 * files in a temporary directory. A recording frame collects the messages sent to the main window,
 * and scripted prompts stand in for the user. Answers have to be pushed before the call that asks
 * for them and are used up in that order. Tests then compare three things: the state of the
 * document, the bytes on disk, and the dialogs or messages that appeared. Failure cases matter
 * most here, since a failed save or open must lose neither the old file nor the modified flag.
 */
#include "model/CQXDoc.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

QXProgramOptions TestOptions(const std::string& dir, int backup) {
    QXProgramOptions o;
    // Auto save is off so that closing a changed project asks first; the close test switches it on
    // for one case.
    o.AutoSave = 0;
    o.AutoSaveTime = 1;
    o.CheckUpdates = 0;
    o.BackupProject = backup;
    // The save dialog is expected to start in this folder.
    o.LastDir = dir;
    return o;
}

// Member order matters: the scopes point to frame and ui, and the options use dir, so those must
// be built first. Destruction runs the other way round and ends the scopes before the objects they
// refer to.
class DocLifecycle : public ::testing::Test {
protected:
    qxtest::TempDir dir;
    QXRecordingFrameChannel frame;
    QXScriptedUiPrompts ui;
    QXScopedMainFrame frameScope{&frame};
    QXScopedUiPrompts uiScope{&ui};
    std::unique_ptr<QXScopedProgramOptions> options =
        std::make_unique<QXScopedProgramOptions>(TestOptions(dir.str(), 0));

    std::string P(const std::string& name) const { return (dir.path() / name).string(); }

    void UseBackups() {
        // The old scope must end before the new one begins. A plain assignment would build the new
        // scope first and end the old one after it.
        options.reset();
        options = std::make_unique<QXScopedProgramOptions>(TestOptions(dir.str(), 1));
    }

    // Writes a project file with this title through a document of its own.
    void MakeProject(const std::string& path, const std::string& title) {
        // Without a main frame during this save, the fixture's recorder stays free of messages
        // that the test didn't cause.
        QXScopedMainFrame quiet(nullptr);
        CQXDoc d;
        d.m_settings.title = title;
        d.m_projectPath = path;
        // A failure here leaves just this helper, not the calling test, which goes on without its
        // file.
        ASSERT_TRUE(d.SaveProjectFile(path));
    }

    static bool Contains(const std::vector<unsigned>& v, unsigned m) {
        return std::find(v.begin(), v.end(), m) != v.end();
    }
};

TEST_F(DocLifecycle, SaveWithoutPathAsksForAFileThenReopens) {
    CQXDoc doc;
    doc.m_settings.title = "My: Site?";
    doc.SetProjectOpen(1);
    doc.SetModified(1);
    ui.PushFileDialogAnswer(P("chosen"));  // no extension typed
    ASSERT_TRUE(doc.SaveProject(true));

    auto reqs = ui.FileDialogRequests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].save);
    EXPECT_EQ(reqs[0].title, "Save Project File");
    // Characters unfit for a file name are replaced: the colon becomes "_" and the question mark
    // "^".
    EXPECT_EQ(reqs[0].initialName, "My_ Site^.qxp");
    EXPECT_EQ(reqs[0].initialFolder, dir.str());
    EXPECT_EQ(reqs[0].filter, "Quarrydex Project File (*.qxp) | *.qxp||");
    // The typed name had no extension, so .qxp was added.
    EXPECT_EQ(doc.m_projectPath, P("chosen.qxp"));
    EXPECT_FALSE(doc.IsProjectModified());
    ASSERT_TRUE(fs::exists(P("chosen.qxp")));
    // Neither group nor others may read the project file.
    EXPECT_EQ(fs::status(P("chosen.qxp")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    auto recs = frame.Records();
    ASSERT_FALSE(recs.empty());
    // The new path is announced last, as the payload of the message.
    EXPECT_EQ(recs.back().msg, WM_QX_PROJECT_FILE);
    EXPECT_EQ(*recs.back().PayloadAs<std::string>(), P("chosen.qxp"));

    // Another document opens it; the messages come in the order the panes expect.
    CQXDoc other;
    frame.Clear();
    ASSERT_TRUE(other.OpenProjectByPath(P("chosen.qxp"), true));
    EXPECT_EQ(other.m_settings.title, "My: Site?");
    EXPECT_TRUE(other.IsProjectOpen());
    EXPECT_TRUE(other.IsTreeReady());
    // The log path follows from the project path, with .log in place of .qxp.
    EXPECT_EQ(other.m_logPath, P("chosen.log"));
    // The whole sequence is compared, so an added, missing or swapped message fails the test.
    // Opening closes the current state first, even in a fresh document, which is why clear and
    // suspend come twice.
    EXPECT_EQ(frame.Messages(),
              (std::vector<unsigned>{WM_QX_TREE_CLEAR, WM_QX_TREE_SUSPEND,  // closing
                                     WM_QX_RIBBON_REFRESH,
                                     WM_QX_TREE_CLEAR, WM_QX_TREE_SUSPEND,  // opening
                                     WM_QX_TREE_SUSPEND, WM_QX_TREE_REBUILD, WM_QX_LOG_TEXT,
                                     WM_QX_WINDOW_TITLE, WM_QX_PROJECT_CURRENT,
                                     WM_QX_PROJECT_SELECT, WM_QX_RIBBON_REFRESH}));
    // Opening starts the timer even though the AutoSave option is 0.
    EXPECT_EQ(ui.RunningTimers(), std::vector<int>{QX_TIMER_AUTOSAVE});
    EXPECT_TRUE(ui.MessageBoxTexts().empty());
}

TEST_F(DocLifecycle, CancelledSaveDialogKeepsEverything) {
    CQXDoc doc;
    doc.m_settings.title = "Site";
    doc.SetModified(1);
    // With no path set, the save has to ask for one; cancelling must then count as a failed save.
    ui.PushFileDialogCancel();
    EXPECT_FALSE(doc.SaveProject(false));
    EXPECT_TRUE(doc.IsProjectModified());
    EXPECT_FALSE(doc.HasProjectPath());
}

TEST_F(DocLifecycle, SaveDuringDownloadStaysModified) {
    CQXDoc doc;
    doc.m_projectPath = P("run.qxp");
    doc.SetModified(1);
    // While a download runs, a save succeeds but leaves the modified flag set, so the project is
    // saved again later. The same call clears the flag once the run is over.
    doc.m_running = 1;
    EXPECT_TRUE(doc.SaveProject(true));
    EXPECT_TRUE(doc.IsProjectModified());
    EXPECT_EQ(doc.SaveProjectLocked(), 1);
    EXPECT_TRUE(doc.IsProjectModified());
    doc.m_running = 0;
    EXPECT_EQ(doc.SaveProjectLocked(), 1);
    EXPECT_FALSE(doc.IsProjectModified());
    EXPECT_TRUE(fs::exists(P("run.qxp")));

    CQXDoc unsaved;
    // Without a path this variant returns 0.
    EXPECT_EQ(unsaved.SaveProjectLocked(), 0);
}

TEST_F(DocLifecycle, FailedSaveInUnwritableFolderKeepsOldFileAndFlag) {
    // Permission bits don't bind root, so the save would succeed and the test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directories(P("ro"));
    // The file itself stays writable and only its folder gets mode 0500. The save fails all the
    // same, because it creates a new file in the folder instead of writing over the old one.
    std::string path = P("ro/site.qxp");
    MakeProject(path, "Old");
    std::string before = qxtest::ReadFile(path);
    ::chmod(P("ro").c_str(), 0500);

    CQXDoc doc;
    doc.m_projectPath = path;
    doc.m_settings.title = "New";
    doc.SetModified(1);
    EXPECT_FALSE(doc.SaveProject(true));
    ::chmod(P("ro").c_str(), 0700);

    // Write permission has been given back by now, since the temporary directory can't be emptied
    // without it.
    EXPECT_TRUE(doc.IsProjectModified());
    EXPECT_EQ(qxtest::ReadFile(path), before);
    ASSERT_EQ(ui.MessageBoxTexts().size(), 1u);
    EXPECT_EQ(ui.MessageBoxTexts()[0], "Error writing file '" + path + "': Permission denied");
}

TEST_F(DocLifecycle, FailedWriteLeavesNoTempFileAndOldFileIntact) {
    std::string path = P("site.qxp");
    MakeProject(path, "Old");
    std::string before = qxtest::ReadFile(path);

    CQXDoc doc;
    doc.m_projectPath = path;
    // The long title pushes the file well past the limit of 1024 bytes set below.
    doc.m_settings.title = std::string(4096, 'x');
    doc.SetModified(1);
    // A file size limit makes the write fail, also for root.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering the soft limit alone allows an ordinary user to raise it again afterwards.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    bool ok = doc.SaveProject(true);
    // Limit and handler apply to the whole process, so both are restored before any check can
    // write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(doc.IsProjectModified());
    EXPECT_EQ(qxtest::ReadFile(path), before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    // The old project must be the only file in the directory.
    EXPECT_EQ(files, 1) << "temporary file left behind";
}

TEST_F(DocLifecycle, BackupHoldsThePreviousVersion) {
    UseBackups();
    std::string path = P("b.qxp");
    CQXDoc doc;
    doc.m_projectPath = path;
    doc.m_settings.title = "First";
    ASSERT_TRUE(doc.SaveProjectFile(path));
    // The first save finds no earlier file, so there is nothing to back up.
    EXPECT_FALSE(fs::exists(P("b.qxb")));
    std::string first = qxtest::ReadFile(path);
    doc.m_settings.title = "Second";
    ASSERT_TRUE(doc.SaveProjectFile(path));
    // The backup must match the first version byte for byte, while the project file already holds
    // the second.
    EXPECT_EQ(qxtest::ReadFile(P("b.qxb")), first);
    EXPECT_NE(qxtest::ReadFile(path), first);
    EXPECT_EQ(fs::status(P("b.qxb")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DocLifecycle, DamagedProjectOffersTheBackup) {
    UseBackups();
    // A valid project saved under the backup name; the file beside it, with the project name, is
    // not one.
    MakeProject(P("s.qxb"), "From backup");
    qxtest::WriteFile(P("s.qxp"), std::string("\x05" "Other", 6));

    {   // No: the open fails and nothing is copied.
        CQXDoc doc;
        // The first box only informs and the second asks, so the order of these two answers
        // matters.
        ui.PushMessageBoxAnswer(QX_IDOK);  // not a valid project
        ui.PushMessageBoxAnswer(QX_IDNO);  // the backup question
        EXPECT_FALSE(doc.OpenProjectByPath(P("s.qxp"), true));
        auto texts = ui.MessageBoxTexts();
        // Refusing the backup leads to a third box, for which no answer was scripted.
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], "The file  '" + P("s.qxp") + "' is not a valid Quarrydex project.");
        EXPECT_EQ(texts[1], "Do you want to load the project backup copy?");
        EXPECT_EQ(texts[2], "Cannot open project file '" + P("s.qxp") + "'.");
        EXPECT_FALSE(doc.IsProjectOpen());
        EXPECT_EQ(qxtest::ReadFile(P("s.qxp")), std::string("\x05" "Other", 6));
    }
    // Recorded calls are cleared so that the second part starts with an empty list.
    ui.ClearCalls();
    {   // Yes: the backup is loaded and replaces the damaged file.
        CQXDoc doc;
        ui.PushMessageBoxAnswer(QX_IDOK);
        ui.PushMessageBoxAnswer(QX_IDYES);
        ASSERT_TRUE(doc.OpenProjectByPath(P("s.qxp"), true));
        EXPECT_EQ(doc.m_settings.title, "From backup");
        EXPECT_EQ(doc.m_projectPath, P("s.qxp"));
        // The backup's bytes now stand in the project file, so the next open won't need the
        // backup.
        EXPECT_EQ(qxtest::ReadFile(P("s.qxp")), qxtest::ReadFile(P("s.qxb")));
    }
}

TEST_F(DocLifecycle, ForeignFileWithoutBackupBecomesUnsavedProject) {
    const std::string foreign("\x05" "Notes and more", 15);
    qxtest::WriteFile(P("notes.txt"), foreign);
    CQXDoc doc;
    // With no backup to offer, the open still succeeds: the document becomes a new project whose
    // path has the project extension. Nothing is written yet, and the foreign file keeps its
    // contents.
    ASSERT_TRUE(doc.OpenProjectByPath(P("notes.txt"), true));
    EXPECT_EQ(doc.m_projectPath, P("notes.qxp"));
    EXPECT_TRUE(doc.IsProjectOpen());
    EXPECT_FALSE(doc.IsProjectModified());
    ASSERT_EQ(ui.MessageBoxTexts().size(), 1u);
    EXPECT_EQ(ui.MessageBoxTexts()[0],
              "The file  '" + P("notes.txt") + "' is not a valid Quarrydex project.");
    EXPECT_EQ(qxtest::ReadFile(P("notes.txt")), foreign);
    EXPECT_FALSE(fs::exists(P("notes.qxp")));
}

TEST_F(DocLifecycle, OpenByPathEdgeCases) {
    MakeProject(P("a.qxp"), "A");
    CQXDoc doc;
    ASSERT_TRUE(doc.OpenProjectByPath(P("a.qxp"), true));
    frame.Clear();
    // Opening the same path again returns true without closing or reloading anything, so no
    // message appears.
    EXPECT_TRUE(doc.OpenProjectByPath(P("a.qxp"), true));  // already open
    EXPECT_TRUE(frame.Records().empty());

    // A missing file: the old path comes back, the old project stays closed.
    EXPECT_FALSE(doc.OpenProjectByPath(P("missing.qxp"), false));
    EXPECT_EQ(doc.m_projectPath, P("a.qxp"));
    EXPECT_TRUE(ui.MessageBoxTexts().empty());
    EXPECT_FALSE(doc.OpenProjectByPath(P("missing.qxp"), true));
    EXPECT_EQ(ui.MessageBoxTexts().size(), 1u);

    // Idle-only opening.
    EXPECT_FALSE(doc.OpenProjectIfIdle("", true));
    // During a download the call returns true without opening anything, so the result alone does
    // not prove that the project changed; the path does.
    doc.m_running = 1;
    MakeProject(P("b.qxp"), "B");
    EXPECT_TRUE(doc.OpenProjectIfIdle(P("b.qxp"), true));
    EXPECT_EQ(doc.m_projectPath, P("a.qxp"));
    doc.m_running = 0;
    EXPECT_TRUE(doc.OpenProjectIfIdle(P("b.qxp"), true));
    EXPECT_EQ(doc.m_settings.title, "B");
}

TEST_F(DocLifecycle, CloseAsksToSaveUnlessAutoSave) {
    // An answer of 0 means that no box is expected, so none is scripted.
    struct Case { const char* name; int autoSave; int unattended; int answer; bool saved; bool asked; };
    const Case cases[] = {
        {"asked, no", 0, 0, QX_IDNO, false, true},
        {"asked, yes", 0, 0, QX_IDYES, true, true},
        {"auto save", 1, 0, 0, true, false},
        {"unattended exit", 0, 1, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = P(std::string(c.name) + ".qxp");
        MakeProject(path, "Old");
        std::string before = qxtest::ReadFile(path);
        QXProgramOptions o = TestOptions(dir.str(), 0);
        o.AutoSave = c.autoSave;
        // This scope covers the fixture's options for one case and ends with the loop body.
        QXScopedProgramOptions scope(o);
        ui.ClearCalls();
        CQXDoc doc;
        ASSERT_TRUE(doc.OpenProjectByPath(path, true));
        doc.m_settings.title = "Changed";
        doc.SetModified(1);
        doc.m_unattendedExit = c.unattended;
        if (c.answer) ui.PushMessageBoxAnswer(c.answer);
        EXPECT_EQ(doc.CloseCurrentProject(), 1);
        // The flag is cleared even if the user declines to save, because the changes are then
        // given up.
        EXPECT_FALSE(doc.IsProjectModified());
        // Comparing the bytes with those from before shows whether a save really happened,
        // whatever the flag says.
        EXPECT_EQ(qxtest::ReadFile(path) != before, c.saved);
        auto texts = ui.MessageBoxTexts();
        EXPECT_EQ(texts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(texts[0], "The Project has been changed.\nDo you want to save it?");
        }
        // The timer started by opening must not outlive the project.
        EXPECT_TRUE(ui.RunningTimers().empty());
    }
}

TEST_F(DocLifecycle, CloseProjectAndResetForgetsTheProject) {
    MakeProject(P("r.qxp"), "R");
    CQXDoc doc;
    ASSERT_TRUE(doc.OpenProjectByPath(P("r.qxp"), true));
    frame.Clear();
    EXPECT_EQ(doc.CloseProjectAndReset(), 1);
    EXPECT_FALSE(doc.IsProjectOpen());
    EXPECT_FALSE(doc.HasProjectPath());
    // The title must equal that of freshly built settings, which shows that the old ones were
    // dropped.
    EXPECT_EQ(doc.m_settings.title, QXProjectSettings().title);
    auto recs = frame.Records();
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.back().msg, WM_QX_PROJECT_SELECT);
    // An empty path in the last message tells the panes that no project is selected.
    EXPECT_EQ(*recs.back().PayloadAs<std::string>(), "");
    auto msgs = frame.Messages();
    EXPECT_TRUE(Contains(msgs, WM_QX_TREE_CLEAR));
    EXPECT_TRUE(Contains(msgs, WM_QX_TREE_REBUILD));
    EXPECT_TRUE(ui.RunningTimers().empty());
}

TEST_F(DocLifecycle, SaveAsProjectAndTemplate) {
    CQXDoc doc;
    doc.m_projectPath = P("orig.qxp");
    doc.m_settings.title = "T";
    ASSERT_TRUE(doc.SaveProjectFile(doc.m_projectPath));
    doc.SetModified(1);

    // The second argument is the chosen filter: 1 saves a project, 2 a template.
    ui.PushFileDialogAnswer(P("copy.qxp"), 1);
    doc.OnFileSaveAs();
    // After a successful Save As the document belongs to the new file.
    EXPECT_EQ(doc.m_projectPath, P("copy.qxp"));
    EXPECT_FALSE(doc.IsProjectModified());
    EXPECT_TRUE(fs::exists(P("copy.qxp")));
    auto req = ui.FileDialogRequests().back();
    EXPECT_EQ(req.filter,
              "Quarrydex Project File (*.qxp) | *.qxp|Quarrydex Template File (*.qxt) | *.qxt||");
    EXPECT_EQ(req.initialName, "orig.qxp");

    // Save As into a missing folder fails: the project keeps its file.
    doc.SetModified(1);
    // The document may take over the new path only once the file is written; otherwise later saves
    // would go to a folder that doesn't exist.
    ui.PushFileDialogAnswer(P("nowhere/x.qxp"), 1);
    doc.OnFileSaveAs();
    EXPECT_EQ(doc.m_projectPath, P("copy.qxp"));
    EXPECT_TRUE(doc.IsProjectModified());

    // Save As a template writes the settings; the project keeps its file.
    ui.ClearCalls();
    doc.m_settings.connections = 12;
    ui.PushFileDialogAnswer(P("t.qxt"), 2);
    doc.OnFileSaveAs();
    // A template is an export: unlike a project copy, it doesn't become the document's file.
    EXPECT_EQ(doc.m_projectPath, P("copy.qxp"));
    EXPECT_TRUE(ui.MessageBoxTexts().empty());
    // Templates are plain text with one setting per line and CR LF line ends, so the 12 set above
    // can be looked up directly.
    EXPECT_NE(qxtest::ReadFile(P("t.qxt")).find("QX_THREADS \t\t12\r\n"), std::string::npos);
}

TEST_F(DocLifecycle, OpeningATemplateMakesAnUnsavedProjectFromIt) {
    qxtest::WriteFile(P("site.qxt"), "QX_START_URL \t\t\"http://t.example/\"\r\n"
                                     "QX_TITLE \t\t\"From template\"\r\nQX_THREADS \t\t8\r\n");
    CQXDoc doc;
    ASSERT_TRUE(doc.OpenProjectByPath(P("site.qxt"), true));
    EXPECT_TRUE(ui.MessageBoxTexts().empty());
    EXPECT_TRUE(doc.IsProjectOpen());
    EXPECT_EQ(doc.m_settings.title, "From template");
    EXPECT_EQ(doc.m_settings.startUrls[0], "http://t.example/");
    EXPECT_EQ(doc.m_settings.connections, 8);
    // The path takes the template's name with the project extension, but no such file exists until
    // the first save. This keeps a save from overwriting the template.
    EXPECT_EQ(doc.m_projectPath, P("site.qxp"));
    EXPECT_FALSE(fs::exists(P("site.qxp")));

    // The Open command with the template filter reads it into the open project.
    MakeProject(P("p.qxp"), "Project");
    CQXDoc other;
    ASSERT_TRUE(other.OpenProjectByPath(P("p.qxp"), true));
    // Filter 2 loads the template into the project already open, which keeps its own path and
    // counts as modified.
    ui.PushFileDialogAnswer(P("site.qxt"), 2);
    other.OnFileOpen();
    EXPECT_EQ(other.m_settings.title, "From template");
    EXPECT_EQ(other.m_projectPath, P("p.qxp"));
    EXPECT_TRUE(other.IsProjectModified());
}

TEST_F(DocLifecycle, OpenCommandClosesTheCurrentProjectFirst) {
    MakeProject(P("one.qxp"), "One");
    MakeProject(P("two.qxp"), "Two");
    CQXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(P("one.qxp")));
    doc.SetModified(1);
    // The file dialog and the question about unsaved changes have separate answer queues, so both
    // can be filled in advance.
    ui.PushFileDialogAnswer(P("two.qxp"), 1);
    ui.PushMessageBoxAnswer(QX_IDNO);  // don't save "One"
    doc.OnFileOpen();
    EXPECT_EQ(doc.m_settings.title, "Two");
    EXPECT_EQ(ui.FileDialogRequests().back().title, "Open Project File");
    EXPECT_TRUE(ui.FileDialogRequests().back().mustExist);

    EXPECT_FALSE(doc.OnOpenDocument(P("none.qxp")));
    EXPECT_EQ(ui.MessageBoxTexts().back(), "Cannot open project file '" + P("none.qxp") + "'.");
}

TEST(DocNames, DefaultProjectAndBackupNames) {
    // A final dot is not doubled, so "end." gives "end.qxp", and an empty title gives an empty
    // name instead of a bare extension.
    struct { const char* title; const char* expect; } titles[] = {
        {"My Site", "My Site.qxp"}, {"a/b:c?", "a_b_c^.qxp"}, {"end.", "end.qxp"},
        {"", ""}, {"x<y>|\"*", "x_y____.qxp"},
    };
    CQXDoc doc;
    for (const auto& t : titles) {
        doc.m_settings.title = t.title;
        EXPECT_EQ(doc.GetDefaultProjectFileName(), t.expect) << t.title;
    }
    // The extension is looked for after the last slash: the dot in "/p.d/x" belongs to the folder,
    // so .qxb is appended. Of several extensions just the last is replaced.
    struct { const char* path; const char* expect; } paths[] = {
        {"/p/x.qxp", "/p/x.qxb"}, {"/p.d/x", "/p.d/x.qxb"}, {"x", "x.qxb"}, {"/p/a.b.c", "/p/a.b.qxb"},
    };
    for (const auto& p : paths) {
        std::string out;
        EXPECT_EQ(CQXDoc::GetBackupFileName(p.path, out), 1);
        EXPECT_EQ(out, p.expect);
    }
}

TEST_F(DocLifecycle, LogFileMovesWithTheProject) {
    CQXDoc doc;
    doc.m_settings.title = "Site";
    doc.m_logPath = P("old.log");
    // The log exists before the project has a path. Saving under a new name must move it along
    // with its entries, not start an empty one.
    qxtest::WriteFile(P("old.log"), "entries");
    ui.PushFileDialogAnswer(P("new.qxp"));
    ASSERT_TRUE(doc.SaveProject(false));
    EXPECT_FALSE(fs::exists(P("old.log")));
    EXPECT_EQ(qxtest::ReadFile(P("new.log")), "entries");
    EXPECT_EQ(doc.m_logPath, P("new.log"));
}

} // namespace
