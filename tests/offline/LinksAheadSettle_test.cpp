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

// The file of an address, found once, serves every fragment of it and
// every page, each page's link relative to its own folder.
TEST_F(LinksAheadSettle, FragmentsOfOneAddressLeadToItsFileFromEveryPage) {
    Saved("http://h/doc/t.html", "doc/t-1.html", 9); // saved under another name than the one written
    CQXDocNode* inner = Saved("http://h/sub/p.html", "sub/p.html", 1);
    struct Link {
        CQXDocNode* holder;
        const char* written;
        const char* url;
        const char* settled;
    };
    const Link links[] = {
        {page, "doc/t.html#a", "http://h/doc/t.html#a", "doc/t-1.html#a"},
        {page, "doc/t.html#b", "http://h/doc/t.html#b", "doc/t-1.html#b"},
        {inner, "../doc/t.html#c", "http://h/doc/t.html#c", "../doc/t-1.html#c"},
        {inner, "../doc/t.html", "http://h/doc/t.html", "../doc/t-1.html"},
    };
    std::string pageText, innerText;
    for (const Link& l : links) {
        (l.holder == page ? pageText : innerText) += std::string("<a href=\"") + l.written + "\">n</a>\n";
        doc.RecordLinkAhead(l.holder->GetId(), "", l.written, l.url, l.holder, false, true);
    }
    fs::create_directories(dir.path() / "sub");
    qxtest::WriteFile(dir.path() / "index.html", pageText);
    qxtest::WriteFile(dir.path() / "sub" / "p.html", innerText);

    doc.SettleLinksAhead();

    const std::string settledPage = qxtest::ReadFile(dir.path() / "index.html");
    const std::string settledInner = qxtest::ReadFile(dir.path() / "sub" / "p.html");
    for (const Link& l : links) {
        const std::string& text = l.holder == page ? settledPage : settledInner;
        EXPECT_NE(text.find(std::string("<a href=\"") + l.settled + "\">"), std::string::npos) << l.written << "\n"
                                                                                             << text;
    }
}

} // namespace
