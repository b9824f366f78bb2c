/*
 * Tests how links are drawn from files that are not HTML: raw bytes, PDF files and playlists. Each
 * test writes its input to a temporary folder, runs the parser or the playlist utility on that
 * file and compares the links in order. The document supplies the file types to search for and,
 * for conversion, the current folder. Playlist tests also read the file back, since conversion
 * rewrites it in place.
 */
#include "extract/CQXM3UUtil.h"
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Links = std::vector<std::string>;

// The document is shared by all scans of one test, so a file type switched off stays off for the
// scans after it; each test gets a fresh fixture.
class BinaryScanTest : public ::testing::Test {
protected:
    // Scans bytes saved as a file with the binary (or PDF) scanner.
    Links Scan(const std::string& bytes, bool pdf = false) {
        // The same name is written again on each call, so one test can scan many inputs in turn.
        const auto path = dir.path() / "f.bin";
        qxtest::WriteFile(path, bytes);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        Links links;
        std::string base = "http://h/d/";
        if (pdf)
            EXPECT_TRUE(parser.ScanPdfForUrls(f, &doc, links));
        else
            EXPECT_TRUE(parser.ScanBinaryForUrls(f, base, nullptr, &doc, links));
        std::fclose(f);
        return links;
    }

    // Changes the setting in the document's own list, so it must come before the scan it is meant
    // for. The extension is compared with its case, and one that is not listed changes nothing.
    void SetEnabled(int group, const char* ext, bool on) {
        const CQXCustomArray* list = doc.GetSettings().GetFileTypeList(group);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetSize(); ++i)
            if (QXFileTypeEntry* e = GetFileTypeEntry(*list, i); e && std::string(e->extension) == ext)
                e->enabled = on ? 1 : 0;
    }

    qxtest::TempDir dir;
    CQXDoc doc;
    CQXParser parser;
};

std::string Bytes(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) {
        out += p;
        // The length is given because the separator begins with a zero byte, where a plain C
        // string would end.
        out += std::string("\x00\x01\xff", 3);
    }
    return out;
}

TEST_F(BinaryScanTest, FileNamesAndAddressesInBytes) {
    // Text before an address and the quote after it are cut off. Names are found in all small or
    // all capital letters, but the mixed c.Gif is not.
    struct Case {
        std::string bytes;
        Links links;
    } cases[] = {
        {Bytes({"images/logo.gif"}), {"images/logo.gif"}},
        {Bytes({"x", "HTTP://H/A.HTM"}), {"HTTP://H/A.HTM"}},
        {Bytes({"x", "see https://h/b.zip'"}), {"https://h/b.zip"}},
        {Bytes({"a.gif", "B.GIF", "c.Gif"}), {"a.gif", "B.GIF"}},
        {Bytes({"no links here at all"}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.bytes), c.links) << c.bytes;
}

TEST_F(BinaryScanTest, DisabledExtensionIsNotSearched) {
    SetEnabled(QX_FT_IMAGE, "gif", false);
    // Only the bare name depends on the extension being enabled; a full address with the same
    // ending is still found.
    EXPECT_EQ(Scan(Bytes({"images/logo.gif", "x", "http://h/logo.gif"})), (Links{"http://h/logo.gif"}));
}

TEST_F(BinaryScanTest, LinkAcrossTheChunkBorderIsFoundWhole) {
    // The address starts at 20474, six bytes before the border at 20480: "http:/" lies in one
    // chunk and the other 13 characters in the next. A scan that dropped its tail between chunks
    // would lose or cut it.
    std::string bytes(20480 - 6, '\x01');
    bytes += "http://h/border.htm";
    bytes += std::string(30000, '\0');
    EXPECT_EQ(Scan(bytes), (Links{"http://h/border.htm"}));
}

TEST_F(BinaryScanTest, HostileBytesStayBounded) {
    // Long runs of name characters and addresses without an end.
    std::string bytes;
    // These names fill 18000 bytes, so the run of 5000 letters after them lies across the border
    // at 20480.
    for (int i = 0; i < 3000; ++i)
        bytes += "x.gif ";
    bytes += std::string(5000, 'a') + ".gif";
    bytes += "\x01" + std::string("http://") + std::string(50000, 'b');
    const Links links = Scan(bytes);
    // Overlong runs may be cut or left out, but no link may pass this length, and the bound must
    // not cost the ordinary names.
    for (const auto& l : links)
        EXPECT_LE(l.size(), 1039u);
    EXPECT_FALSE(links.empty());
}

TEST_F(BinaryScanTest, PdfLinkAnnotations) {
    // The name in the object comes first although it stands later in the file, so the order of the
    // links is not that of the bytes. Scan also expects success from the PDF scanner, so a wrong
    // header or an unclosed bracket means no links, not a failure.
    EXPECT_EQ(Scan("%PDF-1.4\n1 0 obj << /A << /S /URI /URI(http://h/doc.htm) >> >>\n2 0 obj(x.pdf)", true),
              (Links{"x.pdf", "http://h/doc.htm"}));
    EXPECT_EQ(Scan("%PDX-1.4 /URI(http://h/doc.htm)", true), Links{});
    EXPECT_EQ(Scan("%PDF", true), Links{});
    EXPECT_EQ(Scan("%PDF-1.4 /URI(http://h/open.htm", true), Links{});
    std::string many = "%PDF-1.7";
    // 20000 openings without a closing bracket: the scan has to come to an end and report nothing.
    for (int i = 0; i < 20000; ++i)
        many += "obj(";
    EXPECT_EQ(Scan(many, true), Links{});
}

// Playlists: fixture in, links and rewritten file out.
class PlaylistTest : public BinaryScanTest {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        const auto path = dir.path() / name;
        qxtest::WriteFile(path, text);
        return path.string();
    }
};

TEST_F(PlaylistTest, FormsAndEntries) {
    // In the extended form only the line right after #EXTINF is an entry: two.mp3 has none before
    // it, and a comment parts three.mp3 from its own. The #EXTM3U mark also counts on a later
    // line. In the last form the key must be File with a number, so Title1 and FileX are passed
    // over, and quotes, spaces and a doubled equals sign are dropped.
    struct Case {
        const char* text;
        int format;
        Links links;
    } cases[] = {
        {"song1.mp3\r\nsong2.mp3\r\n", CQXM3UUtil::kPlain, {"song1.mp3", "song2.mp3"}},
        {"#EXTM3U\n#EXTINF:10,One\none.mp3\ntwo.mp3\n#EXTINF:5,Three\n#comment\nthree.mp3\n",
         CQXM3UUtil::kExtended, {"one.mp3"}},
        {"a.mp3\n#EXTM3U\n#EXTINF:1,A\nb.mp3\n", CQXM3UUtil::kExtended, {"b.mp3"}},
        {"[playlist]\nFile1=\"x/one.mp3\"\nTitle1=one.mp3\n  File22==two.mp3  \nFileX=no.mp3\n", CQXM3UUtil::kPls,
         {"x/one.mp3", "two.mp3"}},
        {"just some words\n", CQXM3UUtil::kNone, {}},
    };
    for (const auto& c : cases) {
        const std::string path = Write("list.m3u", c.text);
        CQXM3UUtil util;
        EXPECT_EQ(util.DetectFormat(path), c.format != 0) << c.text;
        EXPECT_EQ(util.format, c.format) << c.text;
        Links links;
        util.ParseAndConvert(path, links, "http://h/d/", nullptr, &doc, false);
        EXPECT_EQ(links, c.links) << c.text;
        // With conversion off the file must stay byte for byte as it was.
        EXPECT_EQ(qxtest::ReadFile(path), c.text);
    }
}

TEST_F(PlaylistTest, ConversionPointsEntriesAtLocalCopies) {
    doc.SetCurrentFolder(dir.str());
    const std::string text = "#EXTM3U\r\n#EXTINF:10,One\r\n  'http://h/d/m/one.mp3'  \r\n#EXTINF:2,Two\r\nm/two.mp3\r\n";
    const std::string path = Write("list.m3u", text);
    CQXM3UUtil util;
    Links links;
    EXPECT_EQ(util.ParseAndConvert(path, links, "http://h/d/", nullptr, &doc, true), 1);
    EXPECT_EQ(links, (Links{"http://h/d/m/one.mp3", "m/two.mp3"}));
    const std::string expected = "#EXTM3U\r\n#EXTINF:10,One\r\n  'm/one.mp3'  \r\n#EXTINF:2,Two\r\nm/two.mp3\r\n";
    EXPECT_EQ(qxtest::ReadFile(path), expected);
    // Nothing left behind in the folder but the playlist.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(PlaylistTest, LongLinesAndManyEntries) {
    // The lone CR does not end the line, so the long name and "tail" are one line. It follows an
    // #EXTINF but is not taken as a link, which leaves exactly the 5000 entries added below.
    std::string text = "#EXTM3U\n#EXTINF:1,x\n" + std::string(10000, 'z') + ".mp3\r" + "tail\n";
    for (int i = 0; i < 5000; ++i)
        text += "#EXTINF:1,t\nhttp://h/d/s" + std::to_string(i) + ".mp3\n";
    const std::string path = Write("big.m3u", text);
    CQXM3UUtil util;
    Links links;
    doc.SetCurrentFolder(dir.str());
    util.ParseAndConvert(path, links, "http://h/d/", nullptr, &doc, true);
    ASSERT_EQ(links.size(), 5000u);
    EXPECT_EQ(links.front(), "http://h/d/s0.mp3");
    // The long line comes back whole, CR included.
    const std::string after = qxtest::ReadFile(path);
    EXPECT_NE(after.find(std::string(10000, 'z') + ".mp3\rtail\n"), std::string::npos);
    EXPECT_NE(after.find("\ns0.mp3\n"), std::string::npos);
}

TEST_F(PlaylistTest, MissingFile) {
    CQXM3UUtil util;
    Links links;
    EXPECT_FALSE(util.DetectFormat((dir.path() / "none.m3u").string()));
    // Asks for conversion as well, so a file that cannot be read must give 0 and leave the links
    // empty.
    EXPECT_EQ(util.ParseAndConvert((dir.path() / "none.m3u").string(), links, "http://h/", nullptr, &doc, true), 0);
    EXPECT_TRUE(links.empty());
}

} // namespace
