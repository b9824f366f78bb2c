/*
 * Checks how program settings travel between option structs and two INI profiles, and how a
 * command line is turned into flags and a project path. Most tests fill a profile, pass it to a
 * load function and compare the result with literal values, or save a struct and read it back.
 * Passwords go into a second profile for secrets, so the option functions take both profiles and a
 * test has to look at both. The command line tests touch no profile: they give text or arguments
 * plus a base folder and compare the resulting flags.
 */
#include "platform/CommandLine.h"
#include "platform/ProgramProfile.h"
#include "platform/QXIniProfile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

namespace {

// Goes through ToText and Parse into fresh profiles, so a value that lived only in memory would be
// lost here. The caller's two profiles stay filled and can be inspected afterwards. When they are
// passed in again, the save has to deal with what the previous call left in them.
QXProgramOptions RoundTrip(const QXProgramOptions& in, QXIniProfile& ini, QXIniProfile& secrets)
{
    SaveProgramOptions(ini, secrets, in);
    QXIniProfile ini2, sec2;
    ini2.Parse(ini.ToText());
    sec2.Parse(secrets.ToText());
    QXProgramOptions out;
    LoadProgramOptions(ini2, sec2, out);
    return out;
}

} // namespace

TEST(IniProfile, ReadsGarbageAndWrongTypesAsDefaults)
{
    QXIniProfile ini;
    // The section opens as [Options] and again as [options], and both count as one. The unclosed
    // [broken line does not end the section: LastDir after it is still found under Options.
    ini.Parse("junk line\nkey=before any section\n[Options]\r\nProxyPort=abc\r\n"
              "FtpProxyPort= 2121 \nAutoSaveValue=99999999999\n=novalue\n[broken\n"
              "  LastDir = /home/x \n[options]\nRedirect=0\nRedirect=1\n\x01\x02\xff=\xfe\n");
    EXPECT_EQ(ini.GetInt("Options", "ProxyPort", 80), 80);
    // Blanks around a number do not matter: " 2121 " reads as 2121. As a string a value keeps its
    // blanks, while those around the key are dropped, as LastDir shows.
    EXPECT_EQ(ini.GetInt("Options", "FtpProxyPort", 21), 2121);
    EXPECT_EQ(ini.GetInt("Options", "AutoSaveValue", 5), 5);      // out of int range
    EXPECT_EQ(ini.GetString("OPTIONS", "lastdir", ""), " /home/x ");
    EXPECT_EQ(ini.GetInt("Options", "Redirect", 7), 1);             // the last one wins
    EXPECT_FALSE(ini.HasKey("Options", "key"));
}

TEST(IniProfile, ValuesWithLineBreaksSurviveAndSaveIsAtomicAndPrivate)
{
    TempDir dir;
    std::string path = dir.str() + "/sub/profile.ini";
    QXIniProfile ini;
    // Holds a real line break and also a backslash followed by the letter n. An escape that did
    // not treat the backslash itself would turn the second into the first on reading.
    ini.SetString("S", "Text", "a\nb\\n\r=[x]");
    ini.SetInt("S", "N", -42);
    std::string error;
    // The folder "sub" does not exist yet, so Save has to create it.
    ASSERT_TRUE(ini.Save(path, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QXIniProfile back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetString("S", "Text", ""), "a\nb\\n\r=[x]");
    EXPECT_EQ(back.GetInt("S", "N", 0), -42);
    // No temporary file is left beside it.
    EXPECT_EQ(ReadFile(path), back.ToText());
    // A save into a folder that cannot be written fails and keeps the old file.
    ::chmod((dir.str() + "/sub").c_str(), 0500);
    ini.SetInt("S", "N", 1);
    // Mode 0500 forbids new names in the folder, although profile.ini itself stays writable for
    // its owner. The result is kept until the mode is 0700 again, so the folder can be cleaned up
    // whatever the checks say.
    bool saved = ini.Save(path, &error);
    ::chmod((dir.str() + "/sub").c_str(), 0700);
    // Root is not held back by permission bits, so for root the outcome is left open.
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.empty());
    }
    QXIniProfile missing;
    // A missing file counts as an empty profile and loads with success.
    EXPECT_TRUE(missing.Load(dir.str() + "/none.ini"));
    EXPECT_FALSE(missing.Load(dir.str()));   // a folder is no profile
}

TEST(ProgramProfile, EmptyProfileGivesTheDefaults)
{
    QXIniProfile ini, secrets;
    QXProgramOptions o;
    LoadProgramOptions(ini, secrets, o);
    // The struct's own initial values and the defaults used on loading must agree. The literals
    // below pin them as well, so changing both places together still fails.
    EXPECT_EQ(o, QXProgramOptions{});
    EXPECT_EQ(o.FirstRun, 1);
    EXPECT_EQ(o.ProxyPort, 80);
    EXPECT_EQ(o.FtpProxyPort, 21);
    EXPECT_EQ(o.AutoSaveValue, 5);
    EXPECT_EQ(o.FontName, "Ms Sans Serif");
    EXPECT_EQ(o.FontHeight, -10);
    EXPECT_EQ(o.FontWeight, 400);
    EXPECT_EQ(o.ConnType, 2);
    EXPECT_EQ(o.SkinType, 5);
    EXPECT_EQ(o.SkinStyle, 2);
    EXPECT_EQ(o.CheckInterval, 1);
    EXPECT_EQ(o.CopyPrTo, 3);
    EXPECT_EQ(o.HandlePopup, 1);
    EXPECT_EQ(o.BrowserID, -1);
}

TEST(ProgramProfile, EveryOptionRoundTripsAndPasswordsStayOutOfTheProfile)
{
    QXProgramOptions in;
    // Options whose defaults are pinned above get other values here, such as ProxyPort 3128
    // against 80, so one lost on the way would fail the comparison. Options not set here,
    // SkinStyle for one, are compared only at their defaults; a new option needs its own value
    // here to be covered.
    in.FirstRun = 0; in.UseProxy = 1; in.ProxyAddress = "proxy.local"; in.ProxyPort = 3128;
    in.FtpProxyAddress = "ftp.proxy"; in.FtpProxyPort = 2121; in.ProxyUserID = "me";
    in.ProxyPassword = "pr0xy secret"; in.RasUserPsw = "dial\npw"; in.AutoSaveValue = 9;
    in.FontName = "DejaVu Sans"; in.FontHeight = -13; in.FontWeight = 700; in.FontScript = 204;
    in.HideWarnings = 3; in.Wizards = 0; in.RemURL = 0; in.UseLngFile = 1; in.LngFile = "de.qlg";
    in.TemplFile = "/t/x.qxt"; in.ConnType = 1; in.RasEntry = "isp"; in.AutoShutdown = 1;
    in.SkinType = 0; in.SkinFile = "blue.qsk"; in.LastDir = "/home/u/p"; in.CheckInterval = 2;
    in.MaximizedBrowser = 1; in.StorageName = "card"; in.ReaderDrive = "E"; in.HandlePopup = 2;
    in.BlockJsErrors = 0; in.CmhCompilerPath = "/usr/bin/chmcmd"; in.BrowserID = 3;
    in.VersionUpdated = ParseVersionDate("03/07/2021");
    // ParseVersionDate gives 0 for text it cannot read, and 0 would make the later comparison of
    // this field prove nothing.
    ASSERT_NE(in.VersionUpdated, 0);
    QXIniProfile ini, secrets;
    QXProgramOptions out = RoundTrip(in, ini, secrets);
    EXPECT_EQ(out, in);
    std::string text = ini.ToText();
    EXPECT_EQ(text.find("pr0xy"), std::string::npos);
    EXPECT_EQ(text.find("ProxyPassword"), std::string::npos);
    EXPECT_EQ(text.find("RasUserPsw"), std::string::npos);
    EXPECT_NE(text.find("VersionUpdated=03/07/2021"), std::string::npos);
    EXPECT_EQ(secrets.GetString("Options", "ProxyPassword", ""), "pr0xy secret");
    // Flags are written as 0 or 1; an empty password stays empty.
    in.UseCache = 5;
    // The secrets profile still holds the password of the first round trip. Saving an empty one
    // has to displace it, or the old password would come back.
    in.ProxyPassword.clear();
    out = RoundTrip(in, ini, secrets);
    EXPECT_EQ(out.UseCache, 1);
    EXPECT_EQ(out.ProxyPassword, "");
}

TEST(ProgramProfile, ClampsAndOlderForms)
{
    QXIniProfile ini, secrets;
    std::string scrambled = "old pass";
    // Scrambles in place and returns false for empty text. The scrambled password is put in the
    // ordinary profile, the older form, which loading must still understand while the secrets are
    // empty.
    ASSERT_TRUE(ScramblePasswordText(scrambled));
    EXPECT_NE(scrambled, "old pass");
    ini.SetString("Options", "ProxyPassword", scrambled);
    ini.SetInt("Options", "AutoSaveValue", -3);
    // Read month first, 13 is no month, so the date loads as 0.
    ini.SetString("Options", "VersionUpdated", "13/01/2020");
    ini.SetString("Options", "FontName", std::string(40, 'F'));
    QXProgramOptions o;
    LoadProgramOptions(ini, secrets, o);
    EXPECT_EQ(o.ProxyPassword, "old pass");
    // A value that is too low goes to the nearest allowed one, 1, and not to the default of 5.
    EXPECT_EQ(o.AutoSaveValue, 1);
    EXPECT_EQ(o.VersionUpdated, 0);
    EXPECT_EQ(o.FontName.size(), 31u);
    // The next save moves the password into the secrets file.
    SaveProgramOptions(ini, secrets, o);
    EXPECT_FALSE(ini.HasKey("Options", "ProxyPassword"));
    EXPECT_EQ(secrets.GetString("Options", "ProxyPassword", ""), "old pass");

    // Scrambling is its own inverse for all 256 byte values, so one function serves both
    // directions.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ScrambleByte(ScrambleByte(static_cast<unsigned char>(b))), b);
    std::string empty;
    EXPECT_FALSE(ScramblePasswordText(empty));
    EXPECT_EQ(FormatVersionDate(-1), "");
    EXPECT_EQ(ParseVersionDate("garbage"), 0);
}

TEST(ProgramProfile, DesktopDefaultsAndClamps)
{
    QXIniProfile ini;
    QXScreenMetrics small{1024, 768, 36, 30};
    QXDesktopPlacement d = LoadDesktopPlacement(ini, small);
    EXPECT_EQ(d.showState, 3);
    // With nothing stored, a sixth of the screen is left free on each side: 1024 / 6 rounds to 171
    // and 1024 - 171 = 853; 768 / 6 = 128 and 768 - 128 = 640.
    EXPECT_EQ(d.left, 171);
    EXPECT_EQ(d.top, 128);
    EXPECT_EQ(d.right, 853);
    EXPECT_EQ(d.bottom, 640);
    QXScreenMetrics wide{1920, 1080, 36, 30};
    EXPECT_EQ(LoadDesktopPlacement(ini, wide).showState, 1);
    ini.SetInt("Desktop", "Left", 5000);
    ini.SetInt("Desktop", "Right", 5600);
    ini.SetInt("Desktop", "Top", -50);
    d = LoadDesktopPlacement(ini, wide);
    // Left is pulled back to 1920 - 72 = 1848, twice the third metric from the right edge. Right
    // is not cut to the screen width, and a negative Top becomes 0.
    EXPECT_EQ(d.left, 1920 - 2 * 36);
    EXPECT_EQ(d.right, 5600);
    EXPECT_EQ(d.top, 0);
    QXIniProfile out;
    SaveDesktopPlacement(out, d);
    EXPECT_EQ(LoadDesktopPlacement(out, wide), d);
}

TEST(ProgramProfile, RecentEntryLists)
{
    std::vector<std::string> list = {"example.com", "b"};
    // Matching ignores case. The new spelling replaces the old one at the front, so the list keeps
    // its length of 2.
    AddMruEntry(list, "Example.com");
    EXPECT_EQ(list, (std::vector<std::string>{"Example.com", "b"}));
    for (int i = 0; i < 12; ++i)
        AddMruEntry(list, "u" + std::to_string(i));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "u11");

    QXMruLists lists;
    lists.find = {"x", "y", "z"};
    lists.recentFiles = {"/p/a.qxp"};
    QXIniProfile ini;
    // Stands for a slot left by a longer list. Saving three entries must blank it, and the "?"
    // defaults below show that the blank slots are really written.
    ini.SetString("ExOptions", "Find05", "stale");
    SaveMruLists(ini, lists);
    EXPECT_EQ(ini.GetInt("ExOptions", "FindQuant", 0), 3);
    EXPECT_EQ(ini.GetString("ExOptions", "Find03", "?"), "z");
    EXPECT_EQ(ini.GetString("ExOptions", "Find05", "?"), "");
    EXPECT_EQ(ini.GetString("ExOptions", "Find10", "?"), "");
    QXMruLists back;
    LoadMruLists(ini, back);
    EXPECT_EQ(back, lists);
    // A count larger than the list reads at most 10 entries.
    ini.SetInt("ExOptions", "URLQuant", 500);
    LoadMruLists(ini, back);
    // The url list was saved without entries, yet ten come back: loading goes by the count up to
    // its limit and does not skip slots without text.
    EXPECT_EQ(back.url.size(), 10u);
}

TEST(CommandLine, SwitchesAndProjectFile)
{
    // The field named is the expected return value, true when a project file was given. The five
    // flags stand for download, exit, disconnect, shutdown and convert, in that order.
    struct Case {
        const char* text;
        bool named;
        const char* project;
        bool d, e, disc, shut, conv;
    };
    // A switch must match as a whole word, in either case and without quotes; "-Dx" and a quoted
    // "-D" are file names. The first name wins, and an open quote runs to the end of the text,
    // taking the -D with it.
    const Case cases[] = {
        {"", false, "", 0, 0, 0, 0, 0},
        {"-D -E", false, "", 1, 1, 0, 0, 0},
        {"-d -e -disc -shut -conv a.qxp", true, "/prog/bin/a.qxp", 1, 1, 1, 1, 1},
        {"-Dx", true, "/prog/bin/-Dx", 0, 0, 0, 0, 0},
        {"\"-D\" -E", true, "/prog/bin/-D", 0, 1, 0, 0, 0},
        {"first.qxp second.qxp -CONV", true, "/prog/bin/first.qxp", 0, 0, 0, 0, 1},
        {"\"my site.qxp\"  -D", true, "/prog/bin/my site.qxp", 1, 0, 0, 0, 0},
        {"../Sites/a.qxp", true, "/prog/Sites/a.qxp", 0, 0, 0, 0, 0},
        {"/abs/p.qxp", true, "/abs/p.qxp", 0, 0, 0, 0, 0},
        {"\"unterminated name -D", true, "/prog/bin/unterminated name -D", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QXCommandLineResult r;
        EXPECT_EQ(ParseCommandLineText(c.text, "/prog/bin/", r), c.named);
        EXPECT_EQ(r.flags.project, c.project);
        EXPECT_EQ(r.flags.download, c.d);
        EXPECT_EQ(r.flags.exit, c.e);
        EXPECT_EQ(r.flags.disconnect, c.disc);
        EXPECT_EQ(r.flags.shutdown, c.shut);
        EXPECT_EQ(r.flags.convert, c.conv);
    }
    // Program arguments: one with a blank is a file name, never a switch.
    QXCommandLineResult r;
    // The base folder has no trailing slash here, unlike in the loop above; both forms must join
    // correctly.
    EXPECT_TRUE(ParseCommandLineArgs({"-X", "-D", "b.qxp"}, "/base", r));
    EXPECT_EQ(r.flags.project, "/base/-X");
    EXPECT_TRUE(r.flags.download);
    ASSERT_EQ(r.notes.size(), 2u);   // the odd switch and the ignored second name
    EXPECT_EQ(ResolveRelativePath("", "a"), "a");
    // The dots are folded in the text alone: the test creates no folder /p/x.
    EXPECT_EQ(ResolveRelativePath("/p", "./x/../y.qxp"), "/p/y.qxp");
}
