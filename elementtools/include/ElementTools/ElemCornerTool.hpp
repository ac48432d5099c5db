// The corner page of the element palette ("Corners and joints"): the corner type of
// each of the four sides of elements (left, right, bottom, top) chosen from the
// corner types offered (the user's custom corners, then the catalogue's script
// corners), applied to the selected elements, and the picks from which the custom
// corner dialog learns a corner type.
//
// Invariants:
//   - the side rows are stored in the global corner XML ("FESE", nodes "corner%d"
//     with "id", "cornertype" and "state") on every change of a check or a popup and
//     before every command; the page keeps no corner settings of its own;
//   - popup entry 1 is "no corner"; entry n + 2 is element n of the side's list; a
//     null list element (a separator, wherever the option type changes) reads as no
//     corner;
//   - "Apply" is one undoable command over every selected element and the
//     neighbours it adjusts: all of it or nothing;
//   - the picks (edge plank, picked planks, connecting element) stay until Apply or a
//     confirmed custom corner dialog clears them.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "Elements/ElemCornerLearn.hpp"
#include "Elements/ElemOptions.hpp"
#include "KlHost/GuidSet.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "UC/UC.hpp"

class CFrameElemCorners;

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kCornerPageRes = 25;

// What the custom corner dialog learns from: the picks of the corner page.
struct SFrameCornerPicks {
  kl::GuidSet planks;
  API_Guid edgePlank{};
  API_Guid connecting{};
};
// The custom corner dialog's run over the list with the picks (pieces in GUID
// order); true when the user confirmed. Filled at start with the dialog's run
// routine; without one the page's button changes nothing.
using CornerDialogRun = std::function<bool(CFrameElemCorners& list, const SFrameCornerPick& picks)>;
void SetCornerDialogRun(CornerDialogRun run);

class CFrameElemCornerTool : public CFrameListeningPage {
 public:
  enum Item : short {
    kHeading = 1,
    kLeft = 2,
    kLeftPopup = 3,
    kRight = 4,
    kRightPopup = 5,
    kReplank = 6,
    kResult = 7,
    kApply = 8,
    kTop = 9,
    kTopPopup = 10,
    kBottom = 11,
    kBottomPopup = 12,
    kFindConnecting = 13,
    kAdjustConnecting = 14,
    kLearnHeading = 15,
    kPickEdge = 16,
    kSelectEdge = 17,
    kPickPlanks = 18,
    kSelectPlanks = 19,
    kPickConnecting = 20,
    kSelectConnecting = 21,
    kPlankCount = 22,
    kCustomCorners = 23
  };
  // Corner numbers of the sides.
  enum Side : int { kSideLeft = 1, kSideRight = 2, kSideBottom = 3, kSideTop = 4 };

  CFrameElemCornerTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameElemCornerTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The side rows into the global corner XML, stored as "FESE".
  void SaveCorners();
  // The selected element's corners shown: a side its master layer has a corner
  // node for gets its popup from the node and a bold check. False when the last
  // selected element is no element layer or does not open.
  bool ShowSelectedElement();
  // "Apply": the checked sides' corners given to the selected elements (and their
  // neighbours, as the connecting checks ask) in one undoable command.
  void ApplyCorners();
  // The edge plank (connecting off) or the connecting element's master layer
  // (connecting on) from the first selected element.
  void PickElem(API_Guid& target, bool connecting);
  // Adds the selected planks to the picked planks.
  void PickPlanks();
  void UpdateStatus();

  // The popup lists (null entries are separators).
  const std::vector<COptionBase*>& SideList() const { return sideList_; }
  const std::vector<COptionBase*>& BottomList() const { return bottomList_; }
  const std::vector<COptionBase*>& TopList() const { return topList_; }
  const SFrameCornerPicks& Picks() const { return picks_; }

 protected:
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  struct Row {
    DG::CheckBox* check;
    UC::UC257* popup;
    std::vector<COptionBase*>* list;
    int corner;
  };
  std::vector<Row> Rows();
  void BuildLists();
  void Result(const std::string& text) { result_.SetText(text); }

  DG::LeftText heading_, learnHeading_, plankCount_, result_;
  DG::CheckBox left_, right_, top_, bottom_, findConnecting_, adjustConnecting_, replank_;
  UC::UC257 leftPopup_, rightPopup_, topPopup_, bottomPopup_;
  DG::Button apply_, pickEdge_, selectEdge_, pickPlanks_, selectPlanks_, pickConnecting_, selectConnecting_,
      customCorners_;

  std::vector<std::unique_ptr<COptionBase>> options_;
  std::vector<COptionBase*> sideList_, bottomList_, topList_;
  SFrameCornerPicks picks_;
};

// The corner row of side `corner` written into the corner XML from a popup value
// and a check: the corner option the value names (list element value - 2; none:
// empty id, type 1) and "state".
void WriteCornerRow(XMLItem& corners, int corner, const std::vector<COptionBase*>& list, bool checked,
                    Int32 popupValue);
// The popup value of side `corner`'s node in the corner XML: 2 + the position of the
// first list element whose "id" equals the node's, else 1; `state` (when given)
// gets whether the node's "state" is "1" (left alone when there is no node).
Int32 ReadCornerRow(const XMLItem& corners, int corner, const std::vector<COptionBase*>& list, bool* state);
