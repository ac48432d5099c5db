// The foundation palette's plinth page "Plinths and slabs": plinth walls from the
// selected walls, their labels and the selected slabs' level markings, as one
// undoable step. The plinth type comes from the walls' composites or fills, one
// forced type, or the values typed on the page; the exterior side of a wall from its
// composite or fill, or an interior area picked from slabs, fills or zones.
//
// Invariants:
//   - the page's choices live in "PMBA": read by every refresh, written by every
//     Create and when the page closes; the two "Add to value:" numbers and the
//     interior area live for the add-on's run instead;
//   - the preview shows exactly the texts a label made now would carry, for the
//     element last selected (a wall or a slab);
//   - a Create is all of it or, on a failure, nothing; the story shown changes only
//     after a Create that made something.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "FoundationDrawings/BaseBlock.hpp"
#include "FoundationPages/PermitWallTool.hpp"
#include "KlHost/ElemNotify.hpp"
#include "UC/UC.hpp"

// The plinth page's dialog: the foundation base + 3.
constexpr Int32 kPermitPlinthDialog = 3;

class CPermitBaseTool : public CPermitWallTool, public kl::IAcadElemNotifyEvents {
 public:
  enum Item : short {
    kMark1 = 5,
    kAdd1 = 7,
    kMark2 = 9,
    kAdd2 = 11,
    kPreview = 14,
    kTitle = 16,
    kTitles = 17,
    kModeTypes = 18,
    kModeForce = 19,
    kForceTypes = 20,
    kExteriorFirst = 22,
    kExteriorLast = 23,
    kExteriorPicked = 24,
    kPickInterior = 25,
    kModeValues = 28,
    kFirstValue = 30,  // 30, 32 ... 42: the seven set values
    kAnchor = 45
  };

  CPermitBaseTool(CPermitToolPalette& palette, DG::TabControl& tab);
  ~CPermitBaseTool() override;

  void DoCommand(Int32 itemId) override;
  void RefreshPage() override;
  void Create() override;
  Int32 GetInfoText(const HostElementRecord* element, std::vector<std::string>& texts) override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord* neig) override;

  // The dialog's state as a block, stored as "PMBA"; the add values taken.
  CPermitBaseBlock ReadBlock();
  void UpdatePreview(const HostElementRecord* element);
  void PickInterior();

  const std::vector<std::string>& Titles() const { return titles_; }

  DG::CheckBox mark1, mark2;
  DG::RealEdit add1, add2;
  DG::LeftText preview;
  DG::TextEdit title;
  UC::UC257 titles;
  DG::RadioButton modeTypes, modeForce, modeValues;
  UC::UC257 forceTypes;
  DG::RadioButton exteriorFirst, exteriorLast, exteriorPicked;
  DG::Button pickInterior;
  std::array<DG::LengthEdit, 7> values;
  std::array<DG::LeftText, 8> valueCaptions;  // items 29, 31 ... 41 and 44
  UC::UC257 anchor;

 protected:
  void ItemEdited(short id) override;

 private:
  std::vector<std::string> titles_;      // the settings file's titles, as the file has them
  std::vector<XMLItem> forceNodes_;      // the "forcetype" nodes, in item 20's order
  bool listening_ = false;
};

// The process-wide "Add to value:" numbers of the plinth page.
struct CPermitBaseAddValues {
  double add1 = 0;
  double add2 = 0;
};
CPermitBaseAddValues& PermitBaseAddValues();
