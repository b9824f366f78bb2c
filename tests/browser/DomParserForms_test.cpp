// The document-model parser's login forms and scripted links against the
// scripted server on 127.0.0.1, walked in the real browser engine off
// screen; and the search for a scripted link's frame target.
#include "webengine/QXDomParseHost.h"
#include "webengine/QXXparser.h"
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using qxtest::ReadFile;
using qxtest::WriteFile;

namespace {

// Runs pages through the parser host and judges it by what it leaves behind: the requests the
// local server logged, the child nodes added below the page, and the saved file as rewritten. The
// fixture makes the server the project's start address and stores a login; each test sets its
// options and then calls Serve, which writes the HTML to disk and parses it with a new host. The
// first test needs none of this and calls the static text searches directly.
TEST(DomScriptTarget, AFunctionThatSetsParentLocationGivesTheParentFrame)
{
    const std::vector<std::string> scripts = {
        "var x = 1;\nfunction other() { parent.location = 'a'; }",
        "function  go (u) {\n  if (u) { parent.location.href = u; }\n}\nfunction stay(u) { location.href = u; }",
        "FUNCTION Upper(u) { parent.location = u; }"};
    struct Case {
        const char* script;
        const char* target;
    } const cases[] = {
        {"go('a.html')", "_parent"},
        {"void(0); go('a.html')", ""},           // the first call names the function
        {"stay('a.html')", ""},                  // its body sets the own location only
        {"Upper('a.html')", "_parent"},          // "function" in any case
        {"missing('a.html')", ""},
        {"go", ""},                              // no call at all
        {"x = 1;\ngo('a.html')", "_parent"},     // the name starts after a line break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(QXXparser::FindScriptTarget(c.script, scripts), c.target);
    }
    // Braces are counted: the inner pair of the if does not end the body, the brace before d()
    // does.
    EXPECT_EQ(QXXparser::FindFunctionBody("function walk(a) { if (a) { b(); } c(); } d();", "walk"),
              " if (a) { b(); } c(); ");
    // A body that is never closed gives an empty string and not the rest of the text.
    EXPECT_EQ(QXXparser::FindFunctionBody("function walk(a) { open", "walk"), "");
    // Only the name's first occurrence counts.
    EXPECT_EQ(QXXparser::FindFunctionBody("var walk = 1; function walk() { x(); }", "walk"), "");
    // The position is that of the bracket; the name is read backwards from there and ends at the
    // tab, so "b" is not part of it.
    EXPECT_EQ(QXXparser::GetCallName("a b\tcall(", 8), "call");
}

class DomParserForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        pageUrl = Url("/login.html");
        doc.SetCurrentFolder(copy.str());
        // The start address also sets the origin to which the stored login may be sent.
        doc.GetSettings().startUrls[0] = pageUrl;
        doc.GetSettings().startUrlCount = 1;
        doc.GetSettings().userId = "alice";
        doc.GetSettings().password = "s3cret";
        ASSERT_TRUE(doc.EnsureRootNode());
        page = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, pageUrl);
        ASSERT_NE(page, nullptr);
        page->level = 1;
        page->typeGroup = 1;
        saved = copy.str() + "/login.html";
    }
    // Uses the name localhost and not the number, so that a test can reach the same server under
    // another host name.
    std::string Url(const std::string& path) { return "http://localhost:" + std::to_string(server.port()) + path; }
    int Serve(const std::string& html)
    {
        // The parser works on the saved file, so the HTML has to be on disk before the host
        // starts; a second call replaces the page.
        WriteFile(saved, html);
        QXDomParseHost host;
        return host.Serve({pageUrl, saved, Url("/"), page, &doc});
    }
    std::set<std::string> ChildUrls()
    {
        // A set ignores the order of the children, and a child added twice would not be noticed.
        std::set<std::string> urls;
        for (CQXDocNode* c = page->firstChild; c; c = c->next)
            urls.insert(c->GetUrl());
        return urls;
    }
    // The request lines and bodies the server saw, in order.
    static std::vector<std::string> Requests(const std::string& log)
    {
        std::vector<std::string> out;
        std::istringstream in(log);
        // getline splits at the line feed only, so the carriage return that ends HTTP lines is
        // taken off by hand.
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Cuts off the protocol version: "GET /final.html HTTP/1.1" becomes "GET /final.html".
            // A BODY line has none; rfind then gives npos and substr keeps the whole line.
            if (line.rfind("GET ", 0) == 0 || line.rfind("POST ", 0) == 0 || line.rfind("BODY:", 0) == 0)
                out.push_back(line.substr(0, line.rfind(" HTTP/")));
        }
        return out;
    }
    static std::string LoginPage(const std::string& action)
    {
        // The submit button has no name, so a browser does not send it; the body holds only the
        // user and pass fields.
        return "<html><body><form action=\"" + action +
               "\" method=\"post\">\n<input type=\"text\" name=\"user\">"
               "<input type=\"password\" name=\"pass\"><input type=\"submit\" value=\"Go\"></form></body></html>";
    }

    qxtest::ScriptServer server;
    qxtest::TempDir copy;
    std::string pageUrl, saved;
    CQXDoc doc;
    CQXDocNode* page = nullptr;
};

TEST_F(DomParserForms, ALoginFormIsPostedOnceAndThePageReachedIsHandedBack)
{
    doc.GetSettings().loginForms = 1;
    ASSERT_EQ(Serve(LoginPage("/to?where=/welcome.html")), 1);
    // The whole list is compared, so a second POST would fail the test. The last line is the
    // redirect being followed after the login.
    EXPECT_EQ(Requests(server.RequestLog()),
              (std::vector<std::string>{"POST /to?where=/welcome.html", "BODY:user=alice&pass=s3cret",
                                        "GET /welcome.html"}));
    // Both the form's own address and the page reached through it become children.
    EXPECT_EQ(ChildUrls(), (std::set<std::string>{Url("/to?where=/welcome.html"), Url("/welcome.html")}));
}

TEST_F(DomParserForms, TheLoginIsNotSentOutsideTheStartAddressesOrigins)
{
    qxtest::ScriptServer other;
    ASSERT_TRUE(other.ok());
    const std::string otherPort = "http://localhost:" + std::to_string(other.port()) + "/to?where=/welcome.html";
    // Same server and same port, only the host is written differently: origins are compared by
    // name, not by the machine behind them.
    const std::string otherHost = "http://127.0.0.1:" + std::to_string(server.port()) + "/to?where=/welcome.html";
    struct Case {
        const char* name;
        std::string action;
        int loginForms;
    } const cases[] = {{"another port", otherPort, 1},
                       {"another host name", otherHost, 1},
                       {"login forms off", "/to?where=/welcome.html", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.GetSettings().loginForms = c.loginForms;
        ASSERT_EQ(Serve(LoginPage(c.action)), 1);
        // Both logs are checked in each round, since a wrongly sent login could land on either
        // server.
        EXPECT_EQ(Requests(server.RequestLog()), std::vector<std::string>{});
        EXPECT_EQ(Requests(other.RequestLog()), std::vector<std::string>{});
    }
}

TEST_F(DomParserForms, AScriptedLinkIsResolvedAndWrittenBackWithItsFrameTarget)
{
    doc.GetSettings().analyseScripts = 1;
    doc.GetSettings().convertWhileDownloading = 1;
    page->SetLocalPath(saved);
    ASSERT_EQ(Serve("<html><head><script>function jump(u) { parent.location.href = u; }</script></head><body>"
                    "<a href=\"javascript:jump('/to?where=/final.html')\">x</a></body></html>"),
              1);
    // The resolver followed the address to its end; the page itself was
    // not fetched.
    EXPECT_EQ(Requests(server.RequestLog()),
              (std::vector<std::string>{"GET /to?where=/final.html", "GET /final.html"}));
    // Only the end of the redirect becomes a child; the address written in the script does not.
    EXPECT_EQ(ChildUrls(), std::set<std::string>{Url("/final.html")});
    const std::string html = ReadFile(saved);
    // The script call is replaced by a relative link to the saved name, and _parent comes from
    // jump setting parent.location.
    EXPECT_NE(html.find("<a href=\"final.html\" target=\"_parent\">"), std::string::npos) << html;
}

} // namespace
