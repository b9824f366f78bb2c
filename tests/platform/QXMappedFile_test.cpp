// A file's bytes through a read-only mapping: whole and unchanged, an empty
// file as an empty view, and no view of what is no regular file.
#include "platform/QXMappedFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qxtest;

TEST(QXMappedFile, GivesTheBytesOfRegularFilesOnly) {
    TempDir dir;
    // A small page is read, a large one mapped.
    for (const size_t size : {size_t(3 * 4096 + 17), size_t(600 * 1024 + 3)}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 131 % 251);
        WriteFile(dir.path() / "page.html", bytes);
        QXMappedFile page;
        ASSERT_TRUE(page.Open(dir.str() + "/page.html"));
        EXPECT_TRUE(page.Bytes() == bytes) << size;
    }
    WriteFile(dir.path() / "empty.html", "");
    ASSERT_EQ(::mkfifo((dir.str() + "/fifo").c_str(), 0600), 0);

    QXMappedFile empty;
    EXPECT_TRUE(empty.Open(dir.str() + "/empty.html"));
    EXPECT_TRUE(empty.Bytes().empty());

    for (const char* name : {"/missing.html", "/fifo", ""}) {
        QXMappedFile none;
        EXPECT_FALSE(none.Open(dir.str() + name)) << name;
        EXPECT_TRUE(none.Bytes().empty()) << name;
    }
}
