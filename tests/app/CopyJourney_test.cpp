// A user's first copy, end to end in the real window off screen: the
// new-project wizard, a download from nginx stopped halfway and continued,
// the copy browsed in the Browser tab with the server gone, an update run
// after a page changed (no request for a local name, the tree and its
// errors kept), and the run's report opened from its command; and a site
// on an FTP server copied and browsed the same way.
#include "app/AppTestSupport.h"
#include "app/AppWindow.h"
#include "app/CQXTabbedView.h"
#include "ui/QXCommandIds.h"
#include "browser/CBrowserView.h"
#include "dialogs/CQXPrjWiz.h"
#include "dialogs/CQXProjectDlg.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/Servers.h"
#include "support/TestSupport.h"
#include "support/TreeCounts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WaitUntil;
using qxtest::WhenModal;
using qxtest::WriteFile;

namespace {

// Finds a control by its object name, for instance "ctl_1137" for id 1137. The result is null when
// the page is null, the name is unknown or the widget has another class. Callers use it unchecked,
// so id and class must both fit.
template <class W>
W* Ctl(QWidget* page, int id)
{
    return page ? page->findChild<W*>(QStringLiteral("ctl_%1").arg(id)) : nullptr;
}

// The search goes on one character after each hit, so overlapping matches count too: "aaa" holds
// "aa" twice.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// A start page with its style sheet (a background picture and a web font
// by url()), a picture, a script, a frame, four pages it links, a missing
// page, a redirect, and a large file served slowly, so that a run can be
// stopped while it lasts.
void WriteSite(const std::string& root)
{
    std::string links;
    // The ids l1 to l4 on the links and t in the pages are what the scripts use later to click a
    // link and to read which page opened.
    for (int i = 1; i <= 4; ++i) {
        links += "<a id=l" + std::to_string(i) + " href=\"p" + std::to_string(i) + ".html\">page " +
                 std::to_string(i) + "</a> ";
        WriteFile(root + "/p" + std::to_string(i) + ".html",
                  "<html><body><p id=t>Page " + std::to_string(i) + "</p></body></html>");
    }
    // The links are relative, so the site works on whatever port the server gets. The style sheet
    // is linked with a query: the file is css/style.css, but the request and the node's address
    // keep "?ver=6.4".
    WriteFile(root + "/index.html",
              "<!DOCTYPE html><html><head><link rel=stylesheet href=\"css/style.css?ver=6.4\">"
              "<script src=\"js/run.js\"></script>"
              "</head><body><h1 id=h>Start</h1><p id=s>no script</p><img id=pic src=\"pic.png\">" + links +
              "<a href=\"missing.html\">gone</a> <a href=\"old.html\">moved</a> "
              "<iframe id=fr src=\"frame.html\"></iframe><a href=\"slow/big.html\">big</a></body></html>");
    // Addresses inside a style sheet are relative to the sheet and not to the page, hence the
    // "../". The font and the background can be found only by reading this file.
    WriteFile(root + "/css/style.css",
              "@font-face { font-family: QxFont; src: url(\"../fonts/face.ttf\") format(\"truetype\"); }\n"
              "h1 { color: rgb(1, 2, 3); font-family: QxFont; }\n"
              "body { background-image: url(../img/bg.png); }\n");
    const std::string font = qxtest::SomeTrueTypeFont();
    // This assertion only leaves WriteSite. The caller wraps the call in ASSERT_NO_FATAL_FAILURE
    // so that the test stops as well.
    ASSERT_FALSE(font.empty());
    WriteFile(root + "/fonts/face.ttf", ReadFile(font));
    WriteFile(root + "/js/run.js",
              "document.addEventListener('DOMContentLoaded', () => {"
              " document.getElementById('s').textContent = 'script ran'; });");
    WriteFile(root + "/frame.html", "<html><body><p id=ft>In the frame</p></body></html>");
    // An unusual size, so that finding 29 by 17 in the browser later shows that this very picture
    // was loaded.
    QImage img(29, 17, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    img.save(QString::fromStdString(root + "/pic.png"), "PNG");
    // QImage::save creates no directories, so the folder has to exist first.
    fs::create_directories(root + "/img");
    QImage bg(7, 5, QImage::Format_RGB32);
    bg.fill(Qt::darkBlue);
    bg.save(QString::fromStdString(root + "/img/bg.png"), "PNG");
    // At the limit of 20000 bytes a second set in the server's configuration, these 60000 bytes
    // take about three seconds. That is the time in which the test can stop the run.
    WriteFile(root + "/slow/big.html", "<html><body>" + std::string(60000, 'b') + "</body></html>");
}

// Drives the application as a user would. AppWindow starts it, NewProject walks the wizard and
// Press triggers commands; RunEnds waits for a download, and Eval runs scripts in the page shown
// in the Browser tab. Results are read from the document's tree, from the saved files and from the
// page itself.
class CopyJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Start(dir.str()));
        frame = window.frame;
        window.UseProjectWizard(dir.str() + "/dl");
        browser = frame->GetTabbedView()->GetBrowserView();
        // Counts each finished load, whether it succeeded or not. Tests keep the number before an
        // action and wait until it has grown.
        QObject::connect(browser, &CBrowserView::LoadFinished, [this](bool) { ++loads; });
    }
    void TearDown() override { window.Stop(); }
    CQXDoc* Doc() { return GetCurrentDoc(); }
    // True at once when no run is active. After starting one, a caller must first see that it has
    // begun, or this would return before the download does anything. The run's thread is checked
    // apart from the download state, and both must be over.
    bool RunEnds()
    {
        return WaitUntil([&] { return !Doc()->IsDownloading() && !Doc()->IsRunThreadActive(); }, 60000);
    }
    // Returns the first match in pre-order, or null. The lock ends with the call, so StatusOf and
    // SavedText take it themselves before calling and keep it while they use the node. That works
    // because the mutex is recursive.
    CQXDocNode* NodeEndingWith(const std::string& tail)
    {
        std::lock_guard<std::recursive_mutex> g(Doc()->m_treeLock);
        CQXDocNode* root = Doc()->GetTree()->GetRoot();
        for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root))
            if (n->GetUrl().ends_with(tail))
                return n;
        return nullptr;
    }
    // Gives -1 when no node has such an address.
    int StatusOf(const std::string& tail)
    {
        std::lock_guard<std::recursive_mutex> g(Doc()->m_treeLock);
        CQXDocNode* n = NodeEndingWith(tail);
        return n ? n->GetStatus() : -1;
    }
    // Gives an empty text when there is no such node or it has no local path.
    std::string SavedText(const std::string& tail)
    {
        std::lock_guard<std::recursive_mutex> g(Doc()->m_treeLock);
        CQXDocNode* n = NodeEndingWith(tail);
        return n && !n->GetLocalPath().empty() ? ReadFile(n->GetLocalPath()) : std::string();
    }
    // Counts the root as well, so an empty project with a root gives 1.
    std::size_t NodeCount()
    {
        std::lock_guard<std::recursive_mutex> g(Doc()->m_treeLock);
        std::size_t n = 0;
        CQXDocNode* root = Doc()->GetTree()->GetRoot();
        for (CQXDocNode* x = root; x; x = CQXDocTree::NextPreOrder(x, root))
            ++n;
        return n;
    }
    // As a click on the command's toolbar button or menu item: the action,
    // enabled by the frame's own update, triggered.
    void Press(int id)
    {
        frame->UpdateCommands();
        QAction* a = frame->Commands().Action(id);
        // Triggering a disabled action does nothing. Without this check the test would fail only
        // later, in some wait that runs out.
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    QVariant Eval(const QString& script) { return qxtest::RunPageScript(qxtest::PageOf(browser->WebView()), script); }
    // The new-project wizard walked: title, start page, the connections
    // among custom options, not started at its end.
    void NewProject(const std::string& title, const std::string& url, int connections)
    {
        // The answer is queued before the wizard opens, for the file dialog that asks where to
        // save the project.
        window.prompts.PushFileDialogAnswer(dir.str() + "/" + title + ".qxp", 1);
        bool walked = false;
        // The handler is set up before the command is pressed: a modal dialog keeps Press from
        // returning until something inside it ends the dialog, here the click on Finish.
        WhenModal<CQXPrjWiz>([&](CQXPrjWiz* w) {
            using M = QXPrjWizModel;
            // Only goes forward, so the pages must be asked for in ascending order. It also stops
            // when Next is disabled, so a page that refuses its input cannot make the loop run
            // forever.
            const auto nextTo = [w](int page) {
                while (w->CurrentIndex() < page && w->NextButton()->isEnabled())
                    w->NextButton()->click();
                return w->Page(page);
            };
            Ctl<QLineEdit>(nextTo(M::Title), 1137)->setText(QString::fromStdString(title));
            Ctl<QLineEdit>(nextTo(M::StartPage), 1138)->setText(QString::fromStdString(url));
            Ctl<QRadioButton>(nextTo(M::DefaultOrCustom), 1031)->setChecked(true);
            Ctl<QSpinBox>(nextTo(M::CustomOptions), 1148)->setValue(connections);
            Ctl<QCheckBox>(nextTo(M::Finish), 1130)->setChecked(false);
            // Set before the click that ends the wizard. It records that every step above was
            // reached.
            walked = true;
            w->FinishButton()->click();
        });
        ASSERT_NO_FATAL_FAILURE(Press(ID_QX_FILE_NEW));
        // Both are needed: the handler has run to its end, and the document has its project file.
        ASSERT_TRUE(WaitUntil([&] { return walked && Doc()->HasProjectPath(); }));
    }

    TempDir dir;
    qxtest::AppWindow window;
    CQXMainFrame* frame = nullptr;
    CBrowserView* browser = nullptr;
    int loads = 0;
};

} // namespace

// One long journey whose phases build on each other: create, stop and continue, browse without the
// server, update, report. The log and the counts of nodes and errors kept from the download are
// the measure for the later phases.
TEST_F(CopyJourney, WizardDownloadStopContinueBrowseOfflineUpdateAndReport)
{
    const std::string site = dir.str() + "/site";
    ASSERT_NO_FATAL_FAILURE(WriteSite(site));
    const std::string log = dir.str() + "/access.log";
    // The slow folder gives time for the stop. The types block names the content type for each
    // kind of file used. The redirect is built from $http_host, which includes the port, so it
    // leads back to this server.
    qxtest::NginxServer nginx(site, "user", "secret",
                              "access_log " + log + ";\n    location /slow/ { limit_rate 20000; }\n"
                              "    types { text/html html; text/css css; application/javascript js; "
                              "image/png png; font/ttf ttf; }\n"
                              "    location = /old.html { return 301 $scheme://$http_host/p1.html; }");
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    // The wizard: title, start page, one connection, not started yet.
    ASSERT_NO_FATAL_FAILURE(NewProject("Journey", nginx.Url("/index.html"), 1));
    ASSERT_EQ(Doc()->m_settings.connections, 1);
    // The report option, in Project Settings.
    bool reportChecked = false;
    WhenModal<CQXProjectDlg>([&](CQXProjectDlg* d) {
        d->ShowPage(3);
        QCheckBox* box = nullptr;
        // Several check boxes may carry the same control number, so the right one is found by its
        // text. If none has it, box stays null and reportChecked false, and the wait below fails.
        for (QCheckBox* b : d->findChildren<QCheckBox*>(QStringLiteral("ctl_1130")))
            if (b->text() == QStringLiteral("Generate Download Report"))
                box = b;
        // click() acts as a user's click does, including the clicked signal, which setChecked()
        // would not send.
        if (box && !box->isChecked())
            box->click();
        reportChecked = box && box->isChecked();
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_PROJECT_SETTINGS));
    // The setting is read from the document, so this also waits for OK to have carried the
    // dialog's value over.
    ASSERT_TRUE(WaitUntil([&] { return reportChecked && Doc()->m_settings.report == 1; }));

    // The run stopped while the slow file comes in, then continued.
    frame->SetActivePane(2);
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_START_DOWNLOAD));
    // Stops only once the slow file is on its way, so that the run really ends in the middle of a
    // file.
    ASSERT_TRUE(WaitUntil([&] { return StatusOf("/slow/big.html") == QX_STATUS_DOWNLOADING; }));
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_STOP_DOWNLOAD));
    ASSERT_TRUE(RunEnds());
    EXPECT_NE(StatusOf("/slow/big.html"), QX_STATUS_DOWNLOADED);
    frame->RefreshDownloadTypes();   // as the Start Download menu does when it opens
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_DOWNLOAD_CONTINUE));
    // Waits for the start first, as RunEnds() would be satisfied at once by the idle state after
    // the stop.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading(); }));
    ASSERT_TRUE(RunEnds());
    const std::vector<std::string> files = {"/index.html", "/css/style.css?ver=6.4", "/fonts/face.ttf",
                                            "/pic.png", "/img/bg.png",
                                            "/js/run.js", "/frame.html", "/p1.html",
                                            "/p2.html", "/p3.html", "/p4.html"};
    // The list goes beyond the links of the page: the font and the background picture are named
    // only in the style sheet. The slow file is checked apart from it because its transfer was
    // interrupted.
    for (const std::string& file : files)
        EXPECT_EQ(StatusOf(file), QX_STATUS_DOWNLOADED) << file;
    EXPECT_EQ(StatusOf("/slow/big.html"), QX_STATUS_DOWNLOADED);
    EXPECT_EQ(StatusOf("/missing.html"), QX_STATUS_ERROR);
    // Kept to compare with the count after the update run.
    const int errors = qxtest::CountNodesWithStatus(*Doc(), QX_STATUS_ERROR);
    // Compares every byte, so a part lost or written twice where the transfer was stopped would
    // show.
    EXPECT_EQ(SavedText("/slow/big.html"), ReadFile(site + "/slow/big.html"));
    // Continuing fetched nothing that was saved before the stop.
    const std::string requests = nginx.AccessLog(log);
    // The quote in front and the space behind make the match exact. For p1.html this also shows
    // that the redirect from old.html, which leads there, caused no second request.
    for (const std::string& file : files)
        EXPECT_EQ(Count(requests, "\"GET " + file + " "), 1u) << file << "\n" << requests;

    // The server gone, the copy browses in the Browser tab.
    nginx.Stop();
    frame->UpdateCommands();
    // Read before the command, so that a load finishing quickly is not missed.
    int before = loads;
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_BROWSE_FILES));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    EXPECT_EQ(frame->GetTabbedView()->currentWidget(), frame->GetTabbedView()->GetBrowserPage());
    EXPECT_TRUE(browser->CurrentUrl().isLocalFile());
    // No browser uses rgb(1, 2, 3) for headings by itself, so the colour proves that the saved
    // style sheet was found and applied.
    EXPECT_EQ(Eval(QStringLiteral("getComputedStyle(document.getElementById('h')).color")).toString(),
              QStringLiteral("rgb(1, 2, 3)"));
    // The style sheet's web font, saved under its name.
    Eval(QStringLiteral("document.fonts.load('12px QxFont')"));
    // load() only starts the work and its result is not used, so the font's state is polled until
    // it is loaded.
    EXPECT_TRUE(WaitUntil([&] {
        return Eval(QStringLiteral("[...document.fonts].filter(f => f.family == 'QxFont' && f.status == 'loaded')"
                                   ".length")).toInt() == 1;
    }));
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 29);
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('pic').naturalHeight")).toInt(), 17);
    // The page itself says "no script" here; only the saved script changes the text.
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('s').textContent")).toString(),
              QStringLiteral("script ran"));
    // The style sheet's url() picture is a saved file with the site's bytes.
    const QString bgUrl = Eval(QStringLiteral("getComputedStyle(document.body).backgroundImage"
                                              ".replace(/^url\\(\"?|\"?\\)$/g, '')")).toString();
    // The script has removed the url("...") around the address. It must name a local file, not the
    // server that is gone.
    ASSERT_TRUE(QUrl(bgUrl).isLocalFile()) << bgUrl.toStdString();
    EXPECT_EQ(ReadFile(QUrl(bgUrl).toLocalFile().toStdString()), ReadFile(site + "/img/bg.png"));
    // The frame may still be loading, so it is polled. The script gives an empty text until the
    // document is complete; then the protocol in front of the text shows that it came from disk.
    EXPECT_TRUE(WaitUntil([&] {
        return Eval(QStringLiteral("(d => d && d.readyState == 'complete' && d.getElementById('ft') ? "
                                   "d.location.protocol + d.getElementById('ft').textContent : '')"
                                   "(document.getElementById('fr').contentDocument)"))
                   .toString() == QStringLiteral("file:In the frame");
    }));
    before = loads;
    // A real click on the link to p2.html, so the check below proves that links between saved
    // pages work.
    Eval(QStringLiteral("document.getElementById('l2').click()"));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('t').textContent")).toString(), QStringLiteral("Page 2"));

    // An update run takes the changed page, asks for no local name and
    // leaves the tree and the error count as they were.
    const std::size_t nodes = NodeCount();
    // The server keeps writing to the same log after its restart, so everything past this length
    // belongs to the update.
    const std::size_t logBefore = nginx.AccessLog(log).size();
    ASSERT_TRUE(nginx.Restart());
    WriteFile(site + "/p3.html", "<html><body><p id=t>Page 3, changed</p></body></html>");
    // HTTP dates have a resolution of one second. A time one hour ahead makes the page clearly
    // newer than the saved copy, however fast the test runs.
    fs::last_write_time(site + "/p3.html", fs::file_time_type::clock::now() + std::chrono::hours(1));
    frame->RefreshDownloadTypes();
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_DOWNLOAD_NEW));
    // As above, the start must be seen before RunEnds() can be trusted to mean this run.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading(); }));
    ASSERT_TRUE(RunEnds());
    EXPECT_NE(SavedText("/p3.html").find("Page 3, changed"), std::string::npos);
    const std::string updateLog = nginx.AccessLog(log).substr(logBefore);
    EXPECT_NE(updateLog.find("\"GET /p3.html "), std::string::npos) << updateLog;
    std::istringstream lines(updateLog);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t get = line.find("\"GET ");
        // Also refuses other methods: each request of the update has to be a GET.
        ASSERT_NE(get, std::string::npos) << line;
        // Skips the five characters of "GET with its quote and space, then takes everything up to
        // the next space. From "GET /p3.html HTTP/1.1 it takes /p3.html.
        const std::string path = line.substr(get + 5, line.find(' ', get + 5) - get - 5);
        // None of these pieces occurs in an address of the site. One of them in a request would
        // mean that a name from the saved copy had been taken for a link.
        for (const char* local : {"127.0.0.1_", "Upper", "default.htm", "Qx", "%5C", "\\"})
            EXPECT_EQ(path.find(local), std::string::npos) << line;
        // Each request must lead to a file of the site, with the query cut off:
        // /css/style.css?ver=6.4 becomes /css/style.css. The two exceptions are the missing page
        // and the redirect, which have no file.
        EXPECT_TRUE(path == "/missing.html" || path == "/old.html" ||
                    fs::is_regular_file(site + path.substr(0, path.find('?'))))
            << line;
    }
    EXPECT_EQ(qxtest::CountNodesWithStatus(*Doc(), QX_STATUS_ERROR), errors);
    // The changed page must update its node in place and not add a second one.
    EXPECT_EQ(NodeCount(), nodes);

    // The run's report, from its command.
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Commands().Action(ID_QX_SHOW_REPORT)->isEnabled());
    before = loads;
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_SHOW_REPORT));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    EXPECT_EQ(browser->CurrentUrl().toLocalFile().toStdString(), Doc()->GetReportPath());
    EXPECT_NE(Eval(QStringLiteral("document.body.textContent")).toString().indexOf(QStringLiteral("p3.html")), -1);
    const QImage logo(QStringLiteral(QX_SOURCE_DIR "/res/qxlogo.gif"));
    // The report's first image must be as wide as the logo in the source tree. A picture that
    // failed to load would have width 0.
    EXPECT_EQ(Eval(QStringLiteral("document.images[0].naturalWidth")).toInt(), logo.width());
}

// A site on an FTP server: made in the wizard, copied, and browsed from disk
// with the server gone, a page in another folder reached by its link.
TEST_F(CopyJourney, FtpSiteCopiedAndBrowsedOffline)
{
    const std::string site = dir.str() + "/ftpsite";
    // The links are relative, also from d1 back up to the start page, so they have to work on the
    // server and in the copy alike.
    WriteFile(site + "/index.html",
              "<html><head><link rel=stylesheet href=\"css/s.css\"></head><body><h1 id=h>Files</h1>"
              "<img id=pic src=\"img/pic.png\"><a id=l1 href=\"d1/a.html\">a</a></body></html>");
    WriteFile(site + "/css/s.css", "h1 { color: rgb(4, 5, 6); }\n");
    WriteFile(site + "/d1/a.html", "<html><body><p id=t>Folder page</p><a href=\"../index.html\">up</a></body></html>");
    fs::create_directories(site + "/img");
    QImage img(13, 11, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    img.save(QString::fromStdString(site + "/img/pic.png"), "PNG");
    // Held by a pointer so that the test can destroy the server halfway, before browsing.
    auto ftp = std::make_unique<qxtest::FtpServer>(site);
    ASSERT_TRUE(ftp->ok());

    ASSERT_NO_FATAL_FAILURE(NewProject("Files", ftp->Url("/index.html"), 2));

    frame->SetActivePane(2);
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_START_DOWNLOAD));
    // Seen to be running before RunEnds(), which an idle document would satisfy at once.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->IsDownloading(); }));
    ASSERT_TRUE(RunEnds());
    for (const char* file : {"/index.html", "/css/s.css", "/img/pic.png", "/d1/a.html"})
        EXPECT_EQ(StatusOf(file), QX_STATUS_DOWNLOADED) << file;
    EXPECT_EQ(qxtest::CountNodesWithStatus(*Doc(), QX_STATUS_ERROR), 0);
    int retrieved = 0;
    // rfind with position 0 is true only for commands that begin with "RETR ", and each of them
    // adds one. Four files were saved, so four retrievals mean that none was fetched twice.
    for (const std::string& c : ftp->Commands())
        retrieved += c.rfind("RETR ", 0) == 0;
    EXPECT_EQ(retrieved, 4);

    // From here on only the saved files can answer.
    ftp.reset();
    frame->UpdateCommands();
    int before = loads;
    ASSERT_NO_FATAL_FAILURE(Press(ID_QX_BROWSE_FILES));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    EXPECT_TRUE(browser->CurrentUrl().isLocalFile());
    EXPECT_EQ(Eval(QStringLiteral("getComputedStyle(document.getElementById('h')).color")).toString(),
              QStringLiteral("rgb(4, 5, 6)"));
    // The width 13 belongs to the picture made above, so it must have been loaded from the copy.
    EXPECT_TRUE(WaitUntil([&] { return Eval(QStringLiteral("document.getElementById('pic').naturalWidth")).toInt() == 13; }));
    before = loads;
    Eval(QStringLiteral("document.getElementById('l1').click()"));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    // The page lies in another folder, so the link has to be right for that too; a link still
    // naming the server would not give a local file.
    EXPECT_TRUE(browser->CurrentUrl().isLocalFile());
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('t').textContent")).toString(),
              QStringLiteral("Folder page"));
}
