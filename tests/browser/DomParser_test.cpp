// The document-model parser over pages with script-built links, served by
// nginx on 127.0.0.1 and walked in the real browser engine off screen.
#include "webengine/QXDomParseHost.h"
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

using qxtest::ReadFile;
using qxtest::WriteFile;

namespace {

const char* const kPage = R"html(<!DOCTYPE html>
<html><head><title>Scripted</title><script src="build.js"></script>
<link rel="stylesheet" href="style.css"></head>
<body>
<a href="plain.html">plain</a> <img src="pic.png">
<script>document.write('<a href="wr' + 'itten.html">w</a>');</script>
<a href="javascript:go('cli' + 'cked.html')">js</a>
<span onclick="location.href = 'hand' + 'ler.html'">x</span>
<div id="box"></div>
<script>
function go(u) { location.href = u; }
window.addEventListener('load', function () {
  var a = document.createElement('a');
  a.href = 'lo' + 'aded.html';
  document.getElementById('box').appendChild(a);
  setTimeout(function () {
    var b = document.createElement('a');
    b.href = 'tim' + 'er.html';
    document.body.appendChild(b);
  }, 0);
});
</script>
</body></html>
)html";

const char* const kScript = R"js(
document.addEventListener('DOMContentLoaded', function () {
  var a = document.createElement('a');
  a.href = 'from' + 'script.html';
  document.body.appendChild(a);
  window.open('pop' + 'up.html');
  fetch('http://127.0.0.1:' + location.port + '/elsewhere.txt').catch(function () {});
});
)js";

// Holds one served site and one document with a page node below the root, plus a saved copy of
// that page in a separate folder. Members are destroyed in reverse order, so the document goes
// first, then the server, and the folders it serves from and logs to go last.
class DomParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(site.str() + "/index.html", kPage);
        WriteFile(site.str() + "/build.js", kScript);
        // This file really exists on the server, so a missing log entry for it means that no
        // request was made.
        WriteFile(site.str() + "/elsewhere.txt", "x");
        log = logs.str() + "/access.log";
        // The extra configuration directs the access log to a file the tests read back, and gives
        // html and js their content types. The log is the evidence for which requests the parser
        // made.
        nginx = std::make_unique<qxtest::NginxServer>(
            site.str(), "user", "secret",
            "    access_log " + log + ";\n    types { text/html html; application/javascript js; }\n");
        ASSERT_TRUE(nginx->ok()) << nginx->error();
        // The page is addressed by name, so the guard can tell its host
        // from 127.0.0.1 (the same server).
        pageUrl = "http://localhost:" + std::to_string(nginx->port()) + "/index.html";
        doc.SetCurrentFolder(copy.str());
        doc.GetSettings().startUrls[0] = pageUrl;
        doc.GetSettings().startUrlCount = 1;
        ASSERT_TRUE(doc.EnsureRootNode());
        page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, pageUrl);
        ASSERT_NE(page, nullptr);
        page->level = 1;
        page->typeGroup = 1;
        saved = copy.str() + "/index.html";
        // The parser is handed this file by path. It holds the same text as the served page, so a
        // test can compare it with kPage afterwards to see whether it was rewritten.
        WriteFile(saved, kPage);
    }
    std::set<std::string> ChildUrls()
    {
        // A set makes the comparison independent of the order in which links were found, and an
        // address stored under two nodes would count once.
        std::set<std::string> urls;
        for (CQXDocNode* c = page->firstChild; c; c = c->next)
            urls.insert(c->GetUrl());
        return urls;
    }
    // The port is asked from the running server, so addresses can be built after SetUp has started
    // it but not before.
    std::string Url(const std::string& path) { return "http://localhost:" + std::to_string(nginx->port()) + path; }

    qxtest::TempDir site, copy, logs;
    std::string log;
    std::unique_ptr<qxtest::NginxServer> nginx;
    std::string pageUrl, saved;
    CQXDoc doc;
    CQXDocNode* page = nullptr;
};

TEST_F(DomParserTest, ScriptBuiltLinksAreFoundWithoutFetchingThePageAgain)
{
    // Both switches are on here. The test below turns them off and loses clicked.html and
    // handler.html, the two addresses that no script produces by itself while the page loads.
    doc.GetSettings().analyseScripts = 1;
    doc.GetSettings().processEvents = 1;
    doc.GetSettings().replaceScriptLinks = 0;
    doc.GetSettings().convertWhileDownloading = 0;
    // The node already has a title before parsing. The result checked below puts the title of the
    // document first and the earlier one in parentheses after it.
    page->SetTitle("index.html");
    const std::string original = copy.str() + "/original.html";
    // A second copy for the tag scanner further down, so that its input does not depend on what
    // the host did with the saved file.
    WriteFile(original, kPage);
    QXDomParseHost host;
    const QXXparseRequest request{pageUrl, saved, "http://localhost:" + std::to_string(nginx->port()) + "/", page,
                                  &doc};
    ASSERT_EQ(host.Serve(request), 1);
    // Eleven addresses: four stand in the markup and seven come out of scripts or handlers. The
    // target of the fetch, elsewhere.txt, is not among them, since a fetch is a request and not a
    // link.
    const std::set<std::string> expected = {
        Url("/build.js"),   Url("/style.css"),     Url("/plain.html"),      Url("/pic.png"),
        Url("/written.html"), Url("/clicked.html"), Url("/handler.html"),   Url("/loaded.html"),
        Url("/timer.html"), Url("/fromscript.html"), Url("/popup.html")};
    EXPECT_EQ(ChildUrls(), expected);
    EXPECT_EQ(page->GetTitle(), "Scripted (index.html)");
    // The hidden page fetched its script only: not the page, its image or
    // style sheet, nor an address on another host; the address that the
    // javascript: link opens was loaded once to learn where it leads.
    const std::string requests = nginx->AccessLog(log);
    // Counts matches in the raw log text. The space that ends a pattern such as "GET /build.js "
    // closes the path, so a longer path with the same beginning would not be counted.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t p = requests.find(what); p != std::string::npos; p = requests.find(what, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("GET /build.js "), 1u) << requests;
    // No clicked.html exists in the site folder, so the server answers with an error, but the
    // request is logged all the same.
    EXPECT_EQ(count("GET /clicked.html "), 1u) << requests;
    // The two lines above account for both requests, so this total rules out a further GET for the
    // page, image, style sheet or elsewhere.txt.
    EXPECT_EQ(count("GET "), 2u) << requests;
    // Nothing converted or replaced: the saved file stays as downloaded.
    EXPECT_EQ(ReadFile(saved), kPage);

    // The tag scanner finds fewer of them.
    CQXDoc plainDoc;
    // A separate document with its own root keeps the scanner's findings apart from the children
    // already stored by the host.
    plainDoc.SetCurrentFolder(copy.str());
    ASSERT_TRUE(plainDoc.EnsureRootNode());
    CQXDocNode* plainPage = plainDoc.AddNodeWithUrl(plainDoc.GetTree()->GetRoot(), true, QX_NODE_PAGE, pageUrl);
    plainPage->level = 1;
    plainPage->typeGroup = 1;
    CQXParser parser;
    ASSERT_EQ(plainDoc.ExtractLinks(pageUrl, original, 0, &parser, plainPage), 1);
    std::set<std::string> plain;
    for (CQXDocNode* c = plainPage->firstChild; c; c = c->next)
        plain.insert(c->GetUrl());
    // Of the real links it sees the written ones only (its guesses from
    // the script text are cut-off strings).
    std::set<std::string> real;
    // set_intersection needs both inputs sorted, which std::set guarantees. It drops the scanner's
    // guesses, as they are not in the expected set.
    std::set_intersection(plain.begin(), plain.end(), expected.begin(), expected.end(),
                          std::inserter(real, real.end()));
    // Four of the eleven remain. Even written.html is missing, because its address exists in the
    // text as two pieces only.
    EXPECT_EQ(real, (std::set<std::string>{Url("/build.js"), Url("/pic.png"), Url("/plain.html"),
                                           Url("/style.css")}));
}

TEST_F(DomParserTest, WithoutScriptAnalysisOnlyTheBuiltDocumentCounts)
{
    // With both switches off, the page's own scripts still run. Nine of the eleven addresses
    // remain, among them the window.open target and the link added by the timer.
    doc.GetSettings().analyseScripts = 0;
    doc.GetSettings().processEvents = 0;
    QXDomParseHost host;
    ASSERT_EQ(host.Serve({pageUrl, saved, Url("/"), page, &doc}), 1);
    const std::set<std::string> expected = {
        Url("/build.js"),     Url("/style.css"),  Url("/plain.html"), Url("/pic.png"),
        Url("/written.html"), Url("/loaded.html"), Url("/timer.html"), Url("/fromscript.html"),
        Url("/popup.html")};
    EXPECT_EQ(ChildUrls(), expected);
}

TEST_F(DomParserTest, ConversionWritesTheWalkedDocumentOverTheSavedFile)
{
    doc.GetSettings().analyseScripts = 1;
    doc.GetSettings().convertWhileDownloading = 1;
    // The node is tied to the saved file before the parser runs, as this test expects the
    // conversion to write to that path.
    page->SetLocalPath(saved);
    QXDomParseHost host;
    ASSERT_EQ(host.Serve({pageUrl, saved, Url("/"), page, &doc}), 1);
    const std::string html = ReadFile(saved);
    // rfind with position 0 can match at the very start only, so this is a starts-with test. The
    // doctype must survive when the walked document is written out again.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html>", 0), 0u) << html;
    EXPECT_NE(html.find("href=\"plain.html\""), std::string::npos) << html;
    // The javascript: link now carries the address it leads to. In the source that address exists
    // as 'cli' + 'cked.html' only, so it must have been learned by running the script.
    EXPECT_NE(html.find("href=\"clicked.html\""), std::string::npos) << html;
    EXPECT_EQ(html.find("javascript:"), std::string::npos) << html;
}

TEST_F(DomParserTest, AStalledPageIsGivenUpAfterItsTimeOut)
{
    const std::string stalled = copy.str() + "/stalled.html";
    // The endless loop keeps the page from finishing its load. The link stands before it, and yet
    // no child is expected below: a page that times out contributes nothing, not even what was
    // parsed by then, while Serve still returns 1.
    WriteFile(stalled, "<html><body><a href=\"a.html\">a</a><script>for(;;){}</script></body></html>");
    QXDomParseHost host;
    // Short limits keep the test quick, as the loop uses them up in full.
    host.SetTimeouts(1000, 1000);
    EXPECT_EQ(host.Serve({pageUrl, stalled, Url("/"), page, &doc}), 1);
    EXPECT_TRUE(ChildUrls().empty());
    // The next page is served by a fresh page, with the usual time-outs.
    host.SetTimeouts(30000, 60000);
    // The same host is used again to show that a stalled page does not spoil it. The timer link is
    // the last one the page adds, so finding it proves that this page ran to its end.
    ASSERT_EQ(host.Serve({pageUrl, saved, Url("/"), page, &doc}), 1);
    EXPECT_EQ(ChildUrls().count(Url("/timer.html")), 1u);
}

TEST_F(DomParserTest, AnotherPortOfTheSameHostIsNeverReached)
{
    qxtest::TempDir other, otherLogs;
    const std::string otherLog = otherLogs.str() + "/access.log";
    WriteFile(other.str() + "/other.js", "window.reached = 1;");
    // Same host name, different port. A guard that compared host names alone would let these
    // requests through.
    qxtest::NginxServer second(other.str(), "user", "secret", "    access_log " + otherLog + ";\n");
    ASSERT_TRUE(second.ok()) << second.error();
    const std::string there = "http://localhost:" + std::to_string(second.port());
    const std::string probing = copy.str() + "/probing.html";
    // Three routes to the other port are tried: a script element, a fetch and a synchronous
    // XMLHttpRequest, whose send throws when refused and is therefore wrapped in try. build.js
    // comes last as a control: its request shows that the page was still loading scripts after the
    // refusals.
    WriteFile(probing, "<html><body><a href=\"mine.html\">m</a>"
                       "<script src=\"" + there + "/other.js\"></script>"
                       "<script>fetch('" + there + "/data.txt').catch(function () {});"
                       "var x = new XMLHttpRequest(); x.open('GET', '" + there + "/xhr.txt', false);"
                       "try { x.send(); } catch (e) {}</script>"
                       "<script src=\"build.js\"></script></body></html>");
    QXDomParseHost host;
    ASSERT_EQ(host.Serve({pageUrl, probing, Url("/"), page, &doc}), 1);
    EXPECT_EQ(ChildUrls().count(Url("/mine.html")), 1u);
    // The page's own server saw its script; the other port saw nothing.
    EXPECT_NE(nginx->AccessLog(log).find("GET /build.js "), std::string::npos);
    // The server's log is checked and not the page, because cross-origin rules could hide an
    // answer from the script although the request had already reached the server.
    EXPECT_EQ(second.AccessLog(otherLog).find("GET "), std::string::npos) << second.AccessLog(otherLog);
}

} // namespace
