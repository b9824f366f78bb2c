/*
 * Covers where downloads go, what may be deleted there, and how addresses and paths are stored in
 * relative form. Folder tests work on real files in a temporary directory and inspect the disk
 * afterwards. The deletion tests put paths into the document tree and then check that nothing
 * outside the download folder is touched, whatever the tree or the settings claim. The stored
 * forms are checked in both directions, and relative paths also against a simple second
 * implementation on random input.
 */
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "model/DownloadFolder.h"
#include "model/StoredForms.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(PathMacros, DateAndTime) {
    // The macros are expected to show UTC here, because timegm below reads the fields as UTC;
    // another zone could shift the hour or even the date.
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm tm {};
    // Years count from 1900 and months from 0, so 126, 2 and 5 mean 5 March 2026, written as
    // month, day, year: 030526.
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    tm.tm_sec = 3;
    const std::time_t when = timegm(&tm);
    EXPECT_EQ(ExpandPathMacrosAt("/x/Run[%d]", when), "/x/Run030526");
    EXPECT_EQ(ExpandPathMacrosAt("[%t]-[%t][%d]", when), "09_07_03-09_07_03030526");
    tm.tm_year = 99;
    EXPECT_EQ(ExpandPathMacrosAt("[%d]", timegm(&tm)), "030599");
}

TEST(DownloadFolder, CurrentFolderAndCreation) {
    qxtest::TempDir dir;
    CQXDoc doc;
    doc.m_settings.downloadFolder = dir.str() + "/a/b/c/";
    EXPECT_TRUE(doc.GetDownloadFolder(true));
    EXPECT_EQ(doc.GetCurrentFolder(), dir.str() + "/a/b/c/");
    EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
    doc.m_settings.downloadFolder = dir.str() + "/d";
    EXPECT_TRUE(doc.GetDownloadFolder(false));
    // The missing final slash is added, so that file names can be appended directly.
    EXPECT_EQ(doc.GetCurrentFolder(), dir.str() + "/d/");
    // The last part is taken as a file name: e/f is created, g.htm is not.
    EXPECT_TRUE(CQXDoc::EnsureFileFolder(dir.str() + "/e/f/g.htm"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "e/f"));
    EXPECT_FALSE(CQXDoc::CreateDirectoryPath(""));
}

TEST(DownloadFolder, RelativeFolderBecomesAbsolute) {
    // Converted links are worked out from the current folder: a relative one
    // would end up inside them.
    qxtest::TempDir dir;
    // The working directory belongs to the whole process, so it is put back as soon as the result
    // has been read.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    CQXDoc doc;
    doc.m_settings.downloadFolder = "out";
    EXPECT_TRUE(doc.GetDownloadFolder(true));
    const std::string current = doc.GetCurrentFolder();
    fs::current_path(before);
    // The system reports the working directory with links resolved, and the temporary path may
    // contain some; canonical makes both sides comparable.
    EXPECT_EQ(current, fs::canonical(dir.path()).string() + "/out/");
    EXPECT_TRUE(fs::is_directory(dir.path() / "out"));
}

TEST(DownloadFolder, DeletesOnlyInsideTheDownloadFolder) {
    qxtest::TempDir dir;
    const std::string dl = dir.str() + "/dl/";
    qxtest::WriteFile(dir.path() / "dl/sub/a.htm", "a");
    // This file never enters the tree, so it must survive and keep its folder from being removed.
    qxtest::WriteFile(dir.path() / "dl/keep/b.htm", "b");
    qxtest::WriteFile(dir.path() / "outside.txt", "o");
    qxtest::WriteFile(dir.path() / "p.qxp", "p");
    // Nested empty folders go only if the inner one is removed before the outer one.
    fs::create_directories(dir.path() / "dl/empty/deeper");

    CQXDoc doc;
    doc.m_settings.downloadFolder = dl;
    doc.m_projectPath = dir.str() + "/p.qxp";
    CQXDocNode* root = doc.m_tree.CreateRoot("R");
    doc.m_tree.AddFileWithPath(root, true, dir.str() + "/dl/sub/a.htm");
    // As plain text this path begins with the download folder, but the ".." leads out of it. A
    // prefix comparison alone would delete the file.
    doc.m_tree.AddFileWithPath(root, true, dir.str() + "/dl/../outside.txt");
    EXPECT_FALSE(doc.IsInsideDownloadFolder(dir.str() + "/dl/../outside.txt"));

    doc.DeleteProjectFiles();
    EXPECT_FALSE(fs::exists(dir.path() / "p.qxp"));
    // Files go before folders, since dl/sub can be removed as empty only after a.htm is gone.
    doc.DeleteDownloadedFiles();
    doc.DeleteReportAndFolders();
    EXPECT_FALSE(fs::exists(dir.path() / "dl/sub"));
    EXPECT_FALSE(fs::exists(dir.path() / "dl/empty"));
    EXPECT_TRUE(fs::exists(dir.path() / "dl/keep/b.htm"));
    EXPECT_TRUE(fs::exists(dir.path() / "outside.txt"));
}

TEST(DownloadFolder, DeletingNeverFollowsLinksNorLeavesTheDownloads) {
    qxtest::TempDir dir;
    const std::string dl = dir.str() + "/dl";
    qxtest::WriteFile(dir.path() / "elsewhere/victim.html", "v");
    qxtest::WriteFile(dir.path() / "elsewhere/sub/x.html", "x");
    qxtest::WriteFile(dir.path() / "dl/own.html", "o");
    // One link stands for a folder and one for a file. Both targets lie outside the downloads, so
    // following either would delete foreign files.
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "dl/sym");
    fs::create_symlink(dir.path() / "elsewhere/victim.html", dir.path() / "dl/page.html");

    CQXDoc doc;
    doc.m_settings.downloadFolder = dl + "/";
    CQXDocNode* root = doc.m_tree.CreateRoot("R");
    // Three of these paths pass through a link; own.html is the one real file and the only one
    // that may disappear.
    for (const char* name : {"/dl/sym/victim.html", "/dl/sym/sub/x.html", "/dl/page.html", "/dl/own.html"})
        doc.m_tree.AddFileWithPath(root, true, dir.str() + name);
    doc.DeleteDownloadedFiles();
    EXPECT_EQ(qxtest::ReadFile(dir.path() / "elsewhere/victim.html"), "v");
    EXPECT_EQ(qxtest::ReadFile(dir.path() / "elsewhere/sub/x.html"), "x");
    // The links themselves stay as well, not just their targets.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dl/sym"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dl/page.html"));
    EXPECT_FALSE(fs::exists(dir.path() / "dl/own.html"));

    // A hostile project names "/" or the home folder as its download folder.
    const std::string home = dir.str() + "/home";
    qxtest::WriteFile(home + "/notes.txt", "n");
    fs::create_directories(home + "/empty");
    const char* savedHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string oldHome = savedHome ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // The list holds the root, the home folder with and without its slash, and a folder that
    // contains the home folder.
    for (const std::string& folder : {std::string("/"), home, home + "/", dir.str()}) {
        CQXDoc hostile;
        hostile.m_settings.downloadFolder = folder;
        // Both folder settings carry the bad value, so neither can supply a usable one in place of
        // the other.
        hostile.m_settings.effectiveFolder = folder;
        CQXDocNode* r = hostile.m_tree.CreateRoot("R");
        hostile.m_tree.AddFileWithPath(r, true, home + "/notes.txt");
        hostile.DeleteDownloadedFiles();
        hostile.DeleteReportAndFolders();
        EXPECT_EQ(qxtest::ReadFile(home + "/notes.txt"), "n") << folder;
        EXPECT_TRUE(fs::is_directory(home + "/empty")) << folder;
    }
    EXPECT_FALSE(CQXDoc::IsDeletableFolder("/"));
    EXPECT_FALSE(CQXDoc::IsDeletableFolder("/tmp"));
    EXPECT_FALSE(CQXDoc::IsDeletableFolder("relative/dl"));
    // An ordinary folder beside the home folder remains deletable, which shows that the check does
    // not simply refuse everything.
    EXPECT_TRUE(CQXDoc::IsDeletableFolder(dl));
    // A variable that was unset must be removed again, since an empty HOME is not the same as
    // none.
    if (savedHome) ::setenv("HOME", oldHome.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST(StoredForms, UrlsAndPaths) {
    struct Case { const char* url; const char* base; const char* stored; };
    const Case cases[] = {
        {"http://h.com/d/a.htm", "http://h.com/d/", "a.htm"},
        {"http://h.com/d/e/a.htm", "http://h.com/d/", "e/a.htm"},
        {"http://h.com/x/a.htm", "http://h.com/d/e/", "../../x/a.htm"},
        {"http://h.com/d/", "http://h.com/d/", ""},
        {"http://h.com/d/v1.2/a", "http://h.com/d/", "./v1.2/a"},
        {"http://other.com/a.htm", "http://h.com/d/", "http://other.com/a.htm"},
        {"http://h.com/d/../a.htm", "http://h.com/d/", "http://h.com/d/../a.htm"},
        {"http://h.com/D/a.htm", "http://h.com/d/", "../D/a.htm"},
        {"http://h.com/d/E/a.htm", "http://h.com/d/e/", "../E/a.htm"},
        {"http://h.com/Dx/a.htm", "http://h.com/dx/y/", "../../Dx/a.htm"},
        {"http://www.h.com/d/a.htm", "http://h.com/d/", "http://www.h.com/d/a.htm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeStoredUrl(c.url, c.base), c.stored) << c.url;
        // Resolving must give back the exact URL, or a saved project would point elsewhere after
        // loading.
        EXPECT_EQ(ResolveStoredUrl(c.stored, c.base), c.url) << c.url;
    }
    // Surplus "../" steps stop at the server root and never eat into the host name.
    EXPECT_EQ(ResolveStoredUrl("../../../../x", "http://h.com/d/"), "http://h.com/x");
    // Forms of older files and of other writers.
    EXPECT_EQ(ResolveStoredUrl("./", "http://h.com/d/"), "http://h.com/d/");
    // A leading slash is dropped and the rest joined to the base folder, unlike ordinary URL
    // resolution, which would start at the server root.
    EXPECT_EQ(ResolveStoredUrl("/a.htm", "http://h.com/d/"), "http://h.com/d/a.htm");
    // The leading backslash is dropped in the same way, but the one inside the path stays.
    EXPECT_EQ(ResolveStoredUrl("\\e\\a.htm", "http://h.com/d/"), "http://h.com/d/e\\a.htm");
    // A folder named with or without its '/'; a name that only begins like the folder.
    const struct {
        const char* path;
        const char* folder;
        const char* relative;
    } relatives[] = {
        {"/p/dl/a.htm", "/p/proj/", "../dl/a.htm"},    {"/p/dl/a.htm", "/p/proj", "../dl/a.htm"},
        {"/p/dl/a.htm", "/p/dl", "a.htm"},             {"/p/dl/a.htm", "/p/dl/", "a.htm"},
        {"/p/dl", "/p/dl", "../dl"},                   {"/p/dl/", "/p/dl", ""},
        {"/p/dlx/a.htm", "/p/dl", "../dlx/a.htm"},     {"/p/d/a.htm", "/p/dl/x/y", "../../../d/a.htm"},
        {"/a.htm", "/", "a.htm"},                      {"/p/dl/sub/a.htm", "/p/dl", "sub/a.htm"},
        {"/p", "/p/q/r/", "../../../p"},               {"/p/../a.htm", "/p", "/p/../a.htm"},
    };
    // "/p/dl" without a slash names an entry of /p and gives "../dl", while "/p/dl/" is the folder
    // itself and gives an empty result. A path containing ".." comes back unchanged.
    for (const auto& c : relatives)
        EXPECT_EQ(MakeRelativePath(c.path, c.folder), c.relative) << c.path << " from " << c.folder;
    // Paths that share long stretches with the folder, against a plain
    // character-by-character walk of both.
    auto walked = [](std::string_view path, std::string folder) {
        if (folder.back() != '/') folder += '/';
        size_t common = 0;
        for (size_t i = 0; i < path.size() && i < folder.size() && path[i] == folder[i]; ++i)
            if (path[i] == '/') common = i + 1;
        std::string out;
        for (size_t i = common; i < folder.size(); ++i)
            if (folder[i] == '/') out += "../";
        return out + std::string(path.substr(common));
    };
    // The fixed seed keeps the sequence repeatable, so a failure can be reproduced.
    std::srand(7);
    auto randomPath = [] {
        std::string p = "/";
        // Drawing from three characters, one of them the slash, makes empty names and near-equal
        // folders frequent.
        for (int n = std::rand() % 40; n > 0; --n) p += "/ab"[std::rand() % 3];
        return p;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string path = randomPath();
        // The folder starts with at least one character of the path, so the two share a beginning
        // of varying length and the folder is never empty, as walked requires.
        const std::string folder = path.substr(0, 1 + std::rand() % path.size()) + randomPath().substr(1);
        // ASSERT ends the loop at the first mismatch instead of printing thousands.
        ASSERT_EQ(MakeRelativePath(path, folder), walked(path, folder)) << path << " from " << folder;
    }
    EXPECT_EQ(MakeAbsolutePath("../dl/a.htm", "/p/proj/"), "/p/dl/a.htm");
    // Steps above the root are ignored, as with URLs.
    EXPECT_EQ(MakeAbsolutePath("../../../../etc/x", "/p/"), "/etc/x");
}

}  // namespace
