// The nailing dialog "Nailings": the settings of one nailing run (the working copy, the
// "FENA" record), the user's nailing presets to pick, make, copy, delete, load and
// write out, the element types whose planks are nailed themselves, and what the
// selection holds for the run.
//
// Invariants while it runs:
//   - the popup lists the presets in list order and "Unknown" last; it shows the
//     first preset whose id equals the working copy's without regard to case, else
//     "Unknown"; every edit goes into the working copy and, while the popup shows a
//     preset, into that preset as well;
//   - OK is disabled exactly while another preset than the one shown has the typed
//     id (without regard to case), and then the message line says so;
//   - the preset list changes only by the user's commands: a file that does not load
//     or parse leaves it as it was; a presets file that did not load when the dialog
//     opened is never written over;
//   - OK closes only when the ids are unique, a deletion is confirmed, and the
//     presets are written (or the user agreed to leave an unloaded file as it is);
//     the working copy is the caller's then, whatever became of the file;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Boards/NailingPresets.hpp"
#include "Core/DialogHelp.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/StaticText.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "UC/UC.hpp"

class CFrameNailing;

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kNailingPrefsDlgRes = 27;

class CFrameNailingPrefsDlg : public DG::ModalDialog,
                              public DG::PanelObserver,
                              public DG::SplitButtonObserver,
                              public DG::CheckItemObserver,
                              public DG::UserControlObserver,
                              public DG::TextEditBaseObserver,
                              public DG::ListBoxObserver,
                              public DG::RealEditObserver,
                              public DG::PosIntEditObserver {
 public:
  using SSettings = CFrameNailingPresets::SSettings;

  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kPresets = 3,
    kIdLabel = 4,
    kId = 5,
    kNew = 6,
    kDuplicate = 7,
    kDelete = 8,  // split button: "Delete", menu "Delete all"
    kLoad = 9,
    kAdd = 10,
    kSaveAs = 11,
    kSummary = 12,
    kDeleteOld = 13,
    kCommonHeading = 14,
    kMinDistPlankEdge = 16,
    kMinDistNails = 18,
    kMaxDistBoardToPlank = 20,
    kForceNail = 22,
    kNoFirstLast = 23,
    kDoBoards = 24,
    kSpacingLine = 26,
    kSpacingMid = 28,
    kSpacingEdge = 30,
    kMinDistBoardEdge = 32,
    kMaxDistBoardEdge = 34,
    kDoPlanks = 35,
    kPlankSpacingCross = 37,
    kPlankSpacingParallel = 39,
    kPlankXDistBottom = 41,
    kPlankXDistTop = 43,
    kTargetsLabel = 44,
    kTargets = 45,
    kSeparator = 46,
    kMessage = 47,
    kDistCheckNails = 49,
    kMoveCenterRight = 51,
    kMoveBoardFullEdgeIn = 53,
    kMinDistMc = 55,
  };
  // The split button's menu entry.
  static constexpr short kDeleteAll = 1;
  static constexpr short kWidth = 740;
  static constexpr short kHeight = 620;

  // An element owning framing planks of the job, with its master layer's type id (in
  // the host's default code, at most 127 bytes).
  struct STargetElem {
    API_Guid guid{};
    std::string typeId;
  };

  // job: the run being prepared (its counts are shown; the elements of its planks
  // make the target list, each opened once, so an environment must be open).
  // settings: the working copy to start with. The presets are loaded from the user's
  // file here.
  CFrameNailingPrefsDlg(const CFrameServices& services, CFrameNailing& job, const SSettings& settings);
  ~CFrameNailingPrefsDlg() override;

  // The working copy; the caller's settings after OK.
  const SSettings& Record() const { return record_; }
  CFrameNailingPresets& Presets() { return presets_; }
  const std::vector<STargetElem>& TargetElems() const { return targets_; }
  // The elements whose rows are selected: the planks they own are nailed themselves.
  kl::GuidSet SelectedElems() const;
  // The planks of the job owned by the selected elements (as the job holds them and
  // the projection copies they were given as).
  kl::GuidSet SelectedPlanks() const;

  // Every item into the working copy, the id checked; false while another preset has
  // the id (the message line says so, OK disabled).
  bool ReadItems();
  // The working copy into the items; the popup shows its preset or "Unknown".
  void ShowRecord();
  // Rebuilds the popup (the presets, then "Unknown") selecting the entry, clamped.
  void FillPresetPopup(Int32 entry);

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void PosIntEditChanged(const DG::PosIntEditChangeEvent& ev) override;

 private:
  void BuildTargets();
  // The popup's preset, or null for "Unknown".
  CFrameNailingPresets::Preset ShownPreset() const;
  void NewPreset(bool copy);
  void DeletePreset();
  void DeleteAll();
  void ImportPresets(bool replace);
  void ExportPresets();
  bool ChooseFile(bool save, std::string& path);
  bool AllowClose();
  void Message(const std::string& text) { message_.SetText(text); }

  const CFrameServices& services_;
  CFrameNailing& job_;
  SSettings record_;
  CFrameNailingPresets presets_;
  std::vector<STargetElem> targets_;
  std::map<API_Guid, API_Guid, kl::GuidLess> layerElems_;  // an opened layer -> its element
  std::string summaryFormat_;
  bool deleted_ = false;

  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  UC::UC257 popup_;
  DG::TextEdit id_;
  DG::Button new_, duplicate_;
  DG::SplitButton delete_;
  DG::Button load_, add_, saveAs_;
  DG::LeftText summary_, commonHeading_, message_;
  DG::CheckBox deleteOld_, noFirstLast_, doBoards_, doPlanks_;
  DG::PosIntEdit forceNail_;
  std::vector<std::unique_ptr<DG::LengthEdit>> lengths_;  // in the order of the length table
  DG::ListBox targetList_;
  DG::Separator separator_;
};

// Runs the dialog on the job and settings; on OK the settings are the dialog's and
// planks (when given) the job's planks of the element types chosen. True on OK.
bool RunNailingPrefsDlg(const CFrameServices& services, CFrameNailing& job, CFrameNailingPresets::SSettings& settings,
                        kl::GuidSet* planks);
