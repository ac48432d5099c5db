// The weatherboard palette's page: the cover type, distance and surface material of
// each wall side, side 1's placement, the update flag and the storey, and the
// commands create (Alt+3), recreate and quantity takeoff. A change of a control
// re-applies the settings to the openings the selection names that already have
// weatherboards. Selecting a weatherboard, an opening or a wall shows the settings
// its sets were made with; nothing is stored until the next command.
//
// The page holds no geometry: it reads "FCAE" and its controls and hands them, with
// the selection, to the model's commands (Cladding/CoverCommands.hpp).
#pragma once
#include <string>
#include <vector>

#include "Cladding/CoverSide.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "UC/UC.hpp"

class CFrameServices;

// Host user-control kind of a surface material picker (value: the material's index).
constexpr Int32 kMaterialControlKind = 16;
// The page's dialog resource, after the language base.
constexpr Int32 kCoverPageRes = 21;
// The UI class of the listing script's weatherboard listing.
constexpr const char* kCoverListingClass = "Cover";

class CFrameCoverAddEditTool : public CFrameListeningPage {
 public:
  enum Item : short {
    kType1Label = 1,
    kType1 = 2,
    kDistance1Label = 3,
    kDistance1 = 4,
    kType2Label = 5,
    kType2 = 6,
    kDistance2Label = 7,
    kDistance2 = 8,
    kSettingsLabel = 9,
    kPlacement = 10,
    kOperationsLabel = 11,
    kStatus = 12,
    kMaterial1 = 13,
    kMaterial2 = 14,
    kCreate = 15,
    kQuantities = 16,
    kPlacementLabel = 17,
    kAutoUpdate = 18,
    kStoreyLabel = 19,
    kStorey = 20,
    kRecreate = 21,
  };
  // Main-list strings of the page.
  static constexpr Int32 kStrSelectTargets = 3;
  static constexpr Int32 kStrWorkedOn = 72;
  static constexpr Int32 kStrPlacements = 74;
  static constexpr Int32 kStrNone = 76;

  CFrameCoverAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameCoverAddEditTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord*) override;

  // The controls into a record; the storey is the types file's "floor" storey when it
  // names one, else the popup's.
  void ReadControls(CFrameCoverToolSettings& settings);
  void FillControls(const CFrameCoverToolSettings& settings);
  // The controls stored as "FCAE"; the record read, when given.
  void SaveSettings(CFrameCoverToolSettings* settings);
  // Item 21 reads "Recreate selected" with a selection, else "Recreate all".
  void UpdateRecreateButton();
  void OnControlChanged(int code);

  void RunCreate(int code);
  void RunRecreate();
  // The listing script's first listing of the class "Cover" over the planks of the
  // whole model (the selection's when there is one), as one command; the status
  // shows how many planks it was handed.
  void RunQuantityTakeoff();

  // The type popups' entries: -1 for "None", else the index of the type in the file.
  const std::vector<int>& TypeEntries() const { return types_; }
  // The storey popup's entries: storey indices, highest first.
  const std::vector<Int16>& StoreyEntries() const { return storeys_; }

 protected:
  void ItemEdited(short id) override;

 private:
  std::vector<API_Guid> Selection();
  std::string TypeIdOfEntry(Int32 entry);
  // The storey the types file's "floor" names; false when it names none.
  bool FloorStorey(Int16& index);

  const CFrameServices& services_;
  DG::LeftText type1Label_, distance1Label_, type2Label_, distance2Label_, settingsLabel_, operationsLabel_,
      status_, placementLabel_, storeyLabel_;
  UC::UC257 type1_, type2_, placement_, storey_;
  DG::LengthEdit distance1_, distance2_;
  DG::UserControl material1_, material2_;
  DG::CheckBox autoUpdate_;
  DG::Button create_, quantities_, recreate_;
  std::vector<int> types_;
  std::vector<Int16> storeys_;
  std::string recreateText_;  // item 21's two labels as the resource has them
  bool filling_ = false;
};
