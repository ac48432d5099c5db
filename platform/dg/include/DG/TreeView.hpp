// Tree views: nodes under an invisible root (RootItem), each with an id that stays
// valid until the node is deleted, a text, a value, a font style and an expanded
// flag. A plain tree has one node at most selected (NoItem = none); a
// multi-selection tree (MultiSelTreeView) any number. Selecting from code never
// notifies; only the user's selection (UserSelectItem, UserSelectItems) does.
// Invariant: every node's parent exists; deleting a node deletes its subtree and
// drops the selection inside it.
#pragma once
#include "DG/Item.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace DG {

class TreeViewSelectionEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class TreeViewDoubleClickEvent : public ItemEvent {
 public:
  TreeViewDoubleClickEvent(Item& source, Int32 node) : ItemEvent(source), node_(node) {}
  Int32 GetTreeItem() const { return node_; }

 private:
  Int32 node_;
};

class TreeViewObserver : public virtual ItemObserver {
 public:
  virtual void TreeViewSelectionChanged(const TreeViewSelectionEvent&) {}
  virtual void TreeViewItemDoubleClicked(const TreeViewDoubleClickEvent&) {}
};

class TreeView : public Item {
 public:
  static constexpr Int32 RootItem = 0;
  static constexpr Int32 NoItem = -1;

  TreeView(Panel& panel, short id) : Item(panel, id, Kind::TreeView) {}
  TreeView(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::TreeView) {}

  // A new last child of parent; NoItem when the parent does not exist.
  Int32 AppendItem(Int32 parent, const std::string& text = "");
  // A new child of parent right after its child `after` (the first child when after
  // is NoItem); NoItem when the parent does not exist or `after` is not its child.
  Int32 InsertItem(Int32 parent, Int32 after, const std::string& text = "");
  void DeleteItem(Int32 node);
  void DeleteAllItems() { DeleteItem(RootItem); }
  bool Exists(Int32 node) const { return nodes_.count(node) != 0; }
  Int32 GetItemCount() const { return static_cast<Int32>(nodes_.size()); }
  Int32 GetParentItem(Int32 node) const;
  std::vector<Int32> GetChildren(Int32 node) const;
  // One row per node as the tree shows it when every node is expanded: depth first,
  // children after their parent; the node and its depth (0 for a top-level node).
  struct Row {
    Int32 node;
    int depth;
  };
  std::vector<Row> GetRows() const;

  void SetItemText(Int32 node, const std::string& text);
  std::string GetItemText(Int32 node) const;
  void SetItemValue(Int32 node, Int64 value);
  Int64 GetItemValue(Int32 node) const;
  void ExpandItem(Int32 node);
  void CollapseItem(Int32 node);
  bool IsItemExpanded(Int32 node) const;

  // Font styles of the host (0 plain); any number the caller gives is kept.
  void SetItemFontStyle(Int32 node, Int32 style);
  Int32 GetItemFontStyle(Int32 node) const;

  // A plain tree: the node becomes the only selected one. A multi-selection
  // tree: the node joins the selection. A node that does not exist changes nothing
  // on a multi-selection tree and clears a plain tree's selection.
  void SelectItem(Int32 node);
  void DeselectItem(Int32 node) { selected_.erase(node); }
  void DeselectAllItems() { selected_.clear(); }
  bool IsItemSelected(Int32 node) const { return selected_.count(node) != 0; }
  // The first selected node in node order, NoItem when none.
  Int32 GetSelectedItem() const { return selected_.empty() ? NoItem : *selected_.begin(); }
  // Every selected node, by node id (the order the nodes were appended).
  std::vector<Int32> GetSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  Int32 GetSelectedCount() const { return static_cast<Int32>(selected_.size()); }
  bool IsMultiSelection() const { return multi_; }

  // The user clicks a node: it becomes the only selected one (notifies when the
  // selection changed).
  void UserSelectItem(Int32 node);
  // The user selects exactly these nodes (a multi-selection tree only; a plain
  // tree takes one); every node must exist.
  void UserSelectItems(const std::vector<Int32>& nodes);
  void UserDoubleClick(Int32 node);

 protected:
  TreeView(Panel& panel, short id, bool multi) : Item(panel, id, Kind::TreeView), multi_(multi) {}

 private:
  struct Node {
    Int32 parent = RootItem;
    std::vector<Int32> children;
    std::string text;
    Int64 value = 0;
    Int32 style = 0;
    bool expanded = false;
  };
  void CheckNode(Int32 node) const;
  void Erase(Int32 node);
  void NotifySelection();

  std::map<Int32, Node> nodes_;
  std::vector<Int32> roots_;
  Int32 nextId_ = 1;
  std::set<Int32> selected_;
  bool multi_ = false;
};

// A tree view in which the user selects any number of nodes.
class MultiSelTreeView : public TreeView {
 public:
  MultiSelTreeView(Panel& panel, short id) : TreeView(panel, id, true) {}
};

}  // namespace DG
