/*
 * Checks how a document reads and writes its project file, working on bytes in memory for the most
 * part. Input is either composed field by field with Bytes and Block1 or taken from Save and then
 * patched or cut at a computed offset. Load runs it through Serialize, and the tests compare the
 * settings, the tree and the reported error. The offsets depend on the field order and on the
 * one-byte and four-byte string lengths, so a change of the format must be carried into the
 * helpers as well. The fixture captures message boxes, so the texts shown to the user can be
 * compared too.
 */
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "platform/CQXArchive.h"
#include "platform/UiPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Builds project-file bytes by hand, field by field.
struct Bytes {
    std::string b;
    // Writes the low byte first, so 7 becomes 07 00 00 00. Going through unsigned keeps the shift
    // well defined for negative values: -1 gives four FF bytes. Like the other writers it returns
    // the object, so a record can be written as one chain.
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& u8(int v) { b += static_cast<char>(v); return *this; }
    // memcpy takes the bit pattern without breaking the aliasing rules, and the shifts then write
    // it low byte first whatever the machine's own order is.
    Bytes& dbl(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) b += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    // Short strings carry a one-byte length, so an empty one is a single zero byte. The tree
    // records use cstr instead, with a four-byte length.
    Bytes& str(const std::string& s) { u8(static_cast<int>(s.size())); b += s; return *this; }  // < 255
    Bytes& cstr(const std::string& s) { i32(static_cast<int32_t>(s.size())); b += s; return *this; }
};

// Builds a complete first block with valid values. The three parameters open up the packed words
// that the range test varies: word0 is the timeout, the upper half of word5 the protocols and the
// upper half of word9 the tree limit.
Bytes Block1(uint32_t word0 = 60, uint32_t word5 = (15u << 16), uint32_t word9 = 0) {
    Bytes f;
    f.str("Quarrydex Project File v1.0");
    f.str("http://host.com/d/index.htm").str("user").str("pw").str("/tmp/dl/").str("Title");
    f.i32(7).i32(3).i32(1).i32(1).i32(200);  // connections, mask, all servers, disk on, 200 MB
    f.i32(1).i32(50).i32(1).dbl(2048).i32(1).i32(30);
    f.i32(3).i32(1).i32(511).i32(0).i32(1).i32(2).i32(1).i32(2);  // tree update 3 .. link conversion
    f.i32(static_cast<int32_t>(word0)).i32(5).i32(1);
    // Packed words hold one value in the upper 16 bits and another in the lower. An upper half of
    // 0xFFFF is read back as level 0, and the lower 1 switches the limit on.
    f.i32(static_cast<int32_t>((0xFFFFu << 16) | 1));  // levels 0, limit on
    f.i32(static_cast<int32_t>((4u << 16) | 0));        // offsite 4, off
    f.i32(static_cast<int32_t>(word5)).i32(2).i32(static_cast<int32_t>((1u << 16) | 1));
    f.i32(static_cast<int32_t>((7500u << 16) | 2));     // identity 2, version 7500
    f.i32(static_cast<int32_t>(word9));
    return f;
}

void Load(CQXDoc& doc, const std::string& bytes) {
    CQXArchive ar = CQXArchive::ForReadingMemory(bytes.data(), bytes.size());
    // The path does more than name the file in messages: relative local paths in the tree are
    // resolved against its folder, /proj/.
    ar.SetFilePath("/proj/p.qxp");
    doc.Serialize(ar);
}

// Writes under the same path that Load uses, so local paths stored by one are resolved from the
// same folder by the other.
std::string Save(CQXDoc& doc) {
    std::string out;
    CQXArchive ar = CQXArchive::ForWritingString(&out);
    ar.SetFilePath("/proj/p.qxp");
    doc.Serialize(ar);
    return out;
}

// The prompts object is declared before the scope that points to it, so it is destroyed after the
// scope has let go of it.
class ProjectFile : public ::testing::Test {
protected:
    QXScriptedUiPrompts ui;
    QXScopedUiPrompts scoped{&ui};
};

TEST_F(ProjectFile, FileEndingAfterTreeKeepsBlock1AndDefaults) {
    Bytes f = Block1();
    // Tree: root and one file under it.
    f.i32(2);
    // A record ends with its own index and its links, the last three being next sibling, parent
    // and first child; -1 means none. The root has index 0 and names record 1 as its child.
    f.i32(1).cstr("Root").i32(0).i32(-1).i32(-1).i32(-1).i32(1);
    // Four conversions are prepared here: a title too long to keep, a local path relative to the
    // project, an address relative to the start address, and a word with the type group in its
    // lower half and the parse hint in its upper half.
    f.i32(3).cstr(std::string(200, 't')).cstr("../dl/a.gif").cstr("a.gif").i32(2 | (1 << 16)).i32(2);
    f.i32(1).i32(-1).i32(-1).i32(0).i32(-1);
    CQXDoc doc;
    Load(doc, f.b);
    const QXProjectSettings& s = doc.m_settings;
    EXPECT_FALSE(doc.IsInvalidProjectFile());
    EXPECT_EQ(s.startUrls[0], "http://host.com/d/index.htm");
    EXPECT_EQ(s.startUrlCount, 1);
    EXPECT_EQ(s.singleSite, 1);
    EXPECT_EQ(s.connections, 7);
    // The file stores megabytes and the setting holds bytes: 200 * 1048576 = 209715200.
    EXPECT_EQ(s.diskLimit, 200.0 * 1048576);
    // Block1 wrote 3, which is brought to 2 on reading.
    EXPECT_EQ(s.treeUpdate, 2);
    EXPECT_EQ(s.timeout, 60);
    EXPECT_EQ(s.levels, 0);
    EXPECT_EQ(s.levelLimitOn, 1);
    EXPECT_EQ(s.offsiteLevels, 4);
    EXPECT_EQ(s.identityVersion, 7500);
    EXPECT_EQ(s.effectiveFolder, "/tmp/dl/");
    EXPECT_EQ(s.defaultPage, "default.htm");  // block 3 missing

    CQXDocNode* root = doc.m_tree.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTitle(), "Root");
    // The count leaves out the root: two records were read, and one node is counted.
    EXPECT_EQ(doc.m_tree.GetCount(), 1);
    CQXDocNode* file = root->firstChild;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->parent, root);
    // Titles are cut to 127 characters, so 73 of the 200 are dropped.
    EXPECT_EQ(file->GetTitle(), std::string(127, 't'));
    EXPECT_EQ(file->GetUrl(), "http://host.com/d/a.gif");
    EXPECT_EQ(file->GetLocalPath(), "/dl/a.gif");
    EXPECT_EQ(file->typeGroup, 2);
    EXPECT_EQ(file->parseHint, 1);
    EXPECT_EQ(file->level, QX_NOT_SET);
    EXPECT_EQ(file->folderDepth, QX_NOT_SET);
}

TEST_F(ProjectFile, PackedWordRanges) {
    CQXDoc doc;
    // The upper half of a word holds 16 bits, so 70000 is masked to 70000 - 65536 = 4464 before it
    // is shifted into place. The trailing 1 fills the lower half.
    Load(doc, Block1(5, 0, (70000u & 0xFFFF) << 16 | 1).b);
    EXPECT_EQ(doc.m_settings.timeout, 10);     // 5 is brought into range
    EXPECT_EQ(doc.m_settings.protocols, 15);   // 0 loads as 15
    EXPECT_EQ(doc.m_settings.treeLimit, 4464); // 16 bits kept
    CQXDoc doc2;
    // Together with the 5 above, this fixes the timeout range at 10 to 600 seconds. Zero is not
    // clamped to 10; it counts as absent and gives 60.
    Load(doc2, Block1(700).b);
    EXPECT_EQ(doc2.m_settings.timeout, 600);
    CQXDoc doc3;
    Load(doc3, Block1(0).b);
    EXPECT_EQ(doc3.m_settings.timeout, 60);   // none stored
}

TEST_F(ProjectFile, WrongIdentification) {
    Bytes other;
    other.str("Something else");
    // Text whose first byte reads as a length beyond the file's end.
    for (const std::string& bytes : {other.b, std::string("this is no project"), std::string()}) {
        // The prompts object lives as long as the test, so boxes from the previous pass would
        // spoil the count.
        ui.ClearCalls();
        CQXDoc doc;
        Load(doc, bytes);
        EXPECT_TRUE(doc.IsInvalidProjectFile()) << bytes;
        ASSERT_EQ(ui.MessageBoxTexts().size(), 1u) << bytes;
        EXPECT_EQ(ui.MessageBoxTexts()[0], "The file  '/proj/p.qxp' is not a valid Quarrydex project.");
    }
}

// Position of the block-3 start-address count in a saved file whose last
// start address is text (stored with a one-byte length).
size_t StartCountOffset(const std::string& file, const std::string& text) {
    // rfind skips the copy of the address in block 1 and finds the one in block 3. From its first
    // character, one step back passes the length byte and four more pass the count.
    return file.rfind(text) - 1 - 4;
}

// Overwrites four bytes in place, low byte first. The file keeps its length, so later offsets stay
// valid.
void PutInt32(std::string& file, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

TEST_F(ProjectFile, NegativeCountsEndTheReadingAsDamage) {
    CQXDoc saved;
    saved.m_settings.startUrls[0] = "http://start.example/";
    saved.m_settings.pause = 7;
    std::string bytes = Save(saved);
    PutInt32(bytes, StartCountOffset(bytes, "http://start.example/"), -1);
    CQXDoc doc;
    Load(doc, bytes);
    // The fields after the count are not read from the bytes of the address.
    EXPECT_FALSE(doc.GetProjectReadError().empty());
    // The saved file held 7, so 0 shows that reading stopped at the bad count. The start address
    // is still there because block 1 had already supplied it.
    EXPECT_EQ(doc.m_settings.pause, 0);
    EXPECT_EQ(doc.m_settings.startUrlCount, 1);
    EXPECT_EQ(doc.m_settings.startUrls[0], "http://start.example/");

    // The first read has 12 bytes available, so the exception cannot come from a lack of data when
    // the count is fetched.
    Bytes negative;
    negative.i32(-1).i32(0).i32(0);
    using Reader = void (*)(CQXArchive&, CQXDoc&);
    // These readers are called without Serialize around them, so the exception reaches the test;
    // through Load the same kind of damage ends up in GetProjectReadError.
    const Reader readers[] = {
        [](CQXArchive& ar, CQXDoc& d) { CQXDoc::ReadUrlRules(ar, d.m_settings.urlFilters); },
        [](CQXArchive& ar, CQXDoc& d) { CQXDoc::ReadFileTypeDiffs(ar, *d.m_settings.GetFileTypeList(1), 1); },
        [](CQXArchive& ar, CQXDoc& d) { CQXDoc::ReadSizeLimits(ar, *d.m_settings.GetFileTypeList(1)); },
    };
    for (Reader read : readers) {
        CQXArchive ar = CQXArchive::ForReadingMemory(negative.b.data(), negative.b.size());
        EXPECT_THROW(read(ar, doc), CQXArchiveException);
    }
}

TEST_F(ProjectFile, OutOfRangeSettingsAreClampedOnReading) {
    struct Case { int32_t connections, pause; int wantConnections, wantPause; };
    // The limits are 1 to 100 for connections and 0 to 3600 for the pause, and values on a limit
    // stay as they are. Clamping is not damage, so no read error may be reported.
    const Case cases[] = {{0, -5, 1, 0}, {1000, 99999, 100, 3600}, {-7, 3600, 1, 3600}, {100, 0, 100, 0}};
    for (const Case& c : cases) {
        CQXDoc saved;
        saved.m_settings.pause = c.pause;
        std::string bytes = Save(saved);
        // Connections: the first number after the five strings of block 1.
        CQXArchive head = CQXArchive::ForReadingMemory(bytes.data(), bytes.size());
        // Six reads, because the identification string comes before the five strings of the block.
        // The file size less what remains is then the offset of the next field.
        for (int i = 0; i < 6; ++i) head.ReadString();
        PutInt32(bytes, bytes.size() - static_cast<size_t>(head.Remaining()), c.connections);
        CQXDoc doc;
        Load(doc, bytes);
        EXPECT_TRUE(doc.GetProjectReadError().empty()) << doc.GetProjectReadError();
        EXPECT_EQ(doc.m_settings.connections, c.wantConnections) << c.connections;
        EXPECT_EQ(doc.m_settings.pause, c.wantPause) << c.pause;
    }
    // A file that ends right after the pause keeps it in range too.
    CQXDoc saved;
    saved.m_settings.startUrls[0] = "http://start.example/";
    saved.m_settings.pause = 99999;
    const std::string bytes = Save(saved);
    // From the count: 4 bytes for the count itself, 22 for the address (a length byte and 21
    // characters), and 11 numbers of 4 bytes, the last of which is the pause.
    const size_t afterPause = StartCountOffset(bytes, "http://start.example/") + 4 + 22 + 11 * 4;
    CQXDoc doc;
    Load(doc, bytes.substr(0, afterPause));
    EXPECT_FALSE(doc.GetProjectReadError().empty());
    // The limit has to be applied although reading breaks off straight afterwards, so it cannot
    // wait for a final step that runs only after a complete read.
    EXPECT_EQ(doc.m_settings.pause, 3600);
}

TEST_F(ProjectFile, FileCutInsideABlockIsReportedAndKept) {
    qxtest::TempDir dir;
    CQXDoc saved;
    saved.m_settings.title = "Cut";
    const std::string whole = Save(saved);
    struct Case { const char* name; std::string bytes; bool damaged; };
    const Case cases[] = {
        {"whole", whole, false},
        {"cut inside block 3", whole.substr(0, whole.size() - 10), true},
        {"cut inside block 1", whole.substr(0, 90), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.ClearCalls();
        const std::string path = dir.str() + "/p.qxp";
        // Every pass uses the same path, so a copy kept by an earlier case would be taken for this
        // one's. Removing a file that does not exist is no error here.
        std::filesystem::remove(path + ".bad");
        qxtest::WriteFile(path, c.bytes);
        CQXDoc doc;
        // Loading succeeds even for a damaged file, since the part that could be read is kept; the
        // damage shows in the message and in the copy.
        ASSERT_TRUE(doc.LoadProjectFile(path, false));
        EXPECT_EQ(std::filesystem::exists(path + ".bad"), c.damaged);
        if (!c.damaged) {
            EXPECT_TRUE(ui.MessageBoxTexts().empty());
            continue;
        }
        EXPECT_EQ(qxtest::ReadFile(path + ".bad"), c.bytes);
        ASSERT_EQ(ui.MessageBoxTexts().size(), 1u);
        EXPECT_EQ(ui.MessageBoxTexts()[0], "The project file '" + path +
                                               "' is damaged; what could be read was loaded. The file was kept as '" +
                                               path + ".bad'.");
    }
}

// Returns a rule made with new. The callers pass it straight to urlFilters and do not delete it
// themselves.
CQXUrl* Rule(int action, const char* file) {
    auto* r = new CQXUrl;
    r->action = action;
    r->protocols = 15;
    r->filePattern = file;
    return r;
}

TEST_F(ProjectFile, RoundTripKeepsSettingsAndTree) {
    CQXDoc doc;
    QXProjectSettings& s = doc.m_settings;
    s.startUrlCount = 2;
    s.startUrls[0] = "http://host.com/d/";
    s.startUrls[1] = "http://b.com/";
    s.title = "T";
    s.password = "secret";
    s.treeUpdate = 1;
    s.identity = 3;
    s.identityVersion = 8000;
    s.urlFilters.Add(Rule(1, "*.gif"));
    s.urlFilters.Add(Rule(0, "ads*"));
    auto* html = s.GetFileTypeList(1);
    // A removed, a changed and an added extension cover the three ways in which a list can differ
    // from its default.
    CQXDoc::RemoveExtension(*html, "asp");
    auto* e = CQXDoc::FindListEntry(*html, QXFileTypeEntry::Make("php"), false);
    ASSERT_NE(e, nullptr);
    e->enabled = 0;
    e->maxLimitOn = 1;
    e->maxSize = 5000;
    QXFileTypeEntry extra = QXFileTypeEntry::Make("xyz");
    s.GetFileTypeList(2)->Add(&extra);

    CQXDocTree& t = doc.m_tree;
    CQXDocNode* root = t.CreateRoot("R");
    // Gives the tree a child, a grandchild and a sibling, so the child, parent, next and previous
    // links all have to be restored.
    CQXDocNode* page = t.AddNode(root, true, QX_NODE_PAGE, "http://host.com/d/index.htm");
    CQXDocNode* img = t.AddNode(page, true, QX_NODE_FILE, "http://host.com/img/a.gif");
    t.AddNode(root, true, QX_NODE_PAGE, "http://b.com/x/y.htm");
    img->level = 2;
    img->size = 1234;
    img->folderDepth = -1;
    img->SetQueueState(1);
    img->SetReason(-1);
    img->SetLocalPath("/proj/dl/img/a.gif");

    const std::string bytes = Save(doc);
    // Saving must leave the tree untouched: three nodes besides the root, as before.
    EXPECT_EQ(t.GetCount(), 3);

    CQXDoc back;
    Load(back, bytes);
    EXPECT_TRUE(back.GetProjectReadError().empty()) << back.GetProjectReadError();
    QXProjectSettings expected = s;
    expected.treeUpdate = 1;
    // Loading yields 1 for siteStructure, so the expected copy is adjusted before the comparison.
    expected.siteStructure = 1;
    EXPECT_TRUE(CQXDoc::AreSettingsEqual(&expected, &back.m_settings));
    EXPECT_EQ(back.m_settings.password, "secret");
    EXPECT_EQ(back.m_settings.identityVersion, 8000);
    EXPECT_EQ(back.m_tree.GetCount(), 3);
    CQXDocNode* r = back.m_tree.GetRoot();
    ASSERT_TRUE(r && r->firstChild && r->firstChild->firstChild && r->firstChild->next);
    CQXDocNode* bi = r->firstChild->firstChild;
    EXPECT_EQ(bi->GetUrl(), "http://host.com/img/a.gif");
    EXPECT_EQ(bi->GetLocalPath(), "/proj/dl/img/a.gif");
    EXPECT_EQ(bi->level, 2);
    EXPECT_EQ(bi->size, 1234);
    EXPECT_EQ(bi->folderDepth, -1);
    EXPECT_EQ(bi->stateWord, img->stateWord);
    EXPECT_EQ(r->firstChild->next->GetUrl(), "http://b.com/x/y.htm");
    EXPECT_EQ(r->firstChild->next->prev, r->firstChild);

    // A second save of what was read gives the same bytes.
    EXPECT_EQ(Save(back), bytes);
}

// Addresses come back as they were saved: paths keep their case (a server
// may tell /D/ from /d/); only the scheme and host, which never name another
// file, may come back in the start address's case.
TEST_F(ProjectFile, StoredAddressesKeepTheirPathCase) {
    struct Case { const char* saved; const char* read; };
    const Case cases[] = {
        {"http://h.com/d/a.htm", "http://h.com/d/a.htm"},
        {"http://h.com/D/a.htm", "http://h.com/D/a.htm"},
        {"http://h.com/d/E/a.htm", "http://h.com/d/E/a.htm"},
        {"http://h.com/d/e/A.HTM", "http://h.com/d/e/A.HTM"},
        {"http://h.com/X/a.htm", "http://h.com/X/a.htm"},
        {"http://h.com/", "http://h.com/"},
        {"http://H.COM/d/a.htm", "http://h.com/d/a.htm"},
        {"HTTP://h.com/D/a.htm", "http://h.com/D/a.htm"},
        {"http://www.h.com/d/a.htm", "http://www.h.com/d/a.htm"},
        {"https://h.com/d/a.htm", "https://h.com/d/a.htm"},
    };
    CQXDoc doc;
    doc.m_settings.startUrls[0] = "http://h.com/d/index.htm";
    CQXDocNode* root = doc.m_tree.CreateRoot("R");
    // All nodes become siblings in table order, so the loop below can walk the next links in step
    // with the cases.
    for (const Case& c : cases) doc.m_tree.AddNode(root, true, QX_NODE_FILE, c.saved);
    CQXDoc back;
    Load(back, Save(doc));
    EXPECT_TRUE(back.GetProjectReadError().empty()) << back.GetProjectReadError();
    CQXDocNode* n = back.m_tree.GetRoot() ? back.m_tree.GetRoot()->firstChild : nullptr;
    for (const Case& c : cases) {
        ASSERT_NE(n, nullptr) << c.saved;
        EXPECT_EQ(n->GetUrl(), c.read) << c.saved;
        n = n->next;
    }
    // The list must end exactly where the table does, so no extra node was read.
    EXPECT_EQ(n, nullptr);
}

TEST_F(ProjectFile, DefaultListsStoreOnlyExtras) {
    CQXDoc doc;
    std::string out;
    CQXArchive ar = CQXArchive::ForWritingString(&out);
    CQXDoc::WriteFileTypeDiffs(ar, *doc.m_settings.GetFileTypeList(8), 8);
    Bytes expect;
    // The leading 8 is the number of entries, one for each extension in the loop. Even an
    // untouched document writes them, so they count as additions to the list that the format takes
    // for granted.
    expect.i32(8);
    for (const char* ext : {"pls", "ogg", "oga", "opus", "m4a", "aac", "flac", "weba"})
        expect.i32(8).u8(1).str(ext);
    EXPECT_EQ(out, expect.b);
}

TEST_F(ProjectFile, DuplicateRulesAndManyStartAddresses) {
    Bytes rules;
    rules.i32(2);
    // Both rules are identical, and the reader keeps only one of them.
    for (int i = 0; i < 2; ++i) rules.i32(1).i32(15).str("").str("").str("*.GIF");
    CQXDoc doc;
    CQXArchive ar = CQXArchive::ForReadingMemory(rules.b.data(), rules.b.size());
    CQXDoc::ReadUrlRules(ar, doc.m_settings.urlFilters);
    EXPECT_EQ(doc.m_settings.urlFilters.GetSize(), 1);

    CQXDoc many;
    many.m_settings.startUrlCount = 100;
    // Start addresses are not merged the way rules are: a hundred equal ones come back as a
    // hundred.
    for (auto& u : many.m_settings.startUrls) u = "http://a.com/";
    std::string bytes = Save(many);
    CQXDoc back;
    Load(back, bytes);
    EXPECT_EQ(back.m_settings.startUrlCount, 100);
}

TEST_F(ProjectFile, HostileTreesLoadSafely) {
    struct Case { const char* name; Bytes tree; };
    std::vector<Case> cases;
    {
        Bytes t;  // a count far beyond the file
        // Claims 2147483647 records but supplies one, so the count cannot be used as a size to
        // reserve or as proof that more data follows.
        t.i32(0x7FFFFFFF).i32(1).cstr("R").i32(0).i32(-1).i32(-1).i32(-1).i32(-1);
        cases.push_back({"huge count", t});
    }
    {
        Bytes t;  // node 1 is its own next sibling and node 2's parent is itself
        t.i32(3);
        t.i32(1).cstr("R").i32(0).i32(-1).i32(-1).i32(-1).i32(1);
        t.i32(3).cstr("").cstr("").cstr("http://h/a").i32(0).i32(0).i32(1).i32(-1).i32(1).i32(0).i32(2);
        t.i32(3).cstr("").cstr("").cstr("http://h/b").i32(0).i32(0).i32(2).i32(-1).i32(-1).i32(2).i32(-1);
        cases.push_back({"cycles", t});
    }
    {
        Bytes t;  // a parent after the node
        t.i32(2);
        t.i32(1).cstr("R").i32(0).i32(-1).i32(-1).i32(-1).i32(1);
        // The parent index 7 points outside a tree of two records.
        t.i32(3).cstr("").cstr("").cstr("x").i32(0).i32(0).i32(1).i32(-1).i32(-1).i32(7).i32(-1);
        cases.push_back({"missing parent", t});
    }
    {
        Bytes t;  // huge string length
        // A string length of almost 2 GB with no bytes behind it; reading must stop at the end of
        // the data.
        t.i32(1).i32(1).i32(0x7FFFFFF0);
        cases.push_back({"huge string", t});
    }
    for (const auto& c : cases) {
        CQXDoc doc;
        Bytes f = Block1();
        f.b += c.tree.b;
        Load(doc, f.b);
        // Block 1 was complete before the tree began, so its settings have to survive whatever the
        // tree does.
        EXPECT_EQ(doc.m_settings.connections, 7) << c.name;
        int walked = 0;
        CQXDocNode* root = doc.m_tree.GetRoot();
        // The cap turns an endless walk into a failed check instead of a test that hangs. No case
        // supplies more than three records, so a sound tree stays far below it. With no root, both
        // walks are skipped.
        for (CQXDocNode* x = root; x && walked < 100; x = CQXDocTree::NextPreOrder(x, root)) ++walked;
        EXPECT_LT(walked, 100) << c.name;
        // The counter carries on from the first walk, so the limit of 200 covers both. The second
        // walk uses a different order and could run into a loop that the first one misses.
        for (CQXDocNode* x = root; x; x = CQXDocTree::NextLevelOrder(x, root))
            if (++walked > 200) break;
        EXPECT_LT(walked, 200) << c.name;
    }
}

}  // namespace
