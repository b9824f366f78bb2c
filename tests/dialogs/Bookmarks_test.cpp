// The readers of other browsers' bookmark stores, on small fixtures: a
// Chromium "Bookmarks" file, a Firefox profiles.ini and places.sqlite (built
// here, also while "Firefox" holds it locked), an exported bookmark file.
#include "dialogs/CQXBkmark.h"
#include "support/PlacesFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The macro is a string literal joined to the path at compile time. The slash at the end lets file
// names be appended directly.
const QString kFixtures = QStringLiteral(QX_SOURCE_DIR "/tests/dialogs/fixtures/bookmarks/");

// "Folder{child,child}" and "title=url", in order.
std::string Dump(const QXBookmarkItem& item)
{
    // A link ends the recursion. A folder prints its children in stored order between braces, so
    // an empty folder "A{}" stays distinct from a link "A=address". A root without a title makes
    // the text begin with a bare brace.
    if (!item.IsFolder())
        return (item.title + QLatin1Char('=') + item.url).toStdString();
    std::string out = item.title.toStdString() + "{";
    for (size_t i = 0; i < item.children.size(); ++i)
        out += (i ? "," : "") + Dump(item.children[i]);
    return out + "}";
}

// Holds three links in two folders. The ftp entry shows its address in place of a title.
const char* const kPlacesTree =
    "{Bookmarks Menu{News{News Site=http://news.example/},Example=https://www.example.org/},"
    "Bookmarks Toolbar{ftp://files.example/=ftp://files.example/}}";

TEST(BookmarkReaders, ChromiumJsonKeepsWebLinksAndFoldersThatHoldThem)
{
    QXBookmarkItem root;
    ASSERT_TRUE(CQXBkmark::ReadChromiumJson(kFixtures + "Bookmarks", root));
    EXPECT_EQ(Dump(root), "{Bookmarks bar{Start Page=https://start.example/,"
                          "Work{Docs & Guides=http://docs.example/guide.html}},"
                          "Other bookmarks{ftp://files.example/pub/=ftp://files.example/pub/}}");
}

TEST(BookmarkReaders, PlacesSqliteFromACopyAlsoWhileFirefoxHoldsIt)
{
    // Each pass gets its own folder, so the second does not meet the database of the first. The
    // fixture lives until the pass ends, which keeps the store held during the read when that is
    // asked for.
    for (bool held : {false, true}) {
        qxtest::TempDir dir;
        const std::string path = dir.str() + "/places.sqlite";
        qxtest::PlacesFixture places(path, held);
        QXBookmarkItem root;
        QString error;
        ASSERT_TRUE(CQXBkmark::ReadPlacesSqlite(QString::fromStdString(path), root, &error)) << error.toStdString();
        EXPECT_EQ(Dump(root), kPlacesTree) << held;
    }
}

TEST(BookmarkReaders, PlacesSqliteTitlesAreDataNeverSql)
{
    qxtest::TempDir dir;
    const std::string path = dir.str() + "/places.sqlite";
    // The title closes a quoted SQL string and adds a statement, so it would do harm if it were
    // pasted into a query.
    qxtest::PlacesFixture places(path, false, "x'); DROP TABLE moz_bookmarks; --");
    QXBookmarkItem root;
    ASSERT_TRUE(CQXBkmark::ReadPlacesSqlite(QString::fromStdString(path), root));
    EXPECT_EQ(root.children.at(0).children.at(1).title, QStringLiteral("x'); DROP TABLE moz_bookmarks; --"));
    // The second read shows that the table is still there. It goes into the same root, and the
    // count of three below shows that reading replaces the earlier contents and does not add to
    // them.
    ASSERT_TRUE(CQXBkmark::ReadPlacesSqlite(QString::fromStdString(path), root));
    EXPECT_EQ(CQXBkmark::CountLinks(root), 3);
}

TEST(BookmarkReaders, DamagedOrMissingStoresGiveAClearFalse)
{
    qxtest::TempDir dir;
    const QString junk = QString::fromStdString(dir.str() + "/junk");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is neither an SQLite file nor valid JSON, so one file serves for both readers.
    f.write("not a database, not JSON {");
    f.close();
    QXBookmarkItem root;
    QString error;
    EXPECT_FALSE(CQXBkmark::ReadPlacesSqlite(junk, root, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CQXBkmark::ReadPlacesSqlite(junk + "-missing", root, &error));
    EXPECT_FALSE(CQXBkmark::ReadChromiumJson(junk, root));
    EXPECT_FALSE(CQXBkmark::ReadChromiumJson(junk + "-missing", root));
    // After four failed reads the root must still be empty, so a caller is not left with half a
    // tree.
    EXPECT_TRUE(root.children.empty());
}

TEST(BookmarkReaders, ExportedHtmlKeepsItsFolders)
{
    QXBookmarkItem root;
    ASSERT_TRUE(CQXBkmark::ReadBookmarkHtml(kFixtures + "export.html", root));
    // The references in the file come out decoded, in titles ("Top & Co") and in addresses
    // ("x=1&y=2") alike, and links keep their place among the folders.
    EXPECT_EQ(Dump(root), "{Top & Co=https://top.example/,Reading{Article=http://read.example/a?x=1&y=2,"
                          "Deeper{Deep=ftp://deep.example/}},Last=https://last.example/}");
}

TEST(BookmarkReaders, OneParseServesTheDialogsTidyTreeAndTheMenusSafeNames)
{
    // Four awkward entries in one text: an empty folder, a folder name with a slash, a link
    // without a title and a javascript: link.
    const QByteArray html = "<DL><p><DT><H3>Empty</H3><DL><p></DL><p>"
                            "<DT><H3>A/B</H3><DL><p><DT><A HREF=\"http://x.example/\"></A>"
                            "<DT><A HREF=\"javascript:go()\">Script</A></DL><p></DL>";
    QXBookmarkItem tree = CQXBkmark::ParseBookmarkHtml(html);
    // Parsing drops the javascript: link but leaves the empty folder and the empty title alone.
    // Those are for the later steps to deal with.
    EXPECT_EQ(Dump(tree), "{Empty{},A/B{=http://x.example/}}");
    // SanitizeNames changes its argument in place, so it works on a copy and the parsed tree stays
    // as it was for Tidy.
    QXBookmarkItem menu = tree;
    CQXBkmark::SanitizeNames(menu);
    // The slash becomes '$', while the empty folder and the empty title are kept.
    EXPECT_EQ(Dump(menu), "{Empty{},A$B{=http://x.example/}}");
    CQXBkmark::Tidy(tree);
    // Tidy works the other way round: the slash stays, the empty folder disappears and the link
    // without a title gets its address as one.
    EXPECT_EQ(Dump(tree), "{A/B{http://x.example/=http://x.example/}}");
}

TEST(BookmarkReaders, TitlesAndAddressesDecodeTheirCharacterReferences)
{
    // References are decoded in a single pass: "&amp;lt;" gives "&lt;" and must not go on to
    // become "<". Decimal 233 and hexadecimal E9 are the same letter. What names no character
    // stays as written: an unknown name, code 0, the surrogate D800, a number above 10FFFF and a
    // lone ampersand.
    struct Case {
        const char* written;
        const char* title;
    } cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;b&gt; &quot;q&quot; &#39;s&apos;", "<b> \"q\" 's'"},
        {"caf&#233; &#xE9;t&#XE9;", "caf\u00e9 \u00e9t\u00e9"},
        {"&amp;lt; stays", "&lt; stays"},
        {"&nbsp;unknown &#0; &#xD800; &#99999999; &", "&nbsp;unknown &#0; &#xD800; &#99999999; &"},
    };
    for (const Case& c : cases) {
        const QXBookmarkItem tree = CQXBkmark::ParseBookmarkHtml(
            QByteArray("<DL><DT><A HREF=\"http://x.example/?a=1&amp;b=2\">") + c.written + "</A></DL>");
        ASSERT_EQ(tree.children.size(), 1u) << c.written;
        EXPECT_EQ(tree.children[0].title.toStdString(), c.title);
        EXPECT_EQ(tree.children[0].url.toStdString(), "http://x.example/?a=1&b=2");
    }
}

TEST(BookmarkReaders, ShortcutFilesOfBothKinds)
{
    // The address counts only inside the section that belongs to the format. In the second case,
    // BASEURL and the URL under [DEFAULT] are passed over, and the key is found in lower case. A
    // desktop entry that is not a link gives an empty string.
    struct Case {
        const char* text;
        const char* url;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
        {"[DEFAULT]\nBASEURL=http://no.example/\nURL=http://no.example/\n[InternetShortcut]\nurl=ftp://b.example/\n",
         "ftp://b.example/"},
        {"[Desktop Entry]\nType=Link\nName=C\nURL=https://c.example/x\n", "https://c.example/x"},
        {"[Desktop Entry]\nType=Application\nExec=run\n", ""},
        {"[Other]\nURL=http://no.example/\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQXBkmark::ShortcutUrl(c.text).toStdString(), c.url) << c.text;

    qxtest::TempDir dir;
    qxtest::WriteFile(dir.str() + "/links/Site.url", "[InternetShortcut]\nURL=http://site.example/\n");
    qxtest::WriteFile(dir.str() + "/links/sub/Docs.desktop", "[Desktop Entry]\nType=Link\nURL=https://docs.example/\n");
    qxtest::WriteFile(dir.str() + "/links/sub/Local.desktop", "[Desktop Entry]\nType=Link\nURL=file:///etc/passwd\n");
    qxtest::WriteFile(dir.str() + "/links/notes.txt", "URL=http://notes.example/\n");
    const QXBookmarkItem tree = CQXBkmark::ReadShortcutFolder(QString::fromStdString(dir.str() + "/links"));
    // File names without their extension become titles and subfolders become folders. The file:
    // link and the text file, whose content looks like a shortcut line, are both left out.
    EXPECT_EQ(Dump(tree), "links{Site=http://site.example/,sub{Docs=https://docs.example/}}");
}

TEST(BookmarkReaders, ProfilesIniNamesFoldersAndTheDefault)
{
    QStringList names, folders;
    const int def = CQXBkmark::ReadProfilesIni(kFixtures + "profiles.ini", names, folders);
    EXPECT_EQ(names, (QStringList{"default", "work", "elsewhere"}));
    // Relative paths are resolved against the folder of profiles.ini. The absolute one is returned
    // as it stands, although no such folder is expected to exist.
    EXPECT_EQ(folders, (QStringList{QDir::cleanPath(kFixtures + "Profiles/first.default"),
                                    QDir::cleanPath(kFixtures + "Profiles/second.work"),
                                    "/nonexistent/abs.profile"}));
    EXPECT_EQ(def, 1);   // the install's default wins over Default=1
}

// The fixture must be declared before home, because members are initialised in order and home asks
// it for its path.
class BookmarkHome : public ::testing::Test {
protected:
    qxtest::BookmarkHome fixture;
    QString home = QString::fromStdString(fixture.str());
};

TEST_F(BookmarkHome, FavoritesAreChromiumAndChromeEachInItsFolder)
{
    CQXBkmark b(home);
    ASSERT_TRUE(b.FindIEFavorites());
    QXBookmarkItem root;
    ASSERT_TRUE(b.LoadIEFavorites(root));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].title, "Chromium");
    EXPECT_EQ(root.children[1].title, "Google Chrome");
    // The count covers the links of both browsers together.
    EXPECT_EQ(CQXBkmark::CountLinks(root), 6);
    // With one store gone, the tree is no longer wrapped in a folder per browser: the first child
    // is now the bookmarks bar itself. The search is repeated so that the removal is noticed.
    QFile::remove(home + "/.config/chromium/Default/Bookmarks");
    ASSERT_TRUE(b.FindIEFavorites());
    ASSERT_TRUE(b.LoadIEFavorites(root));
    EXPECT_EQ(root.children.at(0).title, "Bookmarks bar");
}

TEST_F(BookmarkHome, FirefoxProfileByDefaultOrByTheUsersChoice)
{
    CQXBkmark b(home);
    QXBookmarkItem root;
    // Not asking: the install's default profile.
    ASSERT_TRUE(b.FindNetscapeBookmarks(false));
    // The finder chooses the profile and the loader then reads it, so the two calls belong
    // together and in this order.
    EXPECT_EQ(b.ProfileName(), "work");
    ASSERT_TRUE(b.LoadNetscapeBookmarks(root));
    EXPECT_EQ(root.children.at(0).children.at(1).title, "Second");
    // Asking: the chooser sees the profiles that hold a store, first selected.
    QStringList offered;
    ASSERT_TRUE(b.FindNetscapeBookmarks(true, [&](const QStringList& names) {
        offered = names;
        return 0;
    }));
    // The chooser's return value is an index into this list. The third profile of the ini fixture,
    // "elsewhere", is not offered.
    EXPECT_EQ(offered, (QStringList{"default", "work"}));
    ASSERT_TRUE(b.LoadNetscapeBookmarks(root));
    EXPECT_EQ(root.children.at(0).children.at(1).title, "First");
    // Cancelled: no bookmarks.
    EXPECT_FALSE(b.FindNetscapeBookmarks(true, [](const QStringList&) { return -1; }));
    // Cancelling also drops the profile chosen before, so loading fails although the same object
    // had just read one.
    EXPECT_FALSE(b.LoadNetscapeBookmarks(root));
}

TEST(BookmarkFinders, NothingFoundInAnEmptyHome)
{
    qxtest::TempDir dir;
    CQXBkmark b(QString::fromStdString(dir.str()));
    EXPECT_FALSE(b.FindIEFavorites());
    // The chooser would accept the first entry, so the false comes from having nothing to offer
    // and not from a cancelled choice.
    EXPECT_FALSE(b.FindNetscapeBookmarks(true, [](const QStringList&) { return 0; }));
}

} // namespace
