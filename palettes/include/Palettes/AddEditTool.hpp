// The plank palette's page "Add and edit planks": with nothing selected it describes
// the next plank and adds it from clicks; with planks selected every change of a
// control is written at once to all of them, as one undo step per change.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "Core/Services.hpp"
#include "Palettes/AddEditSettings.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Palettes/PlankCommands.hpp"

// Host user-control kind of a layer list (value: the layer's index).
constexpr Int32 kLayerControlKind = 18;

class CFrameAddEditTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids; the tests name them the same way.
  enum Item : short {
    kAdd = 1,
    kType = 3,
    kWidth = 5,
    kHeight = 7,
    kMaxLength = 9,
    kAnchor = 11,
    kLevel = 13,
    kLength = 15,
    kLevelLabel = 16,
    kLevelRef = 17,
    kTilt = 19,
    kRotation = 21,
    kLayer = 23,
    kUsages = 26,
    kUsage = 28,
    kTop = 30,
    kSwap = 31,
    kStatus = 32,
    kGiveIds = 33,
    kPick = 36,
    kPickChoice = 37,
    kReset = 39,
    kSpecial = 41,
    kLevelPos = 42,
    kForceId = 43,
    kTypeId = 44,
    kPresets = 45,
    kDumpParams = 998,     // hot key only: the selected planks' parameters into the log
    kDumpRelations = 999,  // hot key only: the selected planks' relations into the log
  };

  // The page reads its texts, its settings block and the drawing plane through the
  // services, which outlive it.
  CFrameAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameAddEditTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  bool GetNoSelectionText(char* buffer, std::size_t size) override;
  bool GetSelectionText(char* buffer, std::size_t size) override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;
  void OnProjectEvent(Int32 code, Int32 param) override;
  // The plank-type popup's tool tip is the chosen material's description; other
  // items keep theirs.
  void GetItemTooltip(const DG::ItemHelpEvent& ev, GS::UniString* text);
  void ItemToolTipRequested(const DG::ItemHelpEvent& ev, GS::UniString* text) override { GetItemTooltip(ev, text); }

  // Without a selection the page keeps its values; else it shows the last selected plank's.
  void SelectionChanged();
  void LoadFromPlank(const API_Guid& guid);
  // The level edit shows the plank's anchor point above the reference plane.
  void ShowPlankLevel(const API_Guid& guid);
  void ShowSelectedLevel();
  // The level of the reference plane without a drawing plane.
  double RefLevel();
  // Picks the drawing plane by the pick choice (0..7); the result into the status line.
  void PickPlane();

  // The settings as the controls show them, stored as block "TBAE". Inside a
  // change (a ChangeScope) the page model is brought up to date with the controls
  // and the block is written once, when the change ends.
  CFrameAddEditSettings StoreSettings();
  // The placement input of the page's values.
  CFrameNewPlankInput PlankInput(const CFrameAddEditSettings& settings);
  void UpdateState(bool fill);
  // The chosen preset entry v (1 "Select...", 2..21 the presets, then "Save as preset").
  void ChoosePreset(short v);
  // Edits the selected planks with the change set; failures are alerted.
  void Apply(UInt32 changes);

 protected:
  // Each change is one ChangeScope: the popups, the number and text fields, the
  // ID box and the user controls each have their handling below.
  void ItemEdited(short id) override;

 private:
  void PopUpEdited(short id);
  void NumberEdited(short id);
  void TextEdited(short id);
  void ForceIdEdited();
  void ControlEdited(short id);

  // One change of the page (an item event, a command, a selection or project event):
  // the block "TBAE" is read at the change's first StoreSettings and written once at
  // its end, on every path. Changes nest; the outermost one writes.
  using ChangeScope = CFramePageModel<CFrameAddEditSettings>::Change;
  // The block as the current change holds it, else as stored.
  CFrameAddEditSettings CurrentSettings() const { return model_.Current(); }
  // `settings` becomes the block: kept by the current change, else written now.
  void KeepSettings(const CFrameAddEditSettings& settings) { model_.Keep(settings); }
  void FillPresets(const CFrameAddEditSettings& settings);
  void FillSpecialOperations();
  void RunSpecialOperation(short v);
  // The lengthwise shape commands, k = 1..10 counted from the shapes' header.
  void RunShapeOperation(short k);
  bool HasSelection();
  // The user's drawing plane when it is set and not vertical, else null.
  const double* SlopedDrawingPlane() const;

  const CFrameServices& services_;
  DG::LeftText top_, status_, levelLabel_;
  DG::Button add_, pick_, reset_, swap_, giveIds_;
  DG::PopUp type_, presets_, usages_, pickChoice_, special_, levelRef_;
  DG::CheckBox forceId_;
  DG::TextEdit typeId_, usage_;
  DG::LengthEdit width_, height_, maxLength_, level_, length_;
  DG::AngleEdit tilt_, rotation_;
  DG::UserControl anchor_, levelPos_, layer_;
  std::vector<std::string> usageIds_;
  std::vector<std::string> materialIds_;
  // The special operations' machining tools, in menu order from mcToolBase_.
  std::vector<XMLItem> mcTools_;
  // "name (id)" of the chosen material, or its id when the two are the same.
  std::string materialDescription_;
  bool filling_ = false;
  CFramePageModel<CFrameAddEditSettings> model_;
  // The level label as the resource has it, saved on the first refresh.
  std::string labelText_;
  short labelHeight_ = 0;
  bool labelSaved_ = false;
  // Entries of the special-operations menu: the first machining tool, and the shapes' header.
  short mcToolBase_ = 0, mcToolCount_ = 0, shapeBase_ = 0;
  // The stored lengthwise shape and its clear flag.
  CFrameLengthShape shape_;
};
