// Opening a node, URL filter rules and moves from the contents tree, on a
// document without widgets.
#include "ui/QXCommandIds.h"
#include "model/CQXDoc.h"
#include "model/CQXUrl.h"
#include "model/QXProjectSettings.h"
#include "panels/QXContentsCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Builds a small tree that the tests share: page and other are children of the root in that order,
// and child lies below page. child is the one https address, which lets the tests tell its
// protocol from the others'.
class ContentsTreeEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.SetProjectOpen(1);
        ASSERT_TRUE(doc.EnsureRootNode());
        root = doc.GetTree()->GetRoot();
        page = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h.example/dir/a.html");
        child = doc.AddNodeWithUrl(page, true, QX_NODE_FILE, "https://h.example/img/b.png");
        other = doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h.example/c.html");
        ASSERT_TRUE(page && child && other);
        // Moves are refused while this is 0, as the "in the site map" case shows.
        doc.SetShowStructure(1);
        // Cleared last, after the nodes are added, so that IsProjectModified later speaks of the
        // test's own change.
        doc.SetModified(0);
    }
    void TearDown() override
    {
        doc.m_running.store(0);
    }

    CQXDoc doc;
    // These point into the document's tree and are not deleted here; they are usable as long as
    // doc keeps the nodes.
    CQXDocNode* root = nullptr;
    CQXDocNode* page = nullptr;
    CQXDocNode* child = nullptr;
    CQXDocNode* other = nullptr;
};

TEST_F(ContentsTreeEdits, OpenShowsTheSavedFileElseTheOfflineErrorAddress)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                     ("qx_open_target_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string saved = (dir / "a.html").string();
    std::ofstream(saved) << "<html></html>";
    page->SetLocalPath(saved);
    child->SetLocalPath((dir / "gone.png").string());   // its file was removed
    QXContentsCommands commands(doc);
    struct Case {
        std::uint64_t id;
        std::string target;
        bool local;
    };
    const Case cases[] = {
        {page->GetId(), saved, true},
        {root->GetId(), saved, true},   // the root opens its first child
        {child->GetId(), "https://localhost/_qxerror/h.example/img/b.png", false},
        {other->GetId(), "http://localhost/_qxerror/h.example/c.html", false},
        {999999, "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails the check.
        bool local = !c.local;
        EXPECT_EQ(commands.OpenTarget(c.id, &local), c.target) << c.id;
        if (!c.target.empty())
            EXPECT_EQ(local, c.local) << c.id;
    }
    EXPECT_EQ(QXContentsCommands::ErrorAddressOf("h.example/x"), "localhost/_qxerror/h.example/x");
    std::filesystem::remove_all(dir);
}

TEST_F(ContentsTreeEdits, UrlFilterFromOneNodeTakesTheDialogsParts)
{
    QXContentsCommands commands(doc);
    QXContentsCommands::UrlFilterFields fields;
    ASSERT_TRUE(commands.GetUrlFilterFields({page->GetId()}, fields));
    EXPECT_FALSE(fields.several);
    EXPECT_EQ(fields.url, "http://h.example/dir/a.html");
    EXPECT_EQ(fields.protocols, CQXUrl::ProtoHttp);
    EXPECT_EQ(fields.server, "h.example");
    EXPECT_EQ(fields.directory, "dir");
    EXPECT_EQ(fields.file, "a.html");
    EXPECT_FALSE(commands.GetUrlFilterFields({root->GetId()}, fields));

    // Read again because the refused call for the root was handed the same fields.
    ASSERT_TRUE(commands.GetUrlFilterFields({page->GetId()}, fields));
    fields.file = "*.html";   // edited in the dialog
    // For a single node the rule is built from the fields and not from the node's address, so the
    // edited *.html has to arrive in it.
    EXPECT_EQ(commands.AddUrlFilters({page->GetId()}, 0, fields), 1);
    ASSERT_EQ(doc.m_settings.urlFilters.GetSize(), 1);
    const CQXUrl* rule = doc.m_settings.urlFilters.GetAt(0);
    EXPECT_EQ(rule->action, 0);
    EXPECT_EQ(rule->serverPattern, "h.example");
    EXPECT_EQ(rule->directoryPattern, "dir");
    EXPECT_EQ(rule->filePattern, "*.html");
    EXPECT_TRUE(doc.IsProjectModified());
    int include = -1;
    // No node has the address z.html; it matches through the pattern alone. include starts at -1,
    // so the 0 checked next must have been written by Match, and it equals the rule's action.
    EXPECT_TRUE(doc.m_settings.urlFilters.Match("http://h.example/dir/z.html", include));
    EXPECT_EQ(include, 0);
}

TEST_F(ContentsTreeEdits, UrlFilterFromSeveralNodesTakesEachNodesAddress)
{
    QXContentsCommands commands(doc);
    QXContentsCommands::UrlFilterFields fields;
    ASSERT_TRUE(commands.GetUrlFilterFields({root->GetId(), child->GetId(), other->GetId()}, fields));
    EXPECT_TRUE(fields.several);
    EXPECT_TRUE(fields.server.empty());
    // The root is skipped; a node that is gone ends the list.
    EXPECT_EQ(commands.AddUrlFilters({root->GetId(), child->GetId(), 999999, other->GetId()}, 1, fields), 1);
    ASSERT_EQ(doc.m_settings.urlFilters.GetSize(), 1);
    const CQXUrl* rule = doc.m_settings.urlFilters.GetAt(0);
    EXPECT_EQ(rule->action, 1);
    // The fields are empty for several nodes, so https, img and b.png can only have come from
    // child's own address.
    EXPECT_EQ(rule->protocols, CQXUrl::ProtoHttps);
    EXPECT_EQ(rule->directoryPattern, "img");
    EXPECT_EQ(rule->filePattern, "b.png");
    // child already has a rule from the call above and gets a second one: equal rules are not
    // merged, which makes 1 + 2 = 3.
    EXPECT_EQ(commands.AddUrlFilters({child->GetId(), other->GetId()}, 1, fields), 2);
    EXPECT_EQ(doc.m_settings.urlFilters.GetSize(), 3);

    QXTreeSelection sel;
    sel.caret = root->GetId();
    sel.caretKind = QX_NODE_ROOT;
    EXPECT_FALSE(commands.IsEnabled(ID_QX_ADD_URL_FILTER, sel));
    // The caret still holds the root's id; changing the kind alone enables the command.
    sel.caretKind = QX_NODE_FILE;
    EXPECT_TRUE(commands.IsEnabled(ID_QX_ADD_URL_FILTER, sel));
}

TEST_F(ContentsTreeEdits, MoveFollowsTheDocumentsRefusals)
{
    QXContentsCommands commands(doc);
    struct Case {
        const char* what;
        CQXDocNode* node;
        CQXDocNode* target;
        bool running;
        int structure;
        bool moved;
    };
    // The one move that succeeds comes last, because it changes the tree the refusals are set up
    // on. The last three rows use the same two nodes and differ just in the run state and the
    // structure setting.
    const Case cases[] = {
        {"onto itself", page, page, false, 1, false},
        {"the root", root, other, false, 1, false},
        {"after the root", other, root, false, 1, false},
        {"below itself", page, child, false, 1, false},
        {"during a download", child, other, true, 1, false},
        {"in the site map", child, other, false, 0, false},
        {"after another page", child, other, false, 1, true},
    };
    for (const Case& c : cases) {
        doc.m_running.store(c.running ? 1 : 0);
        doc.SetShowStructure(c.structure);
        // Cleared in each round, after the other setters, so the flag checked below reflects the
        // move alone: a refused move must not mark the project as modified.
        doc.SetModified(0);
        EXPECT_EQ(commands.MoveNode(c.node->GetId(), c.target->GetId()), c.moved) << c.what;
        EXPECT_EQ(doc.IsProjectModified(), c.moved) << c.what;
    }
    // The file became the page's next sibling, below the root.
    EXPECT_EQ(child->parent, root);
    // The node lands directly after its target, and page, which had no other child, is left with
    // none.
    EXPECT_EQ(other->next, child);
    EXPECT_EQ(page->firstChild, nullptr);
}

} // namespace
