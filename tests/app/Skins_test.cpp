// Skins at run time: the View > Theme menu switches between the shipped skin
// files and the themes, and the frame's bars, trees and the Download Info
// view change what they show; a damaged skin file leaves the defaults with
// a message. A skin chosen in Program Options or the ribbon's Theme menu
// colours the settings dialogs' navigation list and tab controls; the
// toolbar, the menus and the embossed pictures of disabled commands follow
// the skin too.
#include "app/AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXRibbonBar.h"
#include "app/CQXTabbedView.h"
#include "browser/CBrowserView.h"
#include "ui/QXCommandIds.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CQXLinkWnd.h"
#include "dialogs/CQXOptPage1.h"
#include "dialogs/CQXOptPage5.h"
#include "dialogs/CQXNewVersionDlg.h"
#include "dialogs/CQXOptionsDlg.h"
#include "dialogs/CQXPanel.h"
#include "dialogs/CQXPrjPage.h"
#include "dialogs/CQXProjectDlg.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "platform/AppServices.h"
#include "platform/CQXSkinMan.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "support/PixelProbe.h"
#include "support/TestSupport.h"
#include "views/CQXButList.h"
#include "views/CQXButton.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXDownldInfoView.h"
#include "views/CQXLogoBmp.h"
#include "views/CQXPlotCtrl.h"
#include "views/CQXTabCtrl.h"
#include "views/CQXToolBar.h"
#include "views/QXMenuColors.h"
#include "views/QXSkinPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using qxtest::ClickInNextPopup;
using qxtest::Dominant;
using qxtest::DominantColour;
using qxtest::Near;   // the style shades bars a little: colours within a few steps match
using qxtest::TempDir;
using qxtest::WaitUntil;
using qxtest::WhenModal;

namespace {

QColor SkinColour(QXSkinValue v)
{
    return QXSkinPalette::ToQColor(GetSkinMan()->Colors()[v]);
}

// The colours the dialog shows: a navigation button's background (away
// from its picture and caption) and the tab control's brush.
struct Shown {
    QColor nav;
    QBrush tabs;
};

class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        // The program folder holds the shipped skins and a damaged one.
        fs::create_directories(dir.path() / "prog");
        for (const char* name : {"Slate.qsk", "Meadow.qsk"})
            fs::copy_file(fs::path(QX_SKINS_DIR) / name, dir.path() / "prog" / name);
        qxtest::WriteFile(dir.path() / "prog" / "Broken.qsk", "PK\x03\x04 not really");
        SetProgramDir(dir.str() + "/prog/");
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        qxtest::WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini",
                          "[Options]\nUseRibbonUI=" + std::to_string(ribbon) + "\n");
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        InstallUiPrompts(&prompts);
        frame = app->GetMainFrameWindow();
        ASSERT_NE(frame, nullptr);
        frame->resize(1000, 700);
        frame->show();
        frame->GetTabbedView()->ActivateDownloadInfoTab();
        WaitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        SetCommandLineFlags({});
        ResetProgramOptions();
        SetProgramDir("");
    }
    CQXDownldInfo* Form() const { return frame->GetTabbedView()->GetDownloadInfoView()->GetForm(); }
    QColor FormBackground() const { return Form()->palette().color(QPalette::Window); }
    QColor TreeBase() const
    {
        return frame->GetContentsPanel()->GetTreeView()->palette().color(QPalette::Base);
    }
    QColor ToolbarShown() const
    {
        WaitUntil([] { return false; }, 20);
        return Dominant(frame->GetToolBar());
    }

    // The menu bar's first menu (File) opened with the mouse, as shown.
    QImage FirstMenuShown() const
    {
        auto* bar = qobject_cast<QMenuBar*>(frame->menuWidget());
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return QImage();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().value(0)).center());
        QMenu* menu = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        if (!menu)
            return QImage();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage shown = menu->grab().toImage();
        menu->close();
        return shown;
    }
    // The colours a disabled toolbar command shows (Stop without a download).
    std::map<QRgb, int> DisabledButtonColours() const
    {
        QAction* stop = frame->Commands().Action(ID_QX_STOP_DOWNLOAD);
        frame->UpdateCommands();
        EXPECT_FALSE(stop->isEnabled());
        std::map<QRgb, int> counted;
        // The button on the bar, as the bar shows it.
        const QImage shown = frame->GetToolBar()->grab().toImage();
        const QRect button = frame->GetToolBar()->widgetForAction(stop)->geometry();
        DominantColour(shown, QRect(button.topLeft() * shown.devicePixelRatio(), button.size() * shown.devicePixelRatio()),
                       &counted);
        return counted;
    }

    // Opens Program Options, runs act in it, then cancels unless act ended
    // it; answers the colours the dialog showed.
    Shown InOptions(const std::function<void(CQXOptionsDlg*)>& act = {})
    {
        Shown shown;
        WhenModal<CQXOptionsDlg>([&](CQXOptionsDlg* d) {
            CQXButList* nav = d->NavList();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            const QImage button = nav->GetButton(0)->grab().toImage();
            shown.nav = button.pixelColor(2, button.height() - 3);
            auto* tabs = qobject_cast<CQXTabCtrl*>(static_cast<CQXOptPage1*>(d->Page(kOptConnection))->Tabs());
            EXPECT_NE(tabs, nullptr);
            if (tabs)
                shown.tabs = tabs->Background();
            if (act)
                act(d);
            if (d->isVisible())
                d->reject();
        });
        frame->OnCommand(ID_QX_PROGRAM_OPTIONS);
        return shown;
    }

    // The classic bars (whose colours the tests read) unless set.
    int ribbon = 0;
    TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

class RibbonSkinFixture : public SkinFixture {
protected:
    RibbonSkinFixture() { ribbon = 1; }
};

} // namespace

TEST_F(SkinFixture, SwitchingSkinsChangesTheFrameTreesAndDownloadInfo)
{
    // The theme menu lists the skin files after the themes.
    ASSERT_NE(frame->Commands().Action(ID_QX_SKIN_FILE_FIRST), nullptr);
    EXPECT_EQ(frame->Commands().Action(ID_QX_SKIN_FILE_FIRST)->text(), QStringLiteral("Broken Skin"));
    EXPECT_EQ(frame->Commands().Action(ID_QX_SKIN_FILE_FIRST + 1)->text(), QStringLiteral("Meadow Skin"));
    EXPECT_EQ(frame->Commands().Action(ID_QX_SKIN_FILE_FIRST + 2)->text(), QStringLiteral("Slate Skin"));
    EXPECT_EQ(frame->Commands().Action(ID_QX_SKIN_FILE_FIRST + 3), nullptr);
    const int slate = ID_QX_SKIN_FILE_FIRST + 2;
    const int meadow = ID_QX_SKIN_FILE_FIRST + 1;

    // Office 2007 Aqua, the default theme: its Download Info colours.
    const QColor paletteWindow = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(FormBackground(), QColor(0xC4, 0xCA, 0xD9));
    EXPECT_EQ(TreeBase(), QApplication::palette().color(QPalette::Base));
    const QColor themeToolbar = ToolbarShown();
    EXPECT_TRUE(Near(themeToolbar, paletteWindow)) << themeToolbar.name().toStdString();

    ASSERT_TRUE(frame->OnCommand(slate));
    EXPECT_EQ(GetOptSkinType(), 0);
    EXPECT_EQ(GetOptUseSkinFile(), 1);
    EXPECT_EQ(GetProgramOptions().SkinFile, "Slate.qsk");
    EXPECT_TRUE(*frame->Commands().Query(slate).checked);
    EXPECT_FALSE(*frame->Commands().Query(meadow).checked);
    EXPECT_FALSE(*frame->Commands().Query(32906).checked);
    EXPECT_TRUE(prompts.MessageBoxTexts().empty());
    // Slate puts grid pictures behind the form and the plot.
    const QBrush formBrush = Form()->palette().brush(QPalette::Window);
    ASSERT_FALSE(formBrush.textureImage().isNull());
    EXPECT_EQ(formBrush.textureImage().size(), QSize(32, 32));
    EXPECT_EQ(formBrush.textureImage().pixelColor(0, 0), QColor(0x52, 0x5E, 0x6F));
    EXPECT_EQ(formBrush.textureImage().pixelColor(1, 1), QColor(0x4A, 0x55, 0x64));
    EXPECT_EQ(Form()->palette().color(QPalette::WindowText), QColor(0xE6, 0xEA, 0xF0));
    EXPECT_EQ(Form()->GetList()->palette().color(QPalette::Base), QColor(0x2E, 0x36, 0x40));
    EXPECT_EQ(Dominant(Form()->GetPlot()), QColor(0x10, 0x18, 0x20));
    EXPECT_EQ(TreeBase(), QColor(0x2E, 0x36, 0x40));
    EXPECT_EQ(frame->GetContentsPanel()->GetTreeView()->palette().color(QPalette::Text), QColor(0xE6, 0xEA, 0xF0));
    EXPECT_TRUE(Near(ToolbarShown(), QColor(0x3C, 0x46, 0x54)));
    EXPECT_EQ(frame->statusBar()->palette().color(QPalette::Window), QColor(0x2E, 0x36, 0x40));
    EXPECT_EQ(frame->GetTabbedView()->palette().color(QPalette::WindowText), QColor(0xE6, 0xEA, 0xF0));

    ASSERT_TRUE(frame->OnCommand(meadow));
    EXPECT_EQ(GetProgramOptions().SkinFile, "Meadow.qsk");
    EXPECT_TRUE(*frame->Commands().Query(meadow).checked);
    EXPECT_FALSE(*frame->Commands().Query(slate).checked);
    // No pictures in Meadow: plain colours, nothing of Slate left.
    EXPECT_TRUE(Form()->palette().brush(QPalette::Window).textureImage().isNull());
    EXPECT_EQ(FormBackground(), QColor(0xE6, 0xF2, 0xDD));
    EXPECT_EQ(Dominant(Form()->GetPlot()), QColor(0x2F, 0x4A, 0x22));
    EXPECT_EQ(TreeBase(), QColor(0xFB, 0xFD, 0xF8));
    EXPECT_TRUE(Near(ToolbarShown(), QColor(0xDC, 0xEB, 0xD2)));

    // The Black theme's dark palette keeps its own panel colours.
    ASSERT_TRUE(frame->OnCommand(32904));
    EXPECT_EQ(FormBackground(), QApplication::palette().color(QPalette::Button));
    EXPECT_LT(FormBackground().lightness(), 128);

    // Back to a theme: the palette's bars and trees again.
    ASSERT_TRUE(frame->OnCommand(32903));   // Office 2007 Blue
    EXPECT_EQ(GetOptSkinType(), 5);
    EXPECT_FALSE(*frame->Commands().Query(meadow).checked);
    EXPECT_EQ(FormBackground(), QColor(0xBF, 0xDB, 0xFF));
    EXPECT_EQ(TreeBase(), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(ToolbarShown(), themeToolbar);
    EXPECT_TRUE(prompts.MessageBoxTexts().empty());
}

TEST_F(SkinFixture, ADamagedSkinFileLeavesTheDefaultsWithAMessage)
{
    ASSERT_TRUE(frame->OnCommand(ID_QX_SKIN_FILE_FIRST + 2));   // Slate
    ASSERT_TRUE(frame->OnCommand(ID_QX_SKIN_FILE_FIRST));       // Broken
    ASSERT_EQ(prompts.MessageBoxTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageBoxTexts()[0].rfind("The skin file 'Broken.qsk' could not be read (", 0), 0u)
        << prompts.MessageBoxTexts()[0];
    EXPECT_NE(prompts.MessageBoxTexts()[0].find("). The default colours are used."), std::string::npos);
    // The system colours of the palette, no picture.
    EXPECT_FALSE(GetSkinMan()->IsSkinFileInUse());
    EXPECT_TRUE(Form()->palette().brush(QPalette::Window).textureImage().isNull());
    EXPECT_EQ(FormBackground(), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(TreeBase(), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(Dominant(Form()->GetPlot()), QColor(0, 0, 0x40));

    // A skin file that is gone says so the same way.
    fs::remove(dir.path() / "prog" / "Meadow.qsk");
    ASSERT_TRUE(frame->OnCommand(ID_QX_SKIN_FILE_FIRST + 1));
    ASSERT_EQ(prompts.MessageBoxTexts().size(), 2u);
    EXPECT_NE(prompts.MessageBoxTexts()[1].find("'Meadow.qsk'"), std::string::npos);
}

// The Program Options dialog's way: a changed options record is applied.
TEST_F(SkinFixture, ChangedOptionsApplyTheSkinFile)
{
    const QXProgramOptions before = GetProgramOptions();
    QXProgramOptions after = before;
    after.SkinType = 0;
    after.UseSkinFile = 1;
    after.SkinFile = "meadow.QSK";   // names compare without case on disk too
    fs::rename(dir.path() / "prog" / "Meadow.qsk", dir.path() / "prog" / "meadow.QSK");
    InstallProgramOptions(after);
    app->ApplyChangedOptions(before, after);
    EXPECT_TRUE(GetSkinMan()->IsSkinFileInUse());
    EXPECT_EQ(GetSkinMan()->GetSkinFile(), dir.str() + "/prog/meadow.QSK");
    EXPECT_EQ(FormBackground(), QColor(0xE6, 0xF2, 0xDD));

    // Only the file's name changing in case does not load it again.
    QXProgramOptions same = after;
    same.SkinFile = "MEADOW.qsk";
    InstallProgramOptions(same);
    app->ApplyChangedOptions(after, same);
    EXPECT_EQ(GetSkinMan()->GetSkinFile(), dir.str() + "/prog/meadow.QSK");
    EXPECT_TRUE(prompts.MessageBoxTexts().empty());
}

TEST_F(SkinFixture, ASkinChosenInProgramOptionsColoursTheNavigationAndTabs)
{
    // A theme leaves the dialogs the palette's colours.
    const Shown theme = InOptions();
    EXPECT_EQ(theme.nav, QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(theme.tabs.color(), QApplication::palette().color(QPalette::Window));

    // The Skins button shows the skin page; its preview follows the list.
    InOptions([](CQXOptionsDlg* d) {
        CQXButton* skins = d->NavList()->GetButton(OptionsPositionOfPage(kOptSkin));
        EXPECT_EQ(skins->GetCaption(), QStringLiteral("Skins"));
        QTest::mouseClick(skins, Qt::LeftButton);
        ASSERT_EQ(d->CurrentPage(), kOptSkin);
        auto* page = static_cast<CQXOptPage5*>(d->Page(kOptSkin));
        QListWidget* list = page->List();
        ASSERT_EQ(list->count(), 4);   // Classic, Broken, Meadow, Slate
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Classic"));
        const QImage classic = page->Preview()->GetBitmap();
        EXPECT_FALSE(classic.isNull());
        QListWidgetItem* slate = list->findItems(QStringLiteral("Slate"), Qt::MatchExactly).value(0);
        ASSERT_NE(slate, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(slate).center());
        EXPECT_EQ(list->currentItem(), slate);
        EXPECT_NE(page->Preview()->GetBitmap(), classic);
        d->accept();
    });
    EXPECT_EQ(GetOptSkinType(), 0);
    EXPECT_EQ(GetOptUseSkinFile(), 1);
    EXPECT_EQ(GetProgramOptions().SkinFile, "Slate.qsk");
    ASSERT_TRUE(GetSkinMan()->IsSkinFileInUse());

    // The next opening shows Slate's navigation and dialog colours.
    const Shown slate = InOptions();
    EXPECT_EQ(slate.nav, SkinColour(QXSkinValue::DialogsBmpBkgrndColor));
    EXPECT_NE(slate.nav, theme.nav);
    const QBrush& tabs = slate.tabs;
    if (tabs.textureImage().isNull()) {
        EXPECT_EQ(tabs.color(), SkinColour(QXSkinValue::DialogsBkgrndColor));
    }
    EXPECT_NE(tabs, theme.tabs);

    // Reopened, the page keeps Slate; OK with no change keeps the skin file.
    InOptions([](CQXOptionsDlg* d) {
        QTest::mouseClick(d->NavList()->GetButton(OptionsPositionOfPage(kOptSkin)), Qt::LeftButton);
        auto* page = static_cast<CQXOptPage5*>(d->Page(kOptSkin));
        EXPECT_EQ(page->List()->currentItem()->text(), QStringLiteral("Slate"));
        QTest::mouseClick(d->NavList()->GetButton(OptionsPositionOfPage(kOptTheme)), Qt::LeftButton);
        ASSERT_EQ(d->CurrentPage(), kOptTheme);
        d->accept();
    });
    EXPECT_EQ(GetOptSkinType(), 0);
    EXPECT_EQ(GetProgramOptions().SkinFile, "Slate.qsk");
}

TEST_F(RibbonSkinFixture, TheRibbonThemeMenuOffersTheSkinFiles)
{
    CQXRibbonBar* bar = frame->GetRibbon();
    ASSERT_NE(bar, nullptr);
    const QColor before = InOptions().nav;

    auto* themeButton = qobject_cast<QToolButton*>(bar->Button(ID_QX_THEME_BUTTON));
    ASSERT_NE(themeButton, nullptr);
    ClickInNextPopup(QStringLiteral("Meadow Skin"));
    QTest::mouseClick(themeButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return GetOptSkinType() == 0; }, 5000));
    EXPECT_EQ(GetProgramOptions().SkinFile, "Meadow.qsk");

    const Shown meadow = InOptions();
    EXPECT_EQ(meadow.nav, SkinColour(QXSkinValue::DialogsBmpBkgrndColor));
    EXPECT_NE(meadow.nav, before);

    // A rebuilt ribbon (a new language) lists each skin once.
    frame->CreateRibbon(false);
    int skins = 0;
    for (QAction* a : bar->Menu(282)->actions())
        skins += a->text().endsWith(QStringLiteral(" Skin"));
    EXPECT_EQ(skins, 3);
}

TEST_F(SkinFixture, TheAboutBoxDrawsItsLogo)
{
    CAboutDlg about(frame);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    CQXLogoBmp* logo = about.Logo();
    ASSERT_FALSE(logo->GetBitmap().isNull());
    EXPECT_EQ(logo->size(), logo->sizeHint());
    const QImage shown = logo->grab().toImage();
    const QColor window = logo->palette().color(QPalette::Window);
    // The edge is the window's colour; the picture's middle is drawn.
    EXPECT_EQ(shown.pixelColor(0, 0), window);
    const QImage& picture = logo->GetBitmap();
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_NE(middle, window);
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), middle);
}

// The about box's site line and note read on the light and the dark theme
// (the note, a quieter line, at 3:1).
TEST_F(SkinFixture, TheAboutBoxTextsReadOnLightAndDark)
{
    for (const int theme : {ID_QX_THEME_FIRST, ID_QX_THEME_FIRST + 4}) {
        ASSERT_TRUE(frame->OnCommand(theme));
        CAboutDlg about(frame);
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        const QImage shown = about.grab().toImage();
        auto* note = about.findChild<QLabel*>(QStringLiteral("ctl_1097"));
        ASSERT_NE(note, nullptr);
        EXPECT_GE(qxtest::TextContrast(shown, about.SiteLink()->geometry()), 4.5) << theme;
        EXPECT_GE(qxtest::TextContrast(shown, note->geometry()), 3.0) << theme;
    }
}

TEST_F(SkinFixture, ASkinRestylesTheToolbarTheMenusAndDisabledPictures)
{
    ASSERT_TRUE(frame->OnCommand(ID_QX_SKIN_FILE_FIRST + 2));   // Slate
    ASSERT_TRUE(GetSkinMan()->IsSkinFileInUse());
    EXPECT_EQ(ToolbarShown(), QColor(0x3C, 0x46, 0x54));
    EXPECT_EQ(QColor(DominantColour(FirstMenuShown(), FirstMenuShown().rect())), QColor(0x2E, 0x36, 0x40));
    // On the toolbar's colour a disabled picture is only the popup menu's
    // shadow colour and, one pixel down and right, its emboss colour.
    const std::map<QRgb, int> slate = DisabledButtonColours();
    std::set<QRgb> shown;
    for (const auto& [rgb, n] : slate)
        shown.insert(rgb);
    EXPECT_EQ(shown, (std::set<QRgb>{QColor(0x3C, 0x46, 0x54).rgb(), QColor(0x1B, 0x20, 0x26).rgb(),
                                     QColor(0x56, 0x60, 0x6D).rgb()}));

    // The browser's toolbar embosses its disabled pictures in the same
    // colours (its Stop while no page loads).
    QAction* browserStop = nullptr;
    for (QAction* a : frame->GetTabbedView()->GetBrowserView()->ToolBar()->actions())
        if (a->objectName() == QStringLiteral("actStop"))
            browserStop = a;
    ASSERT_NE(browserStop, nullptr);
    EXPECT_FALSE(browserStop->isEnabled());
    const QImage stopShown = browserStop->icon().pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    std::set<QRgb> ink;
    for (int y = 0; y < stopShown.height(); ++y)
        for (int x = 0; x < stopShown.width(); ++x)
            if (qAlpha(stopShown.pixel(x, y)) != 0)
                ink.insert(stopShown.pixel(x, y));
    EXPECT_EQ(ink, (std::set<QRgb>{QColor(0x1B, 0x20, 0x26).rgb(), QColor(0x56, 0x60, 0x6D).rgb()}));

    ASSERT_TRUE(frame->OnCommand(ID_QX_SKIN_FILE_FIRST + 1));   // Meadow
    EXPECT_EQ(ToolbarShown(), QColor(0xDC, 0xEB, 0xD2));
    const QImage menu = FirstMenuShown();
    EXPECT_EQ(QColor(DominantColour(menu, menu.rect())), QColor(0xF4, 0xFA, 0xEF));
    // Meadow names no shadow or emboss colour: the palette's.
    const QXMenuColors colours = QXMenuColors::FromSkin(GetSkinMan(), QApplication::palette());
    const std::map<QRgb, int> meadow = DisabledButtonColours();
    EXPECT_GT(meadow.count(colours[kMenuShadow].rgb()), 0u);
    EXPECT_EQ(meadow.count(QColor(0x1B, 0x20, 0x26).rgb()), 0u);

    // A theme: the style's toolbar and menus, pictures still embossed.
    ASSERT_TRUE(frame->OnCommand(32903));
    EXPECT_NE(ToolbarShown(), QColor(0xDC, 0xEB, 0xD2));
    const std::map<QRgb, int> theme = DisabledButtonColours();
    EXPECT_GT(theme.count(QXMenuColors::FromSkin(GetSkinMan(), QApplication::palette())[kMenuShadow].rgb()), 0u);
}

TEST_F(SkinFixture, ProjectSettingsPageListTakesTheSkinAndAnswersMouseAndKeys)
{
    // The button background of the list as drawn, and what the mouse and
    // the arrow keys show.
    const auto open = [this](const std::function<void(CQXProjectDlg*)>& act) {
        WhenModal<CQXProjectDlg>([act](CQXProjectDlg* d) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            act(d);
            d->reject();
        });
        frame->OnProjectSettings(0);
    };
    const auto buttonBackground = [](CQXProjectDlg* d) {
        const QImage button = d->NavList()->GetButton(0)->grab().toImage();
        return button.pixelColor(2, button.height() - 3);
    };
    QColor plain;
    open([&](CQXProjectDlg* d) { plain = buttonBackground(d); });

    ASSERT_TRUE(frame->OnCommand(ID_QX_SKIN_FILE_FIRST + 2));   // Slate
    open([&](CQXProjectDlg* d) {
        CQXButList* nav = d->findChild<CQXButList*>(QStringLiteral("ctl_1119"));
        ASSERT_EQ(nav, d->NavList());
        ASSERT_EQ(nav->GetCount(), 5);
        EXPECT_EQ(buttonBackground(d), QColor(0x2E, 0x36, 0x40));
        EXPECT_NE(buttonBackground(d), plain);
        auto* caption = d->findChild<CQXPanel*>();
        ASSERT_NE(caption, nullptr);
        // Mouse: the Contents button; keys: down to Advanced, End, Home.
        QTest::mouseClick(nav->GetButton(2), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(d->CurrentPage(), 2);
        EXPECT_TRUE(nav->hasFocus());
        QTest::keyClick(nav, Qt::Key_Down);
        EXPECT_EQ(d->CurrentPage(), 3);
        QTest::keyClick(nav, Qt::Key_End);
        EXPECT_EQ(d->CurrentPage(), 4);
        QTest::keyClick(nav, Qt::Key_Home);
        EXPECT_EQ(d->CurrentPage(), 0);
        // A page shown from elsewhere is where the keys go on from.
        d->ShowPage(3);
        QTest::keyClick(nav, Qt::Key_Up);
        EXPECT_EQ(d->CurrentPage(), 2);
        // Every button carries its page's picture.
        for (int i = 0; i < 5; ++i) {
            std::map<QRgb, int> counted;
            const QImage shown = nav->GetButton(i)->grab().toImage();
            DominantColour(shown, shown.rect(), &counted);
            EXPECT_GT(counted.size(), 3u) << i;
        }
        // The Advanced page's tabs lie on Slate's dialog picture.
        auto* tabs = d->Page(3)->findChild<CQXTabCtrl*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->Background().textureImage().size(), QSize(64, 64));
    });
}

TEST_F(SkinFixture, TheNewVersionDialogDrawsTheLogoOnItsColour)
{
    CQXNewVersionDlg dlg(frame);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CQXLogoBmp* logo = dlg.Logo();
    ASSERT_EQ(dlg.findChild<CQXLogoBmp*>(QStringLiteral("ctl_1306")), logo);
    ASSERT_FALSE(logo->GetBitmap().isNull());
    const QImage shown = logo->grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), logo->palette().color(QPalette::Window));
    const QImage& picture = logo->GetBitmap();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2),
              picture.pixelColor(picture.width() / 2, picture.height() / 2));
}
