// A saved copy browsed in the Browser view the way the program opens it (a
// node of the project): the page's style sheet, background image, web font,
// image, script and frame load from the copy folder, a link opens the next
// saved page, and nothing outside the copy folder loads.
#include "browser/CBrowserView.h"
#include "browser/QXBrowserAddress.h"
#include "engine/CQXInet.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <functional>

using qxtest::ReadFile;
using qxtest::WriteFile;

namespace {

// The condition is tested once before the loop, so one that already holds costs no waiting, and
// once more at the end, so a time-out gives false unless it became true at the last moment. The
// condition may itself run an event loop, as the ones built on Eval do.
bool WaitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the context object of this shot, so Qt drops it if the loop has been destroyed
    // before the time is up.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

// The callers give each picture its own size, so the width a page reports tells which file was
// loaded. A failed ASSERT in here returns from this helper only and does not stop the caller.
void WritePng(const std::string& path, int w, int h)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "PNG"));
}

// The document's folder is the whole copy directory, while the site lies one level down in root.
// This gives three places to test: inside the site, beside it but still in the copy, and in the
// unrelated outside folder. The view is declared after the document and is therefore destroyed
// before it.
class SavedCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = copy.str() + "/site";
        doc.SetCurrentFolder(copy.str());
        ASSERT_TRUE(doc.EnsureRootNode());
        // Counts finished loads whether they succeeded or not, so a navigation that ends in an
        // error page is counted too.
        QObject::connect(&view, &CBrowserView::LoadFinished, [this](bool) { ++loads; });
    }

    void WriteCopy()
    {
        const std::string font = qxtest::SomeTrueTypeFont();
        ASSERT_FALSE(font.empty());
        // The font's real bytes are needed, since the test later waits for the engine to report
        // the face as loaded.
        WriteFile(root + "/fonts/face.ttf", ReadFile(font));
        WritePng(root + "/img/bg.png", 4, 4);
        WritePng(root + "/img/pic.png", 37, 23);
        WritePng(outside.str() + "/secret.png", 11, 13);
        WriteFile(outside.str() + "/evil.js", "window.evil = 1;");
        // Lies next to the site folder but inside the copy, so unlike evil.js it is expected to
        // load.
        WriteFile(copy.str() + "/beside.js", "window.beside = 1;");
        WriteFile(root + "/css/style.css",
                  "@font-face { font-family: QxFace; src: url(../fonts/face.ttf); }\n"
                  "body { background: url(../img/bg.png); }\n"
                  "#styled { color: rgb(1, 2, 3); font-family: QxFace; }\n");
        WriteFile(root + "/js/app.js", "window.scriptRan = 1;");
        WriteFile(root + "/frame.html",
                  "<html><body>frame<script>parent.postMessage('frame-up', '*');</script></body></html>");
        WriteFile(root + "/index.html",
                  "<html><head><link rel=stylesheet href=\"css/style.css\">"
                  "<script src=\"js/app.js\"></script>"
                  "<script src=\"../beside.js\"></script>"
                  "<script src=\"../../" + outside.path().filename().string() + "/evil.js\"></script>"
                  "<script src=\"file://" + outside.str() + "/evil.js\"></script>"
                  "<script>addEventListener('message', e => { window.frameMsg = e.data; });</script>"
                  "</head><body><p id=styled>Styled text</p>"
                  "<img id=pic src=\"img/pic.png\">"
                  "<img id=up src=\"../../" + outside.path().filename().string() + "/secret.png\">"
                  "<img id=abs src=\"file://" + outside.str() + "/secret.png\">"
                  "<iframe id=fr src=\"frame.html\"></iframe>"
                  "<a id=next href=\"page2.html\">next</a></body></html>");
        WriteFile(root + "/page2.html",
                  "<html><body><p id=second>Second page</p><img id=pic2 src=\"img/pic.png\"></body></html>");
    }

    CQXDocNode* AddPage(const std::string& url, const std::string& local)
    {
        CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
        n->SetStatus(QX_STATUS_DOWNLOADED);
        n->SetLocalPath(local);
        return n;
    }

    // runJavaScript answers later through a callback, so this spins an event loop until the value
    // is in. A value that is undefined in the page comes back as 0 from toInt and as empty text
    // from toString.
    QVariant Eval(const QString& script)
    {
        QVariant result;
        bool done = false;
        qobject_cast<QWebEngineView*>(view.WebView())->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done; }));
        return result;
    }

    void ShowAndWait(CQXDocNode* node)
    {
        // The count is taken before the navigation starts and then compared, so the helper works
        // for the second and later pages of a test as well.
        const int before = loads;
        ASSERT_TRUE(view.ShowNode(&doc, node->GetId()));
        ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    }

    qxtest::TempDir copy, outside;
    std::string root;
    CQXDoc doc;
    CBrowserView view;
    int loads = 0;
};

TEST_F(SavedCopyTest, APageOfTheCopyLoadsEverythingItUsesFromTheCopyOnly)
{
    WriteCopy();
    ShowAndWait(AddPage("http://site.example/", root + "/index.html"));

    // This colour is set in css/style.css only, so reading it back proves that the style sheet was
    // applied.
    EXPECT_EQ(Eval("getComputedStyle(document.getElementById('styled')).color").toString(),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(Eval("window.scriptRan").toInt(), 1);
    EXPECT_EQ(Eval("document.getElementById('pic').naturalWidth").toInt(), 37);
    EXPECT_EQ(Eval("document.getElementById('pic').naturalHeight").toInt(), 23);
    // The frame posts its message when its own script runs, which may be after the outer page is
    // done, hence the wait. The empty text stands in until then.
    EXPECT_TRUE(WaitUntil([&] { return Eval("window.frameMsg || ''").toString() == QLatin1String("frame-up"); }));
    // The web font and the style sheet's background image.
    Eval("document.fonts.load('12px QxFace');"
         "window.bgSize = -1;"
         "{ const u = getComputedStyle(document.body).backgroundImage.slice(5, -2);"
         "  const i = new Image(); i.onload = () => window.bgSize = i.naturalWidth;"
         "  i.onerror = () => window.bgSize = 0; i.src = u; }");
    // The load is asked for explicitly above. One face named QxFace is declared, so exactly one
    // must reach the loaded state.
    EXPECT_TRUE(WaitUntil([&] {
        return Eval("[...document.fonts].filter(f => f.family == 'QxFace' && f.status == 'loaded').length")
                   .toInt() == 1;
    }));
    // bgSize is -1 while pending, 0 on error and the picture's width on success. The address is
    // taken from the computed style, where slice(5, -2) strips the leading url(" and the closing
    // ") around it.
    EXPECT_TRUE(WaitUntil([&] { return Eval("window.bgSize").toInt() >= 0; }));
    EXPECT_EQ(Eval("window.bgSize").toInt(), 4);
    // Files of the copy folder load; nothing outside it does, by a relative
    // or an absolute address.
    EXPECT_EQ(Eval("window.beside").toInt(), 1);
    // The page asks for evil.js by two routes, and either one succeeding would define this
    // variable.
    EXPECT_EQ(Eval("typeof window.evil").toString(), QStringLiteral("undefined"));
    // An image that failed to load reports width 0, whereas secret.png would report 11.
    EXPECT_EQ(Eval("document.getElementById('up').naturalWidth").toInt(), 0);
    EXPECT_EQ(Eval("document.getElementById('abs').naturalWidth").toInt(), 0);

    // A link of the copy opens the next saved page, with its image.
    const int before = loads;
    Eval("document.getElementById('next').click()");
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    EXPECT_EQ(view.CurrentUrl().toLocalFile().toStdString(), root + "/page2.html");
    EXPECT_EQ(Eval("document.getElementById('second').textContent").toString(), QStringLiteral("Second page"));
    EXPECT_EQ(Eval("document.getElementById('pic2').naturalWidth").toInt(), 37);
}

TEST_F(SavedCopyTest, PagesOfTheCopyCannotOpenOrReadFilesOutsideIt)
{
    WriteFile(outside.str() + "/secret.txt", "top secret");
    WriteFile(outside.str() + "/secret.html", "<html><body id=s>secret page</body></html>");
    const std::string rel = "../../" + outside.path().filename().string();
    // The script's result moves from 'pending' to either the text of the file or 'refused', so a
    // read that worked can't be mistaken for one that is still under way.
    WriteFile(root + "/nosy.html",
              "<html><body><a id=up href=\"" + rel + "/secret.html\">up</a>"
              "<a id=abs href=\"file://" + outside.str() + "/secret.html\">abs</a>"
              "<iframe id=fr src=\"file://" + outside.str() + "/secret.html\"></iframe>"
              "<script>window.read = 'pending';"
              "fetch('" + rel + "/secret.txt').then(r => r.text()).then(t => window.read = t,"
              " () => window.read = 'refused');</script></body></html>");
    ShowAndWait(AddPage("http://site.example/nosy.html", root + "/nosy.html"));
    ASSERT_TRUE(WaitUntil([&] { return Eval("window.read").toString() != QLatin1String("pending"); }));
    EXPECT_EQ(Eval("window.read").toString(), QStringLiteral("refused"));

    for (const char* link : {"up", "abs"}) {
        // The wait below needs a finished load after the click, even if the navigation was
        // refused, and relies on the view reporting one.
        const int before = loads;
        Eval(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link)));
        ASSERT_TRUE(WaitUntil([&] { return loads > before; })) << link;
        // The secret page never shows; the view may stay or show an error.
        EXPECT_NE(Eval("document.body ? document.body.textContent : ''").toString(), QStringLiteral("secret page"))
            << link;
        // Goes back to the nosy page, the single child of the root in this test, because the next
        // link to click is on that page.
        ShowAndWait(doc.FindNodeById(doc.GetTree()->GetRoot()->firstChild->GetId()));
    }
}

TEST_F(SavedCopyTest, WorkingOfflineKeepsPagesOfTheCopyOffTheNetwork)
{
    WriteFile(root + "/live.html",
              "<html><body><a id=web href=\"http://127.0.0.1:9/x.html\">web</a></body></html>");
    // The switch is static and outlives this test. The outcome is therefore kept in a variable and
    // the switch is put back before the expectations are checked.
    CQXInet::SetWorkOffline(true);
    ShowAndWait(AddPage("http://site.example/live.html", root + "/live.html"));
    Eval("document.getElementById('web').click()");
    // The address is not fetched: its offline error page shows instead.
    const bool shown = WaitUntil([&] {
        // The saved page shows only the word "web", so finding the address in the visible text
        // means that another page has taken its place.
        return Eval("document.body ? document.body.textContent : ''").toString().contains(
            QStringLiteral("127.0.0.1:9/x.html"));
    });
    CQXInet::SetWorkOffline(false);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QXBrowserAddress::IsErrorAddress(view.CurrentUrl())) << view.CurrentUrl().toString().toStdString();
}

} // namespace
