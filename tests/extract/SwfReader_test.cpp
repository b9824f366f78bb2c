// Flash movies: the string passes over tag bodies, conversion in place,
// compressed movies and damaged input.
#include "extract/CQXSwfUtil.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// One tag of a movie, used both to build fixtures and to hold what ReadTags finds. When building,
// longForm forces the six-byte header even for a short body; when reading, it tells which header
// the written file had.
struct Tag {
    unsigned code;
    std::string body;
    bool longForm = false;
};

std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char(v >> (8 * i));
    return s;
}

// Each byte goes through uint8_t first, because a signed char from 0x80 up would otherwise spread
// its sign over the higher bytes. The caller makes sure that four bytes are there.
std::uint32_t ReadLe32(const std::string& s, size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

// The two-byte header holds the code in its upper ten bits and the length in the lower six. A
// length of 63 means that a 32-bit length follows, so 62 is the longest body for the short form.
// Code 12 with 20 bytes gives 12 * 64 + 20 = 0x0314, stored as 14 03.
std::string TagBytes(const Tag& t) {
    std::string s;
    if (t.longForm || t.body.size() >= 63) {
        const unsigned v = t.code << 6 | 63;
        s += char(v & 0xFF);
        s += char(v >> 8);
        s += Le32(std::uint32_t(t.body.size()));
    } else {
        const unsigned v = t.code << 6 | unsigned(t.body.size());
        s += char(v & 0xFF);
        s += char(v >> 8);
    }
    return s + t.body;
}

// A movie of at least 40,000 bytes, so that a tag body is read in chunks of
// 10,240 and 20,480 bytes: the chunk buffer follows the file's length.
const Tag kPadding{2, std::string(40000, 'p')};

// Header "FWS", a one-byte frame rectangle (N = 0), rate and count, tags.
std::string Movie(const std::vector<Tag>& tags, char version = 6) {
    // These five bytes put the first tag at offset 13 of the file, which ReadTags and the damage
    // test count on. The explicit length 4 is needed because the literal has zero bytes in it.
    std::string rest = std::string(1, '\0') + std::string("\x00\x18\x01\x00", 4);
    for (const Tag& t : tags)
        rest += TagBytes(t);
    // The length field counts the whole file with its 8-byte header. No end tag is added: the
    // movie holds just the tags given.
    return std::string("FWS", 3) + version + Le32(std::uint32_t(8 + rest.size())) + rest;
}

// Only what follows the first 8 bytes is deflated. Signature, version and length stay readable,
// and the length remains that of the uncompressed movie.
std::string Compressed(const std::string& movie) {
    // compress2 takes the room in n and leaves the real size there, so the string is cut to n
    // afterwards.
    uLongf n = compressBound(uLong(movie.size() - 8));
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(movie.data() + 8),
              uLong(movie.size() - 8), 9);
    z.resize(n);
    return "C" + movie.substr(1, 7) + z;
}

// The tags of a written movie; fails the test when the structure is broken.
std::vector<Tag> ReadTags(const std::string& m) {
    // Walks the tags by their own lengths, so one wrong length throws off the tags after it or the
    // final position. The start offset holds only for the one-byte frame rectangle that Movie
    // writes.
    std::vector<Tag> tags;
    EXPECT_EQ(ReadLe32(m, 4), m.size()) << "file length field";
    size_t at = 8 + 1 + 4;
    while (at + 2 <= m.size()) {
        const unsigned v = std::uint8_t(m[at]) | std::uint8_t(m[at + 1]) << 8;
        size_t len = v & 63;
        at += 2;
        const bool lf = len == 63;
        if (lf) {
            len = ReadLe32(m, at);
            at += 4;
        }
        EXPECT_LE(at + len, m.size());
        tags.push_back({v >> 6, m.substr(at, len), lf});
        at += len;
    }
    // The loop stops when fewer than two bytes are left; a stray last byte or a tag that runs past
    // the end shows up here.
    EXPECT_EQ(at, m.size());
    return tags;
}

std::string Le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

size_t ReadLe16(const std::string& s, size_t at) { return std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8; }

// An action record: code, then for codes from 0x80 its length and data.
std::string Action(unsigned code, const std::string& data = {}) {
    // One-byte actions have no length field, so data given with a code below 0x80 is dropped.
    std::string r(1, char(code));
    return code < 0x80 ? r : r + Le16(unsigned(data.size())) + data;
}

std::string GetUrl(const std::string& url, const std::string& target = "") {
    return Action(0x83, url + '\0' + target + '\0');
}

// Reads the action records of body[from, end) by their own lengths and
// checks that they fit: every get-address record is exactly its two
// strings, a function's code size and every jump end on a record boundary,
// and the list ends with the end action at end. Gives the addresses.
std::vector<std::string> CheckActions(const std::string& body, size_t from, size_t end) {
    std::vector<std::string> urls;
    // Targets are collected during the walk and compared only after it, because jumps and function
    // sizes point forward to records that have not been reached yet.
    std::vector<size_t> starts, mustStart;
    size_t p = from;
    while (p < end) {
        starts.push_back(p);
        const unsigned code = std::uint8_t(body[p]);
        if (code == 0) {
            EXPECT_EQ(p + 1, end) << "end action before the body's end";
            break;
        }
        if (code < 0x80) {
            ++p;
            continue;
        }
        const size_t len = std::uint8_t(body[p + 1]) | std::uint8_t(body[p + 2]) << 8;
        const size_t data = p + 3, next = data + len;
        if (next > end) {
            ADD_FAILURE() << "record at " << p << " runs past its body";
            return urls;
        }
        const std::string d = body.substr(data, len);
        if (code == 0x83) {
            const size_t z = d.find('\0');
            EXPECT_NE(z, std::string::npos);
            // The second NUL must be the last byte of the data. A length left over from before the
            // address was replaced fails here, even if the walk could go on.
            EXPECT_EQ(d.find('\0', z + 1), len - 1) << "get-address record at " << p << " has length " << len;
            urls.push_back(d.substr(0, z));
        } else if (code == 0x9B) {
            // The code size is in the last two bytes of the record's data and is counted from the
            // record's end. The walk goes on into the function's body, so the actions inside are
            // checked as well.
            const size_t size = std::uint8_t(d[len - 2]) | std::uint8_t(d[len - 1]) << 8;
            mustStart.push_back(next + size);
        } else if (code == 0x99 || code == 0x9D) {
            // The offset is a signed 16-bit number relative to the end of the jump record, so the
            // sum is made in signed 64 bits to allow jumps backwards.
            const int offset = std::int16_t(std::uint8_t(d[0]) | std::uint8_t(d[1]) << 8);
            mustStart.push_back(size_t(std::int64_t(next) + offset));
        }
        p = next;
    }
    for (size_t m : mustStart)
        EXPECT_THAT(starts, Contains(m)) << "a size or jump does not end on a record";
    return urls;
}

class CollectSink : public QXLinkSink {
public:
    // Links that arrive through the sink are dropped; the tests look at the list they pass to
    // Parse and at the logged messages.
    void OnLinks(QXLinkList& links, std::string&, int, CQXDocNode*, bool, std::string*) override { links.clear(); }
    // The text is copied, since a string_view does not own what it shows.
    void Log(std::string_view text) override { logged.emplace_back(text); }
    std::vector<std::string> logged;
};

class SwfFiles : public ::testing::Test {
protected:
    SwfFiles() {
        // The link test classifies names through the open project's lists.
        SetCurrentDoc(&doc);
        options.extensions = {"htm", "swf", "jpg"};
        options.ctx.sink = &sink;
        // An empty answer leaves the link as it is in the movie, which is how the "keep" addresses
        // survive conversion. Other links become "L/" and their last path part; without a slash,
        // rfind gives npos, and npos + 1 is 0, so the whole name is taken.
        options.mapLink = [](const std::string& link) {
            return link.find("keep") != std::string::npos ? std::string() : "L/" + link.substr(link.rfind('/') + 1);
        };
    }
    // Calls without a name share one path, so a test that needs two files at once must name one of
    // them.
    std::string Write(const std::string& bytes, const std::string& name = "m.swf") {
        const auto p = dir.path() / name;
        qxtest::WriteFile(p, bytes);
        return p.string();
    }
    // Runs the reader without conversion on a single tag 12. The padding tag makes the movie large
    // enough that a short body lies whole in the first chunk, so a case depends only on its own
    // bytes.
    QXLinkList Links(const std::string& body) {
        QXLinkList links;
        CQXSwfUtil swf;
        EXPECT_EQ(swf.Parse(Write(Movie({{12, body}, kPadding})), links, options, false), 1);
        return links;
    }
    // The body of the destructor runs before the members are destroyed, so the current document is
    // unset while doc still exists.
    ~SwfFiles() override { SetCurrentDoc(nullptr); }
    qxtest::TempDir dir;
    CQXDoc doc;
    CollectSink sink;
    QXSwfOptions options;
};

using namespace std::string_literals;

TEST_F(SwfFiles, StringPassesOfTheChunkScan) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> links;
    };
    // The lists are compared whole, so order and repeats count: an address that also ends in a
    // listed extension appears twice, once from each pass. Extensions match in lower or in upper
    // case but not mixed, and the same goes for "http". In the query case the string after the
    // first "_root", "id" is 42, and the later "id" behind "go.htm?" is replaced by it before
    // "&x=1" is joined on. That literal is split after "id\0" because \042 would be read as one
    // octal escape.
    const std::vector<Case> cases = {
        {"file name before NUL", "x\0page.htm\0"s, {"page.htm"}},
        {"address with an extension, by two passes", "x\0http://h/a.htm\0"s, {"http://h/a.htm", "http://h/a.htm"}},
        {"name with one more letter", "x\0page.htmx\0"s, {}},
        {"name at the chunk's end", "x\0dir/PIC.JPG"s, {"dir/PIC.JPG"}},
        {"mixed-case extension", "x\0pic.Jpg\0"s, {}},
        {"query from following strings",
         "_root\0id\0" "42\0bad_name\0zz\0go.htm?\0_root\0id\0&x=1\0zz\0"s, {"go.htm?42&x=1"}},
        {"address in capitals", "x\0HTTP://X.COM/A\0"s, {"HTTP://X.COM/A"}},
        {"address in mixed case", "x\0Http://x.com/a\0"s, {}},
        {"address at the chunk's first byte", "http://x.com/a\0"s, {}},
        {"address ends at a quote", "x\0https://x.com/b'c\0"s, {"https://x.com/b"}},
        {"frame target", "x\0http://x.com/f\0_blank\0"s, {"http://x.com/f", "http://x.com/f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Links(c.body), c.links);
    }
}

TEST_F(SwfFiles, VariableCaptureStopsAtTheHundredthName) {
    // Names and values alternate after "_root". v99 is the hundredth name and its value is put
    // into the first address; v100 comes one too late, so the second address stays without a
    // value.
    std::string body = "_root\0"s;
    for (int i = 0; i < 120; ++i)
        body += "v" + std::to_string(i) + '\0' + "val" + std::to_string(i) + '\0';
    body += "_x\0a.htm?\0v99\0\0b.htm?\0v100\0\0"s;
    EXPECT_THAT(Links(body), ElementsAre("a.htm?val99", "b.htm?"));
}

TEST_F(SwfFiles, ConversionRewritesLengthsAndLeavesUnchangedMoviesAlone) {
    const std::string longBody = "x\0http://h/a/one.htm\0"s + std::string(100, 'p') + "\0http://h/keep.htm\0"s;
    // Covers a short tag that shrinks, a long one with one converted and one kept address, an
    // empty tag between them, and a later tag that must still be found after the earlier bodies
    // have moved.
    const std::string movie = Movie({{12, "x\0http://h/s/two.htm\0"s}, {12, longBody}, {0, ""},
                                     {12, "y\0" + std::string(50, 'q') + "\0http://z/x.jpg\0"s}, kPadding});
    const std::string path = Write(movie);
    CQXSwfUtil swf;
    QXLinkList links;
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    EXPECT_THAT(links, Contains("http://h/s/two.htm"));
    const std::string out = qxtest::ReadFile(path);
    const std::vector<Tag> tags = ReadTags(out);
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].body, "x\0L/two.htm\0"s);
    EXPECT_FALSE(tags[0].longForm);
    EXPECT_EQ(tags[1].body, "x\0L/one.htm\0"s + std::string(100, 'p') + "\0http://h/keep.htm\0"s);
    EXPECT_EQ(tags[3].code, 12u);
    EXPECT_EQ(tags[3].body, "y\0" + std::string(50, 'q') + "\0L/x.jpg\0"s);

    // Nothing to convert: the file is not touched.
    const std::string keep = Write(Movie({{12, "x\0http://h/keep.htm\0"s}, kPadding}), "k.swf");
    // Writing the same bytes again would pass a comparison of contents, so the time of the last
    // write is compared too.
    const auto when = std::filesystem::last_write_time(keep);
    const std::string before = qxtest::ReadFile(keep);
    ASSERT_EQ(swf.Parse(keep, links, options, true), 1);
    EXPECT_EQ(qxtest::ReadFile(keep), before);
    EXPECT_EQ(std::filesystem::last_write_time(keep), when);
}

// The body has 17 bytes and a two-byte header. The new address has 90 characters instead of 14,
// which makes the body 93 bytes, so the header must grow to six bytes and the file length must
// follow both changes.
TEST_F(SwfFiles, ShortBodyThatGrowsPastTheShortFormGetsALongHeader) {
    options.mapLink = [](const std::string&) { return "local/" + std::string(80, 'n') + ".htm"; };
    const std::string path = Write(Movie({{7, "x\0http://h/a.htm\0"s}, kPadding}));
    QXLinkList links;
    CQXSwfUtil swf;
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_TRUE(tags[0].longForm);
    EXPECT_EQ(tags[0].code, 7u);
    EXPECT_EQ(tags[0].body, "x\0local/"s + std::string(80, 'n') + ".htm\0"s);
}

TEST_F(SwfFiles, CompressedMovieIsStoredUncompressedOnlyWhenConverted) {
    const std::string movie = Movie({{12, "x\0http://h/a.htm\0"s}, kPadding});
    const std::string path = Write(Compressed(movie));
    // The entries of the temporary folder are counted before and after, so a file left behind by
    // inflating or converting the movie fails the test.
    const size_t before = std::distance(std::filesystem::directory_iterator(GetPrivateTempFolder()), {});
    CQXSwfUtil swf;
    QXLinkList links;
    ASSERT_EQ(swf.Parse(path, links, options, false), 1);
    EXPECT_THAT(links, Contains("http://h/a.htm"));
    // Reading for links alone must leave the file compressed.
    EXPECT_EQ(qxtest::ReadFile(path)[0], 'C');
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    const std::string out = qxtest::ReadFile(path);
    EXPECT_EQ(out.substr(0, 3), "FWS");
    const std::vector<Tag> tags = ReadTags(out);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].body, "x\0L/a.htm\0"s);
    EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(GetPrivateTempFolder()), {})), before);
}

TEST_F(SwfFiles, LongBodiesAreReadInOverlappingChunks) {
    // Body of 40,000 bytes in a larger movie: chunks [0,10240), [10240,30720),
    // then from 29680 on; an address across 30720 is seen whole once.
    std::string body(40000, 'z');
    const std::string link = "\0http://h/straddle.htm\0"s;
    // The 23 bytes replace as many, so the body stays at 40,000. They cover 30710 to 30732 and
    // cross the chunk border at 30720.
    body.replace(30710, link.size(), link);
    const std::string path = Write(Movie({{12, body}}));
    QXLinkList links;
    CQXSwfUtil swf;
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    EXPECT_THAT(links, Contains("http://h/straddle.htm"));
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 1u);
    std::string expected = body;
    // The address starts one byte after the NUL and is 21 bytes long without the two NULs. The
    // body ends up 7 bytes shorter; a second replacement from the overlap, or bytes of the overlap
    // written twice, would not match.
    expected.replace(30711, link.size() - 2, "L/straddle.htm");
    EXPECT_EQ(tags[0].body, expected);

}

TEST_F(SwfFiles, AStringAcrossTheFirstHalfBufferIsReadWhole) {
    // The first read of a body takes half the buffer: 5,000 bytes in a
    // 10,000-byte movie, 10,240 in a larger one.
    const std::string link = "\0http://h/dir/optA.html\0"s;
    struct Case {
        const char* name;
        size_t bodySize, at, movieSize;
        bool compressed;
    };
    const Case cases[] = {{"small movie", 6000, 4990, 10000, false},
                          {"large movie", 30000, 10230, 40000, false},
                          {"large compressed movie", 30000, 10230, 40000, true}};
    options.extensions = {"html"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body(c.bodySize, 'z');
        body.replace(c.at, link.size(), link);
        // The second tag fills the movie up to the wanted size, since the buffer depends on it: 8
        // bytes of header, 5 of rectangle, rate and count, and two six-byte tag headers. For the
        // small movie that leaves 10000 - 25 - 6000 = 3975 bytes.
        const std::string movie = Movie({{12, body}, {2, std::string(c.movieSize - 8 - 5 - 6 - c.bodySize - 6, 'y')}});
        ASSERT_EQ(movie.size(), c.movieSize);
        const std::string path = Write(c.compressed ? Compressed(movie) : movie);
        CQXSwfUtil swf;
        QXLinkList links;
        ASSERT_EQ(swf.Parse(path, links, options, false), 1);
        // One hit from the name pass and one from the address pass. A string cut at the border
        // would add a fragment or lose a hit, so the exact list is required.
        EXPECT_THAT(links, ElementsAre("http://h/dir/optA.html", "http://h/dir/optA.html"));
        // Converted, the string is replaced once and the body keeps its bytes around it.
        links.clear();
        ASSERT_EQ(swf.Parse(path, links, options, true), 1);
        const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
        ASSERT_EQ(tags.size(), 2u);
        std::string expected = body;
        expected.replace(c.at + 1, link.size() - 2, "L/optA.html");
        EXPECT_EQ(tags[0].body, expected);
    }
}

TEST_F(SwfFiles, ConvertedActionsKeepTheirRecordsInStep) {
    // One address shrinks, one grows; both in records whose lengths,
    // function sizes and jumps must follow.
    options.extensions = {"html"};
    // Addresses with a scheme get shorter and the bare name gets longer, so one action list has
    // lengths moving both ways.
    options.mapLink = [](const std::string& link) {
        return link.rfind("http", 0) == 0 ? "L/" + link.substr(link.rfind('/') + 1) : "local/" + link;
    };
    // This record is what the jump skips, so its size is the jump's offset. Conversion shortens
    // the address from 23 to 14 characters and the record from 28 to 19 bytes, and the offset must
    // become 19 too.
    const std::string skipped = GetUrl("http://h/a/skipped.html");
    // The size stored with the function covers this whole body, including the one-byte action
    // after the address: 37 bytes before conversion and 28 after.
    const std::string functionBody = GetUrl("http://h/a/infunction.html", "_self") + Action(0x07);
    // The name in the 0x96 record is the same as in the following get-address record. Whatever
    // happens to it, the record's length must still lead to the next record, or the walk in
    // CheckActions goes wrong.
    const std::string actions =
        GetUrl("http://h/a/page.html") + Action(0x99, Le16(unsigned(skipped.size()))) + skipped +
        Action(0x9B, "f\0"s + Le16(0) + Le16(unsigned(functionBody.size()))) + functionBody +
        Action(0x96, "\0grow.html\0"s) + GetUrl("grow.html", "_blank") + Action(0x00);
    const std::string spriteTags = TagBytes({12, GetUrl("http://h/a/sprite.html") + Action(0x00)}) +
                                   TagBytes({1, ""}) + TagBytes({0, ""});
    // Tag 59 has two bytes before its actions and tag 39 has four before its inner tags; the
    // checks below skip the same numbers.
    const std::string movie =
        Movie({{12, actions}, {59, Le16(7) + GetUrl("http://h/a/init.html") + Action(0x00)},
               {39, Le16(8) + Le16(1) + spriteTags}, {2, std::string(20000, 'p')}});
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        const std::string path = Write(compressed ? Compressed(movie) : movie);
        CQXSwfUtil swf;
        QXLinkList links;
        ASSERT_EQ(swf.Parse(path, links, options, true), 1);
        const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
        ASSERT_EQ(tags.size(), 4u);
        EXPECT_EQ(CheckActions(tags[0].body, 0, tags[0].body.size()),
                  (std::vector<std::string>{"L/page.html", "L/skipped.html", "L/infunction.html",
                                            "local/grow.html"}));
        EXPECT_EQ(CheckActions(tags[1].body, 2, tags[1].body.size()), std::vector<std::string>{"L/init.html"});
        // The sprite's own tags, with their lengths, inside its body.
        const std::string& sprite = tags[2].body;
        // The inner tag's header follows the sprite's four leading bytes. Its converted body is
        // only 19 bytes, so the short form applies and the low six bits are the length.
        const unsigned head = std::uint8_t(sprite[4]) | std::uint8_t(sprite[5]) << 8;
        ASSERT_EQ(head >> 6, 12u);
        const size_t inner = head & 63;
        EXPECT_EQ(CheckActions(sprite, 6, 6 + inner), std::vector<std::string>{"L/sprite.html"});
        // The inner tags after the converted one must follow directly and be unchanged.
        EXPECT_EQ(sprite.substr(6 + inner), TagBytes({1, ""}) + TagBytes({0, ""}));
    }
}

// Bit-packed records of the fixtures: a matrix with only a translation of
// 5-bit values (17 bits, its last byte zero), a colour transform with four
// 4-bit multipliers (22 bits).
const std::string kMatrix = "\x0B\x55\x00"s;
const std::string kColourTransform = "\x53\xC3\xC0"s;
// A button record: up state, character 1, depth 1, matrix.
const std::string kButtonRecord = "\x01"s + Le16(1) + Le16(1) + kMatrix;

std::string Actions(const std::string& url) { return GetUrl(url) + Action(0x00); }

// DefineButton2: the offset to the first condition, the records (with a
// colour transform), then conditions with sizes, the last of size 0.
std::string Button2(const std::vector<std::string>& urls) {
    std::string conditions;
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::string actions = Actions(urls[i]);
        // A condition's size counts its own four leading bytes as well as the actions, and so
        // leads to the next condition. For a 19-character address the actions take 25 bytes and
        // the size is 29. The last condition has 0 and runs to the end of the tag.
        const unsigned size = i + 1 == urls.size() ? 0 : unsigned(4 + actions.size());
        conditions += Le16(size) + Le16(0x08) + actions;
    }
    const std::string records = kButtonRecord + kColourTransform + '\0';
    // The offset is counted from its own position at byte 3. The records take 8 + 3 + 1 = 12
    // bytes, so it is 14 and the first condition starts at 17.
    return Le16(2) + '\0' + Le16(unsigned(2 + records.size())) + records + conditions;
}

// What PlaceObject3 adds after the name: a filter list (a blur and a
// gradient glow of two colours, their values all zero), blend mode and
// bitmap caching; flagged by 0x07 in its second flag byte.
const std::string kPlace3Extras = "\x02"s + '\x01' + std::string(9, '\0') + '\x04' + '\x02' + std::string(10 + 19, '\0') +
                                  '\x01' + '\x01';

// PlaceObject2 (or with extras PlaceObject3) with character, matrix,
// colour transform, name and clip actions; from version 6 the event flags
// take 32 bits, and a key press event keeps a key code before its actions.
std::string PlaceWithClipActions(const std::vector<std::string>& urls, bool wideEvents, bool third = false) {
    // Event flags are the only fields whose width depends on the version; the size of each clip
    // action has 32 bits in both forms.
    auto flags = [&](std::uint32_t v) { return wideEvents ? Le32(v) : Le16(v); };
    std::string s = (third ? "\xAE\x07"s : "\xAE"s) + Le16(1) + Le16(2) + kMatrix + kColourTransform + "clip\0"s +
                    (third ? kPlace3Extras : ""s) + Le16(0) + flags(0x0404);
    for (size_t i = 0; i < urls.size(); ++i) {
        // Only the second action of a wide list is a key press, so a list with a single address
        // has none. Its key code is part of the data and is counted in the size.
        const bool key = wideEvents && i == 1;
        const std::string data = (key ? "\x0D"s : ""s) + Actions(urls[i]);
        s += flags(key ? 0x00020000u : 0x0400u) + Le32(std::uint32_t(data.size())) + data;
    }
    // Flags of zero end the list, and CheckTag expects nothing after them.
    return s + flags(0);
}

// Checks the inner structure of a converted tag by the fixtures' layouts and
// gives its addresses in order.
std::vector<std::string> CheckTag(unsigned code, const std::string& body, bool wideEvents) {
    // Fields that conversion should not touch are compared with the fixture, and every action list
    // found by the stored sizes goes to CheckActions. A stale size therefore shows either as a
    // broken record or as a wrong address.
    std::vector<std::string> urls;
    auto add = [&urls](const std::vector<std::string>& more) { urls.insert(urls.end(), more.begin(), more.end()); };
    switch (code) {
    case 12:
        add(CheckActions(body, 0, body.size()));
        break;
    case 59:
        add(CheckActions(body, 2, body.size()));
        break;
    case 7:
        // The button records lie before the actions and must be the same bytes as before; the
        // actions start right after their closing zero, at 11.
        EXPECT_EQ(body.substr(2, kButtonRecord.size() + 1), kButtonRecord + '\0');
        add(CheckActions(body, 3 + kButtonRecord.size(), body.size()));
        break;
    case 34: {
        const size_t first = 3 + ReadLe16(body, 3);
        // Only the conditions hold addresses, so the offset to them must still be 17 after
        // conversion.
        EXPECT_EQ(first, 5 + kButtonRecord.size() + kColourTransform.size() + 1);
        for (size_t p = first; p < body.size();) {
            const size_t size = ReadLe16(body, p);
            // A size of 0 means the last condition, so the walk is sent to the end of the body and
            // stops.
            const size_t next = size == 0 ? body.size() : p + size;
            EXPECT_LE(next, body.size());
            add(CheckActions(body, p + 4, std::min(next, body.size())));
            p = next;
        }
        break;
    }
    case 26:
    case 70: {
        const size_t eventBytes = wideEvents ? 4 : 2;
        // One more than the extras constant, for the second flag byte that only tag 70 has.
        const size_t extras = code == 70 ? 1 + kPlace3Extras.size() : 0;
        // Offset of the first clip action, the sum of the fixed fields in PlaceWithClipActions.
        // For tag 26 with wide flags it is 1 + 2 + 2 + 3 + 3 + 5 + 2 + 4 = 22.
        size_t p = 1 + 2 + 2 + kMatrix.size() + kColourTransform.size() + 5 + extras + 2 + eventBytes;
        // Steps back from the clip actions to the name. With tag 70 the second flag byte stands
        // before the name and the other extras after it, so one byte is added back.
        EXPECT_EQ(body.substr(p - 2 - eventBytes - extras + (code == 70 ? 1 : 0) - 5, 5), "clip\0"s);
        while (p + eventBytes <= body.size()) {
            const std::uint32_t events = wideEvents ? ReadLe32(body, p) : ReadLe16(body, p);
            if (events == 0)
                break;
            const size_t data = p + eventBytes + 4, next = data + ReadLe32(body, p + eventBytes);
            if (next > body.size()) {
                ADD_FAILURE() << "clip action runs past its tag";
                return urls;
            }
            // A key press has its key code in front of the actions, so their list begins one byte
            // later.
            add(CheckActions(body, events == 0x00020000u ? data + 1 : data, next));
            p = next;
        }
        EXPECT_EQ(p + eventBytes, body.size()) << "clip actions end with their end flags";
        break;
    }
    case 39:
        for (size_t p = 4; p + 2 <= body.size();) {
            const unsigned head = ReadLe16(body, p);
            size_t len = head & 63, data = p + 2;
            // An inner tag can need the long form too, and its body then starts six bytes after
            // the header's beginning instead of two.
            if (len == 63) {
                len = ReadLe32(body, p + 2);
                data = p + 6;
            }
            if (data + len > body.size()) {
                ADD_FAILURE() << "sprite tag runs past the sprite";
                return urls;
            }
            // The inner tags use the same layouts as outer ones, so they go through the same
            // checks, with the movie's event width. Tags without actions give no addresses.
            add(CheckTag(head >> 6, body.substr(data, len), wideEvents));
            p = data + len;
        }
        break;
    default:
        break;
    }
    return urls;
}

TEST_F(SwfFiles, ConvertedTagsThatKeepActionsStayWellFormed) {
    // Addresses with "grow" get a much longer local name, the others a
    // shorter one: lengths move both ways, a short tag may need the long form.
    options.extensions = {"html"};
    // The one address goes from 19 to 10 characters, the other from 22 to 85. In the button case
    // the body grows from 39 to 102 bytes, which takes the tag from the short form to the long
    // one.
    options.mapLink = [](const std::string& link) {
        const std::string name = link.substr(link.rfind('/') + 1);
        return link.find("grow") != std::string::npos ? "local/" + std::string(70, 'g') + "/" + name : "L/" + name;
    };
    auto local = [&](const std::string& url) { return options.mapLink(url); };
    struct Case {
        const char* name;
        Tag tag;
        std::vector<std::string> urls;
        char version = 6;
    };
    const std::string a = "http://h/a/one.html", g = "http://h/grow/two.html";
    // The mixed order of a and g puts a growing address before, between and after shrinking ones,
    // so an error in a running offset does not cancel out. The version decides the width of the
    // event flags, hence 5 for the narrow ones.
    const std::vector<Case> cases = {
        {"actions", {12, GetUrl(a) + GetUrl(g) + Action(0x00)}, {a, g}},
        {"init actions", {59, Le16(3) + GetUrl(g) + GetUrl(a) + Action(0x00)}, {g, a}},
        {"button", {7, Le16(4) + kButtonRecord + '\0' + GetUrl(g) + Action(0x00)}, {g}},
        {"button with conditions", {34, Button2({a, g, a})}, {a, g, a}},
        {"placed object's clip actions", {26, PlaceWithClipActions({g, a, g}, true)}, {g, a, g}},
        {"clip actions of a version 5 movie", {26, PlaceWithClipActions({a, g}, false)}, {a, g}, 5},
        {"clip actions after filters", {70, PlaceWithClipActions({a, g}, true, true)}, {a, g}, 8},
        {"sprite with actions and a placed object",
         {39, Le16(5) + Le16(1) + TagBytes({26, PlaceWithClipActions({g}, true)}) +
                  TagBytes({12, GetUrl(a) + Action(0x00)}) + TagBytes({1, ""}) + TagBytes({0, ""})},
         {g, a}},
    };
    for (const Case& c : cases) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ""));
            const std::string movie = Movie({c.tag, {1, ""}, {2, std::string(20000, 'p')}}, c.version);
            const std::string path = Write(compressed ? Compressed(movie) : movie);
            CQXSwfUtil swf;
            QXLinkList links;
            ASSERT_EQ(swf.Parse(path, links, options, true), 1);
            for (const std::string& url : c.urls)
                EXPECT_THAT(links, Contains(url));
            const std::string out = qxtest::ReadFile(path);
            // Compressed or not, a converted movie is stored uncompressed, with its version byte
            // kept.
            ASSERT_EQ(out.substr(0, 4), "FWS"s + c.version);
            const std::vector<Tag> tags = ReadTags(out);
            ASSERT_EQ(tags.size(), 3u);
            EXPECT_EQ(tags[0].code, c.tag.code);
            std::vector<std::string> expected;
            for (const std::string& url : c.urls)
                expected.push_back(local(url));
            EXPECT_EQ(CheckTag(tags[0].code, tags[0].body, c.version >= 6), expected);
            // The two tags behind the converted one must come through whole, which shows that the
            // reader continued at the right place.
            EXPECT_EQ(tags[1].body, "");
            EXPECT_EQ(tags[2].body, std::string(20000, 'p'));
        }
    }
}

// A variable-length unsigned of script byte code.
std::string U30(std::uint32_t v) {
    // Seven bits go into each byte, lowest first, and the high bit says that another byte follows.
    // 300 becomes AC 02. The loop runs at least once, so 0 still gives one byte.
    std::string s;
    do {
        s += char((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
        v >>= 7;
    } while (v);
    return s;
}

// A byte code block (with the flags and name of tag 82): versions, an
// integer pool of one 2-byte value, no unsigned ones, one double, then the
// strings, then what follows the pool (kept as it is).
std::string Abc(const std::vector<std::string>& strings, const std::string& after = "\x00\x01\x00\x7F"s) {
    // Each filled pool stores its count plus one, so 2 stands for one value; a pool without
    // entries stores 0. The flags and the name take 9 bytes, which tests cut off with substr(9)
    // for tag 72.
    std::string s = "\x01\0\0\0main\0"s + Le16(16) + Le16(46) + U30(2) + U30(300) + U30(0) + U30(2) +
                    std::string(8, '\x40') + U30(std::uint32_t(strings.size() + 1));
    for (const std::string& t : strings)
        s += U30(std::uint32_t(t.size())) + t;
    return s + after;
}

TEST_F(SwfFiles, ScriptByteCodeStringsAreRewrittenWithTheirLengths) {
    // The local name is longer than 127 bytes: its length field grows to two
    // bytes. Nothing but the string pool changes.
    options.extensions = {"html"};
    // 6 + 130 + 5 = 141 characters, above the 127 that fit one length byte.
    const std::string local = "local/" + std::string(130, 'a') + ".html";
    options.mapLink = [&](const std::string& link) { return link.find("keep") != std::string::npos ? "" : local; };
    const std::string url = "http://h/a/abc.html", kept = "http://h/keep.html";
    // The empty string must keep its single length byte, and the last entry has an address after
    // other text, which is found but not converted.
    const std::vector<std::string> pool = {url, "", "name", "go " + kept};
    const std::string movie = Movie({{82, Abc(pool)}, {72, Abc({url}).substr(9)}, {2, std::string(20000, 'p')}}, 9);
    const std::string path = Write(movie);
    CQXSwfUtil swf;
    QXLinkList links;
    ASSERT_EQ(swf.Parse(path, links, options, false), 1);
    EXPECT_EQ(std::count(links.begin(), links.end(), url), 4);   // by name and by address, in both blocks
    // The kept address is only in the first block, so it is counted half as often as the other.
    EXPECT_EQ(std::count(links.begin(), links.end(), kept), 2);
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].body, Abc({local, "", "name", "go " + kept}));
    EXPECT_EQ(tags[1].code, 72u);
    EXPECT_EQ(tags[1].body, Abc({local}).substr(9));
    // Guards the test itself: with a shorter local name the length field would not grow and the
    // case would no longer be covered.
    EXPECT_EQ(U30(local.size()).size(), 2u);
}

TEST_F(SwfFiles, ScriptStringLongerThanAChunkIsReadInOverlappingChunks) {
    options.extensions = {"html"};
    // Both strings start equal; text gets the addresses and expected their local names, so the
    // comparison also covers every filler byte between them.
    std::string text(60000, 'z'), expected = text;
    // Front to back, so that each expected offset shifts by the earlier growth.
    const size_t at[] = {100, 10230, 30700, 59000};
    long shift = 0;
    for (size_t i = 0; i < 4; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        const std::string link = "\0http://h/"s + name + '\0';
        text.replace(at[i], link.size(), link);
        expected.replace(at[i] + shift, link.size(), "\0L/"s + name + '\0');
        // Each link goes from 18 to 11 bytes, so the shift runs 0, -7, -14, -21. The sizes are
        // cast first because the difference is negative. In text the offsets stay valid, since
        // links replace as many bytes as they have.
        shift += long(name.size() + 4) - long(link.size());
    }
    const std::string path = Write(Movie({{82, Abc({"a", text})}}, 9));
    CQXSwfUtil swf;
    QXLinkList links;
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    // Two hits each, one per pass: an address that lies in an overlap must not be reported again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::count(links.begin(), links.end(), "http://h/p" + std::to_string(i) + ".html"), 2);
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].body, Abc({"a", expected}));
}

TEST_F(SwfFiles, ScriptByteCodeWithADamagedPoolIsKeptAsItIs) {
    options.extensions = {"html"};
    const std::string url = "http://h/a/abc.html";
    // The last string's length runs past the block.
    std::string damaged = Abc({url, "x"}, "");
    // The last two bytes were the length 1 and "x". Now the length says 90 with one byte left.
    damaged.replace(damaged.size() - 2, 2, U30(90) + "x");
    const std::string path = Write(Movie({{82, damaged}, {12, Actions(url)}, {2, std::string(20000, 'p')}}, 9));
    CQXSwfUtil swf;
    QXLinkList links;
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    EXPECT_THAT(links, Contains(url));
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 3u);
    // Even the intact first string stays unconverted, since the block is kept whole. The tag after
    // it is converted as usual.
    EXPECT_EQ(tags[0].body, damaged);
    EXPECT_EQ(CheckActions(tags[1].body, 0, tags[1].body.size()), std::vector<std::string>{"L/abc.html"});
}

TEST_F(SwfFiles, DamagedMoviesAreReadAsFarAsTheyGo) {
    CQXSwfUtil swf;
    QXLinkList links;
    // A tag whose length points far past the end.
    std::string movie = Movie({{12, "x\0http://h/a.htm\0"s, true}});
    // The length sits after 8 bytes of header, 5 of rectangle, rate and count, and the tag's
    // two-byte code, at offset 15.
    movie.replace(8 + 5 + 2, 4, Le32(0xFFFFFFF0u));
    const std::string path = Write(movie);
    EXPECT_EQ(swf.Parse(path, links, options, false), 1);
    EXPECT_THAT(links, Contains("http://h/a.htm"));
    EXPECT_THAT(sink.logged, Contains(HasSubstr("ends inside a tag")));
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    // ReadTags also checks both length fields, so the converted movie must have real lengths in
    // place of the damaged one.
    EXPECT_EQ(ReadTags(qxtest::ReadFile(path)).size(), 1u);

    // Truncated headers, other signatures.
    for (const std::string& bytes : {"FWS\x06\x10\0\0\0"s, "FWS"s, "FW"s, "GWS\x06\x10\0\0\0\0"s}) {
        links.clear();
        // Three bytes with 'F' first and 'S' third are enough for a result of 1, even if nothing
        // follows; shorter or different starts give 0. No links come from either.
        const bool flash = bytes.size() >= 3 && bytes[0] == 'F' && bytes[2] == 'S';
        EXPECT_EQ(swf.Parse(Write(bytes), links, options, true), flash ? 1 : 0);
        EXPECT_THAT(links, IsEmpty());
    }

    // A zlib bomb is cut at the limit.
    options.maxInflatedBytes = 1 << 20;
    // 8 MiB of zeros against a limit of 1 MiB. The result is still 1, and the cut is reported
    // through the log.
    const std::string bomb = Movie({{12, std::string(8 << 20, '\0'), true}});
    EXPECT_EQ(swf.Parse(Write(Compressed(bomb)), links, options, false), 1);
    EXPECT_THAT(sink.logged, Contains(HasSubstr("read cut")));
}

TEST_F(SwfFiles, ManyDistinctLinksInOneChunkAreEachConverted) {
    std::string body = "x"s, expected = "x"s;
    // About 7,100 bytes in all, so the whole body lies in the first chunk of 10,240 and its 400
    // replacements are made together.
    for (int i = 0; i < 400; ++i) {
        const std::string name = "p" + std::to_string(i) + ".htm";
        body += "\0http://h/"s + name;
        expected += "\0L/"s + name;
    }
    // p7 comes a second time, far from its first place, and must be converted there too. It also
    // ends with the body, without a NUL behind it.
    body += "\0http://h/keep.htm\0http://h/p7.htm"s;
    expected += "\0http://h/keep.htm\0L/p7.htm"s;
    const std::string path = Write(Movie({{12, body}, kPadding}));
    CQXSwfUtil swf;
    QXLinkList links;
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].body, expected);
}

TEST_F(SwfFiles, HostileMoviesAreSearchedWithinBounds) {
    CQXSwfUtil swf;
    // More links than a movie may give: the first ones are kept.
    std::string many = "x"s;
    // The addresses have no listed extension or frame target, so each is found once and the count
    // of links equals the count of addresses.
    for (size_t i = 0; i < QX_MAX_FILE_LINKS + 5; ++i)
        many += "\0http://h/"s + std::to_string(i);
    QXLinkList links;
    ASSERT_EQ(swf.Parse(Write(Movie({{12, many, true}})), links, options, false), 1);
    ASSERT_EQ(links.size(), QX_MAX_FILE_LINKS);
    EXPECT_EQ(links.front(), "http://h/0");
    EXPECT_EQ(links.back(), "http://h/" + std::to_string(QX_MAX_FILE_LINKS - 1));

    // Addresses that follow each other without a delimiter overlap: each
    // candidate runs to the end; once the movie's budget of candidate
    // bytes is spent, the rest of it is not searched.
    std::string run = "x\0"s;
    // Each 7-byte piece starts a candidate of up to QX_MAX_LINK_TEXT bytes. The loop goes on until
    // these add up to twice the budget, so it is spent well before the tag ends.
    while (run.size() / 7 * QX_MAX_LINK_TEXT < 2 * CQXSwfUtil::kMaxCandidateBytes)
        run += "http://";
    links.clear();
    // The tags before and after the run show where the search stops: the early address is found,
    // the late one is not.
    const std::string path = Write(Movie({{12, "x\0http://h/early.htm\0"s}, {12, run, true},
                                          {12, "x\0http://h/late.htm\0"s}}));
    ASSERT_EQ(swf.Parse(path, links, options, true), 1);
    EXPECT_THAT(links, Contains("http://h/early.htm"));
    EXPECT_THAT(links, Not(Contains("http://h/late.htm")));
    EXPECT_THAT(sink.logged, Contains(HasSubstr("searched only in part")));
    const std::vector<Tag> tags = ReadTags(qxtest::ReadFile(path));
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].body, "x\0L/early.htm\0"s);
    // A tag that is no longer searched must still be written out unchanged.
    EXPECT_EQ(tags[2].body, "x\0http://h/late.htm\0"s);
}

TEST_F(SwfFiles, FlvDetection) {
    EXPECT_TRUE(CQXSwfUtil::IsFlvFile(Write("FLV\x01", "v.flv")));
    // Two bytes are too short for the signature, and a file that does not exist gives false as
    // well.
    EXPECT_FALSE(CQXSwfUtil::IsFlvFile(Write("FL", "w.flv")));
    EXPECT_FALSE(CQXSwfUtil::IsFlvFile((dir.path() / "none").string()));
}

} // namespace
