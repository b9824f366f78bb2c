// The language switched at run time on the shipped German file: menus,
// pane and tab titles and an open dialog change, and English comes back;
// the language commands, the language dialog and the first start's choice.
#include "AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "dialogs/CQXGoToDlg.h"
#include "dialogs/CQXLngWizDlg.h"
#include "dialogs/QXLanguageHub.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/AppServices.h"
#include "platform/LanguageFiles.h"
#include "platform/LngFileBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// value() gives null for an index past the last menu, where operator[] would be out of range.
QAction* TopMenu(CQXMainFrame* f, int index)
{
    return f->menuBar()->actions().value(index);
}

// Looks by object name because the visible text changes with the language. Only the direct entries
// are searched, and the action passed in must have a menu.
QAction* Child(QAction* menu, const QString& objectName)
{
    for (QAction* a : menu->menu()->actions())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// Reads the first button box found in the dialog. A missing box or button gives an empty text, so
// the comparison fails instead of a null pointer being used.
QString ButtonText(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box && box->button(which) ? box->button(which)->text() : QString();
}

// SetUp prepares the folders and the program object but does not start it. Each test calls Start
// when it is ready, since some have to set a chooser or write files first.
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        fs::create_directories(dir.path() / "program");
        const fs::path shipped = fs::path(QX_QUARRYDEX_EXE).parent_path() / "German.qlg";
        fs::copy_file(shipped, dir.path() / "program" / "German.qlg");
        SetProgramDir((dir.path() / "program").string());
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(Profile(), dir.str() + "/cfg/secrets");
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        UnloadLanguageFile();
        SetProgramDir("");
        ResetProgramOptions();
    }
    std::string Profile() const { return dir.str() + "/cfg/Quarrydex_PRO.ini"; }
    // options are added to the [Options] section as they stand, so they have to be whole lines,
    // each with its line break. The profile is written before InitInstance, which reads it.
    void Start(const std::string& options)
    {
        // The classic menus (the ribbon has its own language test).
        qxtest::WriteFile(Profile(), "[Options]\nUseRibbonUI=0\n" + options);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->GetMainFrameWindow();
    }
    // Switches and waits until the window has taken the texts.
    void Switch(const std::string& file)
    {
        const int before = QXLanguageHub::Instance().ChangeCount();
        app->ChooseLanguage(file);
        ASSERT_TRUE(qxtest::WaitUntil([&] { return QXLanguageHub::Instance().ChangeCount() > before; }));
    }

    qxtest::TempDir dir;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

} // namespace

TEST_F(Language, SwitchesMenusTitlesAndOpenDialogsAndBack)
{
    Start("FirstRun=0\n");
    // The pointers to File, New and Print are kept through the switches below, so the checks also
    // show that these actions get new texts and are not replaced.
    QAction* file = TopMenu(frame, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text(), "&File");
    CQXTabbedView* view = frame->GetTabbedView();
    EXPECT_EQ(view->tabText(0), "Browser");
    EXPECT_EQ(view->tabText(1), "Download Info");
    EXPECT_EQ(frame->GetProjectsPanel()->windowTitle(), "Projects");

    // Opened in English and left open, so that it shows whether a switch reaches a dialog already
    // on the screen.
    CQXGoToDlg dlg(frame);
    dlg.show();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return dlg.isVisible(); }));
    EXPECT_EQ(dlg.windowTitle(), "Go To");

    Switch("German.qlg");
    EXPECT_EQ(GetOptUseLngFile(), 1);
    EXPECT_EQ(GetOptLngFile(), "German.qlg");
    EXPECT_EQ(file->text(), "&Datei");
    QAction* fileNew = Child(file, "cmd_57600");
    ASSERT_NE(fileNew, nullptr);
    EXPECT_EQ(fileNew->text(), "&Neu");                        // key name cut off
    EXPECT_EQ(fileNew->shortcut(), QKeySequence("Ctrl+N"));    // the shortcut stays
    EXPECT_EQ(fileNew->statusTip(), "Neu");
    EXPECT_EQ(TopMenu(frame, 1)->text(), "&Bearbeiten");
    // Nested pop-ups have numbers of their own: Print (-2) is not File (-1).
    QAction* print = nullptr;
    for (QAction* a : file->menu()->actions())
        if (a->menu() && !print)
            print = a;
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), "Drucken");
    EXPECT_EQ(view->tabText(0), "Browser");
    EXPECT_EQ(view->tabText(1), "Download-Info");
    EXPECT_EQ(frame->GetProjectsPanel()->windowTitle(), "Projekte");
    EXPECT_EQ(frame->GetContentsPanel()->windowTitle(), "Inhalt");
    EXPECT_EQ(frame->GetLogPanel()->windowTitle(), "Protokolldatei");
    EXPECT_EQ(dlg.windowTitle(), "Gehe zu");
    EXPECT_EQ(ButtonText(&dlg, QDialogButtonBox::Cancel), "Abbrechen");
    EXPECT_EQ(LoadUiString(55494), "unbekannt");

    // A dialog opened now takes the language when shown.
    CQXLngWizDlg lngDlg(frame);
    lngDlg.show();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return lngDlg.isVisible(); }));
    EXPECT_EQ(lngDlg.windowTitle(), QString::fromUtf8("Sprache w\xC3\xA4hlen"));
    lngDlg.hide();

    Switch("");
    EXPECT_EQ(GetOptUseLngFile(), 0);
    EXPECT_EQ(GetOptLngFile(), "");
    EXPECT_EQ(file->text(), "&File");
    EXPECT_EQ(fileNew->text(), "&New");
    EXPECT_EQ(fileNew->statusTip(), "New");
    EXPECT_EQ(print->text(), "Print");
    EXPECT_EQ(view->tabText(1), "Download Info");
    EXPECT_EQ(frame->GetLogPanel()->windowTitle(), "Log File");
    EXPECT_EQ(dlg.windowTitle(), "Go To");
    EXPECT_EQ(ButtonText(&dlg, QDialogButtonBox::Cancel), "Cancel");
    EXPECT_EQ(LoadUiString(55494), "unknown");

    // The profile keeps the choice.
    Switch("German.qlg");
    // German was chosen again just before this, because with English the settings are 0 and an
    // empty name, and the profile would hold no file name to look for.
    ASSERT_TRUE(app->SaveSettings());
    const std::string profile = qxtest::ReadFile(Profile());
    EXPECT_NE(profile.find("UseLngFile=1"), std::string::npos);
    EXPECT_NE(profile.find("LngFile=German.qlg"), std::string::npos);
}

TEST_F(Language, ContentsPaneMenuAndToolbarFollowTheSwitch)
{
    Start("FirstRun=0\n");
    CQXContentsPanel* pane = frame->GetContentsPanel();
    auto* menu = pane->findChild<QMenu*>(QStringLiteral("contents_menu"));
    ASSERT_NE(menu, nullptr);
    // Finds a menu entry by the command number in its data, as the texts change. The cast in the
    // last line gives both returns the same type, which a lambda without a stated return type
    // needs.
    auto entry = [&](int id) {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // A number that is not in the toolbar gives an empty text, so the comparison fails. 32774 is
    // in both tables below: the menu entry reads "Properties..." and the tool tip "Node
    // Properties", which is why the lookups are separate.
    auto tip = [&](int id) {
        for (QAction* a : pane->GetToolBar()->actions())
            if (a->data().toInt() == id)
                return a->toolTip();
        return QString();
    };
    struct Text {
        int id;
        const char* english;
        const char* german;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: in
    // "\x96ffnen" both letters f would be read as part of the number. Before letters such as g, h
    // or s no split is needed.
    const Text menuTexts[] = {
        {32801, "Start Download", "Download starten"},
        {32889, "Download only selected files", "Nur ausgew\xC3\xA4hlte Dateien laden"},
        {32841, "Download Branch", "Zweig laden"},
        {32866, "Convert this Branch links", "Links dieses Zweigs umwandeln"},
        {34111, "Open", "\xC3\x96" "ffnen"},
        {57634, "Copy Address", "Adresse kopieren"},
        {32776, "Add URL Filter...", "URL-Filter hinzuf\xC3\xBCgen..."},
        {32777, "Select for next Download", "F\xC3\xBCr n\xC3\xA4" "chsten Download ausw\xC3\xA4hlen"},
        {57636, "Find...", "Suchen..."},
        {32802, "Go To...", "Gehe zu..."},
        {32775, "Add Folder...", "Ordner hinzuf\xC3\xBCgen..."},
        {32772, "Add Link...", "Link hinzuf\xC3\xBCgen..."},
        {32773, "Delete Folder / Link...", "Ordner / Link l\xC3\xB6schen..."},
        {32774, "Properties...", "Eigenschaften..."},
    };
    const Text tips[] = {
        {32870, "Show site structure", "Website-Struktur anzeigen"},
        {32871, "Show site map", "Sitemap anzeigen"},
        {32805, "Expand Contents Tree", "Inhaltsbaum aufklappen"},
        {32806, "Collapse the Contents Tree", "Inhaltsbaum zuklappen"},
        {32807, "Go to the Contents Root", "Zur Wurzel des Inhaltsbaums"},
        {32774, "Node Properties", "Knoteneigenschaften"},
    };
    // One check serves both languages, so the same entries are tested before, during and after
    // German. A missing entry leaves only the lambda, and the test goes on.
    auto expect = [&](bool german) {
        for (const Text& t : menuTexts) {
            QAction* a = entry(t.id);
            ASSERT_NE(a, nullptr) << t.id;
            EXPECT_EQ(a->text(), QString::fromUtf8(german ? t.german : t.english)) << t.id;
        }
        for (const Text& t : tips)
            EXPECT_EQ(tip(t.id), QString::fromUtf8(german ? t.german : t.english)) << t.id;
        // The key name is the language's; the shortcut stays.
        EXPECT_EQ(entry(57636)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        EXPECT_EQ(pane->windowTitle(), german ? "Inhalt" : "Contents");
    };
    expect(false);
    // The menu open while the language changes takes the texts too.
    menu->popup(QPoint(10, 10));
    Switch("German.qlg");
    expect(true);
    menu->hide();
    Switch("");
    expect(false);
}

TEST_F(Language, LanguageCommandsListTheFilesFound)
{
    Start("FirstRun=0\n");
    QXCommandRegistry& cmds = frame->Commands();
    ASSERT_TRUE(cmds.Has(32920));
    EXPECT_EQ(cmds.Action(32920)->text(), "English");
    // 32920 stands for English and the numbers after it for the files found. There is one file, so
    // 32921 is German and 32922 stays hidden.
    EXPECT_EQ(cmds.Action(32921)->text(), "German");
    EXPECT_FALSE(cmds.Action(32922)->isVisible());
    // checked is an optional, so an unset state passes neither as true nor as false.
    EXPECT_EQ(cmds.Query(32920).checked, std::optional<bool>(true));

    const int before = QXLanguageHub::Instance().ChangeCount();
    ASSERT_TRUE(cmds.Execute(32921));
    ASSERT_TRUE(qxtest::WaitUntil([&] { return QXLanguageHub::Instance().ChangeCount() > before; }));
    EXPECT_EQ(TopMenu(frame, 0)->text(), "&Datei");
    EXPECT_EQ(cmds.Query(32921).checked, std::optional<bool>(true));
    EXPECT_EQ(cmds.Query(32920).checked, std::optional<bool>(false));
    EXPECT_EQ(cmds.Action(32917)->text(), "Weitere Sprachen herunterladen");
    cmds.Execute(32922);   // no third language: nothing happens
    EXPECT_EQ(GetOptLngFile(), "German.qlg");
}

TEST_F(Language, DialogOffersTheFilesAndEnglish)
{
    Start("FirstRun=0\n");
    CQXLngWizDlg dlg(frame);
    dlg.m_fill = 1;
    dlg.m_useLanguageFile = 1;
    // The stored name differs from the file's in upper and lower case only; the list still has to
    // find it and select German.
    dlg.m_languageFile = "german.QLG";
    dlg.FillLanguageList();
    ASSERT_EQ(dlg.List()->count(), 2);
    EXPECT_EQ(dlg.List()->itemText(0), "English");
    EXPECT_EQ(dlg.List()->itemText(1), "German");
    EXPECT_EQ(dlg.List()->currentIndex(), 1);
    dlg.accept();
    EXPECT_EQ(dlg.m_useLanguageFile, 1);
    EXPECT_EQ(dlg.m_languageFile, "German.qlg");   // the name as found on disk

    CQXLngWizDlg english(frame);
    english.m_fill = 1;
    english.FillLanguageList();
    EXPECT_EQ(english.List()->currentText(), "English");
    // Set after the list was filled, so they do not change the selected entry. accept has to take
    // the result from the list and overwrite both, leaving 0 and an empty name.
    english.m_useLanguageFile = 1;
    english.m_languageFile = "x";
    english.accept();
    EXPECT_EQ(english.m_useLanguageFile, 0);
    EXPECT_EQ(english.m_languageFile, "");
}

TEST_F(Language, FirstStartAsksAndAppliesTheChoice)
{
    int asked = 0;
    // Start leads to this call, so the chooser is set before it. The arguments are references:
    // they come in with the choice so far and carry the answer out, and true says that it counts.
    app->SetLanguageChooser([&](int& use, std::string& file) {
        ++asked;
        EXPECT_EQ(use, 0);
        use = 1;
        file = "German.qlg";
        return true;
    });
    Start("FirstRun=1\n");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(GetOptFirstRun(), 0);
    EXPECT_EQ(GetOptLngFile(), "German.qlg");
    // The menus may take the language only after InitInstance has returned, so the test waits for
    // the text.
    ASSERT_TRUE(qxtest::WaitUntil([&] { return TopMenu(frame, 0)->text() == "&Datei"; }));
}

TEST_F(Language, FirstStartCancelAndLanguageIni)
{
    // Has to be in the program folder before Start. It changes what the chooser is offered from 0,
    // as in the test above, to 1 and German.qlg.
    qxtest::WriteFile(dir.path() / "program" / "Language.ini", "LngFile \"German.qlg\"\n");
    std::pair<int, std::string> offered;
    app->SetLanguageChooser([&](int& use, std::string& file) {
        offered = {use, file};
        // These values have to be ignored because the chooser returns false: the choice from
        // Language.ini stands and the menus are German.
        use = 0;
        file.clear();
        return false;   // Cancel
    });
    Start("FirstRun=1\n");
    EXPECT_EQ(offered, (std::pair<int, std::string>{1, "German.qlg"}));
    EXPECT_EQ(GetOptUseLngFile(), 1);
    EXPECT_EQ(TopMenu(frame, 0)->text(), "&Datei");
}

TEST_F(Language, DialogFontOverrideComesAndGoes)
{
    // Builds a small language file that names a font. Its entry 150 gives the Go To dialog the
    // title checked below, which shows that the file was really applied.
    LngFileBuilder b;
    b.font2Face = "QxTestFace";
    b.sections[1] = {{128, "", {{-1, "&Datei"}}}};
    b.sections[2] = {{150, "Gehe zu", {}}};
    b.sections[3] = {{0, "", {}}};
    qxtest::WriteFile(dir.path() / "program" / "Fonty.qlg", b.Build());
    Start("FirstRun=0\n");
    const QString paneFamily = frame->GetProjectsPanel()->font().family();
    CQXGoToDlg dlg(frame);
    const QString family = dlg.font().family();
    // If the dialog had this face already, the checks below would show nothing. family() gives the
    // name asked for, so the face does not have to be installed.
    ASSERT_NE(family, "QxTestFace");
    Switch("Fonty.qlg");
    dlg.show();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return dlg.isVisible(); }));
    EXPECT_EQ(dlg.windowTitle(), "Gehe zu");
    EXPECT_EQ(dlg.font().family(), "QxTestFace");
    EXPECT_EQ(frame->GetProjectsPanel()->font().family(), "QxTestFace");
    Switch("");
    EXPECT_EQ(dlg.font().family(), family);
    EXPECT_EQ(frame->GetProjectsPanel()->font().family(), paneFamily);
}
