// Browsing a saved copy from the main window off screen: contents-tree
// nodes open on a double-click or Enter only (the root opens its first
// child), and the Browser commands act on the shown copy: Show Download
// Report, Find in Contents, Work Offline and the browser choices.
#include "app/AppTestSupport.h"
#include "app/AppWindow.h"
#include "app/CQXTabbedView.h"
#include "ui/QXCommandIds.h"
#include "browser/CBrowserView.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/QXProjectSettings.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "panels/QXContentsTreeModel.h"
#include "platform/AppServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WaitUntil;
using qxtest::WriteFile;

namespace {

// Starts the program's window in a temporary folder and opens a small project whose two pages are
// already on disk, so the tests browse without downloading. Tests act through the tree or a frame
// command, then wait until loads has risen.
class BrowseCopyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed start ends SetUp here with the pointers below still null; the test body is then
        // skipped, but TearDown runs all the same.
        ASSERT_TRUE(window.Start(dir.str()));
        frame = window.frame;
        pane = frame->GetContentsPanel();
        model = pane->GetModel();
        tree = pane->GetTreeView();
        browser = frame->GetTabbedView()->GetBrowserView();
        // Counts finished loads whether or not they succeeded, so tests that care about the page
        // also check its text or address.
        QObject::connect(browser, &CBrowserView::LoadFinished, [this](bool) { ++loads; });
        copy = dir.str() + "/copy";
        OpenProject();
    }
    void TearDown() override
    {
        // The offline state belongs to the class, not to a document, and would carry over into the
        // next test. The call toggles, hence the check first.
        if (CQXDoc::IsWorkOffline())
            CQXDoc::ToggleWorkOffline();
        window.Stop();
    }
    // A finished project: the start page and a page below it, both saved.
    void OpenProject()
    {
        const std::string project = dir.str() + "/site.qxp";
        {
            // A separate document writes the project file and is gone at the end of this block,
            // before the window's own document opens that file.
            CQXDoc doc;
            doc.OnNewDocument();
            QXProjectSettings& s = doc.GetSettings();
            s.startUrls[0] = "http://127.0.0.1:9/index.html";
            s.startUrlCount = 1;
            s.downloadFolder = copy + "/";
            s.title = "Site";
            s.treeUpdate = 2;
            doc.EnsureRootNode();
            ASSERT_TRUE(doc.SaveProjectFile(project));
        }
        WriteFile(copy + "/index.html", "<html><body><p id=p>Start page</p></body></html>");
        WriteFile(copy + "/a.html", "<html><body><p id=p>Page A</p></body></html>");
        ASSERT_TRUE(Doc()->OnOpenDocument(project));
        CQXDocNode* root = Doc()->GetTree()->GetRoot();
        // Enters the pages by hand as a finished download would leave them: marked downloaded and
        // pointing at their saved files. The tree becomes root, index, a, each one level below the
        // last.
        index = Doc()->AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://127.0.0.1:9/index.html");
        index->SetTitle("Start page");
        index->SetStatus(QX_STATUS_DOWNLOADED);
        index->SetLocalPath(copy + "/index.html");
        a = Doc()->AddNodeWithUrl(index, true, QX_NODE_PAGE, "http://127.0.0.1:9/a.html");
        a->SetTitle("Page A");
        a->SetStatus(QX_STATUS_DOWNLOADED);
        a->SetLocalPath(copy + "/a.html");
        frame->SetActivePane(2);
        ASSERT_TRUE(pane->OnCommand(ID_QX_UPDATE_TREE));
        // The tree update finishes in the background. Besides an idle panel, a's row must exist,
        // because the clicks need its position.
        ASSERT_TRUE(WaitUntil([&] { return pane->IsIdle() && model->IndexOfNode(a->GetId()).isValid(); }));
        // A row under a collapsed parent has an empty rectangle, so RowCenter would give no usable
        // point for it.
        tree->expandAll();
        frame->UpdateCommands();
    }
    CQXDoc* Doc() { return GetCurrentDoc(); }
    QPoint RowCenter(std::uint64_t id) { return tree->visualRect(model->IndexOfNode(id)).center(); }
    // Waits for the next page shown; its text.
    QString NextPageText(int before)
    {
        // The caller must read loads before it triggers the page. A load that finishes before this
        // wait begins then still counts, where a count taken here would miss it.
        EXPECT_TRUE(WaitUntil([&] { return loads > before; }));
        return Eval(QStringLiteral("document.body ? document.body.textContent : ''")).toString();
    }
    // Needs a page that has been shown: until then WebView() is null and there is no page to run
    // the script in.
    QVariant Eval(const QString& script) { return qxtest::RunPageScript(qxtest::PageOf(browser->WebView()), script); }

    bool Enabled(int id)
    {
        // The action keeps the state of its last refresh, so it is refreshed before being read.
        frame->UpdateCommands();
        return frame->Commands().Action(id)->isEnabled();
    }

    TempDir dir;
    std::string copy;
    qxtest::AppWindow window;
    CQXMainFrame* frame = nullptr;
    CQXContentsPanel* pane = nullptr;
    QXContentsTreeModel* model = nullptr;
    CQXTree* tree = nullptr;
    CBrowserView* browser = nullptr;
    CQXDocNode* index = nullptr;
    CQXDocNode* a = nullptr;
    int loads = 0;
};

} // namespace

TEST_F(BrowseCopyFixture, TreeNodesOpenOnDoubleClickOrEnterOnlyAndTheRootOpensItsStartPage)
{
    frame->show();
    tree->setFocus();
    const std::uint64_t root = Doc()->GetTree()->GetRoot()->GetId();
    // Moving the caret opens nothing: a click, the arrow keys, a right-click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowCenter(a->GetId()));
    // The caret on a is the starting point for the keys: the first Up goes to index, the second to
    // root.
    ASSERT_EQ(tree->CaretNode(), a->GetId());
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Up);
    ASSERT_EQ(tree->CaretNode(), root);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, RowCenter(index->GetId()));
    ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QApplication::activePopupWidget()->close();
    // A load count of 0 alone could mean a page still on its way; a missing web view shows that
    // none was asked for.
    EXPECT_EQ(browser->WebView(), nullptr);   // the browser never started
    EXPECT_EQ(loads, 0);

    // A double-click opens its node.
    int before = loads;
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, RowCenter(a->GetId()));
    EXPECT_EQ(NextPageText(before), QStringLiteral("Page A"));
    EXPECT_EQ(frame->GetTabbedView()->currentWidget(), frame->GetTabbedView()->GetBrowserPage());
    // Enter on the root opens its first child, the start page.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowCenter(root));
    ASSERT_EQ(tree->CaretNode(), root);
    // Counted again after the click on the root, so the wait below is for the load that Enter
    // starts.
    before = loads;
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(NextPageText(before), QStringLiteral("Start page"));
    EXPECT_EQ(browser->CurrentUrl().toLocalFile().toStdString(), copy + "/index.html");
}

TEST_F(BrowseCopyFixture, ShowReportOpensTheReportWithItsLogoOnceItExists)
{
    // No report has been written yet, so the command must be off; it turns on once the file is
    // there.
    EXPECT_FALSE(Enabled(ID_QX_SHOW_REPORT));
    Doc()->UpdateReportPath();
    const std::string report = Doc()->GetReportPath();
    ASSERT_FALSE(report.empty());
    const std::string logo = CQXDoc::GetReportLogoPath(report);
    // The report names its logo by a bare file name, so the image is found only if
    // GetReportLogoPath puts it beside the report under that same name.
    WriteFile(logo, ReadFile(QX_SOURCE_DIR "/res/qxlogo.gif"));
    WriteFile(report, "<html><body><h1>Report</h1><img id=logo src=\"qxlogo.gif\"></body></html>");
    const QImage image(QStringLiteral(QX_SOURCE_DIR "/res/qxlogo.gif"));
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(Enabled(ID_QX_SHOW_REPORT));
    const int before = loads;
    ASSERT_TRUE(frame->OnCommand(ID_QX_SHOW_REPORT));
    EXPECT_EQ(NextPageText(before), QStringLiteral("Report"));
    EXPECT_EQ(browser->CurrentUrl().toLocalFile().toStdString(), report);
    // A browser reports a natural width of 0 for an image it could not load, so an equal width
    // proves that the logo was found and decoded.
    EXPECT_EQ(Eval(QStringLiteral("document.getElementById('logo').naturalWidth")).toInt(), image.width());
    EXPECT_EQ(frame->GetTabbedView()->currentWidget(), frame->GetTabbedView()->GetBrowserPage());
}

TEST_F(BrowseCopyFixture, FindInContentsSelectsTheShownPagesNode)
{
    ASSERT_TRUE(Enabled(ID_QX_FIND_IN_CONTENTS));
    const int before = loads;
    ASSERT_TRUE(browser->ShowNode(Doc(), a->GetId()));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    // Selects the other node first, so that ending on a can only come from the command.
    tree->Selection().SelectOnly(index->GetId());
    ASSERT_TRUE(frame->OnCommand(ID_QX_FIND_IN_CONTENTS));
    EXPECT_TRUE(WaitUntil([&] { return tree->SelectedNodes() == std::vector<std::uint64_t>{a->GetId()}; }));
    EXPECT_EQ(frame->GetActivePane(), 2);
    // The scripted prompts answer a message box silently, so their log is where an unwanted one
    // would show.
    EXPECT_TRUE(window.prompts.MessageBoxTexts().empty());
}

TEST_F(BrowseCopyFixture, WorkOfflineSwitchesTheProgramOfflineAndBack)
{
    ASSERT_TRUE(Enabled(ID_QX_WORK_OFFLINE));
    EXPECT_FALSE(frame->Commands().Action(ID_QX_WORK_OFFLINE)->isChecked());
    ASSERT_TRUE(frame->OnCommand(ID_QX_WORK_OFFLINE));
    EXPECT_TRUE(CQXDoc::IsWorkOffline());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Commands().Action(ID_QX_WORK_OFFLINE)->isChecked());
    // The same command switches back; the check mark is again compared only after UpdateCommands.
    ASSERT_TRUE(frame->OnCommand(ID_QX_WORK_OFFLINE));
    EXPECT_FALSE(CQXDoc::IsWorkOffline());
    frame->UpdateCommands();
    EXPECT_FALSE(frame->Commands().Action(ID_QX_WORK_OFFLINE)->isChecked());
}

TEST_F(BrowseCopyFixture, ChoosingTheOwnBrowserShowsTheCopysStartPage)
{
    ASSERT_TRUE(Enabled(ID_QX_BROWSE_OWN));
    // Nothing has been shown so far, so the load waited for below is the one this command starts.
    const int before = loads;
    ASSERT_TRUE(frame->OnCommand(ID_QX_BROWSE_OWN));
    EXPECT_EQ(GetBrowserId(), 1);
    EXPECT_EQ(NextPageText(before), QStringLiteral("Start page"));
    EXPECT_EQ(frame->GetTabbedView()->currentWidget(), frame->GetTabbedView()->GetBrowserPage());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Commands().Action(ID_QX_BROWSE_OWN)->isChecked());
}

TEST_F(BrowseCopyFixture, PageSetupSetsTheLayoutThePageIsPrintedIn)
{
    EXPECT_FALSE(Enabled(ID_QX_FILE_PAGE_SETUP));   // nothing shown yet
    const int before = loads;
    ASSERT_TRUE(browser->ShowNode(Doc(), index->GetId()));
    ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
    ASSERT_TRUE(Enabled(ID_QX_FILE_PAGE_SETUP));
    // Has to be set up before the command, which does not return while the dialog is open. The
    // helper's timer fires inside the dialog's own event loop and closes it from there.
    qxtest::WhenModal<QPageSetupDialog>([](QPageSetupDialog* d) {
        auto* landscape = d->findChild<QRadioButton*>(QStringLiteral("landscape"));
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        d->accept();
    });
    ASSERT_TRUE(frame->OnCommand(ID_QX_FILE_PAGE_SETUP));
    EXPECT_EQ(browser->PageLayout().orientation(), QPageLayout::Landscape);
    // -1 means still printing, 0 failed and 1 written. The callback writes to this local variable,
    // so the test must not go on before it has run.
    int printed = -1;
    const std::string pdf = dir.str() + "/page.pdf";
    browser->PrintToPdf(QString::fromStdString(pdf), [&](bool ok) { printed = ok ? 1 : 0; });
    ASSERT_TRUE(WaitUntil([&] { return printed != -1; }));
    ASSERT_EQ(printed, 1);
    // The page box is wider than high.
    const std::string bytes = ReadFile(pdf);
    // Captures the width and height of the first page box. For "/MediaBox [0 0 842 595]" they are
    // 842 and 595, which passes; an upright page with 595 and 842 fails. Latin-1 turns each byte
    // into one character, so the binary parts of the file do not upset the search.
    const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)"))
                                            .match(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
}
