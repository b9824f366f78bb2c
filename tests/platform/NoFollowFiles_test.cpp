#include "platform/NoFollowFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(NoFollowFiles, NeverThroughALinkBelowTheRoot) {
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
