/*
 * Pins the byte layout the archive writes and checks that the same bytes read back to the same
 * values. The layout cases write into a string or start from hand-made bytes and read from memory,
 * while the last two use file descriptors that the test opens and closes itself. There Flush() has
 * to come before the close or the check for a write error. Running out of input or of disk space
 * surfaces as CQXArchiveException.
 */
#include "platform/CQXArchive.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

TEST(CQXArchive, StringPrefixForms) {
    struct Case { size_t len; std::string prefix; };
    // The lengths sit on the borders between the prefix forms: one byte up to 254, 0xFF and two
    // bytes up to 0xFFFD, then 0xFF 0xFFFF and four bytes. 0xFFFE needs the long form because that
    // two-byte value marks UTF-16. 70000 is 0x00011170, stored low byte first as 70 11 01 00.
    const Case cases[] = {
        {0, Bytes({0})},
        {254, Bytes({254})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        std::string out;
        auto w = CQXArchive::ForWritingString(&out);
        w.WriteString(std::string(c.len, 'x'));
        ASSERT_EQ(out.size(), c.prefix.size() + c.len) << c.len;
        EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix) << c.len;
        auto r = CQXArchive::ForReadingMemory(out.data(), out.size());
        EXPECT_EQ(r.ReadString(), std::string(c.len, 'x'));
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(CQXArchive, ReadsUtf16Strings) {
    // 0xFF 0xFFFE marks UTF-16; then a one-byte unit count.
    const std::string in = Bytes({0xFF, 0xFE, 0xFF, 3, 'a', 0, 0xE9, 0, 0x3D, 0xD8}) +
                           Bytes({0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0x00, 0xDE});
    auto r = CQXArchive::ForReadingMemory(in.data(), in.size());
    EXPECT_EQ(r.ReadString(), "a\xC3\xA9\xEF\xBF\xBD");  // lone surrogate -> U+FFFD
    // The units 0xD83D and 0xDE00 join into U+1F600; the lone 0xD83D above must not pair across
    // the end of its string.
    EXPECT_EQ(r.ReadString(), "\xF0\x9F\x98\x80");
}

TEST(CQXArchive, NumbersAreLittleEndian) {
    std::string out;
    auto w = CQXArchive::ForWritingString(&out);
    w.WriteInt32(-2);
    w.WriteUInt16(0x1234);
    w.WriteDouble(1.5);
    w.WriteCountedString("abc");
    EXPECT_EQ(out, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 3, 0, 0, 0,
                          'a', 'b', 'c'}));
    auto r = CQXArchive::ForReadingMemory(out.data(), out.size());
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadUInt16(), 0x1234);
    EXPECT_EQ(r.ReadDouble(), 1.5);
    EXPECT_EQ(r.ReadCountedString(2), "ab");  // the rest is skipped
    EXPECT_TRUE(r.AtEnd());
}

TEST(CQXArchive, HostileLengthsEndWithEof) {
    // The prefix claims 0x7FFFFFF0 bytes and a single one follows.
    const std::string huge = Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a'});
    auto r = CQXArchive::ForReadingMemory(huge.data(), huge.size());
    try {
        r.ReadString();
        FAIL();
    } catch (const CQXArchiveException& e) {
        EXPECT_EQ(e.GetCause(), CQXArchiveException::endOfFile);
    }
    const std::string counted = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    auto r2 = CQXArchive::ForReadingMemory(counted.data(), counted.size());
    EXPECT_THROW(r2.ReadCountedString(10), CQXArchiveException);
    auto r3 = CQXArchive::ForReadingMemory(counted.data(), 2);
    EXPECT_THROW(r3.ReadInt32(), CQXArchiveException);
}

TEST(CQXArchive, FileRoundTripAcrossBufferBoundaries) {
    qxtest::TempDir dir;
    const std::string path = dir.str() + "/a.bin";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    {
        auto w = CQXArchive::ForWritingFd(fd);
        // Lengths 0 to 299 cross from the one-byte prefix to the longer form at 255.
        for (int i = 0; i < 50000; ++i) {
            w.WriteInt32(i);
            w.WriteString(std::string(static_cast<size_t>(i % 300), 'q'));
        }
        w.WriteString(std::string(200000, 'z'));
        w.Flush();
    }
    ::close(fd);
    fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto r = CQXArchive::ForReadingFd(fd);
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(r.ReadInt32(), i);
        ASSERT_EQ(r.ReadString().size(), static_cast<size_t>(i % 300));
    }
    EXPECT_EQ(r.ReadString(), std::string(200000, 'z'));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_THROW(r.ReadByte(), CQXArchiveException);
    ::close(fd);
}

TEST(CQXArchive, WriteErrorIsReported) {
    int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    auto w = CQXArchive::ForWritingFd(fd);
    w.WriteString("abc");
    try {
        // WriteString() stands outside the try, so the error has to come out of Flush() and not
        // earlier; /dev/full accepts the open and fails writes with no space left.
        w.Flush();
        FAIL();
    } catch (const CQXArchiveException& e) {
        EXPECT_EQ(e.GetCause(), CQXArchiveException::diskFull);
    }
    ::close(fd);
}

}  // namespace
