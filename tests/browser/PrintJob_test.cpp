// A small downloaded folder printed to PDF through the engine: the print
// document of its pages, one PDF page per saved page (page breaks on).
#include "webengine/QXPrintJob.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "offline/PrintDocument.h"
#include "platform/FrameChannel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// PDF page objects ("/Type /Page", not "/Type /Pages").
int CountPdfPages(const std::string& pdf) {
    int n = 0;
    // Both spellings are searched, with and without the space. A match followed by 's' is the page
    // tree node and is skipped, while a match at the very end of the data counts.
    for (const std::string key : {"/Type /Page", "/Type/Page"})
        for (size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1))
            if (at + key.size() >= pdf.size() || pdf[at + key.size()] != 's') ++n;
    return n;
}

TEST(PrintJob, FolderOfThreePagesPrintsThreePdfPages) {
    qxtest::TempDir dir;
    const std::string folder = dir.str() + "/";
    CQXDoc doc;
    CQXDoc::SetDefaultSettings(doc.m_settings);
    doc.m_settings.downloadFolder = folder;
    doc.m_settings.externalPrinting = 0;
    doc.SetCurrentFolder(folder);
    doc.SetStartUrl("http://h.example/");
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* first = nullptr;
    for (const char* name : {"one.htm", "two.htm", "three.htm"}) {
        // The first page hangs below the root and the other two below the first, so printing from
        // that node covers three pages.
        CQXDocNode* n = doc.AddNodeWithUrl(first ? first : doc.GetTree()->GetRoot(), true, QX_NODE_PAGE,
                                           std::string("http://h.example/") + name);
        n->SetLocalPath(folder + name);
        n->typeGroup = QX_FT_HTML;
        qxtest::WriteFile(folder + name, std::string("<html><body><h1>") + name + "</h1></body></html>");
        if (!first) first = n;
    }
    QXRecordingFrameChannel frame;
    // The recorder must be installed before printing starts, or the ready message would not reach
    // it.
    QXScopedMainFrame scoped(&frame);
    std::string document;
    ASSERT_TRUE(doc.PrintPages(first, document, nullptr));
    // Wait before looking at the messages or opening the document, as printing may still be
    // running when PrintPages returns.
    doc.WaitForPrint();
    ASSERT_EQ(frame.Messages(), std::vector<unsigned>{QX_PRINT_READY_MSG});

    const std::string pdf = folder + "site.pdf";
    // Stays -1 until the callback runs, then 0 for failure or 1 for success, so a time-out can be
    // told from a failed print.
    int result = -1;
    QXPrintJob job(QString::fromStdString(document), QString::fromStdString(folder));
    ASSERT_TRUE(job.PrintToPdf(QString::fromStdString(pdf), [&](bool ok) { result = ok ? 1 : 0; }));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (result >= 0) loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    ASSERT_EQ(result, 1);
    const std::string bytes = qxtest::ReadFile(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(CountPdfPages(bytes), 3);
    // PrintPages filled this string with a file path, and the test removes that file itself.
    std::remove(document.c_str());
}

}  // namespace
