// Removable drives found in a mount table given as text.
#include "platform/RemovableDrives.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(RemovableDrives, MountPointsBelowTheDesktopFolders) {
    // Each line holds a device, a mount point, a file system and options. Two lines qualify:
    // /media/ram is a tmpfs, /media itself is not below the folder, and /mnt lies elsewhere.
    const std::string table =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "/dev/nvme0n1p2 / ext4 rw 0 0\n"
        "tmpfs /media/ram tmpfs rw 0 0\n"
        "/dev/sdb1 /media/anna/CARD vfat rw,nosuid 0 0\n"
        "/dev/sdc1 /run/media/anna/My\\040Stick exfat rw 0 0\n"
        "/dev/sdd1 /media vfat rw 0 0\n"
        "/dev/sde1 /mnt/backup ext4 rw 0 0\n"
        "broken line\n";
    // The table holds the octal escape \040, which must come back as a space.
    EXPECT_EQ(ParseRemovableMounts(table),
              (std::vector<std::string>{"/media/anna/CARD", "/run/media/anna/My Stick"}));
    // Both drives qualify; the expected pick is the one on the later line.
    EXPECT_EQ(FindRemovableDriveIn(table), "/run/media/anna/My Stick");
    EXPECT_EQ(FindRemovableDriveIn("/dev/sda1 / ext4 rw 0 0\n"), "");
    EXPECT_EQ(FindRemovableDriveIn(""), "");
}

TEST(RemovableDrives, CardDocumentsFolderAndFreeSpace) {
    EXPECT_EQ(GetCardDocumentsFolder("/media/anna/CARD"), "/media/anna/CARD/My Documents");
    // A trailing slash must not be doubled in the result.
    EXPECT_EQ(GetCardDocumentsFolder("/media/anna/CARD/"), "/media/anna/CARD/My Documents");
    qxtest::TempDir dir;
    EXPECT_GT(FreeBytesAt(dir.str()), 0);
    // A folder still to be made: its nearest existing parent answers.
    EXPECT_GT(FreeBytesAt(dir.str() + "/not/yet"), 0);
}
