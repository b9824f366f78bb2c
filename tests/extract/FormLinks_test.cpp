/*
 * Hands form text to CQXParser::ParseFormTag and compares the links it returns, in order, with
 * lists written out by hand; later tests check the encoding and password masking that login links
 * depend on. The fixture opens a project in a temporary folder, turns form and login handling on
 * and adds one page under the root. Form() reads the shared page pointer at the time of the call,
 * so a test moves a form to another host by assigning page first. The masking tests at the end go
 * without the fixture, since masking behaves differently when no project is open.
 */
#include "extract/CQXParser.h"
#include "extract/AttributeValues.h"
#include "model/FormEncoding.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Links = std::vector<std::string>;

class FormLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetCurrentFolder(dir.str());
        // The root has to exist before a page can be added under it; a fatal failure here also
        // keeps the test body from running with a null page.
        ASSERT_TRUE(doc.EnsureRootNode());
        page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h/d/page.asp?x=1");
        auto& s = doc.GetSettings();
        s.startUrls[0] = "http://h/d/index.htm";
        s.forms = 1;
        s.loginForms = 1;
        s.userId = "ann";
        // Holds an ampersand, a blank, a question mark and the text of the post marker, so a
        // password put into a link unencoded would change how that link reads.
        s.password = "p&ss w?qxpost.";
    }

    // The links of one form, text as the scanner gives it: after "<FORM".
    Links Form(const std::string& text) {
        std::string buf = text;
        int end = 0;
        Links links;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(parser.ParseFormTag(buf.data(), end, links, page), 1);
        return links;
    }

    // Declared before doc, so it is destroyed after it and the project's folder outlives the
    // project.
    qxtest::TempDir dir;
    CQXDoc doc;
    CQXParser parser;
    CQXDocNode* page = nullptr;
};

const std::string kUser = "ann";
// Written out instead of calling EncodeLoginValue, so a change in the encoder shows up here.
const std::string kPass = "p%26ss+w%3Fqxpost%2E";

// A login link needs a text and a password input next to each other, in either order; a submit
// button between them prevents it. With inputs user, p1, p2 the pair slides along: first user and
// p1 are filled and p2 is empty, then p1 takes the user name and p2 the password. Hidden fields
// keep their own value.
TEST_F(FormLinksTest, OptionsActionsAndLogins) {
    struct Case {
        const char* form;
        // Compared as a whole vector, so order and repeats count: a form may hand back its action
        // twice.
        Links links;
    } cases[] = {
        {R"~( action="search.php"><select name=cat><option value=a>A<option value=b>B</select></form>)~",
         {"search.php", "search.php?cat=a", "search.php?cat=b"}},
        {R"~( method=post action="search.php"><select name=cat><option value=a><option value=b></select>)~",
         {"search.php?qxpost.cat=a", "search.php?qxpost.cat=b"}},
        {R"~( method=POST><select name=cat><option value=a></select>)~", {"http://h/d/page.asp?qxpost.cat=a"}},
        {R"~(><select name=cat><option value=a></select>)~", {"?cat=a"}},
        {R"~( action="list.php?x=1"><select name=c><option value=a></select>)~",
         {"list.php?x=1", "list.php?x=1?c=a"}},
        // A text input: no option links, only the action.
        {R"~( action=s.php><input type=Text name=q><select name=c><option value=a></select>)~",
         {"s.php", "s.php"}},
        // Option values are encoded; the text of an option without VALUE.
        {R"~( action=s.php><select name=c><option value="a b+c"><option value=x.htm><option value="a&b"></select>)~",
         {"s.php", "s.php?c=a+b%2Bc", "s.php?c=x%2Ehtm", "s.php?c=a&b"}},
        {R"~( action=s.php><select name=c><option> Red</option></select>)~", {"s.php", "s.php?c=Red"}},
        // With an on-change action the option values are links as well.
        {R"~( action=go.php><select name=u onchange="go()"><option value="a.htm"></select>)~",
         {"go.php", "a.htm", "go.php?u=a%2Ehtm"}},
        // Logins.
        {R"~( method=post action=login.php><input type=text name=user><input type=password name=pass>)~"
         R"~(<input type=submit name=go value=Go>)~",
         {"login.php?qxlogin.user=" + kUser + "&pass=" + kPass, "login.php"}},
        {R"~( method=post action=login.php><input type=password name=pass><input type=text name=user>)~",
         {"login.php?qxlogin.pass=" + kPass + "&user=" + kUser, "login.php"}},
        {R"~( method=post action=login.php><input type=password name=pass>)~", {"login.php"}},
        {R"~( method=post action=login.php><input type=text name=user><input type=submit value=x>)~"
         R"~(<input type=password name=pass>)~",
         {"login.php"}},
        {R"~( action=login.php><input type=hidden name=h value="v?qxpost.1"><input type=text name=u>)~"
         R"~(<input type=password name=p>)~",
         {"login.php", "login.php?qxlogin.h=v%3Fqxpost%2E1&u=" + kUser + "&p=" + kPass, "login.php"}},
        {R"~( action=s.php><input type=text name=user><input type=password name=p1><input type=password name=p2>)~",
         {"s.php", "s.php?qxlogin.user=" + kUser + "&p1=" + kPass + "&p2=",
          "s.php?qxlogin.user=&p1=" + kUser + "&p2=" + kPass, "s.php"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Form(c.form), c.links) << c.form;
}

TEST_F(FormLinksTest, LoginOnlyForTheStartHosts) {
    const char* form = R"~( method=post action="http://other/login.php"><input type=text name=u>)~"
                       R"~(<input type=password name=p>)~";
    EXPECT_EQ(Form(form), (Links{"http://other/login.php"}));
    // A relative action on a page of another host.
    page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://evil/x.htm");
    EXPECT_EQ(Form(R"~( action=l.php><input type=text name=u><input type=password name=p>)~"),
              (Links{"l.php", "l.php"}));
    // Scheme, host and port make the start host: another case and the
    // scheme's own port are the same host; another port or scheme is not.
    const char* relative = R"~( action=l.php><input type=text name=u><input type=password name=p>)~";
    // Three links are the action, the login link and the action again; two mean that the login
    // link was left out.
    for (const char* url : {"http://H:80/y.htm", "http://h:8080/y.htm", "https://h/y.htm"}) {
        page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
        EXPECT_EQ(Form(relative).size(), std::string(url) == "http://H:80/y.htm" ? 3u : 2u) << url;
    }
}

TEST_F(FormLinksTest, HandBackDropsLoginLinksOfOtherHosts) {
    std::string base = "http://h/d/";
    Links links{"http://other/l.php?qxlogin.u=ann&p=x", "l.php?qxlogin.u=ann&p=x"};
    parser.AddFoundLinks(links, base, QX_TAG_FORM, page, &doc, false, nullptr);
    EXPECT_EQ(doc.FindNodeByUrl("http://other/l.php?qxlogin.u=ann&p=x", true, true, false), nullptr);
    EXPECT_NE(doc.FindNodeByUrl("http://h/d/l.php?qxlogin.u=ann&p=x", true, true, false), nullptr);
}

TEST_F(FormLinksTest, FormsOptionsOff) {
    doc.GetSettings().forms = 0;
    doc.GetSettings().loginForms = 0;
    EXPECT_EQ(Form(R"~( action=s.php><select name=c><option value=a></select><input type=password name=p>)~"),
              (Links{"s.php", "s.php"}));
}

// The characters & = % ? # pass through unchanged, a lone line feed becomes %0D%0A, and a blank
// becomes a plus sign.
TEST(FormEncoding, EncodesFieldData) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b+c", "a+b%2Bc"}, {"x.htm", "x%2Ehtm"}, {"a&b=c%d?e#f", "a&b=c%d?e#f"},
        {"$-_!*'(),/:", "%24%2D%5F%21%2A%27%28%29%2C%2F%3A"}, {"l1\nl2", "l1%0D%0Al2"}, {"", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(EncodeFormValue(s), c.out) << c.in;
    }
    // Login values also escape & = and %, which form values keep, and non-ASCII text is escaped
    // byte by byte.
    EXPECT_EQ(EncodeLoginValue("a b&c=%d\xc3\xa9"), "a+b%26c%3D%25d%C3%A9");
}

TEST(FormEncoding, FormValueSpans) {
    struct Case {
        const char* text;
        bool ok;
        const char* value;
    } cases[] = {
        {"  \"a b\" x", true, "a b"}, {"'q'", true, "q"}, {"&QUOT;v&quot;", true, "v"},
        {"plain>rest", true, "plain"}, {"val\" x", true, "val"}, {"\"open", false, ""}, {"   ", false, ""},
    };
    for (const auto& c : cases) {
        const std::string_view t(c.text);
        size_t cur = 0, end = 0;
        ASSERT_EQ(GetFormValueSpan(t, cur, end), c.ok) << c.text;
        if (c.ok) {
            // The span is half open, from cur up to but not including end, with the quotes left
            // out.
            EXPECT_EQ(t.substr(cur, end - cur), c.value) << c.text;
        }
    }
}

// Uses the fixture because the one-argument call has to get the password from the open project;
// user=ann and h=1 stay readable.
TEST_F(FormLinksTest, PasswordsAreMaskedForDisplay) {
    const std::string url = "http://h/l.php?qxlogin.user=ann&pass=" + kPass + "&h=1";
    EXPECT_EQ(MaskLoginPassword(url), "http://h/l.php?qxlogin.user=ann&pass=*****&h=1");
    EXPECT_EQ(MaskLoginPassword("http://h/a.php?qxpost.c=1"), "http://h/a.php?qxpost.c=1");
    EXPECT_EQ(MaskLoginPassword("http://h/l.php?qxlogin.u=a&p=secret", "secret"),
              "http://h/l.php?qxlogin.u=a&p=*****");
}

// The password runs to the last @ before the path, so b@c is masked as one. An @ in the query is
// no login, and an empty password stays empty.
TEST(FormEncodingNoProject, PasswordsInAddressesAreMasked) {
    struct Case { const char* text; const char* masked; };
    const Case cases[] = {
        {"http://jo:pw@h/x", "http://jo:*****@h/x"},
        {"Error 404: http://jo:pw@h:81/x and ftp://a:b@c", "Error 404: http://jo:*****@h:81/x and ftp://a:*****@c"},
        {"http://a:b@c@d/", "http://a:*****@d/"},
        {"http://jo@h/x", "http://jo@h/x"},
        {"http://h/x?u=a:b@c", "http://h/x?u=a:b@c"},
        {"http://jo:@h/", "http://jo:@h/"},
        {"://", "://"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskUrlUserPasswords(c.text), c.masked) << c.text;
        EXPECT_EQ(MaskLoginPasswordsInText(c.text, "pw"), c.masked) << c.text;
    }
    EXPECT_EQ(MaskLoginPassword("http://jo:pw@h/l.php?qxlogin.u=a&p=pw", "pw"), "http://jo:*****@h/l.php?qxlogin.u=a&p=*****");
}

// With no password to compare against, the user name is masked too; the empty e= is left alone.
TEST(FormEncodingNoProject, WithoutAProjectEveryLoginValueIsMasked) {
    EXPECT_EQ(MaskLoginPassword("http://h/l.php?qxlogin.u=a&p=secret&e="), "http://h/l.php?qxlogin.u=*****&p=*****&e=");
}

} // namespace
