// The Browser tab's view on the real engine, off screen: nodes of a
// project shown from their saved files or as offline error pages, pop-up
// windows, printing to PDF.
#include "browser/CBrowserView.h"
#include "webengine/QXViewPage.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/AppServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <functional>

using qxtest::ReadFile;
using qxtest::WriteFile;

namespace {

// Serves events until done() holds (at most 60 s).
bool WaitUntil(const std::function<bool()>& done)
{
    // The engine answers through events, so a plain sleep would never see a result; a nested loop
    // keeps them running while done() is asked every 10 ms.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // Passing the loop as context drops this timer's call once the loop is gone, so a wait that
    // ends early leaves no late quit behind.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    poll.start(10);
    // The condition may hold already; then the loop is not entered at all.
    if (!done())
        loop.exec();
    // Asked once more to tell success from a timeout. As done() runs many times, it has to bear
    // repeated calls.
    return done();
}

// Gives each test its own project, view and folders. Pages finish loading asynchronously, so tests
// start a load and then wait on the counter that the LoadFinished handler raises.
class BrowserViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project's folder is the copy; saved files of nodes are expected below it, and
        // anything in the second folder counts as outside.
        doc.SetCurrentFolder(copy.str());
        ASSERT_TRUE(doc.EnsureRootNode());
        connect = QObject::connect(&view, &CBrowserView::LoadFinished, [this](bool ok) {
            // Counts finished loads whether they succeeded or not, so a wait also ends for a page
            // that was refused.
            ++loads;
            lastOk = ok;
        });
    }
    // The handler writes to members of this fixture that are destroyed before the view; cutting
    // the connection here keeps a late signal from reaching them.
    void TearDown() override { QObject::disconnect(connect); }

    CQXDocNode* AddNode(const std::string& url, int status, int reason, const std::string& local)
    {
        // The node is attached below the root first and then given the state that a finished
        // download run would have left in it.
        CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
        n->SetStatus(status);
        n->SetReason(reason);
        n->SetLocalPath(local);
        return n;
    }
    // Shows the node and waits for its page; the page's HTML.
    std::string Show(CQXDocNode* node)
    {
        // Taken before the call, so a load that finishes at once is not missed by the wait.
        const int before = loads;
        EXPECT_TRUE(view.ShowNode(&doc, node->GetId()));
        EXPECT_TRUE(WaitUntil([&] { return loads > before; }));
        return Html();
    }
    std::string Html()
    {
        std::string html;
        bool done = false;
        // toHtml returns at once and delivers the text later to the callback. The callback writes
        // to locals by reference, so this method has to wait for it before it returns.
        qobject_cast<QWebEngineView*>(view.WebView())->page()->toHtml([&](const QString& h) {
            html = h.toStdString();
            done = true;
        });
        WaitUntil([&] { return done; });
        return html;
    }

    // Members are destroyed in reverse order: the view goes before the document it shows, and both
    // before the folders with their files.
    qxtest::TempDir copy, outside;
    CQXDoc doc;
    CBrowserView view;
    QMetaObject::Connection connect;
    int loads = 0;
    bool lastOk = false;
};

TEST_F(BrowserViewTest, ANodeShowsItsSavedFileOrWhyItHasNone)
{
    WriteFile(copy.str() + "/site/index.html", "<html><body><p id=saved>Saved copy</p></body></html>");
    CQXDocNode* saved = AddNode("http://site.example/index.html", QX_STATUS_DOWNLOADED, 0,
                                copy.str() + "/site/index.html");
    EXPECT_NE(Show(saved).find("Saved copy"), std::string::npos);
    EXPECT_TRUE(view.CurrentUrl().isLocalFile());
    EXPECT_EQ(view.AddressText().toStdString(), "file://" + copy.str() + "/site/index.html");

    // Reason 4 of a filtered node means too large, which selects texts 65311 and 65324. The
    // address has angle brackets in it to test the escaping further down.
    CQXDocNode* filtered = AddNode("http://site.example/big.zip?a=<b>", QX_STATUS_FILTERED, 4, "");
    std::string html = Show(filtered);
    EXPECT_NE(html.find(LoadUiString(65311)), std::string::npos) << html;
    EXPECT_NE(html.find(LoadUiString(65324).substr(4, 20)), std::string::npos) << html;
    // The address is text of the page, never markup.
    EXPECT_NE(html.find("\">http://site.example/big.zip?a=&lt;b&gt;</a>"), std::string::npos) << html;
    // An error page is internal, so the address shown is empty and not the internal one.
    EXPECT_EQ(view.AddressText(), QString());

    CQXDocNode* failed = AddNode("http://site.example/gone.html", QX_STATUS_ERROR, 404, "");
    html = Show(failed);
    EXPECT_NE(html.find(LoadUiString(65307)), std::string::npos) << html;
    EXPECT_NE(html.find("error 404"), std::string::npos) << html;

    // A saved file whose copy went missing, and a path outside the project's
    // folder, are not opened.
    CQXDocNode* missing = AddNode("http://site.example/lost.html", QX_STATUS_DOWNLOADED, 0,
                                  copy.str() + "/site/lost.html");
    // The node still says downloaded, so the page gives the reason text of that state, 65306, once
    // the file proves to be missing.
    EXPECT_NE(Show(missing).find(LoadUiString(65306)), std::string::npos);
    WriteFile(outside.str() + "/secret.html", "<html><body>secret</body></html>");
    // This file exists and can be read; only its place outside the project's folder keeps it from
    // being shown.
    CQXDocNode* escaped = AddNode("http://site.example/s.html", QX_STATUS_DOWNLOADED, 0,
                                  outside.str() + "/secret.html");
    html = Show(escaped);
    EXPECT_EQ(html.find("secret</body>"), std::string::npos) << html;
    EXPECT_NE(html.find(LoadUiString(65306)), std::string::npos);

    // An internal error address shows the page of the node it names.
    const int before = loads;
    // The page is found by address this time: it is the one of the failed node added above, so its
    // error number must appear again.
    ASSERT_TRUE(view.ShowErrorPage(&doc, QStringLiteral("http://site.example/gone.html")));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    EXPECT_NE(Html().find("error 404"), std::string::npos);

    // An unknown node id and a null document are both refused by the return value, with no load to
    // wait for.
    EXPECT_FALSE(view.ShowNode(&doc, 987654321));
    EXPECT_FALSE(view.ShowNode(nullptr, saved->GetId()));
}

TEST_F(BrowserViewTest, HistoryZoomAndLocalFilesOutsideTheCopy)
{
    WriteFile(copy.str() + "/a.html", "<html><body>A <a id=l href=\"b.html\">b</a></body></html>");
    WriteFile(copy.str() + "/b.html", "<html><body>B</body></html>");
    // No node is shown here, so the root for local files has to be set by hand before the first
    // address.
    view.SetLocalRoot(QString::fromStdString(copy.str()));
    ASSERT_TRUE(view.NavigateText(QString::fromStdString(copy.str() + "/a.html")));
    ASSERT_TRUE(WaitUntil([&] { return loads == 1; }));
    ASSERT_TRUE(view.NavigateText(QString::fromStdString(copy.str() + "/b.html")));
    ASSERT_TRUE(WaitUntil([&] { return loads == 2; }));
    EXPECT_TRUE(view.CanGoBack());
    // Going back loads the page again and raises the counter like any other load.
    view.GoBack();
    ASSERT_TRUE(WaitUntil([&] { return loads == 3; }));
    EXPECT_NE(Html().find("A <a"), std::string::npos);
    EXPECT_TRUE(view.CanGoForward());
    // Two addresses were typed; going back to the first adds no further entry.
    EXPECT_EQ(view.AddressBox()->count(), 2);

    view.ZoomIn();
    view.ZoomIn();
    // Each step adds 0.1. The sum 1.1 + 0.1 is not exactly 1.2 in binary, which EXPECT_DOUBLE_EQ
    // tolerates.
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.2);
    view.ZoomReset();
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);

    WriteFile(outside.str() + "/x.html", "<html><body>outside</body></html>");
    // The address itself is accepted and a load does finish; that the file lies outside the root
    // shows only in the content, which must not appear.
    ASSERT_TRUE(view.NavigateText(QString::fromStdString(outside.str() + "/x.html")));
    ASSERT_TRUE(WaitUntil([&] { return loads == 4; }));
    EXPECT_EQ(Html().find("outside"), std::string::npos);
}

TEST_F(BrowserViewTest, PopupsOpenInTheViewOrNotAtAll)
{
    WriteFile(copy.str() + "/target.html", "<html><body>popped</body></html>");
    // The window is opened by the page while it loads, without a click.
    WriteFile(copy.str() + "/opener.html",
              "<html><body onload=\"window.open('target.html')\">opener</body></html>");
    view.SetLocalRoot(QString::fromStdString(copy.str()));
    view.WebView();  // none before the first page
    ASSERT_TRUE(view.NavigateText(QString::fromStdString(copy.str() + "/opener.html")));
    ASSERT_TRUE(WaitUntil([&] { return view.PopupCount() == 1 && view.CurrentUrl().fileName() == "target.html"; }));
    // The address can change before the new content is there, so the HTML is asked for repeatedly
    // until it fits.
    ASSERT_TRUE(WaitUntil([&] { return Html().find("popped") != std::string::npos; }));
    EXPECT_EQ(view.PopupCount(), 1);

    // With mode 0 a pop-up is still counted, here as the second, but it is not opened: the view
    // stays on opener.html.
    view.SetPopupMode(0);
    ASSERT_TRUE(view.NavigateText(QString::fromStdString(copy.str() + "/opener.html")));
    ASSERT_TRUE(WaitUntil([&] { return view.PopupCount() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return Html().find("opener") != std::string::npos; }));
    EXPECT_EQ(view.CurrentUrl().fileName(), QStringLiteral("opener.html"));
}

TEST_F(BrowserViewTest, PrintsTheShownPageToPdf)
{
    WriteFile(copy.str() + "/p.html", "<html><body><h1>Print me</h1></body></html>");
    view.SetLocalRoot(QString::fromStdString(copy.str()));
    ASSERT_TRUE(view.NavigateText(QString::fromStdString(copy.str() + "/p.html")));
    ASSERT_TRUE(WaitUntil([&] { return loads == 1; }));
    // Three values: -1 while printing runs, then 1 or 0 from the callback, so a failure ends the
    // wait as well.
    int result = -1;
    const std::string pdf = copy.str() + "/p.pdf";
    view.PrintToPdf(QString::fromStdString(pdf), [&](bool ok) { result = ok ? 1 : 0; });
    ASSERT_TRUE(WaitUntil([&] { return result != -1; }));
    EXPECT_EQ(result, 1);
    // rfind from position 0 finds only a match at the very start, where a PDF file has its
    // signature.
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);
}

} // namespace
