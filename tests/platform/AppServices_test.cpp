/*
 * Checks the program-wide services: options, interface strings, temporary names, file helpers,
 * command line flags and standard folders. Much of this state is shared by the whole process, so
 * the tests set it through a scoped object or put it back by hand before they end. The option
 * tests nest such scopes, the string tests layer overrides over built-in texts, and the folder
 * test redirects the environment to a temporary home directory.
 */
#include "platform/AppServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(AppServices, OptionDefaultsAndInstall)
{
    const QXProgramOptions defaults;
    QXScopedProgramOptions scoped(defaults);
    EXPECT_FALSE(GetOptUseProxy());
    EXPECT_TRUE(GetOptRedirect());
    EXPECT_FALSE(GetOptUseCache());
    EXPECT_EQ(GetOptConnType(), 2);
    EXPECT_EQ(GetOptAutoSave(), 1);
    EXPECT_EQ(GetOptBackupProject(), 1);
    EXPECT_EQ(GetOptWizards(), 1);
    EXPECT_EQ(GetOptReaderDriveLetter(), '\0');
    EXPECT_EQ(GetBrowserId(), -1);

    QXProgramOptions o;
    o.ProxyAddress = "proxy.local";
    o.ProxyPort = 3128;
    o.ReaderDrive = "F:";
    o.LastFilesDir = "/srv/dl";
    {
        // Replaces the installed options for this block only. At its end the outer defaults are in
        // force again, as the checks after the block show.
        QXScopedProgramOptions inner(o);
        std::string proxy;
        BuildProxyString(proxy);
        EXPECT_EQ(proxy, "proxy.local:3128");
        EXPECT_EQ(GetOptReaderDriveLetter(), 'F');
        EXPECT_EQ(GetOptLastFilesDir(), "/srv/dl");
        SetOptAutoSave(0);
        EXPECT_EQ(GetOptAutoSave(), 0);

        o.FtpProxyAddress = "ftp.proxy";
        o.FtpProxyPort = 2121;
        // Installs the changed set within the same scope; the FTP proxy is now appended to the
        // plain host:port form.
        InstallProgramOptions(o);
        BuildProxyString(proxy);
        EXPECT_EQ(proxy, "proxy.local:3128 ftp=ftp://ftp.proxy:2121");
    }
    // Both the installed folder and the value set through SetOptAutoSave() are undone.
    EXPECT_EQ(GetOptLastFilesDir(), "");
    EXPECT_EQ(GetOptAutoSave(), 1);
}

TEST(AppServices, WizardBitsClearOnlyWhenAllSet)
{
    QXScopedProgramOptions scoped(QXProgramOptions{});
    // The default is 1, so adding 4 gives 5. Clearing 6 needs both 2 and 4 to be set; 5 has only
    // the 4, so nothing changes. Clearing 5 finds both its bits and leaves 0.
    SetOptWizardsBits(4, true);
    EXPECT_EQ(GetOptWizards(), 5);
    SetOptWizardsBits(6, false); // bit 2 not set: unchanged
    EXPECT_EQ(GetOptWizards(), 5);
    SetOptWizardsBits(5, false);
    EXPECT_EQ(GetOptWizards(), 0);
}

TEST(AppServices, BuiltInUiStringIdsAreUnique)
{
    // Compares the list itself rather than its size, so a failure prints the ids concerned.
    EXPECT_EQ(QxBuiltInUiStringDuplicateIds(), std::vector<int>{});
}

TEST(AppServices, UiStringsWithLanguageOverride)
{
    // A previous text shows that the output is overwritten on success and emptied on failure.
    std::string text = "stale";
    EXPECT_TRUE(LoadUiString(55494, text));
    EXPECT_EQ(text, "unknown");
    EXPECT_FALSE(LoadUiString(-12345, text));
    EXPECT_EQ(text, "");

    RegisterUiStrings({{-777, "Registered"}});
    // The first registration of an id wins; a later one does not replace it.
    RegisterUiStrings({{-777, "Ignored"}});
    EXPECT_EQ(LoadUiString(-777), "Registered");

    // Language strings take precedence over both built-in and registered texts until they are
    // cleared.
    InstallLanguageString(55494, "unbekannt");
    InstallLanguageString(-777, "Sprache");
    EXPECT_EQ(LoadUiString(55494), "unbekannt");
    EXPECT_EQ(LoadUiString(-777), "Sprache");
    ClearLanguageStrings();
    EXPECT_EQ(LoadUiString(55494), "unknown");
}

TEST(AppServices, TempNamesArePrivateAndUnique)
{
    std::string folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask removes the file type bits; what is left must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::set<std::string> names;
    std::vector<std::thread> threads;
    std::mutex lock;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::string name;
                // A fatal assertion leaves only this lambda, so the other threads go on and the
                // join below still happens.
                ASSERT_TRUE(MakeTempFileName(name));
                std::lock_guard<std::mutex> g(lock);
                names.insert(name);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Four threads with 50 names each. The set drops duplicates, so any name given out twice makes
    // the count smaller.
    EXPECT_EQ(names.size(), 200u);
    for (const auto& n : names) {
        EXPECT_EQ(n.rfind(folder + "qx", 0), 0u) << n;
        EXPECT_FALSE(fs::exists(n)) << n; // reserved file deleted again
    }

    std::string svg;
    ASSERT_TRUE(MakeTempFileNameExt(svg, "svg"));
    EXPECT_EQ(fs::path(svg).extension(), ".svg");
    EXPECT_EQ(fs::path(svg).parent_path().string() + "/", folder);
    std::string odd;
    // The extension contains path steps, which must not lead the name out of the private folder.
    ASSERT_TRUE(MakeTempFileNameExt(odd, "../../x"));
    EXPECT_EQ(fs::path(odd).parent_path().string() + "/", folder);
}

TEST(AppServices, FileHelpers)
{
    qxtest::TempDir dir;
    const std::string file = dir.str() + "/a.bin";
    qxtest::WriteFile(file, std::string(1234, 'x'));
    EXPECT_TRUE(FileExists(file));
    // A directory does not count as an existing file.
    EXPECT_FALSE(FileExists(dir.str()));
    EXPECT_FALSE(FileExists(dir.str() + "/missing"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(GetFileLengthByName(file), 1234u);
    EXPECT_EQ(GetFileLengthByName(dir.str() + "/missing"), 0u);

    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Moves away from the start first, so that the check below can tell a restored position from a
    // rewound one.
    std::fseek(f, 100, SEEK_SET);
    EXPECT_EQ(GetStreamLength(f), 1234u);
    EXPECT_EQ(std::ftell(f), 100); // position restored
    std::fclose(f);
    EXPECT_EQ(GetStreamLength(nullptr), 0u);
}

TEST(AppServices, CommandLineAndScheduledRun)
{
    QXCommandLineFlags flags;
    flags.download = true;
    flags.convert = true;
    SetCommandLineFlags(flags);
    EXPECT_TRUE(GetCmdLineDownload());
    EXPECT_TRUE(GetCmdLineConvert());
    EXPECT_FALSE(GetCmdLineExit());
    EXPECT_FALSE(HasCmdLineProject());
    flags.project = "/p/site.qxp";
    SetCommandLineFlags(flags);
    EXPECT_TRUE(HasCmdLineProject());
    // The flags are global; without the reset they would still be set for tests that run later in
    // the same process.
    SetCommandLineFlags(QXCommandLineFlags{});

    SetScheduledRun(true);
    EXPECT_TRUE(IsScheduledRun());
    SetScheduledRun(false);
    EXPECT_FALSE(IsScheduledRun());
}

TEST(AppServices, Folders)
{
    std::string prog = GetProgramDir();
    ASSERT_FALSE(prog.empty());
    EXPECT_EQ(prog.back(), '/');
    SetProgramDir("/opt/qx");
    EXPECT_EQ(GetProgramDir(), "/opt/qx/");
    // An empty path does not become the folder but brings back the one found at the start.
    SetProgramDir("");
    EXPECT_EQ(GetProgramDir(), prog);

    qxtest::TempDir home;
    const char* oldHome = std::getenv("HOME");
    const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
    // Copies the values, because the pointers from getenv may become invalid once setenv changes
    // the variables.
    std::string savedHome = oldHome ? oldHome : "";
    std::string savedCfg = oldCfg ? oldCfg : "";
    setenv("HOME", home.str().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.str() + "/cfg").c_str(), 1);
    // Unset so that the folder has to come from user-dirs.dirs, or from the default "Documents"
    // while that file does not exist.
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(GetDefaultDownloadFolder(), home.str() + "/Documents/My Downloads/");
    qxtest::WriteFile(home.path() / "cfg" / "user-dirs.dirs",
                      "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The quoted value is read from the file and $HOME in it is replaced by the temporary home.
    EXPECT_EQ(GetDefaultDownloadFolder(), home.str() + "/Dokumente/My Downloads/");
    // A variable that was not set before is removed again rather than left as an empty string.
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    if (oldCfg) setenv("XDG_CONFIG_HOME", savedCfg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(GetCurrentDoc(), nullptr);
}
