// The layer offsets dialog "Custom Layer Edge Offsets" / "Custom Layer Opening
// Offsets": the groups of one offsets list, one row of side checks and offsets per
// item of the group shown. The dialog edits the list in place; the run routine keeps
// or restores it.
//
// Invariants while it runs:
//   - the rows are exactly the items of the group shown, in order, each row's controls
//     bound to its item: a check or an offset typed goes straight into the group;
//   - the client height is 211 + 50 per row, rows at y 155 + 50 i; OK, Cancel and the
//     status line keep their distance from the bottom;
//   - OK is disabled exactly while the ID typed is another group's;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "ElemTypes/LayerOffsets.hpp"
#include "ElementTools/ObservedItems.hpp"
#include "KlUi/ItemAnchors.hpp"
#include "UC/UC.hpp"

class CFrameElemParent;

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kLayerOffsetsDlgRes = 54;

class CFrameCustomLayerOffsetsDlg : public DG::ModalDialog,
                                    public DG::PanelObserver,
                                    public DG::ButtonItemObserver,
                                    public DG::UserControlObserver,
                                    public DG::TextEditBaseObserver,
                                    public DG::RealEditObserver,
                                    public DG::CheckItemObserver {
 public:
  using COffsetGroup = CFrameCustomLayerOffsets::COffsetGroup;

  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kGroups = 3,
    kLocal = 4,
    kNew = 5,
    kDuplicate = 6,
    kDelete = 7,
    kLoad = 8,
    kAdd = 9,
    kSaveAs = 10,
    kSeparator = 11,
    kIdText = 12,
    kId = 13,
    kStatus = 14,
  };
  enum Side { kLeft = 0, kRight = 1, kBottom = 2, kTop = 3 };

  static constexpr short kBaseHeight = 211;
  static constexpr short kRowTop = 155;
  static constexpr short kRowPitch = 50;

  // The row of one item of the group shown: a bold text and per side a check and an
  // offset, made on the dialog at run time.
  class CSingleLayerUI {
   public:
    CSingleLayerUI(CFrameCustomLayerOffsetsDlg& dialog, std::size_t index, CFrameCustomLayerOffsets::SOffsetItem& item);
    ~CSingleLayerUI();
    CSingleLayerUI(const CSingleLayerUI&) = delete;
    CSingleLayerUI& operator=(const CSingleLayerUI&) = delete;

    DG::LeftText& Text() { return text_; }
    DG::CheckBox& Check(Side side) { return *checks_[side]; }
    DG::LengthEdit& Offset(Side side) { return *offsets_[side]; }
    CFrameCustomLayerOffsets::SSide& ItemSide(Side side);

   private:
    CFrameCustomLayerOffsetsDlg& dialog_;
    CFrameCustomLayerOffsets::SOffsetItem& item_;
    DG::LeftText text_;
    std::array<std::unique_ptr<DG::CheckBox>, 4> checks_;
    std::array<std::unique_ptr<DG::LengthEdit>, 4> offsets_;
  };

  // save: what OK calls before the dialog may close (null: nothing to save).
  CFrameCustomLayerOffsetsDlg(const CFrameServices& services, CFrameCustomLayerOffsets& list,
                              const LayerOffsetsSave* save = nullptr);
  ~CFrameCustomLayerOffsetsDlg() override;

  // Set by the caller before running: the group to show first.
  std::string currentId;
  // The group shown; read by the caller after closing.
  const std::shared_ptr<COffsetGroup>& GroupShown() const { return shown_; }
  bool Deleted() const { return deleted_; }
  const std::vector<std::unique_ptr<CSingleLayerUI>>& Rows() const { return rows_; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;

 private:
  // Fills the popup selecting the last group with that id; with show, shows it (the
  // first group when none has the id).
  void FillPopup(const std::string& id, bool show);
  void ShowGroup(const std::shared_ptr<COffsetGroup>& group);
  void Validate();
  void DuplicateGroup();
  void DeleteGroup();
  void ImportGroups(bool clear);
  void ExportGroups();
  bool AllowClose();

  const CFrameServices& services_;
  CFrameCustomLayerOffsets& list_;
  const LayerOffsetsSave* save_;
  std::vector<std::unique_ptr<CSingleLayerUI>> rows_;
  kl::CAcadItemAnchors anchors_;
  std::shared_ptr<COffsetGroup> shown_;
  bool deleted_ = false;
  std::vector<std::shared_ptr<COffsetGroup>> popupGroups_;  // the popup's entries, in order

  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  UC::UC257 groups_;
  DG::CheckBox local_;
  DG::Button new_;
  DG::Button duplicate_;
  DG::Button delete_;
  DG::Button load_;
  DG::Button add_;
  DG::Button saveAs_;
  DG::Separator separator_;
  DG::LeftText idText_;
  DG::TextEdit id_;
  DG::LeftText status_;
  CFrameObservedItems observed_;  // last: detaches before the items go
};

// The add and edit page's "Own layer offsets...": one run of the offsets dialog over
// the list. With an element, a group measured from it joins the list and the best
// group is shown first; else selected. selected gets the group chosen; OK saves the
// list (a failed write keeps the dialog open), Cancel rebuilds it. True on OK.
bool RunLayerOffsetsDialog(const CFrameServices& services, CFrameCustomLayerOffsets& list, CFrameElemParent* element,
                           std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected);
