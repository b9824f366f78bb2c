#include "offline/OfflineRewriter.h"

#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The result tells whether the link was found, not whether the text changed: rows whose expected
// text equals the input still return true.
TEST(ReplaceLinkInTag, OnlyDelimitedOccurrencesAreReplaced)
{
    struct Case {
        const char* text;
        const char* expected;
        bool acceptEq;
    };
    // A link counts only between delimiters such as quotes, parentheses or the ends of the text.
    // With acceptEq false, a value straight after "=" is not taken, so the fourth row stays as it
    // is. The strings are raw, so the backslashes in the script row are real characters, and a
    // backslash before the closing quote also ends a link.
    const Case cases[] = {
        {R"(<a href="p.htm">)", R"(<a href="new.htm">)", true},
        {R"(<a href='p.htm'>)", R"(<a href='new.htm'>)", true},
        {"<a href=p.htm>", "<a href=new.htm>", true},
        {"<a href=p.htm >", "<a href=p.htm >", false},
        {"background: url(p.htm)", "background: url(new.htm)", true},
        // Part of a longer word or a mismatched quote: left alone.
        {R"(<img alt="top-p.htm" src="p.htm">)", R"(<img alt="top-p.htm" src="new.htm">)", true},
        {R"(<a href="p.htm'>)", R"(<a href="p.htm'>)", true},
        {R"(s = "<a href=\"p.htm\">";)", R"(s = "<a href=\"new.htm\">";)", true},
        {"p.htm", "new.htm", false},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_TRUE(ReplaceLinkInTag(t, "p.htm", "new.htm", c.acceptEq)) << c.text;
        EXPECT_EQ(t, c.expected) << c.text;
    }
    std::string t = "x";
    // An empty link gives false, since there is nothing to look for.
    EXPECT_FALSE(ReplaceLinkInTag(t, "", "y", true));
    t = R"(<a href="P.HTM">)";
    // A new name that differs only in letter case is reported as found, but the text keeps its own
    // spelling.
    EXPECT_TRUE(ReplaceLinkInTag(t, "P.HTM", "p.htm", true));
    EXPECT_EQ(t, R"(<a href="P.HTM">)");
}

TEST(ReplaceLinkInTag, LineFeedsGoOnlyWhenThatFindsTheLink)
{
    std::string t = "<a href=\"long/\nname.htm\">";
    // The link is passed without the line feed that splits it in the tag, so it can match only
    // once the line feed is taken out.
    ReplaceLinkInTag(t, "long/name.htm", "n.htm", true);
    EXPECT_EQ(t, "<a href=\"n.htm\">");
    t = "<a\nhref=\"x.htm\">";
    // Here the link is absent with or without line feeds, so the tag must keep its line break.
    ReplaceLinkInTag(t, "absent.htm", "n.htm", true);
    EXPECT_EQ(t, "<a\nhref=\"x.htm\">");
}

TEST(JoinLinesInsideTags, CarriageReturnsInsideTagsBecomeBlanks)
{
    std::string b = "x = '<img\rsrc=a.gif>';\rnext";
    JoinLinesInsideTags(b);
    // The carriage return inside the tag becomes a blank, which keeps "img" and "src" apart. The
    // one after the semicolon is outside a tag and is dropped with nothing in its place.
    EXPECT_EQ(b, "x = '<img src=a.gif>';next");
}

// The callback writes the new content, and its return value decides whether that content takes the
// place of the file.
TEST(ReplaceFileAtomically, FailedWriteLeavesTheOriginal)
{
    qxtest::TempDir dir;
    const std::string path = dir.str() + "/page.htm";
    qxtest::WriteFile(path, "original");
    ::chmod(path.c_str(), 0640);
    // The date is moved back a day so that a replaced file carrying the current time would be
    // noticed.
    const auto when = fs::last_write_time(path) - std::chrono::hours(24);
    fs::last_write_time(path, when);

    // Part of the text is already written when the callback reports failure, so the original
    // survives only if the writing went to another file.
    EXPECT_FALSE(ReplaceFileAtomically(path, [](std::FILE* f) {
        std::fputs("half", f);
        return false;
    }));
    EXPECT_EQ(qxtest::ReadFile(path), "original");
    // One entry in the folder means that the failed attempt left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(ReplaceFileAtomically(path, [](std::FILE* f) { return std::fputs("new", f) >= 0; }));
    EXPECT_EQ(qxtest::ReadFile(path), "new");
    // A successful replacement takes over the date and the 0640 mode of the old file, although its
    // content is new.
    EXPECT_EQ(fs::last_write_time(path), when);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The callback would succeed here, so the failure comes from the folder that does not exist.
    EXPECT_FALSE(ReplaceFileAtomically(dir.str() + "/missing/x.htm", [](std::FILE*) { return true; }));
}

class RewriterDoc : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        folder = dir.str() + "/";
        doc.m_settings.downloadFolder = folder;
        doc.SetCurrentFolder(folder);
        doc.SetStartUrl("http://h.example/docs/");
        // With 1, links become local only if their file is in the copy. A test that needs the
        // other mode sets 2 itself.
        doc.m_settings.linkConversion = 1;
        ASSERT_TRUE(doc.EnsureRootNode());
        page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h.example/docs/index.htm");
        ASSERT_NE(page, nullptr);
        page->SetLocalPath(folder + "index.htm");
        page->typeGroup = 1;
        // These files have no nodes of their own. Their presence on disk is what makes links to
        // them count as part of the copy.
        for (const char* f : {"a.htm", "img/p.gif", "sub/b.htm"})
            qxtest::WriteFile(folder + f, "x");
    }
    // The page's text after a conversion.
    std::string Convert(const std::string& html)
    {
        // The same file is overwritten on each call, so one test can convert many texts, but the
        // page node keeps its state from one call to the next.
        qxtest::WriteFile(folder + "index.htm", html);
        OfflineRewriter rw;
        EXPECT_TRUE(rw.ConvertHtmlFile(folder + "index.htm", page, &doc));
        return qxtest::ReadFile(folder + "index.htm");
    }
    qxtest::TempDir dir;
    std::string folder;
    CQXDoc doc;
    CQXDocNode* page = nullptr;
};

// A symbolic link, as the file itself or as a folder on its path, makes the replacement fail, so a
// rewrite cannot reach files outside the copy.
TEST_F(RewriterDoc, RewritesNeverGoThroughALink)
{
    qxtest::TempDir away;
    qxtest::WriteFile(away.path() / "victim.htm", "V");
    fs::create_symlink(away.path() / "victim.htm", folder + "page.htm");
    fs::create_directory_symlink(away.path(), folder + "sym");
    // This writer succeeds by itself, so a false result below comes from the path.
    auto write = [](std::FILE* f) { return std::fputs("rewritten", f) >= 0; };
    EXPECT_FALSE(ReplaceFileAtomically(folder + "page.htm", write));
    EXPECT_FALSE(ReplaceFileAtomically(folder + "sym/victim.htm", write));
    EXPECT_FALSE(ReplaceFileAtomically(folder + "sym/new.htm", write));
    EXPECT_EQ(qxtest::ReadFile(away.path() / "victim.htm"), "V");
    // Still one entry: neither new.htm nor a temporary file was made on the other side of the
    // folder link.
    EXPECT_EQ(std::distance(fs::directory_iterator(away.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(folder + "page.htm"));
    // A plain file in the same folder is still replaced, so the links lying beside it do no harm.
    EXPECT_TRUE(ReplaceFileAtomically(folder + "a.htm", write));
}

TEST_F(RewriterDoc, PagesGetLinksToTheirLocalCopies)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(<a href="http://h.example/docs/a.htm">A</a>)", R"(<a href="a.htm">A</a>)"},
        {"<a href=http://h.example/docs/a.htm>A</a>", "<a href=a.htm>A</a>"},
        {R"(<A HREF="http://h.example/docs/sub/b.htm#s2">)", R"(<A HREF="sub/b.htm#s2">)"},
        {R"(<img alt="http://h.example/docs/img/p.gifx" src="/docs/img/p.gif">)",
         R"(<img alt="http://h.example/docs/img/p.gifx" src="img/p.gif">)"},
        // Not downloaded, mail, fragment: kept.
        {R"(<a href="http://h.example/docs/none.htm">)", R"(<a href="http://h.example/docs/none.htm">)"},
        {R"(<a href="mailto:me@h.example">)", R"(<a href="mailto:me@h.example">)"},
        {R"(<a href="#top">)", R"(<a href="#top">)"},
        // A tag over three lines keeps its line breaks.
        {"<a\nclass=x\nhref=\"http://h.example/docs/a.htm\"\n>A</a>\n", "<a\nclass=x\nhref=\"a.htm\"\n>A</a>\n"},
        // The last line ends with the tag's '>' and no line end.
        {"text\n<a href=\"http://h.example/docs/a.htm\">", "text\n<a href=\"a.htm\">"},
        // An unclosed comment: copied as text, the tags after it rewritten.
        {"<p>\n<!-- open\n<a href=\"http://h.example/docs/a.htm\">x</a>\n",
         "<p>\n<!-- open\n<a href=\"a.htm\">x</a>\n"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(Convert(in), out) << in;
}

TEST_F(RewriterDoc, BaseTagBecomesACommentAndMovesTheBase)
{
    // The base makes b.htm mean docs/sub/b.htm, which is sub/b.htm seen from the page. The tag has
    // to be disabled, or a browser would apply the server's address to the new local link.
    const std::string out = Convert("<base href=\"http://h.example/docs/sub/\">\n<a href=\"b.htm\">B</a>\n");
    EXPECT_EQ(out, "<!--base href=\"http://h.example/docs/sub/\"-->\n<a href=\"sub/b.htm\">B</a>\n");
    EXPECT_EQ(page->GetQueueState(), QX_QUEUE_NEEDS_CONVERSION);
    // A relative HREF is taken against the page's folder.
    EXPECT_EQ(Convert("<base href=\"sub/\"><a href=\"b.htm\">"), "<!--base href=\"sub/\"--><a href=\"sub/b.htm\">");
}

// In absolute mode the result goes to a string and a page with a frame is refused, which the
// caller learns from the false return.
TEST_F(RewriterDoc, AbsoluteModeRefusesFramesAndWritesFileUrls)
{
    OfflineRewriter rw;
    auto run = [&](const std::string& html, std::string& out) {
        qxtest::WriteFile(folder + "p.htm", html);
        std::FILE* f = std::fopen((folder + "p.htm").c_str(), "rb");
        std::string base = "http://h.example/docs/";
        const bool ok = rw.RewriteHtmlStream(f, out, base, page, &doc, QX_REWRITE_ABSOLUTE);
        std::fclose(f);
        return ok;
    };
    std::string out;
    EXPECT_FALSE(run("<iframe src=\"a.htm\"></iframe>", out));
    ASSERT_TRUE(run("<a href=\"a.htm\">", out));
    // The string is reused from the refused run, so the exact match also shows that nothing of
    // that run remains in it.
    EXPECT_EQ(out, "<a href=\"file://" + folder + "a.htm\">");
}

// The script lies in js/, yet its link becomes img/p.gif and not ../img/p.gif, because a browser
// resolves such addresses against the page that runs the script.
TEST_F(RewriterDoc, ScriptLinksAreRelativeToTheIncludingPage)
{
    CQXDocNode* script = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://h.example/docs/js/menu.js");
    script->SetLocalPath(folder + "js/menu.js");
    OfflineRewriter rw;
    std::string line = "img = 'http://h.example/docs/img/p.gif'; src=http://h.example/docs/a.htm\n";
    // Only addresses in the list are replaced, so the first call leaves the second address in the
    // line alone.
    QXLinkList quoted{"http://h.example/docs/img/p.gif"};
    EXPECT_TRUE(rw.RewriteScriptLinks(line, "http://h.example/docs/", page, &doc, QX_REWRITE_RELATIVE, quoted, true));
    // A value straight after "=" stays unless the finder accepts it there.
    QXLinkList assigned{"http://h.example/docs/a.htm"};
    EXPECT_FALSE(rw.RewriteScriptLinks(line, "http://h.example/docs/", page, &doc, QX_REWRITE_RELATIVE, assigned,
                                       false));
    EXPECT_EQ(line, "img = 'img/p.gif'; src=http://h.example/docs/a.htm\n");
    // The list is emptied even when the call replaced nothing, so a caller cannot use it again
    // afterwards.
    EXPECT_TRUE(assigned.empty());

    // Plain assignments without "function" or "{": the file is not touched.
    qxtest::WriteFile(folder + "js/menu.js", "a = 'http://h.example/docs/a.htm';\n");
    // True means that the file was dealt with, not that it was changed. The third argument is true
    // for scripts and false for the style sheet further down.
    EXPECT_TRUE(rw.ConvertTextFile(folder + "js/menu.js", script, true, &doc));
    EXPECT_EQ(qxtest::ReadFile(folder + "js/menu.js"), "a = 'http://h.example/docs/a.htm';\n");
    EXPECT_FALSE(rw.ConvertTextFile("", script, true, &doc));
}

TEST_F(RewriterDoc, FlashFilesFollowTheirSetting)
{
    CQXDocNode* swf = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://h.example/docs/m.swf");
    swf->SetLocalPath(folder + "m.swf");
    qxtest::WriteFile(folder + "m.swf", "not a movie");
    OfflineRewriter rw;
    doc.m_settings.flashLinks = 0;
    EXPECT_FALSE(rw.ConvertSwfFile(swf, &doc));
    doc.m_settings.flashLinks = 1;
    // With the setting on, a file that is not a movie still gives true and keeps its bytes.
    EXPECT_TRUE(rw.ConvertSwfFile(swf, &doc));
    EXPECT_EQ(qxtest::ReadFile(folder + "m.swf"), "not a movie");
}

// A movie with one action tag holding the string, uncompressed.
std::string FlashMovie(const std::string& actionBody)
{
    // Writes a number with its lowest byte first. The tag header 12 << 6 | 63 is 831, or 0x033F,
    // and comes out as the bytes 3F 03.
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s += char(v >> (8 * i));
        return s;
    };
    // The lengths are given explicitly because the strings contain zero bytes, at which a plain
    // literal would end. The low six bits set to 63 announce that a four-byte length follows the
    // tag header.
    const std::string rest = std::string(1, '\0') + std::string("\x00\x18\x01\x00", 4) +
                             le(12u << 6 | 63u, 2) + le(std::uint32_t(actionBody.size()), 4) + actionBody +
                             std::string(2, '\0');
    // The length field covers the whole file, including the eight bytes made up of the signature
    // and the field itself.
    return std::string("FWS\x06", 4) + le(std::uint32_t(8 + rest.size()), 4) + rest;
}

// "Convert only DOWNLOADED links": a link to a file that is not in the copy
// leads online again; fragments stay fragments.
TEST_F(RewriterDoc, LinksToFilesNotInTheCopyLeadOnline)
{
    // Relative links are resolved against the page before they lead online: ../up/x.png seen from
    // /docs/ is /up/x.png on the host. Only the part before "#" decides whether a file exists, so
    // slashes and a colon inside a fragment change nothing.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<a href="gone.htm">)", R"(<a href="http://h.example/docs/gone.htm">)"},
        {R"(<img src="../up/x.png">)", R"(<img src="http://h.example/up/x.png">)"},
        {R"(<a href="gone/#s">)", R"(<a href="http://h.example/docs/gone/#s">)"},
        {R"(<a href="#top">)", R"(<a href="#top">)"},
        {R"(<a href="http://else.example/a.htm">)", R"(<a href="http://else.example/a.htm">)"},
        {R"(<a href="sub/b.htm#/media/File:W.jpg">)", R"(<a href="sub/b.htm#/media/File:W.jpg">)"},
        {R"(<a href="mailto:x@h.example">)", R"(<a href="mailto:x@h.example">)"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(Convert(in), want) << in;
    // "Convert ALL links" points at the local name all the same.
    doc.m_settings.linkConversion = 2;
    EXPECT_EQ(Convert(R"(<a href="http://h.example/docs/gone.htm">)"), R"(<a href="gone.htm">)");
}

TEST_F(RewriterDoc, FlashMovieLinksLeadToLocalFiles)
{
    using namespace std::string_literals;
    CQXDocNode* swf = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://h.example/docs/media/m.swf");
    swf->SetLocalPath(folder + "media/m.swf");
    qxtest::WriteFile(folder + "media/m.swf",
                      FlashMovie("x\0http://h.example/docs/sub/b.htm\0y\0http://else.example/z.htm\0"s));
    doc.m_settings.flashLinks = 1;
    OfflineRewriter rw;
    EXPECT_TRUE(rw.ConvertSwfFile(swf, &doc));
    const std::string movie = qxtest::ReadFile(folder + "media/m.swf");
    // Relative to the page that shows the movie; the length fields follow.
    EXPECT_NE(movie.find("\0sub/b.htm\0"s), std::string::npos);
    EXPECT_EQ(movie.find("http://h.example/"), std::string::npos);
    ASSERT_GE(movie.size(), 8u);
    // The address shrinks from 31 characters to 9, so the old length would be wrong. Two bytes of
    // the field are enough for a movie this small.
    EXPECT_EQ(std::uint8_t(movie[4]) | std::uint8_t(movie[5]) << 8, movie.size());
}

} // namespace

namespace {

TEST_F(RewriterDoc, WmlPagesGetLocalLinks)
{
    CQXDocNode* wml = doc.AddNodeWithUrl(page, true, QX_NODE_PAGE, "http://h.example/docs/m.wml");
    wml->SetLocalPath(folder + "m.wml");
    qxtest::WriteFile(folder + "m.wml", "<?xml version=\"1.0\"?>\n<wml><card><p><a href=\"http://h.example/docs/a.htm\">A</a>"
                                        "<img src=\"img/p.gif\" alt=\"p\"/></p></card></wml>\n");
    OfflineRewriter rw;
    EXPECT_TRUE(rw.ConvertWmlFile(wml, &doc));
    const std::string out = qxtest::ReadFile(folder + "m.wml");
    EXPECT_NE(out.find("href=\"a.htm\""), std::string::npos) << out;
    EXPECT_NE(out.find("src=\"img/p.gif\""), std::string::npos) << out;
    // Not a WML document: left as it is.
    qxtest::WriteFile(folder + "m.wml", "<html><a href=\"http://h.example/docs/a.htm\"></a></html>");
    // The missing WML content is no error: the call returns true and the link stays online,
    // although a.htm exists.
    EXPECT_TRUE(rw.ConvertWmlFile(wml, &doc));
    EXPECT_EQ(qxtest::ReadFile(folder + "m.wml"), "<html><a href=\"http://h.example/docs/a.htm\"></a></html>");
}

} // namespace

namespace {

TEST_F(RewriterDoc, StyleSheetUrlsKeepTheirQuotes)
{
    CQXDocNode* css = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "http://h.example/docs/s.css");
    css->SetLocalPath(folder + "s.css");
    qxtest::WriteFile(folder + "s.css", "body {\n  background: url('http://h.example/docs/img/p.gif');\n}\n");
    OfflineRewriter rw;
    EXPECT_TRUE(rw.ConvertTextFile(folder + "s.css", css, false, &doc));
    // The whole text is compared, so the indentation and line ends must survive along with the
    // quotes.
    EXPECT_EQ(qxtest::ReadFile(folder + "s.css"), "body {\n  background: url('img/p.gif');\n}\n");
}

} // namespace
