// The contents tree view off screen: the selection rules under real mouse
// and key events, and the lazy model's rows.
#include "panels/CQXTree.h"
#include "panels/QXContentsTreeModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds a row that goes after no particular sibling. The children flag marks a row that can be
// opened although its own rows have not been loaded.
QXTreeRow Row(std::uint64_t id, std::uint64_t parent, bool children = false)
{
    QXTreeRow r;
    r.id = id;
    r.parentId = parent;
    r.text = "node " + std::to_string(id);
    r.hasChildren = children;
    return r;
}

// Shows root 1 with the children 2 to 6, of which 3 is a folder whose rows are never delivered.
// The ids for which the model asks for children collect in requests, which lets a test see when
// loading is triggered. Selected() and Painted() read the same selection from two places.
class TreeViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.SetTreeModel(&model);
        model.SetChildrenRequest([this](std::uint64_t id) { requests.push_back(id); });
        QXTreeChange reset;
        reset.type = QXTreeChange::Reset;
        reset.rows = {Row(1, 0, true)};
        model.Apply(std::move(reset));
        QXTreeChange kids;
        kids.type = QXTreeChange::Children;
        kids.key = 1;
        for (std::uint64_t id = 2; id <= 6; ++id)
            kids.rows.push_back(Row(id, 1, id == 3));
        // The children of 1 are applied before the tree expands it, so opening the root has
        // nothing to ask for and requests starts empty.
        model.Apply(std::move(kids));
        tree.resize(300, 400);
        tree.show();
        tree.expand(model.index(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    QPoint At(std::uint64_t id) { return tree.visualRect(model.IndexOfNode(id)).center(); }
    void Click(std::uint64_t id, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, mods, At(id));
    }
    std::vector<std::uint64_t> Selected() const { return tree.SelectedNodes(); }
    std::vector<std::uint64_t> Painted() const
    {
        std::vector<std::uint64_t> out;
        // Read from Qt's own selection model, apart from SelectedNodes(), so a test notices when
        // the two disagree.
        for (const QModelIndex& i : tree.selectionModel()->selectedIndexes())
            out.push_back(model.NodeOfIndex(i));
        // selectedIndexes() promises no order. Sorted ids can be compared directly and here also
        // follow the rows.
        std::sort(out.begin(), out.end());
        return out;
    }

    QXContentsTreeModel model;
    CQXTree tree;
    std::vector<std::uint64_t> requests;
};

using Ids = std::vector<std::uint64_t>;

// One continuous sequence: each step starts from the selection and caret the last one left, so
// steps cannot be moved or removed alone.
TEST_F(TreeViewFixture, MouseAndKeysFollowTheSelectionRules)
{
    Click(2);
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (Ids{2, 4}));
    EXPECT_EQ(Painted(), (Ids{2, 4}));
    // Ctrl click on a selected row: deselected, yet the caret.
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (Ids{2}));
    EXPECT_EQ(model.NodeOfIndex(tree.currentIndex()), 4u);
    // Shift from the caret.
    Click(6, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (Ids{4, 5, 6}));
    // Shift and Up move the moving end from 6 to 5 while 4 stays fixed, so 4 to 6 shrinks to 4 and
    // 5. The plain Down below then goes from 5 to 6 and drops the range.
    QTest::keyClick(&tree, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (Ids{4, 5}));
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(Selected(), (Ids{6}));
    EXPECT_EQ(Painted(), (Ids{6}));

    // A band from the empty place below the rows up over the last two.
    const QPoint below(150, 390);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, below);
    QTest::mouseMove(tree.viewport(), At(5));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, At(5));
    // The band ends in the middle of row 5, so a row it covers only partly is selected too.
    EXPECT_EQ(Selected(), (Ids{5, 6}));
    // A click on the empty place clears.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(Painted().empty());
}

TEST_F(TreeViewFixture, FoldersLoadWhenOpenedAndRowsFollowChanges)
{
    EXPECT_TRUE(requests.empty());
    tree.expand(model.IndexOfNode(3));
    EXPECT_EQ(requests, (Ids{3}));
    tree.collapse(model.IndexOfNode(3));
    tree.expand(model.IndexOfNode(3));
    EXPECT_EQ(requests, (Ids{3}));   // asked once until the rows come

    // A new row after its sibling; a removed row leaves the selection.
    QXTreeChange add;
    add.type = QXTreeChange::Update;
    add.rows = {Row(9, 1)};
    add.rows[0].afterId = 4;
    model.Apply(std::move(add));
    // The children were 2, 3, 4, 5, 6. With 9 placed after 4 they are 2, 3, 4, 9, 5, 6: counted
    // from zero, 9 is at 3 and 5 moves to 4.
    EXPECT_EQ(model.IndexOfNode(9).row(), 3);
    EXPECT_EQ(model.IndexOfNode(5).row(), 4);
    // Selects the new row, so that its removal has a selection to clear.
    Click(9);
    QXTreeChange remove;
    remove.type = QXTreeChange::Remove;
    // Here the key is the id of the row that goes, while for Children it names the parent.
    remove.key = 9;
    model.Apply(std::move(remove));
    EXPECT_FALSE(model.IndexOfNode(9).isValid());
    EXPECT_EQ(model.IndexOfNode(5).row(), 3);
    EXPECT_TRUE(Selected().empty());
}

} // namespace
