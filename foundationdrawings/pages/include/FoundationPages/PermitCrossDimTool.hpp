// The foundation palette's cross dimensions page: "Create" asks for two corners,
// pair after pair, each pair one dimension in its own undoable step, until Esc.
#pragma once
#include <string>

#include "DG/Button.hpp"
#include "DG/StaticText.hpp"
#include "FoundationPages/PermitPalette.hpp"

// The page's dialog: the foundation base + 5.
constexpr Int32 kPermitCrossDimDialog = 5;

class CPermitCrossDimTool : public CPermitToolChild {
 public:
  enum Item : short { kCreate = 1, kStatus = 2 };

  CPermitCrossDimTool(CPermitToolPalette& palette, DG::TabControl& tab);
  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void RunCrossDims();

  DG::Button create;
  DG::LeftText status;

 private:
  std::string remembered_;
};
