// Video streams of a page: a video host's player data, player-script calls
// and HTML5 video tags, the format lines shown to the user, and the safe
// file name made from a remote title.
#include "extract/CQXVideoParser.h"
#include "model/CQXDoc.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Comparing this list checks number, order and addresses of the streams at once.
std::vector<std::string> Urls(const QXVideoInfoList& list)
{
    std::vector<std::string> out;
    for (const QXVideoInfo& v : list)
        out.push_back(v.url);
    return out;
}

QXVideoInfo Sized(int w, int h, const char* mime = "video/mp4")
{
    QXVideoInfo v;
    v.url = "https://h/" + std::to_string(w) + "x" + std::to_string(h);
    v.mimeType = mime;
    v.width = w;
    v.height = h;
    return v;
}

} // namespace

TEST(VideoParser, PlayerDataGivesOneRecordPerStreamLargestMp4First)
{
    const std::string page = qxtest::ReadFile(std::string(QX_SOURCE_DIR) + "/tests/extract/fixtures/video_streams.html");
    ASSERT_FALSE(page.empty());
    CQXVideoParser parser;
    QXVideoInfoList list;
    // The return value is a flag, not a count: it is 1 although four streams are listed.
    ASSERT_EQ(parser.FindStreamVideos(page, list), 1);
    // The repeated stream (in other case) is listed once.
    EXPECT_EQ(Urls(list), (std::vector<std::string>{
                              "https://rr2---sn-h2.googlevideo.com/videoplayback?itag=22",
                              "https://rr1---sn-h1.googlevideo.com/videoplayback?expire=1&itag=18&x=1",
                              "https://rr3---sn-h3.googlevideo.com/videoplayback?itag=35",
                              "https://rr4---sn-h4.googlevideo.com/videoplayback?itag=43"}));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].mimeType, "video/mp4");
    EXPECT_EQ(list[0].codec, "avc1.64001F");
    EXPECT_EQ(list[1].codec, "avc1.42001E, mp4a.40.2");
    // A type without a codec part leaves the codec empty; a codec list, as in the entry before, is
    // kept whole with its comma.
    EXPECT_EQ(list[2].codec, "");
    EXPECT_EQ(list[3].mimeType, "video/webm");
    EXPECT_EQ(list[3].codec, "vp8");
    EXPECT_EQ(list[0].width, 1280);
    EXPECT_EQ(list[0].height, 720);
    EXPECT_EQ(list[3].width, 96);   // two digits
    // The page's title has separators, ".." and reserved characters.
    for (const QXVideoInfo& v : list)
        EXPECT_EQ(v.title, "Cats  Dogs best.mp4");
    // Player data wins: the HTML search is not needed for this page.
    std::vector<std::string> lines;
    // The lines have the same order as the list, so an index into one is valid for the other.
    CQXDoc::GetVideoFormatList(list, lines);
    EXPECT_EQ(lines[0], "Size:1280x720 Type:video/mp4 Codec:avc1.64001F");
    EXPECT_EQ(lines[3], "Size:96x2000 Type:video/webm Codec:vp8");
}

TEST(VideoParser, StreamSearchStopsOnBrokenObjectsAndTitlesFallBack)
{
    CQXVideoParser parser;
    // One list serves all cases on purpose. Each search has to replace its content, or the failing
    // cases would still show the stream of the case before.
    QXVideoInfoList list;
    // The raw string keeps the backslashes, since player data sits in the page as JSON inside a
    // script string, with its quotes and slashes escaped.
    const std::string stream = R"({\"url\":\"https:\/\/www.hhh.googlevideo.com\/videoplayback?a=1\",\"width\":\"0\"},)";
    struct Case { std::string page; int found; std::string title; std::string url; };
    // From "Clip! @Home - Host" the part after the dash and the special characters go, and .mp4 is
    // added. A page with no title or a blank one gets the fixed name qx_video.mp4.
    const Case cases[] = {
        {"<title>Clip! @Home - Host</title>" + stream, 1, "Clip Home.mp4", "https://www.hhh.googlevideo.com/videoplayback?a=1"},
        {stream, 1, "qx_video.mp4", "https://www.hhh.googlevideo.com/videoplayback?a=1"},
        {"<title>  </title>" + stream, 1, "qx_video.mp4", "https://www.hhh.googlevideo.com/videoplayback?a=1"},
        // No https:// before the marker, no end quote, object end before the address end.
        {R"({\"url\":\"http:\/\/h.googlevideo.com\/videoplayback\"},)", 0, "", ""},
        {R"({\"url\":\"https:\/\/h.googlevideo.com\/videoplayback},)", 0, "", ""},
        {R"({\"url\":\"https:\/\/h.googlevideo.com\/videoplayback?},\"x)", 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parser.FindStreamVideos(c.page, list), c.found) << c.page;
        if (c.found) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].title, c.title);
            EXPECT_EQ(list[0].url, c.url);
            EXPECT_EQ(list[0].width, 0);
        } else {
            EXPECT_TRUE(list.empty());
        }
    }
}

TEST(VideoParser, PreferLargestMp4NeedsBothSidesLarger)
{
    // Only the largest stream moves to the front; the list isn't sorted, so 640x360 still comes
    // before 854x480.
    QXVideoInfoList list{Sized(640, 360), Sized(1280, 720), Sized(854, 480)};
    CQXVideoParser::PreferLargestMp4(list);
    EXPECT_EQ(Urls(list), (std::vector<std::string>{"https://h/1280x720", "https://h/640x360", "https://h/854x480"}));
    // 1920x720 is wider than 1280x1080 but not as high, so it doesn't replace it. The webm streams
    // are bigger than both and are still not considered, because only MP4 competes for the first
    // place.
    list = {Sized(300, 200, "video/webm"), Sized(1280, 1080), Sized(1920, 720), Sized(4000, 4000, "video/webm")};
    CQXVideoParser::PreferLargestMp4(list);
    EXPECT_EQ(list[0].url, "https://h/1280x1080");
    EXPECT_EQ(list[1].url, "https://h/300x200");
}

TEST(VideoParser, VideoTagsAndPlayerScripts)
{
    const std::string base = "http://site.example/dir/page.html";
    CQXVideoParser parser;
    QXVideoInfoList list;
    struct Case { std::string page; std::vector<std::string> urls; std::vector<std::string> types; };
    // Relative addresses are resolved against the folder of the base page. Source elements take
    // precedence over the video tag's own src, a missing type becomes video/mp4, and an src in
    // single quotes or a video tag without its end tag gives nothing. In player scripts the
    // argument must be quoted: setVideoUrlHigh(x) is passed over, and &quot; inside url() stays as
    // it is.
    const Case cases[] = {
        {R"(<VIDEO SRC="clips/a.mp4" controls></VIDEO>)", {"http://site.example/dir/clips/a.mp4"}, {"video/mp4"}},
        {"<video src='single.mp4'></video>", {}, {}},
        {R"(<video src="own.mp4"><source src="/one.webm" type="video/webm"><source src="two.mp4?a=1&amp;b=2"></video>)",
         {"http://site.example/one.webm", "http://site.example/dir/two.mp4?a=1&b=2"}, {"video/webm", "video/mp4"}},
        {R"(<video poster="p.png"></video><video ><source src="https://cdn.example/v.ogv" type="video/ogg"></video>)",
         {"https://cdn.example/v.ogv"}, {"video/ogg"}},
        {R"(<video src="x.mp4">never closed)", {}, {}},
        // Tag names end at white space or '>'; other names are no video tags.
        {"<video>\n<source\tsrc=\"n.mp4\"></video><videos src=\"no.mp4\"></video><sources src=\"no\">",
         {"http://site.example/dir/n.mp4"}, {"video/mp4"}},
        {R"(<script>p.setVideoTitle('My clip');p.setVideoUrlHigh('url(&quot;x&quot;)');p.setVideoUrlHigh(x)</script>)"
         R"(<video src="late.mp4"></video>)",
         {"&quot;x&quot;", "http://site.example/dir/late.mp4"}, {"video/mp4", "video/mp4"}},
        {R"(<script>p.setVideoUrlHigh("https://cdn.example/hi.mp4?a=1&amp;b=2");</script>)",
         {"https://cdn.example/hi.mp4?a=1&b=2"}, {"video/mp4"}},
    };
    for (const Case& c : cases) {
        // Two addresses still return 1, so callers must take the count from the list.
        EXPECT_EQ(parser.FindHtmlVideos(c.page, base, list), c.urls.empty() ? 0 : 1) << c.page;
        EXPECT_EQ(Urls(list), c.urls) << c.page;
        std::vector<std::string> types;
        for (const QXVideoInfo& v : list)
            types.push_back(v.mimeType);
        EXPECT_EQ(types, c.types) << c.page;
    }
    // The title call comes after the address call and still applies to that stream. The separators
    // and dots are removed from it, which leaves UpDown.mp4.
    ASSERT_EQ(parser.FindHtmlVideos(R"(<script>q.setVideoUrlHigh('a.mp4'); q.setVideoTitle("../Up/Down");</script>)",
                                    base, list), 1);
    EXPECT_EQ(list[0].title, "UpDown.mp4");
    // Without a script title the last part of the address path is the name, with %20 left
    // undecoded.
    ASSERT_EQ(parser.FindHtmlVideos(R"(<video><source src="/v/clip%20one.mp4"></video>)", base, list), 1);
    EXPECT_EQ(list[0].title, "clip%20one.mp4");
    // A script address gives no name of its own: a.mp4 is not used, and the fixed name steps in.
    ASSERT_EQ(parser.FindHtmlVideos(R"(<script>q.setVideoUrlHigh('a.mp4')</script>)", base, list), 1);
    EXPECT_EQ(list[0].title, "qx_video.mp4");
}

TEST(VideoParser, FormatLinesAreSizesWhenAnyStreamHasOne)
{
    // A stream has a size only if both sides are above zero, so 0x10 doesn't count and the titles
    // are shown.
    QXVideoInfoList list{Sized(0, 0), Sized(0, 10)};
    list[0].title = "a.mp4";
    list[1].title = "b.mp4";
    // The old line must be gone afterwards, since the call replaces the output instead of adding
    // to it.
    std::vector<std::string> lines{"old"};
    CQXDoc::GetVideoFormatList(list, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a.mp4", "b.mp4"}));
    // One real size switches the whole list to size lines, including the streams that show 0x0 and
    // 0x10.
    list.push_back(Sized(320, 240));
    list[2].codec = "vp9";
    CQXDoc::GetVideoFormatList(list, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Size:0x0 Type:video/mp4 Codec:", "Size:0x10 Type:video/mp4 Codec:",
                                               "Size:320x240 Type:video/mp4 Codec:vp9"}));
}

TEST(VideoParser, EscapesAndQuotes)
{
    // The outer pair of escaped quotes is dropped, while the inner pair is unescaped and kept.
    EXPECT_EQ(CQXVideoParser::UnescapeJsonValue(R"(\"a\/b \"q\" c\\d\")"), R"(a/b "q" c\d)");
    EXPECT_EQ(CQXVideoParser::StripQuotes("'x'"), "x");
    // Quotes are removed only as a matching pair. Mixed quotes stay, and so does a lone quote,
    // which would otherwise count as its own partner.
    EXPECT_EQ(CQXVideoParser::StripQuotes("'x\""), "'x\"");
    EXPECT_EQ(CQXVideoParser::StripQuotes("\""), "\"");
    // The address is cut out of the surrounding style text, whatever the case of url, then loses
    // its quotes and has &amp; decoded.
    EXPECT_EQ(CQXVideoParser::CleanVideoUrl("background:URL('a.mp4?x=1&amp;y=2') no-repeat"), "a.mp4?x=1&y=2");
    // Percent codes are decoded with hex digits in either case, and the double backslash before
    // u0026 is accepted, as this data can be escaped twice.
    EXPECT_EQ(CQXVideoParser::UnescapeStreamUrl(R"(https:\/\/h\/v%3Fa%3d1%26b%3D2\\u0026c=3)"), "https://h/v?a=1&b=2&c=3");
}

TEST(VideoParser, RemoteTitlesBecomeSafeFileNames)
{
    struct Case { std::string title; std::string name; };
    // The dots are removed so that no new pair forms: "....//....//x.mp4" must end as x.mp4. A
    // leading dot goes too, bytes above 0x7F stay, and no extension is added to a name such as
    // etcpasswd. A title with nothing left gets the fixed name.
    const Case cases[] = {
        {"Holiday.mp4", "Holiday.mp4"},
        {"../../etc/passwd", "etcpasswd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"a<b>c:d\"e|f?g*h.mp4", "abcdefgh.mp4"},
        {std::string("tab\tnew\nline\x7f\x01.mp4"), "tabnewline.mp4"},
        {"...", "qx_video.mp4"},
        {".hidden.mp4", "hidden.mp4"},
        {"....//....//x.mp4", "x.mp4"},
        {"", "qx_video.mp4"},
        {"Caf\xC3\xA9 clip.mp4", "Caf\xC3\xA9 clip.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQXVideoParser::SafeFileName(c.title), c.name) << c.title;
    // 150 + 100 + 4 bytes make 254, which is over the limit of 200. The cut has to come out of the
    // middle so that the extension survives.
    const std::string longName = CQXVideoParser::SafeFileName(std::string(150, 'a') + std::string(100, '\xC3') + ".mp4");
    EXPECT_LE(longName.size(), 200u);
    EXPECT_TRUE(longName.ends_with(".mp4"));
}

TEST(VideoParser, OnlyWebStreamsAreFetched)
{
    struct Case { const char* url; bool ok; };
    for (const Case c : {Case{"http://a/v.mp4", true}, Case{"HTTPS://a/v.mp4", true}, Case{"file:///etc/passwd", false},
                         Case{"blob:https://a/123", false}, Case{"data:video/mp4;base64,AA", false},
                         Case{"ftp://a/v.mp4", false}, Case{"javascript:alert(1)", false}, Case{"https://", false},
                         Case{"v.mp4", false}})
        EXPECT_EQ(CQXVideoParser::IsFetchable(c.url), c.ok) << c.url;
}
