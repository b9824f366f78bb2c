// Extraction under hostile sizes: entries that give more than they state,
// state more than the limits allow or unpack too far, archives too large in
// total, for the disk limit or for the free space. Nothing the folder held
// is replaced and no file of a refused archive is left.
#include "platform/QXZipArchive.h"

#include "support/TestSupport.h"
#include "support/ZipBombs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::WriteFile;
using qxtest::ZipEntry;

namespace {

// Bytes that do not pack.
std::string Noise(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. The multiplication wraps at 32 bits, which is well defined for unsigned values.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Short texts as they are, longer ones by size and checksum.
std::string Summary(const std::string& bytes) {
    // Keeps failure messages readable, as the maps compared below would otherwise print hundreds
    // of kilobytes of binary data.
    if (bytes.size() <= 64) return bytes;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return std::to_string(bytes.size()) + " bytes, crc " + std::to_string(crc);
}

// Keys are relative paths with forward slashes, so they can be compared with entry names. Folders
// are not listed; only files count in the comparisons.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = Summary(ReadFile(e.path()));
    return out;
}

// One refused archive: what labels failures, reason must occur in the error text, and adjust, when
// set, changes the small limits before they are applied.
struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* reason;
    std::function<void(QXExtractLimits&)> adjust = {};
    // Refused for the entries together; each on its own would pass.
    bool together = false;
};

std::vector<Case> HostileCases() {
    const std::string zeros(400 << 10, '\0');
    // The number after an entry's bytes is the size it states, as in 200 KiB that claim to be 1000
    // bytes. Each case has a victim.txt entry, which would replace the file already in the folder.
    // In the case of three 400 KiB entries, two make 819200 bytes and fit, and the third brings
    // 1228800, past 1048576.
    return {
        {"gives more than it states", {{"victim.txt", Noise(200 << 10), 1000}}, "entry larger than it states"},
        {"a bomb that states a small size", {{"victim.txt", std::string(4 << 20, '\0'), 1000}},
         "entry larger than it states"},
        {"gives less than it states", {{"victim.txt", "abc", 10}}, "entry shorter than it states"},
        {"states more than one entry may hold", {{"victim.txt", Noise(600 << 10)}}, "entry too large"},
        {"unpacks too far", {{"victim.txt", zeros}}, "entry unpacks too far"},
        {"too large together",
         {{"a.bin", Noise(400 << 10, 2)}, {"b.bin", Noise(400 << 10, 3)}, {"victim.txt", Noise(400 << 10, 4)}},
         "the archive unpacks to more than 1048576 bytes", {}, true},
        {"a file where another entry needs a folder",
         {{"victim.txt", "file"}, {"victim.txt/inner", "x"}},
         "entry is both a file and a folder", {}, true},
        {"more than the free space",
         {{"victim.txt", Noise(200 << 10)}},
         "bytes needed, 102400 free",
         [](QXExtractLimits& l) { l.freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(100 << 10); }; }},
        {"more than the disk limit",
         {{"victim.txt", Noise(200 << 10)}},
         "more than the disk limit of 102400 bytes",
         [](QXExtractLimits& l) { l.diskLimit = 100 << 10; }},
    };
}

}  // namespace

TEST(ZipLimits, HostileArchivesLeaveTheFolderAsItWas) {
    for (const Case& k : HostileCases()) {
        qxtest::TempDir dir;
        const fs::path target = dir.path() / "site";
        WriteFile(target / "victim.txt", "original");
        // A good entry comes first, so an extraction that wrote files as it went would leave
        // keep/first.txt behind when it meets the bad one.
        std::vector<ZipEntry> entries = {{"keep/first.txt", "whole and fine"}};
        entries.insert(entries.end(), k.entries.begin(), k.entries.end());
        WriteFile(dir.path() / "a.zip", qxtest::ZipBytes(entries));
        QXExtractLimits limits = qxtest::SmallLimits();
        if (k.adjust) k.adjust(limits);

        QXZipArchive zip;
        ASSERT_TRUE(zip.OpenForReading((dir.path() / "a.zip").string())) << k.what << ": " << zip.LastError();
        zip.SetLimits(limits);
        EXPECT_FALSE(zip.ExtractAllBelow(target.string())) << k.what;
        EXPECT_NE(zip.LastError().find(k.reason), std::string::npos) << k.what << ": " << zip.LastError();
        // Compares the whole folder: the old content is still there, and neither the good entry
        // nor a temporary file has been added.
        EXPECT_EQ(FilesBelow(target), (std::map<std::string, std::string>{{"victim.txt", "original"}})) << k.what;

        if (k.together) continue;
        // One entry at a time: the file in place is kept, nothing beside it.
        const std::int64_t at = zip.Find("victim.txt");
        zip.SetLimits(limits);
        // The two calls differ in how the target is chosen: the first is given the full file path,
        // the second builds it from the folder and the entry's name. Both must leave the existing
        // file alone.
        EXPECT_FALSE(zip.ExtractToFile(at, (target / "victim.txt").string())) << k.what;
        EXPECT_FALSE(zip.ExtractBelow(at, target.string())) << k.what;
        EXPECT_EQ(FilesBelow(target).size(), 1u) << k.what;
        EXPECT_EQ(ReadFile(target / "victim.txt"), "original") << k.what;
    }
}

TEST(ZipLimits, ReadsIntoMemoryStopAtWhatTheEntryStates) {
    qxtest::TempDir dir;
    const std::string path = (dir.path() / "m.zip").string();
    WriteFile(path, qxtest::ZipBytes({{"lies", std::string(8 << 20, 'x'), 100},
                                      {"far", std::string(300 << 10, 'x')},
                                      {"fine", "twelve bytes"}}));
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(path));
    zip.SetLimits(qxtest::SmallLimits());
    // Filled beforehand to show that a failed read empties the buffer and hands over no partial
    // data.
    std::string out = "stale";
    // The caller's own maximum of 1 GiB is far above the 8 MiB of data, so the refusal has to come
    // from the 100 bytes the entry states.
    EXPECT_FALSE(zip.ReadEntry(zip.Find("lies"), out, 1 << 30));
    EXPECT_EQ(out, "");
    EXPECT_EQ(zip.LastError(), "entry larger than it states: lies");
    // This entry states its true size; 300 KiB of one letter is refused for how far it unpacks.
    EXPECT_FALSE(zip.ReadEntry(zip.Find("far"), out, 1 << 30));
    EXPECT_NE(zip.LastError().find("entry unpacks too far: far"), std::string::npos) << zip.LastError();
    EXPECT_FALSE(zip.ReadEntry(zip.Find("fine"), out, 11));
    EXPECT_EQ(zip.LastError(), "entry too large: fine states 12 bytes");
    // The maximum is inclusive: 12 bytes pass at 12 and fail at 11. The archive also stays usable
    // after three refused reads.
    ASSERT_TRUE(zip.ReadEntry(zip.Find("fine"), out, 12)) << zip.LastError();
    EXPECT_EQ(out, "twelve bytes");
}

TEST(ZipLimits, ArchivesWithinTheLimitsUnpackWhole) {
    qxtest::TempDir dir;
    const fs::path target = dir.path() / "site";
    WriteFile(target / "old.txt", "replaced");
    // Noise hardly packs, so 300 KiB of it passes where the same amount of a single letter is
    // refused. The 60 KiB of one letter below still passes.
    const std::string big = Noise(300 << 10);
    WriteFile(dir.path() / "a.zip", qxtest::ZipBytes({{"old.txt", "new"},
                                                      {"dir/", ""},
                                                      {"dir/big.bin", big},
                                                      {"stored.txt", "as is", -1, false},
                                                      {"packed.txt", std::string(60 << 10, 'z')}}));
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading((dir.path() / "a.zip").string()));
    zip.SetLimits(qxtest::SmallLimits());
    ASSERT_TRUE(zip.ExtractAllBelow(target.string())) << zip.LastError();
    // The existing old.txt is replaced this time, and the entry "dir/" adds no file of its own.
    EXPECT_EQ(FilesBelow(target), (std::map<std::string, std::string>{{"old.txt", "new"},
                                                                      {"dir/big.bin", Summary(big)},
                                                                      {"stored.txt", "as is"},
                                                                      {"packed.txt", Summary(std::string(60 << 10, 'z'))}}));

    // The total counts every read of the open archive: a fourth copy of
    // 300 KiB would pass 1 MiB.
    QXZipArchive again;
    ASSERT_TRUE(again.OpenForReading((dir.path() / "a.zip").string()));
    again.SetLimits(qxtest::SmallLimits());
    const std::int64_t at = again.Find("dir/big.bin");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(again.ExtractToFile(at, (dir.path() / "copy").string())) << i << again.LastError();
    // Three copies make 921600 bytes; a fourth would make 1228800. Writing to the same path does
    // not lower the count, which goes by bytes unpacked and not by files kept.
    EXPECT_FALSE(again.ExtractToFile(at, (dir.path() / "copy").string()));
    EXPECT_EQ(again.LastError(), "the archive unpacks to more than 1048576 bytes");
    // The refused fourth extraction must leave the third copy whole. Comparing inside EXPECT_TRUE
    // keeps the binary data out of a failure message.
    EXPECT_TRUE(ReadFile(dir.path() / "copy") == big);
}
