// The foundation palette's wall-picking pages: load-bearing walls, stiffening walls
// and columns on dialog B + 2, each with "Select" (the walls or columns its section
// of the settings file recognises) and "Create" (the section's walls made from the
// selected walls' lines, or a marker per selected column), and the base the plinth
// page builds on.
//
// Invariants:
//   - "Select" is enabled exactly when the section's first item has a findgroup;
//   - a Create is one undoable step: all of it or, on a failure, nothing;
//   - after a Create that made walls the floor plan shows the story of the last one;
//     a Create that made nothing leaves the story shown as it is.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/StaticText.hpp"
#include "FoundationDrawings/PermitBase.hpp"
#include "FoundationDrawings/WallLines.hpp"
#include "FoundationPages/PermitPalette.hpp"

// The wall and column pages' dialog: the foundation base + 2.
constexpr Int32 kPermitWallsDialog = 2;

// Texts of foundation list B used by the wall-picking pages.
namespace PermitText {
constexpr Int32 kSelectWallsOrSlabs = 19;  // "Select walls or slabs."
constexpr Int32 kNoColumnSource = 20;      // "There was no suitable source element for creating column marker."
constexpr Int32 kPickInteriorFirst = 22;   // "Please pick the interior area before proceeding."
constexpr Int32 kNoInteriorArea = 23;      // "Please select an element covering the interior area ..."
constexpr Int32 kBearingHint = 24;         // "Select load bearing walls manually and click Create."
constexpr Int32 kStiffHint = 25;           // "Select stiffing walls manually and click Create."
constexpr Int32 kAnchors = 26;             // "Interior side,Middle line,Exterior side"
constexpr Int32 kSelectWalls = 27;         // "Select walls."
}  // namespace PermitText

// The current selection's elements of the type (0: any) read into the list; a failed
// read throws the host's error (an empty selection is no failure).
void PermitFillSelection(kl::CElemListHolder& list, Int32 type);

class CPermitWallTool : public CPermitToolChild, public IPermitInfoText {
 public:
  enum Item : short { kSelect = 1, kCreate = 2, kHint = 3 };

  // hintText: a text of list B shown in item 3, 0 to keep the dialog's.
  CPermitWallTool(CPermitToolPalette& palette, DG::TabControl& tab, const char* section, Int32 dialogOffset,
                  Int32 hintText, const char* helpAnchor, bool columns = false);

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  Int32 GetInfoText(const HostElementRecord* element, std::vector<std::string>& texts) override;

  // Selects the recognised walls (with the column flag: objects, then columns).
  void Select();
  virtual void Create();

  const std::string& Section() const { return section_; }
  CPermitWallLines& WallLines() { return *lines_; }

  DG::Button select;
  DG::Button create;
  DG::LeftText hint;

 protected:
  // Goes to the story (the host's story command).
  static void ShowStory(Int16 story);

 private:
  std::string section_;
  const char* anchor_;
  bool columns_;
  std::unique_ptr<CPermitWallLines> lines_;
};

// "Load bearing walls": the section "loadbearing".
class CPermitBearingTool : public CPermitWallTool {
 public:
  CPermitBearingTool(CPermitToolPalette& palette, DG::TabControl& tab);
};

// "Stiffing walls": the section "stiffwalls".
class CPermitStiffTool : public CPermitWallTool {
 public:
  CPermitStiffTool(CPermitToolPalette& palette, DG::TabControl& tab);
};

// "Columns": a column marker for every selected column or object that an item of
// "columns" fits, selected afterwards.
class CPermitColumnTool : public CPermitWallTool {
 public:
  CPermitColumnTool(CPermitToolPalette& palette, DG::TabControl& tab);
  void Create() override;
};
