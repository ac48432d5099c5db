// The modal dialog "Custom Elements": the user's own composites (template instances
// of kind composite) picked, created, duplicated, deleted, loaded, added and saved,
// re-based, their ID, stamp and tag values edited, and their layers listed, added,
// deleted, moved by a drag from the icon column and edited. The dialog changes the
// store's instances in memory only; the run routine (RunElemCompositeDlg) takes the
// snapshot that Cancel restores and saves on OK. List logic lives beside the store
// (ElemTypes/InstanceOps, CompositeLayers, TypeFiles); this holds the items.
//
// Invariants while it runs:
//   - OK is enabled exactly when no composite is shown or the shown one passes the
//     instance check, whose report stands in the status line (a refused delete's or a
//     file command's message stands there instead until the next check);
//   - the editing items follow "Enable editing"; New, Load, Add and Save As never do;
//   - nothing an observer throws leaves it: it is logged, the dialog stays open.
#pragma once
#include <functional>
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
#include "KlUi/ItemAnchors.hpp"
#include "UC/UC.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemCompositeDlgRes = 52;

class CFrameElemCompositeDlg : public DG::ModalDialog,
                               public DG::PanelObserver,
                               public DG::SplitButtonObserver,
                               public DG::UserControlObserver,
                               public DG::TextEditBaseObserver,
                               public DG::RealEditObserver,
                               public DG::ListBoxObserver,
                               public DG::CheckItemObserver,
                               public IFrameElemTemplateSettingsObservers {
 public:
  enum Item : short {
    kOk = 1, kCancel = 2, kComposites = 3, kNew = 4, kDuplicate = 5, kDelete = 6, kLoad = 7, kAdd = 8,
    kSaveAs = 9, kSeparator = 10, kSettingsText = 11, kBasedText = 12, kTemplates = 13, kIdText = 14, kId = 15,
    kStampText = 16, kStamp = 17, kTagText = 18, kTagLength = 19, kTagReal = 20, kTagPopup = 21, kTagsText = 22,
    kTags = 23, kRowPopup = 24, kLayersText = 25, kLayers = 26, kAddBefore = 27, kAddAfter = 28, kEditType = 29,
    kDeleteLayer = 30, kEmptyText = 31, kGroup = 32, kAnchor1Text = 33, kAnchor1 = 34, kAnchor2Text = 35,
    kAnchor2 = 36, kTypeText = 37, kLayerType = 38, kFollowText = 39, kFollow = 40, kSpaceText = 41, kSpace = 42,
    kStatus = 43, kLocal = 44, kEnable = 45,
  };
  // The layer dialog "Edit/New type..." opens: on the store with the type to show in
  // id (the type shown on OK comes back in it); true on OK. *deleted set when a type
  // was deleted in it.
  using LayerDialog = std::function<bool(CFrameElemTemplates& store, std::string& id, bool* deleted)>;
  static LayerDialog& LayerDialogEntry();

  CFrameElemCompositeDlg(const CFrameServices& services, CFrameElemTemplates& templates);
  ~CFrameElemCompositeDlg() override;

  // On entry the composite to show; on exit the composite shown.
  std::string currentId;
  // Something was deleted in this run (Delete, Delete all, Load types..., the layer dialog).
  bool deleted = false;

  void PanelOpened(const DG::PanelOpenEvent&) override;
  void PanelResized(const DG::PanelResizeEvent&) override;
  // OK: asks when something was deleted or the own file did not load, then saves; a
  // failed save keeps the dialog open with its message.
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) override;
  bool ListBoxDragStarting(const DG::ListBoxMouseMoveEvent& ev) override;
  void ListBoxItemDropped(const DG::ListBoxDropEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void OnSettingsChanged() override;

  std::shared_ptr<CFrameElemTemplates::CParsedInstance> CompositeShown() const;
  // The layer of the selected row of the composite shown; null when there is none.
  const CFrameElemTemplates::SInstanceLayer* GetSelectedLayer() const;

 private:
  void FillComposites();
  void FillTemplates(const char* id);
  void FillRowPopup();
  void ShowComposite();
  void UpdateStates(bool checkReport = true);
  void FillLayerList(int row);
  void RefreshLayers(int row);
  void ShowSelectedLayer();
  void LayoutLayerColumns();
  void RunButton(short id);
  void RunSplitEntry(short id);
  void EditLayerType();

  const CFrameServices& services_;
  CFrameElemTemplates& templates_;
  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  UC::UC257 composites_;
  DG::Button new_, duplicate_;
  DG::SplitButton delete_;
  DG::Button load_, add_;
  DG::SplitButton saveAs_;
  DG::Separator separator_;
  DG::LeftText settingsText_, basedText_;
  UC::UC257 templatePopup_;
  DG::LeftText idText_;
  DG::TextEdit id_;
  DG::LeftText stampText_;
  DG::TextEdit stamp_;
  DG::TextEdit tagText_;
  DG::LengthEdit tagLength_;
  DG::RealEdit tagReal_;
  UC::UC257 tagPopup_;
  DG::LeftText tagsText_;
  DG::SingleSelListBox tags_;
  UC::UC257 rowPopup_;
  DG::LeftText layersText_;
  DG::SingleSelListBox layers_;
  DG::Button addBefore_, addAfter_, editType_, deleteLayer_;
  DG::LeftText emptyText_;
  DG::GroupBox group_;
  DG::LeftText anchor1Text_;
  DG::TextEdit anchor1_;
  DG::LeftText anchor2Text_;
  DG::TextEdit anchor2_;
  DG::LeftText typeText_;
  UC::UC257 layerType_;
  DG::LeftText followText_;
  UC::UC257 follow_;
  DG::LeftText spaceText_;
  DG::LengthEdit space_;
  DG::LeftText status_;
  DG::CheckBox local_, enable_;

  CFrameElemTemplateSettings tagEditor_;
  kl::CAcadItemAnchors anchors_;
  CFrameElemTemplates::InstanceList shownComposites_, layerInstances_;
  std::vector<const CFrameElemTemplates::CParsedTemplate*> shownTemplates_;
  bool filling_ = false;
  CFrameObservedItems observed_;  // last: detaches before the items go
};

// Runs the dialog over the store through RunElemCompositeDlg: the snapshot, the
// reload, OK saving (a failed save keeps the dialog open with "Writing file %s
// failed."), Cancel restoring. selected: the id to show, and the id shown on OK.
bool ShowElemCompositeDlg(const CFrameServices& services, CFrameElemTemplates& store, std::string& selected);
