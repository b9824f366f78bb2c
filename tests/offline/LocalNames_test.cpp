/*
 * Checks how a web address becomes a file path below a download folder, first through the bare
 * naming rule and later through a document that supplies the rule's inputs from its own settings.
 * The early tests fill a context, change one field of it and compare the path and the two changed
 * flags with worked examples. Naming may write to the URL string it is given, so the helpers pass
 * copies and some tests inspect the URL afterwards. The document tests then hold the document's
 * answers against the bare rule, across setting changes, repeated calls and threads. Another group
 * feeds in awkward addresses and asks only that the path stays inside the folder.
 */
#include "offline/LocalNames.h"

#include "model/CQXDoc.h"
#include "model/UrlForms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both constants end in a slash, since the tests build expected paths and addresses by plain
// concatenation.
constexpr const char* kFolder = "/Sites/Proj/";
// Two folders below the host, which gives the examples room to climb: one level up is expected as
// Upper1, two levels up as Upper2.
constexpr const char* kStart = "http://server/docs/guide/";

// A document naming files below /dl/site/ for the start address
// http://h.example/a/, its settings at their defaults.
void SetUpNamingDoc(CQXDoc& doc)
{
    CQXDoc::SetDefaultSettings(doc.m_settings);
    doc.SetCurrentFolder("/dl/site/");
    doc.SetStartUrl("http://h.example/a/");
}

// Settings at their defaults, with the default file-type lists.
const QXProjectSettings& DefaultSettings()
{
    // Built once, on first use, and kept until the program ends, so the file-type list a context
    // takes from it stays valid for as long as a test uses that context.
    static const QXProjectSettings s = [] {
        QXProjectSettings r;
        CQXDoc::SetDefaultSettings(r);
        return r;
    }();
    return s;
}

// Fills in only the folders, the layout and the page types. The other fields keep the struct's own
// defaults, and a test that needs something else overrides them on the returned copy.
QXLocalNameContext Context(int layout)
{
    QXLocalNameContext ctx;
    ctx.folder = kFolder;
    ctx.startFolder = kStart;
    ctx.layout = layout;
    ctx.htmlTypes = DefaultSettings().GetFileTypeList(QX_FT_HTML);
    return ctx;
}

// Result of one naming: the path, the flag raised for the caller and the flag raised for the
// document. The flags are kept apart because the one-directory layout can raise the first without
// the second.
struct Named {
    std::string path;
    int changed = 0;
    int docChanged = 0;
};

// Names the address twice, once with only the caller's flag attached and once with only the
// document's, and expects the same path both times, so the choice of flag cannot influence the
// name. The second URL is copied after the first call and therefore starts from whatever that call
// left, such as an added closing slash.
Named Name(const QXLocalNameContext& ctx, std::string url, bool isPage = true, bool append = true)
{
    Named n;
    std::atomic<int> doc{0};
    MakeLocalName(ctx, url, n.path, append, isPage, QXChangedFlags{&n.changed, nullptr});
    std::string url2 = url;
    std::string again;
    MakeLocalName(ctx, url2, again, append, isPage, QXChangedFlags{nullptr, &doc});
    EXPECT_EQ(again, n.path);
    n.docChanged = doc.load();
    return n;
}

// The arrays are indexed by layout number: 0 places files relative to the start folder, 1 repeats
// host and full path, 2 puts everything in one directory. The flag array holds the expected
// caller's flag for the same three layouts.
struct LayoutCase {
    const char* url;
    const char* expected[3];
    int flag[3];
};

TEST(LocalNamesLayouts, WorkedExamples)
{
    // Each row is one address under the three layouts. For sub/pic.gif, layout 0 keeps the folder,
    // layout 1 puts server/docs/guide in front of it, and layout 2 joins folder and name into
    // sub_pic.gif. An address on another host begins with the host's name even in layout 0, and a
    // last segment without an extension becomes a folder holding the default page.
    const LayoutCase cases[] = {
        {"http://server/docs/guide/",
         {"/Sites/Proj/default.htm", "/Sites/Proj/server/docs/guide/default.htm", "/Sites/Proj/default.htm"},
         {0, 0, 0}},
        {"http://server/docs/guide/intro.html",
         {"/Sites/Proj/intro.html", "/Sites/Proj/server/docs/guide/intro.html", "/Sites/Proj/intro.html"},
         {0, 0, 1}},
        {"http://server/docs/guide/ch1/",
         {"/Sites/Proj/ch1/default.htm", "/Sites/Proj/server/docs/guide/ch1/default.htm",
          "/Sites/Proj/ch1_/default.htm"},
         {0, 0, 1}},
        {"http://server/docs/guide/sub/pic.gif",
         {"/Sites/Proj/sub/pic.gif", "/Sites/Proj/server/docs/guide/sub/pic.gif", "/Sites/Proj/sub_pic.gif"},
         {0, 0, 1}},
        {"http://server/docs/",
         {"/Sites/Proj/Upper1/default.htm", "/Sites/Proj/server/docs/default.htm",
          "/Sites/Proj/Upper1/default.htm"},
         {0, 0, 1}},
        {"http://server/",
         {"/Sites/Proj/Upper2/default.htm", "/Sites/Proj/server/default.htm", "/Sites/Proj/Upper2/default.htm"},
         {0, 0, 1}},
        {"http://other/a/b",
         {"/Sites/Proj/other/a/b/default.htm", "/Sites/Proj/other/a/b/default.htm",
          "/Sites/Proj/other_a_b_default.htm"},
         {1, 1, 1}},
        {"http://other/a/b.css",
         {"/Sites/Proj/other/a/b.css", "/Sites/Proj/other/a/b.css", "/Sites/Proj/other_a_b.css"},
         {1, 1, 1}},
        {"http://10.0.0.1/file",
         {"/Sites/Proj/10.0.0.1/file/default.htm", "/Sites/Proj/10.0.0.1/file/default.htm",
          "/Sites/Proj/10.0.0.1_file_default.htm"},
         {1, 1, 1}},
        {"http://server/docs/guide/page.php?id=1",
         {"/Sites/Proj/page.php^id=1.htm", "/Sites/Proj/server/docs/guide/page.php^id=1.htm",
          "/Sites/Proj/page.php^id=1.htm"},
         {1, 1, 1}},
        // A style sheet with a query keeps a name a browser takes as a sheet.
        {"http://server/docs/guide/site.css?ver=6.4",
         {"/Sites/Proj/site.css^ver=6.4.css", "/Sites/Proj/server/docs/guide/site.css^ver=6.4.css",
          "/Sites/Proj/site.css^ver=6.4.css"},
         {1, 1, 1}},
        {"http://server/docs/guide/my%20file.htm",
         {"/Sites/Proj/my file.htm", "/Sites/Proj/server/docs/guide/my file.htm", "/Sites/Proj/my file.htm"},
         {0, 0, 1}},
        {"http://server/docs/guide/x.htm#top",
         {"/Sites/Proj/x.htm", "/Sites/Proj/server/docs/guide/x.htm", "/Sites/Proj/x.htm"},
         {0, 0, 1}},
        // A fragment with separators and a file name in it names nothing.
        {"http://server/docs/guide/wiki/Walrus.htm#/media/File:Walrus.jpg",
         {"/Sites/Proj/wiki/Walrus.htm", "/Sites/Proj/server/docs/guide/wiki/Walrus.htm",
          "/Sites/Proj/wiki_Walrus.htm"},
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        // The loop variable serves both as the layout setting and as the index into the row, so
        // the order of the arrays has to follow the layout numbers.
        for (int layout = 0; layout < 3; ++layout) {
            Named n = Name(Context(layout), c.url);
            EXPECT_EQ(n.path, c.expected[layout]) << c.url << " layout " << layout;
            EXPECT_EQ(n.changed, c.flag[layout]) << c.url << " layout " << layout;
            // Flattening reaches only the caller's flag.
            const bool docExpected = c.flag[layout] && !(layout == 2 && c.flag[0] == 0 && c.flag[1] == 0);
            // A flag set in layout 2 alone comes from flattening. For sub/pic.gif the flags are 0,
            // 0, 1, so layout 2 expects 1 for the caller and 0 for the document; for the style
            // sheet on the other host they are 1, 1, 1, and the document's flag is expected too.
            EXPECT_EQ(n.docChanged != 0, docExpected) << c.url << " layout " << layout;
        }
    }
}

TEST(LocalNamesHashed, ExamplesAndLimits)
{
    auto ctx = Context(QX_LAYOUT_RELATIVE);
    // With queries not kept, the file part becomes Qx, twelve hex digits and .htm. The folder part
    // survives, as the second example shows with sub/.
    ctx.keepQuery = false;
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/page.php?id=1&x=2").path, "/Sites/Proj/Qx8fdf8549acae.htm");
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/sub/Page.php?ID=1#top").path,
              "/Sites/Proj/sub/Qx60002e39c0ba.htm");

    // Path length limit: up to 240 characters keep the name, any setting.
    ctx.keepQuery = true;
    // The folder takes 12 of the 240 characters, which leaves 228 for the name: 224 letters and
    // the four of .gif.
    const size_t room = 240 - std::string(kFolder).size();
    std::string name240 = std::string(room - 4, 'n') + ".gif";
    EXPECT_EQ(Name(ctx, kStart + name240).path, kFolder + name240);
    // One more letter makes a path of 241 characters, the first length at which the name gives way
    // to a hashed one. The hashed name ends in .htm although the address ended in .gif.
    std::string name241 = "n" + name240;
    std::string hashed = Name(ctx, kStart + name241).path;
    EXPECT_EQ(hashed.rfind("/Sites/Proj/Qx", 0), 0u) << hashed;
    EXPECT_EQ(hashed.substr(hashed.size() - 4), ".htm");
    // In the form seen above the path has 12 + 2 + 12 + 4 = 30 characters, so the bound of 40
    // proves that the long name is gone without fixing the digits.
    EXPECT_LT(hashed.size(), 40u);

    // A long folder part is cut back below 260 characters.
    std::string deep = kStart;
    // Ten segments of 9 characters and twenty of 10 add 290 to the folder's 12, so the folder part
    // would end near 302 if it were not cut.
    for (int i = 0; i < 30; ++i)
        deep += "segment" + std::to_string(i) + "/";
    std::string p = Name(ctx, deep + "x.css").path;
    EXPECT_EQ(p.substr(p.size() - 4), ".css");
    // Measures the folder part only, as the position of the last slash. The file keeps its .css
    // ending even when the folders before it are shortened.
    EXPECT_LT(p.rfind('/'), 260u);
    EXPECT_EQ(p.rfind(kFolder, 0), 0u);
}

TEST(LocalNamesHashed, CrcCheckValues)
{
    EXPECT_EQ(Crc16("abc", 3), 0x17F6u);
    EXPECT_EQ(Crc16("123456789", 9), 0xF32Du);
    // Length 0 yields a value with all 32 bits set. It lies outside the 16-bit range, so it cannot
    // be confused with the checksum of real text.
    EXPECT_EQ(Crc16("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
    // This is the well-known check value of the common CRC-32, so a change of polynomial, start
    // value or bit order shows up here.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
}

TEST(LocalNamesEdges, StartFolderForms)
{
    for (int layout = 0; layout < 3; ++layout) {
        auto ctx = Context(layout);
        std::string url = "http://server/docs/guide";
        std::string out1, out2;
        // With the append argument true, the missing slash is written back into the caller's URL.
        // With false the URL stays as given, yet both calls must yield the name of the start
        // folder itself.
        MakeLocalName(ctx, url, out1, true, true, {});
        EXPECT_EQ(url, "http://server/docs/guide/");
        url = "http://server/docs/guide";
        MakeLocalName(ctx, url, out2, false, true, {});
        EXPECT_EQ(url, "http://server/docs/guide");
        EXPECT_EQ(out1, Name(ctx, kStart).path);
        EXPECT_EQ(out2, out1);
        // A query after the bare folder name prevents the slash from being added, even with the
        // append argument true.
        std::string q = "http://server/docs/guide?x";
        MakeLocalName(ctx, q, out1, true, true, {});
        EXPECT_EQ(q, "http://server/docs/guide?x");
    }
    // Equality is exact, the prefix test is not.
    EXPECT_EQ(Name(Context(0), "http://SERVER/docs/guide/").path, "/Sites/Proj/default.htm");
    // The host differs from the start folder in case only, and the address still counts as lying
    // below it; otherwise the flattened name would carry host and folders in front of a.gif.
    EXPECT_EQ(Name(Context(2), "http://SERVER/docs/guide/a.gif").path, "/Sites/Proj/a.gif");
    // Text prefix of the start folder stopping inside a segment.
    EXPECT_EQ(Name(Context(0), "http://server/docs/gui").path, "/Sites/Proj/Upper1/default.htm");
}

TEST(LocalNamesEdges, PipelineRules)
{
    auto ctx = Context(0);
    // For an address that is not a page, the default name loses its extension but keeps the dot.
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/", false).path, "/Sites/Proj/default.");
    // Escapes are decoded more than once: %2541 becomes %41 and then A. The second decoding raises
    // the flag, whereas the single %20 in the layout examples does not.
    Named twice = Name(ctx, "http://server/docs/guide/%2541.htm");
    EXPECT_EQ(twice.path, "/Sites/Proj/A.htm");
    EXPECT_EQ(twice.changed, 1);
    // A blank that decoding leaves at the end of a folder name turns into an underscore, and this
    // replacement does not raise the flag.
    Named blank = Name(ctx, "http://server/docs/guide/a%20/b.htm");
    EXPECT_EQ(blank.path, "/Sites/Proj/a_/b.htm");
    EXPECT_EQ(blank.changed, 0);
    EXPECT_EQ(Name(ctx, "http://server/docs/guide?x=1").path,
              "/Sites/Proj/server/docs/guide^x=1/default.htm.htm");
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/a:b*c.htm").path, "/Sites/Proj/a_b_c.htm");
    // Empty URL and no separators: the default page.
    EXPECT_EQ(Name(ctx, "").path, "/Sites/Proj/default.htm");
    EXPECT_EQ(Name(ctx, "page.htm").path, "/Sites/Proj/default.htm");
    // Retain file names under "One directory".
    auto one = Context(2);
    one.retainNames = true;
    // Retaining names drops folder and host instead of joining them with underscores, so the path
    // no longer tells which folder or host a file came from.
    EXPECT_EQ(Name(one, "http://server/docs/guide/sub/pic.gif").path, "/Sites/Proj/pic.gif");
    EXPECT_EQ(Name(one, "http://other/a/b.css").path, "/Sites/Proj/b.css");
    // Rename of non-standard pages can be switched off.
    auto keep = Context(0);
    keep.renameHtml = false;
    EXPECT_EQ(Name(keep, "http://server/docs/guide/p.php").path, "/Sites/Proj/p.php");
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/p.php").path, "/Sites/Proj/p.php.htm");
}

TEST(LocalNamesEdges, FolderTextIsKept)
{
    // The download folder's own text is never decoded or rewritten.
    auto ctx = Context(0);
    // The folder holds an escape and a question mark on purpose. In the address part they would be
    // decoded and replaced, so the test fails if the rule is ever run over the whole path instead
    // of the part after the folder.
    ctx.folder = "/home/me/100%25 sure?/";
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/a.htm").path, "/home/me/100%25 sure?/a.htm");
}

TEST(LocalNamesHelpers, DecodeAndSearch)
{
    // One pass decodes one level, so %2541 stops at %41. A percent sign without two characters
    // after it, or without a number there, becomes an underscore. The two characters are read
    // leniently: a leading blank or plus sign is accepted, and 4g counts as 4 with both characters
    // consumed. A decoded zero byte ends the string.
    const std::pair<const char*, const char*> cases[] = {
        {"%2541", "%41"}, {"a%20b", "a b"}, {"%zz", "_zz"}, {"%4", "_4"}, {"%", "_"},
        {"%4g", "\x04"}, {"% 5x", "\x05x"}, {"%+1", "\x01"}, {"ab%00cd", "ab"},
    };
    for (auto [in, expected] : cases) {
        std::string s = in;
        EXPECT_TRUE(DecodePercentEscapesInString(s)) << in;
        EXPECT_EQ(s, expected) << in;
    }
    std::string plain = "abc";
    // The result tells whether the text held anything to decode, not whether decoding succeeded:
    // the broken escapes above return true as well.
    EXPECT_FALSE(DecodePercentEscapesInString(plain));
    // Works in place on a writable array. An escape shrinks to one character and a broken percent
    // sign is replaced by one, so the text does not grow: x%41% becomes xA_.
    char buf[] = "x%41%";
    EXPECT_TRUE(DecodePercentEscapes(buf));
    EXPECT_STREQ(buf, "xA_");

    // Backslash and slash compare as equal here, and so do upper and lower case. The result is the
    // index of the match, or -1.
    EXPECT_EQ(FindPathNoCase("HTTP://Server\\Docs/x", "http://server/docs/"), 0);
    EXPECT_EQ(FindPathNoCase("abc", "abcd"), -1);
    EXPECT_EQ(FindPathNoCase("xxabc", "ABC"), 2);

    // The question mark becomes a caret and the backslash a slash, while the other forbidden
    // characters become underscores. The second slash of a pair becomes an underscore too, so no
    // empty segment arises.
    std::string chars = "a?b\"c<d>e|f\\g//h";
    CQXDoc::ReplaceInvalidFileNameChars(chars);
    EXPECT_EQ(chars, "a^b_c_d_e_f/g/_h");
}

// Lexically normal form of an absolute path.
std::string Normal(const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); }

// Checks the path as written and again after resolving it, because a raw path can begin with the
// folder and still lead out through parent segments. The resolved path must also be longer than
// the folder, so that it names something in it. The first check is an ASSERT since the segment
// walk below starts at the folder's length; it leaves only this helper, and the calling test goes
// on.
void ExpectContained(const std::string& path, const std::string& folder, const std::string& url)
{
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << url << " -> " << path;
    const std::string norm = Normal(path);
    EXPECT_EQ(norm.compare(0, folder.size(), folder), 0) << url << " -> " << path;
    EXPECT_GT(norm.size(), folder.size()) << url << " -> " << path;
    // Read as unsigned char so that bytes from 0x80 up do not count as negative and fail the
    // comparison.
    for (unsigned char c : path)
        EXPECT_GE(c, 0x20) << url;
    size_t seg = folder.size();
    // Runs one past the last character so that the final segment, which has no slash after it, is
    // checked like the others.
    for (size_t i = seg; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string s = path.substr(seg, i - seg);
        EXPECT_TRUE(s != "." && s != "..") << url << " -> " << path;
        seg = i + 1;
    }
}

TEST(LocalNamesHelpers, NumberedLocalName)
{
    // The number goes before the last extension of the file name. Dots in folder names are
    // ignored, a name that is nothing but an extension gets the number at its end, and the text
    // from the caret on counts as the query: in a^x=1.5 the dot belongs to the query, so the
    // result is a_2^x=1.5.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/g/a.html", "/d/g/a_2.html"},
        {"/d/g/a", "/d/g/a_2"},
        {"/d/g.v/a", "/d/g.v/a_2"},
        {"/d/g/a.b.html", "/d/g/a.b_2.html"},
        {"/d/g/.html", "/d/g/.html_2"},
        {"/d/g/a.htm^x=1", "/d/g/a_2.htm^x=1"},
        {"/d/g/a^x=1.5", "/d/g/a_2^x=1.5"},
    };
    for (auto [in, expected] : cases)
        EXPECT_EQ(NumberedLocalName(in, 2), expected) << in;
}

TEST(LocalNamesSafety, HostileUrlsStayInsideFolder)
{
    // Parent segments come plain, escaped once and escaped twice, since %252e only turns into a
    // dot on the second decoding. Others split the two dots with a control character, which would
    // join them again if it were simply removed. The entry built with an explicit length holds a
    // zero byte that would otherwise end the string early.
    const std::string hostile[] = {
        "http://server/docs/guide/../../../../etc/passwd",
        "http://server/docs/guide/..%2f..%2f..%2fetc/passwd",
        "http://server/docs/guide/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
        "http://server/docs/guide/%252e%252e/%252e%252e/x",
        "http://server/docs/guide/%2e%2e%2f%2e%2e%2fx",
        "http://server/docs/guide/..%5c..%5c..%5cx",
        "http://server/docs/guide/%2e%2e%5c%2e%2e%5cx",
        "http://server/docs/guide/%252e%252e%255c%252e%252e%255cx",
        "http://server/docs/guide/%252f..%252f..%252fx",
        "http://server/docs/guide/..\\..\\..\\x",
        "http://server/docs/guide/.%00./x",
        "http://server/docs/guide/.%01./x",
        "http://server/docs/guide/%2e%01%2e/x",
        "http://server/docs/guide/.\x01./x",
        std::string("http://server/docs/guide/.\0./x", 31),
        "http://../../../x",
        "http://%2e%2e/%2e%2e/x",
        "file:///../../etc/passwd",
        "file://..",
        "http://server/docs/guide/.",
        "http://server/docs/guide/..",
        "http://server/docs/guide/%2e",
        "http://server/docs/guide/%2E%2E",
        "http://server/docs/guide/%2e%2e?x",
        "http://server/docs/guide/..#x",
        "http://server/docs/guide/..?/../../x",
        "..",
        "../",
        "/../../x",
        "/",
        "//",
        "http://server/docs/guide/" + std::string(5000, 'a'),
        "http://server/docs/guide/" + std::string(300, '/') + "x",
        "http://server/" + std::string(3000, '.') + "/x",
        "http://server/docs/guide/\r\n../x",
        "javascript:alert(1)",
        "mailto:a@b",
    };
    // Three layouts, two name settings, two query settings and both page forms make 24 namings for
    // each address. Only containment is checked, so an entry can be added without working out its
    // name.
    for (int layout = 0; layout < 3; ++layout) {
        for (bool retain : {false, true}) {
            for (bool keepQuery : {false, true}) {
                auto ctx = Context(layout);
                ctx.retainNames = retain;
                ctx.keepQuery = keepQuery;
                for (const auto& u : hostile) {
                    for (bool isPage : {false, true}) {
                        // A fresh copy for each call, so that a slash appended by one naming does
                        // not carry over into the next.
                        std::string url = u, out;
                        MakeLocalName(ctx, url, out, true, isPage, {});
                        ExpectContained(out, kFolder, u);
                    }
                }
            }
        }
    }
}

TEST(LocalNamesSafety, HostileDefaultPageName)
{
    auto ctx = Context(0);
    // The default page name is a setting rather than part of the address, so it needs its own
    // check that it cannot lead out of the folder.
    ctx.defaultPage = "../../x.htm";
    ExpectContained(Name(ctx, "http://server/docs/guide/").path, kFolder, "default page");
    ctx.defaultPage = "";
    EXPECT_EQ(Name(ctx, "http://server/docs/guide/").path, "/Sites/Proj/default.htm");
}

TEST(LocalNamesDocument, UsesFolderStartAndSettings)
{
    CQXDoc doc;
    SetUpNamingDoc(doc);
    // Cleared first, so that the values read below stem from the namings in this test.
    doc.SetLocalNameChanged(0);
    std::string url = "http://h.example/a/b/c.gif", out;
    EXPECT_TRUE(doc.MakeLocalFileName(url, out, true, true));
    EXPECT_EQ(out, "/dl/site/b/c.gif");
    EXPECT_EQ(doc.GetLocalNameChanged(), 0);
    url = "http://elsewhere.example/z.gif";
    doc.MakeLocalFileName(url, out, true, true);
    EXPECT_EQ(out, "/dl/site/elsewhere.example/z.gif");
    EXPECT_EQ(doc.GetLocalNameChanged(), 1);
    int changed = 0;
    doc.m_settings.folderLayout = QX_LAYOUT_URLS;
    url = "http://h.example/a/p";
    // The optional last argument receives the caller's flag. The address is not a page and its
    // last segment has no extension, so it becomes a folder with the default name cut to its dot.
    doc.MakeLocalFileName(url, out, true, false, &changed);
    EXPECT_EQ(out, "/dl/site/h.example/a/p/default.");
    EXPECT_EQ(changed, 0);
    // Two documents named by turns on one thread each keep their own folder.
    CQXDoc other;
    SetUpNamingDoc(other);
    other.SetCurrentFolder("/dl/other/");
    // The second turn matters most: each document is then asked again right after the other was
    // used on the same thread.
    for (int turn = 0; turn < 2; ++turn) {
        url = "http://h.example/a/b/c.gif";
        other.MakeLocalFileName(url, out, true, true);
        EXPECT_EQ(out, "/dl/other/b/c.gif");
        url = "http://h.example/a/b/c.gif";
        // The part above left this document on the layout by URLs, which would put the host's name
        // into the path.
        doc.m_settings.folderLayout = QX_LAYOUT_RELATIVE;
        doc.MakeLocalFileName(url, out, true, true);
        EXPECT_EQ(out, "/dl/site/b/c.gif");
    }
}

// A name made again, on this thread or another, gives what the rule gives
// with no cache between: the file, the URL as the rule leaves it and both
// changed flags, also after any input of the rule changed in between.
TEST(LocalNamesDocument, NamesMadeAgainFollowEveryInput)
{
    CQXDoc doc;
    SetUpNamingDoc(doc);
    // The defaulted comparison covers all four members, so a difference in the rewritten URL or in
    // either flag fails the test just as a wrong path does.
    struct Named {
        std::string out, url;
        int changed = 0, documentFlag = 0;
        bool operator==(const Named&) const = default;
    };
    // Asks the document. Its flag is cleared before each call, so the value read afterwards
    // belongs to this naming alone.
    auto name = [&](std::string url, bool slash, bool isPage, bool caller) {
        Named n;
        doc.SetLocalNameChanged(0);
        doc.MakeLocalFileName(url, n.out, slash, isPage, caller ? &n.changed : nullptr);
        n.url = url;
        n.documentFlag = doc.GetLocalNameChanged();
        return n;
    };
    // Asks the bare rule with a context built anew from the document's current folders and
    // settings, which makes it the reference. A new input of the rule has to be copied here as
    // well and given a step in the list of changes below.
    auto rule = [&](std::string url, bool slash, bool isPage, bool caller) {
        std::string folder, start;
        doc.ReadNamingFolders(folder, start);
        QXLocalNameContext ctx;
        ctx.folder = folder;
        ctx.startFolder = start;
        ctx.layout = doc.m_settings.folderLayout;
        ctx.retainNames = doc.m_settings.retainNames != 0;
        ctx.defaultPage = doc.m_settings.defaultPage;
        ctx.renameHtml = doc.m_settings.renamePages != 0;
        ctx.keepQuery = doc.m_settings.keepQuery != 0;
        ctx.htmlTypes = doc.m_settings.GetFileTypeList(QX_FT_HTML);
        Named n;
        std::atomic<int> documentFlag{0};
        MakeLocalName(ctx, url, n.out, slash, isPage, QXChangedFlags{caller ? &n.changed : nullptr, &documentFlag});
        n.url = url;
        n.documentFlag = documentFlag.load();
        return n;
    };
    // Chosen as near neighbours: the same address with different fragments, with and without a
    // query, and the start folder without its slash. Answers mixed up between similar addresses
    // would differ in path, URL or flag.
    const char* urls[] = {"http://h.example/a/b/c.gif", "http://h.example/a", "http://elsewhere.example/z.gif",
                          "http://h.example/a/x%41.htm#f", "http://h.example/a/page.php?x=1",
                          "http://h.example/up.htm", "http://h.example/a/d/", "http://h.example/a#f",
                          "http://h.example/a#g", "http://h.example/a/page.php?x=1#q"};
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const char* u : urls)
            for (int form = 0; form < 8; ++form) {
                // The three bits of the form give the three switches: form 5, for example, appends
                // the slash and passes a caller's flag but does not name a page.
                const bool slash = form & 1, isPage = form & 2, caller = form & 4;
                const Named fresh = rule(u, slash, isPage, caller);
                // Round 0 asks on this thread, round 1 on a newly started one and round 2 on this
                // one again. The thread is joined at once, so it has finished with the captured
                // locals before they are compared.
                for (int round = 0; round < 3; ++round) {
                    Named again;
                    if (round == 1)
                        std::thread([&] { again = name(u, slash, isPage, caller); }).join();
                    else
                        again = name(u, slash, isPage, caller);
                    EXPECT_TRUE(again == fresh) << u << " form " << form << ": " << again.out << " "
                                                << again.url << " " << again.changed << again.documentFlag
                                                << " against " << fresh.out << " " << fresh.url << " "
                                                << fresh.changed << fresh.documentFlag;
                }
            }
    };
    check("defaults");
    // The steps add up, each running on the settings left by those before it. Renaming is switched
    // back on before the page types change, and the query stays dropped from its step on.
    // Retaining names comes after the one-directory layout, where the rule was shown to use it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"folder", [&] { doc.SetCurrentFolder("/dl/other"); }},
        {"start folder", [&] { doc.SetStartUrl("http://h.example/"); }},
        {"default page", [&] { doc.m_settings.defaultPage = "index.html"; }},
        {"no renaming", [&] { doc.m_settings.renamePages = 0; }},
        {"no query", [&] { doc.m_settings.keepQuery = 0; }},
        {"renaming", [&] { doc.m_settings.renamePages = 1; }},
        {"html types", [&] {
             // Edits an entry in place: the list object and its size stay the same and only the
             // text differs, so the change is visible only to code that looks at the entries
             // themselves. The new extension is as long as the old one and fits its buffer.
             CQXCustomArray* list = doc.m_settings.GetFileTypeList(QX_FT_HTML);
             for (int i = 0; i < list->GetSize(); ++i) {
                 auto* e = static_cast<QXFileTypeEntry*>(list->GetAt(i));
                 if (std::strcmp(e->extension, "php") == 0)
                     std::strcpy(e->extension, "phq");
             }
         }},
        {"by URLs", [&] { doc.m_settings.folderLayout = QX_LAYOUT_URLS; }},
        {"one directory", [&] { doc.m_settings.folderLayout = QX_LAYOUT_ONE_DIR; }},
        {"names only", [&] { doc.m_settings.retainNames = 1; }},
    };
    for (const auto& [step, change] : changes) {
        change();
        check(step);
    }
}

// Workers naming the same addresses at once get the names one thread
// makes alone (the names are shared between threads; also run under TSan).
TEST(LocalNamesConcurrency, WorkersNamingTheSameAddresses)
{
    CQXDoc doc;
    SetUpNamingDoc(doc);
    struct Named {
        std::string url, out;
        bool operator==(const Named&) const = default;
    };
    constexpr int kUrls = 400;
    std::vector<std::string> urls;
    // Mixes three forms over seven folders: address 0 has no extension, 4 ends in .html and 5
    // carries a query.
    for (int i = 0; i < kUrls; ++i)
        urls.push_back("http://h.example/a/d" + std::to_string(i % 7) + "/p" + std::to_string(i) +
                       (i % 3 == 0 ? "" : i % 3 == 1 ? ".html" : "?x=" + std::to_string(i)));
    // Copies the address first, because naming may append a slash and the list is read by several
    // threads at once.
    auto name = [&](const std::string& given, bool isPage) {
        Named n{given, {}};
        doc.MakeLocalFileName(n.url, n.out, true, isPage);
        return n;
    };
    // Holds two results for each address, first as a non-page and then as a page, so address i
    // sits at 2i and 2i + 1. The workers rely on this order.
    std::vector<Named> alone;
    for (const std::string& u : urls)
        for (bool isPage : {false, true})
            alone.push_back(name(u, isPage));

    constexpr int kWorkers = 4;
    // Each worker writes only its own counter, so none of them needs a lock, and the comparison
    // with zero waits until the threads are joined.
    std::vector<int> mismatches(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int round = 0; round < 3; ++round)
                for (int k = 0; k < kUrls; ++k) {
                    // 7 and 400 share no factor, so each worker meets every address once per
                    // round. The shift by 101 starts them apart: worker 0 goes 0, 7, 14 and worker
                    // 1 goes 101, 108, 115.
                    const int i = (k * 7 + w * 101) % kUrls;
                    for (int form = 0; form < 2; ++form)
                        mismatches[w] += !(name(urls[i], form == 1) == alone[size_t(i) * 2 + size_t(form)]);
                }
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(kWorkers, 0));
}

} // namespace

namespace {

// A login address names its file without any of its field values, in every
// layout and also when the name is hashed for length; the action and field
// names still tell the file apart from other pages.
TEST(LocalNamesLogin, NoFieldValueInTheFileName)
{
    // Contains an escape, so the path could show the value raw or decoded. The checks search for
    // the part before the escape, which is the same in both.
    const std::string secret = "s3cr%21t";
    const std::string login = std::string("http://server/docs/guide/login.php?qxlogin.user=ann&pass=") + secret;
    // The 300 extra letters push the path past the 240-character limit, so the same checks also
    // cover a hashed name.
    const std::string longLogin = login + "&note=" + std::string(300, 'x');
    for (int layout = 0; layout < 3; ++layout) {
        for (const std::string& url : {login, longLogin}) {
            SCOPED_TRACE(std::to_string(layout) + " " + url.substr(0, 80));
            const std::string path = Name(Context(layout), url).path;
            EXPECT_EQ(path.find("s3cr"), std::string::npos) << path;
            EXPECT_EQ(path.find("ann"), std::string::npos) << path;
            EXPECT_EQ(path.find("xxxx"), std::string::npos) << path;
            EXPECT_EQ(path.rfind(kFolder, 0), 0u) << path;
        }
        // Another action gives another name.
        EXPECT_NE(Name(Context(layout), login).path,
                  Name(Context(layout), "http://server/docs/guide/other.php?qxlogin.user=ann&pass=x").path);
    }
    // Each value is replaced by a single underscore while the field names stay. The name therefore
    // does not depend on who logs in, and the pair of addresses below must agree.
    EXPECT_EQ(Name(Context(0), login).path, "/Sites/Proj/login.php^qxlogin.user=_&pass=_.htm");
    // The same login with another password maps to the same file.
    EXPECT_EQ(Name(Context(0), login).path,
              Name(Context(0), "http://server/docs/guide/login.php?qxlogin.user=bob&pass=other").path);
}

} // namespace
