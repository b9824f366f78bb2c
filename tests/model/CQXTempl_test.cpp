/*
 * Checks that project settings survive being written as template text and read back, and pins down
 * what the reader makes of odd input. Most tests fill a record from the defaults, pass it through
 * CQXTempl as a file or as plain text, and look at a second record that also began as defaults, so
 * a key lost on the way shows up as a default value. One test goes through CQXDoc instead, where
 * the program options decide which template a new project gets. The fixture gives each test its
 * own temporary folder and scripted prompts whose message texts can be looked at afterwards.
 */
#include "model/CQXDoc.h"
#include "model/CQXTempl.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Readers are given such a record and not a bare one, because a key that is absent from the text
// leaves its field as it was.
QXProjectSettings Defaults() {
    QXProjectSettings s;
    CQXDoc::SetDefaultSettings(s);
    return s;
}

// Gives a pointer into the list itself, so a test can change the entry in place, or null when the
// group has no such extension. The last argument is false so that the entry is found whether it is
// switched on or off.
QXFileTypeEntry* Entry(QXProjectSettings& s, int group, const char* ext) {
    QXFileTypeEntry probe = QXFileTypeEntry::Make(ext);
    return CQXDoc::FindListEntry(*s.GetFileTypeList(group), probe, false);
}

// A record with every keyed field away from its default.
QXProjectSettings Changed() {
    QXProjectSettings s = Defaults();
    s.startUrls[0] = "http://a.example/";
    s.startUrls[1] = "https://b.example/x?q=1";
    s.startUrlCount = 2;
    // Must stay 0 here: with singleSite on, the writer puts out the first address only and the
    // second would be lost in the round trip.
    s.singleSite = 0;
    s.downloadFolder = "/home/u/Sites/%DATE%/";
    s.title = "My site";
    s.connections = 17;
    s.fileTypeMask = 263;
    s.allServers = 1;
    s.diskLimitOn = 1;
    // 5.5 * 1048576 is 5767168, which the round-trip test looks for in the text as 5767168.000000.
    s.diskLimit = 5.5 * 1048576;
    s.fileCountLimitOn = 1;
    s.fileCountLimit = 4321;
    s.largestFileOn = 1;
    // A quarter is exact in binary and needs two decimals, so this value can come back equal after
    // a trip through decimal text; it also shows that the fraction is kept.
    s.largestFile = 2048.25;
    s.smallestFileOn = 1;
    s.smallestFile = 100;
    s.timeLimitOn = 1;
    s.timeLimit = 33;
    s.treeUpdate = 1;
    s.treeFileTypes = 1;
    s.treeInitialise = 1;
    s.externalViewer = 1;
    s.externalPrinting = 0;
    s.treeLimitOn = 0;
    s.treeLimit = 777;
    s.siteStructure = 0;
    s.onlyDownloaded = 1;
    s.folderLayout = 2;
    s.updateMethod = 2;
    s.linkConversion = 2;
    s.timeout = 90;
    s.retries = 7;
    s.levelLimitOn = 1;
    s.levels = 9;
    s.offsiteLevelLimitOn = 0;
    s.offsiteLevels = 4;
    s.startingFolderOnly = 1;
    s.protocols = 3;
    s.detailedPreview = 1;
    s.keepPreviewPages = 1;
    s.identity = 10;
    s.identityVersion = 8500;
    s.defaultPage = "index.html";
    s.report = 1;
    s.renamePages = 0;
    s.pageBreak = 0;
    s.fastParsing = 0;
    s.loginForms = 1;
    s.forms = 1;
    s.keepLog = 1;
    s.keepQuery = 0;
    s.pause = 12;
    s.imagesAnywhere = 0;
    s.deleteOutdated = 0;
    s.referrer = "http://ref.example/";
    s.checkCache = 0;
    s.othersAnywhere = 1;
    s.convertWhileDownloading = 0;
    s.customErrorPage = 0;
    s.professionalParser = 1;
    s.analyseScripts = 0;
    s.processEvents = 0;
    s.replaceScriptLinks = 1;
    s.downloadMethod = 1;
    s.flashLinks = 1;
    s.exportTarget = 2;
    s.exportFolder = "/tmp/export";
    s.exportProject = 0;
    s.exportDownloads = 0;
    s.delimiter = ';';
    s.nodeExportInfo = 0;
    s.exportAfterDownload = 1;
    // Lists: a size limit on one entry, one entry off, one base entry
    // removed, one new entry; two URL rules.
    QXFileTypeEntry* htm = Entry(s, QX_FT_HTML, "htm");
    htm->maxLimitOn = 1;
    htm->maxSize = 4096;
    Entry(s, QX_FT_IMAGE, "gif")->enabled = 0;
    // The reader starts from the default lists, so a removed entry has to be stated in the text.
    // Leaving it out would bring zip back on reading.
    CQXDoc::RemoveExtension(*s.GetFileTypeList(QX_FT_ARCHIVE), "zip");
    QXFileTypeEntry added = QXFileTypeEntry::Make("xyz");
    added.minLimitOn = 1;
    added.minSize = 10;
    s.GetFileTypeList(QX_FT_OTHER)->Add(&added);
    auto rule = std::make_unique<CQXUrl>();
    rule->action = 1;
    rule->protocols = 2;
    rule->serverPattern = "*.example";
    rule->directoryPattern = "docs";
    s.urlFilters.Add(std::move(rule));
    auto rule2 = std::make_unique<CQXUrl>();
    // Only the file pattern is set, so this rule also carries the values of a new CQXUrl through
    // the round trip.
    rule2->filePattern = "*.iso";
    s.urlFilters.Add(std::move(rule2));
    return s;
}

class Templ : public ::testing::Test {
protected:
    qxtest::TempDir dir;
    QXScopedMainFrame noFrame{nullptr};
    QXScriptedUiPrompts ui;
    // Declared after ui, because members are built in order and destroyed in reverse: the scope is
    // gone before the object it points at.
    QXScopedUiPrompts uiScope{&ui};
    std::string P(const std::string& name) const { return (dir.path() / name).string(); }
};

} // namespace

// Follows one record all the way: the raw text is searched first, for secrets and for the exact
// layout of a few lines, and only then read back and compared.
TEST_F(Templ, RoundTripRestoresEveryKeyedFieldButTheSecrets) {
    QXProjectSettings in = Changed();
    in.userId = "user";
    in.password = "site-secret";
    in.exportPassword = "zip-secret";
    ASSERT_TRUE(CQXTempl::Write(P("t.qxt"), in));
    const std::string text = qxtest::ReadFile(P("t.qxt"));
    // Both passwords contain the word secret, so one search covers them. The user name is too
    // plain a word to search for, so the next check looks for its key.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("QX_USER_ID"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with the header: 77 slashes, two comment lines and an empty line, each ended by CR LF.
    EXPECT_EQ(text.rfind(std::string(77, '/') + "\r\n// Quarrydex Template\r\n//\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find("QX_THREADS \t\t17\r\n"), std::string::npos);
    EXPECT_NE(text.find("QX_MAX_DS \t\t5767168.000000\r\n"), std::string::npos);
    // The template may be read and written by its owner only. The mask keeps the nine permission
    // bits and drops the others before the comparison.
    EXPECT_EQ(fs::status(P("t.qxt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    QXProjectSettings out = Defaults();
    ASSERT_TRUE(CQXTempl::Read(P("t.qxt"), out));
    // The expected record is the input less the three secrets: they never reach the text, so the
    // reader cannot restore them.
    QXProjectSettings expect = in;
    expect.userId.clear();
    expect.password.clear();
    expect.exportPassword.clear();
    EXPECT_TRUE(CQXDoc::AreSettingsEqual(&out, &expect));
    // Fields the comparison leaves out.
    EXPECT_EQ(out.startUrls[1], in.startUrls[1]);
    EXPECT_EQ(out.identity, 10);
    EXPECT_EQ(out.identityVersion, 8500);
    EXPECT_EQ(out.delimiter, ';');
    EXPECT_EQ(out.exportFolder, "/tmp/export");
    EXPECT_EQ(out.exportTarget, 2);
    EXPECT_EQ(out.largestFile, 2048.25);
    for (int i = 0; i < kQXFileTypeListCount; ++i)
        EXPECT_TRUE(CQXDoc::AreFileTypeListsEqual(out.fileTypeLists[i], in.fileTypeLists[i])) << i;
    EXPECT_TRUE(out.urlFilters.IsEqual(in.urlFilters));
    // The record read into began with the default lists, so null here means that the reader took
    // zip out, not just that it did not add it.
    EXPECT_EQ(Entry(out, QX_FT_ARCHIVE, "zip"), nullptr);
    EXPECT_EQ(Entry(out, QX_FT_HTML, "htm")->maxSize, 4096);
    EXPECT_EQ(Entry(out, QX_FT_OTHER, "xyz")->minSize, 10);
}

// Reading and writing differ on purpose here: the writer leaves these three keys out, but the
// reader takes them when a text has them. The lines end in a bare LF, which the reader accepts as
// well as CR LF.
TEST_F(Templ, SecretsInATemplateStillRead) {
    QXProjectSettings s = Defaults();
    ASSERT_TRUE(CQXTempl::ReadText("QX_USER_ID \t\t\"u\"\nQX_PASSWORD \t\t\"p\"\n"
                                   "QX_COPYPRZIPPASSWORD \t\t\"z\"\n", s));
    EXPECT_EQ(s.userId, "u");
    EXPECT_EQ(s.password, "p");
    EXPECT_EQ(s.exportPassword, "z");
}

// Each case reads one text into a fresh record. The result is false when no line holds a known
// key, and also when a file type or URL rule line is malformed. Such a line does not stop the
// reading: after the bad group 4 line, QX_THREADS is still taken as 3.
TEST_F(Templ, ReaderEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        bool result;
        std::function<void(const QXProjectSettings&)> check;
    };
    // 24 + 600 + 2 makes 626 characters, so a reader that worked on pieces of 255 would cut the
    // address or take its rest for another line.
    const std::string longUrl = "http://q.example/search?" + std::string(600, 'k') + "=v";
    std::string many;
    // 130 addresses, h0 to h129, for 100 places: the last one kept is h99.
    for (int i = 0; i < 130; ++i) many += "QX_START_URL \t\t\"http://h" + std::to_string(i) + "/\"\r\n";
    // In the title cases a lone quote ends the value and the blank before it is dropped, so the
    // text with "hi" inside reads as say. A doubled quote does not end the value and stays
    // doubled. Without a closing quote the title stays empty.
    const Case cases[] = {
        {"lower-case key", "qx_threads \t\t9\r\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.connections, 9); }},
        {"comment", "//QX_THREADS 9\n// QX_TITLE \"x\"\n", false,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.connections, 5); EXPECT_EQ(s.title, ""); }},
        {"key without value", "QX_THREADS\nQX_TITLE \t\t\"t\"\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.connections, 5); EXPECT_EQ(s.title, "t"); }},
        {"no start address", "QX_TITLE \t\t\"t\"\n", true,
         [](const QXProjectSettings& s) {
             // With no address in the text, the one set before reading stays, and so does the
             // count of 1.
             EXPECT_EQ(s.startUrlCount, 1);
             EXPECT_EQ(s.startUrls[0], "http://before/");
         }},
        {"tree html 1", "QX_TR_HTML \t\t1\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.treeFileTypes, 1); }},
        {"tree html 0", "QX_TR_HTML \t\t0\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.treeFileTypes, 511); }},
        {"tree update 3 reads as 2", "QX_TR_UPDATE \t\t3\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.treeUpdate, 2); }},
        {"title up to its quote", "QX_TITLE \t\t\"say \"hi\" now\"\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.title, "say"); }},
        {"doubled quotes stay", "QX_TITLE \t\t\"a\"\"b\"\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.title, "a\"\"b"); }},
        {"unclosed string", "QX_TITLE \t\t\"abc\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.title, ""); }},
        {"line longer than 255", "QX_START_URL \t\t\"" + longUrl + "\"\r\n", true,
         [longUrl](const QXProjectSettings& s) {
             EXPECT_EQ(s.startUrls[0], longUrl);
             EXPECT_EQ(s.startUrlCount, 1);
         }},
        {"start addresses past 100 ignored", many, true,
         [](const QXProjectSettings& s) {
             EXPECT_EQ(s.startUrlCount, 100);
             EXPECT_EQ(s.startUrls[99], "http://h99/");
         }},
        {"file type without sizes", "QX_FILE_EXT \t\t 1 1 \"htm\"\n", true,
         [](const QXProjectSettings& s) {
             // The check gets a const record but Entry needs one it may change, so the search runs
             // on a copy.
             QXProjectSettings c = s;
             QXFileTypeEntry* e = Entry(c, QX_FT_HTML, "htm");
             ASSERT_NE(e, nullptr);
             // One sum tests both flags: a line without sizes must leave neither limit on.
             EXPECT_EQ(e->minLimitOn + e->maxLimitOn, 0);
         }},
        {"file type of group 4 fails", "QX_FILE_EXT \t\t 4 1 \"abc\"\nQX_THREADS \t\t3\n", false,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.connections, 3); }},
        {"file type line cut short fails", "QX_FILE_EXT \t\t 1 1\n", false, nullptr},
        {"base entry removed", "QX_FILE_EXT \t\t 2 2 \"gif\"\n", true,
         [](const QXProjectSettings& s) {
             QXProjectSettings c = s;
             EXPECT_EQ(Entry(c, QX_FT_IMAGE, "gif"), nullptr);
         }},
        {"URL rule needs five parts", "QX_URL_FILTER \t\t1 1 \"a\" \t\"b\"\n", false,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.urlFilters.GetSize(), 0); }},
        {"equal URL rule added once",
         "QX_URL_FILTER \t\t1  1 \"a\" \t\"\" \t\"\"\nQX_URL_FILTER \t\t1  1 \"a\" \t\"\" \t\"\"\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.urlFilters.GetSize(), 1); }},
        {"bad double gives 0", "QX_MAX_DS \t\tabc\n", true,
         [](const QXProjectSettings& s) { EXPECT_EQ(s.diskLimit, 0); }},
        {"connections kept in range", "QX_THREADS \t\t0\nQX_DOWNLDPAUSE \t\t99999\n", true,
         [](const QXProjectSettings& s) {
             // Values outside the range are moved to its nearest end: 0 connections become 1, and
             // a pause of 99999 becomes 3600.
             EXPECT_EQ(s.connections, 1);
             EXPECT_EQ(s.pause, 3600);
         }},
        {"unknown keys only", "FOO 1\nBAR 2\n", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXProjectSettings s = Defaults();
        // A known address in the first slot shows whether a text replaced it or left it alone.
        s.startUrls[0] = "http://before/";
        EXPECT_EQ(CQXTempl::ReadText(c.text, s), c.result);
        if (c.check) c.check(s);
    }
}

TEST_F(Templ, SingleSiteWritesOnlyTheFirstAddress) {
    QXProjectSettings s = Changed();
    s.singleSite = 1;
    const std::string text = CQXTempl::WriteText(s);
    EXPECT_NE(text.find("QX_START_URL \t\t\"http://a.example/\"\r\n"), std::string::npos);
    // Changed holds two addresses, so the host of the second would be found here if the writer
    // ignored singleSite.
    EXPECT_EQ(text.find("b.example"), std::string::npos);
    // A value cannot start a line of its own.
    s.title = "a\r\nQX_PROJECT_DIR \t\t\"/etc\"";
    QXProjectSettings back = Defaults();
    ASSERT_TRUE(CQXTempl::ReadText(CQXTempl::WriteText(s), back));
    // If the line break in the title were written as it is, the rest would read as a
    // QX_PROJECT_DIR line of its own and the folder would come back as /etc.
    EXPECT_EQ(back.downloadFolder, s.downloadFolder);
}

TEST_F(Templ, MissingFilesAndFolders) {
    QXProjectSettings s = Defaults();
    EXPECT_FALSE(CQXTempl::Read(P("none.qxt"), s));
    // Write does not make missing parent folders: it fails, and the next check finds that not even
    // the first of them was left behind.
    EXPECT_FALSE(CQXTempl::Write(P("no/such/dir/t.qxt"), s));
    EXPECT_FALSE(fs::exists(P("no")));
}

// Saves one document's settings as the default template, then opens new projects with that
// template and with one that is missing. The steps share the program options, so their order
// matters.
TEST_F(Templ, DefaultTemplateWithoutSecretsAppliedToNewProjects) {
    QXProgramOptions o;
    o.LastDir = dir.str();
    // Starts at 0, so the 1 found after saving must come from SaveAsDefaultTemplate itself.
    o.UseTemplFile = 0;
    o.Wizards = 1;
    QXScopedProgramOptions opts(o);
    CQXDoc doc;
    doc.m_settings.connections = 23;
    doc.m_settings.password = "secret";
    doc.m_settings.userId = "me";
    ASSERT_TRUE(doc.SaveAsDefaultTemplate());
    EXPECT_EQ(GetOptUseTemplFile(), 1);
    EXPECT_EQ(GetOptTemplFile(), P("default.qxt"));
    EXPECT_EQ(qxtest::ReadFile(P("default.qxt")).find("secret"), std::string::npos);

    CQXDoc fresh;
    fresh.NewProject(true);
    EXPECT_TRUE(fresh.IsProjectOpen());
    // The default is 5, so 23 can only have come from the saved template.
    EXPECT_EQ(fresh.m_settings.connections, 23);
    EXPECT_EQ(fresh.m_settings.password, "");

    // A template that cannot be read: the message, and the defaults stay.
    SetOptTemplFile(P("gone.qxt"));
    CQXDoc other;
    other.NewProject(true);
    EXPECT_EQ(other.m_settings.connections, 5);
    // ui has gathered texts since the start of the test, so a count of one also shows that saving
    // and the first new project raised no message.
    ASSERT_EQ(ui.MessageBoxTexts().size(), 1u);
    EXPECT_EQ(ui.MessageBoxTexts()[0], "Cannot open the file '" + P("gone.qxt") + "'.");
}

// Every input the fuzz target keeps reads without harm.
TEST_F(Templ, FuzzCorpusReplays) {
    const fs::path corpus = fs::path(QX_SOURCE_DIR) / "fuzz/corpus/template_fuzz";
    int files = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(e.path().string());
        QXProjectSettings s = Defaults();
        // The result is left unchecked, since a corpus file may be good or bad. What counts is
        // that the record stays within its ranges either way.
        CQXTempl::Read(e.path().string(), s);
        EXPECT_GE(s.connections, 1);
        EXPECT_LE(s.connections, 100);
        EXPECT_GE(s.startUrlCount, 1);
        EXPECT_LE(s.startUrlCount, 100);
        QXProjectSettings again = Defaults();
        // What was accepted from odd input must also survive being written and read once more.
        CQXTempl::ReadText(CQXTempl::WriteText(s), again);
        EXPECT_EQ(again.connections, s.connections);
        ++files;
    }
    // With an empty folder the loop would check nothing and still pass. A missing folder makes
    // directory_iterator throw, which fails the test too.
    EXPECT_GT(files, 0);
}
