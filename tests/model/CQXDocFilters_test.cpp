/*
 * Decides for single document nodes whether a download would accept their URL, and checks the
 * reason stored on a refused node. Most tests set type group, folder depth and level on a node by
 * hand and then vary the document settings; the local-file test builds real tree nodes, because
 * there the parent page matters. URL rules, server, starting folder, file type, preview mode and
 * level limits are covered, together with the cases in which one of them overrides another.
 * Settings stay in force within a test, so the order of its steps counts.
 */
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"

#include <gtest/gtest.h>

namespace {

// Action 1 makes an allowing rule and action 0 a refusing one. An empty directory or file pattern
// puts no limit on that part of the URL.
CQXUrl* Rule(int action, const char* dir, const char* file) {
    auto* r = new CQXUrl;
    r->action = action;
    r->protocols = 15;
    r->directoryPattern = dir;
    r->filePattern = file;
    return r;
}

class FilterDecision : public ::testing::Test {
protected:
    // The host and folder of this address are what the nodes are measured against.
    FilterDecision() { doc.SetStartUrl("http://host.com/start/index.htm"); }
    // Depth is written directly instead of being worked out from the URL, so a test can place a
    // node anywhere, even at odds with its address.
    void Setup(CQXDocNode& n, const char* url, int group, int depth = 0, int level = 0) {
        n.SetUrl(url);
        n.typeGroup = static_cast<uint16_t>(group);
        n.folderDepth = depth;
        n.level = level;
    }
    CQXDoc doc;
};

TEST_F(FilterDecision, ServersAndReasons) {
    struct Case { const char* url; int group; int depth; bool pass; int reason; };
    const Case cases[] = {
        {"http://host.com/start/a.htm", 1, 0, true, 0},
        {"http://www.host.com/start/a.htm", 1, 0, true, 0},
        {"http://www2.host.com/start/a.htm", 1, 0, false, 1},
        {"http://other.com/a.htm", 1, QX_DEPTH_OTHER_SERVER, false, 1},
        {"http://host.com/start/x.zip", 0, 0, false, 3},  // group 0 always fails
        {"nohost", 1, 0, false, 0},                        // no host: no reason
    };
    for (const auto& c : cases) {
        // A fresh node per case keeps the reason of an earlier refusal out of the next check.
        CQXDocNode n;
        Setup(n, c.url, c.group, c.depth);
        EXPECT_EQ(doc.FilterNodeByUrl(&n), c.pass) << c.url;
        EXPECT_EQ(n.GetReason(), c.reason) << c.url;
    }
}

TEST_F(FilterDecision, LocalFilesOnlyFromLocalPagesAndTheProtocolMask) {
    doc.m_settings.allServers = 1;
    doc.m_settings.imagesAnywhere = 1;
    doc.m_settings.urlFilters.Add(Rule(1, "", "*"));  // filters that allow everything
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    auto add = [this](CQXDocNode* parent, const char* url) {
        CQXDocNode* n = doc.AddNodeWithUrl(parent, true, QX_NODE_PAGE, url);
        // A group other than 0 is needed, since group 0 would fail on its type and hide the result
        // under test.
        n->typeGroup = 2;
        return n;
    };
    // The two parents differ in scheme: the same kind of file link is refused below the remote
    // page and accepted below the local one.
    CQXDocNode* remote = add(root, "http://host.com/start/index.htm");
    CQXDocNode* local = add(root, "file:///home/u/site/index.htm");
    struct Case { CQXDocNode* parent; const char* url; int downloadType; bool pass; };
    // The scheme is recognised in capitals and with a host name such as localhost. A node directly
    // below the root counts as a start address and passes.
    const Case cases[] = {
        {remote, "file:///home/u/photo.jpg", 1, false},
        {remote, "FILE://localhost/etc/passwd", 1, false},
        {remote, "file:///etc/passwd", 4, false},  // selected entries too
        {local, "file:///home/u/site/a.htm", 1, true},
        {root, "file:///home/u/site/other.htm", 1, true},  // a start address
        {remote, "http://host.com/start/a.htm", 1, true},
    };
    for (const Case& c : cases) {
        CQXDocNode* n = add(c.parent, c.url);
        // Type 4 downloads selected entries and skips the other filters, yet a local file linked
        // from a remote page must still be refused.
        doc.SetDownloadType(c.downloadType);
        EXPECT_EQ(doc.FilterNodeByUrl(n), c.pass) << c.url;
        if (!c.pass) EXPECT_EQ(n->GetReason(), QX_REASON_URL_FILTER) << c.url;
    }
    doc.SetDownloadType(1);

    // The protocol mask refuses links of other schemes; start addresses stay.
    doc.m_settings.protocols = CQXUrl::ProtoHttps | CQXUrl::ProtoFtp;
    const std::pair<const char*, bool> links[] = {
        {"http://host.com/start/b.htm", false},
        {"https://host.com/start/b.htm", true},
        {"ftp://host.com/b.htm", true},
    };
    for (const auto& [url, pass] : links) {
        CQXDocNode* n = add(remote, url);
        EXPECT_EQ(doc.FilterNodeByUrl(n), pass) << url;
    }
    // This node is http as well, but it hangs directly below the root.
    EXPECT_TRUE(doc.FilterNodeByUrl(remote));
}

TEST_F(FilterDecision, RulesBypassServerAndTypeTests) {
    doc.m_settings.urlFilters.Add(Rule(0, "ads", ""));
    doc.m_settings.urlFilters.Add(Rule(1, "", "*.gif"));
    CQXDocNode gif, page, offsite;
    // The GIF matches both rules, and the refusing one added first does not decide.
    Setup(gif, "http://host.com/ads/a.gif", 2);
    EXPECT_TRUE(doc.FilterNodeByUrl(&gif));
    EXPECT_EQ(gif.GetQueueState(), QX_QUEUE_INCLUDED);
    Setup(page, "http://host.com/ads/a.htm", 1);
    EXPECT_FALSE(doc.FilterNodeByUrl(&page));
    EXPECT_EQ(page.GetReason(), QX_REASON_URL_FILTER);
    Setup(offsite, "http://else.com/b/x.gif", 0, QX_DEPTH_OTHER_SERVER);
    EXPECT_TRUE(doc.FilterNodeByUrl(&offsite));  // included although group 0 and another server
}

TEST_F(FilterDecision, StartingFolderPreviewAndAlwaysAllowed) {
    doc.m_settings.startingFolderOnly = 1;
    CQXDocNode above, image;
    // A depth of -1 places the page above the starting folder.
    Setup(above, "http://host.com/a.htm", 1, -1);
    EXPECT_FALSE(doc.FilterNodeByUrl(&above));
    EXPECT_EQ(above.GetReason(), QX_REASON_OUTSIDE_START);
    Setup(image, "http://cdn.net/i.gif", 2, QX_DEPTH_OTHER_SERVER);
    EXPECT_TRUE(doc.FilterNodeByUrl(&image));  // images anywhere
    // Mask 1 admits group 1 alone; the image has group 2, and 1 & 2 is 0, so being allowed on any
    // server doesn't help it.
    doc.m_settings.fileTypeMask = 1;
    EXPECT_FALSE(doc.FilterNodeByUrl(&image));
    EXPECT_EQ(image.GetReason(), QX_REASON_FILE_FILTER);

    doc.m_settings.othersAnywhere = 1;
    CQXDocNode css, page;
    // Style sheet and page share group, depth and host. Their URLs are what sets them apart, so
    // the group alone can't answer this question.
    Setup(css, "http://cdn.net/s.css", 1, QX_DEPTH_OTHER_SERVER);
    Setup(page, "http://cdn.net/p.htm", 1, QX_DEPTH_OTHER_SERVER);
    EXPECT_TRUE(doc.IsAlwaysAllowedType(&css));
    EXPECT_FALSE(doc.IsAlwaysAllowedType(&page));

    doc.m_settings.startingFolderOnly = 0;
    // 511 has the lowest nine bits set and so covers group 128. The refusal of the PDF below
    // therefore comes from preview mode and not from the type mask.
    doc.m_settings.fileTypeMask = 511;
    doc.m_preview = 1;
    CQXDocNode pdf, sheet;
    Setup(pdf, "http://host.com/start/a.pdf", 128);
    Setup(sheet, "http://host.com/start/a.css", 1);
    EXPECT_FALSE(doc.FilterNodeByUrl(&pdf));
    EXPECT_EQ(pdf.GetReason(), QX_REASON_PREVIEW);
    EXPECT_TRUE(doc.FilterNodeByUrl(&sheet));
    doc.SetDownloadType(4);  // selected files skip every test
    EXPECT_TRUE(doc.FilterNodeByUrl(&pdf));
    doc.m_preview = 0;
}

TEST_F(FilterDecision, LevelLimits) {
    doc.m_settings.levels = 3;
    doc.m_settings.levelLimitOn = 1;
    doc.m_settings.offsiteLevels = 1;
    struct Case { int group; int depth; int level; bool pass; };
    // Pages stop at level 3, while group 2 gets one level more, so that a page at the limit can
    // still have its images. Off the server, pages stop at level 1, but a level 4 image passes.
    const Case cases[] = {
        {1, 0, 3, true}, {1, 0, 4, false}, {2, 0, 4, true}, {2, 0, 5, false},
        {2, QX_DEPTH_OTHER_SERVER, 4, true}, {1, QX_DEPTH_OTHER_SERVER, 2, false},
    };
    for (const auto& c : cases) {
        CQXDocNode n;
        Setup(n, "http://host.com/a", c.group, c.depth, c.level);
        EXPECT_EQ(doc.CheckLevelLimit(&n), c.pass) << c.group << "/" << c.level;
        EXPECT_EQ(n.GetReason(), c.pass ? 0 : QX_REASON_LEVEL);
    }
}

TEST_F(FilterDecision, ChildLevels) {
    CQXDocNode start, offsitePage, child, offsiteChild;
    start.level = 0;
    offsitePage.level = 2;
    offsitePage.folderDepth = QX_DEPTH_OTHER_SERVER;
    child.folderDepth = 1;
    // A value below the constant must count as another server too, so a test for equality would
    // miss it.
    offsiteChild.folderDepth = QX_DEPTH_OTHER_SERVER - 5;
    // A child on the same server goes one level deeper if the flag is set and otherwise keeps
    // level 0. Stepping from the start server to another one begins again at 0.
    EXPECT_EQ(doc.GetChildLevel(&start, &child, true), 1);
    EXPECT_EQ(doc.GetChildLevel(&start, &child, false), 0);
    EXPECT_EQ(doc.GetChildLevel(&start, &offsiteChild, true), 0);
    EXPECT_EQ(doc.GetChildLevel(&offsitePage, &child, true), 3);  // no new start
    // An unset level is not the same as 0: this parent gives its child 0, where the level 0 parent
    // above gave 1.
    CQXDocNode unset;
    EXPECT_EQ(doc.GetChildLevel(&unset, &child, true), 0);
}

}  // namespace
