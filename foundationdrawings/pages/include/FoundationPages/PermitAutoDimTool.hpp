// The foundation palette's "Dims" page: "Create" dimensions the foundation plan of
// the current story in one undoable step; with a selection, only the selected
// elements are tied to the plinths.
#pragma once
#include "DG/Button.hpp"
#include "FoundationPages/PermitPalette.hpp"

// The page's dialog: the foundation base + 4.
constexpr Int32 kPermitAutoDimDialog = 4;

class CPermitAutoDimTool : public CPermitToolChild {
 public:
  enum Item : short { kCreate = 1, kHint = 2 };

  CPermitAutoDimTool(CPermitToolPalette& palette, DG::TabControl& tab);
  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override {}
  void RunAutoDims();

  DG::Button create;
};
