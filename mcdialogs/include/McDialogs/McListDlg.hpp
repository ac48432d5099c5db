// CFrameMcListDlg: the list page of the machining palette. A multi-selection tree
// of the palette's rows (operations in style 16, the machinings an operation
// generated below it in style 32) and the commands on the selected rows:
// Duplicate, Remove, Select similar, Copy, Paste and Show in AC. The copy buffer is
// the add-on's own text, not the system clipboard.
//
// Show in AC draws the selected machinings as the host's rubber lines while the host
// waits for a point (Esc or a click ends it); the lines, the feedback, the palettes'
// input-busy counter, the palette's status and the status line are put back on
// every path. Click from AC selects the machining whose hotspot the user clicks on
// the floor plan (a timber plank marks each machining with a hotspot coded
// 200000 + 100 * its id).
#pragma once
#include <memory>
#include <string>

#include "DG/StaticText.hpp"
#include "DG/TreeView.hpp"
#include "McDialogs/McChildDlg.hpp"
#include "McDialogs/McRows.hpp"

class CFrameCmdContext;

class CFrameMcListDlg : public CFrameMcChildDlg, public DG::TreeViewObserver {
 public:
  enum Item : short {
    kTree = 1,
    kDuplicate = 2,
    kRemove = 3,
    kSelectSimilar = 4,
    kCopy = 5,
    kPaste = 6,
    kStatus = 7,
    kClickFromAc = 8,
    kShowInAc = 9,
  };
  // Host font styles of operation rows and of generated machinings.
  static constexpr Int32 kOperationStyle = 16;
  static constexpr Int32 kGeneratedStyle = 32;

  CFrameMcListDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameMcListDlg() override;

  void DoCommand(Int32 item) override;
  void OnSelectionUpdated(const kl::GuidSet& guids) override;
  void TreeViewSelectionChanged(const DG::TreeViewSelectionEvent&) override;

  // Fills the tree from the palette's rows.
  void FillTree();
  // Brings the tree from `shown` (the rows it shows, with their items) to the
  // palette's rows: the item of a row that is still there (the same plank, kind,
  // index, type, text and parent) stays with its selection and expansion, the rest
  // go and the new rows' items are inserted in their places. The rows' selection is
  // then read from the tree.
  void SyncTree(const SMcRows& shown);
  // What the tree's updates did so far: whole fills, and the items a sync inserted
  // and deleted.
  struct SUpdates {
    int fills = 0;
    int inserted = 0;
    int deleted = 0;
  };
  const SUpdates& Updates() const { return updates_; }
  // The rows' selection from the tree's.
  void ReadTreeSelection();
  // Enable rules and the status line.
  void UpdateButtons();
  // Duplicate's test (run false) and run.
  bool Duplicate(bool run);
  // Shows the selected rows' machinings until a click or Esc.
  void ShowInHost();
  // Asks for a click and selects the machining whose hotspot was clicked.
  void ClickFromHost();
  // Selects the row of the clicked plank's machining whose hotspot the neighbour
  // names (its index among the element's hotspots) as the tree's only selected
  // item; true when one was found. The plank is looked up in the command's scope.
  bool SelectRowOfHotspot(const CFrameCmdContext& ctx, const API_Neig& clicked);
  void Remove();
  void SelectSimilar();
  void Paste();

  DG::MultiSelTreeView& Tree() { return *tree_; }
  DG::Button& GetButton(Item item) const;
  std::string StatusText() const { return status_->GetText(); }

  // The add-on's copy buffer.
  static std::string& CopyBuffer();

 private:
  std::unique_ptr<DG::MultiSelTreeView> tree_;
  std::unique_ptr<DG::Button> buttons_[10];
  std::unique_ptr<DG::LeftText> status_;
  std::string format_;
  std::string statusLine_;
  int plankCount_ = 0;
  SUpdates updates_;
};
