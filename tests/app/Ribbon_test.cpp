// The ribbon: its tables checked against themselves and the built-in texts,
// the bar built from them in the main window, every element bound to the
// frame's command table, clicks, update rules, the Download tab's edits,
// the Language menu and narrow windows.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXRibbonBar.h"
#include "ui/QXCommandIds.h"
#include "app/QXQtUiPrompts.h"
#include "app/QXKeyTips.h"
#include "app/QXRibbonLayout.h"
#include "model/CQXDoc.h"
#include "model/QXMessages.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <functional>

using qxtest::TempDir;
using qxtest::WaitUntil;
using qxtest::WriteFile;

namespace {

template <typename Fn>
void ForEachElement(const std::vector<QXRibbonElement>& elements, const Fn& fn)
{
    for (const QXRibbonElement& e : elements) {
        fn(e);
        ForEachElement(e.items, fn);
    }
}

// Matches on a part of a message, so a case below need name only the telling words of a problem
// and not its whole text. An empty list gives false.
bool Contains(const std::vector<std::string>& problems, const std::string& part)
{
    for (const std::string& p : problems)
        if (p.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(RibbonLayout, TablesAreSoundAndEveryTextExists)
{
    // Standard() hands out the shared tables; this test only reads them, while the next one
    // damages copies.
    const QXRibbonLayout& l = QXRibbonLayout::Standard();
    // Compared with an empty list, not by size, so that a failure prints the problems themselves.
    EXPECT_EQ(l.Problems(), std::vector<std::string>{});
    // Problems() sees the tables alone; this loop adds the link to the string table. A text id
    // without a string would otherwise show up only as a blank caption.
    for (int id : l.TextIds())
        EXPECT_FALSE(LoadUiString(id).empty()) << "string " << id;
    ASSERT_EQ(l.categories.size(), 3u);
    // A category's string carries its name and its key tip, parted by a line break: "Start\ns" in
    // the language test below gives the tab Start with key s. The pairs here are name first, key
    // second, in tab order.
    const std::pair<std::string, std::string> names[] = {{"Home", "h"}, {"Download", "d"}, {"Advanced", "a"}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(QXRibbonLayout::SplitNameAndKeys(LoadUiString(l.categories[i].textId)), names[i]);
    // Text with no key part comes back whole, with an empty key rather than an error.
    EXPECT_EQ(QXRibbonLayout::SplitNameAndKeys("Theme"), (std::pair<std::string, std::string>{"Theme", ""}));
}

TEST(RibbonLayout, ProblemsFindsBrokenTables)
{
    // One way to damage the tables and a part of the message it must produce; "what" only labels a
    // failure.
    struct Case {
        const char* what;
        std::function<void(QXRibbonLayout&)> breakIt;
        const char* expected;
    };
    // The positions point into the standard tables, so a reordered category, panel or main menu
    // item can make a case break another element than the one meant. Each changed value clashes
    // with what stands there: a minimum of 200 lies above that element's maximum, 57637 and 57600
    // are already used by a neighbour, and 32880 + 1 is the 32881 of the expected message. When
    // the tables change, check these indexes first.
    const Case cases[] = {
        {"index outside its strip", [](QXRibbonLayout& l) { l.categories[0].panels[0].elements[0].large = 99; },
         "image 99 outside strip 2007"},
        {"index on an empty slot", [](QXRibbonLayout& l) { l.categories[0].panels[4].elements[0].small = 17; },
         "image 17 of strip 2014 is empty"},
        {"unknown strip", [](QXRibbonLayout& l) { l.categories[2].smallStrip = 4242; }, "no strip 4242"},
        {"unknown menu", [](QXRibbonLayout& l) { l.tabRow[0].menu = 999; }, "no menu 999"},
        {"command twice in a panel",
         [](QXRibbonLayout& l) { l.categories[2].panels[0].elements[1].command = 57637; }, "57637 appears twice"},
        {"sub-item twice in the main menu",
         [](QXRibbonLayout& l) { l.appButton.items[6].items[2].command = 57600; }, "57600 appears twice"},
        {"quick access on no element", [](QXRibbonLayout& l) { l.quickAccess.push_back(32880 + 1); },
         "quick access command 32881"},
        {"empty spin range",
         [](QXRibbonLayout& l) { l.categories[1].panels[1].elements[0].minimum = 200; }, "empty range"},
        {"panel icon outside its strip", [](QXRibbonLayout& l) { l.categories[1].panels[0].icon = 3; },
         "image 3 outside strip 269"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that the damage of one case can't supply the message another
        // one expects.
        QXRibbonLayout broken = QXRibbonLayout::Standard();
        c.breakIt(broken);
        // Other problems may be reported too: one wrong value can break more than one rule.
        EXPECT_TRUE(Contains(broken.Problems(), c.expected)) << c.what;
    }
}

namespace {

// Starts the whole program for each test, with its files in a temporary directory, and keeps
// borrowed pointers to the main window and its ribbon. Tests reach widgets through the ribbon and
// commands through the frame, so both ends of a binding can be compared.
class RibbonFixture : public ::testing::Test {
protected:
    // The environment and the ini file must be in place before InitInstance, which starts the
    // program from them. The ASSERTs leave only this function, but a fatal failure during SetUp
    // also keeps the test body from running; TearDown still runs.
    void Start(int useRibbon)
    {
        // Both directories are moved below the temporary one, so that a test neither reads nor
        // changes the settings of the user who runs it.
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        SetCommandLineFlags({});
        // UseRibbonUI decides which of the two window styles is built. SkinType=5 is a known start
        // value: the theme check in the click test needs to see it change to 3.
        WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini",
                  "[Options]\nUseRibbonUI=" + std::to_string(useRibbon) + "\nSkinType=5\n");
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        // The app is given a pointer to a member of the fixture, so the recorder has to outlive
        // the app.
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        // From here on, message boxes go to the scripted prompts, which answer without a user and
        // keep the texts for a test to read.
        InstallUiPrompts(&prompts);
        frame = app->GetMainFrameWindow();
        ASSERT_NE(frame, nullptr);
        ribbon = frame->GetRibbon();
        // The classic window has no ribbon to wait for, so Start ends here and leaves the pointer
        // null.
        if (!ribbon)
            return;
        // The window takes its start place (the screen's width) first, then
        // a width that shows every panel open.
        ASSERT_TRUE(WaitUntil([&] { return ribbon->width() >= 700; }, 5000));
        frame->resize(1400, 800);
        // A resize may reach the window later than the call, so the exact width is awaited. Going
        // on too early could leave panels collapsed and their elements unclickable.
        ASSERT_TRUE(WaitUntil([&] { return ribbon->width() == 1400; }, 5000));
    }
    void SetUp() override { Start(1); }
    // Also runs after a Start that failed halfway, hence the null checks. The window is closed
    // before ExitInstance, and the app goes before the process-wide state is reset; the flags,
    // language strings and options would otherwise carry over into the next test in the same
    // process.
    void TearDown() override
    {
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        SetCommandLineFlags({});
        ClearLanguageStrings();
        ResetProgramOptions();
    }
    // A project the Contents pane shows (it decides the project's availability).
    void OpenProject()
    {
        // The project file is made by a separate helper program, whose path the build supplies.
        // Its address is on this machine, so no outside host is named, and its output is
        // discarded.
        const std::string project = dir.str() + "/site.qxp";
        const std::string cmd = std::string(QX_MKPROJECT_EXE) + " '" + project +
                                "' 'http://127.0.0.1:9/' '" + dir.str() + "/copy' >/dev/null 2>&1";
        // An ASSERT in this helper ends the helper and not the calling test, which goes on and
        // fails at its own checks.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_TRUE(GetCurrentDoc()->OnOpenDocument(project));
        // Pane 2 has to be the active one before the rules run, since availability comes from it.
        // UpdateCommands then brings the elements up to date, so a caller can check them right
        // after this call.
        frame->SetActivePane(2);
        ASSERT_TRUE(WaitUntil([&] { return frame->GetActivePane() == 2; }, 2000));
        frame->UpdateCommands();
    }
    // Shows the category that holds a command, so its elements can be clicked.
    void ShowCategoryOf(int command)
    {
        // The search doesn't stop at a match: if a command stands in more than one category, the
        // last of them is shown. A command in no category leaves the current one as it is.
        const auto& cats = QXRibbonLayout::Standard().categories;
        for (size_t c = 0; c < cats.size(); ++c)
            for (const QXRibbonPanel& p : cats[c].panels)
                for (const QXRibbonElement& e : p.elements)
                    if (e.command == command)
                        ribbon->SetCurrentCategory(static_cast<int>(c));
        // The condition is never true, so this is a plain pause of 20 ms that lets the newly shown
        // page settle before a click is aimed at it. The result is ignored on purpose.
        WaitUntil([] { return false; }, 20);
    }
    // A bar of its own in a plain window of the given width: a child's
    // resize arrives at once.
    CQXRibbonBar* BarIn(QWidget& host, int width)
    {
        host.resize(width, 300);
        host.show();
        // The bar knows nothing of the frame; it gets actions and texts through these two
        // functions. Here they lead to the real frame, so a click in this separate bar runs the
        // program's own command.
        CQXRibbonBar::Services services;
        services.action = [this](int id) { return frame->Commands().Action(id); };
        services.text = [](int id) { return QString::fromStdString(LoadUiString(id)); };
        // The host owns the bar as its Qt parent. A test declares the host as a local, so both are
        // gone before TearDown takes the frame that the action function uses.
        auto* bar = new CQXRibbonBar(QXRibbonLayout::Standard(), services, &host);
        // Elements must exist before the width is set, because the width decides which panels are
        // collapsed.
        bar->Build();
        bar->setGeometry(0, 0, width, 200);
        bar->show();
        return bar;
    }
    template <typename T>
    T* Find(int command)
    {
        // Null both when the command has no element and when the element is of another class, so
        // asking for the wrong widget type fails like a missing one.
        return qobject_cast<T*>(ribbon->Element(command));
    }

    // Members are destroyed in reverse order, so the directory goes last and the power recorder
    // and prompts outlive the app that uses them. Keep app below them.
    TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    std::unique_ptr<CQXApp> app;
    // Both pointers are borrowed. The ribbon one stays null in the classic window and must be
    // fetched again after a language change.
    CQXMainFrame* frame = nullptr;
    CQXRibbonBar* ribbon = nullptr;
};

// The same start with the option off. Only the first launch differs, because the window style is
// fixed when the frame is built.
class ClassicFixture : public RibbonFixture {
protected:
    void SetUp() override { Start(0); }
};

} // namespace

TEST_F(ClassicFixture, WithoutTheRibbonOptionTheFrameHasMenusAndToolbar)
{
    EXPECT_EQ(frame->GetRibbon(), nullptr);
    EXPECT_EQ(frame->findChild<CQXRibbonBar*>(), nullptr);
    // The ribbon takes this same object name in the other style, so the widget type in the lookup
    // is what tells the two apart.
    EXPECT_NE(frame->findChild<QMenuBar*>(QStringLiteral("bar_59398")), nullptr);
    EXPECT_NE(frame->findChild<QToolBar*>(QStringLiteral("bar_59392")), nullptr);
    // With no ribbon there are no edits to fill, and the call reports that with false instead of
    // failing.
    EXPECT_FALSE(frame->RefreshDownloadRibbon());
}

TEST_F(RibbonFixture, RibbonReplacesMenusAndToolbarAndIsBuiltFromItsTables)
{
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->objectName(), QStringLiteral("bar_59398"));
    EXPECT_EQ(frame->findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(frame->findChild<QToolBar*>(QStringLiteral("bar_59392")), nullptr);
    EXPECT_NE(frame->findChild<QWidget*>(QStringLiteral("pane_65505")), nullptr);
    for (const char* pane : {"pane_34010", "pane_34011", "pane_34012"})
        EXPECT_NE(frame->findChild<QWidget*>(QLatin1String(pane)), nullptr) << pane;

    const QXRibbonLayout& l = ribbon->Layout();
    QTabBar* tabs = ribbon->Tabs();
    ASSERT_EQ(tabs->count(), 3);
    // The key of the category's string turns up as the tab's mnemonic: "Home" with key h becomes
    // "&Home".
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("&Home"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("&Download"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("&Advanced"));
    auto* pages = ribbon->findChild<QStackedWidget*>(QStringLiteral("ribbon_pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);
    // Each category's page holds its panels in order, captioned from the
    // string table, and in each panel every element of the table.
    for (int c = 0; c < 3; ++c) {
        const QXRibbonCategory& cat = l.categories[static_cast<size_t>(c)];
        QWidget* page = pages->widget(c);
        // Only the page's direct children count, which keeps frames nested deeper out of the list.
        // Qt returns them in the order they were added, so index p can be held against the table's
        // panel p.
        const QList<QFrame*> frames = page->findChildren<QFrame*>(QRegularExpression(QStringLiteral("^ribbon_panel_")),
                                                                  Qt::FindDirectChildrenOnly);
        // The sizes must agree before the loop below indexes frames by the table's positions.
        ASSERT_EQ(frames.size(), static_cast<int>(cat.panels.size())) << c;
        for (size_t p = 0; p < cat.panels.size(); ++p) {
            const QXRibbonPanel& panel = cat.panels[p];
            QFrame* f = frames[static_cast<int>(p)];
            EXPECT_EQ(f->objectName(), QStringLiteral("ribbon_panel_%1").arg(panel.textId));
            // The caption label is found by its text, since a panel may hold other labels as
            // direct children.
            bool captioned = false;
            for (QLabel* label : f->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                captioned |= label->text() == QString::fromStdString(LoadUiString(panel.textId));
            EXPECT_TRUE(captioned) << panel.textId;
            for (const QXRibbonElement& e : panel.elements) {
                // A label has no command, so there is no widget named after one to look up.
                if (e.kind == QXRibbonKind::Label)
                    continue;
                // Searched within the page and not the whole ribbon: a widget for the same command
                // in another place must not hide one that is missing here.
                QWidget* w = page->findChild<QWidget*>(QStringLiteral("ribbon_%1").arg(e.command));
                ASSERT_NE(w, nullptr) << "element " << e.command << " in category " << c;
                if (auto* b = qobject_cast<QToolButton*>(w)) {
                    // This button's text follows the state of the window and switches to "Restore
                    // Browser", so it isn't held against the table.
                    if (e.command != ID_QX_MAXIMIZE_BROWSER) {
                        EXPECT_EQ(b->text(), QString::fromStdString(LoadUiString(e.textId))) << e.command;
                    }
                    // An image index of 0 or more in "large" makes a large button with a 32 pixel
                    // icon; a negative one means there is no large image, and the icon is 16
                    // pixels wide.
                    EXPECT_EQ(b->iconSize().width(), e.large >= 0 ? 32 : 16) << e.command;
                }
            }
        }
    }
    // Buttons with menus: Start Download opens its menu on a click, Browse
    // Files on its arrow.
    auto* start = pages->widget(0)->findChild<QToolButton*>(QStringLiteral("ribbon_%1").arg(ID_QX_START_DOWNLOAD));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->popupMode(), QToolButton::InstantPopup);
    ASSERT_NE(start->menu(), nullptr);
    EXPECT_EQ(start->menu()->actions().size(), 5);
    auto* browse = pages->widget(0)->findChild<QToolButton*>(QStringLiteral("ribbon_%1").arg(ID_QX_BROWSE_FILES));
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->popupMode(), QToolButton::MenuButtonPopup);

    // Quick access: four commands in the table's order.
    QList<int> qat;
    // The command number follows an 11-character prefix in the object name. If that prefix changes
    // length, toInt yields other numbers or 0 and the comparison below fails.
    for (QToolButton* b : ribbon->QuickAccessButtons())
        qat.push_back(b->objectName().mid(11).toInt());
    EXPECT_EQ(qat, (QList<int>{57600, 57601, 57603, 34002}));
    // Tab row: Theme, Language, About.
    for (int id : {ID_QX_THEME_BUTTON, ID_QX_LANGUAGE_BUTTON, ID_QX_APP_ABOUT})
        EXPECT_NE(ribbon->findChild<QToolButton*>(QStringLiteral("ribbon_%1").arg(id)), nullptr) << id;
    EXPECT_EQ(ribbon->Button(ID_QX_THEME_BUTTON)->text(), QStringLiteral("Theme"));
    // The main menu: its items in order, the Print sub-menu, Options and Exit.
    QStringList items;
    // Plain separators are left out, and so are the recent project entries, which depend on what
    // was opened before. A sub-menu is named by its menu object, an item by its object name, and
    // whatever has neither by its text, which is how the caption "Recent Projects" gets into the
    // list.
    for (QAction* a : ribbon->ApplicationMenu()->actions())
        if (!(a->isSeparator() && a->text().isEmpty()) && !a->property("qxRecent").toBool())
            items.push_back(a->menu() ? a->menu()->objectName() : a->objectName().isEmpty() ? a->text() : a->objectName());
    const QStringList expectedItems{"ribbon_item_57600", "ribbon_item_57601", "ribbon_item_57603",
                                  "ribbon_item_57604", "ribbon_item_32860", "ribbon_menu_34002",
                                  "ribbon_item_32803", "ribbon_item_32823", "Recent Projects",
                                  "ribbon_item_32767", "ribbon_item_57665"};
    // Joined into one string each, so a failure prints both lists in full.
    EXPECT_EQ(items.join(QLatin1Char(',')).toStdString(), expectedItems.join(QLatin1Char(',')).toStdString());
    QMenu* print = ribbon->Menu(34002);
    ASSERT_NE(print, nullptr);
    QStringList printItems;
    for (QAction* a : print->actions())
        printItems.push_back(a->text());
    EXPECT_EQ(printItems, (QStringList{"Print whole website, just a section, or site structure",
                                       "Print Web Site...", "&Print One Page...",
                                       "Print All Files in &Folder...", "Print Contents Tree...",
                                       "Page Se&tup..."}));
}

TEST_F(RibbonFixture, EveryRibbonCommandHasARegisteredHandlerAndRuleAndEveryElementFollowsIt)
{
    QXCommandRegistry& cmds = frame->Commands();
    const QXRibbonLayout& l = ribbon->Layout();
    const std::vector<int> ids = l.CommandIds();
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(ids.empty());
    for (int id : ids) {
        EXPECT_TRUE(cmds.HasHandler(id)) << id;
        EXPECT_TRUE(cmds.HasRule(id)) << id;
    }
    // Every element widget and menu item shows the registered command's
    // state: disabling the command disables them all, and back.
    std::vector<int> bound;
    for (int id : ids) {
        // A command that stands only in a menu has no widget here. It is skipped, and its menu
        // entry is checked at the end.
        const QList<QWidget*> widgets = ribbon->Elements(id);
        if (widgets.isEmpty())
            continue;
        bound.push_back(id);
        QAction* a = cmds.Action(id);
        a->setEnabled(false);
        // isEnabledTo looks at the widget and its parents up to the ribbon. It sees an edit whose
        // surrounding box was disabled, yet ignores the state of the window above. No events are
        // processed in between, so the widgets must follow the action at once.
        for (QWidget* w : widgets)
            EXPECT_FALSE(w->isEnabledTo(ribbon)) << id;
        a->setEnabled(true);
        for (QWidget* w : widgets)
            EXPECT_TRUE(w->isEnabledTo(ribbon)) << id;
    }
    // Elements of the categories, the tab row and the application button.
    size_t elements = 1 + l.tabRow.size();
    for (const QXRibbonCategory& c : l.categories)
        for (const QXRibbonPanel& p : c.panels)
            for (const QXRibbonElement& e : p.elements)
                elements += e.command > 0 ? 1 : 0;
    size_t widgets = 0;
    for (int id : bound)
        widgets += static_cast<size_t>(ribbon->Elements(id).size());
    EXPECT_EQ(widgets, elements);
    // The menus of the ribbon hold the registered actions themselves.
    for (const QXRibbonMenu& m : l.menus) {
        // The language menu is filled while the program runs, so it has no fixed entries to
        // compare; it has a test of its own.
        if (m.id == l.languageMenu)
            continue;
        QMenu* menu = ribbon->Menu(m.id);
        ASSERT_NE(menu, nullptr) << m.id;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                // The pointers are compared, not the texts: sharing the one action is what keeps a
                // menu's check marks and enabled state in step. Each action carries its command id
                // as its data.
                EXPECT_EQ(a, cmds.Action(a->data().toInt())) << m.id;
            }
    }
}

TEST_F(RibbonFixture, ClickingRibbonElementsRunsTheirCommands)
{
    // A widget on a page that isn't shown can't take a real click, so its category comes first.
    ShowCategoryOf(ID_QX_MAXIMIZE_BROWSER);
    auto* maximize = Find<QToolButton>(ID_QX_MAXIMIZE_BROWSER);
    ASSERT_NE(maximize, nullptr);
    EXPECT_EQ(maximize->text(), QStringLiteral("Maximize Browser"));
    // One click has to change four things together: the option, the side panel, the height of the
    // ribbon and the button's own text. The checks follow without a wait.
    QTest::mouseClick(maximize, Qt::LeftButton);
    EXPECT_EQ(GetOptMaximizedBrowser(), 1);
    EXPECT_TRUE(frame->GetProjectsPanel()->isHidden());
    EXPECT_TRUE(ribbon->IsMinimized());
    EXPECT_EQ(ribbon->ElementText(ID_QX_MAXIMIZE_BROWSER), QStringLiteral("Restore Browser"));
    // Minimised, the element is reached through its command.
    ASSERT_TRUE(frame->OnCommand(ID_QX_MAXIMIZE_BROWSER));
    EXPECT_EQ(GetOptMaximizedBrowser(), 0);
    EXPECT_FALSE(ribbon->IsMinimized());
    EXPECT_EQ(ribbon->ElementText(ID_QX_MAXIMIZE_BROWSER), QStringLiteral("Maximize Browser"));

    // The Log File check box hides its pane and shows it again.
    ShowCategoryOf(ID_QX_PANE_LOG);
    // The box takes its mark from the update rules, so they run before the first look at it.
    frame->UpdateCommands();
    auto* log = Find<QCheckBox>(ID_QX_PANE_LOG);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isChecked());
    QTest::mouseClick(log, Qt::LeftButton);
    EXPECT_TRUE(frame->GetLogPanel()->isHidden());
    EXPECT_FALSE(log->isChecked());
    QTest::mouseClick(log, Qt::LeftButton);
    EXPECT_FALSE(frame->GetLogPanel()->isHidden());
    EXPECT_TRUE(log->isChecked());

    // A quick access button runs the same command as the menu item.
    ASSERT_EQ(GetOptSkinType(), 5);
    // The menu entry is triggered directly, without opening the menu; the option goes from the ini
    // file's 5 to 3.
    ribbon->Menu(282)->actions().first()->trigger();   // Office XP Theme
    EXPECT_EQ(GetOptSkinType(), 3);
}

TEST_F(RibbonFixture, UpdateRulesEnableAndCheckRibbonElements)
{
    // No project: Save and Project Settings are disabled, the Download tab's
    // controls too.
    frame->UpdateCommands();
    // Index 2 is command 57603 in the quick access order checked above. The same widget is looked
    // at again once a project is open, which shows that it changes state and isn't replaced.
    QToolButton* save = ribbon->QuickAccessButtons()[2];
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(ID_QX_PROJECT_SETTINGS)->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(ID_QX_RIBBON_CONNECTIONS)->isEnabledTo(ribbon));
    EXPECT_FALSE(Find<QCheckBox>(ID_QX_RIBBON_SITE_LIMIT_ON)->isEnabled());

    OpenProject();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(Find<QToolButton>(ID_QX_PROJECT_SETTINGS)->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(ID_QX_RIBBON_CONNECTIONS)->isEnabledTo(ribbon));
    // The site level edit follows its check box.
    QXProjectSettings& s = GetCurrentDoc()->GetSettings();
    // The checks below are about the step from off to on, so a new project has to begin with the
    // limit off.
    ASSERT_EQ(s.levelLimitOn, 0);
    auto* limit = Find<QCheckBox>(ID_QX_RIBBON_SITE_LIMIT_ON);
    auto* levels = Find<QLineEdit>(ID_QX_RIBBON_SITE_LEVELS);
    EXPECT_FALSE(limit->isChecked());
    EXPECT_FALSE(levels->isEnabledTo(ribbon));
    ShowCategoryOf(ID_QX_RIBBON_SITE_LIMIT_ON);
    // Clears the modified mark, so that the check after the click can only be met by the click
    // itself.
    GetCurrentDoc()->SetModified(0);
    QTest::mouseClick(limit, Qt::LeftButton);
    EXPECT_EQ(s.levelLimitOn, 1);
    EXPECT_TRUE(GetCurrentDoc()->IsProjectModified());
    EXPECT_TRUE(limit->isChecked());
    // UpdateCommands isn't called here: the click alone must bring the edit up to date.
    EXPECT_TRUE(levels->isEnabledTo(ribbon));
    // The offsite check box shows the project's flag.
    EXPECT_EQ(Find<QCheckBox>(ID_QX_RIBBON_OFFSITE_LIMIT_ON)->isChecked(), s.offsiteLevelLimitOn != 0);
}

TEST_F(RibbonFixture, DownloadTabEditsStoreNumbersInRangeAndRefillFromTheSettings)
{
    OpenProject();
    // The message fills the edits from the open project's settings and answers 1. The edits don't
    // watch the settings, so each direct change below is followed by this message too.
    ASSERT_EQ(frame->Send(WM_QX_RIBBON_REFRESH, 0, 0), 1);
    QXProjectSettings& s = GetCurrentDoc()->GetSettings();
    auto* connections = Find<QLineEdit>(ID_QX_RIBBON_CONNECTIONS);
    EXPECT_EQ(connections->text(), QString::number(s.connections));
    EXPECT_EQ(Find<QLineEdit>(ID_QX_RIBBON_TIMEOUT)->text(), QString::number(s.timeout));
    ShowCategoryOf(ID_QX_RIBBON_CONNECTIONS);
    // Kept because refused input has to leave the old number in place.
    const int before = s.connections;
    // Selecting all first makes the typed text replace the old one rather than add to it; Return
    // then commits it.
    auto type = [&](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
        QTest::keyClick(edit, Qt::Key_Return);
    };
    struct Case { const char* typed; int stored; };
    // The refused texts come first because they are compared with the untouched value; after 12 is
    // stored, a refusal would leave 12. 0 and 101 lie outside the range and "abc" holds no number.
    // "12abc" is read up to its first letter and gives 12, leading blanks are skipped, and 100 is
    // still inside the range.
    for (const Case& c : {Case{"0", before}, Case{"101", before}, Case{"abc", before},
                          Case{"12abc", 12}, Case{"  7", 7}, Case{"100", 100}}) {
        type(connections, c.typed);
        EXPECT_EQ(s.connections, c.stored) << c.typed;
    }
    // An out-of-range text stays shown until the next refill.
    type(connections, "500");
    EXPECT_EQ(connections->text(), QStringLiteral("500"));
    // 100 was the last number accepted, so the refill puts it back in place of the 500.
    frame->Send(WM_QX_RIBBON_REFRESH, 0, 0);
    EXPECT_EQ(connections->text(), QStringLiteral("100"));

    // Spin buttons step within the range.
    s.timeout = 600;
    frame->Send(WM_QX_RIBBON_REFRESH, 0, 0);
    auto* up = ribbon->findChild<QToolButton*>(QStringLiteral("ribbon_%1_up").arg(ID_QX_RIBBON_TIMEOUT));
    auto* down = ribbon->findChild<QToolButton*>(QStringLiteral("ribbon_%1_down").arg(ID_QX_RIBBON_TIMEOUT));
    ASSERT_TRUE(up && down);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(s.timeout, 600);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(s.timeout, 599);

    // The speed slider sets the document's speed.
    QSlider* speed = ribbon->Slider(ID_QX_RIBBON_SPEED);
    ASSERT_NE(speed, nullptr);
    // Set in code instead of dragged; the slider reports a changed value either way.
    speed->setValue(4);
    EXPECT_EQ(GetCurrentDoc()->GetSpeedPriority(), 4);

    // Closed project: the edits are emptied.
    GetCurrentDoc()->CloseProjectAndReset();
    // The settings reference taken above isn't used after the project is closed; only the edit is
    // looked at.
    frame->Send(WM_QX_RIBBON_REFRESH, 0, 0);
    EXPECT_TRUE(connections->text().isEmpty());
}

TEST_F(RibbonFixture, LanguageMenuListsTheLanguagesAndAChoiceSetsTheOptions)
{
    // A fixed list replaces the search for language files, so the result doesn't depend on what is
    // installed. The two lists run in parallel: entry i of one belongs to entry i of the other,
    // and an empty file name marks the built-in language.
    frame->SetLanguageLister([](std::vector<std::string>& names, std::vector<std::string>& files) {
        names = {"English", "Deutsch", "Français"};
        files = {"", "Deutsch.lng", "francais.lng"};
    });
    // The menu keeps its old entries until this command asks the lister again.
    ASSERT_TRUE(frame->OnCommand(ID_QX_LANGUAGE_REFILL));
    QMenu* menu = ribbon->Menu(283);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"English", "Deutsch", "Français", "-", "Download other languages"}));
    // Entry i has the command ID_QX_LANGUAGE_FIRST + i, so Deutsch, second in the list, is + 1.
    // The separator and the download entry come after the languages and don't shift this count.
    EXPECT_EQ(menu->actions()[1], frame->Commands().Action(ID_QX_LANGUAGE_FIRST + 1));

    ASSERT_TRUE(frame->OnCommand(ID_QX_LANGUAGE_FIRST + 1));
    EXPECT_EQ(GetOptUseLngFile(), 1);
    EXPECT_EQ(GetOptLngFile(), "Deutsch.lng");
    SetOptLngFile("DEUTSCH.LNG");   // marked without regard to case
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Commands().Action(ID_QX_LANGUAGE_FIRST + 1)->isChecked());
    EXPECT_FALSE(frame->Commands().Action(ID_QX_LANGUAGE_FIRST)->isChecked());
    // An entry beyond the list does nothing.
    frame->OnCommand(ID_QX_LANGUAGE_FIRST + 5);
    EXPECT_EQ(GetOptLngFile(), "DEUTSCH.LNG");
    // The built-in language clears the file.
    ASSERT_TRUE(frame->OnCommand(ID_QX_LANGUAGE_FIRST));
    EXPECT_EQ(GetOptUseLngFile(), 0);
    EXPECT_EQ(GetOptLngFile(), "");
}

TEST_F(RibbonFixture, ALanguageChangeRebuildsTheRibbonWithTheNewTexts)
{
    // The strings must be installed before the message is sent, because the rebuild reads its
    // texts at that moment.
    InstallLanguageString(2021, "Projekt");
    InstallLanguageString(2020, "Start\ns");
    InstallLanguageString(2028, "Download starten");
    frame->Send(WM_QX_LANGUAGE_CHANGED, 0, 0);
    // The old pointer can't be relied on after the rebuild, and Find() goes through this member,
    // so it is renewed before anything else.
    ribbon = frame->GetRibbon();
    EXPECT_EQ(ribbon->Tabs()->tabText(0), QStringLiteral("&Start"));
    EXPECT_EQ(Find<QToolButton>(ID_QX_START_DOWNLOAD)->text(), QStringLiteral("Download starten"));
    auto* panel = ribbon->findChild<QFrame*>(QStringLiteral("ribbon_panel_2021"));
    ASSERT_NE(panel, nullptr);
    bool renamed = false;
    for (QLabel* l : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        renamed |= l->text() == QStringLiteral("Projekt");
    EXPECT_TRUE(renamed);
    // The rebuilt elements still run and follow their commands.
    frame->UpdateCommands();
    // No project is open, so the rule disables the button. A rebuilt button not tied to its
    // command would have stayed enabled.
    EXPECT_FALSE(Find<QToolButton>(ID_QX_START_DOWNLOAD)->isEnabled());
}

TEST_F(RibbonFixture, ANarrowWindowCollapsesTheFirstPanelsFirst)
{
    QWidget host;
    CQXRibbonBar* bar = BarIn(host, 1400);
    // At full width none of the five Home panels is collapsed, which is the state the end of the
    // test comes back to.
    EXPECT_EQ(bar->CollapsedPanels(0), std::vector<bool>(5, false));
    bar->setGeometry(0, 0, 520, 200);
    const std::vector<bool> collapsed = bar->CollapsedPanels(0);
    ASSERT_EQ(collapsed.size(), 5u);
    EXPECT_TRUE(collapsed.front());
    EXPECT_FALSE(collapsed.back());
    // Collapsed panels must form an unbroken run from the left. True, true, false, false, false
    // passes; true, false, true, false, false fails at i = 2, where panel 2 is collapsed although
    // panel 1 is open.
    for (size_t i = 1; i < collapsed.size(); ++i)
        EXPECT_TRUE(collapsed[i - 1] || !collapsed[i]) << "panel " << i << " collapsed before an earlier one";
    // The collapsed panel opens its elements below its button.
    auto* button = bar->findChild<QToolButton*>(QStringLiteral("ribbon_collapsed_2021"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // The bar moves the element itself into the drop-down and makes no copy, so this pointer stays
    // good through the whole test.
    QWidget* newProject = bar->Element(ID_QX_FILE_NEW);
    ASSERT_TRUE(newProject->isVisible());
    // Its window is now the drop-down and no longer the host.
    EXPECT_TRUE(newProject->window()->windowFlags().testFlag(Qt::Popup));
    newProject->window()->close();
    // Widening the bar must give the element back: its window is the host again, and it shows
    // without another click.
    bar->setGeometry(0, 0, 1400, 200);
    EXPECT_EQ(bar->CollapsedPanels(0), std::vector<bool>(5, false));
    EXPECT_EQ(newProject->window(), &host);
    EXPECT_TRUE(newProject->isVisible());
}

TEST_F(RibbonFixture, ACollapsedPanelClosesOnceOneOfItsCommandsRuns)
{
    // Browse Files is disabled without a project, and a disabled button would neither run nor
    // close the drop-down.
    OpenProject();
    QWidget host;
    CQXRibbonBar* bar = BarIn(host, 300);
    auto* button = bar->findChild<QToolButton*>(QStringLiteral("ribbon_collapsed_2033"));   // Browse
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    auto* browse = qobject_cast<QToolButton*>(bar->Element(ID_QX_BROWSE_FILES));
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(browse->isEnabled());
    // Browse Files pressed: the panel's drop-down goes away.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(browse->isVisible());
    // Aimed 4 pixels from the left edge, because this button has a separate arrow part: a click
    // there would open its menu instead of running the command.
    QTest::mouseClick(browse, Qt::LeftButton, {}, QPoint(4, browse->height() / 2));
    EXPECT_FALSE(browse->window()->isVisible());
    // A choice from its menu as well.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(browse->isVisible());
    // The entry is triggered while its menu is closed, so the drop-down has to react to the
    // command and can't depend on a menu closing.
    browse->menu()->actions().first()->trigger();
    EXPECT_FALSE(browse->window()->isVisible());
}

TEST_F(RibbonFixture, SwitchingTheRibbonOffWaitsForTheNextStart)
{
    // The option changes at once while the window stays as built: the ribbon pointer is the same
    // one, and no menu bar appears beside it.
    ASSERT_TRUE(frame->OnCommand(ID_QX_USE_RIBBON));
    EXPECT_EQ(GetOptUseRibbonUI(), 0);
    EXPECT_EQ(prompts.MessageBoxTexts(),
              std::vector<std::string>{"These changes will be applied next time you start the program."});
    EXPECT_EQ(frame->GetRibbon(), ribbon);
    EXPECT_EQ(frame->findChild<QMenuBar*>(), nullptr);
}

// A tip acts as soon as it is typed in full. If one tip were the start of another, the longer one
// could never be reached, so Assign has to rule that out.
TEST(RibbonKeyTips, EachTargetGetsItsOwnTipNoneTheStartOfAnother)
{
    using T = QXKeyTips::Target;
    struct Case { std::vector<T> targets; std::vector<std::string> tips; };
    // In the first case "&Save" takes its mnemonic S; Stop finds S taken and gets T; Start finds S
    // and T taken and gets A. In the second, Z would be the start of ZP and ZD, so Zoom moves on
    // to O. In the last, the given key 1 is kept even though its target comes second, and the two
    // without a caption get 2 and 3 around it.
    const Case cases[] = {
        // The layout's keys first, then mnemonics, then a letter of the caption.
        {{{"Home", "h"}, {"Download", "d"}, {"&Save", ""}, {"Stop", ""}, {"Start", ""}},
         {"H", "D", "S", "T", "A"}},
        // Panels' two-letter keys keep their first letter from single tips.
        {{{"Zoom", ""}, {"Panel", "zp"}, {"Other", "zd"}}, {"O", "ZP", "ZD"}},
        // A key given twice: the second derives one.
        {{{"Limits", "zl"}, {"Timeouts", "zl"}}, {"ZL", "T"}},
        // Captions out of free letters take digits.
        {{{"ab", ""}, {"ab", ""}, {"ab", ""}, {"ab", ""}}, {"A", "B", "1", "2"}},
        {{{"", ""}, {"", "1"}, {"", ""}}, {"2", "1", "3"}},
    };
    // Tips come back in the order of the targets, whatever order they were handed out in.
    for (const Case& c : cases)
        EXPECT_EQ(QXKeyTips::Assign(c.targets), c.tips);

    const std::vector<std::string> tips = {"H", "ZP", "ZD"};
    int index = -1;
    // Upper and lower case count as the same, and an exact match also returns the position of its
    // tip. "Z" alone begins two tips, so it is Partial and more typing is awaited; "Q" begins
    // none.
    EXPECT_EQ(QXKeyTips::Match(tips, "h", index), QXKeyTips::Typed::Exact);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(QXKeyTips::Match(tips, "Z", index), QXKeyTips::Typed::Partial);
    EXPECT_EQ(QXKeyTips::Match(tips, "zd", index), QXKeyTips::Typed::Exact);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(QXKeyTips::Match(tips, "Q", index), QXKeyTips::Typed::None);
}

// Alt alone shows the tips; a category's tip shows its elements' tips; an
// element's tip runs its command.
TEST_F(RibbonFixture, AltShowsKeyTipsAndTheirKeysAct)
{
    // This bar gets actions of its own that only note their id, so a tip can be followed to its
    // end without running a command of the program.
    QWidget host;
    host.resize(1400, 300);
    std::map<int, QAction*> actions;
    std::vector<int> ran;
    CQXRibbonBar::Services services;
    services.action = [&](int id) {
        // A new map entry starts as null and is filled on first use. Later requests for the same
        // id get the same action, so all elements of one command share it, as they do in the
        // frame.
        QAction*& a = actions[id];
        if (!a) {
            a = new QAction(&host);
            QObject::connect(a, &QAction::triggered, [&ran, id] { ran.push_back(id); });
        }
        return a;
    };
    services.text = [](int id) { return QString::fromStdString(LoadUiString(id)); };
    auto* bar = new CQXRibbonBar(QXRibbonLayout::Standard(), services, &host);
    bar->Build();
    bar->setGeometry(0, 0, 1400, 200);
    host.show();
    auto badges = [&] {
        QStringList out;
        // Badges may stay around hidden after use, so only visible ones count.
        for (QLabel* l : host.findChildren<QLabel*>(QStringLiteral("ribbon_keytip")))
            if (l->isVisible())
                out << l->text();
        out.sort();
        return out;
    };

    // Alt with another key is a shortcut, not the tips.
    QTest::keyPress(bar, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyPress(bar, Qt::Key_H, Qt::AltModifier);
    QTest::keyRelease(bar, Qt::Key_Alt);
    EXPECT_EQ(bar->KeyTipLevel(), -1);

    QTest::keyClick(bar, Qt::Key_Alt);
    ASSERT_EQ(bar->KeyTipLevel(), 0);
    // The tab bar is one widget with several tips, so the second argument picks the tab.
    EXPECT_EQ(bar->KeyTipOf(bar->Tabs(), 1), QStringLiteral("D"));
    EXPECT_EQ(bar->KeyTipOf(bar->QuickAccessButtons().at(0)), QStringLiteral("1"));
    EXPECT_EQ(bar->KeyTipOf(bar->Element(32800)), QStringLiteral("F"));
    QStringList top = badges();
    EXPECT_TRUE(top.contains("H") && top.contains("D") && top.contains("A") && top.contains("4")) << top.join(',').toStdString();
    // removeDuplicates returns how many entries it dropped, so 0 means that no two visible badges
    // are alike.
    EXPECT_EQ(top.removeDuplicates(), 0);

    // Escape from the top level hides them; Alt again shows them.
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(bar->KeyTipLevel(), -1);
    EXPECT_TRUE(badges().isEmpty());
    QTest::keyClick(bar, Qt::Key_Alt);
    QTest::keyClick(bar, Qt::Key_D);
    EXPECT_EQ(bar->CurrentCategory(), 1);
    ASSERT_EQ(bar->KeyTipLevel(), 1);
    QWidget* target = nullptr;
    // A command can have more than one widget, and one outside the shown category has no tip. The
    // one that carries a tip is the one the keys can reach.
    for (QWidget* w : bar->Elements(32797))
        if (!bar->KeyTipOf(w).isEmpty())
            target = w;
    ASSERT_NE(target, nullptr);
    // Read before Escape takes the badges away. Typing it later relies on the category giving out
    // the same tips when it is opened again.
    const QString tip = bar->KeyTipOf(target);
    QStringList level1 = badges();
    EXPECT_EQ(level1.removeDuplicates(), 0);
    // Escape goes back a level; the category's tip again, then the element's.
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(bar->KeyTipLevel(), 0);
    QTest::keyClick(bar, Qt::Key_D);
    // Typed one character at a time, since a tip may have two letters and the first of them must
    // leave the tips open.
    for (QChar c : tip)
        QTest::keyClick(bar, c.toLatin1());
    EXPECT_EQ(bar->KeyTipLevel(), -1);
    EXPECT_TRUE(badges().isEmpty());
    // Exactly one entry: neither opening the category twice nor the Escapes ran anything.
    EXPECT_EQ(ran, std::vector<int>{32797});

    // A click elsewhere hides them.
    QTest::keyClick(bar, Qt::Key_Alt);
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_EQ(bar->KeyTipLevel(), -1);
}
