// The boards page of the element palette ("Board and panel tools"): cutting boards
// with a line or a picked polygon, joining, exploding into planks, locking in their
// element, saw cuts with the saw move. Its cut, join, explode, lock and saw-cut
// buttons run BoardPageCommands.hpp's commands with the page's values; the panel
// profile and nailing commands are handed to their own library's entries.
//
// Invariants:
//   - "FEBO" (8 bytes, version 0: byte 0 polygon mode, byte 1 what to remove, 2..7
//     zero) and the saw move (settings record byte 1288, a double) hold the page's
//     values before every command and after every change of its radios and edits;
//   - every command that changes the model is one undoable command: all of it or
//     nothing; Join pairs boards through the broad phase and lets
//     JoinBoardMachinings decide (a board it refuses stays as it is);
//   - "Create saw cuts" fails whole when the old saw cuts cannot be deleted: old and
//     new saw cuts never stay together.
#pragma once
#include <functional>
#include <string>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "UC/UC.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kBoardPageRes = 26;
// The settings record's saw move (a double, metres).
constexpr std::size_t kElemSawMove = 1288;
constexpr const char* kBoardSettingsTag = "FEBO";
constexpr std::size_t kBoardSettingsSize = 8;

// The boards page's block "FEBO".
struct CFrameBoardToolSettings {
  UInt8 polygonMode = 0;  // 1 "Cut with polygon", 0 "Cut with line"
  UInt8 remove = 0;       // 0 keep both, 1 keep left / intersection, 2 keep right / difference
  // A missing block reads as zero; a stored one up to 8 bytes.
  void Read(const CFrameConfigStore& config);
  void Write(CFrameConfigStore& config) const;
};

// The saw move of the settings record.
double GetElemSawMove(const CFrameSettingsBlock& record);
void SetElemSawMove(CFrameSettingsBlock& record, double move);
// The saw move the page set in this process (each SetElemSawMove), 0 until then: the
// offset the saw-cut listing of a machine script ("mc_sawcuts") lays its outlines at.
double PageSawMove();

// The panel profile and nailing commands of the page (items 12, 13, 14, 18 and the
// paneling popup), filled by their library; unset they do nothing. The argument is
// the item id (18 with remove for "Remove nailings").
using BoardPageCommand = std::function<void(Int32 item, bool remove)>;
void SetBoardPageCommand(BoardPageCommand command);
// Writes the text into the open boards page's result line; false when no boards page
// is open (the caller shows the text otherwise).
bool ShowBoardPageResult(const std::string& text);

class CFrameElemBoardTool : public CFrameListeningPage {
 public:
  enum Item : short {
    kShapeHeading = 1,
    kCutLine = 2,
    kCutPolygon = 3,
    kPick = 4,
    kRemoveLabel = 5,
    kKeepBoth = 6,
    kKeepLeft = 7,
    kKeepRight = 8,
    kCut = 9,
    kJoin = 10,
    kProfileHeading = 11,
    kToFill = 12,
    kPickProfile = 13,
    kSetShape = 14,
    kPaneling = 15,
    kResult = 16,
    kLocked = 17,
    kNailings = 18,
    kExplode = 19,
    kStackingLabel = 20,
    kStacking = 21,
    kSawCuts = 22,
    kSawMoveLabel = 23,
    kSawMove = 24
  };

  CFrameElemBoardTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameElemBoardTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The page's values into "FEBO" and the saw move.
  void SaveSettings();
  void PickCutPolygon();
  // The commands with the page's polygon, lock and stacking height, their text on
  // the result line; the counts as the commands answer them.
  void CutBoards();
  int JoinBoards();
  int ExplodeBoards();
  int ApplyBoardSetting(int mode);
  int CreateSawCuts();
  // "Pick" with "Cut with polygon"; "To fill etc." and "Set shape (Alt+6)" while a
  // panel profile is held.
  void UpdateStatus();

  // The boards page shown, or null: the profile and nailing commands reach it so.
  static CFrameElemBoardTool* Shown();
  // The paneling popup's entry (1 "Select...", n + 1 the n-th catalogue paneling).
  Int32 PanelingChoice() const;
  void ShowResult(const std::string& text) { Result(text); }
  // Fills the paneling popup, marking the paneling of the id, and sets it to its
  // first entry.
  void FillPanelingList(const std::string& chosenId);

  bool HasCutPolygon() const;
  std::string ResultText() const { return result_.GetText(); }

 protected:
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  void Result(const std::string& text) { result_.SetText(text); }
  // The selected boards' lock and stacking height shown.
  void MirrorSelectedPanel();

  DG::CheckBox locked_;
  DG::LeftText shapeHeading_, removeLabel_, profileHeading_, stackingLabel_, sawMoveLabel_, result_;
  DG::RadioButton cutLine_, cutPolygon_, keepBoth_, keepLeft_, keepRight_;
  DG::Button pick_, cut_, join_, toFill_, pickProfile_, setShape_, explode_, sawCuts_;
  DG::SplitButton nailings_;
  DG::LengthEdit sawMove_, stacking_;
  UC::UC257 paneling_;
  // The nailing button's menu ("Remove nailings"), heard apart from its click.
  struct SplitEvents : DG::SplitButtonObserver {
    CFrameElemBoardTool* page = nullptr;
    void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  } splitEvents_;
  CPlanePoly cutShape_;  // the picked cutting polygon; a zero normal until Pick
};
