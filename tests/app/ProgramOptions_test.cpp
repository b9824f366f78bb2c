// The Program Options dialog and the connection wizard driven through their
// controls: every option round trip, each control's field, the refusals
// that keep a page open, the locks of a running download, and the
// wizard's roads.
#include "app/AppTestSupport.h"
#include "dialogs/CQXConnWiz.h"
#include "dialogs/CQXOptPage1.h"
#include "dialogs/CQXOptionsDlg.h"
#include "dialogs/CQXPanel.h"
#include "views/CQXButList.h"
#include "views/CQXButton.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

using qxtest::WhenModal;

namespace {

// A control of a page (pages repeat control ids, so the page's template id
// scopes the search).
template <class W>
W* Ctl(QWidget* dlg, int pageId, int id)
{
    // The page is looked up first, by "dlg_" and its template id. If it is missing the control
    // counts as missing too, and the failure message names both ids.
    QWidget* page = dlg->findChild<QWidget*>(QStringLiteral("dlg_%1").arg(pageId));
    W* w = page ? page->findChild<W*>(QStringLiteral("ctl_%1").arg(id)) : nullptr;
    EXPECT_NE(w, nullptr) << pageId << "/" << id;
    return w;
}

// Presses a button as a user could. click() does nothing on a disabled button, so that case is
// made a failure here instead of showing up later as an unchanged option. The ASSERTs leave only
// this helper, not the calling test.
void Click(QWidget* dlg, int pageId, int id)
{
    auto* b = Ctl<QAbstractButton>(dlg, pageId, id);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << pageId << "/" << id;
    b->click();
}

// Replaces the whole text at once, without key events. It works on disabled fields as well and
// bypasses any input validator, so bad text such as "5x" reaches the check that runs on OK.
void Type(QWidget* dlg, int pageId, int id, const char* text)
{
    if (auto* e = Ctl<QLineEdit>(dlg, pageId, id))
        e->setText(QString::fromUtf8(text));
}

// Every option away from its default, as far as the dialog can hold it: no
// dial-up service, so the connection is broadband and no dial-up entry is
// kept; only the Office 2007 themes have a style.
QXProgramOptions NonDefault()
{
    QXProgramOptions o;
    o.FirstRun = 0;
    // The hosts, ports and user names all differ from one another, so two fields swapped on the
    // way through the dialog would be noticed.
    o.UseProxy = 1;
    o.ProxyAddress = "proxy.lan";
    o.ProxyPort = 3128;
    o.FtpProxyAddress = "ftp.lan";
    o.FtpProxyPort = 2121;
    o.ProxyUserID = "pu";
    o.ProxyPassword = "pp";
    o.UseCache = 1;
    o.Redirect = 0;
    o.AutoLoad = 0;
    o.AutoSave = 0;
    o.AutoSaveTime = 0;
    o.AutoSaveValue = 17;
    o.FontName = "DejaVu Sans";
    o.FontHeight = -14;
    o.FontWeight = 700;
    o.FontScript = 1;
    o.HideWarnings = 3;
    o.Wizards = 0;
    o.RemFind = 0;
    o.RemURL = 0;
    o.RemBrowserURL = 0;
    o.RemTemplateFileNames = 0;
    o.UseLngFile = 1;
    // Has to be one of the files that Services() lists, so that the dialog can offer it and give
    // it back; the same goes for the skin file below.
    o.LngFile = "german.qlg";
    o.UseTemplFile = 1;
    o.TemplFile = "/t/site.qxt";
    o.ConnType = 0;
    o.RasUserID = "ru";
    o.RasUserPsw = "rp";
    o.AutoDisconn = 1;
    o.AutoShutdown = 1;
    o.UseTray = 1;
    o.ShowWelcome = 0;
    o.ShowFirstPage = 0;
    o.ShowTips = 0;
    // Together with UseRibbonUI 0 this is the theme call (6, 0, 0) that EveryOptionSurvivesOk
    // expects.
    o.SkinType = 6;
    o.SkinStyle = 0;
    o.UseRibbonUI = 0;
    o.UseSkinFile = 1;
    o.SkinFile = "night.qsk";
    o.LastDir = "/l";
    o.LastFilesDir = "/f";
    o.LastCopyDir = "/c";
    o.CheckUpdates = 0;
    o.CheckInterval = 2;
    o.VersionUpdated = 12345;
    o.BackupProject = 0;
    o.MaximizedBrowser = 1;
    o.CopyPrTo = 1;
    o.StorageName = "card";
    o.ReaderDrive = "E";
    o.HandlePopup = 2;
    o.BlockJsErrors = 0;
    o.ProjectWizardStartDownload = 1;
    o.CmhCompilerPath = "/usr/bin/chmcmd";
    o.BrowserID = 3;
    return o;
}

// What the dialog did to the program.
struct Calls {
    // One entry for each call: theme, style, and the ribbon switch as 0 or 1.
    std::vector<std::tuple<int, int, int>> themes;
    // Keeps each call with its value, so a test can tell one change from several.
    std::vector<bool> tray;
    std::vector<int> help;
    int fonts = 0;
    int resets = 0;
};

class ProgramOptionsDlg : public ::testing::Test {
protected:
    // Builds the callbacks that record into calls and points the dialog at the fixture's lists, so
    // changes to them can be checked after the dialog is gone. No dial-up callback is set, which
    // the dialog treats as a system without dial-up service.
    QXOptionsServices Services()
    {
        QXOptionsServices s;
        // The second name is in capitals on purpose: the dialog shows it as "French" while the
        // option must keep "FRENCH.QLG".
        s.languageFiles = [] { return std::vector<std::string>{"german.qlg", "FRENCH.QLG"}; };
        s.skinFiles = [] { return std::vector<std::string>{"night.qsk"}; };
        s.mru = &mru;
        s.applyVisualTheme = [this](int t, int st, int r) { calls.themes.emplace_back(t, st, r); };
        s.trayChanged = [this](bool on) { calls.tray.push_back(on); };
        s.showHelpTopic = [this](int topic) { calls.help.push_back(topic); };
        s.treeFontChanged = [this] { ++calls.fonts; };
        s.resetWorkspaceState = [this] { ++calls.resets; };
        return s;
    }
    // Runs the dialog on record; act runs while it is shown (Cancel
    // afterwards when act left it open). The dialog's result.
    int Run(QXProgramOptions& record, std::function<void(CQXOptionsDlg*)> act, int running = 0)
    {
        CQXOptionsDlg dlg;
        // The dialog gets the caller's own record, so the test sees directly what OK wrote and
        // that Cancel wrote nothing.
        dlg.m_options = &record;
        dlg.m_downloadRunning = running;
        dlg.m_services = Services();
        // Registered before exec(), which blocks until the dialog closes. The reject() afterwards
        // also covers an act that an ASSERT ended early; without it exec() would never return.
        WhenModal<CQXOptionsDlg>([act](CQXOptionsDlg* d) {
            act(d);
            if (d->isVisible())
                d->reject();
        });
        return dlg.exec();
    }
    QXMruLists mru;
    Calls calls;
};

} // namespace

// Opens the dialog and presses OK without touching it, once with changed options and once with the
// defaults. A field that is lost, swapped or normalised on the way makes the records differ.
TEST_F(ProgramOptionsDlg, EveryOptionSurvivesOk)
{
    for (const QXProgramOptions& start : {NonDefault(), QXProgramOptions{}}) {
        QXProgramOptions record = start;
        EXPECT_EQ(Run(record, [](CQXOptionsDlg* d) { d->accept(); }), QDialog::Accepted);
        EXPECT_EQ(record, start) << "stored theme " << start.SkinType;
    }
    // Nothing changed in either run, so neither the font nor the tray callback may fire, even
    // though the first record has the tray switched on.
    EXPECT_EQ(calls.fonts, 0);
    EXPECT_TRUE(calls.tray.empty());
    // The theme is applied again as it stood.
    ASSERT_EQ(calls.themes.size(), 2u);
    // The first call comes from NonDefault(), the second from the defaults: theme 5, style 2,
    // ribbon on.
    EXPECT_EQ(calls.themes[0], std::make_tuple(6, 0, 0));
    EXPECT_EQ(calls.themes[1], std::make_tuple(5, 2, 1));
}

// Makes one change per row on default options and compares the whole record, so a control that
// also alters another option fails as well.
TEST_F(ProgramOptionsDlg, EachControlChangesItsField)
{
    using Act = std::function<void(CQXOptionsDlg*)>;
    using Want = std::function<void(QXProgramOptions&)>;
    // act works the dialog; want makes the same change to a default record, which then serves as
    // the expected result.
    struct Row {
        const char* name;
        Act act;
        Want want;
    };
    // Page and id are captured by value because the returned action runs long after this call has
    // ended.
    auto toggle = [](int page, int id) { return [page, id](CQXOptionsDlg* d) { Click(d, page, id); }; };
    // A row may expect more than one field: choosing a language also sets UseLngFile, and theme 6
    // brings style 0 with it. The proxy rows type while UseProxy is still 0, so these values must
    // be stored whether or not the proxy is in use.
    const Row rows[] = {
        {"AutoLoad", toggle(153, 1067), [](auto& o) { o.AutoLoad = 0; }},
        {"AutoSave", toggle(153, 1068), [](auto& o) { o.AutoSave = 0; }},
        {"AutoSaveTime", toggle(153, 1069), [](auto& o) { o.AutoSaveTime = 0; }},
        {"AutoSaveValue", [](auto* d) { Type(d, 153, 1304, "17"); }, [](auto& o) { o.AutoSaveValue = 17; }},
        {"Wizards", toggle(153, 1130), [](auto& o) { o.Wizards = 0; }},
        {"UseTemplFile", toggle(153, 1131), [](auto& o) { o.UseTemplFile = 1; }},
        {"ShowWelcome", toggle(153, 1132), [](auto& o) { o.ShowWelcome = 0; }},
        {"ShowFirstPage", toggle(153, 1133), [](auto& o) { o.ShowFirstPage = 0; }},
        {"CheckUpdates", toggle(153, 1134), [](auto& o) { o.CheckUpdates = 0; }},
        {"CheckInterval", [](auto* d) { Ctl<QComboBox>(d, 153, 1266)->setCurrentIndex(2); },
         [](auto& o) { o.CheckInterval = 2; }},
        {"ConnType", toggle(212, 1030), [](auto& o) { o.ConnType = 0; }},
        {"RasUserID", [](auto* d) { Type(d, 212, 1271, "dial"); }, [](auto& o) { o.RasUserID = "dial"; }},
        {"RasUserPsw", [](auto* d) { Type(d, 212, 1272, "secret"); }, [](auto& o) { o.RasUserPsw = "secret"; }},
        {"UseProxy", toggle(213, 1064), [](auto& o) { o.UseProxy = 1; }},
        {"ProxyAddress", [](auto* d) { Type(d, 213, 1065, "gw.lan"); }, [](auto& o) { o.ProxyAddress = "gw.lan"; }},
        {"ProxyPort", [](auto* d) { Type(d, 213, 1066, "8080"); }, [](auto& o) { o.ProxyPort = 8080; }},
        {"FtpProxyAddress", [](auto* d) { Type(d, 213, 1067, "f.lan"); }, [](auto& o) { o.FtpProxyAddress = "f.lan"; }},
        {"FtpProxyPort", [](auto* d) { Type(d, 213, 1068, "2121"); }, [](auto& o) { o.FtpProxyPort = 2121; }},
        {"ProxyUserID", [](auto* d) { Type(d, 213, 1090, "me"); }, [](auto& o) { o.ProxyUserID = "me"; }},
        {"ProxyPassword", [](auto* d) { Type(d, 213, 1091, "pw"); }, [](auto& o) { o.ProxyPassword = "pw"; }},
        {"Language", [](auto* d) { Ctl<QComboBox>(d, 209, 1256)->setCurrentText(QStringLiteral("French")); },
         [](auto& o) { o.UseLngFile = 1; o.LngFile = "FRENCH.QLG"; }},
        {"AutoDisconn", toggle(210, 1130), [](auto& o) { o.AutoDisconn = 1; }},
        {"AutoShutdown", toggle(210, 1133), [](auto& o) { o.AutoShutdown = 1; }},
        {"UseCache", toggle(210, 1072), [](auto& o) { o.UseCache = 1; }},
        {"Redirect", toggle(210, 1073), [](auto& o) { o.Redirect = 0; }},
        {"RemURL", toggle(210, 1131), [](auto& o) { o.RemURL = 0; }},
        {"RemBrowserURL", toggle(210, 1134), [](auto& o) { o.RemBrowserURL = 0; }},
        {"RemFind", toggle(210, 1132), [](auto& o) { o.RemFind = 0; }},
        {"RemTemplateFileNames", toggle(210, 1135), [](auto& o) { o.RemTemplateFileNames = 0; }},
        {"UseTray", toggle(210, 1324), [](auto& o) { o.UseTray = 1; }},
        {"BackupProject", toggle(210, 1325), [](auto& o) { o.BackupProject = 0; }},
        {"Theme", toggle(263, 1476), [](auto& o) { o.SkinType = 6; o.SkinStyle = 0; }},
        {"Theme style", toggle(263, 1031), [](auto& o) { o.SkinStyle = 1; }},
        {"UseRibbonUI", toggle(263, 1130), [](auto& o) { o.UseRibbonUI = 0; }},
        {"HandlePopup", toggle(246, 1032), [](auto& o) { o.HandlePopup = 2; }},
        {"BlockJsErrors", toggle(246, 1130), [](auto& o) { o.BlockJsErrors = 0; }},
    };
    for (const Row& row : rows) {
        // Fresh records for each row keep one row's change from reaching the next.
        QXProgramOptions record;
        QXProgramOptions want;
        row.want(want);
        EXPECT_EQ(Run(record, [&row](CQXOptionsDlg* d) { row.act(d); d->accept(); }), QDialog::Accepted) << row.name;
        EXPECT_EQ(record, want) << row.name;
    }
    // The tray change reached the program once, switched on.
    EXPECT_EQ(calls.tray, std::vector<bool>{true});
}

TEST_F(ProgramOptionsDlg, NavigationCaptionAndHelp)
{
    QXProgramOptions record;
    Run(record, [](CQXOptionsDlg* d) {
        // The button list and the caption belong to the dialog, not to a page, so they are
        // searched for without a page id.
        auto* nav = d->findChild<CQXButList*>(QStringLiteral("ctl_1119"));
        auto* caption = d->findChild<CQXPanel*>(QStringLiteral("ctl_1123"));
        ASSERT_TRUE(nav && caption);
        EXPECT_EQ(d->CurrentPage(), kOptGeneral);
        QTest::mouseClick(nav->GetButton(3), Qt::LeftButton);   // "Theme", the fourth button
        EXPECT_EQ(d->CurrentPage(), kOptTheme);
        EXPECT_EQ(caption->LeftText(), QStringLiteral("Theme"));
        // Asked for on the Theme page, this gives the first recorded topic, 0x30006.
        d->OnHelp();
        QTest::mouseClick(nav->GetButton(5), Qt::LeftButton);   // "Advanced", after "Skins"
        EXPECT_EQ(d->CurrentPage(), kOptAdvanced);
        EXPECT_EQ(caption->LeftText(), QStringLiteral("Advanced"));
        // A press released outside the button selects nothing.
        CQXButton* first = nav->GetButton(0);
        // Press, move and release are sent separately because mouseClick would release inside the
        // button.
        QTest::mousePress(first, Qt::LeftButton);
        QTest::mouseMove(first, QPoint(-5, -5));
        QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(-5, -5));
        EXPECT_EQ(d->CurrentPage(), kOptAdvanced);
        // The keyboard walks the list from the last page chosen.
        QTest::keyClick(nav, Qt::Key_Up);
        EXPECT_EQ(d->CurrentPage(), kOptSkin);
        QTest::keyClick(nav, Qt::Key_End);
        EXPECT_EQ(d->CurrentPage(), kOptPro);
        QTest::keyClick(nav, Qt::Key_Down);   // nothing after the last
        EXPECT_EQ(d->CurrentPage(), kOptPro);
        QTest::keyClick(nav, Qt::Key_Home);
        EXPECT_EQ(d->CurrentPage(), kOptGeneral);
        QTest::mouseClick(nav->GetButton(1), Qt::LeftButton);
        // Help is asked for again with the second Connection tab in front, which gives the second
        // topic, 0x30003.
        static_cast<CQXOptPage1*>(d->Page(kOptConnection))->Tabs()->setCurrentIndex(1);
        d->OnHelp();
        // Reset Layout acts at once, whatever the dialog's end.
        Click(d, 263, 1463);
    });
    EXPECT_EQ(calls.help, (std::vector<int>{0x30006, 0x30003}));
    // The layout reset went through although Run() then cancelled the dialog, while the record
    // kept its defaults.
    EXPECT_EQ(calls.resets, 1);
    EXPECT_EQ(record, QXProgramOptions{});
}

TEST_F(ProgramOptionsDlg, RefusedNumbersKeepThePageOpen)
{
    QXProgramOptions record;
    Run(record, [this](CQXOptionsDlg* d) {
        // Starts on a page without an error, so that ending up on General shows the dialog went to
        // the refused field by itself.
        d->ShowPage(kOptPro);
        Type(d, 153, 1304, "5x");
        // The message opens inside accept(), so its answer must be waiting beforehand.
        WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->CurrentPage(), kOptGeneral);
        EXPECT_TRUE(calls.themes.empty());   // General is checked before Theme

        // With General corrected, the check gets as far as Connection and stops at the FTP port.
        // That field is on the second tab, so the tab has to change along with the page.
        Type(d, 153, 1304, "9");
        Type(d, 213, 1068, "twenty-one");
        WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->CurrentPage(), kOptConnection);
        EXPECT_EQ(static_cast<CQXOptPage1*>(d->Page(kOptConnection))->Tabs()->currentIndex(), 1);
    });
    // The valid 9 must not be in the record either: a refused OK followed by Cancel leaves all the
    // options as they were.
    EXPECT_EQ(record, QXProgramOptions{});
}

TEST_F(ProgramOptionsDlg, RunningDownloadLocksControls)
{
    // An empty list disables its clear button anyway. With entries in these two lists, a disabled
    // button can be put down to the download.
    mru.find = {"word"};
    mru.url = {"http://a/"};
    QXProgramOptions record;
    record.ConnType = 0;
    record.UseProxy = 1;
    // Contradicts the broadband connection set above, to show that the dialog corrects it.
    record.AutoDisconn = 1;
    Run(record, [](CQXOptionsDlg* d) {
        // With a download running the dialog opens on Advanced; otherwise it opens on General.
        EXPECT_EQ(d->CurrentPage(), kOptAdvanced);
        for (int id : {1072, 1073, 1131, 1153, 1134, 1155, 1132, 1154, 1093, 1135, 1156})
            EXPECT_FALSE(Ctl<QWidget>(d, 210, id)->isEnabled()) << id;
        // Auto shutdown, the tray and the project backup can still be changed during a download.
        for (int id : {1133, 1324, 1325})
            EXPECT_TRUE(Ctl<QWidget>(d, 210, id)->isEnabled()) << id;
        // No modem: Auto Disconnect is cleared and disabled.
        EXPECT_FALSE(Ctl<QCheckBox>(d, 210, 1130)->isChecked());
        EXPECT_FALSE(Ctl<QCheckBox>(d, 210, 1130)->isEnabled());
        d->ShowPage(kOptLanguage);
        EXPECT_FALSE(Ctl<QWidget>(d, 209, 1256)->isEnabled());
        d->ShowPage(kOptConnection);
        EXPECT_FALSE(Ctl<QWidget>(d, 212, 1030)->isEnabled());
        EXPECT_FALSE(Ctl<QWidget>(d, 213, 1065)->isEnabled());
        // The download locks the proxy address but not the switch that turns the proxy on or off.
        EXPECT_TRUE(Ctl<QWidget>(d, 213, 1064)->isEnabled());
        d->ShowPage(kOptGeneral);
        EXPECT_FALSE(Ctl<QWidget>(d, 153, 1067)->isEnabled());
        EXPECT_TRUE(Ctl<QWidget>(d, 153, 1132)->isEnabled());
        d->accept();
    }, 1);
    // OK stores the cleared box, so the 1 set before is now 0.
    EXPECT_EQ(record.AutoDisconn, 0);
}

TEST_F(ProgramOptionsDlg, ConnectionChoicesAndProxyLocks)
{
    QXProgramOptions record;
    record.ConnType = 1;   // a modem from elsewhere: no dial-up service here
    record.UseProxy = 1;
    Run(record, [](CQXOptionsDlg* d) {
        d->ShowPage(kOptConnection);
        // Without a dial-up service the stored modem choice can't be shown, so broadband is
        // selected in its place.
        EXPECT_TRUE(Ctl<QRadioButton>(d, 212, 1030)->isChecked());
        EXPECT_FALSE(Ctl<QWidget>(d, 212, 1031)->isEnabled());
        EXPECT_FALSE(Ctl<QWidget>(d, 212, 1267)->isEnabled());
        EXPECT_EQ(Ctl<QLineEdit>(d, 212, 1272)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Ctl<QLineEdit>(d, 213, 1091)->echoMode(), QLineEdit::Password);
        auto* tabs = static_cast<CQXOptPage1*>(d->Page(kOptConnection))->Tabs();
        tabs->setCurrentIndex(1);
        EXPECT_TRUE(Ctl<QWidget>(d, 213, 1065)->isEnabled());
        tabs->setCurrentIndex(0);
        // The choice on the first tab governs the proxy fields on the second, so the test returns
        // there to see them locked.
        Click(d, 212, 1032);   // the system's settings
        tabs->setCurrentIndex(1);
        // Unlike during a download, the proxy switch 1064 is locked here too.
        for (int id : {1064, 1065, 1066, 1067, 1068, 1090, 1091})
            EXPECT_FALSE(Ctl<QWidget>(d, 213, id)->isEnabled()) << id;
        d->accept();
    });
    // Choice 1032 is stored as 2, and with no entries to pick from the dial-up name stays empty.
    EXPECT_EQ(record.ConnType, 2);
    EXPECT_EQ(record.RasEntry, "");
}

TEST_F(ProgramOptionsDlg, TemplateListAndClearButtons)
{
    // Ten entries, /t/0.qxt to /t/9.qxt, and none of them is the current template /t/x.qxt.
    for (int i = 0; i < 10; ++i)
        mru.templateFile.push_back("/t/" + std::to_string(i) + ".qxt");
    mru.browserUrl = {"http://b/"};
    QXProgramOptions record;
    record.UseTemplFile = 1;
    record.TemplFile = "/t/x.qxt";
    Run(record, [](CQXOptionsDlg* d) {
        auto* combo = Ctl<QComboBox>(d, 153, 1264);
        // The current file is put at the head and the list stays at ten: x, then 0 to 8. The last
        // entry, /t/9.qxt, drops off.
        ASSERT_EQ(combo->count(), 10);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("/t/x.qxt"));
        EXPECT_EQ(combo->itemText(9), QStringLiteral("/t/8.qxt"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("/t/x.qxt"));
        EXPECT_FALSE(Ctl<QWidget>(d, 210, 1153)->isEnabled());   // empty list
        // 1155 clears the browser addresses and 1156 the template names. Clearing empties the
        // drop-down but leaves the text in its edit field.
        Click(d, 210, 1155);
        Click(d, 210, 1156);
        EXPECT_EQ(combo->count(), 0);
        EXPECT_EQ(combo->currentText(), QStringLiteral("/t/x.qxt"));
        EXPECT_FALSE(Ctl<QWidget>(d, 210, 1156)->isEnabled());
        d->reject();
    });
    // Cleared at once; Cancel does not bring them back.
    EXPECT_TRUE(mru.browserUrl.empty());
    EXPECT_TRUE(mru.templateFile.empty());

    // OK with a typed template: it heads the list and becomes the file.
    mru.templateFile = {"/t/a.qxt", "/t/b.qxt"};
    Run(record, [](CQXOptionsDlg* d) {
        Ctl<QComboBox>(d, 153, 1264)->setEditText(QStringLiteral("/t/B.qxt"));
        d->accept();
    });
    EXPECT_EQ(record.TemplFile, "/t/B.qxt");
    // The cancelled run left /t/x.qxt as the current file, so the list opened as x, a, b. The
    // typed /t/B.qxt matches b without regard to case, replaces it and moves to the front: B, x,
    // a.
    EXPECT_EQ(mru.templateFile, (std::vector<std::string>{"/t/B.qxt", "/t/x.qxt", "/t/a.qxt"}));
}

TEST_F(ProgramOptionsDlg, ThemeLoadsAndAppliesByTheMap)
{
    QXProgramOptions record;
    // The stored number, the button and the applied theme are three different numberings: 1
    // selects button 1034, and OK applies 3.
    record.SkinType = 1;   // shown as Office XP, applied as 3
    Run(record, [](CQXOptionsDlg* d) {
        EXPECT_TRUE(Ctl<QRadioButton>(d, 263, 1034)->isChecked());
        d->accept();
    });
    record.SkinType = 0;   // no button; the ribbon box keeps its state
    record.UseRibbonUI = 1;
    Run(record, [](CQXOptionsDlg* d) {
        for (int id : {1030, 1031, 1032, 1033, 1034, 1035, 1036, 1476})
            EXPECT_FALSE(Ctl<QRadioButton>(d, 263, id)->isChecked()) << id;
        EXPECT_FALSE(Ctl<QCheckBox>(d, 263, 1130)->isChecked());
        d->accept();
    });
    ASSERT_EQ(calls.themes.size(), 2u);
    // Type 1 went out as 3 with the ribbon on by default. Type 0 went out unchanged, with the
    // ribbon off because its box was never ticked from the record.
    EXPECT_EQ(calls.themes[0], std::make_tuple(3, 0, 1));
    EXPECT_EQ(calls.themes[1], std::make_tuple(0, 0, 0));
    EXPECT_EQ(record.SkinType, 0);
    // The record said 1 before, but OK stores what the box shows.
    EXPECT_EQ(record.UseRibbonUI, 0);
}

// ---- connection wizard ----

namespace {

class ConnWizard : public ::testing::Test {
protected:
    // Runs the wizard on record; act drives it while it is shown.
    bool Run(QXProgramOptions& record, std::function<void(CQXConnWiz*)> act)
    {
        CQXConnWiz wiz(65069, nullptr);
        // The wizard writes its result into the caller's record.
        wiz.Options = &record;
        wiz.m_services = services;
        // Registered before Run(), which blocks while the wizard is open. A wizard that act left
        // open is cancelled, so Run() comes back false and not at all late.
        WhenModal<CQXConnWiz>([act](CQXConnWiz* w) {
            act(w);
            if (w->isVisible())
                w->reject();
        });
        return wiz.Run();
    }
    // Has no dial-up callback unless a test sets one, so the dial-up choice is normally disabled.
    QXOptionsServices services;
};

} // namespace

TEST_F(ConnWizard, DirectConnectionGoesThroughTheProxyPage)
{
    QXProgramOptions record;
    ASSERT_TRUE(Run(record, [](CQXConnWiz* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Welcome"));
        EXPECT_EQ(w->ButtonsShown(), QXConnWizModel::NextOnly);
        // The default connection is the system's settings, so the direct one has to be chosen
        // first.
        EXPECT_TRUE(Ctl<QRadioButton>(w, 214, 1032)->isChecked());
        EXPECT_FALSE(Ctl<QWidget>(w, 214, 1031)->isEnabled());   // no dial-up service
        Click(w, 214, 1030);
        // GoToPage returns the index of the page reached, or -1 when the current page refuses to
        // be left.
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::Proxy);
        EXPECT_FALSE(Ctl<QWidget>(w, 216, 1065)->isEnabled());
        Click(w, 216, 1064);
        EXPECT_TRUE(Ctl<QWidget>(w, 216, 1065)->isEnabled());
        Type(w, 216, 1065, "gw.lan");
        Type(w, 216, 1066, "8080");
        Type(w, 216, 1091, "pw");
        // A port that is no number is refused on the page.
        Type(w, 216, 1068, "x");
        WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), -1);
        EXPECT_EQ(w->CurrentIndex(), QXConnWizModel::Proxy);
        Type(w, 216, 1068, "2121");
        // Unticked: the fields go grey and their values are still kept.
        Click(w, 216, 1064);
        EXPECT_FALSE(Ctl<QWidget>(w, 216, 1065)->isEnabled());
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::Finish);
        EXPECT_EQ(w->ButtonsShown(), QXConnWizModel::BackFinish);
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Back), QXConnWizModel::Proxy);
        // Ticked again so that the proxy ends up switched on. The address, ports and password
        // typed earlier must still be there, since they aren't entered a second time.
        Click(w, 216, 1064);
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::Finish);
        w->FinishButton()->click();
    }));
    EXPECT_EQ(record.ConnType, 0);
    EXPECT_EQ(record.UseProxy, 1);
    EXPECT_EQ(record.ProxyAddress, "gw.lan");
    EXPECT_EQ(record.ProxyPort, 8080);
    EXPECT_EQ(record.FtpProxyPort, 2121);
    EXPECT_EQ(record.ProxyPassword, "pw");
}

TEST_F(ConnWizard, SystemSettingsSkipToTheEndAndBack)
{
    QXProgramOptions record;
    // Starts from a different choice, so that the 2 at the end can only have come from the wizard.
    record.ConnType = 0;
    ASSERT_TRUE(Run(record, [](CQXConnWiz* w) {
        Click(w, 214, 1032);
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::Finish);
        // Back follows the road taken: the proxy page was skipped going forward and is skipped on
        // the return as well.
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Back), QXConnWizModel::Kind);
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::Finish);
        w->FinishButton()->click();
    }));
    EXPECT_EQ(record.ConnType, 2);
}

TEST_F(ConnWizard, DialUpEntryFoundWithoutCase)
{
    // Supplying a list of entries stands for an installed dial-up service, which makes the dial-up
    // choice available.
    services.dialUpEntries = [] { return std::optional<std::vector<std::string>>({"Work", "HOME"}); };
    QXProgramOptions record;
    record.ConnType = 1;
    record.RasEntry = "home";
    ASSERT_TRUE(Run(record, [](CQXConnWiz* w) {
        EXPECT_TRUE(Ctl<QRadioButton>(w, 214, 1031)->isChecked());
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::DialUp);
        EXPECT_EQ(Ctl<QComboBox>(w, 215, 1267)->currentText(), QStringLiteral("HOME"));
        Type(w, 215, 1271, "me");
        EXPECT_EQ(w->GoToPage(QXConnWizModel::Next), QXConnWizModel::Finish);
        w->FinishButton()->click();
    }));
    // The stored "home" selected "HOME", and the record takes over the spelling from the list.
    EXPECT_EQ(record.RasEntry, "HOME");
    EXPECT_EQ(record.RasUserID, "me");
}

TEST_F(ConnWizard, FirstStartImportsTheSystemProxyAndCancelKeepsOptions)
{
    const char* saved = std::getenv("http_proxy");
    // Copied before setenv, which may invalidate the pointer from getenv. After that the pointer
    // serves only to tell a variable that was unset from one that was set.
    const std::string keep = saved ? saved : "";
    setenv("http_proxy", "http://sys.lan:3128/", 1);
    QXProgramOptions options;
    options.ConnType = 0;
    const QXProgramOptions before = options;
    WhenModal<CQXConnWiz>([](CQXConnWiz* w) {
        // The record asks for a direct connection, yet this start of the wizard has the system's
        // settings selected.
        EXPECT_TRUE(Ctl<QRadioButton>(w, 214, 1032)->isChecked());
        w->reject();
    });
    EXPECT_FALSE(RunConnectionWizard(nullptr, options, services));
    EXPECT_EQ(options, before);
    WhenModal<CQXConnWiz>([](CQXConnWiz* w) {
        // The preselected system settings lead straight from the first page to Finish.
        w->GoToPage(QXConnWizModel::Next);
        w->FinishButton()->click();
    });
    EXPECT_TRUE(RunConnectionWizard(nullptr, options, services));
    // The variable is put back before the results are checked, and removed if it didn't exist, so
    // other tests in the process find it as it was.
    if (saved)
        setenv("http_proxy", keep.c_str(), 1);
    else
        unsetenv("http_proxy");
    EXPECT_EQ(options.ConnType, 2);
    EXPECT_EQ(options.UseProxy, 1);
    EXPECT_EQ(options.ProxyAddress, "sys.lan");
    EXPECT_EQ(options.ProxyPort, 3128);
}
