// Tree views: nodes under an invisible root (RootItem), each with an id that stays
// valid until the node is deleted, a text, a value and an expanded flag; one node
// at most is selected (NoItem = none).
// Invariant: every node's parent exists; deleting a node deletes its subtree and
// drops a selection inside it.
#pragma once
#include "DG/Item.hpp"

#include <map>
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
  void DeleteItem(Int32 node);
  void DeleteAllItems() { DeleteItem(RootItem); }
  bool Exists(Int32 node) const { return nodes_.count(node) != 0; }
  Int32 GetItemCount() const { return static_cast<Int32>(nodes_.size()); }
  Int32 GetParentItem(Int32 node) const;
  std::vector<Int32> GetChildren(Int32 node) const;

  void SetItemText(Int32 node, const std::string& text);
  std::string GetItemText(Int32 node) const;
  void SetItemValue(Int32 node, Int64 value);
  Int64 GetItemValue(Int32 node) const;
  void ExpandItem(Int32 node);
  void CollapseItem(Int32 node);
  bool IsItemExpanded(Int32 node) const;

  void SelectItem(Int32 node) { selected_ = Exists(node) ? node : NoItem; }
  Int32 GetSelectedItem() const { return selected_; }

  void UserSelectItem(Int32 node);
  void UserDoubleClick(Int32 node);

 private:
  struct Node {
    Int32 parent = RootItem;
    std::vector<Int32> children;
    std::string text;
    Int64 value = 0;
    bool expanded = false;
  };
  void CheckNode(Int32 node) const;
  void Erase(Int32 node);

  std::map<Int32, Node> nodes_;
  std::vector<Int32> roots_;
  Int32 nextId_ = 1;
  Int32 selected_ = NoItem;
};

}  // namespace DG
