// The options page of the element palette ("Set element options"): the element
// options of the catalogue in collapsible groups, one check (or button) per option
// with "Settings..." and "Reset" where the option has settings, applied to the
// selected elements; a fixed bottom strip holds "Apply automatically", "Apply
// (Alt+3)" and the result line. The page lays the palette out itself.
//
// Invariants:
//   - every refresh rebuilds the groups and rows from the catalogue (a second
//     refresh of the same page replaces what the first built);
//   - the option states shown live in the global option XML ("FESE"); a row's
//     change flags live from its change to the next Apply;
//   - option ids are compared as attribute values, never put into a path query;
//   - Apply and the pre-set loop of a button option are one undoable command each:
//     an element whose option answers cancelled or fails keeps nothing of the
//     command (its changed planks dropped), the elements done before it are saved
//     and counted, and the loop ends there;
//   - the collapsed-groups mask (settings record byte 1284) follows every expand or
//     collapse, so the sections keep their state across page switches and restarts.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "DG/TabControl.hpp"
#include "Elements/ElemBlocks.hpp"
#include "Elements/ElemOptions.hpp"
#include "KlUi/RollDown.hpp"
#include "Palettes/PaletteFramework.hpp"

// The bottom strip's dialog resource: the language's base plus this offset.
constexpr Int32 kSettingStripRes = 24;
// The settings record's collapsed-groups mask (bit i: group i collapsed).
constexpr std::size_t kElemOptionGroupsCollapsed = 1284;

class CFrameElemSettingTool : public CFrameListeningPage {
 public:
  // The bottom strip's items.
  enum Item : short { kApplyAuto = 1, kApply = 2, kResult = 3, kSeparator = 4 };
  // Change flags of a row.
  static constexpr UInt32 kStateChanged = 0x1;
  static constexpr UInt32 kSettingsChanged = 0x2;
  // The palette area above the sections.
  static constexpr short kTop = 47;

  class CElemSettingToolBottomTab : public DG::TabPage {
   public:
    explicit CElemSettingToolBottomTab(DG::TabControl& tab);
    DG::CheckBox applyAuto;
    DG::Button apply;
    DG::LeftText result;
    DG::Separator separator;
  };

  struct COptionRow {
    COptionBase option;
    std::string id;  // "id" of the option node
    std::unique_ptr<DG::CheckBox> check;
    std::unique_ptr<DG::Button> button, settings, reset;
    UInt32 changed = 0;
    bool HasAttr(const char* name) const { return option.Node().GetAttr(name) != nullptr; }
  };
  struct COptionGroup {
    std::string id, name;
    std::unique_ptr<DG::SimpleTab> tab;
    std::unique_ptr<DG::TabPage> page;
    std::unique_ptr<kl::CAcadRollDownChild> section;
    std::vector<std::unique_ptr<COptionRow>> rows;
    short y = 0;
  };

  CFrameElemSettingTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameElemSettingTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  bool ResizePalette() override;
  void GetRollDownRect(DG::Rect& rect) override;
  void LayoutRollDowns(const DG::Rect& rect) override;
  DG::Panel* GetRollDownPalette() override;
  void SaveRollDownState() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The rows' checks into the global option XML ("FESE"); the XML stored.
  CFrameElemOptionXml SaveOptionStates();
  // Checks, settings texts, reset buttons and titles from an option XML.
  void ShowOptionStates(const CFrameElemOptionXml& xml);
  // The selected element's options shown; false when the last selected element is no
  // element layer or does not open.
  bool ShowSelectedElement();
  // Changed rows bold; Apply enabled only while "Apply automatically" is off.
  void UpdateMarks();
  // The changed rows applied to the selected elements in one undoable command; the
  // number of elements saved.
  int Apply();
  // The button option's pre-set loop over the selected elements; the number done.
  int RunButtonOption(COptionRow& row);

  const std::vector<COptionGroup>& Groups() const { return groups_; }
  std::vector<COptionGroup>& Groups() { return groups_; }
  // The row of the option id, or null.
  COptionRow* FindRow(const char* id);
  CElemSettingToolBottomTab& Strip() { return *strip_; }
  short WantedHeight() const { return height_; }

 private:
  const CFrameServices& services_;
  class CRollDowns;
  void ClearGroups();
  void BuildGroups();
  void RowChecked(COptionRow& row);
  void RowClicked(DG::Item& item);
  void OptionButtonClicked(const DG::ButtonClickEvent& ev);
  void OptionCheckChanged(const DG::CheckItemChangeEvent& ev);
  // The strip's and the rows' observer (rows are made at run time).
  class CRowEvents : public DG::ButtonItemObserver, public DG::CheckItemObserver {
   public:
    explicit CRowEvents(CFrameElemSettingTool& page) : page_(page) {}
    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
    // An option's check box shows its own text as its tool tip (long option names
    // are cut off in the narrow palette); other items keep theirs.
    void ItemToolTipRequested(const DG::ItemHelpEvent& ev, GS::UniString* text) override;

   private:
    CFrameElemSettingTool& page_;
  };

  DG::Panel& palette_;
  DG::TabControl& paletteTab_;
  // The palette's roll-down handler (it forwards its hooks to this page), else one
  // of the page's own.
  std::unique_ptr<CRollDowns> ownRollDowns_;
  kl::CAcadRollDownHandler* rollDowns_ = nullptr;
  std::unique_ptr<DG::SimpleTab> stripTab_;
  std::unique_ptr<CElemSettingToolBottomTab> strip_;
  std::vector<COptionGroup> groups_;
  CRowEvents events_{*this};
  short height_ = kTop;
};
