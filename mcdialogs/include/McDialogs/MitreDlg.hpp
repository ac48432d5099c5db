// The hip and valley rafter tool: its settings block "FOMT", the dialog "Hip and
// valley rafter" and the command that makes the rafter under two selected slopes.
//
// The block "FOMT" (80 bytes, version 0, little-endian): 0 byte top side shape (0
// first, else second), 1 byte "Greater measure to width", 2..7 zero, 8 char[32]
// material id (UTF-8, at most 31 bytes and a NUL), 40 double thickness, 48 double
// height, 56 byte "Joint with two beams", 57..63 zero, 64 double gap top, 72 double
// gap bottom. Without a block of version 0 every field is zero; a shorter block
// leaves the rest zero. Read bytes are untrusted: a double that is no finite
// number reads as 0 and the material id ends within its field.
//
// Guarantees:
//   - the command is one undo step, all or nothing; an exception inside it is
//     reported after the step with its kind and text;
//   - a rafter that is not made (selection, flat slopes, a save that deletes it)
//     shows "Please select two elements defining the two slopes.", never a
//     silent success.
#pragma once
#include <array>
#include <cstddef>

#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Operations/HipRafter.hpp"

class CFrameConfigStore;
class CFrameServices;

constexpr const char* kMitreSettingsTag = "FOMT";
constexpr std::size_t kMitreSettingsSize = 80;
// The material id's field: 32 bytes, so at most 31 bytes of text and the NUL.
constexpr std::size_t kMitreMatIdField = 32;
// The dialog's resource: the language's base plus this offset.
constexpr Int32 kMitreDlgRes = 81;
// "Please select two elements defining the two slopes."
constexpr Int32 kStrSelectTwoSlopes = 132;

std::array<unsigned char, kMitreSettingsSize> MitreSettingsBytes(const CFrameMitreSettings& s);
CFrameMitreSettings MitreSettingsFromBytes(const unsigned char* bytes, std::size_t length);
// The stored block (version 0), else all zero.
CFrameMitreSettings ReadMitreSettings(const CFrameConfigStore& config);
void WriteMitreSettings(CFrameConfigStore& config, const CFrameMitreSettings& s);

class CFrameOpMitreDlg : public DG::ModalDialog,
                         public DG::PanelObserver,
                         public DG::ButtonItemObserver,
                         public DG::CheckItemObserver,
                         public DG::RadioItemObserver,
                         public DG::RealEditObserver,
                         public DG::PopUpObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kFirstShape = 4,
    kSecondShape = 5,
    kMaterial = 8,
    kThickness = 10,
    kHeight = 12,
    kJointTwoBeams = 13,
    kGapTop = 15,
    kGapBottom = 17,
    kSmallerToWidth = 18,
    kGreaterToWidth = 19,
  };
  static constexpr Int32 kFirstShapeIcon = 32663;
  static constexpr Int32 kSecondShapeIcon = 32664;

  explicit CFrameOpMitreDlg(const CFrameServices& services);
  ~CFrameOpMitreDlg() override;

  const CFrameMitreSettings& Record() const { return record_; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;

 private:
  // The material edits follow the chosen material's sizes; the gaps follow item 13.
  void UpdateItems();

  const CFrameServices& services_;
  CFrameMitreSettings record_;
  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  DG::IconPushCheck firstShape_, secondShape_;
  DG::PopUp material_;
  DG::LengthEdit thickness_, height_;
  DG::CheckBox jointTwoBeams_;
  DG::LengthEdit gapTop_, gapBottom_;
  DG::RadioButton smaller_, greater_;
};

// The plank palette's "Roof valley/hip beam": the two selected slopes, the dialog,
// and the rafter in one undo step; true when the rafter was made. Failures are
// shown to the user.
bool RunMitreDlg(const CFrameServices& services);
