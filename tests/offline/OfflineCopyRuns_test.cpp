// Later runs of a copied project against nginx and the scripted server: the
// update run reads the copy's converted pages back without asking for local
// names, and links of saved files settle on files or online addresses.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"
#include "platform/FrameChannel.h"
#include "support/RunDocFixture.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace qxtest;

namespace {

// A link's path as a browser reads it for a file.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Local references of the copy's pages and style sheets that lead to no
// file (href, src, poster, srcset candidates and url( values); "page -> link".
std::vector<std::string> BrokenLocalLinks(const fs::path& copy) {
    std::vector<std::string> broken;
    auto check = [&](const fs::path& page, std::string ref) {
        ref = PercentDecoded(ref.substr(0, ref.find_first_of("?#")));
        if (ref.empty() || ref.find("://") != std::string::npos || ref[0] == '/' || ref.rfind("mailto:", 0) == 0)
            return;
        if (!fs::is_regular_file(page.parent_path() / ref))
            broken.push_back(page.string() + " -> " + ref);
    };
    for (const auto& e : fs::recursive_directory_iterator(copy)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".html" && ext != ".htm" && ext != ".css"))
            continue;
        const std::string t = ReadFile(e.path());
        for (std::string_view open : {"href=\"", "src=\"", "poster=\"", "srcset=\"", "url("}) {
            const char close = open == "url(" ? ')' : '"';
            for (size_t at = t.find(open); at != std::string::npos; at = t.find(open, at + 1)) {
                const size_t b = at + open.size(), end = t.find(close, b);
                if (end == std::string::npos)
                    break;
                std::string value = t.substr(b, end - b);
                if (value.size() > 1 && (value[0] == '\'' || value[0] == '"'))
                    value = value.substr(1, value.size() - 2);
                if (open != "srcset=\"") {
                    check(e.path(), value);
                    continue;
                }
                std::istringstream candidates(value);
                for (std::string c; std::getline(candidates, c, ',');) {
                    const size_t first = c.find_first_not_of(' ');
                    if (first != std::string::npos)
                        check(e.path(), c.substr(first, c.find(' ', first) - first));
                }
            }
        }
    }
    return broken;
}

class OfflineCopyRuns : public RunDocFixture {
protected:
    void SetUpDoc(const std::string& startUrl, int connections) {
        ASSERT_NO_FATAL_FAILURE(NewDoc(true));
        doc->m_projectPath = home.str() + "/Site.qxp";
        doc->m_settings.title = "Site";
        SetRunSettings(startUrl, connections, home.str() + "/copy/");
    }

    void Run(int type = 1) { RunToEnd(type, 60000); }

    // The project saved and opened again, as a scheduled run finds it.
    void Reopen() {
        ASSERT_TRUE(doc->SaveProjectFile(doc->m_projectPath));
        const std::string project = doc->m_projectPath;
        ASSERT_NO_FATAL_FAILURE(NewDoc(true));
        ASSERT_TRUE(doc->OnOpenDocument(project));
        doc->SetWorkerStartDelay(10);
    }

    std::set<std::string> TreeUrls() {
        std::set<std::string> out;
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        CQXDocNode* root = doc->m_tree.GetRoot();
        for (CQXDocNode* x = root; x; x = CQXDocTree::NextPreOrder(x, root))
            if (x != root)
                out.insert(x->GetUrl());
        return out;
    }

    TempDir site, home, logs;
};

TEST_F(OfflineCopyRuns, UpdateRunAsksForNoLocalName) {
    WriteFile(site.path() / "index.html", "<html><body><a href=\"xx/index.html\">in</a></body></html>\n");
    WriteFile(site.path() / "xx/index.html",
              "<html><head><link rel=\"icon\" href=\"/images/favicon.png\"></head><body>\n"
              "<a href=\"/\">home</a> <a href=\"/other/page.html\">other</a>\n"
              "<a href=\"sub/a.html\">a</a> <a href=\"missing.html\">gone</a> <img src=\"pic.png\">\n"
              "<a href=\"sub/\">sub</a> <a href=\"page\">bare</a>\n"
              "</body></html>\n");
    WriteFile(site.path() / "xx/sub/a.html",
              "<html><body><a href=\"../index.html\">up</a> <a href=\"../../other/page.html\">o</a>"
              " <a href=\"../../\">root</a> <a href=\"../missing.html\">gone</a></body></html>\n");
    WriteFile(site.path() / "xx/sub/index.html", "<html><body><a href=\"a.html\">a</a></body></html>\n");
    WriteFile(site.path() / "xx/page", "<html><body><a href=\"sub/\">sub</a></body></html>\n");
    WriteFile(site.path() / "other/page.html",
              "<html><body><a href=\"/xx/index.html\">back</a> <img src=\"/images/favicon.png\">"
              " <a href=\"/\">home</a> <a href=\"../xx/sub/a.html\">a</a></body></html>\n");
    WriteFile(site.path() / "images/favicon.png", "PNG icon");
    WriteFile(site.path() / "xx/pic.png", "PNG pic");
    const std::string accessLog = logs.str() + "/access.log";
    NginxServer nginx(site.str(), "user", "secret",
                      "    access_log " + accessLog + ";\n    types { text/html html htm; image/png png; }\n"
                      "    location = /xx/page { default_type text/html; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/xx/index.html"), 2);
    Run();
    const std::set<std::string> firstTree = TreeUrls();
    const int firstErrors = doc->GetErrorCount();
    const size_t firstRequests = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
    EXPECT_EQ(firstErrors, 1);
    EXPECT_EQ(BrokenLocalLinks(home.path() / "copy"), std::vector<std::string>{});

    Reopen();
    Run();
    std::vector<std::string> all = NginxRequestedPaths(nginx.AccessLog(accessLog));
    const std::vector<std::string> second(all.begin() + std::ptrdiff_t(firstRequests), all.end());
    std::vector<std::string> allFirst(all.begin(), all.begin() + std::ptrdiff_t(firstRequests));
    std::sort(allFirst.begin(), allFirst.end());
    std::vector<std::string> sortedSecond = second;
    std::sort(sortedSecond.begin(), sortedSecond.end());
    EXPECT_EQ(sortedSecond, allFirst);
    EXPECT_EQ(doc->GetErrorCount(), firstErrors);
    EXPECT_EQ(TreeUrls(), firstTree);
    EXPECT_EQ(BrokenLocalLinks(home.path() / "copy"), std::vector<std::string>{});
    // The copy's converted pages stay as they were.
    const std::string other = ReadFile(home.path() / ("copy/127.0.0.1_" + std::to_string(nginx.port())) /
                                       "other/page.html");
    EXPECT_NE(other.find("href=\"../../index.html\""), std::string::npos) << other;
    EXPECT_NE(other.find("href=\"../../sub/a.html\""), std::string::npos) << other;
}

// Links written ahead of their files settle at the end of the run on the
// file each address was saved under: a redirect's second address leads to
// the redirect's file, an image served as a page to the page's name, and a
// style sheet's links to failed files lead online as pages' links do.
TEST_F(OfflineCopyRuns, LinksLeadToTheFilesTheirAddressesWereSavedUnder) {
    WriteFile(site.path() / "index.html",
              "<html><head><link rel=\"stylesheet\" href=\"s.css\">"
              "<link rel=\"stylesheet\" href=\"load.php?only=styles\"><link rel=\"manifest\" href=\"img/app.webmanifest\">"
              "</head><body>\n"
              "<a href=\"new.html\">new</a> <a href=\"old.html\">old</a> <a href=\"z.html\">z</a>\n"
              "<a title=\"Next >\" href=\"/z.html\">next</a> <a href=\"x.xhtml\">xhtml</a>\n"
              "<img src=\"img-after.gif\" alt=\"\">\n"
              "<img srcset=\"img/s1.png 1x, img/s2.png 2x,img/gone.png 3x\" src=\"img/ok.png\" alt=\"\">\n"
              "<picture><source srcset=\"img/s3.png\"></picture>\n"
              "<video controls poster=\"img/still.png\"><source src=\"img/s3.png\"></video>\n"
              "<video><source src=\"img/clip.webm\"><track kind=\"subtitles\" src=\"img/en.vtt\"></video>\n"
              "<object type=\"image/png\" data=\"img/obj.png\"></object>"
              "<svg><use href=\"img/icons.png#i\"/><image xlink:href=\"img/svg.png\"/></svg></body></html>\n");
    for (const char* name : {"img/s1.png", "img/s2.png", "img/s3.png", "img/still.png", "img/obj.png", "img/icons.png",
                             "img/svg.png", "img/clip.webm", "img/en.vtt", "img/app.webmanifest", "img/xh.png"})
        WriteFile(site.path() / name, std::string("PNG ") + name);
    WriteFile(site.path() / "new.html", "<html><body>new</body></html>\n");
    WriteFile(site.path() / "x.xhtml", "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                                       "<img src=\"img/xh.png\"/></body></html>\n");
    WriteFile(site.path() / "z.html", "<html><body><a href=\"old.html\">old again</a></body></html>\n");
    WriteFile(site.path() / "img-after.gif", "<html><body>not an image</body></html>\n");
    WriteFile(site.path() / "s.css",
              "@font-face { font-family: f; src: url(\"fonts/gone.woff2\") format(\"woff2\"); }\n"
              "body { background: url(img/bg.png%3Fv=1) }\n.ok { background: url(img/ok.png) }\n");
    WriteFile(site.path() / "img/ok.png", "PNG ok");
    // A style sheet by a script's name.
    WriteFile(site.path() / "load.php", "body{margin:0}.l{background:url(img/l.png)}");
    WriteFile(site.path() / "img/l.png", "PNG l");
    NginxServer nginx(site.str(), "user", "secret",
                      "    types { text/html html; text/css css; image/png png; font/woff2 woff2; "
                      "application/xhtml+xml xhtml; }\n"
                      "    location = /old.html { return 301 /new.html; }\n"
                      "    location = /img-after.gif { types { } default_type text/html; }\n"
                      "    location = /load.php { types { } default_type text/css; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 1);
    Run();

    const fs::path copy = home.path() / "copy";
    EXPECT_EQ(BrokenLocalLinks(copy), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(copy / "img-after.html"));
    const std::string index = ReadFile(copy / "index.html");
    EXPECT_NE(index.find("<img src=\"img-after.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("<a href=\"new.html\">old</a>"), std::string::npos) << index;
    EXPECT_NE(index.find("<a title=\"Next >\" href=\"z.html\">next</a>"), std::string::npos) << index;
    // srcset candidates are followed and converted like src.
    EXPECT_NE(index.find("srcset=\"img/s1.png 1x, img/s2.png 2x," + nginx.Url("/img/gone.png") + " 3x\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("<source srcset=\"img/s3.png\">"), std::string::npos) << index;
    for (const char* name : {"img/s1.png", "img/s2.png", "img/s3.png", "img/still.png", "img/obj.png", "img/icons.png",
                             "img/svg.png", "img/clip.webm", "img/en.vtt", "img/app.webmanifest", "img/xh.png"})
        EXPECT_EQ(ReadFile(copy / name), std::string("PNG ") + name);
    EXPECT_NE(index.find("<use href=\"img/icons.png#i\"/>"), std::string::npos) << index;
    const std::string z = ReadFile(copy / "z.html");
    EXPECT_NE(z.find("<a href=\"new.html\">old again</a>"), std::string::npos) << z;
    const std::string css = ReadFile(copy / "s.css");
    EXPECT_NE(css.find("url(\"" + nginx.Url("/fonts/gone.woff2") + "\")"), std::string::npos) << css;
    EXPECT_NE(css.find("url(" + nginx.Url("/img/bg.png%3Fv=1") + ")"), std::string::npos) << css;
    EXPECT_NE(css.find("url(img/ok.png)"), std::string::npos) << css;
    // Served as a style sheet, it is saved as one: a browser reads a sheet from disk by ".css".
    EXPECT_NE(index.find("href=\"load.php^only=styles.css\""), std::string::npos) << index;
    EXPECT_EQ(ReadFile(copy / "load.php^only=styles.css"), "body{margin:0}.l{background:url(img/l.png)}");
    EXPECT_EQ(ReadFile(copy / "img/l.png"), "PNG l");
}

// Pages too large to be held in memory while they arrive are read back from
// their files: their links convert as a small page's do, and one without a
// link to change is left byte for byte as served.
TEST_F(OfflineCopyRuns, PagesTooLargeToHoldConvertLikeOthers) {
    const std::string filler(700000, 'x');
    std::string big = "<html><body><a href=\"/sub/a.html\">a</a><p>" + filler + "</p>\n<a href=\"gone.html\">g</a>";
    big += "<p>" + filler + "</p>\n<img src=\"/sub/pic.png\"><p>" + filler + "</p><a href=\"/sub/a.html\">a</a></body></html>\n";
    std::string blob(2500000, '\0');
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>("ab<c>\n d/"[i % 9]);
    WriteFile(site.path() / "index.html", "<html><body><a href=\"big.html\">b</a> <a href=\"blob.html\">o</a></body></html>\n");
    WriteFile(site.path() / "big.html", big);
    WriteFile(site.path() / "blob.html", blob);
    WriteFile(site.path() / "sub/a.html", "<html><body>A</body></html>\n");
    WriteFile(site.path() / "sub/pic.png", "PNG");
    NginxServer nginx(site.str(), "user", "secret", "    types { text/html html; image/png png; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    SetUpDoc(nginx.Url("/index.html"), 1);
    Run();

    const fs::path copy = home.path() / "copy";
    std::string expected = big;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"/sub/a.html\"", "\"sub/a.html\""},
                                   {"\"/sub/pic.png\"", "\"sub/pic.png\""},
                                   {"\"gone.html\"", "\"" + nginx.Url("/gone.html") + "\""}})
        for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
            expected.replace(at, from.size(), to);
    EXPECT_TRUE(ReadFile(copy / "big.html") == expected);
    EXPECT_TRUE(ReadFile(copy / "blob.html") == blob);
    EXPECT_EQ(ReadFile(copy / "sub/pic.png"), "PNG");
    EXPECT_EQ(BrokenLocalLinks(copy), std::vector<std::string>{});
}

// Pages in a legacy set name non-ASCII files by their characters, as a
// browser does: the path in UTF-8, the query in the page's bytes. The copy's
// links to them are written escaped, readable in the page's set, also when
// the links are converted at the end of the run and by an update run. A file
// linked by its characters and by their escapes is one file, asked for once.
TEST_F(OfflineCopyRuns, LegacyCharsetPagesNameTheirFilesInUtf8) {
    WriteFile(site.path() / "index.html",
              "<html><head><meta charset=\"windows-1252\"><title>l</title></head><body>"
              "<a href=\"caf\xE9.html\">c</a> <a href=\"na\xEFve/\">n</a> <img src=\"\xE9t\xE9.png\">"
              " <a href=\"find.html?q=caf\xE9\">f</a> <a href=\"u.html\">u</a></body></html>\n");
    WriteFile(site.path() / "caf\xC3\xA9.html", "<html><body><a href=\"index.html\">i</a></body></html>\n");
    WriteFile(site.path() / "na\xC3\xAFve/index.html", "<html><body><a href=\"../caf\xE9.html\">c</a></body></html>\n");
    WriteFile(site.path() / "\xC3\xA9t\xC3\xA9.png", "PNG");
    WriteFile(site.path() / "find.html", "<html><body>found</body></html>\n");
    WriteFile(site.path() / "u.html",
              "<html><head><meta charset=\"utf-8\"></head><body><a href=\"caf\xC3\xA9.html\">c</a>"
              " <a href=\"caf%C3%A9.html\">c</a> <a href=\"caf%c3%a9.html\">c</a>"
              " <a href=\"http://example.invalid/na%C3%AFve\">n</a></body></html>\n");
    const std::string accessLog = logs.str() + "/access.log";
    NginxServer nginx(site.str(), "user", "secret",
                      "    access_log " + accessLog + ";\n    types { text/html html; image/png png; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    for (int during : {1, 0}) {
        SCOPED_TRACE(during);
        ASSERT_NO_FATAL_FAILURE(SetUpDoc(nginx.Url("/index.html"), 1));
        doc->m_settings.convertWhileDownloading = during;
        const size_t before = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
        Run();
        std::vector<std::string> asked = NginxRequestedPaths(nginx.AccessLog(accessLog));
        asked.erase(asked.begin(), asked.begin() + std::ptrdiff_t(before));
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"/%C3%A9t%C3%A9.png", "/caf%C3%A9.html", "/find.html?q=caf%E9",
                                                   "/index.html", "/na%C3%AFve/", "/u.html"}));
        const fs::path copy = home.path() / "copy";
        const std::string index = ReadFile(copy / "index.html");
        EXPECT_NE(index.find("href=\"caf%C3%A9.html\""), std::string::npos) << index;
        EXPECT_NE(index.find("src=\"%C3%A9t%C3%A9.png\""), std::string::npos) << index;
        EXPECT_NE(index.find("href=\"na%C3%AFve/default.htm\""), std::string::npos) << index;
        EXPECT_NE(ReadFile(copy / "na\xC3\xAFve/default.htm").find("href=\"../caf%C3%A9.html\""), std::string::npos);
        const std::string u = ReadFile(copy / "u.html");
        // The address spelled with escapes is the same file; a link that
        // stays online keeps its escapes.
        EXPECT_NE(u.find("<a href=\"caf\xC3\xA9.html\">c</a> <a href=\"caf\xC3\xA9.html\">c</a> "
                         "<a href=\"caf\xC3\xA9.html\">c</a>"),
                  std::string::npos)
            << u;
        EXPECT_NE(u.find("href=\"http://example.invalid/na%C3%AFve\""), std::string::npos) << u;
        EXPECT_EQ(ReadFile(copy / "\xC3\xA9t\xC3\xA9.png"), "PNG");
        EXPECT_EQ(doc->GetErrorCount(), 0);
        EXPECT_EQ(BrokenLocalLinks(copy), std::vector<std::string>{});

        Reopen();
        const size_t firstRun = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
        Run();
        std::vector<std::string> again = NginxRequestedPaths(nginx.AccessLog(accessLog));
        again.erase(again.begin(), again.begin() + std::ptrdiff_t(firstRun));
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, asked);
        EXPECT_EQ(ReadFile(copy / "index.html"), index);
        EXPECT_EQ(doc->GetErrorCount(), 0);
        EXPECT_EQ(BrokenLocalLinks(copy), std::vector<std::string>{});
        fs::remove_all(copy);
    }
}

// A start address typed with escapes is the page its links name with the
// bytes, and a name with a space linked as typed and escaped is one page:
// each asked for once, in this run and in an update.
TEST_F(OfflineCopyRuns, EscapedAndPlainSpellingsAreOnePage) {
    WriteFile(site.path() / "caf\xC3\xA9.html",
              "<html><head><meta charset=\"utf-8\"></head><body><a href=\"caf\xC3\xA9.html\">c</a>"
              " <a href=\"x.html\">x</a> <a href=\"my page.html\">m</a></body></html>\n");
    WriteFile(site.path() / "x.html",
              "<html><body><a href=\"caf%C3%A9.html\">c</a> <a href=\"my%20page.html\">m</a></body></html>\n");
    WriteFile(site.path() / "my page.html", "<html><body><a href=\"/my page.html\">m</a></body></html>\n");
    const std::string accessLog = logs.str() + "/access.log";
    NginxServer nginx(site.str(), "user", "secret", "    access_log " + accessLog + ";\n    types { text/html html; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    ASSERT_NO_FATAL_FAILURE(SetUpDoc(nginx.Url("/caf%C3%A9.html"), 1));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const size_t before = NginxRequestedPaths(nginx.AccessLog(accessLog)).size();
        if (run == 1)
            Reopen();
        Run();
        std::vector<std::string> asked = NginxRequestedPaths(nginx.AccessLog(accessLog));
        asked.erase(asked.begin(), asked.begin() + std::ptrdiff_t(before));
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"/caf%C3%A9.html", "/my%20page.html", "/x.html"}));
        EXPECT_EQ(doc->GetErrorCount(), 0);
        EXPECT_EQ(BrokenLocalLinks(home.path() / "copy"), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_regular_file(home.path() / "copy" / "my page.html"));
    }
}

// A run stopped while its start page waits for a held link, continued
// after the project was closed and opened again: the start page's links to
// files that then failed lead online, the others to their files.
TEST_F(OfflineCopyRuns, StoppedRunSettlesItsPagesWhenContinuedAfterReopening) {
    ScriptServer server;
    ASSERT_TRUE(server.ok());
    SetUpDoc(server.Url("/stopsite/index.html"), 1);
    doc->SetDownloadType(1);
    ASSERT_TRUE(doc->StartUrlListDownload({doc->m_settings.startUrls[0]}, 1, nullptr));
    // The held page is asked for once the start page is saved.
    for (int i = 0; i < 4000 && server.RequestLog().find("GET /stopsite/held.html") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(server.RequestLog().find("GET /stopsite/held.html"), std::string::npos);
    doc->StopDownload();
    ASSERT_TRUE(doc->WaitForDownloadEnd(10000));
    const fs::path copy = home.path() / "copy";
    const std::string stopped = ReadFile(copy / "index.html");
    EXPECT_NE(stopped.find("href=\"gone.html\""), std::string::npos) << stopped;

    Reopen();
    Run(2);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    EXPECT_EQ(BrokenLocalLinks(copy), std::vector<std::string>{});
    const std::string index = ReadFile(copy / "index.html");
    EXPECT_NE(index.find("href=\"" + server.Url("/stopsite/gone.html") + "\""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"held.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("src=\"pic.png\""), std::string::npos) << index;
}

} // namespace
