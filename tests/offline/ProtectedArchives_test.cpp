// Archives from outside: hostile entry names, links and damaged files are
// refused without writing anything outside the target; protected projects
// pack on close and unpack on open with the password, and keep every file
// when the password is wrong or the archive is damaged.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/FrameChannel.h"
#include "platform/QXZipArchive.h"
#include "platform/UiPrompts.h"
#include "support/TestSupport.h"
#include "support/ZipBombs.h"
#include "offline/ExportTestTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::RunTool;
using qxtest::WriteFile;

namespace {

// Writes a ZIP with Python's zipfile: entries name=text, and "@name"
// entries that are symbolic links to text.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    // With python3 -c the script itself is argv[0], so the path handed over after it arrives as
    // sys.argv[1].
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    for (const auto& [name, text] : entries) {
        const bool link = name[0] == '@';
        // The opening quote is swapped for r', which makes the name a raw Python literal: a name
        // such as ..\evil4 reaches the archive with its backslash. This relies on the quoted text
        // starting with a single quote.
        script += "i=zipfile.ZipInfo(" + qxtest::ShellQuoted(link ? name.substr(1) : name).replace(0, 1, "r'") + ")\n";
        // System 3 marks the entry as made on Unix, and the upper 16 bits of external_attr then
        // hold the file mode: 0o120000 is the link type and 0777 the permissions. The link's
        // target is the entry's data, written by the next line.
        if (link) script += "i.create_system=3\ni.external_attr=0o120777<<16\n";
        script += "z.writestr(i," + qxtest::ShellQuoted(text).replace(0, 1, "r'") + ")\n";
    }
    script += "z.close()\n";
    int status = -1;
    RunTool({"python3", "-c", script, path}, &status);
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void.
    ASSERT_EQ(status, 0) << script;
}

// Lists directories as well as files, relative to root, and adds "@" to symbolic links. The
// iterator does not go into linked directories by default, so a link shows as one name such as
// "via@" and nothing behind it is listed. It throws when root does not exist.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(e.path().lexically_relative(root).generic_string() + (fs::is_symlink(e.symlink_status()) ? "@" : ""));
    return out;
}

} // namespace

TEST(ZipEntryNames, AreRelativeWithSlashesOrRefused) {
    // An empty result means refused. Empty and "." parts are dropped, but one ".." part refuses
    // the whole name, even in "a\\..\\x", which would resolve to x inside the target; "a..b"
    // passes because the dots are just part of a name. The name with a NUL needs its length given,
    // or the string would end at "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b.htm", "a/b.htm"},     {"a\\b\\c.htm", "a/b/c.htm"}, {"/abs/x", "abs/x"},
        {"./a//b", "a/b"},          {"../x", ""},                 {"a/../../x", ""},
        {"a\\..\\x", ""},           {"C:/x", ""},                 {"c:x", ""},
        {std::string("a\0b", 3), ""}, {"a\nb", ""},               {"", ""},
        {"/", ""},                  {"a..b/c", "a..b/c"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(QXZipArchive::EntryNameOf(in), out) << in;
}

TEST(ZipExtraction, HostileEntriesWriteNothingOutsideTheTarget) {
    qxtest::TempDir dir;
    // The target lies one level below the temporary directory, so a name that climbs out by one
    // step, such as ../evil1, would land where the test can still look for it.
    const fs::path target = dir.path() / "t";
    fs::create_directories(target);
    fs::create_directories(dir.path() / "outside");
    // A link already below the target must not be followed either.
    fs::create_directory_symlink(dir.path() / "outside", target / "via");
    const std::string zipPath = (dir.path() / "evil.zip").string();
    // The order matters because entries are extracted by index: @link comes before link/evil6, so
    // if the link were created, evil6 would be written through it into outside.
    MakeZip(zipPath, {{"../evil1", "x"},
                      {"/abs/evil2", "x"},
                      {"a/../../evil3", "x"},
                      {"..\\evil4", "x"},
                      {"C:/evil5", "x"},
                      {"@link", dir.path().string() + "/outside"},
                      {"link/evil6", "x"},
                      {"via/evil7", "x"},
                      {"ok/file.txt", "good"}});
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(zipPath)) << zip.LastError();
    std::map<std::string, bool> results;
    for (std::int64_t i = 0; i < zip.EntryCount(); ++i) results[zip.EntryName(i)] = zip.ExtractBelow(i, target.string());
    // The keys are the names as stored, before any cleaning. link/evil6 succeeds because the link
    // entry was refused, so link becomes an ordinary directory; via/evil7 fails because via was a
    // link before extraction began.
    const std::map<std::string, bool> expected = {
        {"../evil1", false}, {"/abs/evil2", true}, {"a/../../evil3", false}, {"..\\evil4", false},
        {"C:/evil5", false}, {"link", false},      {"link/evil6", true},     {"via/evil7", false},
        {"ok/file.txt", true}};
    EXPECT_EQ(results, expected);
    // Absolute names land below the target; nothing went outside.
    EXPECT_EQ(FilesBelow(target), (std::set<std::string>{"abs", "abs/evil2", "link", "link/evil6", "ok",
                                                           "ok/file.txt", "via@"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "outside"));
    EXPECT_EQ(FilesBelow(dir.path()).count("evil1"), 0u);
    EXPECT_EQ(ReadFile(target / "ok/file.txt"), "good");
}

TEST(ZipExtraction, TruncatedArchiveFailsCleanly) {
    qxtest::TempDir dir;
    const std::string zipPath = (dir.path() / "cut.zip").string();
    {
        QXZipArchive zip;
        ASSERT_TRUE(zip.Create(zipPath));
        // Level 0 stores the data uncompressed, so the run of 'a' stands in the file as it is and
        // can be found and changed further down.
        zip.SetLevel(0);
        ASSERT_TRUE(zip.AddBytes(std::string(100000, 'a'), "a.txt"));
        ASSERT_TRUE(zip.AddBytes(std::string(100000, 'b'), "b.txt"));
        ASSERT_TRUE(zip.Close()) << zip.LastError();
    }
    const std::string whole = ReadFile(zipPath);
    // A ZIP's directory and end record stand at the end of the file, so each of these cuts loses
    // them at least in part. Even the last one, 10 bytes short, cuts into the 22-byte end record,
    // and opening already fails.
    for (size_t keep : {size_t(10), whole.size() / 2, whole.size() - 10}) {
        WriteFile(zipPath, whole.substr(0, keep));
        QXZipArchive zip;
        EXPECT_FALSE(zip.OpenForReading(zipPath)) << keep;
    }
    // Damage inside an entry: the CRC check refuses it, no file is left.
    std::string bad = whole;
    // Changes one byte of a.txt's data and no header, so the archive still opens, the damage shows
    // up when a.txt is extracted, and b.txt is unaffected.
    bad[bad.find(std::string(1000, 'a')) + 5] = 'X';
    WriteFile(zipPath, bad);
    QXZipArchive zip;
    ASSERT_TRUE(zip.OpenForReading(zipPath));
    EXPECT_FALSE(zip.ExtractBelow(zip.Find("a.txt"), (dir.path() / "t").string()));
    EXPECT_TRUE(zip.ExtractBelow(zip.Find("b.txt"), (dir.path() / "t").string()));
    EXPECT_EQ(FilesBelow(dir.path() / "t"), std::set<std::string>{"b.txt"});
}

// SetUp saves a project with three downloaded files and closes it, so each test starts from two
// packed archives, p.qxp and p.qxz, with the plain files gone. The tests then work on those
// archives with documents of their own.
class ProtectedProject : public ::testing::Test {
protected:
    void SetUp() override {
        downloads = dir.path() / "site";
        project = (dir.path() / "p.qxp").string();
        // The contents include a NUL byte, kept by giving the length of 6, and the paths go up to
        // two folders deep, so a round trip has to keep binary data and the folder layout.
        files = {{"http://h.example/index.html", "index.html", "<html>home</html>"},
                 {"http://h.example/img/a.png", "img/a.png", std::string("\x89PNG\0\1", 6)},
                 {"http://h.example/deep/er/b.css", "deep/er/b.css", "b{}"}};
        CQXDoc doc;
        ASSERT_TRUE(doc.EnsureRootNode());
        doc.m_settings.downloadFolder = downloads.string() + "/";
        // The two flags lead to separate archives on close: the project is packed in place under
        // its own name p.qxp, the downloads into p.qxz beside it.
        doc.m_settings.protectProject = 1;
        doc.m_settings.protectDownloads = 1;
        doc.m_settings.protectionPassword = "pw-1";
        for (const auto& f : files) {
            CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_FILE, f.url);
            ASSERT_TRUE(n);
            WriteFile(downloads / f.rel, f.bytes);
            n->SetLocalPath((downloads / f.rel).string());
        }
        doc.m_projectPath = project;
        // Follows the setting of m_projectPath, because the log is expected beside the project as
        // p.log.
        doc.UpdateLogFilePath();
        WriteFile(doc.m_logPath, "log text");
        ASSERT_TRUE(doc.SaveProjectFile(project));
        // Has to be read between saving and closing: CloseProject replaces the plain project file
        // with an archive of the same name.
        projectBytes = ReadFile(project);
        // The document was filled by hand and not opened from a file, so it is marked open before
        // it is closed.
        doc.SetProjectOpen(1);
        doc.CloseProject();
    }

    struct File {
        std::string url, rel, bytes;
    };
    qxtest::TempDir dir;
    fs::path downloads;
    std::string project;
    std::vector<File> files;
    std::string projectBytes;
    QXScopedMainFrame quiet{nullptr};
    QXScriptedUiPrompts ui;
    // Holds a pointer to ui and so must be declared after it: members are destroyed in reverse
    // order, and the prompts have to outlive this one.
    QXScopedUiPrompts scopedUi{&ui};
};

TEST_F(ProtectedProject, ClosePacksBothAndOpenRestoresThem) {
    EXPECT_TRUE(CQXDoc::IsZipFile(project));
    EXPECT_TRUE(CQXDoc::IsArchiveEncrypted(project));
    EXPECT_TRUE(CQXDoc::IsArchiveEncrypted((dir.path() / "p.qxz").string()));
    EXPECT_FALSE(fs::exists(dir.path() / "p.log"));
    // The backup copy of the project file goes into the archive too.
    EXPECT_FALSE(fs::exists(dir.path() / "p.qxb"));
    {
        QXZipArchive packed;
        ASSERT_TRUE(packed.OpenForReading(project));
        packed.SetPassword("pw-1");
        const std::int64_t at = packed.Find("p.qxb");
        // Greater than 0 asks for more than being found: index 0 is the first entry, so p.qxb must
        // also come after another one.
        ASSERT_GT(at, 0);
        EXPECT_TRUE(packed.IsEncrypted(at));
        ASSERT_TRUE(packed.ExtractToFile(at, (dir.path() / "check").string()));
        EXPECT_FALSE(ReadFile(dir.path() / "check").empty());
        // Removed again because the listing at the end compares everything below dir.
        fs::remove(dir.path() / "check");
    }
    for (const auto& f : files) EXPECT_FALSE(fs::exists(downloads / f.rel)) << f.rel;
    // ui exists before SetUp runs, so this also covers the packing done there by CloseProject.
    EXPECT_TRUE(ui.MessageBoxTexts().empty());

    // The new document has no password yet. One is queued, and both archives unpack during the
    // same open.
    ui.PushPassword("pw-1");
    CQXDoc doc;
    doc.m_projectPath = project;
    ASSERT_TRUE(doc.OpenProjectFile());
    EXPECT_EQ(ReadFile(project), projectBytes);
    EXPECT_EQ(ReadFile(dir.path() / "p.log"), "log text");
    for (const auto& f : files) EXPECT_EQ(ReadFile(downloads / f.rel), f.bytes) << f.rel;
    EXPECT_FALSE(fs::exists(dir.path() / "p.qxz"));
    // The root is not part of the count; the three are the file nodes added in SetUp.
    EXPECT_EQ(doc.GetTree()->GetCount(), 3);
    // p.qxb: the project file's backup copy that saving keeps.
    EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"p.qxp", "p.qxb", "p.log", "site", "site/index.html", "site/img",
                                                              "site/img/a.png", "site/deep", "site/deep/er",
                                                              "site/deep/er/b.css"}));
}

TEST_F(ProtectedProject, WrongPasswordKeepsEveryArchive) {
    // Both archives are read before the attempt, so that the later comparisons cover every byte
    // and not just their existence.
    const std::string packedProject = ReadFile(project), packedFiles = ReadFile(dir.path() / "p.qxz");
    ui.PushPassword("wrong");
    CQXDoc doc;
    doc.m_projectPath = project;
    EXPECT_FALSE(doc.OpenProjectFile());
    EXPECT_EQ(ui.MessageBoxTexts(),
              std::vector<std::string>{"Failed to Decrypt Project files.\ncannot read entry p.qxp: Wrong password provided"});
    EXPECT_EQ(ReadFile(project), packedProject);
    EXPECT_EQ(ReadFile(dir.path() / "p.qxz"), packedFiles);
    // FilesBelow lists directories too, so this also says that the emptied site folder went away
    // with packing and that the failed open did not create it again.
    EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"p.qxp", "p.qxz"}));

    // The files' archive with a wrong password: kept, nothing extracted.
    CQXDoc other;
    other.m_settings.downloadFolder = downloads.string() + "/";
    other.m_projectPath = project;
    // Setting the password directly avoids the prompt, and calling UnpackDownloadedFiles directly
    // reaches p.qxz, which an open that fails on the project archive leaves alone.
    other.SetProtectionPassword("wrong");
    EXPECT_FALSE(other.UnpackDownloadedFiles((dir.path() / "p.qxz").string()));
    EXPECT_EQ(ReadFile(dir.path() / "p.qxz"), packedFiles);
    for (const auto& f : files) EXPECT_FALSE(fs::exists(downloads / f.rel)) << f.rel;
}

TEST_F(ProtectedProject, CancelledPasswordLeavesTheArchive) {
    const std::string packed = ReadFile(project);
    ui.PushPasswordCancel();
    CQXDoc doc;
    doc.m_projectPath = project;
    EXPECT_FALSE(doc.OpenProjectFile());
    EXPECT_EQ(ui.MessageBoxTexts(), std::vector<std::string>{"Project files won't be decrypted."});
    EXPECT_EQ(ReadFile(project), packed);
}

TEST_F(ProtectedProject, DamagedArchivesKeepWhatIsThere) {
    const std::string packed = ReadFile(project);
    WriteFile(project, packed.substr(0, packed.size() / 2));
    CQXDoc doc;
    doc.m_projectPath = project;
    doc.SetProtectionPassword("pw-1");
    EXPECT_FALSE(doc.UnpackProjectFile(project));
    EXPECT_EQ(ReadFile(project), packed.substr(0, packed.size() / 2));

    const fs::path qxz = dir.path() / "p.qxz";
    const std::string packedFiles = ReadFile(qxz);
    // The end record of a ZIP without a comment is 22 bytes, so cutting 30 removes it and some of
    // the directory before it.
    WriteFile(qxz, packedFiles.substr(0, packedFiles.size() - 30));
    doc.m_settings.downloadFolder = downloads.string() + "/";
    EXPECT_FALSE(doc.UnpackDownloadedFiles(qxz.string()));
    EXPECT_TRUE(fs::exists(qxz));
}

TEST_F(ProtectedProject, PackingAPackedProjectDoesNothing) {
    const std::string packed = ReadFile(project);
    CQXDoc doc;
    doc.m_projectPath = project;
    // A project file that is already packed counts as success. Packing it once more would put an
    // archive inside an archive, which a single unpack on open would not undo.
    EXPECT_TRUE(doc.PackProjectFile());
    EXPECT_EQ(ReadFile(project), packed);
}

namespace {

// Unlike FilesBelow it leaves directories out and accepts a root that does not exist: ec is then
// set, the loop does not start and the set is empty. The checks on the download folder need this,
// since packing removes that folder.
std::set<std::string> RegularFilesBelow(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out.insert(it->path().lexically_relative(root).generic_string());
    return out;
}

}  // namespace

TEST_F(ProtectedProject, PackedProjectBombsLeaveTheProjectFileAsItWas) {
    qxtest::ScopedExtractLimits limits(qxtest::SmallLimits());
    const std::string zeros(4 << 20, '\0');
    struct Case {
        const char* what;
        std::vector<qxtest::ZipEntry> entries;
        const char* reason;
    };
    // The 4 MiB of zeros exceed the size allowed for an entry; 200 KiB of one letter stay below it
    // but pack to almost nothing; the third entry states 4000 bytes and holds 4 MiB, which shows
    // while unpacking. In the last case p.qxp is good, yet the failing p.log must keep it from
    // being put in place.
    const std::vector<Case> cases = {
        {"too large", {{"p.qxp", zeros}}, "entry too large: p.qxp"},
        {"unpacks too far", {{"p.qxp", std::string(200 << 10, 'q')}}, "entry unpacks too far: p.qxp"},
        {"larger than stated", {{"p.qxp", zeros, 4000}}, "entry larger than it states: p.qxp"},
        {"a bomb beside a good project", {{"p.qxp", projectBytes}, {"p.log", zeros}}, "entry too large: p.log"},
    };
    for (const Case& k : cases) {
        const std::string bomb = qxtest::ZipBytes(k.entries);
        WriteFile(project, bomb);
        CQXDoc doc;
        doc.m_projectPath = project;
        EXPECT_FALSE(doc.OpenProjectFile()) << k.what;
        // Compared inside EXPECT_TRUE so that a failure does not print the whole binary archive.
        EXPECT_TRUE(ReadFile(project) == bomb) << k.what;
        EXPECT_EQ(RegularFilesBelow(dir.path()), (std::set<std::string>{"p.qxp", "p.qxz"})) << k.what;
        ASSERT_FALSE(ui.MessageBoxTexts().empty());
        // The prompts belong to the fixture and collect texts over all rounds, so this round's
        // message is the last one.
        const std::string text = ui.MessageBoxTexts().back();
        EXPECT_EQ(text.rfind("Failed to Decrypt Project files.\n", 0), 0u) << text;
        EXPECT_NE(text.find(k.reason), std::string::npos) << k.what << ": " << text;
    }
}

TEST_F(ProtectedProject, DownloadedFilesBombsLeaveNoFile) {
    const fs::path qxz = dir.path() / "p.qxz";
    const std::string page(2000, 'p');
    struct Case {
        const char* what;
        std::vector<qxtest::ZipEntry> entries;
        const char* reason;
        // The defaults keep the two space checks out of the way: 0 leaves the disk limit off, and
        // 1 << 40 bytes is 1 TiB free. A case that means to hit one of them sets it.
        double diskLimit = 0;
        std::uint64_t freeBytes = 1ull << 40;
    };
    // Two pages of 2000 bytes need 4000: more than the disk limit of 3000, and one byte more than
    // the 3999 free. The first two cases put a good index.html before the failing entry, so the
    // empty folder afterwards shows that good entries do not stay either.
    const std::vector<Case> cases = {
        {"larger than stated", {{"index.html", page}, {"img/a.png", std::string(4 << 20, '\0'), 1000}},
         "entry larger than it states: img/a.png"},
        {"unpacks too far", {{"index.html", page}, {"img/a.png", std::string(300 << 10, '\0')}},
         "entry unpacks too far: img/a.png"},
        {"over the disk limit", {{"index.html", page}, {"b.css", page}}, "more than the disk limit of 3000 bytes", 3000},
        {"over the free space", {{"index.html", page}, {"b.css", page}}, "4000 bytes needed, 3999 free", 0, 3999},
    };
    for (const Case& k : cases) {
        QXExtractLimits small = qxtest::SmallLimits();
        // Reports a fixed number whatever the path, so the outcome does not depend on the disk the
        // test runs on.
        small.freeSpace = [free = k.freeBytes](const std::string&) { return std::optional<std::uint64_t>(free); };
        qxtest::ScopedExtractLimits limits(small);
        const std::string bomb = qxtest::ZipBytes(k.entries);
        WriteFile(qxz, bomb);
        CQXDoc doc;
        doc.m_settings.downloadFolder = downloads.string() + "/";
        doc.m_settings.diskLimitOn = k.diskLimit > 0;
        doc.m_settings.diskLimit = k.diskLimit;
        doc.m_projectPath = project;
        EXPECT_FALSE(doc.UnpackDownloadedFiles(qxz.string())) << k.what;
        EXPECT_TRUE(ReadFile(qxz) == bomb) << k.what;
        EXPECT_EQ(RegularFilesBelow(downloads), std::set<std::string>{}) << k.what;
        ASSERT_FALSE(ui.MessageBoxTexts().empty());
        const std::string text = ui.MessageBoxTexts().back();
        EXPECT_EQ(text.rfind("Failed to Decrypt Downloaded files.\n", 0), 0u) << text;
        EXPECT_NE(text.find(k.reason), std::string::npos) << k.what << ": " << text;
    }
    // Within the limits the same files arrive whole.
    qxtest::ScopedExtractLimits limits(qxtest::SmallLimits());
    WriteFile(qxz, qxtest::ZipBytes({{"index.html", page}, {"b.css", page}}));
    CQXDoc doc;
    doc.m_settings.downloadFolder = downloads.string() + "/";
    doc.m_settings.diskLimitOn = 1;
    // Exactly what the two pages need, 2 x 2000 bytes: a limit that is reached but not exceeded
    // still lets them through.
    doc.m_settings.diskLimit = 4000;
    doc.m_projectPath = project;
    EXPECT_TRUE(doc.UnpackDownloadedFiles(qxz.string()));
    EXPECT_EQ(RegularFilesBelow(downloads), (std::set<std::string>{"b.css", "index.html"}));
    EXPECT_EQ(ReadFile(downloads / "b.css"), page);
    EXPECT_FALSE(fs::exists(qxz));
}

TEST_F(ProtectedProject, AnArchiveThatCouldNotUnpackIsNotPackedOver) {
    const fs::path qxz = dir.path() / "p.qxz";
    const std::string packed = ReadFile(qxz);
    CQXDoc doc;
    doc.m_settings.downloadFolder = downloads.string() + "/";
    doc.m_projectPath = project;
    doc.SetProtectionPassword("pw-1");
    {
        QXExtractLimits small = qxtest::SmallLimits();
        // With 10 bytes free the unpacking fails for want of space although the password is right.
        // The limits end with this block, so the later attempt runs without them.
        small.freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(10); };
        qxtest::ScopedExtractLimits limits(small);
        EXPECT_FALSE(doc.UnpackDownloadedFiles(qxz.string()));
    }
    // A file of this session: packing now would leave the archive with it alone.
    WriteFile(downloads / "index.html", "new");
    EXPECT_FALSE(doc.PackDownloadedFiles(qxz.string(), true, false));
    EXPECT_TRUE(ReadFile(qxz) == packed);
    EXPECT_EQ(ReadFile(downloads / "index.html"), "new");
    EXPECT_EQ(ui.MessageBoxTexts().back(),
              "Failed to Encrypt Downloaded files.\nkept " + qxz.string() + ": its files were never unpacked");

    // Once it unpacks, packing replaces it again.
    fs::remove(downloads / "index.html");
    ASSERT_TRUE(doc.UnpackDownloadedFiles(qxz.string()));
    for (const auto& f : files) EXPECT_EQ(ReadFile(downloads / f.rel), f.bytes) << f.rel;
    EXPECT_TRUE(doc.PackDownloadedFiles(qxz.string(), false, false));
    // A successful unpack deletes the archive, so finding it here means that packing has written a
    // new one.
    EXPECT_TRUE(fs::exists(qxz));
}
