// The rafter ending shapes tool: its settings block "FORF", the dialog "Ending
// shapes" (computed for the first selected plank) and the command that applies it
// to every selected plank.
//
// The block "FORF" (72 bytes, version 0, little-endian; lengths in metres, angles
// in radians): bytes 0..5 "Remove all existing machinings at the end", "Add to
// plank's begin", "Add to plank's end", "Drip groove", drip groove "Begin" and
// "End"; 6..7 zero; 8 uint32 shape 0..2; 12..15 zero; 16 A, 24 B, 32 C, 40 the
// vertical measure H the values were set for, 48 D, 56 E, 64 F (doubles). Without
// a block of version 0 the defaults hold (begin on, A 0.05, B 0.05, C 30°, the
// rest zero); a shorter block leaves the rest at the defaults. Read bytes are
// untrusted: a shape outside 0..2 reads as 0 and a double that is no finite number
// takes its default.
//
// Guarantees:
//   - the command is one undo step, all or nothing; an exception inside it is
//     reported after the step with its kind and text;
//   - a plank of another vertical measure than the first is logged and skipped,
//     the others are still cut.
#pragma once
#include <array>
#include <cstddef>

#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Operations/RafterEnds.hpp"

class CFrameConfigStore;
class CFrameServices;
class IFramePlankHandler;

constexpr const char* kRafterEndSettingsTag = "FORF";
constexpr std::size_t kRafterEndSettingsSize = 72;
// The dialog's resource: the language's base plus this offset.
constexpr Int32 kRafterEndDlgRes = 80;

std::array<unsigned char, kRafterEndSettingsSize> RafterEndSettingsBytes(const CFrameRafterEndSettings& s);
CFrameRafterEndSettings RafterEndSettingsFromBytes(const unsigned char* bytes, std::size_t length);
// The stored block (version 0) over the defaults.
CFrameRafterEndSettings ReadRafterEndSettings(const CFrameConfigStore& config);
void WriteRafterEndSettings(CFrameConfigStore& config, const CFrameRafterEndSettings& s);

class CFrameOpRafterDlg : public DG::ModalDialog,
                          public DG::PanelObserver,
                          public DG::ButtonItemObserver,
                          public DG::CheckItemObserver,
                          public DG::RealEditObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kRemoveExisting = 3,
    kAtBegin = 4,
    kAtEnd = 5,
    kShape0 = 7,
    kShape1 = 8,
    kA = 11,
    kB = 13,
    kC = 15,
    kShape2 = 16,
    kDrip = 17,
    kD = 19,
    kF = 21,
    kE = 23,
    kDripBegin = 25,
    kDripEnd = 26,
  };
  static constexpr Int32 kShapeIcons[3] = {32660, 32661, 32667};
  static constexpr Int32 kDripSketchIcon = 32668;

  // The dialog for the plank: its vertical measure and pitch couple A, B and C.
  CFrameOpRafterDlg(const CFrameServices& services, IFramePlankHandler& plank);
  ~CFrameOpRafterDlg() override;

  const CFrameRafterEndSettings& Record() const { return record_; }
  const CFrameRafterMeasure& Measure() const { return measure_; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;

 private:
  // Every item into the record (H the plank's), stored as "FORF".
  void ReadDialog();
  // Couples A, B and C and shows what changed.
  void UpdateValues(int changed);
  // Items 18 to 23, 25 and 26 enabled exactly with "Drip groove".
  void UpdateDripItems();

  const CFrameServices& services_;
  CFrameRafterEndSettings record_;
  CFrameRafterMeasure measure_;
  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  DG::CheckBox removeExisting_, atBegin_, atEnd_;
  DG::IconPushCheck shape0_, shape1_, shape2_;
  DG::LengthEdit a_, b_;
  DG::AngleEdit c_;
  DG::CheckBox drip_;
  DG::LengthEdit d_, f_;
  DG::AngleEdit e_;
  DG::CheckBox dripBegin_, dripEnd_;
  bool filling_ = false;
};

// The plank palette's "Rafter endings": the selected planks, the dialog for the
// first, and the ends cut in one undo step; true when the step was made. Failures
// are shown to the user.
bool RunRafterEndDlg(const CFrameServices& services);
