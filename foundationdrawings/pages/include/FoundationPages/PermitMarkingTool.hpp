// The foundation palette's markings page: a marking preset from the settings file,
// up to three data fields put into its text lines, a preview, and "Add" placing the
// marking with one or two clicks as one undoable step.
//
// Invariants:
//   - the presets are read when the page is built; the element descriptions each
//     time a marking is made;
//   - while objects are selected "Add" is disabled (editing markings is not
//     supported), so its hot key does nothing;
//   - a cancelled click makes nothing and leaves no undo step; a failure leaves the
//     model as it was.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "FoundationDrawings/Markings.hpp"
#include "FoundationPages/PermitPalette.hpp"
#include "KlHost/ElemNotify.hpp"
#include "UC/UC.hpp"

// The markings page's dialog: the foundation base + 6.
constexpr Int32 kPermitMarkingsDialog = 6;

class CPermitMarkingTool : public CPermitToolChild, public kl::IAcadElemNotifyEvents {
 public:
  enum Item : short {
    kAdd = 1,
    kHint = 2,
    kTypeList = 4,
    kField1 = 6,
    kField2 = 8,
    kField3 = 10,
    kPreview = 12,
    kChoice1 = 13,
    kChoice2 = 14,
    kChoice3 = 15
  };

  CPermitMarkingTool(CPermitToolPalette& palette, DG::TabControl& tab);
  ~CPermitMarkingTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord* neig) override;

  // Shows preset index (outside the presets: the first) with its fields and choices.
  void SelectPreset(int index);
  void UpdatePreview();
  // Follows the selection: false with "Add" enabled when no object is selected.
  bool UpdateAddButton();
  std::vector<std::u16string> CollectLines() const;
  const std::vector<XMLItem>& Presets() const { return presets_; }

  DG::Button add;
  UC::UC257 typeList;
  std::array<DG::TextEdit, 3> fields;
  std::array<UC::UC257, 3> choices;
  DG::LeftText preview;

 protected:
  void ItemEdited(short id) override;

 private:
  void AddMarking();
  void TakeChoice(int t);

  std::vector<XMLItem> presets_;
  std::array<std::vector<std::string>, 3> choiceTexts_;
  bool listening_ = false;
};
