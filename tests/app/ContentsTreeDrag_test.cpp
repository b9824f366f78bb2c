// Drag and drop and the right button in the contents tree view, off screen.
#include "panels/CQXTree.h"
#include "panels/QXContentsTreeModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <string>

namespace {

// Sends mouse and key events to a shown tree and watches its signals. SetUp fills the model in two
// steps: a reset brings root 1, then a second change brings its children 2 to 6. The root is
// expanded so that each row has a place on screen for At() to find.
class TreeDragFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.SetTreeModel(&model);
        QXTreeChange reset;
        reset.type = QXTreeChange::Reset;
        QXTreeRow top;
        top.id = 1;
        top.text = "root";
        top.hasChildren = true;
        reset.rows = {top};
        model.Apply(std::move(reset));
        QXTreeChange kids;
        kids.type = QXTreeChange::Children;
        // For a change of this type the key is the parent's id. Row 1 has to be there already, so
        // the reset is applied first.
        kids.key = 1;
        for (std::uint64_t id = 2; id <= 6; ++id) {
            QXTreeRow r;
            r.id = id;
            r.parentId = 1;
            r.text = "node " + std::to_string(id);
            kids.rows.push_back(r);
        }
        model.Apply(std::move(kids));
        // Everything but the root moves and takes drops; node 4 never moves.
        tree.SetDragRules([](std::uint64_t id) { return id != 1 && id != 4; },
                          [](std::uint64_t id) { return id != 1; });
        tree.resize(300, 400);
        tree.show();
        tree.expand(model.index(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    // visualRect gives viewport coordinates, which is why the mouse events go to tree.viewport().
    // A row inside a closed branch has no such rectangle.
    QPoint At(std::uint64_t id) { return tree.visualRect(model.IndexOfNode(id)).center(); }
    // Presses on from, moves over each of via, releases at the last.
    void Drag(std::uint64_t from, std::initializer_list<std::uint64_t> via)
    {
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, At(from));
        QPoint last = At(from);
        for (std::uint64_t id : via) {
            last = At(id);
            QTest::mouseMove(tree.viewport(), last);
        }
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, last);
    }

    QXContentsTreeModel model;
    CQXTree tree;
};

// Row 3 is only passed over; the one signal must name row 5, where the button was released. The
// dragged row stays selected.
TEST_F(TreeDragFixture, DropOnAnotherRowAsksForTheMove)
{
    QSignalSpy moves(&tree, &CQXTree::MoveRequested);
    Drag(2, {3, 5});
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<std::uint64_t>(), 2u);
    EXPECT_EQ(moves[0][1].value<std::uint64_t>(), 5u);
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(tree.SelectedNodes(), std::vector<std::uint64_t>{2});
}

TEST_F(TreeDragFixture, RefusedDragsMoveNothing)
{
    // One spy watches all the attempts, so the count has to stay at zero throughout.
    QSignalSpy moves(&tree, &CQXTree::MoveRequested);
    Drag(4, {5});        // the item may not move
    Drag(3, {1});        // only the root was hovered
    Drag(5, {6, 5});     // back onto itself
    EXPECT_EQ(moves.count(), 0);
    // Escape ends a drag without a move.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, At(2));
    QTest::mouseMove(tree.viewport(), At(6));
    // Proves that a drag was really under way. Otherwise the missing move at the end would say
    // nothing about Escape.
    ASSERT_TRUE(tree.IsDragging());
    QTest::keyClick(&tree, Qt::Key_Escape);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, At(6));
    EXPECT_EQ(moves.count(), 0);
}

// The signal has to come with the press. Checking the count again after the release shows that
// letting go does not ask a second time.
TEST_F(TreeDragFixture, RightPressSelectsTheRowAndAsksForTheMenu)
{
    QSignalSpy menus(&tree, &CQXTree::ContextMenuRequested);
    QTest::mousePress(tree.viewport(), Qt::RightButton, {}, At(3));
    EXPECT_EQ(menus.count(), 1);
    EXPECT_EQ(tree.SelectedNodes(), std::vector<std::uint64_t>{3});
    EXPECT_EQ(tree.CaretNode(), 3u);
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, At(3));
    EXPECT_EQ(menus.count(), 1);
}

} // namespace
