// List boxes and tree views: the selection follows its rows and nodes.
#include "Recorder.hpp"

#include <gtest/gtest.h>

namespace {

// Drives list boxes, tree views and a popup on a small palette and checks how the selection
// follows when rows or nodes come and go. Each test makes its own Host, which opens in its
// constructor, so controls are added to a palette that is already open. Methods of the controls
// stand for the program's own calls, while DG::User functions act as the user and throw
// ScriptError for the impossible actions tried here. List rows and columns count from 1, and tree
// nodes go by the numbers that AppendItem and InsertItem return.
class Host : public DG::Palette {
 public:
  Host() : DG::Palette("6F1C3B9A-2222-4A2B-8C3D-000000000001", "Lists", 300, 300) { BeginEventProcessing(); }
};

TEST(ListBoxes, SelectionMovesWithInsertedAndDeletedRows) {
  Host host;
  DG::MultiSelListBox list(host, 1);
  for (int i = 0; i < 5; ++i) list.AppendItem();
  list.SetItemValue(4, 44);
  // The rows are given as 4, 2 but are read back in ascending order.
  DG::User::SelectRows(host, 1, {4, 2});
  EXPECT_EQ(list.GetSelectedItems(), (std::vector<short>{2, 4}));

  // The new row takes position 1 and pushes the others down, so selected rows 2 and 4 become 3 and
  // 5, and the value 44 travels with its row from 4 to 5.
  list.InsertItem(1);
  EXPECT_EQ(list.GetSelectedItems(), (std::vector<short>{3, 5}));
  EXPECT_EQ(list.GetItemValue(5), 44);
  // Row 3 was selected, so it drops out of the selection, and the other selected row moves up from
  // 5 to 4 with its value.
  list.DeleteItem(3);
  EXPECT_EQ(list.GetSelectedItems(), (std::vector<short>{4}));
  EXPECT_EQ(list.GetItemValue(4), 44);
  // With no row left, the selected item reads as 0, the number for no selection.
  list.DeleteAllItems();
  EXPECT_EQ(list.GetSelectedItem(), 0);
}

TEST(ListBoxes, ClickSelectsTheRowAndTellsTheColumn) {
  Host host;
  DG::SingleSelListBox list(host, 1);
  list.SetTabFieldCount(2);
  list.SetTabFieldBeginEndPosition(1, 0, 120);
  list.SetTabFieldBeginEndPosition(2, 120, 300);
  list.AppendItem();
  list.AppendItem();
  // Done before the probe is attached, so that row 2 is already current when the first click
  // arrives.
  list.SelectItem(2);

  struct Probe : DG::ListBoxObserver {
    std::vector<std::string> seen;
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) override { seen.push_back("selection"); }
    void ListBoxClicked(const DG::ListBoxClickEvent& e) override {
      // The event tells an x position but no column, so the probe asks the list which tab field
      // covers it. The cast holds because this probe is attached to a list box alone.
      auto* box = static_cast<DG::ListBox*>(e.GetSource());
      seen.push_back("row " + std::to_string(e.GetListItem()) + " column " +
                     std::to_string(box->FindTabField(e.GetXPos())));
    }
  } probe;
  list.Attach(probe);
  DG::User::ClickListItem(host, 1, 2, 2);  // already selected: no selection notice
  DG::User::ClickListItem(host, 1, 1, 1);
  // For a click on another row, the selection notice comes before the click notice.
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"row 2 column 2", "selection", "row 1 column 1"}));
  EXPECT_THROW(DG::User::ClickListItem(host, 1, 1, 3), DG::ScriptError);
}

TEST(ListBoxes, ACellEditorIsShownWhilePlacedAndItsListShows) {
  Host host;
  DG::SingleSelListBox list(host, 1);
  DG::TextEdit editor(host, 2);
  DG::TextEdit other(host, 3);
  list.SetTabFieldCount(2);
  list.AppendItem();
  editor.Hide();
  other.Hide();
  EXPECT_THROW(DG::User::SetText(host, 2, "x"), DG::ScriptError) << "hidden until placed";
  // Placing the editor in column 2 is enough to show it, although it was hidden explicitly before;
  // no Show call is needed.
  list.SetOnTabItem(2, &editor);
  DG::User::SetText(host, 2, "typed");
  EXPECT_EQ(editor.GetText(), "typed");
  list.Hide();
  EXPECT_FALSE(editor.IsShown()) << "the list hides its editor";
  list.Show();
  // A column holds one editor at a time, so placing the second one takes the first out of the
  // cell.
  list.SetOnTabItem(2, &other);
  EXPECT_FALSE(editor.IsShown()) << "replaced: hidden again";
  EXPECT_TRUE(other.IsShown());
  list.RemoveOnTabItem(2);
  EXPECT_FALSE(other.IsShown());
  EXPECT_EQ(other.GetCellHost(), nullptr);
}

TEST(ListBoxes, ARowDragStartsOnlyWhereTheListLetsItAndDropsWithBothRows) {
  Host host;
  DG::SingleSelListBox list(host, 1);
  list.SetTabFieldCount(3);
  list.SetTabFieldBeginEndPosition(1, 0, 16);
  list.SetTabFieldBeginEndPosition(2, 16, 200);
  list.SetTabFieldBeginEndPosition(3, 200, 300);
  for (int i = 0; i < 3; ++i) list.AppendItem();
  struct Probe : DG::ListBoxObserver {
    std::vector<std::string> seen;
    void ListBoxMouseMoved(const DG::ListBoxMouseMoveEvent& e) override {
      seen.push_back("over " + std::to_string(e.GetListItem()) + "/" + std::to_string(e.GetTabIndex()));
    }
    // Decides whether a drag may begin: only column 1 acts as a handle, so a drag from another
    // column ends without a drop.
    bool ListBoxDragStarting(const DG::ListBoxMouseMoveEvent& e) override { return e.GetTabIndex() == 1; }
    void ListBoxItemDropped(const DG::ListBoxDropEvent& e) override {
      seen.push_back("drop " + std::to_string(e.GetSourceItem()) + "->" + std::to_string(e.GetTargetItem()));
    }
  } probe;
  // The last three arguments are the source row, the target row and the column where the drag
  // begins.
  DG::User::DragListRow(host, 1, 1, 3, 2);
  EXPECT_TRUE(probe.seen.empty()) << "nobody listens: nothing";
  list.Attach(probe);
  // From column 2 the mouse move is reported as "over 1/2" and the probe then declines the drag.
  // From column 1 it accepts, so "over 1/1" is followed by the drop with both rows.
  DG::User::DragListRow(host, 1, 1, 3, 2);
  DG::User::DragListRow(host, 1, 1, 3, 1);
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"over 1/2", "over 1/1", "drop 1->3"}));
  EXPECT_THROW(DG::User::DragListRow(host, 1, 1, 4, 1), DG::ScriptError) << "a drop past the rows";
}

TEST(TreeViews, DeletingANodeDeletesItsSubtreeAndASelectionInside) {
  Host host;
  DG::TreeView tree(host, 1);
  const Int32 walls = tree.AppendItem(DG::TreeView::RootItem, "Walls");
  const Int32 layer = tree.AppendItem(walls, "Layer");
  const Int32 plank = tree.AppendItem(layer, "Plank");
  const Int32 roofs = tree.AppendItem(DG::TreeView::RootItem, "Roofs");
  // A parent that does not exist gives NoItem and adds no node, which the item count further down
  // confirms.
  EXPECT_EQ(tree.AppendItem(999, "orphan"), DG::TreeView::NoItem);
  DG::User::SelectItem(host, 1, plank);
  EXPECT_EQ(tree.GetParentItem(plank), layer);

  // Plank goes with its parent Layer. As it was the selected node, the selection becomes empty
  // instead of moving to a neighbour, and 4 - 2 = 2 nodes remain.
  tree.DeleteItem(layer);
  EXPECT_FALSE(tree.Exists(plank));
  EXPECT_EQ(tree.GetSelectedItem(), DG::TreeView::NoItem);
  EXPECT_TRUE(tree.GetChildren(walls).empty());
  EXPECT_EQ(tree.GetChildren(DG::TreeView::RootItem), (std::vector<Int32>{walls, roofs}));
  EXPECT_EQ(tree.GetItemCount(), 2);
  EXPECT_THROW(DG::User::SelectItem(host, 1, plank), DG::ScriptError);
}

TEST(TreeViews, AnInsertedNodeGoesRightAfterItsSiblingOrFirst) {
  Host host;
  DG::TreeView tree(host, 1);
  const Int32 a = tree.AppendItem(DG::TreeView::RootItem, "a");
  const Int32 c = tree.AppendItem(DG::TreeView::RootItem, "c");
  // The second argument is the sibling to insert after; NoItem in its place puts the node first
  // among the parent's children, or makes it the only child.
  const Int32 b = tree.InsertItem(DG::TreeView::RootItem, a, "b");
  const Int32 first = tree.InsertItem(DG::TreeView::RootItem, DG::TreeView::NoItem, "first");
  const Int32 child = tree.InsertItem(c, DG::TreeView::NoItem, "child");
  EXPECT_EQ(tree.GetChildren(DG::TreeView::RootItem), (std::vector<Int32>{first, a, b, c}));
  EXPECT_EQ(tree.GetChildren(c), (std::vector<Int32>{child}));
  EXPECT_EQ(tree.GetItemText(b), "b");
  EXPECT_EQ(tree.InsertItem(c, a, "x"), DG::TreeView::NoItem) << "a is no child of c";
  EXPECT_EQ(tree.InsertItem(999, DG::TreeView::NoItem, "orphan"), DG::TreeView::NoItem);
  // Five insertions succeeded, and the two refused ones left nothing behind.
  EXPECT_EQ(tree.GetItemCount(), 5);
}

TEST(TreeViews, AMultiSelectionTreeTellsOnlyTheUsersSelectionAndListsItsRowsDepthFirst) {
  Host host;
  DG::MultiSelTreeView tree(host, 1);
  int told = 0;
  struct Counter : DG::TreeViewObserver {
    // A local struct cannot use the test's local variable directly, so it counts through a
    // pointer, which must be set before the first notice.
    int* count;
    void TreeViewSelectionChanged(const DG::TreeViewSelectionEvent&) override { ++*count; }
  } counter;
  counter.count = &told;
  tree.Attach(counter);
  const Int32 op = tree.AppendItem(DG::TreeView::RootItem, "Groove");
  const Int32 a = tree.AppendItem(op, "Groove top");
  const Int32 b = tree.AppendItem(DG::TreeView::RootItem, "Drilling");
  // Added last but under Groove, so that row order differs from creation order: the rows run op,
  // a, c, b.
  const Int32 c = tree.AppendItem(op, "Groove bottom");
  tree.SetItemFontStyle(op, 16);
  EXPECT_EQ(tree.GetItemFontStyle(op), 16);
  tree.SelectItem(a);
  tree.SelectItem(b);
  EXPECT_EQ(tree.GetSelectedItems(), (std::vector<Int32>{a, b})) << "code adds to the selection";
  EXPECT_EQ(told, 0) << "code never tells";
  const std::vector<DG::TreeView::Row> rows = tree.GetRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].node, a);
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_EQ(rows[2].node, c);
  EXPECT_EQ(rows[3].node, b);
  // Rows 3 and 4 are c and b. The user's choice replaces the earlier selection of a and b, and the
  // result lists b before c, so it does not follow row order.
  DG::User::SelectTreeRows(host, 1, {3, 4});
  EXPECT_EQ(tree.GetSelectedItems(), (std::vector<Int32>{b, c}));
  EXPECT_EQ(told, 1);
  // The same two rows in another order make the same set, so no second notice is sent.
  DG::User::SelectTreeRows(host, 1, {4, 3});
  EXPECT_EQ(told, 1) << "the same selection tells nothing";
  EXPECT_THROW(DG::User::SelectTreeRows(host, 1, {5}), DG::ScriptError);
  // Removes a and c along with op; c leaves the selection and b, under the root, stays selected.
  tree.DeleteItem(op);
  EXPECT_EQ(tree.GetSelectedItems(), (std::vector<Int32>{b}));
}

TEST(PopUps, SelectionFollowsInsertedAndDeletedEntriesAndSeparatorsCannotBeChosen) {
  Host host;
  DG::PopUp popup(host, 1);
  popup.AppendItem("Top");
  popup.AppendSeparator();
  popup.AppendItem("Bottom");
  // A separator takes up a position of its own, so "Bottom" is entry 3. The insertion at 1 moves
  // it to 4, and deleting it there leaves nothing selected.
  popup.SelectItem(3);
  popup.InsertItem(1, "Automatic");
  EXPECT_EQ(popup.GetSelectedItem(), 4);
  popup.DeleteItem(4);
  EXPECT_EQ(popup.GetSelectedItem(), 0);
  // The entries are now "Automatic", "Top" and the separator, so position 3 is refused and
  // position 2 gives "Top".
  EXPECT_THROW(DG::User::SelectItem(host, 1, 3), DG::ScriptError);
  DG::User::SelectItem(host, 1, 2);
  EXPECT_EQ(popup.GetItemText(popup.GetSelectedItem()), "Top");
}

}  // namespace
