// The browser view's logic without the engine: addresses, the request
// guard, offline error pages and bookmark imports from fixtures.
#include "dialogs/CQXBkmark.h"
#include "browser/QXBrowserAddress.h"
#include "browser/QXOfflineErrorPage.h"
#include "webengine/QXRequestGuard.h"
#include "engine/CQXInet.h"
#include "model/CQXDocNode.h"
#include "platform/AppServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

namespace {

// Calls the address, guard, error-page and bookmark code directly and compares what it returns,
// mostly from tables in which one row stands for one rule. Expected interface texts are fetched by
// id through Ui. Bookmark trees are flattened by Dump, so order, nesting, titles and urls are
// checked in a single string comparison. The tests share no objects; the offline switch is the one
// static setting touched, and the guard test puts it back at its end. Fixture files are found
// through the QX_SOURCE_DIR macro.
QString Fixture(const char* name) { return QStringLiteral(QX_SOURCE_DIR "/tests/browser/fixtures/") + QLatin1String(name); }

// Takes the expected text from the same id the page uses, so a change of wording in the string
// table does not break the tests, while a mixed-up id does.
QString Ui(int id) { return QString::fromStdString(LoadUiString(id)); }

TEST(BrowserAddress, TypedTextBecomesTheAddressItOpens)
{
    // An empty result means the text is not opened: nothing typed, several words, or a javascript
    // address. Otherwise outer blanks are dropped, an inner blank becomes %20, a bare host gets
    // http, and an absolute path becomes a file address with its ".." step already resolved.
    const struct { const char* typed; const char* opens; } cases[] = {
        {"http://example.com/a b", "http://example.com/a%20b"},
        {"  https://example.com/  ", "https://example.com/"},
        {"example.com/page.html", "http://example.com/page.html"},
        {"/tmp/copy/../copy/index.html", "file:///tmp/copy/index.html"},
        {"ftp://files.example.com/", "ftp://files.example.com/"},
        {"", ""},
        {"two words", ""},
        {"javascript:alert(1)", ""},
    };
    // FullyEncoded keeps the %20 of the first row; the default form of toString would show a plain
    // blank there. The typed text is streamed to tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(QXBrowserAddress::FromUserText(QString::fromUtf8(c.typed)).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.opens))
            << c.typed;
}

TEST(BrowserAddress, InternalPagesShowNoAddress)
{
    const QUrl error = QXBrowserAddress::ErrorUrlFor(QStringLiteral("http://site.example/a/b.html"));
    EXPECT_EQ(error.toString(), QStringLiteral("http://localhost/_qxerror/site.example/a/b.html"));
    EXPECT_TRUE(QXBrowserAddress::IsErrorAddress(error));
    EXPECT_EQ(QXBrowserAddress::AddressOfErrorUrl(error), QStringLiteral("http://site.example/a/b.html"));
    EXPECT_EQ(QXBrowserAddress::DisplayText(error, {}), QString());
    EXPECT_EQ(QXBrowserAddress::DisplayText(QUrl(QStringLiteral("about:blank")), {}), QString());
    // The second argument is the path of the welcome page; a local address with that same path
    // counts as internal and is shown as empty text.
    EXPECT_EQ(QXBrowserAddress::DisplayText(QUrl::fromLocalFile(QStringLiteral("/d/_qxwelcome/welcome.htm")),
                                            QStringLiteral("/d/_qxwelcome/welcome.htm")),
              QString());
    // The password is cut out of the shown text, the user name stays.
    EXPECT_EQ(QXBrowserAddress::DisplayText(QUrl(QStringLiteral("http://user:pw@site.example/x")), {}),
              QStringLiteral("http://user@site.example/x"));
}

TEST(RequestGuard, ParserPageReachesItsSiteOnlyForLinksThatMatter)
{
    QXRequestGuard guard(QXRequestGuard::Mode::Parser);
    // An origin is scheme, host and port: the path /start/ does not narrow it, and the capitals in
    // the host do not matter. The entry "x" has neither scheme nor host; the rows below must come
    // out the same with it in the list.
    guard.SetAllowedOrigins({QUrl(QStringLiteral("http://Site.Example/start/")),
                             QUrl(QStringLiteral("https://secure.example:8443/")), QUrl(QStringLiteral("x"))});
    using T = QWebEngineUrlRequestInfo;
    // Both the address and the resource type decide. Port 80 equals no port for http, so the
    // second row passes, while secure.example needs https and 8443 together. Images and subframes
    // are refused even from an allowed site, and the data address passes although it belongs to no
    // origin.
    const struct { const char* url; T::ResourceType type; bool allowed; } cases[] = {
        {"http://site.example/a.js", T::ResourceTypeScript, true},
        {"http://SITE.example:80/data", T::ResourceTypeXhr, true},
        {"https://secure.example:8443/x", T::ResourceTypeMainFrame, true},
        {"data:text/html,x", T::ResourceTypeMainFrame, true},
        // Same host, another port or scheme: another server.
        {"http://site.example:8080/a.js", T::ResourceTypeScript, false},
        {"https://site.example/data", T::ResourceTypeXhr, false},
        {"https://secure.example/x", T::ResourceTypeXhr, false},
        {"http://secure.example:8443/x", T::ResourceTypeXhr, false},
        {"http://other.example/a.js", T::ResourceTypeScript, false},
        {"http://site.example/p.png", T::ResourceTypeImage, false},
        {"http://site.example/f.html", T::ResourceTypeSubFrame, false},
        {"file:///etc/passwd", T::ResourceTypeXhr, false},
        {"ws://site.example/", T::ResourceTypeWebSocket, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.Allows(QUrl(QLatin1String(c.url)), c.type), c.allowed) << c.url;
}

TEST(RequestGuard, ViewOpensLocalFilesBelowTheCopyOnly)
{
    qxtest::TempDir copy, outside;
    const QString root = QString::fromStdString(copy.str());
    qxtest::WriteFile(copy.str() + "/site/index.html", "x");
    qxtest::WriteFile(outside.str() + "/secret.txt", "secret");
    // The link lies below the root but leads to a folder where secret.txt really exists, so a
    // refusal later on comes from where the link leads and not from a missing file.
    std::filesystem::create_directory_symlink(outside.path(), copy.path() / "link");
    QXRequestGuard guard(QXRequestGuard::Mode::View);
    using T = QWebEngineUrlRequestInfo;
    const QUrl inside = QUrl::fromLocalFile(root + QStringLiteral("/site/index.html"));
    // Until a root is set no local file may open, not even one that will be allowed two lines on.
    EXPECT_FALSE(guard.Allows(inside, T::ResourceTypeMainFrame));
    guard.SetLocalRoot(root);
    EXPECT_TRUE(guard.Allows(inside, T::ResourceTypeMainFrame));
    // This file does not exist, yet it is allowed: the answer depends on the place, not on the
    // file. QFileInfo::canonicalFilePath alone would not do for the check, because it returns an
    // empty string for a missing file.
    EXPECT_TRUE(guard.Allows(QUrl::fromLocalFile(root + QStringLiteral("/site/not-yet.css")), T::ResourceTypeStylesheet));
    // The text of this path starts with the root, but its ".." step climbs out again, so the path
    // must be resolved before it is compared.
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("file://") + root + QStringLiteral("/../secret.txt")),
                              T::ResourceTypeMainFrame));
    // There is no slash between root and "other": a root /tmp/qx gives /tmp/qxother/x.html, a
    // neighbouring folder. A plain prefix comparison would take it for a file of the copy.
    EXPECT_FALSE(guard.Allows(QUrl::fromLocalFile(root + QStringLiteral("other/x.html")), T::ResourceTypeImage));
    // A link inside the copy that leads out of it.
    EXPECT_FALSE(guard.Allows(QUrl::fromLocalFile(root + QStringLiteral("/link/secret.txt")), T::ResourceTypeImage));
    // The path alone would be inside the root; the host name in the file address is what makes it
    // refused.
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("file://otherhost") + root + QStringLiteral("/site/index.html")),
                              T::ResourceTypeMainFrame));
    // Unlike the parser mode, the view needs no list of origins for web addresses; the scheme
    // still counts, so ftp is refused on the next line.
    EXPECT_TRUE(guard.Allows(QUrl(QStringLiteral("https://anywhere.example/")), T::ResourceTypeMainFrame));
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("ftp://anywhere.example/")), T::ResourceTypeMainFrame));
    // The internal error address is refused although its scheme is http, and the capitals in the
    // host must not hide it.
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("http://LocalHost/_qxerror/site.example/a.html")),
                              T::ResourceTypeMainFrame));
    // Working offline, the view reaches no web address; local files still open.
    CQXInet::SetWorkOffline(true);
    // The same address was allowed a few lines above with the same guard, so the offline switch is
    // read at each call and not kept from the guard's construction.
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("https://anywhere.example/")), T::ResourceTypeMainFrame));
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("http://anywhere.example/a.png")), T::ResourceTypeImage));
    EXPECT_TRUE(guard.Allows(inside, T::ResourceTypeMainFrame));
    // The switch is static and outlives this guard; left on, it would carry over into later tests
    // of the same process. The checks above are EXPECT and not ASSERT, so a failed one still
    // reaches this line.
    CQXInet::SetWorkOffline(false);
}

TEST(OfflineErrorPage, EachNodeStateGivesItsReasonAndAdvice)
{
    // The reason number matters only together with the filtered status, where 1 to 7 each select
    // one bit. An unknown number such as 99 gives no bit at all and still has a general text. In
    // each row the advice id is the reason id plus 13, for example 65310 and 65323.
    const struct { int status, reason, bits, reasonText, advice; } cases[] = {
        {QX_STATUS_DOWNLOADED, 0, QXOfflineErrorPage::Downloaded, 65306, 65319},
        {QX_STATUS_FILTERED, 1, QXOfflineErrorPage::OtherSite, 65308, 65321},
        {QX_STATUS_FILTERED, 2, QXOfflineErrorPage::UrlFilter, 65309, 65322},
        {QX_STATUS_FILTERED, 3, QXOfflineErrorPage::FileFilter, 65310, 65323},
        {QX_STATUS_FILTERED, 4, QXOfflineErrorPage::TooLarge, 65311, 65324},
        {QX_STATUS_FILTERED, 5, QXOfflineErrorPage::TooSmall, 65312, 65325},
        {QX_STATUS_FILTERED, 6, QXOfflineErrorPage::Preview, 65313, 65326},
        {QX_STATUS_FILTERED, 7, QXOfflineErrorPage::OutsideFolder, 65314, 65327},
        {QX_STATUS_DOWNLOADING, 0, QXOfflineErrorPage::Downloading, 65316, 65329},
        {QX_STATUS_WAITING, 0, QXOfflineErrorPage::NotYet, 65318, 65331},
        {QX_STATUS_FILTERED, 99, 0, 65317, 65330},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QXOfflineErrorPage::StateBits(c.status, c.reason), c.bits) << c.status << "/" << c.reason;
        // StateBits describes the state only, as the exact comparison above shows; whether there
        // is an address to link to is a separate bit that has to be added.
        const int bits = c.bits | QXOfflineErrorPage::HasLink;
        // Marker 6 of the page stands for the reason, marker 8 for the advice.
        EXPECT_EQ(QXOfflineErrorPage::MarkerText(6, bits, {}, 0), Ui(c.reasonText)) << c.reasonText;
        EXPECT_EQ(QXOfflineErrorPage::MarkerText(8, bits, {}, 0), Ui(c.advice)) << c.advice;
    }
}

TEST(OfflineErrorPage, ErrorCodesLevelsAndTheEscapedAddress)
{
    CQXDocNode node;
    node.SetStatus(QX_STATUS_ERROR);
    node.SetReason(404);
    int reason = 0;
    // The node's error number comes back through the last argument, apart from the bits. The
    // second argument says that there is an address and turns into HasLink.
    const int bits = QXOfflineErrorPage::NodeBits(&node, true, &reason);
    EXPECT_EQ(bits, QXOfflineErrorPage::Failed | QXOfflineErrorPage::HasLink);
    EXPECT_EQ(reason, 404);
    EXPECT_TRUE(QXOfflineErrorPage::MarkerText(8, bits, {}, reason).contains(QStringLiteral("error 404")));
    // Two levels below the offsite base: offsite level 2.
    EXPECT_TRUE(QXOfflineErrorPage::MarkerText(8, QXOfflineErrorPage::TooDeep, {}, -1073741824 - 2)
                    .contains(QStringLiteral("level 2 of links to other websites")));
    // A plain positive number is the level itself. Offsite levels are counted downwards from
    // -1073741824, so the value two below it, used above, reads as offsite level 2.
    EXPECT_TRUE(QXOfflineErrorPage::MarkerText(8, QXOfflineErrorPage::TooDeep, {}, 7)
                    .contains(QStringLiteral("level 7:")));
    // Without a node the result is NoNode alone, and the pointer for the reason may be null.
    EXPECT_EQ(QXOfflineErrorPage::NodeBits(nullptr, false, nullptr), QXOfflineErrorPage::NoNode);

    // Holds each character that could break out of the link or the text: angle brackets, an
    // ampersand and double quotes, and percent escapes besides.
    const QString hostile = QStringLiteral("http://h/x?a=<script>alert(1)</script>&b=\"q\"%41%2F");
    const QString page = QXOfflineErrorPage::Build(QXOfflineErrorPage::FileFilter | QXOfflineErrorPage::HasLink,
                                                   hostile, 0);
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    // Markup characters become entities, but %41 and %2F must arrive as they were: decoding them
    // would give "A" and "/" and so another address. %41 also has the form of a QString::arg place
    // marker, so filling the page with chained arg calls could replace it.
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"http://h/x?a=&lt;script&gt;alert(1)&lt;/script&gt;&amp;b=&quot;q&quot;%41%2F\"")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(Ui(65310)));
    EXPECT_TRUE(page.contains(Ui(65323)));
    EXPECT_TRUE(page.contains(Ui(65305)));
    // Without an address there is nothing to go online to.
    EXPECT_FALSE(QXOfflineErrorPage::Build(QXOfflineErrorPage::NoNode, {}, 0).contains(Ui(65305)));
}

QFile::OpenMode ro() { return QIODevice::ReadOnly; }

QByteArray Read(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing fixture shows up as a failed parse
    // or a wrong dump and not as an error of its own.
    return f.open(ro()) ? f.readAll() : QByteArray();
}

// Folder/title/url lines of a tree, indented by depth.
QString Dump(const QXBookmarkItem& b, int depth = 0)
{
    // Starts with the children: the title of the item passed in is never printed, and a tree
    // without children gives an empty string.
    QString s;
    for (const QXBookmarkItem& c : b.children) {
        s += QString(depth * 2, QLatin1Char(' ')) + c.title;
        // Folders get no " = " part, which is how an empty folder and a link differ in the dump.
        if (!c.IsFolder())
            s += QStringLiteral(" = ") + c.url;
        s += QLatin1Char('\n');
        // An item's children follow directly below it, two blanks further in; at depth 2 a line
        // starts with four blanks.
        s += Dump(c, depth + 1);
    }
    return s;
}

TEST(BookmarkImport, NetscapeFileKeepsFoldersAndWebLinks)
{
    // The menu's view of a file: every folder, safe names.
    QXBookmarkItem tree = CQXBkmark::ParseBookmarkHtml(Read(Fixture("bookmarks.html")));
    // Cleaning the names is a step of its own after parsing; the expected "Archive$ sites" holds
    // only after it.
    CQXBkmark::SanitizeNames(tree);
    EXPECT_EQ(Dump(tree), QStringLiteral("Example & Co = https://example.org/\n"
                                         "Archive$ sites\n"
                                         "  Old site = http://archive.example.net/a?b=1&c=2\n"
                                         "  Empty\n"
                                         "Files = ftp://files.example.com/pub/\n"));
    // Folders are not counted: the links are Example & Co, Old site and Files.
    EXPECT_EQ(CQXBkmark::CountLinks(tree), 3);
}

TEST(BookmarkImport, ChromiumFileKeepsFoldersAndWebLinks)
{
    QXBookmarkItem tree;
    // The parser reports success apart from the tree, and the dump below has no meaning without
    // it, hence ASSERT.
    ASSERT_TRUE(CQXBkmark::ParseChromiumJson(Read(Fixture("Bookmarks")), tree));
    CQXBkmark::SanitizeNames(tree);
    EXPECT_EQ(Dump(tree), QStringLiteral("Bookmarks bar\n"
                                         "  News = https://news.example.com/\n"
                                         "  Work\n"
                                         "    Docs $main$ = http://docs.example.com/index.html\n"
                                         "Other bookmarks\n"
                                         "Mobile bookmarks\n"));
    EXPECT_FALSE(CQXBkmark::ParseChromiumJson("{\"roots\": 5}", tree));
    // The tree still held the fixture's items before the failed call, so an empty dump shows that
    // a failed parse clears its output and leaves no old items behind.
    EXPECT_EQ(Dump(tree), QString());
    EXPECT_FALSE(CQXBkmark::ParseChromiumJson("not json", tree));
    EXPECT_EQ(Dump(tree), QString());
}

TEST(BookmarkImport, ShortcutFolderAndFinders)
{
    const QXBookmarkItem tree = CQXBkmark::ReadShortcutFolder(Fixture("shortcuts"));
    EXPECT_EQ(Dump(tree), QStringLiteral("Short Site = http://short.example.com/\n"
                                         "Tools\n"
                                         "  A Tool = https://tools.example.com/x\n"));
    // A made-up home folder with one Chromium and one Firefox profile, so that the search does not
    // depend on the browsers of the machine running the test.
    qxtest::TempDir home;
    qxtest::WriteFile(home.str() + "/.config/chromium/Default/Bookmarks", Read(Fixture("Bookmarks")).toStdString());
    qxtest::WriteFile(home.str() + "/.mozilla/firefox/abc.default/bookmarks.html",
                      Read(Fixture("bookmarks.html")).toStdString());
    const QStringList found = CQXBkmark::FindBookmarkFiles(QString::fromStdString(home.str()));
    // ASSERT guards the two index accesses that follow.
    ASSERT_EQ(found.size(), 2);
    // The order of the list is checked too: the Chromium file with its 2 links comes first, the
    // Firefox file with 3 second. LoadFile gets only the path and must tell the two formats apart
    // by itself.
    EXPECT_EQ(CQXBkmark::CountLinks(CQXBkmark::LoadFile(found[0])), 2);
    EXPECT_EQ(CQXBkmark::CountLinks(CQXBkmark::LoadFile(found[1])), 3);
    // Blanks and tabs at both ends are removed, and each of the eight characters that file names
    // cannot hold on Windows becomes one $, so none of them is lost or merged.
    EXPECT_EQ(CQXBkmark::SanitizeName(QStringLiteral(" \ta/b:c?d*e\"f<g>h|i\t ")),
              QStringLiteral("a$b$c$d$e$f$g$h$i"));
}

} // namespace
