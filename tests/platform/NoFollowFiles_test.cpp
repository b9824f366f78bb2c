#include "platform/NoFollowFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

// Each case runs with the one-call lookup and with the folder-by-folder walk.
class NoFollowFilesLookup : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { NoFollowFiles::UseOneCallLookup(GetParam()); }
    void TearDown() override { NoFollowFiles::UseOneCallLookup(true); }
};
INSTANTIATE_TEST_SUITE_P(NoFollowFiles, NoFollowFilesLookup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OneCall" : "Walk"; });

TEST_P(NoFollowFilesLookup, NeverThroughALinkBelowTheRoot) {
    qxtest::TempDir dir;
    const std::string root = dir.str() + "/root", away = dir.str() + "/away";
    fs::create_directories(root + "/real");
    qxtest::WriteFile(away + "/victim", "V");
    fs::create_directory_symlink(away, root + "/sym");
    fs::create_symlink(away + "/victim", root + "/file");

    struct Case { const char* path; bool opens; };
    const Case cases[] = {
        {"/real/new", true},
        {"/sym/victim", false},
        {"/sym/new", false},
        {"/file", false},
        {"/real/../sym/new", false},
    };
    for (const Case& c : cases) {
        const int fd = NoFollowFiles::Open(root, root + c.path, O_WRONLY | O_CREAT | O_TRUNC);
        EXPECT_EQ(fd >= 0, c.opens) << c.path;
        if (fd < 0 && std::string(c.path).find("..") == std::string::npos) EXPECT_EQ(errno, ELOOP) << c.path;
        if (fd >= 0) ::close(fd);
    }
    EXPECT_FALSE(NoFollowFiles::MakeFolders(root, root + "/sym/deeper"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(NoFollowFiles::MakeFileFolders(root, root + "/sym/a/b.html"));
    EXPECT_FALSE(NoFollowFiles::RemoveFile(root, root + "/sym/victim"));
    EXPECT_FALSE(NoFollowFiles::Rename(root, root + "/real/new", root + "/sym/moved"));
    EXPECT_EQ(qxtest::ReadFile(away + "/victim"), "V");
    EXPECT_FALSE(fs::exists(away + "/new"));
    EXPECT_FALSE(fs::exists(away + "/deeper"));
    EXPECT_FALSE(fs::exists(away + "/a"));

    // The root itself may be a link, and folders below it are made.
    fs::create_directory_symlink(root, dir.str() + "/linked");
    const std::string linked = dir.str() + "/linked";
    ASSERT_TRUE(NoFollowFiles::MakeFileFolders(linked, linked + "/x/y/z.html"));
    const int fd = NoFollowFiles::Open(linked, linked + "/x/y/z.html", O_WRONLY | O_CREAT);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(fs::exists(root + "/x/y/z.html"));
    EXPECT_TRUE(NoFollowFiles::Rename(linked, linked + "/x/y/z.html", linked + "/x/z.html"));
    EXPECT_TRUE(NoFollowFiles::RemoveFile(linked, linked + "/x/z.html"));
    EXPECT_TRUE(NoFollowFiles::RemoveFolder(linked, linked + "/x/y"));
    EXPECT_FALSE(NoFollowFiles::RemoveFolder(linked, linked));  // never the root
    // A link is removed as itself.
    EXPECT_TRUE(NoFollowFiles::RemoveFile(root, root + "/file"));
    EXPECT_EQ(qxtest::ReadFile(away + "/victim"), "V");
}

// A whole file is written in full before it takes its name (a new file
// linked in by its descriptor or its /proc name, an existing one replaced by
// a rename; where the file system has no unnamed files always the rename):
// bytes, mode and time as asked, never through a link, nothing left over.
TEST_P(NoFollowFilesLookup, WritesAWholeFileBeforeItTakesItsName) {
    for (const char* way : {"unnamed", "unnamed by /proc name", "renamed"}) {
        SCOPED_TRACE(way);
        const bool unnamed = way[0] == 'u';
        NoFollowFiles::UseUnnamedFiles(unnamed);
        NoFollowFiles::UseDescriptorLinks(std::string_view(way) == "unnamed");
        qxtest::TempDir dir;
        const std::string root = dir.str() + "/root", away = dir.str() + "/away";
        fs::create_directories(root + "/sub");
        fs::create_directories(away);
        fs::create_directory_symlink(away, root + "/sym");
        const std::string bytes("page\0with a NUL", 15);

        const std::string path = root + "/sub/p.html";
        ASSERT_TRUE(NoFollowFiles::WriteWhole(root, path, bytes, nullptr, 1500000000));
        EXPECT_TRUE(qxtest::ReadFile(path) == bytes);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1500000000);
        const mode_t made = st.st_mode & 07777;
        const ino_t first = st.st_ino;

        // Over an existing file: a new file with the mode given.
        const mode_t mode = 0600;
        ASSERT_TRUE(NoFollowFiles::WriteWhole(root, path, "new", &mode, -1));
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(qxtest::ReadFile(path), "new");
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_NE(st.st_ino, first);
        EXPECT_GT(st.st_mtime, 1500000000);
        // One nobody said was there is replaced as well, with a new file's mode.
        ASSERT_TRUE(NoFollowFiles::WriteWhole(root, path, "newer", nullptr, 1500000000));
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(qxtest::ReadFile(path), "newer");
        EXPECT_EQ(st.st_mode & 07777, made);
        EXPECT_EQ(st.st_mtime, 1500000000);

        EXPECT_FALSE(NoFollowFiles::WriteWhole(root, root + "/sym/p.html", "x", nullptr, -1));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_FALSE(fs::exists(away + "/p.html"));
        // A link under the name is replaced, never written through.
        fs::create_symlink(away + "/target", root + "/sub/link.html");
        EXPECT_TRUE(NoFollowFiles::WriteWhole(root, root + "/sub/link.html", "x", nullptr, -1));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "/sub/link.html")));
        EXPECT_FALSE(fs::exists(away + "/target"));
        fs::remove(root + "/sub/link.html");
        // A folder in the way: the rename fails and the temporary file goes.
        fs::create_directories(root + "/sub/dir.html/inner");
        EXPECT_FALSE(NoFollowFiles::WriteWhole(root, root + "/sub/dir.html", "x", nullptr, -1));
        EXPECT_FALSE(NoFollowFiles::WriteWhole(root, root + "/missing/p.html", "x", nullptr, -1));
        EXPECT_EQ(errno, ENOENT);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root + "/sub")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"dir.html", "p.html"}));
    }
    NoFollowFiles::UseUnnamedFiles(true);
    NoFollowFiles::UseDescriptorLinks(true);
}

// A folder made a moment ago is not made again; a file written into it
// after it went away makes it again, a folder never made stays missing.
TEST_P(NoFollowFilesLookup, MakesAgainAFolderTakenAsMade) {
    qxtest::TempDir dir;
    const std::string root = dir.str() + "/root";
    fs::create_directories(root);
    ASSERT_TRUE(NoFollowFiles::MakeFolders(root, root + "/a/b"));
    fs::remove_all(root + "/a");
    ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, root + "/a/b/p.html"));
    ASSERT_TRUE(NoFollowFiles::WriteWhole(root, root + "/a/b/p.html", "p", nullptr, -1));
    EXPECT_EQ(qxtest::ReadFile(root + "/a/b/p.html"), "p");

    fs::remove_all(root + "/a");
    ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, root + "/a/b/q.bin"));
    const int fd = NoFollowFiles::Open(root, root + "/a/b/q.bin", O_WRONLY | O_CREAT);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(fs::is_regular_file(root + "/a/b/q.bin"));

    // Only the folder asked for is made again, and only by a creating write.
    fs::remove_all(root + "/a");
    ASSERT_TRUE(NoFollowFiles::MakeFolders(root, root + "/a/b"));
    fs::remove_all(root + "/a");
    EXPECT_LT(NoFollowFiles::Open(root, root + "/a/b/q.bin", O_RDONLY), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(NoFollowFiles::WriteWhole(root, root + "/a/c/p.html", "p", nullptr, -1));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(root + "/a"));
}

// A folder written into stays open a moment for the next files; one removed
// or replaced by a link meanwhile is looked up again: nothing goes through
// the link or into the removed folder, a file of the folder made again is
// read at once.
TEST_P(NoFollowFilesLookup, LooksAgainAtAFolderWrittenIntoAMomentAgo) {
    qxtest::TempDir dir;
    const std::string root = dir.str() + "/root", away = dir.str() + "/away", sub = root + "/sub";
    fs::create_directories(away);
    ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, sub + "/a.html"));
    ASSERT_TRUE(NoFollowFiles::WriteWhole(root, sub + "/a.html", "a", nullptr, -1));

    fs::remove_all(sub);
    fs::create_directory_symlink(away, sub);
    EXPECT_FALSE(NoFollowFiles::WriteWhole(root, sub + "/b.html", "b", nullptr, -1));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_LT(NoFollowFiles::Open(root, sub + "/a.html", O_RDONLY), 0);
    EXPECT_TRUE(fs::is_empty(away));

    fs::remove(sub);
    fs::create_directories(sub);
    ASSERT_TRUE(NoFollowFiles::WriteWhole(root, sub + "/c.html", "c", nullptr, -1));
    fs::remove_all(sub);
    fs::create_directories(sub);
    qxtest::WriteFile(sub + "/d.html", "d");
    const int fd = NoFollowFiles::Open(root, sub + "/d.html", O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    ASSERT_TRUE(NoFollowFiles::WriteWhole(root, sub + "/e.html", "e", nullptr, -1));
    EXPECT_EQ(qxtest::ReadFile(sub + "/e.html"), "e");
}

// A folder per page, made one after another in one parent: a parent
// replaced by a link meanwhile is never gone through, one removed is made
// again.
TEST_P(NoFollowFilesLookup, MakesFolderAfterFolderInAParentThatChanges) {
    qxtest::TempDir dir;
    const std::string root = dir.str() + "/root", away = dir.str() + "/away", site = root + "/site";
    fs::create_directories(away);
    for (int i = 0; i < 6; ++i) {
        const std::string page = site + "/p" + std::to_string(i) + "/index.html";
        ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, page));
        ASSERT_TRUE(NoFollowFiles::WriteWhole(root, page, "p", nullptr, -1));
        EXPECT_EQ(qxtest::ReadFile(page), "p");
    }
    // Right after a new folder, a name taken by a link or a file is still
    // no folder to write in; a folder there is used as it is.
    fs::create_directory_symlink(away, site + "/q0");
    qxtest::WriteFile(site + "/q1", "file");
    fs::create_directories(site + "/q2");
    qxtest::WriteFile(site + "/q2/old.html", "old");
    for (int i = 0; i < 3; ++i) {
        const std::string made = site + "/n" + std::to_string(i), taken = site + "/q" + std::to_string(i);
        ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, made + "/index.html")) << i;
        EXPECT_EQ(NoFollowFiles::MakeFileFolders(root, taken + "/index.html"), i == 2) << i;
        if (i == 0)
            EXPECT_EQ(errno, ELOOP);
    }
    ASSERT_TRUE(NoFollowFiles::WriteWhole(root, site + "/q2/index.html", "q", nullptr, -1));
    EXPECT_EQ(qxtest::ReadFile(site + "/q2/old.html"), "old");
    EXPECT_TRUE(fs::is_empty(away));
    fs::remove_all(site);
    fs::create_directory_symlink(away, site);
    EXPECT_FALSE(NoFollowFiles::MakeFileFolders(root, site + "/p6/index.html"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(NoFollowFiles::MakeFolders(root, site + "/p7"));
    EXPECT_TRUE(fs::is_empty(away));

    fs::remove(site);
    ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, site + "/p8/index.html"));
    ASSERT_TRUE(NoFollowFiles::WriteWhole(root, site + "/p8/index.html", "8", nullptr, -1));
    ASSERT_TRUE(NoFollowFiles::MakeFileFolders(root, site + "/p9/index.html"));
    EXPECT_EQ(qxtest::ReadFile(site + "/p8/index.html"), "8");
    EXPECT_TRUE(fs::is_directory(site + "/p9"));
}

// The root stays open between calls. A root deleted and made again is
// used at once; one moved away or replaced by a link once the name is
// looked up again (after 50 ms).
TEST_P(NoFollowFilesLookup, FollowsARootReplacedBetweenCalls) {
    enum class Change { Deleted, MovedAway, Link };
    for (const Change change : {Change::Deleted, Change::MovedAway, Change::Link}) {
        SCOPED_TRACE(static_cast<int>(change));
        qxtest::TempDir dir;
        const std::string root = dir.str() + "/root", other = dir.str() + "/other";
        fs::create_directories(root + "/sub");
        ASSERT_TRUE(NoFollowFiles::WriteWhole(root, root + "/sub/a.html", "old", nullptr, -1));

        if (change == Change::Deleted) fs::remove_all(root);
        if (change == Change::MovedAway) fs::rename(root, dir.str() + "/moved");
        if (change == Change::Link) {
            fs::rename(root, dir.str() + "/moved");
            fs::create_directories(other);
            fs::create_directory_symlink(other, root);
        }
        const std::string now = change == Change::Link ? other : root;
        fs::create_directories(now + "/sub");
        qxtest::WriteFile(now + "/sub/b.html", "new");
        if (change != Change::Deleted) std::this_thread::sleep_for(std::chrono::milliseconds(60));

        const int fd = NoFollowFiles::Open(root, root + "/sub/b.html", O_RDONLY);
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
        ASSERT_TRUE(NoFollowFiles::MakeFolders(root, root + "/made/deep"));
        EXPECT_TRUE(fs::is_directory(now + "/made/deep"));
        ASSERT_TRUE(NoFollowFiles::WriteWhole(root, root + "/sub/c.html", "c", nullptr, -1));
        EXPECT_EQ(qxtest::ReadFile(now + "/sub/c.html"), "c");
        EXPECT_FALSE(fs::exists(dir.str() + "/moved/sub/c.html"));
    }
}

// Pages a folder each, in a few parents, made, written and read back by
// several threads at once while one parent is replaced by a link: every
// write lands where it was asked for, none through the link.
TEST(NoFollowFilesConcurrency, ThreadsMakePageFoldersWhileAParentTurnsLink) {
    qxtest::TempDir dir;
    const std::string root = dir.str() + "/root", away = dir.str() + "/away";
    fs::create_directories(away);
    constexpr int kThreads = 6, kPages = 250, kParents = 12;
    std::atomic<int> written{0};
    std::vector<std::string> wrong;
    std::mutex wrongLock;
    auto page = [&](int t, int i) {
        return root + "/site/d" + std::to_string((t * 7 + i) % kParents) + "/p" + std::to_string(t) + "_" +
               std::to_string(i) + "/index.html";
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPages; ++i) {
                const std::string path = page(t, i);
                if (!NoFollowFiles::MakeFileFolders(root, path) ||
                    !NoFollowFiles::WriteWhole(root, path, path, nullptr, -1))
                    continue;  // the parent was a link a moment
                const int fd = NoFollowFiles::Open(root, path, O_RDONLY);
                char buf[512] = {};
                const ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf) : -1;
                if (fd >= 0) ::close(fd);
                // A page of d5 may sit in the folder moved away, out of reach by its path.
                const bool mayMiss = fd < 0 && (t * 7 + i) % kParents == 5;
                if (!mayMiss && (n < 0 || std::string_view(buf, size_t(n)) != path)) {
                    std::lock_guard<std::mutex> lock(wrongLock);
                    wrong.push_back(path);
                }
                ++written;
            }
        });
    // One parent becomes a link to a folder outside, then a folder again.
    while (written.load() < kThreads * kPages / 3) std::this_thread::yield();
    std::error_code ec;
    fs::rename(root + "/site/d5", root + "/moved", ec);
    fs::create_directory_symlink(away, root + "/site/d5", ec);
    while (written.load() < kThreads * kPages * 2 / 3) std::this_thread::yield();
    fs::remove(root + "/site/d5", ec);
    for (std::thread& t : threads) t.join();

    EXPECT_TRUE(wrong.empty()) << wrong.front();
    EXPECT_TRUE(fs::is_empty(away));
    // Every page of the other parents is there; of d5's, those written
    // before or after the link (some went with the folder moved away).
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPages; ++i) {
            const std::string path = page(t, i);
            if ((t * 7 + i) % kParents != 5)
                EXPECT_TRUE(fs::exists(path)) << path;
            if (fs::exists(path))
                EXPECT_EQ(qxtest::ReadFile(path), path);
        }
}
