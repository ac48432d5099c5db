// Tree view nodes and selection.
#include "DG/TreeView.hpp"

#include "DG/ScriptError.hpp"

#include <algorithm>

namespace DG {

// Keeps tree nodes in a map by id, where each node knows its parent and its ordered children; the
// ids of top-level nodes stand in a separate root list. Adding or deleting a node therefore has to
// change both the map and one sibling list. Ids count upwards and are not reused after a deletion.
// The program's calls ignore an unknown node or return a neutral value, whereas the user's actions
// throw ScriptError and notify the observers of a changed selection.
Int32 TreeView::AppendItem(Int32 parent, const std::string& text) {
  if (parent != RootItem && !Exists(parent)) return NoItem;
  const Int32 id = nextId_++;
  Node node;
  node.parent = parent;
  node.text = text;
  nodes_[id] = node;
  if (parent == RootItem) roots_.push_back(id);
  else nodes_[parent].children.push_back(id);
  return id;
}

Int32 TreeView::InsertItem(Int32 parent, Int32 after, const std::string& text) {
  if (parent != RootItem && !Exists(parent)) return NoItem;
  // This reference and the iterator into it are held while the new node is added to the map below,
  // so the map must be of a kind that leaves existing elements in place on insertion.
  std::vector<Int32>& siblings = parent == RootItem ? roots_ : nodes_[parent].children;
  auto at = siblings.begin();
  // NoItem puts the new node first. With children {5, 8}, after 5 gives {5, new, 8} and after 8
  // appends.
  if (after != NoItem) {
    at = std::find(siblings.begin(), siblings.end(), after);
    // The node to insert after must be a child of the same parent. Returning here, before the id
    // is taken, leaves the tree untouched.
    if (at == siblings.end()) return NoItem;
    ++at;
  }
  const Int32 id = nextId_++;
  Node node;
  node.parent = parent;
  node.text = text;
  nodes_[id] = node;
  siblings.insert(at, id);
  return id;
}

// Removes a node with its whole subtree from the map and the selection, children first. It does
// not touch the sibling list that names the node; DeleteItem unlinks that beforehand.
void TreeView::Erase(Int32 node) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return;
  const std::vector<Int32> children = it->second.children;
  for (Int32 child : children) Erase(child);
  selected_.erase(node);
  nodes_.erase(node);
}

void TreeView::DeleteItem(Int32 node) {
  if (node == RootItem) {
    nodes_.clear();
    roots_.clear();
    selected_.clear();
    return;
  }
  if (!Exists(node)) return;
  // Read before Erase, which destroys the node. Unlinking the top node is enough, since the child
  // lists below it vanish with their owners.
  const Int32 parent = nodes_[node].parent;
  std::vector<Int32>& siblings = parent == RootItem ? roots_ : nodes_[parent].children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  Erase(node);
}

Int32 TreeView::GetParentItem(Int32 node) const {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? NoItem : it->second.parent;
}

std::vector<Int32> TreeView::GetChildren(Int32 node) const {
  if (node == RootItem) return roots_;
  auto it = nodes_.find(node);
  return it == nodes_.end() ? std::vector<Int32>{} : it->second.children;
}

// Lists the tree in display order, parents before children, with depth 0 for the roots. Children
// of collapsed nodes are included.
std::vector<TreeView::Row> TreeView::GetRows() const {
  std::vector<Row> rows;
  std::vector<Row> stack;
  // Pushed in reverse so that the first sibling is popped first. For roots A and B, where A has
  // children C and D, the rows come out as A 0, C 1, D 1, B 0.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    const Row row = stack.back();
    stack.pop_back();
    rows.push_back(row);
    const std::vector<Int32>& children = nodes_.at(row.node).children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, row.depth + 1});
  }
  return rows;
}

void TreeView::SetItemText(Int32 node, const std::string& text) {
  auto it = nodes_.find(node);
  if (it != nodes_.end()) it->second.text = text;
}

std::string TreeView::GetItemText(Int32 node) const {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? "" : it->second.text;
}

void TreeView::SetItemValue(Int32 node, Int64 value) {
  auto it = nodes_.find(node);
  if (it != nodes_.end()) it->second.value = value;
}

Int64 TreeView::GetItemValue(Int32 node) const {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? 0 : it->second.value;
}

void TreeView::ExpandItem(Int32 node) {
  auto it = nodes_.find(node);
  if (it != nodes_.end()) it->second.expanded = true;
}

void TreeView::CollapseItem(Int32 node) {
  auto it = nodes_.find(node);
  if (it != nodes_.end()) it->second.expanded = false;
}

bool TreeView::IsItemExpanded(Int32 node) const {
  auto it = nodes_.find(node);
  return it != nodes_.end() && it->second.expanded;
}

void TreeView::CheckNode(Int32 node) const {
  if (!Exists(node)) throw ScriptError("DG: node " + std::to_string(node) + " does not exist in " + Describe());
}

void TreeView::SetItemFontStyle(Int32 node, Int32 style) {
  auto it = nodes_.find(node);
  if (it != nodes_.end()) it->second.style = style;
}

Int32 TreeView::GetItemFontStyle(Int32 node) const {
  auto it = nodes_.find(node);
  return it == nodes_.end() ? 0 : it->second.style;
}

void TreeView::SelectItem(Int32 node) {
  // In single selection an unknown id thus clears the selection; in multiple selection it changes
  // nothing and a valid node is added to the others.
  if (!multi_) selected_.clear();
  if (Exists(node)) selected_.insert(node);
}

void TreeView::NotifySelection() {
  TreeViewSelectionEvent event(*this);
  NotifyEach<TreeViewObserver>([&](TreeViewObserver& o) { o.TreeViewSelectionChanged(event); });
  NotifyItemChanged();
}

void TreeView::UserSelectItem(Int32 node) {
  CheckNode(node);
  // No event when the node is already the whole selection. If it is one of several, the selection
  // shrinks to it and the observers are told.
  if (selected_.size() == 1 && *selected_.begin() == node) return;
  selected_ = {node};
  NotifySelection();
}

void TreeView::UserSelectItems(const std::vector<Int32>& nodes) {
  // The nodes are all checked before anything changes, so a bad id leaves the selection as it was.
  for (Int32 node : nodes) CheckNode(node);
  if (!multi_ && nodes.size() > 1)
    throw ScriptError("DG: " + Describe() + " selects one node only");
  // As a set, order and repeats do not count as a change: {3, 1, 3} equals a selection of 1 and 3.
  // An empty list clears the selection.
  const std::set<Int32> wanted(nodes.begin(), nodes.end());
  if (wanted == selected_) return;
  selected_ = wanted;
  NotifySelection();
}

void TreeView::UserDoubleClick(Int32 node) {
  // Selects first, so selection observers run before those of the double click. On a node that is
  // already the sole selection just the double click is reported.
  UserSelectItem(node);
  TreeViewDoubleClickEvent event(*this, node);
  NotifyEach<TreeViewObserver>([&](TreeViewObserver& o) { o.TreeViewItemDoubleClicked(event); });
}

}  // namespace DG
