#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Links written ahead of their targets: at the run's end each leads to the
// target's file, or online when there is none.
class LinksAheadSettle : public ::testing::Test {
protected:
    void SetUp() override {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        doc.m_settings.downloadFolder = dir.str() + "/";
        doc.SetCurrentFolder(dir.str());
        doc.m_settings.linkConversion = 1;
        doc.m_settings.convertWhileDownloading = 1;
        ASSERT_TRUE(doc.EnsureRootNode());
        page = Saved("http://h/index.html", "index.html", 1);
    }

    CQXDocNode* Saved(const std::string& url, const std::string& name, int size) {
        CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, url);
        EXPECT_NE(n, nullptr);
        n->SetStatus(QX_STATUS_DOWNLOADED);
        n->SetLocalPath(dir.str() + "/" + name);
        n->size = size;
        return n;
    }

    qxtest::TempDir dir;
    CQXDoc doc;
    CQXDocNode* page = nullptr;
};

TEST_F(LinksAheadSettle, FilesSavedBeforeTheLinkAreLookedFor) {
    struct Case {
        const char* name;
        bool onDisk;
        int size;
        bool targetUnsaved; // the target was saved after the page was scanned
        const char* settled;
    };
    const Case cases[] = {
        {"late.html", false, 9, true, "late.html"},          // saved by this run: its record holds
        {"gone.html", false, 9, false, "http://h/gone.html"}, // saved before: missing on disk
        {"kept.html", true, 9, false, "kept.html"},
        {"empty.html", false, 0, true, "http://h/empty.html"}, // a node without bytes of its own
        {"empty2.html", true, 0, true, "empty2.html"},
    };
    std::string text = "<html><body>\n";
    for (const Case& c : cases) {
        Saved(std::string("http://h/") + c.name, c.name, c.size);
        if (c.onDisk)
            qxtest::WriteFile(dir.path() / c.name, "x");
        text += std::string("<a href=\"") + c.name + "\">n</a>\n";
        doc.RecordLinkAhead(page->GetId(), "", c.name, std::string("http://h/") + c.name, page, false,
                            c.targetUnsaved);
    }
    qxtest::WriteFile(dir.path() / "index.html", text + "</body></html>\n");

    doc.SettleLinksAhead();

    const std::string settled = qxtest::ReadFile(dir.path() / "index.html");
    for (const Case& c : cases)
        EXPECT_NE(settled.find(std::string("<a href=\"") + c.settled + "\">"), std::string::npos)
            << c.name << "\n"
            << settled;
    EXPECT_EQ(page->GetQueueState(), QX_QUEUE_CONVERTED);
}

} // namespace
