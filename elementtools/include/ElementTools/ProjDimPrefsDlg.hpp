// "Projections with dimension line": the dialog run before projecting with a
// dimension line, and its 80-byte settings block "FEPD".
//
// Guarantees:
//   - SFrameProjDimPrefs is the block byte for byte; Read copies a stored block over
//     the defaults up to its length (at most 80 bytes) and always terminates the
//     preset name inside its field, whatever the stored bytes hold;
//   - the dialog changes the record, and hands out a preset, only on OK; a preset's
//     dimension tool settings reach the host's dimension tool only on OK as well:
//     Cancel leaves the tool as it was;
//   - the preset name is written whole or cut on a UTF-8 character boundary to at
//     most 63 bytes; without any preset OK leaves the stored name as it is;
//   - a preset chosen in the popup sets the point checks it names at once.
#pragma once
#include <cstddef>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"
#include "UC/UC.hpp"

struct SFrameProjDimPrefs {
  static constexpr const char* kBlockTag = "FEPD";
  static constexpr std::size_t kNameSize = 64;

  char name[kNameSize];        // the chosen dimension preset's "name", terminated
  unsigned char addMin;        // "Min": the lowest point of each projected piece
  unsigned char addMiddle;     // "Middle": the middle points
  unsigned char addMax;        // "Max": the highest points
  unsigned char zero0[5];
  unsigned char createProjections;  // "Create projections"
  unsigned char selectionLimits;    // "Selection limits dimension line and projected pieces"
  unsigned char extendToLayer;      // "Extend selection to whole Sparvik element layer"
  unsigned char addSelectionMin;    // "Add selection's minimum point to the dimension line"
  unsigned char addSelectionMax;    // "Add selection's maximum point to the dimension line"
  unsigned char zero1[3];

  // The values used when no block is stored.
  static SFrameProjDimPrefs Defaults();
  // The defaults with the block stored in the configuration copied over them up to
  // its length.
  void Read(const CFrameConfigStore& config);
  // The same from a block's bytes (any length, or none).
  void ReadBytes(const void* data, std::size_t length);
  // Stores the record as "FEPD" (the zero bytes zeroed, the name terminated).
  void Write(CFrameConfigStore& config) const;
  // A dimension line is drawn only with at least one of the three point kinds.
  bool WantsDimensionLine() const { return addMin != 0 || addMiddle != 0 || addMax != 0; }
  // Terminates the name inside its field (a stored block may carry none).
  void TerminateName();
};
static_assert(sizeof(SFrameProjDimPrefs) == 80, "FEPD is 80 bytes");

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kProjDimPrefsDlgRes = 55;

// The dialog on a record the caller owns: the dimension presets ("settings/dimpresets"
// of the blocks data file, the children with a "name", in document order) in the
// popup, the record's checks. Nothing an observer throws leaves it: it is logged.
class CFrameProjDimPrefsDlg : public DG::ModalDialog,
                              public DG::PanelObserver,
                              public DG::ButtonItemObserver,
                              public DG::UserControlObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kPreset = 5,
    kMin = 7,
    kMiddle = 8,
    kMax = 9,
    kCreateProjections = 11,
    kSelectionLimits = 12,
    kExtendToLayer = 13,
    kAddSelectionMin = 14,
    kAddSelectionMax = 15,
  };
  static constexpr short kWidth = 511;
  static constexpr short kHeight = 315;

  CFrameProjDimPrefsDlg(const CFrameServices& services, SFrameProjDimPrefs& record);
  ~CFrameProjDimPrefsDlg() override;

  // The presets in popup order, and the one chosen on OK (the empty node before, or
  // without presets).
  const std::vector<XMLItem>& Presets() const { return presets_; }
  const XMLItem& ChosenPreset() const { return chosen_; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;

 private:
  // Fills the popup and shows the stored preset; false when the record names no
  // preset of the list (the first one is shown then).
  bool FillPresets();
  // The preset the popup names; the empty node for none.
  XMLItem PresetShown() const;
  void WriteRecord();

  const CFrameServices& services_;
  SFrameProjDimPrefs& record_;
  std::vector<XMLItem> presets_;
  XMLItem chosen_;

  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  UC::UC257 preset_;
  DG::CheckBox min_, middle_, max_;
  DG::CheckBox createProjections_, selectionLimits_, extendToLayer_, addSelectionMin_, addSelectionMax_;
};

// Runs the dialog on the record. True on OK: the record holds the choices and, when
// preset is given, it receives the chosen preset node (the empty node without one).
// False on Cancel, with nothing changed.
bool RunProjDimPrefsDlg(const CFrameServices& services, SFrameProjDimPrefs& record, XMLItem* preset = nullptr);
