// The Program Options pages and the connection wizard without widgets: the
// record written at OK, the template, language and skin lists, the theme
// map, page order, help topics and the wizard's page sequence.
#include "dialogs/QXConnWizModel.h"
#include "dialogs/QXOptionsForm.h"

#include <gtest/gtest.h>

TEST(OptionsForm, StoreWritesThePagesFieldsAndReportsEffects)
{
    QXProgramOptions record;
    QXOptionsForm f;
    f.Load(record);
    f.v.AutoSaveValue = 42;
    f.v.Wizards = 6;              // a checked box stores 1
    f.v.ProxyPassword = "pw";
    f.v.FirstRun = 0;             // not a page field: never written
    f.v.SkinType = 6;             // applied by the Theme page itself
    QXOptionsForm::Effects e = f.Store(record);
    EXPECT_EQ(record.AutoSaveValue, 42);
    EXPECT_EQ(record.Wizards, 1);
    EXPECT_EQ(record.ProxyPassword, "pw");
    EXPECT_EQ(record.FirstRun, 1);
    EXPECT_EQ(record.SkinType, 5);
    EXPECT_FALSE(e.treeFontChanged);
    EXPECT_FALSE(e.trayChanged);

    // Font: only a change of face (without case), height, weight or script
    // counts.
    f.v.FontName = "MS SANS SERIF";
    EXPECT_FALSE(f.Store(record).treeFontChanged);
    EXPECT_EQ(record.FontName, "Ms Sans Serif");
    for (auto change : {+[](QXProgramOptions& o) { o.FontName = "DejaVu Sans"; },
                        +[](QXProgramOptions& o) { o.FontHeight = -13; },
                        +[](QXProgramOptions& o) { o.FontWeight = 700; },
                        +[](QXProgramOptions& o) { o.FontScript = 204; }}) {
        QXProgramOptions r;
        QXOptionsForm g;
        g.Load(r);
        change(g.v);
        EXPECT_TRUE(g.Store(r).treeFontChanged);
        EXPECT_FALSE(LogFontsDiffer(r, g.v));
    }
    f.v.UseTray = 1;
    EXPECT_TRUE(f.Store(record).trayChanged);
    EXPECT_FALSE(f.Store(record).trayChanged);
}

TEST(OptionsForm, TemplateListTable)
{
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("/t/" + std::to_string(i) + ".qxt");
    const std::vector<std::string> two = {"/t/a.qxt", "/t/b.qxt"};
    struct Case {
        std::string templ;
        bool remember;
        const std::vector<std::string>* mru;
        std::vector<std::string> want;
    };
    std::vector<std::string> tenWithStored = {"/t/x.qxt"};
    tenWithStored.insert(tenWithStored.end(), ten.begin(), ten.begin() + 9);
    const Case cases[] = {
        {"/t/x.qxt", true, &ten, tenWithStored},   // stored file first, then 9 of 10
        {"/t/0.qxt", true, &ten, ten},             // already first: the list as it is
        {"/T/A.QXT", true, &two, {"/T/A.QXT", "/t/a.qxt", "/t/b.qxt"}},   // compared with case
        {"/t/x.qxt", false, &ten, {}},
        {"/t/x.qxt", true, nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillTemplateItems(c.templ, c.remember, c.mru), c.want) << c.templ;

    // Reading back: the typed text first, then the items that differ from
    // it without case, at most ten of them.
    std::vector<std::string> mru = {"old"};
    std::string templ = "keep";
    ReadTemplateItems("/t/B.qxt", {"/t/a.qxt", "/t/b.qxt", "/t/c.qxt"}, true, &mru, templ);
    EXPECT_EQ(mru, (std::vector<std::string>{"/t/B.qxt", "/t/a.qxt", "/t/c.qxt"}));
    EXPECT_EQ(templ, "/t/B.qxt");
    ReadTemplateItems("", ten, true, &mru, templ);
    EXPECT_EQ(mru, ten);
    EXPECT_EQ(templ, "/t/B.qxt");   // an empty text keeps the member
    mru = {"old"};
    ReadTemplateItems("/t/new.qxt", ten, false, &mru, templ);
    EXPECT_EQ(mru, std::vector<std::string>{"old"});
    EXPECT_EQ(templ, "/t/B.qxt");
}

TEST(OptionsForm, LanguageAndSkinLists)
{
    EXPECT_EQ(ShownFileName("GERMAN.QLG", false), "German");
    EXPECT_EQ(ShownFileName("pt.br.qlg", false), "Pt");
    EXPECT_EQ(ShownFileName("pt.br.qlg", true), "Pt.br");
    EXPECT_EQ(ShownFileName("noext", false), "Noext");

    // No files: the built-in entry alone, selected.
    QXFileChoice none = MakeFileChoice({}, "English", true, "german.qlg", false);
    ASSERT_EQ(none.items.size(), 1u);
    EXPECT_EQ(none.items[0].shown, "English");
    EXPECT_EQ(none.selection, 0);
    EXPECT_EQ(ReadFileChoice(none, 0), (std::pair<int, std::string>{0, ""}));

    // Sorted by shown name; the stored file found without case; read back
    // with the file name as found on disk.
    QXFileChoice c = MakeFileChoice({"ZULU.qlg", "german.qlg", "Abc.qlg"}, "English", true, "GERMAN.QLG", false);
    std::vector<std::string> shown;
    for (const auto& item : c.items)
        shown.push_back(item.shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"Abc", "English", "German", "Zulu"}));
    EXPECT_EQ(c.selection, 2);
    EXPECT_EQ(ReadFileChoice(c, c.selection), (std::pair<int, std::string>{1, "german.qlg"}));
    EXPECT_EQ(ReadFileChoice(c, 1), (std::pair<int, std::string>{0, ""}));
    EXPECT_EQ(ReadFileChoice(c, -1), (std::pair<int, std::string>{0, ""}));
    // The flag off, or a file no longer there: the built-in entry.
    EXPECT_EQ(MakeFileChoice({"german.qlg"}, "English", false, "german.qlg", false).selection, 0);
    EXPECT_EQ(MakeFileChoice({"german.qlg"}, "English", true, "gone.qlg", false).selection, 0);
    QXFileChoice skins = MakeFileChoice({"night.qsk"}, "Classic", true, "night.qsk", false);
    EXPECT_EQ(skins.items[skins.selection].shown, "Night");
}

TEST(OptionsForm, ThemeMapTable)
{
    struct Case { int type, style, button, savedType, savedStyle; };
    const Case cases[] = {
        {0, 0, -1, 0, 0}, {1, 0, 4, 3, 0}, {3, 0, 4, 3, 0}, {2, 0, 6, 2, 0}, {4, 0, 5, 4, 0},
        {5, 0, 0, 5, 0},  {5, 1, 1, 5, 1}, {5, 2, 3, 5, 2}, {5, 3, 2, 5, 3}, {5, 9, 0, 5, 0},
        {6, 0, 7, 6, 0},  {7, 0, -1, 0, 0}, {-1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const int b = ThemeButtonOf(c.type, c.style);
        EXPECT_EQ(b, c.button) << c.type << "/" << c.style;
        EXPECT_EQ(ThemeChoiceOf(b), (std::pair<int, int>{c.savedType, c.savedStyle})) << c.type << "/" << c.style;
    }
}

TEST(OptionsForm, PagesPositionsNamesAndHelp)
{
    const int pageAt[] = {kOptGeneral, kOptConnection, kOptLanguage, kOptTheme, kOptSkin, kOptAdvanced, kOptPro};
    for (int pos = 0; pos < kOptPageCount; ++pos) {
        EXPECT_EQ(OptionsPageAtPosition(pos), pageAt[pos]);
        EXPECT_EQ(OptionsPositionOfPage(pageAt[pos]), pos);
    }
    EXPECT_EQ(OptionsPageAtPosition(7), -1);
    EXPECT_EQ(LoadUiString(OptionsPageNameId(kOptSkin)), "Skins");
    EXPECT_EQ(LoadUiString(OptionsPageNameId(kOptTheme)), "Theme");
    EXPECT_EQ(LoadUiString(OptionsPageNameId(kOptAdvanced)), "Advanced");
    EXPECT_EQ(LoadUiString(OptionsPageNameId(kOptPro)), "Pro Options");
    const int topics[] = {0x30001, 0x30002, 0x30004, 0x30005, 0x30006, 0x30007, 0x30006};
    for (int page = 0; page < kOptPageCount; ++page)
        EXPECT_EQ(OptionsHelpTopic(page, false), topics[page]);
    EXPECT_EQ(OptionsHelpTopic(kOptConnection, true), 0x30003);
    EXPECT_EQ(OptionsHelpTopic(kOptGeneral, true), 0x30001);
    EXPECT_EQ(OptionsHelpTopic(9, false), 0x30000);
}

TEST(OptionsForm, ConnectionTypeAndDialUpEntries)
{
    // Without a dial-up service a stored modem shows as broadband; the
    // system's settings stay chosen.
    EXPECT_EQ(ShownConnectionType(0, false), 0);
    EXPECT_EQ(ShownConnectionType(1, false), 0);
    EXPECT_EQ(ShownConnectionType(2, false), 2);
    EXPECT_EQ(ShownConnectionType(1, true), 1);
    EXPECT_EQ(ShownConnectionType(7, true), 2);

    const std::vector<std::string> entries = {"Work", "home", "HOME", "Other"};
    EXPECT_EQ(SelectDialUpEntry(entries, "Home", false), 1);
    EXPECT_EQ(SelectDialUpEntry(entries, "Home", true), 2);
    EXPECT_EQ(SelectDialUpEntry(entries, "gone", true), 0);
    EXPECT_EQ(SelectDialUpEntry({}, "Home", false), -1);
}

TEST(ConnWizModel, PageSequenceTable)
{
    using M = QXConnWizModel;
    struct Case { int from, direction, connType, to; };
    const Case cases[] = {
        {M::Kind, M::Next, 0, M::Proxy},   {M::Kind, M::Next, 1, M::DialUp}, {M::Kind, M::Next, 2, M::Finish},
        {M::Kind, M::Next, 9, M::Proxy},   {M::Kind, M::Back, 0, -1},        {M::DialUp, M::Next, 1, M::Finish},
        {M::DialUp, M::Back, 1, M::Kind},  {M::Proxy, M::Next, 0, M::Finish}, {M::Proxy, M::Back, 0, M::Kind},
        {M::Finish, M::Back, 0, M::Proxy}, {M::Finish, M::Back, 1, M::DialUp}, {M::Finish, M::Back, 2, M::Kind},
        {M::Finish, M::Next, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::GoToPage(c.from, c.direction, c.connType), c.to) << c.from << " " << c.direction << " " << c.connType;
    EXPECT_EQ(M::ButtonsOf(M::Kind), M::NextOnly);
    EXPECT_EQ(M::ButtonsOf(M::DialUp), M::BackNext);
    EXPECT_EQ(M::ButtonsOf(M::Proxy), M::BackNext);
    EXPECT_EQ(M::ButtonsOf(M::Finish), M::BackFinish);
}
