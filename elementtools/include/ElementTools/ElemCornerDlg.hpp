// The corner dialog "Custom Corner Types": the user's corner types, each one "corner"
// element shown as XML text, created, duplicated, deleted, loaded, added, saved,
// connected to another corner and learned from picked pieces. The dialog edits the
// list in place; the run routine saves it on OK or restores it on Cancel.
//
// Invariants while it runs:
//   - OK is disabled while the XML text does not parse, or the corner's ID (typed in
//     the ID field or in the text) is another corner's, empty or over 31 bytes; OK
//     checks every corner's ID again before it closes, so two corners of one ID are
//     never saved;
//   - the editing fields are enabled only with a corner shown and "Enable editing" on;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Core/DialogHelp.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "ElementTools/ObservedItems.hpp"
#include "Elements/ElemCornerLearn.hpp"
#include "KlUi/ItemAnchors.hpp"
#include "UC/UC.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemCornerDlgRes = 56;

class CFrameElemCornerDlg : public DG::ModalDialog,
                            public DG::PanelObserver,
                            public DG::SplitButtonObserver,
                            public DG::UserControlObserver,
                            public DG::TextEditBaseObserver,
                            public DG::CheckItemObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kCorners = 3,
    kNew = 4,
    kDuplicate = 5,
    kDelete = 6,
    kLoad = 7,
    kAdd = 8,
    kSaveAs = 9,
    kSeparator = 10,
    kSettingsText = 11,
    kLearn = 12,
    kOtherText = 13,
    kOther = 14,
    kLocal = 15,
    kIdText = 16,
    kId = 17,
    kXml = 18,
    kStatus = 19,
    kEnable = 20,
  };
  static constexpr short kDeleteAll = 1;  // the entry of item 6's menu
  static constexpr Int32 kXmlMaxChars = 32767;

  // save: what OK calls before the dialog may close (null: nothing to save).
  CFrameElemCornerDlg(const CFrameServices& services, CFrameElemCorners& corners, const SFrameCornerPick& pick,
                      const ElemCornersSave* save = nullptr);
  ~CFrameElemCornerDlg() override;

  const std::shared_ptr<CFrameElemCorners::COwnCorner>& CornerShown() const { return shown_; }
  bool Deleted() const { return deleted_; }
  // The ID of the corner shown when the dialog last closed (kept while the add-on is loaded).
  static std::string& LastCornerId();

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;

  // The dialog's XML text parsed and applied to the corner shown (a fresh corner node
  // stands in without one); false with the messages in error, the corner unchanged.
  bool ApplyXmlText(std::string& error);
  // Shows the corner item 3 selects; false when it selects none.
  bool SelectCorner();

 private:
  void FillPopups(const std::string& id, bool show);
  // rewrite: the shown corner's XML into item 18; read: item 18 applied and checked;
  // refill: the popups again with the shown corner's ID.
  void UpdateStates(bool rewrite, bool read, bool refill);
  // The shown corner's ID checked against the list; false with the messages in error.
  bool CheckShownId(std::string& error);
  void RunClick(const char* where, const std::function<void()>& command);
  void DeleteCorner();
  void DeleteAll();
  bool AllowClose();

  const CFrameServices& services_;
  CFrameElemCorners& corners_;
  SFrameCornerPick pick_;
  const ElemCornersSave* save_;
  kl::CAcadItemAnchors anchors_;
  std::shared_ptr<CFrameElemCorners::COwnCorner> shown_;
  bool deleted_ = false;
  std::string message_;  // what the last check or command has to say

  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  UC::UC257 cornerPopup_;
  DG::Button new_;
  DG::Button duplicate_;
  DG::SplitButton delete_;
  DG::Button load_;
  DG::Button add_;
  DG::Button saveAs_;
  DG::Separator separator_;
  DG::LeftText settingsText_;
  DG::Button learn_;
  DG::LeftText otherText_;
  UC::UC257 otherPopup_;
  DG::CheckBox local_;
  DG::LeftText idText_;
  DG::TextEdit id_;
  DG::TextEdit xml_;
  DG::LeftText status_;
  DG::CheckBox enable_;
  CFrameObservedItems observed_;  // last: detaches before the items go
};

// The corner page's "Custom corners...": one run of the corner dialog over the list
// (reloaded first); OK saves it (a failed write keeps the dialog open), Cancel puts
// back the list as it was when the dialog opened. True on OK.
bool RunElemCornerDialog(const CFrameServices& services, CFrameElemCorners& list, const SFrameCornerPick& pick);
