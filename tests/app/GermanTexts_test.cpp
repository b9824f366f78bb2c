// German: every text the program can show has a German text, the window
// shows them after a switch, and English comes back exactly.
#include "AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CQXDldTypeDlg.h"
#include "dialogs/CQXOptionsDlg.h"
#include "dialogs/CQXProjectDlg.h"
#include "dialogs/CQXScheduleDlg.h"
#include "dialogs/QXLanguageHub.h"
#include "ui/QXCommandIds.h"
#include "views/CQXButList.h"
#include "views/CQXButton.h"
#include "engine/QXDocInetDocument.h"
#include "platform/QXExternalBrowser.h"
#include "platform/AppServices.h"
#include "platform/CQXLng.h"
#include "platform/LanguageFiles.h"
#include "support/TestSupport.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXDownldInfoView.h"
#include "views/QXDownloadInfoLayout.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The German file as it lies beside the program's executable. The first test reads it in place;
// the others copy it into a temporary program folder, so both work on the same texts.
fs::path ShippedGerman()
{
    return fs::path(QX_QUARRYDEX_EXE).parent_path() / "German.qlg";
}

// Every tr("...") text of the window's code and every text marked for it
// (QT_TR_NOOP), as its C literal spells it.
std::set<std::string> TrTextsInSources()
{
    // The word boundary keeps names that end in tr, such as str(, from matching. The group takes
    // one or more adjacent literals, with escaped quotes kept inside them; a call whose argument
    // is a variable does not match and adds nothing.
    static const std::regex call(R"re(\b(?:tr|QT_TR_NOOP)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    static const std::regex piece(R"re("((?:[^"\\]|\\.)*)")re");
    std::set<std::string> out;
    for (const char* folder : {"app", "panels", "views", "browser", "dialogs"})
        for (const auto& e : fs::directory_iterator(fs::path(QX_SOURCE_DIR) / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(e.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto m = std::sregex_iterator(text.begin(), text.end(), call); m != std::sregex_iterator(); ++m) {
                std::string literal;
                // The inner iterator keeps pointing into this string, so it has to be a named copy
                // that outlives the loop. For tr("Go " "to") it holds both literals with their
                // quotes, the loop appends their contents without the quotes, and the joined text
                // is "Go to".
                const std::string args = (*m)[1];
                for (auto p = std::sregex_iterator(args.begin(), args.end(), piece); p != std::sregex_iterator(); ++p)
                    literal += (*p)[1];
                out.insert(literal);
            }
        }
    return out;
}

// A C literal's text as the compiler makes it (the escapes the code uses).
std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'u' && i + 4 < s.size()) {
            out += QString(QChar(s.substr(i + 1, 4) == "2019" ? 0x2019 : std::stoi(s.substr(i + 1, 4), nullptr, 16)))
                       .toStdString();
            i += 4;
        } else out += c;
    }
    return out;
}

bool HasLetters(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// The texts a window shows, keyed by object and part.
// The key of an object names its place (class, name and index under each
// parent), so widgets built again after a switch are compared too.
using Texts = std::map<std::pair<QString, QString>, QString>;

// Climbs from the object to its topmost parent and puts each step in front, which gives a path
// like /CQXGoToDlg::0/QLabel::3. The index keeps two unnamed labels under one parent apart. It
// counts all children of that parent, so it shifts when a rebuild changes their order; a key found
// in one snapshot only is passed over by the comparisons below.
QString Place(const QObject* o)
{
    QString path;
    for (; o; o = o->parent()) {
        const int index = o->parent() ? static_cast<int>(o->parent()->children().indexOf(const_cast<QObject*>(o))) : 0;
        path.prepend(QStringLiteral("/%1:%2:%3").arg(QLatin1String(o->metaObject()->className()), o->objectName())
                         .arg(index));
    }
    return path;
}

// Follows submenus down to their last entry by calling itself. An action that sits in both a menu
// and a toolbar is reached twice, but its key comes from its own place in the object tree, so the
// second visit writes the same entry again.
void AddAction(Texts& t, QAction* a)
{
    if (a->isSeparator())
        return;
    t[{Place(a), "text"}] = a->text();
    t[{Place(a), "tip"}] = a->toolTip();
    if (QMenu* m = a->menu())
        for (QAction* item : m->actions())
            AddAction(t, item);
}

// Takes a snapshot of the texts of a widget and of the widgets below it, hidden ones included,
// since findChildren does not look at visibility. The root is added by hand because findChildren
// returns descendants only.
Texts Collect(QWidget* root)
{
    Texts t;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        // A title is taken only from a widget that is a window of its own. The casts that follow
        // form one chain, so a widget is read by the first kind that fits, and a combo box the
        // user can type in is left out.
        if (w->isWindow())
            t[{Place(w), "title"}] = w->windowTitle();
        if (auto* l = qobject_cast<QLabel*>(w))
            t[{Place(w), "text"}] = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            t[{Place(w), "text"}] = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            t[{Place(w), "text"}] = g->title();
        else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                t[{Place(w), QStringLiteral("item%1").arg(i)}] = c->itemText(i);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                t[{Place(w), QStringLiteral("tab%1").arg(i)}] = bar->tabText(i);
        else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int i = 0; i < tree->columnCount(); ++i)
                t[{Place(w), QStringLiteral("column%1").arg(i)}] = tree->headerItem()->text(i);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                t[{Place(w), QStringLiteral("item%1").arg(i)}] = tree->topLevelItem(i)->text(0);
        } else if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                t[{Place(w), QStringLiteral("item%1").arg(i)}] = list->item(i)->text();
        for (QAction* a : w->actions())
            AddAction(t, a);
    }
    return t;
}

// Texts that read the same in every language: names of programs,
// protocols and languages, links, paths and single letters.
bool IsName(const QString& text)
{
    static const QStringList names = {
        "Chrome", "Firefox", "Internet Explorer", "Safari", "Opera", "Microsoft Internet Explorer",
        "Netscape Communicator", "Safari (Mac)", "Safari (iPad)", "Safari (iPhone / iPod)", "English", "German",
        "FTP", "HTTP", "HTTPS", "Office XP", "Office 2003", "Office 2007 Aqua", "Office 2007 Black",
        "Office 2007 Blue", "Office 2007 Silver", "Visual Studio 2005", "Windows 7"};
    return names.contains(text) || text.contains(QLatin1String("Quarrydex")) || text.startsWith(QLatin1Char('<')) ||
           text.size() == 1 || text.startsWith(QLatin1String("(/"));
}

// Texts that stayed English though the language is German: unchanged and
// with no German text that reads the same.
std::set<std::string> Untranslated(const Texts& english, const Texts& german)
{
    std::set<std::string> out;
    for (const auto& [key, text] : german) {
        const auto before = english.find(key);
        if (before == english.end() || before->second != text || !HasLetters(text) || IsName(text))
            continue;
        // Some words are the same in both languages, such as the tab title Browser. An unchanged
        // text is accepted when one of its ids has a loaded language string that reads exactly
        // like it. This asks the language file loaded now, so the function has to run while German
        // is in use.
        bool same = false;
        std::string language;
        for (int id : QxUiTextIds(text.toStdString()))
            same = same || (LoadLanguageString(id, language) && language == text.toStdString());
        if (!same)
            out.insert(text.toStdString());
    }
    return out;
}

// Lists as "old -> new" each text that differs under a key both snapshots have. An empty result
// after the return to English means that no text compared was left in German.
std::set<std::string> Changed(const Texts& before, const Texts& after)
{
    std::set<std::string> out;
    for (const auto& [key, text] : before)
        if (auto it = after.find(key); it != after.end() && it->second != text)
            out.insert(text.toStdString() + " -> " + it->second.toStdString());
    return out;
}

std::string Lines(const std::set<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += "  \"" + t + "\"\n";
    return out;
}

} // namespace

// Fails for every text id the program can show without a German text, and
// for every tr() text with no id; the message lists them.
TEST(GermanTexts, EveryTextIdHasAGermanText)
{
    CQXLng lng;
    // Opening, header and validation come in this order and stop the test on failure, since the
    // lists below would otherwise report gaps that come from an unreadable file. The file is read
    // directly here, without making it the program's language.
    ASSERT_TRUE(lng.OpenFile(ShippedGerman().string()));
    ASSERT_NE(lng.ReadHeader(), 0);
    std::string why;
    ASSERT_TRUE(lng.Validate(&why)) << why;
    std::set<int> german;
    lng.ForEachString([&german](int id, const std::string&) { german.insert(id); });
    std::map<int, std::string> missing;
    std::string text;
    for (const auto& [id, english] : QxBuiltInUiStrings())
        if (!german.count(id))
            missing.emplace(id, english);
    std::string list;
    for (const auto& [id, english] : missing)
        list += "  " + std::to_string(id) + " = " + english + "\n";
    EXPECT_TRUE(missing.empty()) << "String ids without a German text (add \"id = German text\" to the "
                                    "[strings] of res/lang/German.lang):\n"
                                 << list;

    std::string noId;
    for (const std::string& literal : TrTextsInSources()) {
        // The table of texts is searched with real characters while the source holds escapes, so a
        // literal is converted before the lookup. The message prints the literal as the source
        // spells it, ready to be pasted.
        const std::string english = Unescape(literal);
        if (HasLetters(QString::fromStdString(english)) && QxUiTextIds(english).empty() &&
            english.find("Quarrydex") == std::string::npos && english != "FTP" && english != "HTTP")
            noId += "  \"" + literal + "\"\n";
    }
    EXPECT_TRUE(noId.empty()) << "tr() texts without a string id (add \"{next id, \\\"text\\\"},\" to "
                                 "platform/UiWindowTexts.cpp and the German text to res/lang/German.lang):\n"
                              << noId;

    std::string labels;
    for (const QXTemplateItem& item : QXDownloadInfoLayout::TemplateItems())
        if (item.text && *item.text && !lng.GetDialogItemText(142, item.id, text))
            labels += "  " + std::to_string(item.id) + " = " + item.text + "\n";
    EXPECT_TRUE(labels.empty()) << "Download Info labels without a German text ([dialog 142]):\n" << labels;
}

// Runs its tests twice, with the classic menus for false and the ribbon for true. Each test gets a
// new program object with its own profile, data and program folder, all inside one temporary
// directory.
class GermanWindow : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        fs::create_directories(dir.path() / "program");
        fs::copy_file(ShippedGerman(), dir.path() / "program" / "German.qlg");
        SetProgramDir((dir.path() / "program").string());
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        // The profile has to be on disk before InitInstance reads it. FirstRun=0 keeps the first
        // start's language question out of these tests.
        qxtest::WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini",
                          std::string("[Options]\nFirstRun=0\nUseRibbonUI=") + (GetParam() ? "1" : "0") + "\n");
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->GetMainFrameWindow();
        frame->resize(1066, 666);
        frame->show();
        frame->GetTabbedView()->ActivateDownloadInfoTab();
        // The condition never holds, so this is a fixed pause in which queued events, such as the
        // first layout, can be handled before a test reads texts and widths.
        qxtest::WaitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        // The loaded language, the program folder and the options are held outside the program
        // object and outlive it, so they are put back here; otherwise the next test in this
        // process could start with German still loaded.
        UnloadLanguageFile();
        SetProgramDir("");
        ResetProgramOptions();
    }
    void Switch(const std::string& file)
    {
        // The counter is read before the choice is made, so the wait sees the change whether it
        // comes at once or later from the event loop. A failed ASSERT here leaves only Switch; the
        // test goes on and reports what it then finds.
        const int before = QXLanguageHub::Instance().ChangeCount();
        app->ChooseLanguage(file);
        ASSERT_TRUE(qxtest::WaitUntil([&] { return QXLanguageHub::Instance().ChangeCount() > before; }));
        qxtest::WaitUntil([] { return false; }, 20);
    }
    std::vector<int> ColumnWidths() const
    {
        QTreeWidget* list = frame->GetTabbedView()->GetDownloadInfoView()->GetForm()->GetList();
        return {list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
    }

    // Declared first and therefore destroyed last, so the folder is still there while app is taken
    // down. frame is a plain pointer taken from app and is not deleted by the fixture.
    qxtest::TempDir dir;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

TEST_P(GermanWindow, EveryTextOfTheWindowSwitchesAndComesBack)
{
    const Texts english = Collect(frame);
    const std::vector<int> widths = ColumnWidths();
    Switch("German.qlg");
    const Texts german = Collect(frame);
    // Has to come before the switch back, because Untranslated asks the language loaded now. The
    // second call runs only when the check fails and then supplies the list.
    EXPECT_EQ(Untranslated(english, german), std::set<std::string>{})
        << "Shown in English under German:\n" << Lines(Untranslated(english, german));
    Switch("");
    EXPECT_EQ(Changed(english, Collect(frame)), std::set<std::string>{});
    EXPECT_EQ(ColumnWidths(), widths);
}

TEST_P(GermanWindow, DialogsShowGerman)
{
    if (GetParam())
        GTEST_SKIP() << "the dialogs do not depend on the ribbon";
    // Made in English; shown after the switch.
    std::vector<std::unique_ptr<QDialog>> dialogs;
    // The frame is the parent, but the vector owns the dialogs: it is destroyed at the end of the
    // test, before TearDown ends the program, and a deleted dialog removes itself from its parent.
    dialogs.emplace_back(std::make_unique<CQXProjectDlg>(frame));
    dialogs.emplace_back(std::make_unique<CQXOptionsDlg>(frame));
    dialogs.emplace_back(std::make_unique<CQXScheduleDlg>(frame));
    dialogs.emplace_back(std::make_unique<CQXDldTypeDlg>(frame));
    dialogs.emplace_back(std::make_unique<CAboutDlg>(frame));
    std::vector<Texts> english;
    for (auto& d : dialogs)
        english.push_back(Collect(d.get()));
    Switch("German.qlg");
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        QDialog* d = dialogs[i].get();
        d->show();
        ASSERT_TRUE(qxtest::WaitUntil([&] { return d->isVisible(); }));
        const std::set<std::string> left = Untranslated(english[i], Collect(d));
        EXPECT_EQ(left, std::set<std::string>{}) << d->metaObject()->className() << " shows in English:\n"
                                                 << Lines(left);
        d->hide();
    }
    Switch("");
    // The dialogs are hidden by now and are not shown again, so this checks that the switch back
    // reaches hidden dialogs as well.
    for (std::size_t i = 0; i < dialogs.size(); ++i)
        EXPECT_EQ(Changed(english[i], Collect(dialogs[i].get())), std::set<std::string>{});
}

// The Project Settings page list shows a picture beside every page in
// both languages, the same picture whatever the page is called.
TEST_P(GermanWindow, ProjectSettingsPagesKeepTheirPictures)
{
    if (GetParam())
        GTEST_SKIP() << "the dialogs do not depend on the ribbon";
    // Builds a new dialog on every call, in the language in use at that moment, and copies out
    // captions and pictures before it goes. If the list is not found the result is empty, which
    // the size check below reports.
    auto pictures = [this] {
        CQXProjectDlg dlg(frame);
        auto* nav = dlg.findChild<CQXButList*>(QStringLiteral("ctl_1119"));
        std::vector<std::pair<QString, QImage>> out;
        for (int i = 0; nav && i < nav->GetCount(); ++i)
            out.emplace_back(nav->GetButton(i)->GetCaption(), nav->GetButton(i)->GetPicture());
        return out;
    };
    const auto english = pictures();
    Switch("German.qlg");
    const auto german = pictures();
    ASSERT_EQ(english.size(), 5u);
    ASSERT_EQ(german.size(), english.size());
    EXPECT_EQ(german[2].first.toStdString(), "Inhalt");
    EXPECT_EQ(german[4].first.toStdString(), "Pro-Einstellungen");
    for (std::size_t i = 0; i < english.size(); ++i) {
        // Two null pictures would compare as equal, so the comparison after this one means
        // something only if the English picture exists.
        EXPECT_FALSE(english[i].second.isNull()) << english[i].first.toStdString();
        EXPECT_EQ(german[i].second, english[i].second) << german[i].first.toStdString();
    }
}

// A new project has no title yet: the caption names it as untitled, in the
// language in use, and never ends in a dash.
TEST_P(GermanWindow, NewProjectCaptionNamesItUntitled)
{
    if (GetParam())
        GTEST_SKIP() << "the caption does not depend on the ribbon";
    // The new project command brings up a modal dialog, which can hold the trigger call until it
    // closes. The handler is therefore set first; it reads the main window's title while the
    // dialog is open and then rejects the dialog, which lets the call return.
    auto captionBehindWizard = [this] {
        QString caption;
        qxtest::WhenModal<QDialog>([&caption, this](QDialog* d) {
            caption = frame->windowTitle();
            d->reject();
        });
        frame->Commands().Action(ID_QX_FILE_NEW)->trigger();
        EXPECT_TRUE(qxtest::WaitUntil([&caption] { return !caption.isEmpty(); }));
        return caption.toStdString();
    };
    EXPECT_EQ(captionBehindWizard(), "Quarrydex - Untitled");
    Switch("German.qlg");
    EXPECT_EQ(captionBehindWizard(), "Quarrydex - Unbenannt");
}

// The help pages' titles, headings and links read in the language in use.
TEST_P(GermanWindow, HelpPagesTitlesFollowTheLanguage)
{
    if (GetParam())
        GTEST_SKIP() << "the help does not depend on the ribbon";
    std::vector<std::string> launched;
    // Takes the place of starting a browser: the call is recorded and reported as a success. Only
    // the first argument is kept, and an empty list is recorded as an empty text, so the number of
    // entries stays the number of launches.
    QXExternalBrowser::SetLauncher([&launched](const std::string&, const std::vector<std::string>& a) {
        launched.push_back(a.empty() ? std::string() : a[0]);
        return true;
    });
    SetBrowserProgramPath("/usr/bin/xdg-open");
    const std::string help = app->GetAppDataDir() + "_QXhelp/";
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    Switch("German.qlg");
    frame->Commands().Action(ID_QX_HELP_FINDER)->trigger();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], "file://" + help + "index.htm");
    std::string index = read(help + "index.htm");
    EXPECT_NE(index.find("<title>Quarrydex-Hilfe</title>"), std::string::npos);
    EXPECT_NE(index.find("<h2>Inhalt</h2>"), std::string::npos);
    EXPECT_NE(index.find("\">Verbindungsassistent</a>"), std::string::npos);
    std::string page = read(help + "html/connection_wizard.htm");
    EXPECT_NE(page.find("<title>Verbindungsassistent - Quarrydex-Hilfe</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>Verbindungsassistent</h1>"), std::string::npos);
    // Every page's title is German.
    for (const auto& e : fs::directory_iterator(help + "html")) {
        const std::string text = read(e.path().string());
        EXPECT_NE(text.find(" - Quarrydex-Hilfe</title>"), std::string::npos) << e.path();
        const auto open = text.find("<h1>") + 4;
        const std::string heading = text.substr(open, text.find("</h1>") - open);
        EXPECT_TRUE(QxUiTextIds(heading).empty()) << e.path() << " heading still English: " << heading;
    }
    Switch("");
    // The command runs again because it is what writes the pages in the language in use. The page
    // read next has the same path as the German one, so it must have been replaced.
    frame->Commands().Action(ID_QX_HELP_FINDER)->trigger();
    page = read(help + "html/connection_wizard.htm");
    EXPECT_NE(page.find("<title>Connection wizard - Quarrydex Help</title>"), std::string::npos);
    // The launcher refers to the local list launched, so it is taken out before that list goes.
    QXExternalBrowser::SetLauncher(nullptr);
    SetBrowserProgramPath("");
}

// The engine's status line in Download Info reads in the language in use,
// also when the language changes while it shows.
TEST_P(GermanWindow, DownloadStatusLineFollowsTheLanguage)
{
    if (GetParam())
        GTEST_SKIP() << "the status line does not depend on the ribbon";
    CQXDownldInfo* form = frame->GetTabbedView()->GetDownloadInfoView()->GetForm();
    QXDownloadStatus s;
    s.mask = QXDS_STATUS_TEXT;
    s.text = "Downloading...";
    form->OnDownloadStatus(&s, 1);
    form->Refresh();
    auto* line = static_cast<QLabel*>(form->GetControl(1021));
    EXPECT_EQ(line->text().toStdString(), " Downloading...");
    Switch("German.qlg");
    std::string german;
    ASSERT_TRUE(LoadLanguageString(QxUiTextIds("Downloading...").front(), german));
    // No new status has been sent since the switch, so the form has to translate the line it
    // already shows. The leading space is the form's own.
    EXPECT_EQ(line->text().toStdString(), " " + german);
    EXPECT_NE(german, "Downloading...");
}

// Sizes of a run read in the language in use.
TEST_P(GermanWindow, RunSizesUseTheLanguagesUnits)
{
    if (GetParam())
        GTEST_SKIP() << "sizes do not depend on the ribbon";
    EXPECT_EQ(FormatRunByteSize(512, false), "512 bytes");
    Switch("German.qlg");
    EXPECT_EQ(FormatRunByteSize(512, false), "512 Byte");
    // 1536 / 1024 is 1.5, shown with two decimals. German keeps the unit KB and the decimal point
    // here, while the word for bytes above differs.
    EXPECT_EQ(FormatRunByteSize(1536, false), "1.50 KB");
    EXPECT_EQ(FormatRunByteSize(0, true), LoadUiString(55494));
}

// Makes names such as Bars/GermanWindow.DialogsShowGerman/Menus. Tests that do not depend on the
// bar skip themselves in the Ribbon run, though SetUp and TearDown still run for them.
INSTANTIATE_TEST_SUITE_P(Bars, GermanWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ribbon" : "Menus"; });

// Started in German: the ribbon's category tabs read German from the start.
TEST(GermanStart, RibbonTabsReadGerman)
{
    qxtest::TempDir dir;
    setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
    fs::create_directories(dir.path() / "program");
    fs::copy_file(ShippedGerman(), dir.path() / "program" / "German.qlg");
    SetProgramDir((dir.path() / "program").string());
    SetCommandLineFlags({});
    auto app = std::make_unique<CQXApp>();
    app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
    // The language stands in the profile, so InitInstance starts with it and no switch takes
    // place. The fixture does not fit here, because its SetUp has already started the program in
    // English when a test begins.
    qxtest::WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini",
                      "[Options]\nFirstRun=0\nUseRibbonUI=1\nUseLngFile=1\nLngFile=German.qlg\n");
    ASSERT_TRUE(app->InitInstance({}));
    CQXMainFrame* frame = app->GetMainFrameWindow();
    frame->show();
    qxtest::WaitUntil([] { return false; }, 50);
    auto* tabs = frame->findChild<QTabBar*>(QStringLiteral("ribbon_tabs"));
    ASSERT_NE(tabs, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.push_back(tabs->tabText(i).toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"&Start", "&Download", "&Erweitert"}));
    app->ExitInstance();
    app.reset();
    UnloadLanguageFile();
    SetProgramDir("");
    ResetProgramOptions();
}
