// The plank palette's page "Create dimension drawings": the storey, layer and widest
// row of the plank drawings, and the command that makes or updates the drawings of
// the selected planks (one per group of equal planks), or with nothing selected
// updates every plank drawing of every storey. The page shares its slot with the
// dimensioning tool; its popup (item 8) switches between the two at the next idle.
//
// Invariants:
//   - "TBPR" holds the page's storey, layer name and row width after every change
//     of them and before every command; a layer name that no longer exists shows
//     layer 1, a storey that no longer exists the current one;
//   - a command is one undoable step: a failure inside it leaves the model as it
//     was and is alerted after the step; holding Ctrl rebuilds drawings that are
//     current too;
//   - nothing thrown by a popup, an edit or a notification leaves the page: it is
//     logged.
#pragma once
#include <vector>

#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "UC/UC.hpp"

class CFrameServices;
struct CFrameProjSettings;
class CFrameConfigStore;

// The page's dialog resource, after the language base.
constexpr Int32 kProjToolPageRes = 22;

// "TBPR" of the configuration store into the settings: the stored bytes (at most
// 272) over the defaults (maximum width "maxwidth" of "settings/misc/projections",
// else 80; layer "layer" there; the current storey), byte 134 cleared. False when
// the block is not stored.
bool LoadProjToolPrefs(const CFrameConfigStore& config, CFrameProjSettings& settings);
void StoreProjToolPrefs(CFrameConfigStore& config, const CFrameProjSettings& settings);

class CFrameProjTool : public CFrameListeningPage {
 public:
  enum Item : short {
    kDo = 1,
    kStoryLabel = 2,
    kStory = 3,
    kLayerLabel = 4,
    kLayer = 5,
    kWidthLabel = 6,
    kWidth = 7,
    kMode = 8,
    kTargets = 9,
    kStatus = 10,
  };
  static constexpr Int32 kStrUpdatedAll = 46;   // "Updated all dimension drawings, %d pcs"
  static constexpr Int32 kStrSelected = 47;     // "Created/updated selected, %d planks"
  static constexpr Int32 kStrNoSelection = 48;  // "No selection - updating dim drawings from all floors"
  static constexpr Int32 kStrModes = 147;       // "Create/update dim drawings,Dimensioning tool"

  CFrameProjTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameProjTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  bool GetNoSelectionText(char* buffer, std::size_t size) override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord* change) override;

  std::string StatusText() const { return status_.GetText(); }
  std::string TargetsText() const { return targets_.GetText(); }
  // The storeys of the popup, in its order (highest first).
  const std::vector<Int16>& Stories() const { return stories_; }

 protected:
  void ItemEdited(short id) override;

 private:
  // The page's values into the settings and "TBPR".
  void Save(CFrameProjSettings& settings);

  const CFrameServices& services_;
  DG::Button do_;
  DG::LeftText storyLabel_, layerLabel_, widthLabel_, targets_, status_;
  DG::PopUp story_;
  DG::UserControl layer_;
  DG::LengthEdit width_;
  UC::UC257 mode_;
  std::vector<Int16> stories_;
  bool filling_ = false;
};
