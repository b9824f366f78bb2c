// The Projects pane's list file and clipboard block: byte fixtures, round
// trips, damaged and hostile input, moves.
#include "model/QXProjectList.h"
#include "model/QXProjectsClipboard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The exact bytes ToText() must give for Sample(). Lines end in CR LF. The root and the folders
// open with a tag that already ends in "/>" and are closed later by a line of their own, while a
// project has no closing line. Weekly stands after the close of Empty, so a reader that failed to
// step back to News there would put it in the wrong folder.
const char kListFile[] =
    "<ALL_PROJECTS name=\"My Sites\"/>\r\n"
    "<FOLDER name=\"News\"/>\r\n"
    "<PROJECT name=\"Daily\" file=\"/home/u/daily.qxp\" status=\"2\"/>\r\n"
    "<FOLDER name=\"Empty\"/>\r\n"
    "</FOLDER>\r\n"
    "<PROJECT name=\"Weekly\" file=\"/home/u/weekly.qxp\" status=\"5\"/>\r\n"
    "</FOLDER>\r\n"
    "<PROJECT name=\"Docs\" file=\"/home/u/docs.qxp\" status=\"0\"/>\r\n"
    "</ALL_PROJECTS>\r\n";

// Folders as "[name]", projects as "name|file|status", nesting by "(...)".
std::string Shape(const QXProjectEntry* e) {
    // Status appears for projects alone, so a folder's status can't be checked through this text.
    std::string s = e->IsProject() ? e->name + "|" + e->file + "|" + std::to_string(e->status)
                                   : "[" + e->name + "]";
    // An entry without children gets no brackets: an empty folder gives "[Empty]", and a list
    // holding just its root gives "[R]".
    if (!e->children.empty()) {
        s += "(";
        // The last child is found by comparing pointers, not contents, so siblings with equal text
        // still get their comma.
        for (const auto& c : e->children) s += Shape(c.get()) + (c == e->children.back() ? "" : ",");
        s += ")";
    }
    return s;
}

// Builds the tree that kListFile describes. A null parent puts the entry under the root, and
// Insert() adds it after the children already there, so the calls must follow the order of the
// fixture's lines. The pointer to News is kept because the next three calls name it as their
// parent.
QXProjectList Sample() {
    QXProjectList list("My Sites");
    QXProjectEntry* news = list.Insert(list.NewEntry(QXProjectEntry::kFolder, "News"), nullptr);
    list.Insert(list.NewEntry(QXProjectEntry::kProject, "Daily", "/home/u/daily.qxp", 2), news);
    list.Insert(list.NewEntry(QXProjectEntry::kFolder, "Empty"), news);
    list.Insert(list.NewEntry(QXProjectEntry::kProject, "Weekly", "/home/u/weekly.qxp", 5), news);
    list.Insert(list.NewEntry(QXProjectEntry::kProject, "Docs", "/home/u/docs.qxp", 0), nullptr);
    return list;
}

TEST(ProjectListFile, WritesTheFixtureAndReadsItBack) {
    QXProjectList list = Sample();
    EXPECT_EQ(list.ToText(), kListFile);
    qxtest::TempDir dir;
    const std::string path = (dir.path() / "_QXprojects.qxpl").string();
    ASSERT_TRUE(list.WriteFile(path));
    EXPECT_EQ(qxtest::ReadFile(path), kListFile);

    QXProjectList back;
    // Starts non-empty so that the check after the read proves a good read clears it.
    std::string message = "x";
    ASSERT_TRUE(back.ReadFile(path, &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(Shape(back.Root()), Shape(list.Root()));
    // The root is counted too: one root, two folders and three projects.
    EXPECT_EQ(back.Count(), 6u);
    // The file holds no open or closed state; a folder that was read comes back expanded.
    EXPECT_TRUE(back.Root()->children[0]->expanded);
    EXPECT_EQ(back.ToText(), kListFile);
    // LF alone reads the same.
    std::string lf = kListFile;
    std::erase(lf, '\r');
    QXProjectList fromLf;
    fromLf.ReadText(lf, &message);
    EXPECT_EQ(Shape(fromLf.Root()), Shape(list.Root()));
}

// A list far longer than one read of the file comes back whole.
TEST(ProjectListFile, ReadsAListOfManyProjectsWhole) {
    QXProjectList list("All Projects");
    // Status runs through 0 to 5 again and again, so a project that lost or swapped its status
    // shows up in the text comparison at the end.
    for (int i = 0; i < 3000; ++i)
        list.Insert(list.NewEntry(QXProjectEntry::kProject, "Site " + std::to_string(i),
                                  "/home/u/sites/site-" + std::to_string(i) + ".qxp", i % 6),
                    nullptr);
    qxtest::TempDir dir;
    const std::string path = (dir.path() / "_QXprojects.qxpl").string();
    ASSERT_TRUE(list.WriteFile(path));
    // Guards the premise of the test. A line takes up to 75 bytes, so 3000 of them make about 222
    // KB against the 196,608 bytes asked for here; a shorter line format would need more projects.
    ASSERT_GT(qxtest::ReadFile(path).size(), 3u * 64u * 1024u);
    QXProjectList back;
    std::string message = "x";
    ASSERT_TRUE(back.ReadFile(path, &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(back.Count(), 3001u);
    // The count alone would miss entries that were reordered or cut; comparing the texts covers
    // order, names, files and status.
    EXPECT_EQ(back.ToText(), list.ToText());
}

TEST(ProjectListFile, WriteReplacesAtomicallyAndReportsFailure) {
    qxtest::TempDir dir;
    const std::string path = (dir.path() / "list.qxpl").string();
    qxtest::WriteFile(path, "old contents that are longer than nothing");
    QXProjectList empty("All Projects");
    ASSERT_TRUE(empty.WriteFile(path));
    EXPECT_EQ(qxtest::ReadFile(path), "<ALL_PROJECTS name=\"All Projects\"/>\r\n</ALL_PROJECTS>\r\n");
    int files = 0;
    // Counts what the folder holds after the write. The list itself is the single entry expected.
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);   // no temporary file left
    std::string error;
    // The parent folder doesn't exist. WriteFile() must fail and fill in the message, not create
    // the folder.
    EXPECT_FALSE(empty.WriteFile((dir.path() / "missing" / "list.qxpl").string(), &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos);
    QXProjectList none;
    EXPECT_FALSE(none.ReadFile((dir.path() / "nothing.qxpl").string(), &error));
    // After a failed read the list still has its root, under the default name, so callers can go
    // on using it.
    EXPECT_EQ(none.Root()->name, "All Projects");
}

TEST(ProjectListFile, ReadsLinesAsTheFormatSays) {
    // The expected tree is written in the notation of Shape(). A root line without a name gives
    // "[]", an empty name and not the default one. The status " -4z" gives -4: the leading blank
    // is skipped and reading stops at the first character that is no digit.
    struct Case {
        const char* text;
        const char* shape;
    } cases[] = {
        // Tags in any case; keys only as written; lines before the root ignored.
        {"<project name=\"x\" file=\"/a\"/>\n<all_projects name=\"R\"/>\n<Project NAME=\"n\" name=\"p\" "
         "file=\"/p\" status=\"3\"/>\n</ALL_PROJECTS>\n",
         "[R](p|/p|3)"},
        {"<ALL_PROJECTS />\n</ALL_PROJECTS>\n", "[]"},
        // Reading stops at the root's closing line.
        {"<ALL_PROJECTS name=\"R\"/>\n</ALL_PROJECTS>\n<PROJECT name=\"late\" file=\"/l\"/>\n", "[R]"},
        // Missing, empty and non-numeric status read as 0; a sign and digits count.
        {"<ALL_PROJECTS name=\"R\"/>\n<PROJECT name=\"a\" file=\"/a\"/>\n<PROJECT name=\"b\" file=\"/b\" "
         "status=\"\"/>\n<PROJECT name=\"c\" file=\"/c\" status=\"x1\"/>\n<PROJECT name=\"d\" file=\"/d\" "
         "status=\" -4z\"/>\n</ALL_PROJECTS>\n",
         "[R](a|/a|0,b|/b|0,c|/c|0,d|/d|-4)"},
        // A quote cuts the value; a name holding the text of a later key keeps the file.
        {"<ALL_PROJECTS name=\"R\"/>\n<PROJECT name=\"say \"hi\"\" file=\"/s\"/>\n<PROJECT name=\"file=x\" "
         "file=\"/real\" status=\"1\"/>\n</ALL_PROJECTS>\n",
         "[R](say |/s|0,file=x|/real|1)"},
        // Unknown tags and blank lines are skipped.
        {"<ALL_PROJECTS name=\"R\"/>\n\n<OTHER/>\n  <FOLDER name=\"F\"/>  \n</FOLDER>\n</ALL_PROJECTS>\n", "[R]([F])"},
    };
    for (const Case& c : cases) {
        QXProjectList list;
        std::string message;
        list.ReadText(c.text, &message);
        EXPECT_EQ(Shape(list.Root()), c.shape) << c.text;
        // None of these oddities counts as damage, so no message may be given for them.
        EXPECT_EQ(message, "") << c.text;
    }
}

TEST(ProjectListFile, DamagedFileReadsAsFarAsItIsGood) {
    std::string deep = "<ALL_PROJECTS name=\"R\"/>\n";
    // Opens more folders than the limit and closes none. The expected count holds only while
    // kMaxDepth stays below 100; otherwise the text would run out before the limit was met.
    for (int i = 0; i < 100; ++i) deep += "<FOLDER name=\"f\"/>\n";
    // The count includes the root, so 1 means that nothing was read below it. The first text is
    // cut after 150 bytes, right behind the closing tag of Empty: root, News, Daily and Empty make
    // 4. The text with the zero byte needs its explicit length, since a string built from the bare
    // literal would end at that byte. The long name fills kMaxLine by itself, so the tag around it
    // takes the line over the limit.
    struct Case {
        std::string text;
        std::size_t count;
        const char* says;
    } cases[] = {
        {std::string(kListFile).substr(0, 150), 4, "ends early"},
        {"<ALL_PROJECTS name=\"R\"/>\n<PROJECT name=\"a\" file=\"/a\"/>\n</FOLDER>\n<PROJECT name=\"b\" "
         "file=\"/b\"/>\n</ALL_PROJECTS>\n",
         2, "line 3 (a folder closed that was not open)"},
        {std::string("<ALL_PROJECTS name=\"R\"/>\n<PROJECT name=\"a\" file=\"/a\"/>\n<PRO\0JECT/>\n", 62), 2,
         "line 3 (binary data)"},
        {deep, 1 + QXProjectList::kMaxDepth, "nested too deep"},
        {"<ALL_PROJECTS name=\"R\"/>\n<PROJECT name=\"" + std::string(QXProjectList::kMaxLine, 'n') + "\"/>\n",
         1, "line too long"},
        {"garbage\n", 1, "holds no list"},
    };
    for (const Case& c : cases) {
        QXProjectList list;
        std::string message;
        list.ReadText(c.text, &message);
        // Entries read before the damage are kept, and nothing after it is: project "b" behind the
        // stray closing line is missing from the count of 2.
        EXPECT_EQ(list.Count(), c.count) << c.says;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(ProjectListTree, MovesAndRefusesDropsOntoOwnDescendants) {
    QXProjectList list = Sample();
    // These pointers are used through all the moves below, which works because Move() relinks the
    // entries and doesn't replace them with copies.
    QXProjectEntry* news = list.Root()->children[0].get();
    QXProjectEntry* empty = news->children[1].get();
    QXProjectEntry* docs = list.Root()->children[1].get();
    QXProjectEntry* daily = news->children[0].get();
    // Moving a folder into its own subtree would cut both off from the root.
    EXPECT_FALSE(list.Move(news, empty));   // own descendant
    EXPECT_FALSE(list.Move(news, news));
    EXPECT_FALSE(list.Move(list.Root(), docs));
    // The three refused moves must have changed nothing.
    EXPECT_EQ(Shape(list.Root()), "[My Sites]([News](Daily|/home/u/daily.qxp|2,[Empty],Weekly|/home/u/weekly.qxp|5),"
                                  "Docs|/home/u/docs.qxp|0)");
    // The target decides the place. Docs dropped on Daily gives News(Docs, Daily, Empty, Weekly);
    // Daily dropped on Empty leaves News(Docs, Empty(Daily), Weekly); Empty dropped on the root
    // lands ahead of News and takes Daily along.
    ASSERT_TRUE(list.Move(docs, daily));    // before a project, in its folder
    ASSERT_TRUE(list.Move(daily, empty));   // first child of a folder
    ASSERT_TRUE(list.Move(empty, list.Root()));
    EXPECT_EQ(Shape(list.Root()), "[My Sites]([Empty](Daily|/home/u/daily.qxp|2),[News](Docs|/home/u/docs.qxp|0,"
                                  "Weekly|/home/u/weekly.qxp|5))");
    EXPECT_EQ(list.Count(), 6u);
    // File lookup ignores letter case.
    EXPECT_EQ(list.FindProjectEntry("/HOME/U/DAILY.QXP"), daily);
    list.Insert(list.NewEntry(QXProjectEntry::kProject, "Again", "/home/u/daily.qxp"), nullptr);
    // Both entries of the file go, though they sit in different folders: 6 plus the added one
    // minus 2 leaves 5.
    EXPECT_EQ(list.RemoveEntriesOfFile("/home/u/daily.qxp"), 2);
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.FindById(docs->id), docs);
}

TEST(ProjectsClipboard, BlockBytesAndRoundTrip) {
    // Two folders and three projects selected: count 3, room for five.
    const std::vector<QXClipboardProject> projects = {
        {"One", "/p/one.qxp"}, {"Two", "/p/two.qxp"}, {std::string(300, 'n'), "/p/" + std::string(400, 'f')}};
    const std::string block = BuildProjectsClipboardBlock(projects, 5);
    // The size follows the room asked for, not the projects given: a 4-byte count and five records
    // of 520 bytes make 2604. In a record the name starts at 0 and the file at 260.
    ASSERT_EQ(block.size(), 4u + 5u * 520u);
    EXPECT_EQ(block.substr(0, 4), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(block.substr(4, 4), std::string("One\0", 4));
    EXPECT_EQ(block.substr(4 + 260, 11), std::string("/p/one.qxp\0", 11));
    // Zero after each terminator and in the unused records.
    EXPECT_EQ(block.find_first_not_of('\0', 4 + 3 * 520), std::string::npos);
    EXPECT_EQ(block.find_first_not_of('\0', 4 + 4), 4u + 260u);
    std::vector<QXClipboardProject> back;
    std::string error;
    ASSERT_TRUE(ReadProjectsClipboardBlock(block, back, &error));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], projects[0]);
    EXPECT_EQ(back[1], projects[1]);
    // A field has 260 bytes and one is needed for the terminator, so 300 characters are cut to
    // 259.
    EXPECT_EQ(back[2].name, std::string(259, 'n'));
    EXPECT_EQ(back[2].file, projects[2].file.substr(0, 259));
    // A UTF-8 character is not split by the cut.
    const std::string wide = std::string(258, 'a') + "\xC3\xA9";
    ASSERT_TRUE(ReadProjectsClipboardBlock(BuildProjectsClipboardBlock({{wide, "/f"}}, 1), back, &error));
    // The name has 260 bytes. A plain cut at 259 would keep the first half of the two-byte
    // character, so the whole character goes and 258 bytes remain.
    EXPECT_EQ(back[0].name, std::string(258, 'a'));
}

TEST(ProjectsClipboard, HostileBlocksGiveAnError) {
    std::string good = BuildProjectsClipboardBlock({{"a", "/a"}, {"b", "/b"}}, 2);
    std::string noEnd = good;
    // Overwrites all 260 bytes of the second record's name, terminator included. The first record
    // stays good, so this also shows that a late error gives no partial result.
    std::fill(noEnd.begin() + 4 + 520, noEnd.begin() + 4 + 780, 'x');
    // The block of 1039 zero bytes is one short of the two records its count claims. The largest
    // positive count times 520 doesn't fit in 32 bits, so a size check done in that width could
    // let it through.
    struct Case {
        std::string block;
        const char* says;
    } cases[] = {
        {"", "too short"},
        {std::string("\x01\0\0", 3), "too short"},
        {std::string("\xff\xff\xff\xff", 4) + std::string(520, '\0'), "negative"},
        {std::string("\x02\0\0\0", 4) + std::string(1039, '\0'), "beyond"},
        {std::string("\xff\xff\xff\x7f", 4) + std::string(520, '\0'), "beyond"},
        {noEnd, "no end"},
    };
    for (const Case& c : cases) {
        // Holds an old entry so that the check below proves a failed read empties the list.
        std::vector<QXClipboardProject> out{{"stale", "/stale"}};
        std::string error;
        EXPECT_FALSE(ReadProjectsClipboardBlock(c.block, out, &error)) << c.says;
        EXPECT_TRUE(out.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::vector<QXClipboardProject> out;
    // A count of zero with no records is a valid block, and the error pointer may be null.
    EXPECT_TRUE(ReadProjectsClipboardBlock(std::string(4, '\0'), out, nullptr));
    EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {

// The fuzz target's corpus replays here too (byte 0 chooses the reader).
TEST(ProjectsListCorpus, ReplaysWithoutFault) {
    const std::filesystem::path dir = std::filesystem::path(QX_SOURCE_DIR) / "fuzz/corpus/projects_list_fuzz";
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        const std::string bytes = qxtest::ReadFile(f.path());
        // An empty file has no byte to choose a reader with, and it isn't counted as replayed.
        if (bytes.empty()) continue;
        ++files;
        const std::string_view input = std::string_view(bytes).substr(1);
        std::string message;
        if (bytes[0] & 1) {
            std::vector<QXClipboardProject> out;
            const bool ok = ReadProjectsClipboardBlock(input, out, &message);
            // Every clipboard input but the one named clip_good must be refused.
            EXPECT_EQ(ok, f.path().filename() == "clip_good") << f.path();
            continue;
        }
        QXProjectList list;
        list.ReadText(input, &message);
        QXProjectList back;
        // The first read may report damage, and its message is dropped. What it kept must then
        // write to a text that reads back without a message and writes the same again.
        back.ReadText(list.ToText(), &message);
        EXPECT_EQ(message, "") << f.path();
        EXPECT_EQ(back.ToText(), list.ToText()) << f.path();
    }
    // Keeps the test from passing on an empty or thinned-out corpus.
    EXPECT_GE(files, 9);
}

}  // namespace
