// The truss page: placement lines from three clicks, the row of trusses of the last
// active line made and updated, the elements picked for the shape, the supports and
// what to avoid, the line's truss type and spacing, single trusses from a picked shape,
// truss IDs, and the pens, line types, layer, material, thickness and level of the
// selected trusses. Every change of the model is one of the truss commands
// (Trusses/TrussCommands.hpp), run as one undoable command; the page keeps only what
// the user works on: the last active line, the chosen truss type, the picked shape
// polygon and its message line.
#pragma once
#include <string>
#include <vector>

#include "Core/DialogHelpers.hpp"
#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Trusses/PageContext.hpp"
#include "Trusses/TrussCommands.hpp"
#include "UC/UC.hpp"

class CFrameServices;

// The page's dialog resource, after the language base.
constexpr Int32 kTrussPageRes = 51;

// A button with three captions taken from its resource text "a,b,c"; a text with fewer
// than two commas leaves the captions empty and the button's text as it is.
class CFrameCaptionButton {
 public:
  CFrameCaptionButton(DG::Panel& panel, short id);
  void ShowCaption(int which);
  DG::Button& GetButton() { return button_; }
  const std::string& Caption(int which) const { return captions_[std::size_t(which)]; }

 private:
  DG::Button button_;
  std::string captions_[3];
};

class CFrameTrussAddEditTool : public CFrameListeningPage, public ITrussPageContext {
 public:
  enum Item : short {
    kHeading = 1,
    kStep = 2,
    kSelectLine = 4,
    kSelectTrusses = 6,
    kLevelRight = 7,
    kLevelRight2 = 8,
    kLevelLeft = 9,
    kLevelLeft2 = 10,
    kLevelRefLabel = 12,
    kLevelRef = 13,
    kPickShape = 14,
    kSelectShape = 15,
    kClearShape = 16,
    kPickAvoid = 17,
    kSelectAvoid = 18,
    kClearAvoid = 19,
    kPickSupport = 20,
    kSelectSupport = 21,
    kClearSupport = 22,
    kTrussType = 23,
    kEditShape = 24,
    kSpacingMode = 25,
    kSpacing = 26,
    kDrawing = 27,
    kShapeLabel = 28,
    kToFill = 29,
    kPickPolygon = 30,
    kLayer = 31,
    kOperationsLabel = 32,
    kAddOrSetShape = 33,
    kGiveIds = 34,
    kSettingsLabel = 35,
    kThicknessLabel = 36,
    kThickness = 37,
    kFloorPlanLabel = 38,
    kContourLabel = 39,
    kPenContour = 40,
    kLineContour = 41,
    kMidLabel = 42,
    kPenMid = 43,
    kLineMid = 44,
    kView3DLabel = 45,
    kPolygonLabel = 46,
    kWire = 47,
    kMaterial = 48,
    kMessage = 49,
  };
  // Main-list texts of the page.
  static constexpr Int32 kStrWireModes = 81;     // "Solid,Wire frame"
  static constexpr Int32 kStrNoShape = 82;       // pick the shape first
  static constexpr Int32 kStrSetShape = 83;      // "Set shape (Alt+3)"
  static constexpr Int32 kStrTrussTypes = 332;
  static constexpr Int32 kStrSpacingModes = 333;
  static constexpr Int32 kStrAdd = 335;          // "Add (Alt+3)"
  static constexpr Int32 kStrLineStart = 338;
  static constexpr Int32 kStrLineEnd = 339;
  static constexpr Int32 kStrLineWidth = 340;
  static constexpr Int32 kStrNoLastLine = 341;
  static constexpr Int32 kStrEnterLine = 22;

  CFrameTrussAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameTrussAddEditTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord*) override;

  // The step button's action: places a line (lineActive 0), else makes or updates
  // the trusses of the first selected line or of the last active one.
  void RunStep();
  // 1 when a line was placed, 0 when its command failed, -1 when an input was
  // cancelled or the layer refused.
  int PlaceLine();
  void AddTrussOrSetShape();
  // "To fill": the first selected truss's polygon as a fill where the user clicks.
  void PolygonsToFills();
  // "Create truss drawing": the drawings of the selected lines' and trusses' IDs in a
  // row from where the user clicks; the selection stays.
  void CreateDrawing();
  // The settings of the items, stored as "FTAE".
  CFrameTrussSettings GetTrussSettings();
  void UpdateItemStates(bool anything, bool lines, bool trusses, bool shape, bool support, bool avoid);
  void DisableLineItems();
  // The page's items after the host selection as it stands (the last selected element
  // to OnSelectionChanged), as after the user's own selection.
  void ReadSelection();

  // ITrussPageContext.
  CFrameTrussSettings TrussSettings() override;
  void SetMessage(const std::string& text, bool keep) override;
  void ShowTrussType(Int32 type) override;
  double RefLevel() override;
  API_Guid LastLine() const override { return lastLine_; }
  void SetLastLine(const API_Guid& line) override { lastLine_ = line; }
  const CklgeoPoly& ShapePolygon() const override { return shapePolygon_; }
  void SetShapePolygon(const CklgeoPoly& polygon) override { shapePolygon_ = polygon; }
  void Alert(const std::string& text) override;

  int LineActive() const { return lineActive_; }
  bool KeepMessage() const { return keepMessage_; }
  Int32 ChosenTrussType() const { return chosenTrussType_; }
  std::string Message() const { return message_.GetText(); }

 protected:
  void ItemEdited(short id) override;

 private:
  // Runs a command body as one undoable command; false when it failed.
  bool Run(const std::function<void(const CFrameCmdContext&)>& body);
  std::vector<API_Guid> Selected(Int32 typeID);
  std::vector<API_Guid> SelectedObjects(const char* partGuid);
  std::vector<API_Guid> CollectElems(const std::vector<Int32>& types, const char* emptyText);
  void PickList(TrussList which, std::vector<API_Guid> picked);
  void ApplySetting(int kind);
  void ShowWorkedCount(int n);
  void EditTrussShape();
  void LevelEdited(short id);
  void SpacingEdited();
  void ShowLevelsOfLine(const HostElementRecord& line, kl::CParamHandler& params);
  API_Guid StepLine();

  const CFrameServices& services_;
  DG::LeftText heading_, levelRefLabel_, shapeLabel_, operationsLabel_, settingsLabel_, thicknessLabel_,
      floorPlanLabel_, contourLabel_, midLabel_, view3DLabel_, polygonLabel_, message_;
  CFrameCaptionButton step_;
  DG::IconButton selectLine_, selectTrusses_, selectShape_, selectAvoid_, selectSupport_;
  DG::LengthEdit levelRight_, levelRight2_, levelLeft_, levelLeft2_, spacing_, thickness_;
  UC::UC257 levelRef_, trussType_, spacingMode_, wire_;
  DG::Button pickShape_, clearShape_, pickAvoid_, clearAvoid_, pickSupport_, clearSupport_, editShape_, drawing_,
      toFill_, pickPolygon_, addOrSetShape_, giveIds_;
  DG::UserControl layer_, penContour_, lineContour_, penMid_, lineMid_, material_;
  CFrameLevelUI levelUi_{services_.Texts()};
  CklgeoPoly shapePolygon_;
  int lineActive_ = 0;
  API_Guid lastLine_{};
  Int32 chosenTrussType_ = 1;
  bool keepMessage_ = false;
  bool filling_ = false;
};
