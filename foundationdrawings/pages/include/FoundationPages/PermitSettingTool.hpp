// The foundation palette's settings page: the settings file's path, "Open..." to
// load another file and "Show folder..." to open the file's folder.
#pragma once
#include "DG/Button.hpp"
#include "DG/StaticText.hpp"
#include "FoundationPages/PermitPalette.hpp"

// The settings page's dialog: the foundation base + 1.
constexpr Int32 kPermitSettingsDialog = 1;

class CPermitSettingTool : public CPermitToolChild {
 public:
  enum Item : short { kCaption = 1, kPath = 2, kOpen = 3, kShowFolder = 4 };

  CPermitSettingTool(CPermitToolPalette& palette, DG::TabControl& tab);

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  DG::LeftText path;

 private:
  void Open();
  void ShowFolder();

  DG::Button open_;
  DG::Button showFolder_;
};
