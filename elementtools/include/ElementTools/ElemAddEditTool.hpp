// CFrameElemAddEditTool: page 1 of the element palette, "Add and edit elements". It
// holds the settings of new elements (type, levels, anchor, layer offsets, layer) in
// the element settings record "FEAE", mirrors the selected element's settings,
// applies a changed setting to the selected elements at once and runs the element
// commands (ElemAddEditCommands.hpp) with its settings, offset groups and marquee:
// create from the selection or along a line, create planks, update and regenerate,
// give IDs.
//
// Invariants:
//   - the page reads and writes "FEAE" only through LoadSettings/SaveSettings: the
//     fields the page does not own pass through unchanged;
//   - every command is one undoable host command that either completes or leaves
//     the model as it was, and writes its outcome into the result line (item 23);
//   - item events and commands are ignored while gToolBusy is set, and nothing
//     thrown leaves an observer call.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/DialogHelpers.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "ElemTypes/LayerOffsets.hpp"
#include "ElementTools/ElemAddEditCommands.hpp"
#include "Elements/ElemBlocks.hpp"
#include "KlHost/Marquee.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpXml/XMLItem.hpp"
#include "UC/UC.hpp"

class CFrameElemAddEditTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids; the tests name them the same way.
  enum Item : short {
    kGetMarquee = 2,
    kEmptyMarquee = 3,
    kType = 5,
    kContinuous = 6,
    kTopOn = 9,
    kTop = 10,
    kBottomOn = 11,
    kBottom = 12,
    kLevelRef = 14,
    kToFill = 16,
    kSetFromFill = 17,
    kSwap = 18,
    kMoreSettings = 19,
    kCreate = 20,
    kCreatePlanks = 21,
    kUpdate = 22,
    kResult = 23,
    kPlaceWithLine = 24,
    kAnchor = 28,
    kSourceLabel = 29,
    kSourceAnchor = 30,
    kMoveLabel = 31,
    kMove = 32,
    kLayer = 33,
    kGiveIds = 34,
    kUseGrid = 35,
    kEdgeOffsets = 37,
    kOpeningOffsets = 40,
    kWeight = 41,
    kMarkCenter = 1000,  // "Mark center of gravity for selection" of item 41
  };
  // Ids of the type popup's entries besides the catalogue's indexes and the recent
  // own types (-1, -2, ...: the complement of the index in the recent list).
  enum TypeEntry : Int32 { kOwnTypes = -99, kReapplyType = -98, kTypeSeparator = -97, kUnknownType = -96 };
  // Regeneration flags of "Create planks" and "Update".
  enum RegenFlag : int {
    kRegenerate = elemcmd::kRegenerate,
    kAllowReposition = elemcmd::kAllowReposition,
    kOnlySelectedLayer = elemcmd::kOnlySelectedLayer
  };

  CFrameElemAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameElemAddEditTool() override;

  void DoCommand(Int32 itemId) override;
  // A command with its data (split-button entries: 21 with 4, 22 with 1 or 3).
  void RunCommand(Int32 itemId, int data);
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // --- settings ------------------------------------------------------------------------
  // The stored "FEAE" record (through the record converter), else the default record;
  // a story index outside the project's stories becomes the current story's.
  static void LoadSettings(const CFrameServices& services, CFrameElemSettings& record);
  // LoadSettings, then the page's fields from the items.
  void GetSettings(CFrameElemSettings& record);
  // GetSettings into record (a local one when null), stored as "FEAE".
  void SaveSettings(CFrameElemSettings* record = nullptr);
  // Stores the settings, then applies one setting (code 0..12) to the selection.
  void ApplySetting(int code);

  // --- what the page shows ---------------------------------------------------------------
  // The kind of the selection's first source: 1 roof, 2 slab, else 0. Relabels items
  // 29, 31 and refills 30 when the kind changed or a record is given (then 30 and 32
  // show the record's values).
  int UpdateSourceKind(const CFrameElemSettings* record);
  // Refills the type popup for the type id (recent own types, the catalogue, "Unknown").
  void FillTypePopup(const char* typeId, bool reapplyEnabled);
  // The anchor popup for the chosen type, the entry nearest to position selected.
  void FillAnchorList(double position);
  // Shows the selected element's settings; false when the last selected element is no
  // element (or it cannot be read).
  bool MirrorSelection();
  void ShowUpdateOptions();
  // The result line.
  void SetResult(const std::string& text);
  std::string Result() const;

  // The chosen entry's type id ("" for the special entries).
  std::string ChosenTypeId() const;
  const std::vector<std::pair<std::string, double>>& Anchors() const { return anchors_; }

  // The page as the element commands' site: its settings, offset groups, marquee,
  // chosen type and result line.
  CFrameElemCommandSite& CommandSite() { return site_; }

  CFrameCustomLayerOffsets& EdgeOffsets() { return edgeOffsets_; }
  CFrameCustomLayerOffsets& OpeningOffsets() { return openingOffsets_; }
  bool HasMarquee() const { return hasMarquee_; }

 protected:
  void ItemEdited(short id) override;

 public:
  // A split button's menu entry (1-based) was chosen.
  void SplitEntryChosen(short id, short entry);

 private:
  const CFrameServices& services_;
  void TypeChosen();
  void OffsetsChosen(bool openings);
  void FillOffsetPopup(CFrameCustomLayerOffsets& list, UC::UC257& popup);
  // The command's preamble: settings stored, a reloaded materials file cancels.
  bool BeginCommand();

  struct Site : CFrameElemCommandSite {
    explicit Site(CFrameElemAddEditTool& owner) : CFrameElemCommandSite(owner.services_), page(owner) {}
    CFrameElemSettings CurrentSettings() override;
    void ShowResult(const std::string& text) override { page.SetResult(text); }
    CFrameCustomLayerOffsets* Offsets(bool openings, int& entry) override;
    const CklgeoPoly* Marquee() const override;
    std::string ChosenTypeId() const override { return page.ChosenTypeId(); }
    DG::Item* IdsStatus() override { return &page.result_; }
    CFrameElemAddEditTool& page;
  } site_{*this};

  DG::LeftText result_, sourceLabel_, moveLabel_;
  DG::Button getMarquee_, emptyMarquee_, toFill_, setFromFill_, swap_, moreSettings_, create_, placeWithLine_,
      giveIds_;
  DG::SplitButton createPlanks_, update_, weight_;
  DG::CheckBox continuous_, topOn_, bottomOn_, useGrid_;
  DG::LengthEdit top_, bottom_, move_;
  UC::UC257 type_, levelRef_, anchor_, sourceAnchor_, edgeOffsets_UC_, openingOffsets_UC_;
  DG::UserControl layer_;

  // The split buttons' menus, heard apart from their clicks.
  struct SplitEvents : DG::SplitButtonObserver {
    CFrameElemAddEditTool* page = nullptr;
    void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  } splitEvents_;
  kl::CAcadMarquee marquee_;
  bool hasMarquee_ = false;
  CFrameLevelUI levelUi_{services_.Texts()};
  CFrameCustomLayerOffsets edgeOffsets_{services_, false}, openingOffsets_{services_, true};
  std::vector<Int32> typeIds_;                           // the type popup's entry ids
  std::vector<std::pair<std::string, double>> anchors_;  // the anchor popup's entries
  std::string createText_, weightText_, createPlanksText_, updateText_;  // the texts as built
  std::string sourceLabelText_, moveLabelText_;
  int cachedKind_ = 0;        // the selection kind + 1 last shown (0: not yet)
  Int32 lastTypeValue_ = 0;   // the type popup's entry id last chosen
  XMLItem chosenType_;        // the chosen type's definition
};

// The page's help anchor.
constexpr const char* kElemAddEditAnchor = "sppalelemedit";
