/*
 * Writes small version documents to a temporary folder, reads them with QXUpdateInfo::ReadFile and
 * checks the four strings left in the record. Most tests go through one helper that takes a
 * starting record, so a test can tell a value that was left alone from one that was cleared. The
 * replay of the fuzz corpus calls ReadFile directly and checks general rules instead of exact
 * values: a successful read has a version, and no value is longer than 1039 bytes.
 */
#include "extract/QXUpdateInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using qxtest::TempDir;
using qxtest::WriteFile;

namespace {

// The return value and the record travel together because a failed read still changes some fields,
// and the failure test looks at both.
struct Read {
    bool ok = false;
    QXUpdateInfo info;
};

// The record is set to start before the read, so whatever ReadFile doesn't touch still shows the
// caller's old values afterwards.
Read ReadBytes(const std::string& bytes, QXUpdateInfo start = {}) {
    TempDir dir;
    const std::string path = dir.str() + "/qx_pro_version.xml";
    WriteFile(path, bytes);
    Read r;
    r.info = start;
    r.ok = r.info.ReadFile(path);
    return r;
}

} // namespace

TEST(UpdateInfo, ReadsAllFourValues) {
    // The features text holds a backslash and the letter n, not a line break, and must come back
    // as those two characters. The alternative address loses the blanks around its CDATA section,
    // and the unknown element other is passed over.
    const Read r = ReadBytes(
        "<?xml version=\"1.0\"?>\n<root><product name=\"x\" version=\"7.2\">"
        "<features>Faster copies\\nNew skins</features>"
        "<download url=\"https://h.example/get\"/>"
        "<alternative>  <![CDATA[https://h.example/ping]]>  </alternative>"
        "<other>ignored</other></product></root>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.version, "7.2");
    EXPECT_EQ(r.info.features, "Faster copies\\nNew skins");
    EXPECT_EQ(r.info.download, "https://h.example/get");
    EXPECT_EQ(r.info.alternative, "https://h.example/ping");
}

TEST(UpdateInfo, NamesOfChildrenAndAttributesIgnoreCase) {
    // The product element stays in lower case here because its own name is matched exactly; only
    // its children and the attributes ignore case.
    const Read r = ReadBytes("<product VERSION=\"8\"><FEATURES>f</FEATURES>"
                             "<Download URL=\"u\"/><ALTERNATIVE>a</ALTERNATIVE></product>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.version, "8");
    EXPECT_EQ(r.info.features, "f");
    EXPECT_EQ(r.info.download, "u");
    EXPECT_EQ(r.info.alternative, "a");
}

TEST(UpdateInfo, AlternativeMarkers) {
    struct Case { const char* text; const char* expect; };
    // A real CDATA section is resolved by XML parsing, but escaped markers arrive as plain text
    // and have to be stripped from the value. With "a]]>b]]>" the first end marker sits at offset
    // 1, so nothing is cut and the last marker stays as well.
    const Case cases[] = {
        {"&lt;![CDATA[x]]&gt;", "x"},                  // markers that survive as characters
        {"  plain  ", "plain"},
        {"a]]&gt;b]]&gt;", "a]]>b]]>"},               // first "]]>" is not at the end
        {"<![CDATA[a]]>", "a"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Read r = ReadBytes(std::string("<product version=\"1\"><alternative>") + c.text +
                                 "</alternative></product>");
        ASSERT_TRUE(r.ok) << c.text;
        EXPECT_EQ(r.info.alternative, c.expect) << c.text;
    }
}

TEST(UpdateInfo, LaterChildOverwritesEarlier) {
    // The second features element is empty and still counts: "one" is replaced by the empty
    // string, not kept.
    const Read r = ReadBytes("<product version=\"1\"><download url=\"a\"/><download url=\"b\"/>"
                             "<features>one</features><features></features></product>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.download, "b");
    EXPECT_EQ(r.info.features, "");
}

TEST(UpdateInfo, FirstProductCountsAndNameIsExact) {
    // Product with a capital letter is no match, so 9 is passed over, 2 is taken and the third
    // element is never used.
    const Read r = ReadBytes("<r><Product version=\"9\"/><product version=\"2\"/>"
                             "<product version=\"3\"/></r>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.version, "2");
}

TEST(UpdateInfo, FailuresEmptyDownloadAndAlternative) {
    // Old values in the record show which fields a failed read resets. Alternative is cleared in
    // each case, while version survives unless the document supplies an empty one.
    QXUpdateInfo start;
    start.version = "keep";
    start.features = "keep";
    start.download = "old";
    start.alternative = "old";
    struct Case { const char* name; std::string bytes; bool versionKept; };
    // An empty version attribute is stored before the read fails, so "keep" is lost there. The
    // binary case needs its explicit length of 5, because its first byte is a zero and would
    // otherwise end the string at once.
    const Case cases[] = {
        {"not xml", "this is not <xml", true},
        {"empty file", "", true},
        {"no product", "<r><item version=\"1\"/></r>", true},
        {"no version", "<product><download url=\"u\"/></product>", true},
        {"empty version", "<product version=\"\"/>", false},
        {"binary", std::string("\0\xff\xfe<\x01", 5), true},
    };
    for (const Case& c : cases) {
        const Read r = ReadBytes(c.bytes, start);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.info.alternative, "") << c.name;
        if (c.versionKept) {
            EXPECT_EQ(r.info.version, "keep") << c.name;
        }
        // The document without a version has a download address of its own, so an empty download
        // can't be expected of it.
        if (std::string(c.name) != "no version") {
            EXPECT_EQ(r.info.download, "") << c.name;
        }
    }
    // A path that can't be opened must clear the old download just as a bad document does.
    QXUpdateInfo missing = start;
    EXPECT_FALSE(missing.ReadFile("/nonexistent/qx_pro_version.xml"));
    EXPECT_EQ(missing.download, "");
}

TEST(UpdateInfo, EntitiesAreNeverExpanded) {
    // If entities were expanded, version would become forty letters a (four times ten) and
    // features would hold a local file's text. The return value is left open, as only the absence
    // of that text matters.
    const Read r = ReadBytes("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">"
                             "<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                             "<product version=\"&b;\"><features>&e;</features></product>");
    EXPECT_EQ(r.info.version.find("aaaa"), std::string::npos);
    EXPECT_EQ(r.info.features.find("root"), std::string::npos);
}

TEST(UpdateInfo, LongValuesAreCut) {
    const std::string big(5000, 'v');
    // Overlong values don't fail the read: 5000 characters are cut to 1039 and the result still
    // counts as a success.
    const Read r = ReadBytes("<product version=\"" + big + "\"><features>" + big +
                             "</features></product>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.version.size(), 1039u);
    EXPECT_EQ(r.info.features.size(), 1039u);
}

// The fuzz target's corpus replays here as a regression.
TEST(UpdateInfo, FuzzCorpusReplays) {
    const std::filesystem::path dir = std::filesystem::path(QX_SOURCE_DIR) / "fuzz/corpus/update_info_fuzz";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        QXUpdateInfo info;
        const bool ok = info.ReadFile(e.path().string());
        // Corpus files may well be refused; the rule is only that a file that is accepted has a
        // version.
        EXPECT_TRUE(!ok || !info.version.empty()) << e.path();
        for (const std::string* s : {&info.version, &info.features, &info.download, &info.alternative})
            EXPECT_LE(s->size(), 1039u) << e.path();
        // This one file has to be readable, so a reader that refused everything could not pass.
        if (e.path().filename() == "full.xml") {
            EXPECT_TRUE(ok);
        }
        EXPECT_EQ(info.version.find("root:"), std::string::npos) << e.path();
        ++files;
    }
    // With an empty folder the loop would check nothing and the test would pass without this line.
    EXPECT_GT(files, 0);
}
