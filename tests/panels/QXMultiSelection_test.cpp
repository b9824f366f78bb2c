/*
 * Drives QXMultiSelection through mouse, band, keyboard and collapse actions and checks the
 * selection, caret, anchor and notifications it ends with. FakeTree plays the host: the selection
 * object asks it for the order and structure of the items and reports each selection change and
 * click back to it, where they are logged as strings. A table of cases runs through one
 * parameterized test that sets up the marks, clears the log, performs the action and compares the
 * end state. The two tests after it call the marking functions directly, where return values and
 * single events matter.
 */
#include "panels/QXMultiSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Tree:  1        (folder, children 2 3 4)
//          2
//          3      (folder, child 8)
//            8
//          4
//        5
//        6
//        7
class FakeTree : public QXMultiSelectionHost {
public:
    // Key 0 is the invisible parent of the top-level items, so Parent() answers 0 for 1, 5, 6 and
    // 7 and NextSibling() can look their list up like any other.
    std::map<QXTreeItem, std::vector<QXTreeItem>> children{
        {0, {1, 5, 6, 7}}, {1, {2, 3, 4}}, {3, {8}}};
    // With 1 and 3 open, the visible order is 1 2 3 8 4 5 6 7. The expected ranges and lists in
    // the cases follow this order, not the numeric one.
    std::set<QXTreeItem> expanded{1, 3};
    // Selection changes of these items are refused, both selecting and deselecting.
    std::set<QXTreeItem> vetoed;
    // Log of the host calls: "+5" and "-5" for permitted changes, "veto5" for refused ones,
    // "click:5" for notifications. Only notifications contain a colon, which the table test uses
    // to pick them out.
    std::vector<std::string> events;

    // Walks the tree depth first and lists a folder before its children, going down only into
    // expanded folders. It is rebuilt on each call, so a case may change the expanded set in the
    // middle of its action.
    std::vector<QXTreeItem> Visible() const
    {
        std::vector<QXTreeItem> out;
        std::function<void(QXTreeItem)> walk = [&](QXTreeItem parent) {
            auto it = children.find(parent);
            if (it == children.end())
                return;
            for (QXTreeItem child : it->second) {
                out.push_back(child);
                if (expanded.count(child))
                    walk(child);
            }
        };
        walk(0);
        return out;
    }
    // Moves by a number of rows in the visible order. It gives kNoTreeItem past either end, and
    // also when the item itself is hidden in a collapsed folder.
    QXTreeItem Step(QXTreeItem item, int by) const
    {
        auto v = Visible();
        auto it = std::find(v.begin(), v.end(), item);
        if (it == v.end())
            return kNoTreeItem;
        auto pos = (it - v.begin()) + by;
        return pos < 0 || pos >= static_cast<long>(v.size()) ? kNoTreeItem : v[pos];
    }
    QXTreeItem Parent(QXTreeItem item) const
    {
        for (auto& [parent, list] : children)
            if (std::find(list.begin(), list.end(), item) != list.end())
                return parent;
        return kNoTreeItem;
    }

    QXTreeItem FirstVisible() const override { return Visible().front(); }
    QXTreeItem NextVisible(QXTreeItem item) const override { return Step(item, 1); }
    QXTreeItem PrevVisible(QXTreeItem item) const override { return Step(item, -1); }
    // Works on the structure, not on what is visible: a collapsed folder still reports its first
    // child.
    QXTreeItem FirstChild(QXTreeItem item) const override
    {
        auto it = children.find(item);
        return it == children.end() ? kNoTreeItem : it->second.front();
    }
    QXTreeItem NextSibling(QXTreeItem item) const override
    {
        // The item must be in the tree, because the position found in its parent's list is
        // advanced without a check.
        auto& list = children.at(Parent(item));
        auto it = std::find(list.begin(), list.end(), item) + 1;
        return it == list.end() ? kNoTreeItem : *it;
    }
    bool IsExpanded(QXTreeItem item) const override { return expanded.count(item) != 0; }
    // Returning true refuses the change. The log entry is written either way, so a test can tell a
    // refused change from one that was never asked for.
    bool OnSelChanging(QXTreeItem item, bool select) override
    {
        if (vetoed.count(item)) {
            events.push_back("veto" + std::to_string(item));
            return true;
        }
        events.push_back((select ? "+" : "-") + std::to_string(item));
        return false;
    }
    void OnNotify(QXTreeNotify code, QXTreeItem item) override
    {
        // Indexed by the numeric value of the code, so the order of the names must follow that of
        // QXTreeNotify.
        static const char* names[] = {"click", "rclick", "drag", "rdrag"};
        events.push_back(std::string(names[static_cast<int>(code)]) + ":" + std::to_string(item));
    }
};

constexpr QXKeyMods kNone{};
constexpr QXKeyMods kShift{true, false};
constexpr QXKeyMods kCtrl{false, true};
constexpr QXKeyMods kBoth{true, true};
constexpr auto L = QXMouseButton::Left;
constexpr auto R = QXMouseButton::Right;

// One row of the table: the state before, the action, and the state expected after it. Item 0 as
// caret or anchor means that there is none.
struct Case {
    const char* name;
    std::vector<QXTreeItem> selected;   // before
    QXTreeItem caret;                   // before
    std::function<void(QXMultiSelection&, FakeTree&)> act;
    std::vector<QXTreeItem> wantSelected;   // in visible order
    QXTreeItem wantCaret;
    QXTreeItem wantAnchor;
    std::vector<std::string> wantNotify;   // click and drag notifications only
};

// A full click is a press followed by a release on the same item. Both halves are needed: a plain
// press on a selected item keeps the whole selection so that it can be dragged, and only the click
// half then reduces {2, 5} to {2}.
void Click(QXMultiSelection& s, QXMouseButton b, QXKeyMods m, QXTreeItem item)
{
    s.PressItem(b, m, item);
    s.ClickItem(b, m, item);
}

// Ranges run in visible order between anchor and target. Example: with the caret on 3 and no
// anchor, a shift click on 5 makes 3 the anchor and selects 3, 8, 4, 5. With the caret on 2, a
// shift click on 8 and then on 1 ends with {1, 2}, because the anchor stays on 2 and the second
// range replaces the first.
const Case kCases[] = {
    {"plain click selects only the item", {2, 5}, 5,
     [](auto& s, auto&) { Click(s, L, kNone, 6); }, {6}, 6, 0, {"click:6"}},
    {"plain press on a selected item then drag keeps the selection", {2, 5}, 5,
     [](auto& s, auto&) { s.PressItem(L, kNone, 2); s.DragItem(L, 2); }, {2, 5}, 2, 0,
     {"drag:2"}},
    {"plain click on one of several selected leaves it alone", {2, 5}, 5,
     [](auto& s, auto&) { Click(s, L, kNone, 2); }, {2}, 2, 0, {"click:2"}},
    {"ctrl click on a selected item deselects it and takes the caret", {2, 5}, 5,
     [](auto& s, auto&) { Click(s, L, kCtrl, 2); }, {5}, 2, 0, {"click:2"}},
    {"ctrl click adds an item", {2}, 2,
     [](auto& s, auto&) { Click(s, L, kCtrl, 6); }, {2, 6}, 6, 0, {"click:6"}},
    {"shift click without anchor ranges from the caret", {3}, 3,
     [](auto& s, auto&) { Click(s, L, kShift, 5); }, {3, 8, 4, 5}, 5, 3, {"click:5"}},
    {"shift click upwards", {6}, 6,
     [](auto& s, auto&) { Click(s, L, kShift, 4); }, {4, 5, 6}, 4, 6, {"click:4"}},
    {"ctrl+shift adds the range", {1}, 6,
     [](auto& s, auto&) { Click(s, L, kBoth, 7); }, {1, 6, 7}, 7, 6, {"click:7"}},
    {"shift range replaces, anchor stays for the next one", {}, 2,
     [](auto& s, auto&) { Click(s, L, kShift, 8); Click(s, L, kShift, 1); }, {1, 2}, 1, 2,
     {"click:8", "click:1"}},
    {"right press on an unselected item selects only it", {2, 5}, 5,
     [](auto& s, auto&) { Click(s, R, kNone, 6); }, {6}, 6, 0, {"rclick:6"}},
    {"right press on a selected item keeps the selection", {2, 5}, 5,
     [](auto& s, auto&) { Click(s, R, kNone, 2); }, {2, 5}, 2, 0, {"rclick:2"}},
    {"right ctrl press sets the anchor only", {2}, 2,
     [](auto& s, auto&) { Click(s, R, kCtrl, 6); }, {2}, 2, 6, {"rclick:6"}},
    {"right shift press changes nothing", {2}, 2,
     [](auto& s, auto&) { Click(s, R, kShift, 6); }, {2}, 2, 0, {"rclick:6"}},
    {"drag without drag-and-drop selects and focuses only", {2}, 2,
     [](auto& s, auto&) { s.PressItem(L, kCtrl, 5); s.DragItem(L, 5, false); }, {2, 5}, 5, 0,
     {}},
    {"click on an empty place clears", {2, 5}, 5,
     [](auto& s, auto&) { s.BeginBand(L, kNone); s.EndBand(); }, {}, 5, 0, {"click:0"}},
    {"click on an empty place with ctrl keeps", {2, 5}, 5,
     [](auto& s, auto&) { s.BeginBand(R, kCtrl); s.EndBand(); }, {2, 5}, 5, 0, {"rclick:0"}},
    {"band selects exactly the rows under it", {7}, 7,
     [](auto& s, auto&) {
         // Without modifiers the old selection does not survive, so 7 is gone at the end.
         s.BeginBand(L, kNone);
         // The predicate tells which rows the band covers now. Item 2 is covered here but not by
         // the next move, so it drops out again and {3, 8} remains.
         s.BandMoved([](QXTreeItem i) { return i == 2 || i == 3; });
         s.BandMoved([](QXTreeItem i) { return i == 3 || i == 8; });
         s.EndBand();
     },
     {3, 8}, 7, 0, {"click:0"}},
    {"ctrl band toggles", {2, 5}, 5,
     [](auto& s, auto&) {
         // Each covered row gets the opposite of its state before the band: 4 becomes selected and
         // 5 deselected, while 2 is untouched.
         s.BeginBand(L, kCtrl);
         s.BandMoved([](QXTreeItem i) { return i == 4 || i == 5; });
         s.EndBand();
     },
     {2, 4}, 5, 0, {"click:0"}},
    {"ctrl band gives back what it leaves", {2, 5}, 5,
     [](auto& s, auto&) {
         s.BeginBand(L, kCtrl);
         s.BandMoved([](QXTreeItem i) { return i == 4 || i == 5; });
         // Item 5 is no longer covered and returns to the state it had before the band, which was
         // selected. The result is {2, 4, 5}.
         s.BandMoved([](QXTreeItem i) { return i == 4; });
         s.EndBand();
     },
     {2, 4, 5}, 5, 0, {"click:0"}},
    {"shift band adds; a covered old item then follows the band", {2, 5}, 5,
     [](auto& s, auto&) {
         s.BeginBand(L, kShift);
         s.BandMoved([](QXTreeItem i) { return i == 4 || i == 5; });
         // Unlike with ctrl, the old state of 5 is not brought back: once covered, it is
         // deselected when the band leaves it. Item 2 was never covered and stays.
         s.BandMoved([](QXTreeItem i) { return i == 4; });
         s.EndBand();
     },
     {2, 4}, 5, 0, {"click:0"}},
    {"escape during a band clears everything", {2, 5}, 5,
     [](auto& s, auto&) {
         // Shift would normally keep 2 and 5, but escape drops these as well as the rows the band
         // added. The click notification for the empty place is still sent.
         s.BeginBand(L, kShift);
         s.BandMoved([](QXTreeItem i) { return i == 7; });
         s.EscapeBand();
     },
     {}, 5, 0, {"click:0"}},
    {"down without modifiers moves the single selection", {2, 5}, 5,
     [](auto& s, auto&) { s.KeyUpDown(true, kNone); }, {6}, 6, 0, {}},
    {"up on the first item keeps it", {}, 1,
     [](auto& s, auto&) { s.KeyUpDown(false, kNone); }, {1}, 1, 0, {}},
    {"shift down twice extends from the anchor", {4}, 4,
     [](auto& s, auto&) { s.KeyUpDown(true, kShift); s.KeyUpDown(true, kShift); },
     {4, 5, 6}, 6, 4, {}},
    {"shift up after shift down shrinks", {4}, 4,
     [](auto& s, auto&) { s.KeyUpDown(true, kShift); s.KeyUpDown(false, kShift); }, {4}, 4, 4,
     {}},
    {"ctrl down moves the caret only", {4}, 4,
     [](auto& s, auto&) { s.KeyUpDown(true, kCtrl); }, {4}, 5, 4, {}},
    {"collapsing a folder with the caret inside leaves no caret", {2, 8, 5}, 8,
     [](auto& s, auto& t) { s.Collapsing(1); t.expanded.erase(1); }, {5}, 0, 0, {}},
    {"collapsing a selected folder keeps the caret", {1, 8}, 8,
     [](auto& s, auto& t) { s.Collapsing(1); t.expanded.erase(1); }, {1}, 8, 0, {}},
    {"vetoed item stays out of a range", {}, 4,
     [](auto& s, auto& t) { t.vetoed.insert(5); Click(s, L, kShift, 6); }, {4, 6}, 6, 4,
     {"click:6"}},
    {"vetoed deselection keeps the item on a plain click", {2, 5}, 5,
     [](auto& s, auto& t) { t.vetoed.insert(2); Click(s, L, kNone, 6); }, {2, 6}, 6, 0,
     {"click:6"}},
};

class MultiSelectionTable : public testing::TestWithParam<Case> {};

// Every case gets its own tree and selection object, so nothing carries over from one to the next.
// Vetoes are added inside the action and therefore cannot disturb the setup.
TEST_P(MultiSelectionTable, EndState)
{
    const Case& c = GetParam();
    FakeTree tree;
    QXMultiSelection sel(tree);
    for (QXTreeItem item : c.selected)
        sel.ApplyItemMarks(item, kMarkSelected, kMarkSelected);
    // Caret 0 means none and must not be passed on as an item.
    if (c.caret)
        sel.ApplyItemMarks(c.caret, kMarkCaret, kMarkCaret);
    // The setup itself logs selection changes; they are not part of the action under test.
    tree.events.clear();

    c.act(sel, tree);

    EXPECT_EQ(sel.ListChosenItems(), c.wantSelected);
    EXPECT_EQ(sel.CountChosenItems(), c.wantSelected.size());
    EXPECT_EQ(sel.Caret(), c.wantCaret);
    EXPECT_EQ(sel.Anchor(), c.wantAnchor);
    std::vector<std::string> notifies;
    for (auto& e : tree.events)
        if (e.find(':') != std::string::npos)
            notifies.push_back(e);
    EXPECT_EQ(notifies, c.wantNotify);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiSelectionTable, testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "ctrl+shift adds the range" becomes
                             // "ctrl_shift_adds_the_range". Names that differ only in punctuation
                             // would collide.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(MultiSelection, NotificationsAndVetoes)
{
    FakeTree tree;
    QXMultiSelection sel(tree);
    // The pair goes out also when the bit does not change.
    EXPECT_TRUE(sel.ApplyItemMarks(2, 0, kMarkSelected));
    EXPECT_EQ(tree.events, (std::vector<std::string>{"-2"}));
    // A veto fails the call and leaves the bit.
    tree.vetoed.insert(3);
    EXPECT_FALSE(sel.ApplyItemMarks(3, kMarkSelected, kMarkSelected));
    EXPECT_FALSE(sel.IsSelected(3));
    // Taking the caret with the bit the item has sends nothing.
    tree.events.clear();
    sel.ApplyItemMarks(5, kMarkSelected, kMarkSelected);
    sel.ApplyItemMarks(5, kMarkSelected | kMarkCaret, kMarkSelected | kMarkCaret);
    EXPECT_EQ(tree.events, (std::vector<std::string>{"+5"}));
    // The mask limits the answer: asked for both bits the item reports both, asked for the
    // selected bit alone it leaves the caret out.
    EXPECT_EQ(sel.QueryItemMarks(5, kMarkCaret | kMarkSelected), kMarkCaret | kMarkSelected);
    EXPECT_EQ(sel.QueryItemMarks(5, kMarkSelected), kMarkSelected);
    // One-entry commands: the caret, or the first selected of several.
    EXPECT_EQ(sel.SingleCommandItem(), 5u);
    sel.ApplyItemMarks(2, kMarkSelected, kMarkSelected);
    // The caret is still on 5, but with two items selected the first one in visible order wins.
    EXPECT_EQ(sel.SingleCommandItem(), 2u);
    // A deleted item is forgotten silently.
    tree.events.clear();
    // Item 5 held both the caret and a selected mark; both go without a host call.
    sel.Forget(5);
    EXPECT_EQ(sel.Caret(), kNoTreeItem);
    EXPECT_EQ(sel.ListChosenItems(), std::vector<QXTreeItem>{2});
    EXPECT_TRUE(tree.events.empty());
}

TEST(MultiSelection, SelectAllAndChildren)
{
    FakeTree tree;
    QXMultiSelection sel(tree);
    // The exception covers item 3 alone, not its subtree: its child 8 is selected.
    sel.MarkAllItemsExcept(true, 3);
    EXPECT_EQ(sel.ListChosenItems(), (std::vector<QXTreeItem>{1, 2, 8, 4, 5, 6, 7}));
    // Places the caret two levels below 1, where the recursive call reaches it and the one-level
    // call does not. The first is expected to return true, the second false.
    sel.ApplyItemMarks(8, kMarkCaret, kMarkCaret);
    // Clears 2, 3, 4 and also 8, but leaves the folder 1 itself selected.
    EXPECT_TRUE(sel.MarkChildItems(1, false, true));
    EXPECT_EQ(sel.ListChosenItems(), (std::vector<QXTreeItem>{1, 5, 6, 7}));
    // Without recursion only the direct children 2, 3 and 4 are marked, so 8 stays out of the
    // list.
    EXPECT_FALSE(sel.MarkChildItems(1, true, false));
    EXPECT_EQ(sel.ListChosenItems(), (std::vector<QXTreeItem>{1, 2, 3, 4, 5, 6, 7}));
    sel.MarkAllItems(false);
    EXPECT_EQ(sel.CountChosenItems(), 0u);
    EXPECT_EQ(sel.FirstChosenItem(), kNoTreeItem);
}

}  // namespace
