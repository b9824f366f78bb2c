// Archives written without a password by the direct writer, read back by
// libzip, unzip -t and Python's zipfile: small deflated and stored
// entries, a large file streamed with a data descriptor, and the ZIP64
// records of an archive with more than 65535 entries.
#include "platform/QXZipArchive.h"
#include "offline/ExportTestTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qxtest::RunTool;

// Python's view of the archive: "count total-bytes" after testing every CRC.
std::string PythonCheck(const std::string& zip) {
    // A damaged entry trips the assert, so nothing is printed and the caller's comparison of the
    // text fails. The line break that print adds is part of the expected text.
    return RunTool({"python3", "-c",
                    "import sys,zipfile\n"
                    "z=zipfile.ZipFile(sys.argv[1])\n"
                    "assert z.testzip() is None\n"
                    "print(len(z.infolist()), sum(len(z.read(i)) for i in z.infolist()))",
                    zip});
}

// A fixed seed gives the same bytes on each run, and random bytes leave deflate nothing to gain.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST(QXZipWriter, EntriesReadBackByThreeReaders) {
    qxtest::TempDir dir;
    const std::string folder = dir.str() + "/";
    std::string page;
    for (int i = 0; i < 2000; ++i) page += "<p>line " + std::to_string(i) + "</p>\n";
    const std::string noise = Random(5000, 1);
    // Above the whole-file limit: deflated as it is read.
    std::string big = Random(3 << 20, 2);
    // Each turn adds the page and the first 2 MiB again, so 3 MiB grow to 11 MiB plus four pages.
    // The repeats lie far beyond deflate's 32 KiB window, so the data stays hard to pack.
    for (int i = 0; i < 4; ++i) big += page + big.substr(0, 2 << 20);
    qxtest::WriteFile(folder + "page.html", page);
    qxtest::WriteFile(folder + "noise.bin", noise);
    qxtest::WriteFile(folder + "big.bin", big);
    qxtest::WriteFile(folder + "empty.txt", "");
    ASSERT_GT(big.size(), 8u << 20);

    const std::string zip = folder + "out.zip";
    QXZipArchive w;
    ASSERT_TRUE(w.Create(zip));
    ASSERT_TRUE(w.AddFile(folder + "page.html", "site/page.html"));
    // Backslashes in the entry name are turned into forward slashes; the entry is looked up as
    // site/img/noise.bin below.
    ASSERT_TRUE(w.AddFile(folder + "noise.bin", "site\\img\\noise.bin"));
    ASSERT_TRUE(w.AddFile(folder + "big.bin", "big.bin"));
    ASSERT_TRUE(w.AddFile(folder + "empty.txt", "empty.txt"));
    ASSERT_TRUE(w.AddBytes("in memory", "notes/m.txt"));
    // A name given twice keeps its first file.
    ASSERT_TRUE(w.AddFile(folder + "noise.bin", "site/page.html"));
    // A missing source and a name that climbs out with ".." are both refused, but neither spoils
    // the archive: Close still succeeds and only five entries are counted.
    EXPECT_FALSE(w.AddFile(folder + "missing", "missing"));
    EXPECT_FALSE(w.AddFile(folder + "page.html", "../escape.html"));
    ASSERT_TRUE(w.Close());

    int status = -1;
    RunTool({"unzip", "-tq", zip}, &status);
    EXPECT_EQ(status, 0);
    // The 9 is the length of "in memory"; the empty file adds nothing, and neither does the second
    // file offered as site/page.html.
    const size_t total = page.size() + noise.size() + big.size() + 9;
    EXPECT_EQ(PythonCheck(zip), "5 " + std::to_string(total) + "\n");

    QXZipArchive r;
    ASSERT_TRUE(r.OpenForReading(zip));
    ASSERT_EQ(r.EntryCount(), 5);
    const std::pair<const char*, const std::string*> expect[] = {
        {"site/page.html", &page}, {"site/img/noise.bin", &noise}, {"big.bin", &big}};
    for (const auto& [name, bytes] : expect) {
        const std::int64_t i = r.Find(name);
        ASSERT_GE(i, 0) << name;
        EXPECT_FALSE(r.IsEncrypted(i));
        ASSERT_TRUE(r.ExtractToFile(i, folder + "x"));
        EXPECT_EQ(qxtest::ReadFile(folder + "x"), *bytes) << name;
    }
    // No temporary file is left beside the archive.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    // The four source files, out.zip and the extracted x.
    EXPECT_EQ(files, 6);
}

TEST(QXZipWriter, MoreThan65535EntriesUseZip64Records) {
    qxtest::TempDir dir;
    const std::string zip = dir.str() + "/many.zip";
    QXZipArchive w;
    ASSERT_TRUE(w.Create(zip));
    // The ordinary end record counts entries in 16 bits, at most 65535, so 70000 need the ZIP64
    // form. Empty contents keep the test quick.
    for (int i = 0; i < 70000; ++i) ASSERT_TRUE(w.AddBytes("", "e/" + std::to_string(i)));
    ASSERT_TRUE(w.Close());
    const std::string bytes = qxtest::ReadFile(zip);
    // The signature of the ZIP64 end of central directory record. The readers below then show that
    // the count it carries is usable.
    EXPECT_NE(bytes.find(std::string("PK\x06\x06", 4)), std::string::npos);
    EXPECT_EQ(PythonCheck(zip), "70000 0\n");
    int status = -1;
    RunTool({"unzip", "-tq", zip}, &status);
    EXPECT_EQ(status, 0);
    QXZipArchive r;
    ASSERT_TRUE(r.OpenForReading(zip));
    EXPECT_EQ(r.EntryCount(), 70000);
    EXPECT_EQ(r.EntryName(69999), "e/69999");
}

TEST(QXZipWriter, StopAndDiscardLeaveNoFile) {
    qxtest::TempDir dir;
    const std::string zip = dir.str() + "/a.zip";
    // An archive already at the target path, which must survive both a cancelled and an abandoned
    // writer.
    qxtest::WriteFile(zip, "old archive");
    {
        QXZipArchive w;
        ASSERT_TRUE(w.Create(zip));
        ASSERT_TRUE(w.AddBytes("x", "x"));
        bool stop = true;
        // The callback already asks to stop when Close is called, so Close must report failure and
        // leave the target as it is.
        w.SetCancel([&] { return stop; });
        EXPECT_FALSE(w.Close());
    }
    {
        // Never closed: leaving the block destroys the writer, which has to drop what it has
        // written so far.
        QXZipArchive w;
        ASSERT_TRUE(w.Create(zip));
        ASSERT_TRUE(w.AddBytes("x", "x"));
    }
    EXPECT_EQ(qxtest::ReadFile(zip), "old archive");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    // Only the old archive remains, so neither writer has left a temporary file.
    EXPECT_EQ(files, 1);
}

}  // namespace

namespace {

// Many files packed on several threads land in the given order; missing
// ones are passed over; Stop from the step ends the archive unwritten.
TEST(QXZipWriter, ManyFilesInOrderOnSeveralThreads) {
    qxtest::TempDir dir;
    const std::string folder = dir.str() + "/";
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        // File 700 is listed but never written, which makes it the missing one. The lengths vary
        // from file to file with i % 97.
        if (i != 700) qxtest::WriteFile(folder + name, "<p>" + std::string(static_cast<size_t>(i % 97), 'x') + "</p>");
        files.emplace_back(folder + name, "site/" + name);
    }
    const std::string zip = folder + "out.zip";
    QXZipArchive w;
    ASSERT_TRUE(w.Create(zip));
    std::vector<size_t> steps;
    ASSERT_TRUE(w.AddFiles(files, [&](size_t i) {
        steps.push_back(i);
        return true;
    }));
    ASSERT_TRUE(w.Close());
    // The step is called for the missing file too: 1500 calls, though only 1499 entries are
    // written.
    ASSERT_EQ(steps.size(), files.size());
    for (size_t i = 0; i < steps.size(); ++i) ASSERT_EQ(steps[i], i);
    QXZipArchive r;
    ASSERT_TRUE(r.OpenForReading(zip));
    ASSERT_EQ(r.EntryCount(), 1499);
    EXPECT_EQ(r.EntryName(0), "site/p0.html");
    // From the gap on, entries move up by one: index 700 holds p701, while index 0 still holds p0.
    EXPECT_EQ(r.EntryName(700), "site/p701.html");
    // Only the count is compared; the byte total after it is left out.
    EXPECT_EQ(PythonCheck(zip).substr(0, 5), "1499 ");

    QXZipArchive s;
    ASSERT_TRUE(s.Create(folder + "stopped.zip"));
    // The step agrees for indexes 0 to 9 and returns false at 10, which makes AddFiles itself
    // return false.
    EXPECT_FALSE(s.AddFiles(files, [](size_t i) { return i < 10; }));
    s.Discard();
    EXPECT_FALSE(std::filesystem::exists(folder + "stopped.zip"));
}

}  // namespace
