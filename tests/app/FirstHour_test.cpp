// A user's first hour in the window, walked with keys and clicks only: a
// fresh account without a documents folder, the first start's dialogs, the
// new-project wizard by Enter alone, a download from nginx, a settings
// change, the save, an export, the scheduler, help, a theme, German and
// back, and the Slate skin from Program Options. Also
// the Help button and F1 of each dialog, help without a browser and the URL
// filter's preview line.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXRibbonBar.h"
#include "app/CQXTabbedView.h"
#include "ui/QXCommandIds.h"
#include "dialogs/CQXDldTypeDlg.h"
#include "dialogs/CQXFindDlg.h"
#include "dialogs/CQXLngWizDlg.h"
#include "dialogs/CQXOptPage5.h"
#include "dialogs/CQXOptionsDlg.h"
#include "dialogs/CQXConnWiz.h"
#include "dialogs/CQXPrCopyWiz.h"
#include "dialogs/CQXPrjWiz.h"
#include "dialogs/CQXPrjPage.h"
#include "dialogs/CQXProjectDlg.h"
#include "dialogs/CQXScheduleDlg.h"
#include "dialogs/CQXTipDlg.h"
#include "dialogs/CQXUrlFilter.h"
#include "dialogs/QXTipModel.h"
#include "model/CQXDoc.h"
#include "model/CQXUrl.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/LanguageFiles.h"
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"
#include "platform/SystemPower.h"
#include "app/AppTestSupport.h"
#include "support/Servers.h"
#include "support/TestSupport.h"
#include "views/CQXButList.h"
#include "views/CQXButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using qxtest::ClickInNextPopup;
using qxtest::Dominant;
using qxtest::TempDir;
using qxtest::WaitUntil;
using qxtest::WriteFile;

namespace {

// Answers the modal windows as they come up: a handler per window class
// name runs once per window; other message boxes are noted and closed
// with Enter, any other window is noted and closed with Escape.
class ModalPilot {
public:
    ModalPilot()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(20);
    }
    void On(const char* className, std::function<void(QWidget*)> act) { m_handlers[className] = std::move(act); }
    std::vector<std::string> unexpected;
    std::vector<std::string> boxes;   // texts of the message boxes noted

private:
    void Tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_busy)
            return;
        m_busy = w;
        // Keys reach a window the user sees in front.
        if (!QTest::qWaitForWindowActive(w))
            unexpected.push_back(std::string("inactive ") + w->metaObject()->className());
        const std::string name = w->metaObject()->className();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            boxes.push_back(box->text().toStdString());
        auto it = m_handlers.find(name);
        if (it != m_handlers.end()) {
            auto act = it->second;
            act(w);
        } else if (qobject_cast<QMessageBox*>(w)) {
            QTest::keyClick(w, Qt::Key_Return);
        } else {
            unexpected.push_back(name);
            QTest::keyClick(w, Qt::Key_Escape);
        }
        m_busy = nullptr;
    }
    QTimer m_timer;
    QPointer<QWidget> m_busy;
    std::map<std::string, std::function<void(QWidget*)>> m_handlers;
};

// The key as the user presses it: to the widget that has the focus.
QWidget* FocusOf(QWidget* window)
{
    QWidget* to = window->focusWidget();
    return to && to->isVisible() ? to : window;
}

void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The window in front again once a dialog over it has closed.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->metaObject()->className();
    }
    QTest::keyClick(FocusOf(window), Qt::Key(key), mods);
}

void Type(QWidget* window, const QString& text)
{
    Press(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(FocusOf(window), text);
}

// The visible button of the window that shows a command of the frame.
QAbstractButton* CommandButton(QWidget* frame, int id)
{
    for (auto* b : frame->findChildren<QAbstractButton*>(QStringLiteral("ribbon_%1").arg(id)))
        if (b->isVisible())
            return b;
    return nullptr;
}

std::string Slurp(const std::string& path) { return qxtest::ReadFile(path); }

class FirstHour : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = dir.str() + "/home";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        SetCommandLineFlags({});
        ResetProgramOptions();
        QXExternalBrowser::SetLauncher([this](const std::string& p, const std::vector<std::string>& a) {
            launches.push_back(a.empty() ? p : a[0]);
            return true;
        });
        SetBrowserProgramPath("/usr/bin/xdg-open");
    }
    void TearDown() override
    {
        if (app) {
            if (CQXDoc* d = GetCurrentDoc())
                WaitUntil([d] { return !d->IsDownloading() && !d->IsRunThreadActive(); }, 10000);
            app->ExitInstance();
        }
        app.reset();
        UnloadLanguageFile();
        SetProgramDir("");
        QXExternalBrowser::SetLauncher(nullptr);
        SetBrowserProgramPath("");
        SetCommandLineFlags({});
        ResetProgramOptions();
    }
    // The program as a user starts it, answering its first-start windows.
    void Start(ModalPilot& pilot)
    {
        app = std::make_unique<CQXApp>();
        app->SetSystemPower(&power);
        app->SetAttendedOffScreen(true);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->GetMainFrameWindow();
        ASSERT_NE(frame, nullptr);
        frame->resize(1280, 800);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        (void)pilot;
    }
    CQXDoc* Doc() { return GetCurrentDoc(); }

    TempDir dir;
    std::string home;
    QXRecordingSystemPower power;
    std::vector<std::string> launches;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

} // namespace

TEST_F(FirstHour, FromFirstStartToExportedCopy)
{
    WriteFile(dir.str() + "/site/index.html",
              "<html><head><title>Site Manual</title></head><body><a href=\"docs/a.html\">a</a></body></html>");
    WriteFile(dir.str() + "/site/docs/a.html", "<html><body><a href=\"sub/b.html\">b</a></body></html>");
    WriteFile(dir.str() + "/site/docs/sub/b.html", "<html><body>b</body></html>");
    qxtest::NginxServer nginx(dir.str() + "/site");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    const std::string docs = home + "/Documents";
    ASSERT_FALSE(fs::exists(docs));
    // The program's folder holds the shipped German file and Slate skin.
    const std::string program = dir.str() + "/program/";
    fs::create_directories(program);
    fs::copy_file(fs::path(QX_QUARRYDEX_EXE).parent_path() / "German.qlg", program + "German.qlg");
    fs::copy_file(fs::path(QX_SKINS_DIR) / "Slate.qsk", program + "Slate.qsk");
    SetProgramDir(program);

    ModalPilot pilot;
    bool languageAsked = false, connectionAsked = false;
    pilot.On("CQXLngWizDlg", [&](QWidget* w) {
        languageAsked = true;
        Press(w, Qt::Key_Return);   // English stays
    });
    pilot.On("CQXConnWiz", [&](QWidget* w) {
        connectionAsked = true;
        // The last page names where Program Options are in the ribbon window.
        for (int i = 0; i < 8 && w->isVisible(); ++i) {
            auto* place = w->findChild<QLabel*>(QStringLiteral("qx_options_place"));
            if (place && place->isVisible()) {
                EXPECT_EQ(place->text().toStdString(),
                          "You can change these settings later with \"Program Options\" in the Tools group of the "
                          "Home tab.");
            }
            Press(w, Qt::Key_Return);
        }
    });
    pilot.On("CQXTipDlg", [](QWidget* w) { Press(w, Qt::Key_Escape); });
    Start(pilot);
    EXPECT_TRUE(languageAsked);
    EXPECT_TRUE(connectionAsked);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Quarrydex");
    // Nothing loads: the browser's Stop is off.
    EXPECT_FALSE(frame->findChild<QAction*>(QStringLiteral("actStop"))->isEnabled());
    frame->Commands().Update(ID_QX_STOP_BROWSING);
    EXPECT_FALSE(frame->Commands().Action(ID_QX_STOP_BROWSING)->isEnabled());
    // The ribbon's main menu shows the keys of its commands.
    auto* mainMenu = frame->findChild<QMenu*>(QStringLiteral("ribbon_menu_32800"));
    ASSERT_NE(mainMenu, nullptr);
    QTimer::singleShot(50, mainMenu, [mainMenu] { mainMenu->close(); });
    mainMenu->exec(frame->mapToGlobal(QPoint(10, 10)));
    auto* exitItem = mainMenu->findChild<QAction*>(QStringLiteral("ribbon_item_57665"));
    ASSERT_NE(exitItem, nullptr);
    EXPECT_EQ(exitItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // File > New by keys, then Enter alone on every page but the two typed ones.
    std::vector<int> pages;
    bool finishAfterBack = false;
    pilot.On("CQXPrjWiz", [&](QWidget* w) {
        auto* wiz = static_cast<CQXPrjWiz*>(w);
        using M = QXPrjWizModel;
        for (int step = 0; step < 16 && wiz->isVisible(); ++step) {
            const int page = wiz->CurrentIndex();
            pages.push_back(page);
            if (page == M::Title) {
                Type(w, QStringLiteral("Site Manual"));
            } else if (page == M::StartPage) {
                Type(w, QString::fromStdString(nginx.Url("/index.html")));
            } else if (page == M::Finish) {
                // Finish sits after Back.
                finishAfterBack = wiz->FinishButton()->x() > wiz->BackButton()->x();
                // Start the download right away.
                auto* now = wiz->Page(M::Finish)->findChild<QCheckBox*>(QStringLiteral("ctl_1130"));
                if (now && !now->isChecked())
                    QTest::mouseClick(now, Qt::LeftButton);
            }
            Press(w, Qt::Key_Return);
        }
    });
    // The save dialog opens in the documents folder, which exists by now.
    std::string saveFolder;
    pilot.On("QFileDialog", [&](QWidget* w) {
        auto* fd = static_cast<QFileDialog*>(w);
        saveFolder = fd->directory().absolutePath().toStdString();
        Press(w, Qt::Key_Return);
    });
    // The shortcut acts once the window is in front with File > New on.
    ASSERT_TRUE(WaitUntil([&] {
        frame->Commands().Update(ID_QX_FILE_NEW);
        if (!frame->isActiveWindow())
            frame->activateWindow();
        return frame->isActiveWindow() && frame->Commands().Action(ID_QX_FILE_NEW)->isEnabled();
    }));
    Press(frame, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Doc()->HasProjectPath(); }))
        << ::testing::PrintToString(pages) << " " << ::testing::PrintToString(pilot.unexpected) << " "
        << ::testing::PrintToString(pilot.boxes);
    const std::vector<int> walked{QXPrjWizModel::Welcome, QXPrjWizModel::WhatToDownload, QXPrjWizModel::Title,
                                  QXPrjWizModel::UrlMethod, QXPrjWizModel::StartPage, QXPrjWizModel::Login,
                                  QXPrjWizModel::Folder, QXPrjWizModel::DefaultOrCustom, QXPrjWizModel::Finish};
    EXPECT_EQ(pages, walked);
    EXPECT_TRUE(finishAfterBack);
    EXPECT_EQ(saveFolder, docs);
    const std::string project = docs + "/Site Manual.qxp";
    EXPECT_EQ(Doc()->GetProjectPathRef(), project);
    EXPECT_TRUE(fs::is_regular_file(project));
    EXPECT_EQ(frame->windowTitle().toStdString(), "Quarrydex - Site Manual");

    // The download copies the three pages below the proposed folder.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading() || Doc()->GetLastDownloadState() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }, 60000));
    const std::string copy = docs + "/My Downloads/Site_Manual";
    ASSERT_TRUE(fs::is_directory(copy)) << Doc()->m_settings.downloadFolder << " " << Doc()->GetLastDownloadState();
    std::vector<std::string> saved;
    for (const auto& e : fs::recursive_directory_iterator(copy))
        if (e.is_regular_file() && e.path().extension() == ".html")
            saved.push_back(fs::relative(e.path(), copy).string());
    std::sort(saved.begin(), saved.end());
    ASSERT_EQ(saved.size(), 3u);

    // A settings change: the Project Settings button, a new title, OK.
    pilot.On("CQXProjectDlg", [&](QWidget* w) {
        auto* title = static_cast<CQXProjectDlg*>(w)->Page(0)->findChild<QLineEdit*>(QStringLiteral("ctl_1035"));
        ASSERT_NE(title, nullptr);
        QTest::mouseClick(title, Qt::LeftButton);
        Type(w, QStringLiteral("Site Manual 2"));
        Press(w, Qt::Key_F1);
        Press(w, Qt::Key_Return);
    });
    ASSERT_NE(CommandButton(frame, ID_QX_PROJECT_SETTINGS), nullptr);
    QTest::mouseClick(CommandButton(frame, ID_QX_PROJECT_SETTINGS), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return frame->windowTitle() == QStringLiteral("Quarrydex - Site Manual 2"); }, 5000))
        << Doc()->m_settings.title << " | " << frame->windowTitle().toStdString();
    ASSERT_FALSE(launches.empty());
    EXPECT_NE(launches.back().find("project_settings_dlg.htm#hid_dlg_projectsettings_page1"), std::string::npos)
        << launches.back();

    // Save: the same file; the projects list holds it once, with its file.
    Press(frame, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !Doc()->IsProjectModified(); }, 5000));
    EXPECT_NE(Slurp(project).find("Site Manual 2"), std::string::npos);

    // Export to a ZIP: the proposed target lies in the project's folder.
    std::string proposed;
    pilot.On("CQXPrCopyWiz", [&](QWidget* w) {
        auto* wiz = static_cast<QWizard*>(w);
        Press(w, Qt::Key_Return);   // welcome
        QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("ctl_1449")), Qt::LeftButton);
        Press(w, Qt::Key_Return);
        proposed = w->findChild<QLineEdit*>(QStringLiteral("ctl_1358"))->text().toStdString();
        Press(w, Qt::Key_Return);
        if (wiz->currentId() == 3)
            Press(w, Qt::Key_Return);
    });
    std::string exportedText;
    bool openFolderOffered = false;
    pilot.On("QMessageBox", [&](QWidget* w) {
        if (w->objectName() == QStringLiteral("qx_export_done")) {
            exportedText = static_cast<QMessageBox*>(w)->text().toStdString();
            openFolderOffered = w->findChild<QPushButton*>(QStringLiteral("qx_open_folder")) != nullptr;
        }
        Press(w, Qt::Key_Return);
    });
    QTest::mouseClick(CommandButton(frame, ID_QX_EXPORT_PROJECT), Qt::LeftButton);
    const std::string zip = docs + "/Site Manual.zip";
    EXPECT_EQ(proposed, zip);
    ASSERT_TRUE(WaitUntil([&] { return !exportedText.empty(); }, 30000));
    EXPECT_EQ(exportedText, "The project was exported to:\n" + zip);
    EXPECT_TRUE(openFolderOffered);
    EXPECT_TRUE(fs::is_regular_file(zip));

    // The scheduler opens on the open project; its Help names its topic.
    bool scheduled = false;
    QString scheduleTitle;
    pilot.On("CQXScheduleDlg", [&](QWidget* w) {
        scheduled = true;
        scheduleTitle = w->windowTitle();
        QTest::mouseClick(w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help), Qt::LeftButton);
        Press(w, Qt::Key_Escape);
    });
    QTest::mouseClick(CommandButton(frame, ID_QX_SCHEDULE), Qt::LeftButton);
    EXPECT_TRUE(scheduled);
    EXPECT_NE(launches.back().find("scheduler_window.htm"), std::string::npos) << launches.back();

    // Theme > Office 2007 Black, picked from the ribbon's menu with the mouse.
    const QImage before = frame->grab().toImage();
    ClickInNextPopup(QStringLiteral("Office 2007 Black Theme"));
    ASSERT_NE(CommandButton(frame, 65503), nullptr);
    QTest::mouseClick(CommandButton(frame, 65503), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return GetOptSkinType() == 5 && GetOptSkinStyle() == 1; }, 5000));
    // The window looks different.
    EXPECT_TRUE(WaitUntil([&] { return frame->grab().toImage() != before; }, 5000));

    // F1 in the window opens the help contents.
    Press(frame, Qt::Key_F1);
    EXPECT_NE(launches.back().find("_QXhelp/index.htm"), std::string::npos) << launches.back();

    // Language > German from the ribbon's tab row, and back: the ribbon's
    // tabs and buttons, the pane captions, the view's tab, the status bar's
    // text of the finished download and a dialog opened then show German,
    // then English as before.
    auto shown = [&] {
        QTabBar* tabs = frame->GetRibbon()->Tabs();
        QAbstractButton* language = CommandButton(frame, ID_QX_LANGUAGE_BUTTON);
        return std::vector<std::string>{
            tabs->tabText(0).toStdString(),
            tabs->tabText(1).toStdString(),
            language ? language->text().toStdString() : "(no Language button)",
            frame->GetProjectsPanel()->windowTitle().toStdString(),
            frame->GetContentsPanel()->windowTitle().toStdString(),
            frame->GetLogPanel()->windowTitle().toStdString(),
            frame->GetTabbedView()->tabText(1).toStdString(),
            frame->GetStatusText().toStdString(),
        };
    };
    // The ribbon is built anew in the language: its buttons show a moment later.
    auto chooseLanguage = [&](const QString& name, const std::vector<std::string>& expected) {
        ClickInNextPopup(name);
        ASSERT_NE(CommandButton(frame, ID_QX_LANGUAGE_BUTTON), nullptr);
        QTest::mouseClick(CommandButton(frame, ID_QX_LANGUAGE_BUTTON), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return shown() == expected; }, 5000)) << ::testing::PrintToString(shown());
    };
    const std::vector<std::string> english = shown();
    EXPECT_EQ(english, (std::vector<std::string>{"&Home", "&Download", "Language", "Projects", "Contents",
                                                 "Log File", "Download Info", "Completed..."}));
    chooseLanguage(QStringLiteral("German"), {"&Start", "&Download", "Sprache", "Projekte", "Inhalt",
                                              "Protokolldatei", "Download-Info", "Abgeschlossen..."});
    EXPECT_EQ(GetOptLngFile(), "German.qlg");
    QString germanSchedule;
    pilot.On("CQXScheduleDlg", [&](QWidget* w) {
        germanSchedule = w->windowTitle();
        Press(w, Qt::Key_Escape);
    });
    QTest::mouseClick(CommandButton(frame, ID_QX_SCHEDULE), Qt::LeftButton);
    EXPECT_EQ(scheduleTitle, QStringLiteral("Schedule"));
    EXPECT_EQ(germanSchedule, QStringLiteral("Zeitplan"));
    chooseLanguage(QStringLiteral("English"), english);
    EXPECT_EQ(GetOptUseLngFile(), 0);

    // Program Options > Skins > Slate > OK, by mouse: the status bar takes
    // the skin's colour.
    const QColor barBefore = Dominant(frame->statusBar());
    std::string skinsCaption;
    pilot.On("CQXOptionsDlg", [&](QWidget* w) {
        auto* d = static_cast<CQXOptionsDlg*>(w);
        CQXButton* skins = d->NavList()->GetButton(OptionsPositionOfPage(kOptSkin));
        skinsCaption = skins->GetCaption().toStdString();
        QTest::mouseClick(skins, Qt::LeftButton);
        QListWidget* list = static_cast<CQXOptPage5*>(d->Page(kOptSkin))->List();
        QListWidgetItem* slate = list->findItems(QStringLiteral("Slate"), Qt::MatchExactly).value(0);
        ASSERT_NE(slate, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(slate).center());
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_NE(CommandButton(frame, ID_QX_PROGRAM_OPTIONS), nullptr);
    QTest::mouseClick(CommandButton(frame, ID_QX_PROGRAM_OPTIONS), Qt::LeftButton);
    EXPECT_EQ(skinsCaption, "Skins");
    ASSERT_TRUE(WaitUntil([] { return GetOptUseSkinFile() == 1; }, 5000));
    EXPECT_EQ(GetProgramOptions().SkinFile, "Slate.qsk");
    EXPECT_TRUE(WaitUntil([&] { return Dominant(frame->statusBar()) == QColor(0x2E, 0x36, 0x40); }, 5000))
        << Dominant(frame->statusBar()).name().toStdString() << " before " << barBefore.name().toStdString();
    EXPECT_NE(barBefore, QColor(0x2E, 0x36, 0x40));

    // Ctrl+Q closes the window; the projects list then names the project
    // once, by its file.
    const std::string listPath = app->GetProjectListPath();
    Press(frame, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !frame->isVisible(); }, 10000));
    app->ExitInstance();
    app.reset();
    const std::string listText = Slurp(listPath);
    EXPECT_EQ(listText.find("file=\"\""), std::string::npos) << listText;
    const size_t first = listText.find("file=\"" + project + "\"");
    EXPECT_NE(first, std::string::npos) << listText;
    EXPECT_EQ(listText.find("file=\"" + project + "\"", first + 1), std::string::npos) << listText;

    EXPECT_EQ(pilot.unexpected, std::vector<std::string>{});
}

// Each dialog's Help button and F1 open its own topic; the wizard's Help too.
TEST_F(FirstHour, HelpButtonAndF1OfEveryDialogOpenTheirTopic)
{
    ModalPilot pilot;
    pilot.On("CQXLngWizDlg", [](QWidget* w) { Press(w, Qt::Key_Escape); });
    pilot.On("CQXConnWiz", [](QWidget* w) { Press(w, Qt::Key_Escape); });
    Start(pilot);
    QXProjectSettings settings;
    struct Case { std::function<QDialog*()> make; const char* page; };
    const Case cases[] = {
        {[&] {
             auto* d = new CQXProjectDlg(frame);
             d->m_settings = &settings;
             return d;
         }, "project_settings_dlg.htm#hid_dlg_projectsettings_page1"},
        {[&] { return new CQXScheduleDlg(frame); }, "scheduler_window.htm"},
        {[&] { return new CQXUrlFilter(frame); }, "url_filter_window.htm"},
        {[&] { return new CQXFindDlg(frame); }, "find_window.htm"},
        {[&] { return new CQXDldTypeDlg(frame); }, "download_type.htm"},
    };
    for (const Case& c : cases) {
        for (bool byKey : {false, true}) {
            launches.clear();
            std::string name;
            QDialog* d = c.make();
            name = d->metaObject()->className();
            pilot.On(name.c_str(), [byKey](QWidget* w) {
                if (byKey) {
                    Press(w, Qt::Key_F1);
                } else {
                    QAbstractButton* help = w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
                    QTest::mouseClick(help, Qt::LeftButton);
                }
                Press(w, Qt::Key_Escape);
            });
            d->exec();
            delete d;
            ASSERT_EQ(launches.size(), 1u) << name << " " << byKey;
            EXPECT_NE(launches[0].find(std::string("_QXhelp/html/") + c.page), std::string::npos) << launches[0];
        }
    }
    // The new-project wizard's Help button.
    launches.clear();
    pilot.On("CQXPrjWiz", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ctl_9")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ctl_2")), Qt::LeftButton);
    });
    Press(frame, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return launches.size() == 1; }, 10000));
    for (const std::string& l : launches)
        EXPECT_NE(l.find("_QXhelp/html/new_project_wizard.htm"), std::string::npos) << l;
    EXPECT_EQ(pilot.unexpected, std::vector<std::string>{});
}

// Without a browser the user gets a message box: none on the path at all,
// or a launcher that ends with an error at once.
TEST_F(FirstHour, HelpWithoutBrowserSaysSo)
{
    ModalPilot pilot;
    pilot.On("CQXLngWizDlg", [](QWidget* w) { Press(w, Qt::Key_Escape); });
    pilot.On("CQXConnWiz", [](QWidget* w) { Press(w, Qt::Key_Escape); });
    Start(pilot);
    QXExternalBrowser::SetLauncher(nullptr);
    const std::string bin = dir.str() + "/bin";
    WriteFile(bin + "/xdg-open", "#!/bin/sh\necho 'no method available for opening' >&2\nexit 3\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    for (const std::string& path : {dir.str() + "/empty", bin}) {
        setenv("PATH", path.c_str(), 1);
        SetBrowserProgramPath("");
        pilot.boxes.clear();
        Press(frame, Qt::Key_F1);
        ASSERT_TRUE(WaitUntil([&] { return !pilot.boxes.empty(); }, 10000)) << path;
        EXPECT_EQ(pilot.boxes[0], "No web browser could be started to show the help.\nInstall a web browser; the help "
                                  "pages are in:\n" + app->GetAppDataDir() + "_QXhelp/index.htm");
    }
    setenv("PATH", oldPath.c_str(), 1);
}

// The URL filter's preview says what the rule matches as it is typed, and
// the sub-folder rule it suggests does match below the folder.
TEST(UrlFilterPreview, SaysWhatTheRuleMatches)
{
    struct Case { int action, protocols; std::string server, directory, file, text; };
    const Case cases[] = {
        {0, 1, "h.example", "docs", "",
         "Excludes: http://h.example/docs/*\nOnly files directly in this folder: its sub-folders need a second rule "
         "with the directory docs/*."},
        {1, 15, "", "docs/*", "*.pdf", "Includes: *://*/docs/*/*.pdf"},
        {0, 2, "h.example", "", "", "Excludes: https://h.example/*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQXUrlFilter::PreviewText(c.action, c.protocols, c.server, c.directory, c.file), c.text);
    CQXUrl rule;
    rule.directoryPattern = "docs";
    int action = 0, score = 0;
    EXPECT_FALSE(rule.Match("http://h.example/docs/sub/b.html", action, score));
    rule.directoryPattern = "docs/*";
    EXPECT_TRUE(rule.Match("http://h.example/docs/sub/b.html", action, score));

    // Typed in the dialog: the line follows the address.
    CQXUrlFilter dlg;
    QTimer::singleShot(0, &dlg, [&dlg] {
        QApplication::clipboard()->setText(QStringLiteral("http://h.example/docs/"));
        QTest::keyClick(dlg.UrlField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dlg.UrlField(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dlg.PreviewLine()->text().toStdString(),
                  "Includes: http://h.example/docs/*\nOnly files directly in this folder: its sub-folders need a "
                  "second rule with the directory docs/*.");
        dlg.reject();
    });
    dlg.exec();
}
