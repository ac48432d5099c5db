// The plank palette's dimensioning tool: the other form of slot 9 (its popup, item 2,
// switches back to the dimension drawings page at the next idle). The user selects
// planks, other elements or trusses, chooses the points to measure (smallest, middle,
// largest along the line) and a preset, presses "Create (Alt+3)" and clicks the begin
// and the end of a line: one host dimension along it measures every selected element.
//
// Invariants:
//   - "TBDT" (8 bytes, the main configuration file) holds the three boxes after every
//     change of a box or a popup and before every command; a shorter stored block is
//     not read (the boxes stay off);
//   - a preset's "setmin", "setmid" and "setmax" set their boxes when present ("1"
//     checks, anything else clears) and leave them as they were when absent; its
//     "dimlinesettings" go into the host's dimension tool defaults and onto the
//     dimension made, its "text" becomes the dimension's title;
//   - a command is one undoable step and runs only while no other palette command
//     runs (the palettes' busy counter, held for its length); a cancelled line makes
//     nothing and reports 0 points;
//   - nothing thrown by a box, a popup or a notification leaves the page: it is
//     logged; a command's failure is alerted.
#pragma once
#include <vector>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "HostAPI/Records.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpXml/XMLItem.hpp"
#include "UC/UC.hpp"

class CFrameServices;
class CFrameConfigStore;
class CFrameCmdContext;
class CFrameDimPoints;

// The page's dialog resource, after the language base.
constexpr Int32 kDimToolPageRes = 23;

// The three boxes as "TBDT" keeps them.
struct CFrameDimToolBoxes {
  static constexpr const char* kTag = "TBDT";
  static constexpr Int32 kSize = 8;
  bool min = false, middle = false, max = false;

  // The stored block, all off when none of at least 8 bytes is stored.
  static CFrameDimToolBoxes Read(const CFrameConfigStore& config);
  void Write(CFrameConfigStore& config) const;
  // The preset's "setmin", "setmid" and "setmax" applied.
  void Apply(const XMLItem& preset);
  bool Any() const { return min || middle || max; }
};

// The presets: the named children of "settings/dimpresets", in document order.
std::vector<XMLItem> DimToolPresets(const XMLItem& root);

// What one measured element gives the line: its head (zero for a free point) and
// the points to add.
struct SFrameDimToolPick {
  HostElementHeader elem{};
  std::vector<API_Coord> points;
};

// The candidate points of each element, in the order given, for a line from `begin`
// along `direction`: a plank shown on the story by the four corners of its section at
// the axis end nearer the line (planks not shown there give none), a drawn plank copy
// by its hotspots inside its drawn outline, a truss by its outline's corners, any
// other element by its hotspots.
std::vector<SFrameDimToolPick> DimToolCandidates(const CFrameCmdContext& ctx, const std::vector<API_Guid>& elements,
                                                 const API_Coord& begin, const API_Coord& direction, Int16 story);
// Of each element's candidates the smallest and the largest along the line (equal
// within 1e-4: the one nearer the line) go in as the boxes ask, the middle halfway
// between them; each point carries its element unless `staticDim`.
void AddDimToolPoints(const std::vector<SFrameDimToolPick>& picks, const CFrameDimToolBoxes& boxes, bool staticDim,
                      CFrameDimPoints& line);

// The command's work once the line is clicked: the elements measured along the line
// from `begin` towards `end` as the boxes ask, one host dimension with the tool's
// defaults and the preset's settings and title (an empty preset: none) on the
// command's current storey. The points of the line, those left free in `unattached`;
// nothing is made for fewer than two points. The host's refusals throw
// kl::CAcadException.
Int32 CreateDimToolDimension(CFrameCmdContext& ctx, const API_Coord& begin, const API_Coord& end,
                             const std::vector<API_Guid>& elements, const CFrameDimToolBoxes& boxes,
                             const XMLItem& preset, Int32& unattached);

class CFrameDimTool : public CFrameListeningPage {
 public:
  enum Item : short {
    kCreate = 1,
    kMode = 2,
    kTargets = 3,
    kStatus = 4,
    kPointsGroup = 5,
    kMin = 6,
    kMiddle = 7,
    kMax = 8,
    kPresetLabel = 9,
    kPreset = 10,
  };
  static constexpr Int32 kStrProduct = 1;
  static constexpr Int32 kStrNoTargets = 3;  // "Please select targets with ArchiCAD selection tool"
  static constexpr Int32 kStrEmpty = 16;     // "Empty"
  static constexpr Int32 kStrWorkedOn = 72;  // "Worked on %d element(s)."
  static constexpr Int32 kStrModes = 147;    // "Create/update dim drawings,Dimensioning tool"
  static constexpr Int32 kStrBegin = 148;    // "Click the begin point"
  static constexpr Int32 kStrEnd = 149;      // "Click the end point"
  static constexpr Int32 kStrStatic = 150;   // " %d STATIC DIMS."

  CFrameDimTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameDimTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord* change) override;

  std::string StatusText() const { return status_.GetText(); }
  std::string TargetsText() const { return targets_.GetText(); }
  CFrameDimToolBoxes Boxes() const;
  // The preset of the popup's entry; empty for "Empty".
  XMLItem ChosenPreset() const;

 protected:
  void ItemEdited(short id) override;

 private:
  void StoreBoxes();
  void ApplyPreset();
  // The command: the points of the line made into one dimension; the points made and
  // those left free (in `unattached`).
  Int32 Create(CFrameCmdContext& ctx, Int32& unattached);

  const CFrameServices& services_;
  DG::Button create_;
  DG::LeftText targets_, status_, presetLabel_;
  DG::GroupBox pointsGroup_;
  DG::CheckBox min_, middle_, max_;
  UC::UC257 mode_;
  DG::PopUp preset_;
  bool filling_ = false;
};
