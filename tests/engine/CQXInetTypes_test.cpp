/*
 * Pins the observable results of the download engine's helpers, using literal inputs and no
 * network traffic. Content-type and disposition classifiers return a group number and write an
 * extension through a reference, so the tests seed those outputs to tell a written value from an
 * untouched one. URL parsing and error logging go through a CQXInet object that keeps its last
 * result, which makes call order matter in those tests. Log text is collected in a
 * QXInetDocumentBase and read back afterwards.
 */
#include "engine/CQXInet.h"

#include <gtest/gtest.h>

TEST(InetContentTypes, ClassifyTable) {
    struct Case { const char* value; int group; const char* ext; int kind; };
    // Parameters after the semicolon must not affect the match, and an exact subtype can override
    // its family: text/css is group 1, but text/plain is 128 and text/javascript is 32. A +xml
    // suffix does not move image/svg+xml out of group 2, though its kind becomes 1.
    const Case cases[] = {
        {"text/html; charset=utf-8", 1, "html", 0},
        {"text/plain", 128, "", 0},
        {"text/css", 1, "css", 0},
        {"application/rss+xml", 1, "", 1},
        {"application/xml", 1, "xml", 1},
        {"application/xhtml+xml; charset=utf-8", 1, "xhtml", 0},
        {"application/x-zip-compressed", 256, "zip", 0},
        {"application/octet-stream", 64, "", 0},
        {"application/pdf", 128, "pdf", 1},
        {"application/x-javascript", 32, "js", 0},
        {"application/javascript; charset=utf-8", 32, "js", 0},
        {"text/javascript", 32, "js", 0},
        {"text/ecmascript", 32, "js", 0},
        {"font/woff", 0, "woff", 0},
        {"image/svg+xml", 2, "", 1},
        {"image/png", 2, "png", 0},
        {"text/vnd.wap.wml", 1, "", 2},
        {"model/vrml", 128, "vrml", 2},
        {"nonsense", 0, "", 0},
    };
    for (const auto& c : cases) {
        // Seeded with values no row expects, so a row with an empty extension proves that the
        // classifier clears the old one, and kind 0 proves it was written.
        std::string ext = "old";
        int kind = -1;
        EXPECT_EQ(CQXInet::ClassifyContentType(c.value, ext, nullptr, &kind), c.group) << c.value;
        EXPECT_EQ(ext, c.ext) << c.value;
        EXPECT_EQ(kind, c.kind) << c.value;
    }
}

TEST(InetContentTypes, Disposition) {
    std::string ext;
    EXPECT_EQ(CQXInet::ClassifyDisposition("attachment; filename=report.pdf", ext, nullptr), 128);
    EXPECT_EQ(ext, "pdf");
    EXPECT_EQ(CQXInet::ClassifyDisposition("attachment; filename=\"report.pdf\"", ext, nullptr), 128);
    EXPECT_EQ(ext, "pdf\"");  // the quote stays; the client cleans it before use
    // Unlike the content-type classifier, a disposition without a filename must leave the caller's
    // extension alone.
    ext = "kept";
    EXPECT_EQ(CQXInet::ClassifyDisposition("attachment", ext, nullptr), 0);
    EXPECT_EQ(ext, "kept");
}

TEST(InetHelpers, PostMarkerFolderPathsAndSpeed) {
    std::string path = "/login.php?qxlogin.user=a&pw=b", data;
    EXPECT_TRUE(SplitPostMarker(path, data));
    EXPECT_EQ(path, "/login.php");
    EXPECT_EQ(data, "user=a&pw=b");
    // With two markers present, the split happens once at qxpost. and the later ?qxlogin. stays in
    // the data as plain text.
    path = "/a?qxpost.x=1?qxlogin.y";
    EXPECT_TRUE(SplitPostMarker(path, data));
    EXPECT_EQ(data, "x=1?qxlogin.y");
    // data still holds "x=1?qxlogin.y" here, so the empty check below shows that a failed split
    // clears it while an ordinary query stays in the path.
    path = "/plain?q=1";
    EXPECT_FALSE(SplitPostMarker(path, data));
    EXPECT_EQ(path, "/plain?q=1");
    EXPECT_TRUE(data.empty());

    EXPECT_TRUE(IsFolderPath("/pub/"));
    EXPECT_TRUE(IsFolderPath("/pub"));
    // A dot in an earlier segment does not make this a file; the dot in the last segment of
    // /pub/a.txt does.
    EXPECT_TRUE(IsFolderPath("/v1.2/pub"));
    EXPECT_FALSE(IsFolderPath("/pub/a.txt"));
    EXPECT_FALSE(IsFolderPath(""));

    QXInetDocumentBase doc;
    int block = 0, pause = 0;
    doc.speed = 1;
    GetSpeedBlock(block, pause, &doc);
    EXPECT_EQ(block, 1024);
    EXPECT_EQ(pause, 190);
    // Speed 0 must give the same block as speed 1, and 99 gives the largest block checked here
    // with no pause.
    doc.speed = 0;
    GetSpeedBlock(block, pause, &doc);
    EXPECT_EQ(block, 1024);
    doc.speed = 99;
    GetSpeedBlock(block, pause, &doc);
    EXPECT_EQ(block, 10240);
    EXPECT_EQ(pause, 0);
}

TEST(InetHelpers, ParseUrlAndMime) {
    CQXInet inet;
    // The scheme matches in any case, the host keeps its case, the query stays in the object path
    // and the fragment is dropped.
    ASSERT_TRUE(inet.ParseUrl("HTTP://Example.com:8080/a/b.htm?x=1#frag"));
    EXPECT_EQ(inet.GetServiceType(), QX_SERVICE_HTTP);
    EXPECT_EQ(inet.GetServer(), "Example.com");
    EXPECT_EQ(inet.GetPort(), 8080u);
    EXPECT_EQ(inet.GetObjectPath(), "/a/b.htm?x=1");
    // Credentials are left out of the server name, the missing port becomes the HTTPS default and
    // the missing path becomes "/".
    ASSERT_TRUE(inet.ParseUrl("https://user:pw@host"));
    EXPECT_EQ(inet.GetServiceType(), QX_SERVICE_HTTPS);
    EXPECT_EQ(inet.GetServer(), "host");
    EXPECT_EQ(inet.GetPort(), 443u);
    EXPECT_EQ(inet.GetObjectPath(), "/");
    // Colons inside the brackets belong to the IPv6 host, so only the one after "]" starts the
    // port.
    EXPECT_TRUE(inet.ParseUrl("ftp://[::1]:2121/pub/"));
    EXPECT_EQ(inet.GetServer(), "[::1]");
    EXPECT_FALSE(inet.ParseUrl("gopher://host/"));
    // Port numbers end at 65535, so this is rejected rather than wrapped; the next URL fails for
    // its empty host.
    EXPECT_FALSE(inet.ParseUrl("http://host:99999/"));
    EXPECT_FALSE(inet.ParseUrl("http:///path"));

    EXPECT_EQ(CQXInet::GetMimeTypeForFile(nullptr, "/x/photo.JPG"), "image/jpeg");
    EXPECT_EQ(CQXInet::GetMimeTypeForFile(nullptr, "notes.txt"), "application/");
    EXPECT_EQ(CQXInet::GetMimeTypeForFile(nullptr, "data.bin"), "text/html");
    EXPECT_EQ(CQXInet::GetMimeTypeForFile(nullptr, "a.zip"), "application/x-zip-compressed");
    EXPECT_EQ(CQXInet::GetMimeTypeForFile(nullptr, "noext"), "text/html");

    std::string p;
    // The empty host means a local file and %20 is decoded to a space; a named host or another
    // scheme is refused.
    EXPECT_TRUE(FileUrlToPath("file:///tmp/a%20b.txt", p));
    EXPECT_EQ(p, "/tmp/a b.txt");
    EXPECT_FALSE(FileUrlToPath("file://otherhost/x", p));
    EXPECT_FALSE(FileUrlToPath("http://x/", p));
}

TEST(InetLog, ErrorTexts) {
    QXInetDocumentBase doc;
    CQXInet inet;
    inet.LogError("http://a/", 12002, &doc);
    // -5 is logged as descriptive text, whereas 12002 above appears as the bare number.
    inet.LogError("/d/f.htm", -5, &doc);
    inet.LogHttpError("http://a/x", 404, &doc);
    const auto log = doc.LogLines();
    // Stops the test on a wrong count, since indexing past the end below would be undefined.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], " Error ('12002') - 'http://a/'");
    EXPECT_EQ(log[1], " Error ('File is being downloaded by another thread') - '/d/f.htm'");
    EXPECT_EQ(log[2], " Error (HTTP code 404) - 'http://a/x'");
    // The object keeps the code of the latest logged error, here the HTTP status that followed
    // 12002 and -5.
    EXPECT_EQ(inet.GetErrorCode(), 404);
}
