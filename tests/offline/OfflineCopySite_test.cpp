// A generated site with the shapes that break offline copies, copied from
// nginx and checked from disk: every local reference leads to a file, links
// to files that could not be fetched lead online again, and every saved
// file holds the server's bytes apart from the link values.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"
#include "platform/FrameChannel.h"
#include "support/RunDocFixture.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bytes at which the scanner cuts a line without line feeds into pieces.
constexpr size_t kPiece = 41599;

std::string LongOneLinePage() {
    std::string page = "<html><body>";
    int n = 0;
    auto link = [&](const std::string& open) {
        page += open + "long/p" + std::to_string(n++) + ".png\">";
    };
    // Tags whose open text straddles each piece border, one of each shape.
    const std::vector<std::string> shapes = {"<img src=\"", "<a href=\"", "<link rel=icon href=\"", "<img src=\""};
    for (size_t border = 1; border <= shapes.size(); ++border) {
        const std::string& open = shapes[border - 1];
        const size_t cut = border == 4 ? 1 : 3; // "<" alone before the border too
        const size_t at = border * kPiece - cut;
        while (page.size() + 40 < at)
            link("<img alt=\"x\" src=\"");
        page.append(at - page.size(), ' ');
        link(open);
    }
    page += "<div style=\"background: url(long/bg.png)\"></div></body></html>";
    return page;
}

std::string Utf16Page() {
    const std::string ascii = "<html><body><a href=\"faq.html\">faq</a></body></html>\n";
    std::string out = "\xff\xfe";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Minified code that the script scan reads partly as links: the text
// between "form" and "label", a "/" and a file the server lacks.
std::string AppScript() {
    return "function ge(t){return function(e){return\"form\"in e?e.parentNode&&!1===e.disabled?\"label\"in e?1:2:3}}\n"
           "var i = uri.lastIndexOf('/'); var pic = 'img/b.png', gone = 'gone/app.png';\n";
}

// The same inside a page: a "/" of code, a file of the copy, a file the
// server lacks.
std::string InlineScript() {
    return "<script>var parts = location.pathname.split('/'); var pic = 'img/b.png', gone = 'gone/inline.png';"
           "</script>\n";
}

// The site below root; offsiteUrl is a page on another server.
void WriteSite(const fs::path& root, const std::string& offsiteUrl) {
    using qxtest::WriteFile;
    WriteFile(root / "en/index.html",
              "<html><head><link rel=\"stylesheet\" href=\"../common/site.css\">\n"
              "<link rel=\"icon\" href=\"../favicon.ico\"></head><body>\n"
              "<a href=\"FAQ.html\">FAQ</a> <a href=\"faq.html\">faq</a>\n"
              "<a href=\"missing.html\">gone</a> <img src=\"../gone/x.png\" alt=\"\">\n"
              "<a href=\"" + offsiteUrl + "\">elsewhere</a>\n"
              "<a href=\"" + offsiteUrl + "?a=1&amp;b=2\">query</a>\n"
              "<a href=\"find.html?q=&quot;x y&quot;\" title=\"t\">find</a>\n"
              "<a href=\"guide.html#/media/File:Walrus.jpg\">walrus</a>\n"
              "<a href=\"guide/#sec-x\">guide</a> <a href=\"#top\">top</a>\n"
              "<img srcset=\"img/a.png 2x\" src=\"img/b.png\" alt=\"\">\n"
              "<p>new URL(input[, base])</p>\n"
              "<a href=\"long.html\">long</a> <a href=\"nul.html\">nul</a> <a href=\"utf16.html\">u</a>\n"
              "<a href=\"guide/../dots.html\">dots</a>\n"
              "<script src=\"app.js\"></script>\n" +
              InlineScript() + "</body></html>\n");
    // Reached through a dot segment, it links on relatively: one page, not an endless walk.
    WriteFile(root / "en/dots.html",
              "<html><body><a href=\"faq.html\">faq</a> <a href=\"guide/../dots.html\">again</a>"
              " <a id=\"q\" href=\"?part=2\">part 2</a></body></html>\n");
    WriteFile(root / "en/app.js", AppScript());
    WriteFile(root / "common/site.css", "body { background: url(../img/bg.png) }\n");
    WriteFile(root / "favicon.ico", std::string("\0\0\1\0", 4));
    WriteFile(root / "img/bg.png", "PNG bg");
    WriteFile(root / "en/FAQ.html", "<html><body>FAQ <a href=\"index.html\">home</a></body></html>\n");
    WriteFile(root / "en/faq.html", "<html><body>faq <a href=\"Index.html\">other home</a></body></html>\n");
    WriteFile(root / "en/Index.html", "<html><body>Index <a href=\"index.html\">home</a></body></html>\n");
    // a.png comes through srcset and another link.
    WriteFile(root / "en/guide.html", "<html><body id=\"top\"><img src=\"img/a.png\" alt=\"\"></body></html>\n");
    WriteFile(root / "en/guide/index.html", "<html><body><h1 id=\"sec-x\">x</h1></body></html>\n");
    WriteFile(root / "en/img/a.png", "PNG a");
    WriteFile(root / "en/img/b.png", "PNG b");
    const std::string longPage = LongOneLinePage();
    WriteFile(root / "en/long.html", longPage);
    for (size_t at = longPage.find("long/p"); at != std::string::npos; at = longPage.find("long/p", at + 1)) {
        const std::string name = longPage.substr(at, longPage.find('"', at) - at);
        WriteFile(root / "en" / name, "PNG " + name);
    }
    WriteFile(root / "en/long/bg.png", "PNG bg");
    static const char nulPage[] = "<html><body><a href=\"faq.html\">x</a>\0\0"
                                  "<a href=\"after-nul.html\">y</a></body></html>\n";
    WriteFile(root / "en/nul.html", std::string(nulPage, sizeof nulPage - 1));
    WriteFile(root / "en/after-nul.html", "<html><body>after</body></html>\n");
    WriteFile(root / "en/utf16.html", Utf16Page());
    WriteFile(root / "media/list.m3u", "#EXTM3U\n#EXTINF:10,Song\nsong.mp3\n");
    WriteFile(root / "media/song.mp3", "ID3 song");
}

bool IsLinkAttributeAt(const std::string& t, size_t at, std::string_view name) {
    return t.compare(at, name.size(), name) == 0 && (at == 0 || t[at - 1] == ' ');
}

// Each link value of the text: [begin, end) of the value.
std::vector<std::pair<size_t, size_t>> LinkValues(const std::string& t) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < t.size(); ++i) {
        for (std::string_view name : {"href=\"", "src=\"", "srcset=\""}) {
            if (IsLinkAttributeAt(t, i, name)) {
                const size_t b = i + name.size(), e = t.find('"', b);
                if (e == std::string::npos)
                    return out;
                out.emplace_back(b, e);
                i = e;
                break;
            }
        }
        if (t.compare(i, 4, "url(") == 0) {
            const size_t b = i + 4, e = t.find(')', b);
            if (e == std::string::npos)
                return out;
            out.emplace_back(b, e);
            i = e;
        }
    }
    return out;
}

// The text with every link value emptied.
std::string WithoutLinkValues(const std::string& t) {
    std::string out;
    size_t from = 0;
    for (const auto& [b, e] : LinkValues(t)) {
        out.append(t, from, b - from);
        from = e;
    }
    out.append(t, from, std::string::npos);
    return out;
}

std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct LinkCheck {
    int local = 0;
    std::vector<std::string> broken;      // local references to no file
    std::vector<std::string> online;      // absolute links to the copied server
    std::vector<std::string> rootRelative;
};

// Checks every reference of the pages and style sheets below copy.
// Absolute links to the copied server are listed; the caller decides.
LinkCheck CheckCopy(const fs::path& copy, const std::string& hostPort) {
    LinkCheck r;
    for (const auto& e : fs::recursive_directory_iterator(copy)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".html" && ext != ".htm" && ext != ".css"))
            continue;
        const std::string text = qxtest::ReadFile(e.path());
        for (const auto& [b, end] : LinkValues(text)) {
            std::string ref = text.substr(b, end - b);
            if (text.compare(b - 8, 8, "srcset=\"") == 0)
                ref = ref.substr(0, ref.find(' '));
            const std::string where = e.path().string() + " -> " + ref;
            if (ref.empty() || ref[0] == '#')
                continue;
            if (ref.compare(0, 7, "http://") == 0) {
                if (ref.compare(7, hostPort.size() + 1, hostPort + "/") == 0)
                    r.online.push_back(ref);
                continue;
            }
            if (ref[0] == '/') {
                r.rootRelative.push_back(where);
                continue;
            }
            const std::string file = PercentDecoded(ref.substr(0, ref.find_first_of("?#")));
            if (file.empty())
                continue;
            ++r.local;
            if (!fs::exists(e.path().parent_path() / file))
                r.broken.push_back(where);
        }
    }
    return r;
}

class OfflineCopySite : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        offsite = std::make_unique<qxtest::NginxServer>(other.str());
        ASSERT_TRUE(offsite->ok()) << offsite->error();
        qxtest::WriteFile(other.path() / "ext/page.html", "<html>elsewhere</html>\n");
        WriteSite(site.path(), offsite->Url("/ext/page.html"));
        nginx = std::make_unique<qxtest::NginxServer>(
            site.str(), "user", "secret",
            "types { text/html html htm; text/css css; image/png png; image/x-icon ico; "
            "audio/x-mpegurl m3u; audio/mpeg mp3; application/javascript js; }");
        ASSERT_TRUE(nginx->ok()) << nginx->error();
    }

    // Copies both start addresses with the default settings: links converted
    // while downloading, or by a conversion run afterwards.
    void Copy(bool whileDownloading) {
        ASSERT_TRUE(doc.EnsureRootNode());
        const std::vector<std::string> urls = {nginx->Url("/en/index.html"), nginx->Url("/media/list.m3u")};
        for (size_t i = 0; i < urls.size(); ++i)
            doc.m_settings.startUrls[i] = urls[i];
        doc.m_settings.startUrlCount = int(urls.size());
        doc.m_settings.downloadFolder = out.str() + "/";
        doc.m_settings.connections = 4;
        doc.m_settings.timeout = 10;
        doc.m_settings.retries = 0;
        doc.m_settings.convertWhileDownloading = whileDownloading ? 1 : 0;
        doc.SetWorkerStartDelay(10);
        doc.SetDownloadType(1);
        doc.SetConvertNewFilesOnly(0);
        ASSERT_TRUE(doc.StartUrlListDownload(urls, int(urls.size()), nullptr));
        ASSERT_TRUE(doc.WaitForDownloadEnd(120000));
        // A run's own conversion converts the files that it saved.
        EXPECT_EQ(doc.GetConvertNewFilesOnly(), 1);
        if (!whileDownloading) {
            doc.SetConvertNewFilesOnly(0);
            ASSERT_TRUE(doc.ConvertLinks(true, nullptr, nullptr));
        }
    }

    // The run has ended: the tree is read once into a map by exact URL.
    CQXDocNode* Node(const std::string& path) {
        if (byUrl.empty())
            for (CQXDocNode* n = doc.GetTree()->GetRoot(); n; n = CQXDocTree::NextPreOrder(n, doc.GetTree()->GetRoot()))
                if (n->HasUrl())
                    byUrl.emplace(n->GetUrl(), n);
        const auto it = byUrl.find(nginx->Url(path));
        return it == byUrl.end() ? nullptr : it->second;
    }

    std::unordered_map<std::string, CQXDocNode*> byUrl;

    qxtest::TempDir site, other, out;
    std::unique_ptr<qxtest::NginxServer> offsite, nginx;
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped{&frame};
    CQXDoc doc;
};

TEST_P(OfflineCopySite, CopyBrowsesFromDiskAndKeepsEveryByte) {
    Copy(GetParam());
    const std::string hostPort = "127.0.0.1:" + std::to_string(nginx->port());

    // Every file of the site was fetched, each letter-case variant apart.
    for (const auto& e : fs::recursive_directory_iterator(site.path())) {
        if (!e.is_regular_file())
            continue;
        std::string path = "/" + fs::relative(e.path(), site.path()).string();
        if (path == "/en/guide/index.html")
            path = "/en/guide/";
        CQXDocNode* n = Node(path);
        ASSERT_TRUE(n) << path;
        EXPECT_EQ(n->GetStatus(), QX_STATUS_DOWNLOADED) << path;
        const std::string local = n->GetLocalPath();
        ASSERT_TRUE(fs::is_regular_file(local)) << path << " " << local;
        // Byte for byte, apart from the link values.
        const std::string served = qxtest::ReadFile(e.path()), saved = qxtest::ReadFile(local);
        EXPECT_EQ(WithoutLinkValues(saved), WithoutLinkValues(served)) << path;
        EXPECT_EQ(LinkValues(saved).size(), LinkValues(served).size()) << path;
    }
    // A query alone goes with the page's own path.
    const CQXDocNode* part = Node("/en/dots.html?part=2");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetStatus(), QX_STATUS_DOWNLOADED);
    EXPECT_EQ(Node("/en/?part=2"), nullptr);
    EXPECT_NE(qxtest::ReadFile(Node("/en/dots.html")->GetLocalPath()).find(
                  "href=\"" + fs::path(part->GetLocalPath()).filename().string() + "\""),
              std::string::npos);
    EXPECT_NE(qxtest::ReadFile(Node("/en/FAQ.html")->GetLocalPath()),
              qxtest::ReadFile(Node("/en/faq.html")->GetLocalPath()));
    // Text that only looks like a link asks for nothing.
    for (CQXDocNode* n = doc.GetTree()->GetRoot(); n; n = CQXDocTree::NextPreOrder(n, doc.GetTree()->GetRoot()))
        if (n->HasUrl()) {
            EXPECT_EQ(n->GetUrl().find("input["), std::string::npos) << n->GetUrl();
            EXPECT_EQ(n->GetUrl().find("list.m3usong"), std::string::npos) << n->GetUrl();
            EXPECT_EQ(n->GetUrl().find("/../"), std::string::npos) << n->GetUrl();
        }

    const LinkCheck check = CheckCopy(out.path(), hostPort);
    EXPECT_GT(check.local, 60);
    EXPECT_TRUE(check.broken.empty()) << ::testing::PrintToString(check.broken);
    EXPECT_TRUE(check.rootRelative.empty()) << ::testing::PrintToString(check.rootRelative);
    // Only the files the server does not have are linked online.
    std::multiset<std::string> online(check.online.begin(), check.online.end());
    const std::multiset<std::string> failed = {nginx->Url("/en/missing.html"), nginx->Url("/gone/x.png"),
                                               nginx->Url("/en/find.html?q=%22x%20y%22")};
    EXPECT_EQ(online, failed);
    const std::string index = qxtest::ReadFile(Node("/en/index.html")->GetLocalPath());
    EXPECT_NE(index.find("href=\"" + offsite->Url("/ext/page.html") + "\""), std::string::npos) << index;
    // An address that stays online keeps the page's own spelling, else its
    // quotes and blanks are escaped, not written into the tag.
    EXPECT_NE(index.find("href=\"" + nginx->Url("/en/find.html?q=%22x%20y%22") + "\" title=\"t\""), std::string::npos)
        << index;
    EXPECT_NE(index.find("href=\"" + offsite->Url("/ext/page.html") + "?a=1&amp;b=2\""), std::string::npos) << index;
    EXPECT_NE(index.find("#/media/File:Walrus.jpg\""), std::string::npos) << index;
    EXPECT_EQ(index.find("#/media/File:Walrus.jpg#"), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"guide/default.htm#sec-x\""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"#top\""), std::string::npos) << index;
    // A script changes only where a link leads to a file of the copy.
    ASSERT_NE(Node("/en/app.js"), nullptr);
    EXPECT_EQ(qxtest::ReadFile(Node("/en/app.js")->GetLocalPath()), AppScript());
    EXPECT_NE(index.find(InlineScript()), std::string::npos) << index;
}

// Many pages whose links run ahead of their targets: the end of the run
// settles them on several threads (as many as the CPUs allow, up to four),
// and every link leads to its file, or online for the pages the server
// lacks.
class OfflineCopySettle : public qxtest::RunDocFixture {
protected:
    qxtest::TempDir site, out;
};

TEST_F(OfflineCopySettle, PagesOfALargeSiteLeadToTheirFilesOrOnline) {
    constexpr int kFolders = 4, kPages = 40, kLinks = 40;
    const auto pageName = [](int f, int p) { return "f" + std::to_string(f) + "/p" + std::to_string(p) + ".html"; };
    std::string index = "<html><body>";
    for (int f = 0; f < kFolders; ++f)
        index += "<a href=\"" + pageName(f, 0) + "\">" + std::to_string(f) + "</a>\n";
    qxtest::WriteFile(site.path() / "index.html", index + "</body></html>\n");
    for (int f = 0; f < kFolders; ++f)
        for (int p = 0; p < kPages; ++p) {
            std::string t = "<html><body><img src=\"../img/i" + std::to_string(p % 3) + ".png\">\n";
            for (int k = 1; k <= kLinks; ++k) {
                const int g = (f + k) % kFolders, q = (p * 7 + k) % kPages;
                // In the page's own folder, up and across, and from the root.
                t += k % 3 == 0   ? "<a href=\"" + std::string(g == f ? "" : "../f" + std::to_string(g) + "/") + "p" +
                                      std::to_string(q) + ".html\">x</a>\n"
                     : k % 3 == 1 ? "<a href=\"../" + pageName(g, q) + "\">x</a>\n"
                                  : "<a href=\"/" + pageName(g, q) + "#s" + std::to_string(k) + "\">x</a>\n";
            }
            t += "<a href=\"../gone/m" + std::to_string(p % 5) + ".html\">gone</a></body></html>\n";
            qxtest::WriteFile(site.path() / pageName(f, p), t);
        }
    for (int i = 0; i < 3; ++i)
        qxtest::WriteFile(site.path() / ("img/i" + std::to_string(i) + ".png"), "PNG " + std::to_string(i));
    qxtest::NginxServer nginx(site.str());
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    ASSERT_NO_FATAL_FAILURE(NewDoc(false));
    SetRunSettings(nginx.Url("/index.html"), 4, out.str() + "/");
    ASSERT_NO_FATAL_FAILURE(RunToEnd(1, 120000));
    EXPECT_EQ(doc->GetDownloadedCount(), 1 + kFolders * kPages + 3);

    const LinkCheck check = CheckCopy(out.path(), "127.0.0.1:" + std::to_string(nginx.port()));
    EXPECT_EQ(check.local, kFolders + kFolders * kPages * (kLinks + 1));
    EXPECT_TRUE(check.broken.empty()) << ::testing::PrintToString(check.broken);
    EXPECT_TRUE(check.rootRelative.empty()) << ::testing::PrintToString(check.rootRelative);
    std::multiset<std::string> online(check.online.begin(), check.online.end());
    std::multiset<std::string> gone;
    for (int f = 0; f < kFolders; ++f)
        for (int p = 0; p < kPages; ++p)
            gone.insert(nginx.Url("/gone/m" + std::to_string(p % 5) + ".html"));
    EXPECT_EQ(online, gone);
}

INSTANTIATE_TEST_SUITE_P(Convert, OfflineCopySite, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "WhileDownloading" : "Afterwards";
                         });

} // namespace
