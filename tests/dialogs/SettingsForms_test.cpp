// The settings and wizard forms without widgets: record <-> page fields,
// unit conversions, choice maps, ranges and messages, the wizard's page
// order, the default folder, the start-address list and imported files.
#include "dialogs/QXImport.h"
#include "dialogs/QXPrjWizModel.h"
#include "dialogs/QXSettingsForm.h"
#include "dialogs/QXUrlList.h"
#include "model/CQXDoc.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each test its own record filled with the defaults, so a test changes just the fields it is
// about and the rest stay valid.
QXProjectSettings Defaults()
{
    QXProjectSettings s;
    CQXDoc::SetDefaultSettings(s);
    return s;
}

} // namespace

TEST(SettingsForm, LoadAndStoreRestoreTheRecord)
{
    QXProjectSettings s = Defaults();
    s.startUrls[0] = "http://a/";
    s.startUrls[1] = "http://b/";
    s.startUrlCount = 2;
    s.singleSite = 0;
    // The record holds sizes in bytes and the form shows larger units: 3 * 1048576 loads as 3.0
    // MB, and 1536 in the next line as 1536 / 1024 = 1.5 KB.
    s.diskLimit = 3 * 1048576.0;
    s.largestFile = 1536;
    s.identity = 10;
    s.identityVersion = 7000;
    s.folderLayout = 2;
    s.retainNames = 1;
    s.protectionPassword = "pw";
    s.treeUpdate = 2;  // 3 is stored back as 2
    QXSettingsForm f;
    f.Load(s);
    EXPECT_EQ(f.diskMB, 3.0);
    EXPECT_EQ(f.largestKB, 1.5);
    EXPECT_EQ(f.urlCount, 2);
    EXPECT_EQ(f.urls[1], "http://b/");
    // Passes although a password is stored and no confirmation has been typed.
    EXPECT_TRUE(f.Validate().ok());
    // Storing into a fresh default record, not back into s, means a changed field that Store
    // failed to write would keep its default and show up as a difference.
    QXProjectSettings out = Defaults();
    f.Store(out);
    EXPECT_TRUE(CQXDoc::AreSettingsEqual(&out, &s));
    // These fields are also compared directly, so the test does not depend on what
    // AreSettingsEqual looks at.
    EXPECT_EQ(out.diskLimit, s.diskLimit);
    EXPECT_EQ(out.identity, 10);
    EXPECT_EQ(out.retainNames, 1);
}

TEST(SettingsForm, ChoiceMapsBothWays)
{
    // One trip through the form: set alters the stored record, shown checks the form after Load,
    // and stored checks the record after Store. The two checks take const references, so they
    // cannot disturb what a later step reads.
    struct Case {
        const char* name;
        std::function<void(QXProjectSettings&)> set;
        std::function<void(const QXSettingsForm&)> shown;
        std::function<void(const QXProjectSettings&)> stored;
    };
    // The form's choice numbers are not the record's values: update method 2 is shown as choice 1.
    // Values outside the known ones settle on a fixed choice, so the trip can change them: method
    // 5 is shown as choice 2 and comes back as 1. A dependent field is cleared when its condition
    // is missing, as retainNames is when folderLayout is 1.
    const Case cases[] = {
        {"tree update 3 shows collapse, stores 2", [](auto& s) { s.treeUpdate = 3; },
         [](auto& f) { EXPECT_TRUE(f.treeUpdateOn); EXPECT_FALSE(f.treeExpand); },
         [](auto& s) { EXPECT_EQ(s.treeUpdate, 2); }},
        {"tree update 1 expands", [](auto& s) { s.treeUpdate = 1; }, [](auto& f) { EXPECT_TRUE(f.treeExpand); },
         [](auto& s) { EXPECT_EQ(s.treeUpdate, 1); }},
        {"tree file types 7 stores 511", [](auto& s) { s.treeFileTypes = 7; },
         [](auto& f) { EXPECT_FALSE(f.onlyHtml); }, [](auto& s) { EXPECT_EQ(s.treeFileTypes, 511); }},
        {"update method never", [](auto& s) { s.updateMethod = 2; }, [](auto& f) { EXPECT_EQ(f.updateChoice, 1); },
         [](auto& s) { EXPECT_EQ(s.updateMethod, 2); }},
        {"update method 5 is always", [](auto& s) { s.updateMethod = 5; },
         [](auto& f) { EXPECT_EQ(f.updateChoice, 2); }, [](auto& s) { EXPECT_EQ(s.updateMethod, 1); }},
        {"conversion 7 is none", [](auto& s) { s.linkConversion = 7; },
         [](auto& f) { EXPECT_EQ(f.conversionChoice, 0); }, [](auto& s) { EXPECT_EQ(s.linkConversion, 0); }},
        {"identity 11 is ours", [](auto& s) { s.identity = 11; }, [](auto& f) { EXPECT_EQ(f.identity, 0); },
         [](auto& s) { EXPECT_EQ(s.identity, 0); }},
        {"folder layout 9 is one directory", [](auto& s) { s.folderLayout = 9; },
         [](auto& f) { EXPECT_EQ(f.dirStructure, 2); }, [](auto& s) { EXPECT_EQ(s.folderLayout, 2); }},
        {"retain names only with one directory", [](auto& s) { s.folderLayout = 1; s.retainNames = 1; },
         [](auto& f) { EXPECT_EQ(f.retainNames, 0); }, [](auto& s) { EXPECT_EQ(s.retainNames, 0); }},
        {"only downloaded needs the site map", [](auto& s) { s.siteStructure = 1; s.onlyDownloaded = 1; },
         [](auto&) {}, [](auto& s) { EXPECT_EQ(s.onlyDownloaded, 0); }},
        {"parser and method", [](auto& s) { s.professionalParser = 3; s.downloadMethod = 4; },
         [](auto& f) { EXPECT_TRUE(f.professional); EXPECT_TRUE(f.recursive); },
         [](auto& s) { EXPECT_EQ(s.professionalParser, 1); EXPECT_EQ(s.downloadMethod, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXProjectSettings s = Defaults();
        c.set(s);
        QXSettingsForm f;
        f.Load(s);
        c.shown(f);
        // The target starts from the defaults, so the original odd value cannot survive in it;
        // what stored sees is either written by Store or a default.
        QXProjectSettings out = Defaults();
        f.Store(out);
        c.stored(out);
    }
}

TEST(SettingsForm, UnitConversionsAndTexts)
{
    QXSettingsForm f;
    // Load comes first so that Store has sensible values for the fields this test does not set.
    f.Load(Defaults());
    f.diskMB = 2.5;
    f.largestKB = 100;
    f.smallestKB = 0.5;
    QXProjectSettings out = Defaults();
    f.Store(out);
    // Megabytes are multiplied by 1048576 and kilobytes by 1024: 2.5 MB gives 2621440, 100 KB
    // gives 102400 and 0.5 KB gives 512.
    EXPECT_EQ(out.diskLimit, 2621440.0);
    EXPECT_EQ(out.largestFile, 102400.0);
    EXPECT_EQ(out.smallestFile, 512.0);
    // The text carries decimals just when needed: 1536 bytes read "1.5", but 102400 read "100"
    // without a trailing ".0".
    EXPECT_EQ(QXSettingsForm::KilobyteText(1536), "1.5");
    EXPECT_EQ(QXSettingsForm::KilobyteText(102400), "100");
    EXPECT_EQ(QXSettingsForm::KilobyteText(512), "0.5");
    // Versions are kept in thousandths, so 7000 is shown as "7.00" and "8.5" is read as 8500. Text
    // that is no number reads as 0.
    EXPECT_EQ(QXSettingsForm::VersionText(7000), "7.00");
    EXPECT_EQ(QXSettingsForm::VersionFromText("8.5"), 8500);
    EXPECT_EQ(QXSettingsForm::VersionFromText("x"), 0);
}

TEST(SettingsForm, RangesFailOnTheirPageAndTab)
{
    // A page and tab of -1 with an empty message mean the form passed. A failure on a page other
    // than Advanced has a page but a tab of -1.
    struct Case { const char* name; std::function<void(QXSettingsForm&)> set; int page; int tab; std::string msg; };
    // The password cases follow the steps of the check: with protection on, an empty password
    // fails first, then a changed password without a confirmation, then a confirmation that
    // differs. A password equal to passwordWas needs no confirmation, and with protection off even
    // an empty one passes.
    const Case cases[] = {
        {"connections 0", [](auto& f) { f.connections = 0; }, QXSettingsForm::Download, -1,
         "Please enter an integer between 1 and 100."},
        {"connections 101", [](auto& f) { f.connections = 101; }, QXSettingsForm::Download, -1,
         "Please enter an integer between 1 and 100."},
        {"negative disk", [](auto& f) { f.diskMB = -1; }, QXSettingsForm::Download, -1,
         "Please enter a number between 0 and 1e+301."},
        {"tree limit", [](auto& f) { f.showOnlyCount = 100001; }, QXSettingsForm::Contents, -1,
         "Please enter an integer between 0 and 100000."},
        {"levels", [](auto& f) { f.levels = 32001; }, QXSettingsForm::Advanced, QXSettingsForm::TabDownload,
         "Please enter an integer between 0 and 32000."},
        {"time-out 5", [](auto& f) { f.timeout = 5; }, QXSettingsForm::Advanced, QXSettingsForm::TabOther,
         "Please enter an integer between 10 and 600."},
        {"time-out 601", [](auto& f) { f.timeout = 601; }, QXSettingsForm::Advanced, QXSettingsForm::TabOther,
         "Please enter an integer between 10 and 600."},
        {"pause", [](auto& f) { f.pause = 3601; }, QXSettingsForm::Advanced, QXSettingsForm::TabOther,
         "Please enter an integer between 0 and 3600."},
        {"password missing", [](auto& f) { f.protectProject = 1; f.protectionPassword.clear(); },
         QXSettingsForm::Advanced, QXSettingsForm::TabPrivacy, "You need to enter a Password."},
        {"new password unconfirmed", [](auto& f) { f.protectDownloads = 1; f.protectionPassword = "n"; },
         QXSettingsForm::Advanced, QXSettingsForm::TabPrivacy, "You need to confirm the Password."},
        {"confirmation differs",
         [](auto& f) { f.protectDownloads = 1; f.protectionPassword = "n"; f.confirmation = "m"; },
         QXSettingsForm::Advanced, QXSettingsForm::TabPrivacy, "Failed to confirm the Password."},
        {"unchanged password needs no confirmation",
         [](auto& f) { f.protectProject = 1; f.protectionPassword = f.passwordWas = "old"; }, -1, -1, ""},
        {"no encryption, empty password", [](auto& f) { f.protectionPassword.clear(); }, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form with one thing wrong per case leaves no doubt which field produced the
        // message. What is reported when several fields are wrong is not settled by this table.
        QXSettingsForm f;
        f.Load(Defaults());
        c.set(f);
        const auto r = f.Validate();
        EXPECT_EQ(r.page, c.page);
        EXPECT_EQ(r.tab, c.tab);
        EXPECT_EQ(r.message, c.msg);
    }
}

TEST(SettingsForm, OffsiteLevelsAndWizardMask)
{
    CQXUrlArray rules;
    // With a first argument of 0, an empty rule list does not allow offsite levels; with 1 they
    // are allowed without any rule.
    EXPECT_FALSE(QXSettingsForm::OffsiteLevelsAllowed(0, rules));
    EXPECT_TRUE(QXSettingsForm::OffsiteLevelsAllowed(1, rules));
    auto exclude = std::make_unique<CQXUrl>();
    exclude->action = 0;
    // Add takes over the rule, so its action has to be set before the move; the local pointer is
    // not to be used afterwards.
    rules.Add(std::move(exclude));
    // A rule with action 0 is not enough. It takes one with action 1, and the earlier rule beside
    // it does not cancel that.
    EXPECT_FALSE(QXSettingsForm::OffsiteLevelsAllowed(0, rules));
    auto include = std::make_unique<CQXUrl>();
    include->action = 1;
    rules.Add(std::move(include));
    EXPECT_TRUE(QXSettingsForm::OffsiteLevelsAllowed(0, rules));
    // Bits 4 and 64 are set even with no box ticked, giving 68. The seven boxes supply the rest of
    // 511. Clearing the second box alone takes away 2, hence 509.
    EXPECT_EQ(QXSettingsForm::MaskFromBoxes({false, false, false, false, false, false, false}), 4 | 64);
    EXPECT_EQ(QXSettingsForm::MaskFromBoxes({true, true, true, true, true, true, true}), 511);
    EXPECT_EQ(QXSettingsForm::MaskFromBoxes({true, false, true, true, true, true, true}), 509);
}

TEST(PrjWizModel, PageSequence)
{
    using M = QXPrjWizModel;
    // The first four values are the page and the choices that steer the route; the last two are
    // the pages expected forward and back, with -1 where there is none.
    struct Row { int from; int method; int useDefault; int video; int next; int back; };
    // Going back has to retrace the branch taken going forward. URL method 1 leads through Import,
    // so Login returns to Import; method 0 leads through StartPage and returns there. In the same
    // way Finish goes back to CustomOptions when the default options are off. A video kind of 2
    // leaves the main route at WhatToDownload, and that branch ends at VideoInfo.
    const Row rows[] = {
        {M::Welcome, 0, 1, 0, M::WhatToDownload, -1},
        {M::WhatToDownload, 0, 1, 0, M::Title, M::Welcome},
        {M::WhatToDownload, 0, 1, 2, M::VideoAddress, M::Welcome},
        {M::Title, 0, 1, 0, M::UrlMethod, M::WhatToDownload},
        {M::UrlMethod, 0, 1, 0, M::StartPage, M::Title},
        {M::UrlMethod, 2, 1, 0, M::StartPage, M::Title},
        {M::UrlMethod, 1, 1, 0, M::Import, M::Title},
        {M::StartPage, 0, 1, 0, M::Login, M::UrlMethod},
        {M::Import, 1, 1, 0, M::Login, M::UrlMethod},
        {M::Login, 0, 1, 0, M::Folder, M::StartPage},
        {M::Login, 1, 1, 0, M::Folder, M::Import},
        {M::Folder, 0, 1, 0, M::DefaultOrCustom, M::Login},
        {M::DefaultOrCustom, 0, 1, 0, M::Finish, M::Folder},
        {M::DefaultOrCustom, 0, 0, 0, M::CustomOptions, M::Folder},
        {M::CustomOptions, 0, 0, 0, M::Finish, M::DefaultOrCustom},
        {M::Finish, 0, 1, 0, -1, M::DefaultOrCustom},
        {M::Finish, 0, 0, 0, -1, M::CustomOptions},
        {M::VideoAddress, 0, 1, 1, M::VideoInfo, M::WhatToDownload},
        {M::VideoInfo, 0, 1, 1, -1, M::VideoAddress},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.from);
        M m;
        m.urlMethod = r.method;
        m.useDefaultOptions = r.useDefault;
        m.videoKind = r.video;
        // Direction 2 is forward and 1 is back. The current page is passed in, so the rows need no
        // particular order and both directions can be asked of one model.
        EXPECT_EQ(m.GoToPage(r.from, 2), r.next);
        EXPECT_EQ(m.GoToPage(r.from, 1), r.back);
    }
    // The first page has nothing to go back to. Both pages that end a route, Finish and VideoInfo,
    // offer finishing instead of a next page.
    EXPECT_EQ(M::ButtonsOf(M::Welcome), M::NextOnly);
    EXPECT_EQ(M::ButtonsOf(M::Finish), M::BackFinish);
    EXPECT_EQ(M::ButtonsOf(M::VideoInfo), M::BackFinish);
    EXPECT_EQ(M::ButtonsOf(M::Login), M::BackNext);
    // On the address page the buttons depend on the text: Next is withheld until something has
    // been entered.
    EXPECT_EQ(M::AddressButtons(""), M::BackOnly);
    EXPECT_EQ(M::AddressButtons("a"), M::BackNext);
}

TEST(PrjWizModel, DefaultFolderAndBrowserAddress)
{
    struct Case { std::string folder, title, lastDir, fallback, want; };
    // The base is the first non-empty one of folder, lastDir and fallback, and a slash is added if
    // it lacks one. An empty title gives the base unchanged. Titles are cut to 20 characters, so
    // "A very long project title here" ends after "project_". Spaces, colons and slashes become
    // underscores, and ".." becomes "__", so a title cannot lead to the parent folder.
    const Case cases[] = {
        {"/dl/", "Site", "/last/", "/docs/", "/dl/Site"},
        {"", "Site", "/last", "/docs/", "/last/Site"},
        {"", "Site", "", "/docs/", "/docs/Site"},
        {"/dl", "", "", "", "/dl"},
        {"/dl/", "A very long project title here", "", "", "/dl/A_very_long_project_"},
        {"/dl/", "a b:c/d?e*\"<>|\\", "", "", "/dl/a_b_c_d?e______"},
        {"/dl/", "..", "", "", "/dl/__"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXPrjWizModel::DefaultFolder(c.folder, c.title, c.lastDir, c.fallback), c.want) << c.title;

    QXProjectSettings s = Defaults();
    QXPrjWizModel m;
    // The model keeps a plain pointer to the record and writes through it, so the record must
    // outlive the model.
    m.settings = &s;
    m.urlMethod = 2;
    // The stored method 2 needs a browser address; while there is none, method 0 is shown instead.
    EXPECT_EQ(m.ShownUrlMethod(), 0);  // no Browser address
    m.browserUrl = "http://shown/";
    EXPECT_EQ(m.ShownUrlMethod(), 2);
    // Storing method 2 also copies the browser address into the first start address of the record.
    m.StoreUrlMethod(2);
    EXPECT_EQ(s.startUrls[0], "http://shown/");
}

TEST(UrlList, PasteMovesAndCommands)
{
    QXUrlList l;
    EXPECT_EQ(l.Paste("a.example\r\n\r\nhttp://b/\r\nftp://c/\r\n"), 0);
    EXPECT_EQ(l.entries, (std::vector<std::string>{"http://a.example", "http://b/", "ftp://c/"}));
    QXUrlList same;
    // Plain line feeds work as well as CR LF pairs, and the last line needs no line end.
    same.Paste("a.example\n\nhttp://b/\nftp://c/");
    EXPECT_EQ(same.entries, l.entries);

    QXUrlList full;
    for (int i = 0; i < 98; ++i)
        full.Insert("u");
    // The list holds 100 entries: 98 are there, two of the five lines fit, and 3 is returned for
    // the rest. Equal entries are accepted, as the repeated "u" shows.
    EXPECT_EQ(full.Paste("1\n2\n3\n4\n5\n"), 3);
    EXPECT_EQ(full.entries.size(), 100u);
    EXPECT_FALSE(full.Insert("x"));

    EXPECT_TRUE(l.MoveDown(0));
    EXPECT_EQ(l.entries[1], "http://a.example");
    // A move past either end is refused with false.
    EXPECT_FALSE(l.MoveUp(0));
    EXPECT_FALSE(l.MoveDown(2));
    // Remove returns the index to select next. Taking the last of three gives 1, the new last
    // entry; taking the first of two gives 0, where the other entry has moved up; emptying the
    // list gives -1.
    EXPECT_EQ(l.Remove(2), 1);
    EXPECT_EQ(l.Remove(0), 0);
    EXPECT_EQ(l.Remove(0), -1);

    // n is the number of entries and s the selected index, with -1 for no selection. The expected
    // commands are in the order add, import, edit, remove, up, down, paste.
    struct Row { bool list, running; int n, s; bool clip; QXUrlList::Commands want; };
    // Edit and remove need a selection, up is off at index 0, and down is off at index 2 of three
    // entries. Paste follows the clipboard flag. The first two rows differ in why the commands are
    // withheld: no list in use, or a download running.
    const Row rows[] = {
        {false, false, 3, 0, true, {}},
        {true, true, 3, 0, true, {}},
        {true, false, 0, -1, false, {true, true, false, false, false, false, false}},
        {true, false, 3, 0, true, {true, true, true, true, false, true, true}},
        {true, false, 3, 2, false, {true, true, true, true, true, false, false}},
    };
    for (const Row& r : rows) {
        const auto e = QXUrlList::Enabled(r.list, r.running, r.n, r.s, r.clip);
        // Tying the members compares all seven at once without a comparison operator on Commands.
        // It takes references, which is why the result is first kept in a local.
        EXPECT_EQ(std::tie(e.add, e.import, e.edit, e.remove, e.up, e.down, e.paste),
                  std::tie(r.want.add, r.want.import, r.want.edit, r.want.remove, r.want.up, r.want.down,
                           r.want.paste));
    }
}

TEST(Import, BookmarksAndShortcuts)
{
    // Links come back in file order as title and address, with those inside folders in the same
    // flat list. Tags and attributes match in either letter case, an anchor without an address is
    // skipped, and "&amp;" is decoded in titles and addresses alike.
    const auto links = QXParseBookmarks(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
        "<DT><A HREF=\"http://a.example/?x=1&amp;y=2\" ADD_DATE=\"1\">A &amp; B</A>\n"
        "<DT><H3>Folder</H3>\n<DL><p><DT><a href=\"https://b.example/\">B</a></DL>\n"
        "<DT><A NAME=\"none\">no link</A>\n");
    // This stops the test on a wrong count, because the lines below index both links.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].first, "A & B");
    EXPECT_EQ(links[0].second, "http://a.example/?x=1&y=2");
    EXPECT_EQ(links[1].second, "https://b.example/");
    // The address is found under either section heading, the key may be in any letter case, and
    // the line end is not part of the result. Without such a key the result is empty.
    EXPECT_EQ(QXParseShortcut("[InternetShortcut]\r\nURL=http://c.example/\r\n"), "http://c.example/");
    EXPECT_EQ(QXParseShortcut("[Desktop Entry]\nType=Link\nurl=http://d.example/\n"), "http://d.example/");
    EXPECT_EQ(QXParseShortcut("[Desktop Entry]\nName=x\n"), "");
}
