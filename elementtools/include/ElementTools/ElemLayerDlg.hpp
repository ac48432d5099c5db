// The element layer dialog "Custom Element Layer Settings": the user's own layer and
// boarding types (template instances of kind layer or boarding) edited in memory.
// Opened only from the composite dialog's "Edit/New type...", which takes the snapshot
// that its own Cancel restores; this dialog changes the store's instances in place.
//
// Invariants while it runs:
//   - OK is enabled only while the shown type passes the instance check, or while a
//     message of a button stands in the status line;
//   - the options list never lists a button option; a row reads "[X] name" when the
//     option is on for the type and "[  ] name" when off; switching an option off keeps
//     its settings text; the selected row carries the in-cell check while the list is
//     enabled;
//   - "Settings..." and "Reset" follow the selected option last: Settings when it is on
//     and its script has a Settings function, Reset when it is on with a settings text;
//   - an option's settings text reaches its script's Settings as a string argument only;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/StaticText.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElementTools/ObservedItems.hpp"
#include "ElementTools/TemplateSettings.hpp"
#include "Elements/ElemOptions.hpp"
#include "KlUi/ItemAnchors.hpp"
#include "UC/UC.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemLayerDlgRes = 53;

class CFrameElemLayerDlg : public DG::ModalDialog,
                           public DG::PanelObserver,
                           public DG::ButtonItemObserver,
                           public DG::UserControlObserver,
                           public DG::TextEditBaseObserver,
                           public DG::ListBoxObserver,
                           public DG::CheckItemObserver,
                           public IFrameElemTemplateSettingsObservers {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kTypes = 3,
    kNew = 4,
    kDuplicate = 5,
    kDelete = 6,
    kSeparator1 = 7,
    kSingleText = 8,
    kBasedText = 9,
    kTemplates = 10,
    kIdText = 11,
    kId = 12,
    kTagText = 13,
    kTagLength = 14,
    kTagReal = 15,
    kTagPopup = 16,
    kTagsText = 17,
    kTags = 18,
    kSeparator2 = 19,
    kSettings = 20,
    kReset = 21,
    kOptionCheck = 22,
    kOptionsText = 23,
    kOptions = 24,
    kStatus = 25,
    kLocal = 26,
    kEnable = 27,
    kWeight = 28,
  };
  static constexpr int kKindMask = CFrameElemTemplates::kKindLayer | CFrameElemTemplates::kKindBoarding;

  CFrameElemLayerDlg(const CFrameServices& services, CFrameElemTemplates& templates);
  ~CFrameElemLayerDlg() override;

  // On entry the type to show; on exit the type shown.
  std::string currentId;
  // True when a type was deleted in this run.
  bool Deleted() const { return deleted_; }
  // The type shown, or null.
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> TypeShown() const;

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  // A tag value stored by the tag editor: the states with the check.
  void OnSettingsChanged() override;

 private:
  void FillTypes(const std::string& id);
  void FillTemplates(const std::string& id);
  const CFrameElemTemplates::CParsedTemplate* SelectedTemplate() const;
  void ShowType();
  void UpdateStates(bool check);
  // The options list: layout, filling, the selected row's in-cell check, switching.
  void LayoutOptions();
  void FillOptions();
  void RefreshOptionRow();
  void SwitchOption();
  void SettingsResetStates();
  // The type's option node of row (from 1): found, or made when create; empty else.
  XMLItem OptionNode(short row, bool create);
  std::string OptionText(short row);
  void RunOptionSettings();
  void ResetOption();
  void EditWeight();
  void RunButton(const DG::Item* source);

  const CFrameServices& services_;
  CFrameElemTemplates& templates_;
  CFrameElemTemplates::InstanceList shownTypes_;
  std::vector<const CFrameElemTemplates::CParsedTemplate*> shownTemplates_;
  std::vector<XMLItem> optionNodes_;                  // row n: the catalogue's option definition
  std::vector<std::shared_ptr<COptionBase>> options_;  // row n: its script
  std::vector<std::string> optionRows_;               // row n: its full text
  kl::CAcadItemAnchors anchors_;
  short editedRow_ = 0;
  bool deleted_ = false;

  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  UC::UC257 types_;
  DG::Button new_;
  DG::Button duplicate_;
  DG::Button delete_;
  DG::Separator separator1_;
  DG::LeftText singleText_;
  DG::LeftText basedText_;
  UC::UC257 templatePopup_;
  DG::LeftText idText_;
  DG::TextEdit id_;
  DG::TextEdit tagText_;
  DG::LengthEdit tagLength_;
  DG::RealEdit tagReal_;
  UC::UC257 tagPopup_;
  DG::LeftText tagsText_;
  DG::SingleSelListBox tags_;
  DG::Separator separator2_;
  DG::Button settings_;
  DG::Button reset_;
  DG::CheckBox optionCheck_;
  DG::LeftText optionsText_;
  DG::SingleSelListBox optionList_;
  DG::LeftText status_;
  DG::CheckBox local_;
  DG::CheckBox enable_;
  DG::Button weight_;
  CFrameElemTemplateSettings tagEditor_;  // after its items: detached before they go
  CFrameObservedItems observed_;  // last: detaches before the items go
};

// One run of the layer dialog on the store, showing the type currentId first.
// currentId gets the id of the type shown when the dialog closed; deleted (when
// given) whether a type was deleted. True on OK. Nothing is written to disk: the
// composite dialog's run saves or restores.
bool RunElemLayerDlg(const CFrameServices& services, CFrameElemTemplates& templates, std::string& currentId,
                     bool* deleted = nullptr);
