// The Contents pane in the main window off screen: the tree grows with a
// real download against nginx, a branch is deleted from it and a
// selected-files download is driven from it; the tree printed to PDF.
#include "app/AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "ui/QXCommandIds.h"
#include "model/CQXDoc.h"
#include "model/QXProjectSettings.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "panels/QXContentsCommands.h"
#include "panels/QXContentsTreeModel.h"
#include "panels/QXTreeChangeBuilder.h"
#include "panels/QXTreePrinter.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WriteFile;

using qxtest::WaitUntil;

namespace {

// Counts newline characters, not lines of text: an unfinished last line adds nothing. nginx ends
// each entry of its access log with a newline, so on a piece of that log the result is the number
// of requests.
std::size_t Lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// index links two pages, a picture and a page that is missing; a holds two
// pages, b one.
void WriteSite(const std::string& root)
{
    // The links start with a slash, so they resolve from the server's root whatever page holds
    // them. An empty list gives a page without links, where the download has nowhere further to
    // go.
    auto page = [&](const std::string& name, const std::vector<std::string>& links) {
        std::string body = "<html><head><title>" + name + "</title></head><body>";
        for (const std::string& l : links)
            body += "<a href=\"/" + l + "\">" + l + "</a> ";
        WriteFile(root + "/" + name, body + "</body></html>");
    };
    // missing.html is linked here but never written below. The server has to answer with an error
    // for it, which gives the tree its one error row.
    page("index.html", {"a.html", "b.html", "pic.png", "missing.html"});
    page("a.html", {"a1.html", "a2.html"});
    page("b.html", {"b1.html"});
    page("a1.html", {});
    page("a2.html", {});
    page("b1.html", {});
    // The length 8 takes exactly the PNG signature; filler bytes follow. The file starts like a
    // picture but cannot be decoded as one, which is enough here, as the test looks at its row and
    // its requests and never draws it.
    WriteFile(root + "/pic.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p'));
}

// Runs the whole application on a temporary directory and compares two views of one tree. SetUp
// starts the app and borrows its frame, pane, model and view; OpenProject gives the document a
// project. A test then acts through commands, waits with RunEnds or IsIdle, and compares
// Expected(), read from the document, with Shown(), read from the model. The pane catches up with
// the document asynchronously, so comparing before it is idle would give chance results.
class ContentsPaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The XDG variables decide where per-user data and settings live, so they are set before
        // the application object exists. Set later, startup could already have looked in the real
        // user's directories.
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        // A failed assertion here skips the test body, but GoogleTest still calls TearDown. The
        // members assigned further down are then still null.
        ASSERT_TRUE(app->InitInstance({}));
        InstallUiPrompts(&prompts);
        frame = app->GetMainFrameWindow();
        ASSERT_NE(frame, nullptr);
        pane = frame->GetContentsPanel();
        model = pane->GetModel();
        view = pane->GetTreeView();
        // The condition never holds, so this is a fixed pause up to the limit of 50 and not a
        // check; its result is ignored.
        WaitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        // Frame and app are tested because SetUp may have stopped early, and visibility because a
        // test may have closed the window itself. The window closes while the app is still there,
        // then the app shuts down, and only then is it destroyed.
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        // These settings live outside the fixture's members, so without the reset a value left by
        // one test would reach the next.
        SetCommandLineFlags({});
        ResetProgramOptions();
    }
    // Writes a project file with one start address and opens it in the application's document, so
    // the settings take the way through the file. The assertions return only from this function: a
    // caller carries on after a failure here.
    void OpenProject(const std::string& url, int treeUpdate)
    {
        const std::string project = dir.str() + "/site.qxp";
        {
            // A document of its own, limited to this block: it is destroyed before the
            // application's document opens the file it saved.
            CQXDoc doc;
            doc.OnNewDocument();
            QXProjectSettings& s = doc.GetSettings();
            s.startUrls[0] = url;
            s.startUrlCount = 1;
            s.downloadFolder = dir.str() + "/copy/";
            s.title = "Site";
            s.connections = 4;
            s.treeUpdate = treeUpdate;
            doc.EnsureRootNode();
            ASSERT_TRUE(doc.SaveProjectFile(project));
        }
        ASSERT_TRUE(Doc()->OnOpenDocument(project));
        frame->SetActivePane(2);
        // Opening returns before the pane has shown the project. Tests go on to use
        // model->index(0, 0), which is valid only once the top row is there.
        ASSERT_TRUE(WaitUntil([&] { return model->rowCount() == 1 && pane->IsIdle(); }));
    }
    CQXDoc* Doc() { return GetCurrentDoc(); }
    // Waits for a run to finish and for the pane to show its result. The caller reads
    // GetRunsEnded() before starting: without that number, a document whose run has not begun yet
    // would look finished. With 0 read before, the wait needs at least 1, and also that neither
    // the download nor its thread is active.
    bool RunEnds(int runsBefore)
    {
        return WaitUntil([&] {
                   return frame->GetRunsEnded() > runsBefore && !Doc()->IsDownloading() && !Doc()->IsRunThreadActive();
               }, 60000) &&
               WaitUntil([&] { return pane->IsIdle(); });
    }
    // Every node of the document against its row: id -> (text, image).
    std::map<std::uint64_t, std::pair<std::string, int>> Expected()
    {
        std::map<std::uint64_t, std::pair<std::string, int>> out;
        // Held for the whole walk, because a download changes the tree from other threads. The map
        // holds copies of ids, titles and image numbers, so it stays valid after the lock is
        // released.
        std::lock_guard<std::recursive_mutex> lock(Doc()->m_treeLock);
        CQXDocNode* root = Doc()->GetTree()->GetRoot();
        // NextPreOrder returns null after the last node below root, which ends the loop. A null
        // root gives an empty map.
        for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root)) {
            int image = 0, selected = 0;
            // The image number comes from the program's own builder. Comparing with Shown()
            // therefore proves that the rows kept up with the nodes, not that the numbers are
            // right; the first test checks those against literal values.
            QXTreeChangeBuilder::GetNodeImages(n->kind, n, &image, &selected);
            out[n->GetId()] = {n->GetTitle(), image};
        }
        return out;
    }
    // Walks the rows the model holds now, with a stack instead of recursion. It opens no folder,
    // so a branch that was never loaded is missing from the result and the comparison with
    // Expected() fails. The order of the walk does not matter, as the map is keyed by node id.
    std::map<std::uint64_t, std::pair<std::string, int>> Shown()
    {
        std::map<std::uint64_t, std::pair<std::string, int>> out;
        std::vector<QModelIndex> stack{model->index(0, 0)};
        while (!stack.empty()) {
            const QModelIndex at = stack.back();
            stack.pop_back();
            // An empty model gives an invalid first index; it is dropped here and the map stays
            // empty.
            if (!at.isValid())
                continue;
            out[model->NodeOfIndex(at)] = {at.data().toString().toStdString(),
                                           at.data(QXContentsTreeModel::kImageRole).toInt()};
            for (int r = 0; r < model->rowCount(at); ++r)
                stack.push_back(model->index(r, 0, at));
        }
        return out;
    }
    // Finds the first node in pre-order whose address ends in a slash and the file name, or
    // returns 0. The slash keeps "a.html" from matching an address that ends in "/ba.html". An id
    // is returned and not the node, since the lock ends with the call.
    std::uint64_t IdOf(const std::string& file)
    {
        std::lock_guard<std::recursive_mutex> lock(Doc()->m_treeLock);
        CQXDocNode* root = Doc()->GetTree()->GetRoot();
        for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root))
            if (n->GetUrl().ends_with("/" + file))
                return n->GetId();
        return 0;
    }
    // The first id replaces the old selection and the others are marked in addition, so the result
    // does not depend on what was selected before. An empty list changes nothing.
    void Select(std::initializer_list<std::uint64_t> ids)
    {
        bool first = true;
        for (std::uint64_t id : ids) {
            if (first)
                view->Selection().SelectOnly(id);
            else
                view->Selection().ApplyItemMarks(id, kMarkSelected, kMarkSelected);
            first = false;
        }
    }

    // Members are destroyed in reverse order. The directory therefore outlives everything that
    // writes into it, and power and prompts, which the application is given by address, outlive
    // app.
    TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    std::unique_ptr<CQXApp> app;
    // These four are borrowed from the application and can be used only until TearDown resets app.
    CQXMainFrame* frame = nullptr;
    CQXContentsPanel* pane = nullptr;
    QXContentsTreeModel* model = nullptr;
    CQXTree* view = nullptr;
};

} // namespace

// Three stages on one project, each building on the one before: a full download of nine nodes, a
// deletion that leaves six, and a download of two of those. The log text kept between them
// separates the requests of the last stage from the earlier ones.
TEST_F(ContentsPaneFixture, TreeGrowsDuringADownloadThenDrivesDeleteAndASelectedFilesDownload)
{
    WriteSite(dir.str() + "/site");
    const std::string log = dir.str() + "/access.log";
    qxtest::NginxServer nginx(dir.str() + "/site", "user", "secret", "access_log " + log + ";");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    // Update and expand: each row opens as it changes, so every level is
    // loaded during the run and what follows are live changes only.
    OpenProject(nginx.Url("/index.html"), 1);
    int inserted = 0;
    // Connected after OpenProject, so the rows of the opening are not counted. The final
    // comparison alone would also pass if the model were reset at the end; a count above zero
    // shows that rows were inserted one by one or in groups.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    const int runs = frame->GetRunsEnded();
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    ASSERT_TRUE(RunEnds(runs));
    EXPECT_GT(inserted, 0);

    // root, index, a, b, pic, missing, a1, a2, b1.
    const auto expected = Expected();
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(Shown(), expected);
    // at() throws for an id that is not in the map, so a file without a node cannot pass with an
    // invented image number.
    const auto image = [&](const std::string& file) { return expected.at(IdOf(file)).second; };
    EXPECT_EQ(image("index.html"), 2);     // downloaded page, depth 0
    EXPECT_EQ(image("a.html"), 4);         // depth 1
    EXPECT_EQ(image("a1.html"), 6);        // depth 2
    EXPECT_EQ(image("pic.png"), 18);       // downloaded image
    EXPECT_EQ(image("missing.html"), 11);  // page with an error
    // Read after the run has ended. Its length marks where the entries of the later run begin.
    const std::string before = nginx.AccessLog(log);

    // Delete the branch of a: the folder question, then keep the files.
    Select({IdOf("a.html")});
    // The answers are queued before the command, which asks its questions while it runs. They are
    // used in order: yes to the first box, no to the second.
    prompts.PushMessageBoxAnswer(QX_IDYES);
    prompts.PushMessageBoxAnswer(QX_IDNO);
    ASSERT_TRUE(pane->OnCommand(ID_QX_DELETE_NODE));
    // Nine rows less a, a1 and a2 leave six.
    ASSERT_TRUE(WaitUntil([&] { return pane->IsIdle() && Shown().size() == 6; }));
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(Doc()->GetTree()->GetCount(), 5);   // the root not counted
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/copy"));

    // Download two selected files: only they are fetched again.
    const std::uint64_t b1 = IdOf("b1.html");
    const std::uint64_t pic = IdOf("pic.png");
    Select({b1, pic});
    EXPECT_EQ(view->SelectedNodes().size(), 2u);
    const int runs2 = frame->GetRunsEnded();
    ASSERT_TRUE(pane->OnCommand(ID_QX_DOWNLOAD_SELECTED));
    ASSERT_TRUE(RunEnds(runs2));
    // The log only grows, so cutting off the earlier text leaves the entries of the second run. A
    // parent page fetched again on the way would appear as a third line.
    const std::string added = nginx.AccessLog(log).substr(before.size());
    EXPECT_EQ(Lines(added), 2u) << added;
    EXPECT_NE(added.find("GET /b1.html"), std::string::npos);
    EXPECT_NE(added.find("GET /pic.png"), std::string::npos);
    EXPECT_EQ(Shown(), Expected());
}

// Works without a server: the nodes are put straight into the document and nothing is downloaded.
// The order of the steps matters, since the message boxes are checked by their position and the
// copy command acts on the row selected just before it.
TEST_F(ContentsPaneFixture, CommandsFindCopyAddAndRefuseWhatTheDocumentRefuses)
{
    OpenProject("http://127.0.0.1:9/index.html", 2);
    CQXDocNode* root = Doc()->GetTree()->GetRoot();
    CQXDocNode* page = Doc()->AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://127.0.0.1:9/index.html");
    page->SetTitle("Start page");
    CQXDocNode* held = Doc()->AddNodeWithUrl(page, true, QX_NODE_FILE, "http://127.0.0.1:9/big.zip");
    held->SetTitle("big");
    // The nodes were added and titled directly on the document; this one notification, given for
    // the root, makes the pane catch up. The page's row appearing is the sign that it has.
    Doc()->NotifyNodeChanged(1, root);
    ASSERT_TRUE(WaitUntil([&] { return pane->IsIdle() && model->IndexOfNode(page->GetId()).isValid(); }));

    // Find: found, not found, and a search with nothing to look for.
    const std::uint64_t found = pane->GetCommands()->FindNode("big", 3, 1, 0);
    EXPECT_EQ(found, held->GetId());
    EXPECT_EQ(pane->GetCommands()->FindNode("nothing", 4, 1, 0), 0u);
    EXPECT_EQ(pane->GetCommands()->FindNode("", 7, 1, 0), 0u);
    // The successful search shows no box, so two texts are expected from three searches: first the
    // one for "nothing", then the one for the empty text.
    const auto texts = prompts.MessageBoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Cannot find the file 'nothing'.");
    EXPECT_NE(texts[1].find("Type the text to find"), std::string::npos);

    // Go to a node by address: its row is loaded, selected and shown.
    ASSERT_EQ(pane->GetCommands()->GoToAddress("http://127.0.0.1:9/big.zip"), held->GetId());
    Doc()->ShowNode("http://127.0.0.1:9/big.zip");
    ASSERT_TRUE(WaitUntil([&] { return view->SelectedNodes() == std::vector<std::uint64_t>{held->GetId()}; }));

    ASSERT_TRUE(pane->OnCommand(ID_QX_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:9/big.zip"));
    // Not saved: its offline error page.
    EXPECT_EQ(pane->GetCommands()->OpenTarget(held->GetId()), "http://localhost/_qxerror/127.0.0.1:9/big.zip");

    // A node a worker holds is not deleted: the user is told, the row stays.
    held->SetStatus(QX_STATUS_DOWNLOADING);
    prompts.PushMessageBoxAnswer(QX_IDYES);
    prompts.PushMessageBoxAnswer(QX_IDNO);
    // The result lists what was deleted, so a refusal gives an empty list even though the
    // questions were answered.
    EXPECT_TRUE(pane->GetCommands()->DeleteNodes({held->GetId()}).empty());
    EXPECT_NE(prompts.MessageBoxTexts().back().find("not deleted"), std::string::npos);
    // Compares the pointer, not only the id: the node must be the same object, neither removed nor
    // made anew.
    EXPECT_EQ(Doc()->FindNodeById(held->GetId()), held);
    // Set back so that the steps below do not run beside a node that still looks busy.
    held->SetStatus(QX_STATUS_WAITING);

    // Add a link after the file (a sibling), from a range of three.
    QXTreeSelection sel;
    // Only the caret is set and no row is selected; the caret alone says where the new nodes go.
    sel.caret = held->GetId();
    const auto added = pane->GetCommands()->AddNode(sel, false, [](QXNodeProps& p) {
        EXPECT_TRUE(p.newNode);
        p.title = "range";
        p.url = "http://127.0.0.1:9/img{:1-3}.png";
    });
    // The range {:1-3} stands for the numbers 1, 2 and 3, so one address becomes img1.png,
    // img2.png and img3.png. Only the first node keeps the typed title; the third is titled with
    // its own address, as the last check shows.
    ASSERT_EQ(added.size(), 3u);
    CQXDocNode* first = Doc()->FindNodeById(added[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "range");
    EXPECT_EQ(first->GetUrl(), "http://127.0.0.1:9/img1.png");
    EXPECT_EQ(first->parent, page);
    EXPECT_EQ(Doc()->FindNodeById(added[2])->GetTitle(), "http://127.0.0.1:9/img3.png");
}

TEST_F(ContentsPaneFixture, TreePrintsToAPdfFilePageByPage)
{
    OpenProject("http://127.0.0.1:9/index.html", 2);
    CQXDocNode* root = Doc()->GetTree()->GetRoot();
    const int rows = 250;
    // Counts from 1, so 249 files are added and make 250 rows together with the root. The wait
    // below therefore expects rows - 1 children.
    for (int i = 1; i < rows; ++i)
        Doc()->AddNodeWithUrl(root, true, QX_NODE_FILE, "http://127.0.0.1:9/f" + std::to_string(i))
            ->SetTitle("file " + std::to_string(i));
    ASSERT_TRUE(pane->OnCommand(ID_QX_UPDATE_TREE));
    ASSERT_TRUE(WaitUntil([&] { return pane->IsIdle() && model->rowCount(model->index(0, 0)) == rows - 1; }));
    view->expand(model->index(0, 0));

    const QString path = QString::fromStdString(dir.str() + "/tree.pdf");
    QString error;
    const int pages = pane->PrintTreeToPdf(path, &error);
    ASSERT_GT(pages, 1) << error.toStdString();
    const std::string pdf = ReadFile(path.toStdString());
    // Latin-1 turns each byte into exactly one character, so the binary parts of the PDF cannot
    // upset the search.
    const QString text = QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size()));
    // A PDF has an object of type /Page for each page and also /Pages objects that group them. The
    // [^s] leaves the groups out of the count.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), pages);

    // The page arithmetic: 50 lines a page after the eight free ones.
    EXPECT_EQ(QXTreePrintLayout::Compute(250, 580, 10).pages, 5);
    // A height of 580 at 10 a line gives 58 lines, less eight makes 50. The 250 rows fill five
    // pages exactly, and one more row needs a sixth.
    EXPECT_EQ(QXTreePrintLayout::Compute(251, 580, 10).pages, 6);

    // No file to write to: reported, nothing printed.
    EXPECT_EQ(pane->PrintTreeToPdf(QStringLiteral("/nonexistent/dir/tree.pdf"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ContentsPaneFixture, ClosingDuringAFullSpeedDownloadEndsTheTreeThread)
{
    // Three hundred pages in a chain of levels keep the tree busy.
    const std::string site = dir.str() + "/big";
    for (int i = 0; i < 300; ++i) {
        std::string body = "<html><body>";
        // Page i links pages 3i+1 to 3i+3: p0 leads to p1, p2 and p3, and p1 to p4, p5 and p6. The
        // tree triples with each level. From page 99 on there are links to numbers of 300 and
        // more, which have no file.
        for (int k = 1; k <= 3; ++k)
            body += "<a href=\"/p" + std::to_string(i * 3 + k) + ".html\">n</a>";
        WriteFile(site + "/p" + std::to_string(i) + ".html", body + "</body></html>");
    }
    qxtest::NginxServer nginx(site);
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    OpenProject(nginx.Url("/p0.html"), 1);
    ASSERT_TRUE(frame->OnCommand(ID_QX_START_DOWNLOAD));
    // Closes after the first hundred nodes, with most of the 300 pages still ahead.
    ASSERT_TRUE(WaitUntil([&] { return Doc()->GetTree()->GetCount() > 100; }));
    QElapsedTimer t;
    t.start();
    frame->close();
    // Checked straight after close() with no wait, so closing must itself have hidden the window
    // and stopped the download.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(Doc()->IsDownloading());
    // elapsed() counts milliseconds. The limit turns a close that waits far too long for its
    // threads into a failure.
    EXPECT_LT(t.elapsed(), 15000);
    pane->ShutdownTree();   // joined already: a second call is harmless
}
