// The renumber dialog and the renumber commands of the palettes. The dialog shows the
// starting ID, the unique switch, the order and the reverse switch kept in a tool
// settings block; it closes on OK only with a starting ID that can be numbered, and
// the block is stored only then. A renumber command is one undoable step.
#pragma once
#include <string>

#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/RenumElems.hpp"

class CFrameServices;

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kRenumDlgRes = 13;

// Targets kinds of the label: the host's selection, the active story's objects, all.
constexpr int kRenumTargetsSelection = 0;
constexpr int kRenumTargetsStory = 1;
constexpr int kRenumTargetsAll = 2;

class CFrameRenumDlg : public DG::ModalDialog, public DG::PanelObserver, public DG::ButtonItemObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kTargetsLabel = 4,
    kStartId = 6,
    kUnique = 7,
    kOrderYX = 9,
    kOrderXY = 10,
    kOrderClockwiseCenter = 11,
    kOrderClockwiseOrigin = 12,
    kReverse = 13
  };

  // uniqueMode: 0 the user's choice, 1 always unique, 2 never.
  CFrameRenumDlg(const CFrameServices& services, CFrameRenumElems& renumberer, int uniqueMode);
  ~CFrameRenumDlg() override;

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelIdle(const DG::PanelIdleEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;

  // Set before the dialog runs, read after.
  std::string id;
  bool unique = false;
  Int32 order = 0;
  bool reverse = false;
  std::string targetsLabel;

 private:
  const CFrameServices& services_;
  CFrameRenumElems& renumberer_;
  int uniqueMode_;
  bool focused_ = false;
  Int32 selStart_ = -1;
  Int32 selEnd_ = -1;
  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  DG::LeftText targets_;
  DG::TextEdit startId_;
  DG::CheckBox unique_;
  DG::RadioButton orderYX_;
  DG::RadioButton orderXY_;
  DG::RadioButton orderCenter_;
  DG::RadioButton orderOrigin_;
  DG::CheckBox reverse_;
};

// Shows the dialog on the settings block under key (elementCount for the targets
// label, from the main list's string 53 or the tab-separated string targetsTextIndex);
// on OK stores the block and sets the renumberer's unique switch. True on OK.
bool RunRenumDialog(const CFrameServices& services, CFrameRenumElems& renumberer, const char* key, int uniqueMode,
                    std::size_t elementCount, Int32 targetsTextIndex, int targetsKind,
                    CFrameRenumSettings& settings);

// One undoable renumbering of the list (Renumber with the flags); NoError when it
// went through. A failure takes every change back and is alerted, or logged when silent.
GSErrCode RenumberListCommand(const CFrameServices& services, CFrameRenumElems& renumberer, kl::CElemListHolder& list,
                              Int32 flags, bool silent);

// The add and edit planks page's renumber command: the selected elements, else every
// plank on shown layers (of the active story outside the 3D window); the status
// text (null: none) gets string 40 with the counts.
void RenumberPlanks(const CFrameServices& services, DG::Item* status);
// The element and truss palettes' renumber command (CFrameRenumElems::RenumberSelection,
// which this library puts in RenumSelectionCommand() wherever it is linked in and again at
// InstallPlankRenumbering; it runs over the calling palette's services): the elements of the GUID list,
// else the selection, else every object of the library part on shown layers; the
// dialog under the settings key; the status text gets string 40.
void RenumberElementSelection(const CFrameServices& services, const API_Guid& libPart, DG::Item* status,
                              const char* key, Int32 targetsTextIndex, int uniqueMode,
                              const std::vector<API_Guid>* guids);
