// The list page's tree kept in step with the palette's rows. A sync touches only
// the items of rows that came, went or changed: an item stays where a row of the
// same plank, kind, type and text (under the same parent item) is listed again,
// with the user's selection and expansion; its row's index may differ (a machining
// before it on the plank went), the row it stands for is the new one.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Core/Services.hpp"
#include "McDialogs/McListDlg.hpp"
#include "McDialogs/McToolPalette.hpp"

namespace {

// What an item shows of a row.
struct SItemLook {
  API_Guid plank{};
  EMcRowKind kind = EMcRowKind::Machining;
  int type = 0;
  std::string text;
};

struct SItemLookLess {
  bool operator()(const SItemLook& a, const SItemLook& b) const {
    if (kl::GuidLess()(a.plank, b.plank)) return true;
    if (kl::GuidLess()(b.plank, a.plank)) return false;
    return std::tie(a.kind, a.type, a.text) < std::tie(b.kind, b.type, b.text);
  }
};

// Of a sequence of positions, the entries of one longest increasing run: the items
// that keep their order among their siblings (the others move, by being made
// again). Entries of -1 (no position) are never kept.
std::vector<bool> KeptInOrder(const std::vector<int>& positions) {
  std::vector<bool> kept(positions.size(), false);
  std::vector<std::size_t> tails;                              // entry ending the best run of each length
  std::vector<std::ptrdiff_t> before(positions.size(), -1);  // the entry before it in its run
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] < 0) continue;
    const auto at = std::lower_bound(tails.begin(), tails.end(), positions[i],
                                     [&](std::size_t t, int p) { return positions[t] < p; });
    if (at != tails.begin()) before[i] = std::ptrdiff_t(*(at - 1));
    if (at == tails.end())
      tails.push_back(i);
    else
      *at = i;
  }
  for (std::ptrdiff_t i = tails.empty() ? -1 : std::ptrdiff_t(tails.back()); i >= 0; i = before[std::size_t(i)])
    kept[std::size_t(i)] = true;
  return kept;
}

// The position of each item among the children of its parent.
std::map<Int32, int> SiblingPositions(const DG::TreeView& tree, Int32 parent) {
  std::map<Int32, int> at;
  const std::vector<Int32> children = tree.GetChildren(parent);
  for (std::size_t i = 0; i < children.size(); ++i) at[children[i]] = int(i);
  return at;
}

// Keeps, of the rows in `group` (one parent's, in list order) that matched, those
// whose items stay in order under `parent`; the others lose their match.
void KeepInOrder(const DG::TreeView& tree, Int32 parent, const std::vector<std::size_t>& group,
                 const std::vector<SMcRow>& shown, std::vector<int>& match) {
  const std::map<Int32, int> at = SiblingPositions(tree, parent);
  std::vector<int> positions(group.size(), -1);
  for (std::size_t k = 0; k < group.size(); ++k) {
    const int j = match[group[k]];
    if (j < 0) continue;
    const auto it = at.find(shown[std::size_t(j)].treeItem);
    positions[k] = it != at.end() ? it->second : -1;
  }
  const std::vector<bool> kept = KeptInOrder(positions);
  for (std::size_t k = 0; k < group.size(); ++k)
    if (!kept[k]) match[group[k]] = -1;
}

}  // namespace

void CFrameMcListDlg::SyncTree(const SMcRows& shown) {
  std::vector<SMcRow>& rows = Palette().Rows().rows;
  const std::vector<SMcRow>& old = shown.rows;
  const auto lookOf = [&](const SMcRow& row, std::string text) {
    return SItemLook{row.plank, row.kind, row.type, std::move(text)};
  };

  // The shown items by what they show, each look's items in list order.
  std::map<SItemLook, std::vector<std::size_t>, SItemLookLess> shownBy;
  for (std::size_t j = 0; j < old.size(); ++j)
    if (tree_->Exists(old[j].treeItem)) shownBy[lookOf(old[j], tree_->GetItemText(old[j].treeItem))].push_back(j);

  // Each row takes the first item not taken yet that shows it under its parent's item.
  std::vector<std::string> texts(rows.size());
  std::vector<int> match(rows.size(), -1);
  std::vector<bool> taken(old.size(), false);
  for (const bool children : {false, true})
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const SMcRow& row = rows[i];
      if ((row.parent >= 0) != children) continue;
      texts[i] = McRowText(Services(), row);
      if (children && match[std::size_t(row.parent)] < 0) continue;
      const auto found = shownBy.find(lookOf(row, texts[i]));
      if (found == shownBy.end()) continue;
      for (std::size_t j : found->second) {
        if (taken[j]) continue;
        if (children ? old[j].parent != match[std::size_t(row.parent)] : old[j].parent >= 0) continue;
        match[i] = int(j);
        taken[j] = true;
        break;
      }
    }

  // Items that keep their order stay; a parent made again takes its children along.
  std::vector<std::size_t> top;
  std::map<std::size_t, std::vector<std::size_t>> childrenOf;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].parent < 0)
      top.push_back(i);
    else
      childrenOf[std::size_t(rows[i].parent)].push_back(i);
  }
  KeepInOrder(*tree_, DG::TreeView::RootItem, top, old, match);
  for (auto& [parent, group] : childrenOf) {
    if (match[parent] < 0) {
      for (std::size_t i : group) match[i] = -1;
      continue;
    }
    KeepInOrder(*tree_, old[std::size_t(match[parent])].treeItem, group, old, match);
  }

  // Every shown item no row keeps goes (a parent's children with it).
  std::vector<bool> kept(old.size(), false);
  for (int j : match)
    if (j >= 0) kept[std::size_t(j)] = true;
  for (std::size_t j = 0; j < old.size(); ++j) {
    if (kept[j] || !tree_->Exists(old[j].treeItem)) continue;
    tree_->DeleteItem(old[j].treeItem);
  }
  for (std::size_t j = 0; j < old.size(); ++j)
    if (!kept[j]) ++updates_.deleted;

  // The new rows' items, each right after the item before it among its siblings.
  Int32 previous = DG::TreeView::NoItem;
  for (std::size_t i : top) {
    SMcRow& row = rows[i];
    if (match[i] >= 0) {
      row.treeItem = old[std::size_t(match[i])].treeItem;
    } else {
      row.treeItem = tree_->InsertItem(DG::TreeView::RootItem, previous, texts[i]);
      if (row.kind == EMcRowKind::Operation) tree_->SetItemFontStyle(row.treeItem, kOperationStyle);
      ++updates_.inserted;
    }
    previous = row.treeItem;
    const auto group = childrenOf.find(i);
    if (group == childrenOf.end()) continue;
    // A parent that shows its first children opens, as a fill opens it.
    const bool opens = match[i] < 0 || tree_->GetChildren(row.treeItem).empty();
    Int32 previousChild = DG::TreeView::NoItem;
    for (std::size_t c : group->second) {
      SMcRow& child = rows[c];
      if (match[c] >= 0) {
        child.treeItem = old[std::size_t(match[c])].treeItem;
      } else {
        child.treeItem = tree_->InsertItem(row.treeItem, previousChild, texts[c]);
        tree_->SetItemFontStyle(child.treeItem, kGeneratedStyle);
        ++updates_.inserted;
      }
      previousChild = child.treeItem;
    }
    if (opens) tree_->ExpandItem(row.treeItem);
  }
  ReadTreeSelection();
}
