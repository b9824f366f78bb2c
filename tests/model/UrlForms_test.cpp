/*
 * Checks how links are resolved against a page, and how addresses are split, compared and turned
 * into local file names. Most tests run a table of inputs and expected results through one
 * function, so a new rule usually needs just a new row. Some functions are reached through CQXDoc,
 * which can also keep the root-relative flag itself. The last test feeds in malformed text and
 * asks mainly that the calls return.
 */
#include "model/UrlForms.h"
#include "model/CQXDoc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

namespace {

// rootRelative is the value expected in the caller's flag after a call that began with it false.
// It is true for links such as "/x.htm", but not for "//G.com/x.htm", which names a host.
struct ResolveCase {
    const char* link;
    const char* expected;
    bool rootRelative;
};

// Page http://H.com/a/b/p.htm, base folder http://H.com/a/b/.
TEST(UrlFormsResolve, LinksAgainstPageFolder)
{
    const std::string base = "http://H.com/a/b/";
    const std::string page = "http://H.com/a/b/p.htm";
    const ResolveCase cases[] = {
        {"x.htm", "http://H.com/a/b/x.htm", false},
        {"/x.htm", "http://H.com/x.htm", true},
        {"../x.htm", "http://H.com/a/x.htm", false},
        {"../../../../x.htm", "http://H.com/x.htm", false},
        {"..\\x.htm", "http://H.com/a/x.htm", false},
        {"./x.htm", "http://H.com/a/b/x.htm", false},
        {"//G.com/x.htm", "http://G.com/x.htm", false},
        // Two separators of either kind name a host, as in a browser.
        {"/\\G.com/x.htm", "http://G.com/x.htm", false},
        {"\\/G.com/x.htm", "http://G.com/x.htm", false},
        {"www.G.com/x.htm", "http://www.G.com/x.htm", false},
        {"H.com", "http://H.com/a/b/H.com", false},
        {"https://S.com/y", "https://S.com/y", false},
        {"", "http://H.com/a/b/", false},
        {"#", "http://H.com/a/b/p.htm", false},
        {"#top", "http://H.com/a/b/p.htm#top", false},
        {"sub/#top", "http://H.com/a/b/sub/#top", false},
        {"http://O.org/guide/#sec-x", "http://O.org/guide/#sec-x", false},
        {"q.htm/#top", "http://H.com/a/b/q.htm#top", false},
        {"v1.2/#top", "http://H.com/a/b/v1.2/#top", false},
        {"https://O.org/versions/Unicode6.0.0/#db", "https://O.org/versions/Unicode6.0.0/#db", false},
        {"dir\\x.htm", "http://H.com/a/b/dir/x.htm", false},
        {"x.htm \t ", "http://H.com/a/b/x.htm", false},
        {"http:page.htm", "http://H.com/a/b/page.htm", false},
        {"HTTPS:page.htm", "http://H.com/a/b/page.htm", false},
        {"ftp:file:page.htm", "http://H.com/a/b/page.htm", false},
        {"help.htm", "http://H.com/a/b/help.htm", false},
        {"go.php?u=http://E.com/", "http://H.com/a/b/go.php?u=http://E.com/", false},
        // Dot segments anywhere in the path go, as in a browser.
        {"y/../x.htm", "http://H.com/a/b/x.htm", false},
        {"../c/../x.htm", "http://H.com/a/x.htm", false},
        {"..\\../c/./x.htm", "http://H.com/c/x.htm", false},
        {"./c/./x.htm", "http://H.com/a/b/c/x.htm", false},
        {"/c/../../x.htm", "http://H.com/x.htm", true},
        {"%2e%2E/x.htm", "http://H.com/a/x.htm", false},
        {"c/..", "http://H.com/a/b/", false},
        {"c/.", "http://H.com/a/b/c/", false},
        {".../x.htm", "http://H.com/a/b/.../x.htm", false},
        {"c/..x/x.htm", "http://H.com/a/b/c/..x/x.htm", false},
        {"c/../?q=/../", "http://H.com/a/b/?q=/../", false},
        {"http://G.com/a/../../x.htm#s", "http://G.com/x.htm#s", false},
        {"y/../#top", "http://H.com/a/b/#top", false},
        // An escape of a byte a request escapes again is read as that byte,
        // in the path and query, not in the fragment; other escapes stay.
        {"caf%C3%A9.htm", "http://H.com/a/b/caf\xC3\xA9.htm", false},
        {"caf%c3%a9.htm?q=%E9%20x#%C3%A9", "http://H.com/a/b/caf\xC3\xA9.htm?q=\xE9%20x#%C3%A9", false},
        {"a%20b%2Fc%25d%41%3F%7F.htm", "http://H.com/a/b/a%20b%2Fc%25d%41%3F%7F.htm", false},
        {"x%C.htm%", "http://H.com/a/b/x%C.htm%", false},
        // A space is sent as "%20": both spellings are one address.
        {"my file.htm?q=a b#a b ", "http://H.com/a/b/my%20file.htm?q=a%20b#a b", false},
        {"/caf%C3%A9 x/ y.htm", "http://H.com/caf\xC3\xA9%20x/%20y.htm", true},
        {"//G.com%C3%A9/x", "http://G.com%C3%A9/x", false},
        // A query alone goes with the page's own path.
        {"?page=2", "http://H.com/a/b/p.htm?page=2", false},
        {"?page=2#c", "http://H.com/a/b/p.htm?page=2#c", false},
    };
    // Each row runs twice, first with separate strings and then with one string as both link and
    // result. Both runs must agree.
    for (const auto& c : cases) {
        std::string out;
        bool root = false;
        MakeAbsoluteUrl(c.link, out, base, page, root);
        EXPECT_EQ(out, c.expected) << "link '" << c.link << "'";
        EXPECT_EQ(root, c.rootRelative) << "link '" << c.link << "'";
        // The link may be read from the string that receives the result.
        out = c.link;
        // Cleared so that the second call has to set the flag itself and cannot pass on what the
        // first one left.
        root = false;
        // Input and output are the same string here, so the link must not be lost when the result
        // is written.
        MakeAbsoluteUrl(out, out, base, page, root);
        EXPECT_EQ(out, c.expected) << "link '" << c.link << "' read from out";
    }
}

// Link, base folder, page URL, result.
TEST(UrlFormsResolve, OtherPagesAndBases)
{
    // In the last row the base has no scheme, so there is none to hand on and the result "G.com/x"
    // has none either.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        // A query alone replaces the page's query.
        {"?p=3", "http://h/d/", "http://h/d/list.php?p=2#x", "http://h/d/list.php?p=3"},
        // Under another base (a BASE tag) the base folder takes it.
        {"?p=3", "http://o/e/", "http://h/d/list.php", "http://o/e/?p=3"},
        // A scheme-relative link takes the base's scheme.
        {"//G.com/x", "https://H.com/", "https://H.com/p.htm", "https://G.com/x"},
        {"//G.com/x", "H.com/a/", "H.com/a/p.htm", "G.com/x"},
    };
    for (const auto& [link, base, page, expected] : cases) {
        std::string out;
        bool root = false;
        MakeAbsoluteUrl(link, out, base, page, root);
        EXPECT_EQ(out, expected) << link << " in " << page;
    }
}

TEST(UrlFormsResolve, DocumentFlagWhenNoCallerFlag)
{
    CQXDoc doc;
    // Starts from a known 0, so that a later 1 can only come from the calls below.
    doc.SetLocalNameChanged(0);
    std::string out;
    bool flag = false;
    // With a flag passed in, the answer goes there and the document's own value stays 0. The same
    // call without one sets the document's value to 1.
    doc.MakeAbsoluteUrl("/x.htm", out, "http://H.com/a/", "http://H.com/a/p.htm", &flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(doc.GetLocalNameChanged(), 0);
    doc.MakeAbsoluteUrl("/x.htm", out, "http://H.com/a/", "http://H.com/a/p.htm");
    EXPECT_EQ(doc.GetLocalNameChanged(), 1);
}

TEST(UrlFormsParts, HostRootAndPathOffset)
{
    // A marker text: when a function returns false it must leave the output as it was, and the
    // marker shows whether it did.
    std::string out = "unchanged";
    EXPECT_TRUE(GetUrlHost("http://host:8080/x", out));
    EXPECT_EQ(out, "host:8080");
    // For a file address the drive part "c|" stands in the host's place and is returned as such.
    EXPECT_TRUE(GetUrlHost("file://c|/x", out));
    EXPECT_EQ(out, "c|");
    EXPECT_TRUE(GetUrlHost("host/x", out));
    EXPECT_EQ(out, "host");
    out = "unchanged";
    EXPECT_FALSE(GetUrlHost("host", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(GetUrlHost("HTTP://host", out));
    EXPECT_EQ(out, "host");

    EXPECT_TRUE(GetUrlRoot("http://host/a/b.htm", out));
    EXPECT_EQ(out, "http://host");
    out = "unchanged";
    // The root needs a slash after the host, unlike GetUrlHost, which accepts the address without
    // one.
    EXPECT_FALSE(GetUrlRoot("http://host", out));
    EXPECT_EQ(out, "unchanged");

    EXPECT_EQ(GetUrlPathOffset("http://host/a"), 11);
    EXPECT_EQ(GetUrlPathOffset("http://host"), 10);
    EXPECT_EQ(GetUrlPathOffset("host"), -1);
    EXPECT_EQ(GetUrlPathOffset(""), -1);
    EXPECT_EQ(GetUrlPathOffset("http://"), 6);
}

TEST(UrlFormsParts, Schemes)
{
    // The scheme is returned in its original letter case. It has to start the text and be followed
    // by two slashes, so "mailto:x" gives nothing.
    EXPECT_EQ(GetUrlScheme("HTTPS://x"), "HTTPS://");
    EXPECT_EQ(GetUrlScheme("ftp://x"), "ftp://");
    EXPECT_EQ(GetUrlScheme("mailto:x"), "");
    EXPECT_EQ(GetUrlScheme("x http://y"), "");
    EXPECT_TRUE(CQXDoc::ContainsUrlScheme("File://c|/a"));
    EXPECT_FALSE(ContainsUrlScheme("http:/x"));
    std::string out;
    StripUrlScheme("https://h/x", out);
    EXPECT_EQ(out, "h/x");
    StripUrlScheme("h/x", out);
    EXPECT_EQ(out, "h/x");
    std::string link = "https:page.htm";
    DropSchemeWithoutSlashes(link);
    EXPECT_EQ(link, "page.htm");
    link = "ftp://h/x";
    DropSchemeWithoutSlashes(link);
    EXPECT_EQ(link, "ftp://h/x");
    EXPECT_TRUE(IsSchemeRelative("\\\\h"));
    EXPECT_FALSE(IsSchemeRelative("/"));
    // Just the first two characters decide, and they may be of either separator kind. "/a//" fails
    // because its second character is 'a'.
    EXPECT_TRUE(IsSchemeRelative("/\\?/"));
    EXPECT_FALSE(IsSchemeRelative("/a//"));

    std::string t = "c:\\a.htm";
    CQXDoc::AddDefaultScheme(t);
    EXPECT_EQ(t, "file://c|\\a.htm");
    t = "host.com/x";
    CQXDoc::AddDefaultScheme(t);
    EXPECT_EQ(t, "http://host.com/x");
    t = "/home/me/a.htm";
    CQXDoc::AddDefaultScheme(t);
    EXPECT_EQ(t, "file:///home/me/a.htm");
}

TEST(UrlFormsParts, FileNames)
{
    // The name ends before '?', ';' or '^', and either separator may precede it. A last part
    // without a dot, such as "readme", counts as no file name.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/dir/", ""},
        {"http://h/a/page.php?x=1.gif", "page.php"},
        {"http://h/a/b.htm;jsessionid=1", "b.htm"},
        {"http://h/a/readme", ""},
        {"C:\\x\\page.php^id=1.htm", "page.php"},
        {"http://h/d\\sub/x.htm", "x.htm"},
        {"http://h/d/sub\\x.htm", "x.htm"},
        {"name.txt", "name.txt"},
        {"", ""},
    };
    for (auto [url, name] : cases) {
        EXPECT_EQ(GetUrlFileName(url), name) << url;
        // The buffer form must give the same names as the string form above.
        char buf[QX_URL_BUFFER_SIZE];
        GetUrlFileName(url, buf, sizeof buf);
        EXPECT_STREQ(buf, name) << url;
    }
    // Four bytes hold three characters and the terminator, so "abcdef.htm" is cut to "abc". The
    // string form below counts its limit the same way.
    char small[4];
    GetUrlFileName("http://h/abcdef.htm", small, sizeof small);
    EXPECT_STREQ(small, "abc");
    std::string s;
    CQXDoc::GetUrlFileNameStr(s, "http://h/abcdef.htm", 4);
    EXPECT_EQ(s, "abc");

    // Only the first 1039 bytes count: a name past them is not seen.
    std::string longUrl = "http://h/" + std::string(1100, 'a') + "/x.htm";
    // The slash before "x.htm" is at index 9 + 1100 = 1109, so the part that is read ends among
    // the 'a's, where there is no dot.
    EXPECT_EQ(GetUrlFileName(longUrl), "");

    EXPECT_EQ(CQXDoc::GetFileExtension("a.b.GIF"), "GIF");
    EXPECT_EQ(CQXDoc::GetFileExtension("noext"), "");
    // The first separator of either kind wins: '\' at index 2 comes before '/' at 4.
    EXPECT_EQ(FindFirstSeparator("ab\\c/d"), 2);
    EXPECT_EQ(FindFirstSeparator("abc"), -1);
    // The folder comes back without its trailing separator; a name with no folder gives false.
    EXPECT_TRUE(SplitFolderPath("/a/b/c.htm", s));
    EXPECT_EQ(s, "/a/b");
    EXPECT_FALSE(SplitFolderPath("c.htm", s));
    char drive = 0;
    EXPECT_TRUE(GetDriveLetter("c:\\x", drive));
    // The drive letter is returned in upper case.
    EXPECT_EQ(drive, 'C');
    EXPECT_FALSE(GetDriveLetter("/x", drive));
}

TEST(UrlFormsCompare, HostsAndFolders)
{
    EXPECT_TRUE(IsSameHost("host.com", "WWW.HOST.COM"));
    EXPECT_TRUE(IsSameHost("www.host.com", "host.com"));
    EXPECT_FALSE(IsSameHost("www2.host.com", "host.com"));
    EXPECT_FALSE(IsSameHost("a.com", "b.com"));

    // With false as the last argument one trailing slash on either side is ignored, though not
    // two. With true the slash counts, and letter case still does not.
    EXPECT_TRUE(IsSameUrlOrFolder("http://h/d/", "http://h/d", false));
    EXPECT_TRUE(IsSameUrlOrFolder("http://h/d", "http://h/d/", false));
    EXPECT_TRUE(IsSameUrlOrFolder("HTTP://h/d", "http://h/d", true));
    EXPECT_FALSE(IsSameUrlOrFolder("http://h/d/", "http://h/d", true));
    EXPECT_FALSE(IsSameUrlOrFolder("http://h/d/x", "http://h/d", false));
    EXPECT_FALSE(IsSameUrlOrFolder("http://h/d//", "http://h/d", false));
}

TEST(UrlFormsCompare, OriginIsSchemeHostAndPort)
{
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"http://h/a", "HTTP://H:80/b?x", true},
        {"http://user:pw@h/", "http://h/x", true},
        {"h.com/a", "http://www.h.com/", true},
        {"https://h/", "https://h:443/x", true},
        {"ftp://h/", "ftp://h:21/", true},
        {"http://[::1]:8080/", "http://[::1]:8080/x", true},
        {"http://h/", "http://h:8080/", false},
        {"http://h/", "https://h/", false},
        {"http://h:81/", "http://h:8081/", false},
        {"http://h/", "ftp://h/", false},
        {"http://h/", "http://h.evil/", false},
        {"http://h@evil/", "http://h/", false},
        {"http://h:x/", "http://h/", false},
        {"file:///etc/passwd", "file:///etc/passwd", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameOrigin(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Decides whether an ending behind the query may be replaced. "gif" may, so "a.php^x=1.gif"
// becomes "a.php^x=1.htm"; "foo" may not, so in "a.php^x=1.foo" the ".php" before '^' is replaced
// instead.
bool MediaForTest(std::string_view ext) { return ext == "gif" || ext == "htm"; }

TEST(UrlFormsLocalNames, MoveExtensionAfterQuery)
{
    // A dot in a folder name is not an extension: "/s/dir.v/name" gets ".htm" appended and "dir.v"
    // stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"page.php^x=1", "page.htm^x=1"},
        {"a.php^x=1.gif", "a.php^x=1.htm"},
        {"a.php^x=1.foo", "a.htm^x=1.foo"},
        {"noext", "noext.htm"},
        {"/s/dir.v/name", "/s/dir.v/name.htm"},
        {"/s/dir.v/name.php", "/s/dir.v/name.htm"},
        // No '.' to cut: the query text must not appear twice.
        {"/s/page^x=1", "/s/page.htm^x=1"},
        {"/s/dir.v/page^x=1", "/s/dir.v/page.htm^x=1"},
    };
    for (auto [in, expected] : cases) {
        // The name is changed in place, so each row works on its own copy.
        std::string n = in;
        MoveExtensionAfterQuery(n, "htm", MediaForTest);
        EXPECT_EQ(n, expected) << in;
    }
}

TEST(UrlFormsOther, TrimCatTime)
{
    std::string t = " \t a b \r\n";
    TrimString(t);
    EXPECT_EQ(t, "a b");
    t = "   ";
    TrimString(t);
    EXPECT_EQ(t, "");
    // Bytes above 0x7F are negative where char is signed. They must not be taken for blanks at
    // either end, or the letter would be cut in half.
    t = "\xC3\xA9x\xC3\xA9";
    TrimString(t);
    EXPECT_EQ(t, "\xC3\xA9x\xC3\xA9");

    // Eight bytes take "abc", four more characters and the terminator. The buffer is then full, so
    // the next append changes nothing.
    char buf[8] = "abc";
    SafeStrCat(buf, sizeof buf, "defghij");
    EXPECT_STREQ(buf, "abcdefg");
    SafeStrCat(buf, sizeof buf, "x");
    EXPECT_STREQ(buf, "abcdefg");
    // With no terminator to find, the search for the end has to stop at the given size, and the
    // last byte becomes the terminator.
    char full[4] = {'a', 'b', 'c', 'd'}; // not terminated
    SafeStrCat(full, sizeof full, "x");
    EXPECT_EQ(full[3], '\0');

    QXSystemTime st{};
    EXPECT_FALSE(IsValidSystemTime(st));
    st.wYear = 2040;
    EXPECT_FALSE(IsValidSystemTime(st));
    // Accepted although month and day are still 0; the year 2040 above is refused.
    st.wYear = 2037;
    EXPECT_TRUE(IsValidSystemTime(st));
    st = QXSystemTime{};
    st.wHour = 3;
    EXPECT_FALSE(IsValidSystemTime(st));
}

TEST(UrlFormsHostile, NoCrashOnOddInput)
{
    // The explicit length 6 keeps the zero byte and what follows it inside the string.
    const std::string odd[] = {
        std::string(5000, '/'), std::string(5000, '.'), std::string("a\0b/#\x01", 6),
        "#", "##", "/#", "..", "../", "..\\..\\", "http:", "https:", "//", "\\\\",
        std::string(3000, '#'), "www.", "file://", "?^;#",
    };
    for (const auto& link : odd) {
        // The bases include an empty one, one without a scheme and one without a host.
        for (const char* base : {"", "http://h/", "h", "http://"}) {
            std::string out;
            bool root = false;
            MakeAbsoluteUrl(link, out, base, "http://h/p.htm", root);
            std::string host;
            GetUrlHost(link, host);
            GetUrlRoot(link, host);
            (void)GetUrlPathOffset(link);
            char buf[16];
            GetUrlFileName(link.c_str(), buf, sizeof buf);
            // A length below 16 shows that the terminator was written inside the buffer, also for
            // names that had to be cut.
            EXPECT_LT(strlen(buf), sizeof buf);
            std::string n = link;
            // A null predicate must be accepted too.
            MoveExtensionAfterQuery(n, "htm", nullptr);
            (void)IsSameUrlOrFolder(link, base, false);
            (void)IsSameHost(link, base);
        }
    }
}

} // namespace
