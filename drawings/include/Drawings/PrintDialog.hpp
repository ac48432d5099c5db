// The printing dialog "Printing and layouts": print or create/update layouts, the
// layout name template, the two master layouts, the scale, the update of the
// processed element elevations, and the host view used for each floor when layouts
// are made through views.
//
// Invariants while it runs:
//   - the floor list is enabled only with "Automatically updating layouts via
//     ArchiCAD views" checked; the view popup of the selected row lists "Unknown"
//     first, then the view map's story views of that row's story;
//   - OK is refused (the dialog stays open, a message says why) while views are on
//     and a floor names no view, or while the template lacks "<elemid>";
//   - a master name that is not among the project's master layouts is offered as
//     "<name> (missing)": chosen, it keeps the print settings' name in layout mode
//     and an empty name in print mode;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open
//     (an exception while opening closes it as cancelled).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Drawings/PrintLayouts.hpp"

class CFrameServices;

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kPrintDlgRes = 19;

// Texts of the main list the dialog uses.
constexpr Int32 kStrMasterMissing = 129;   // "%s (missing)"
constexpr Int32 kStrElemIdNeeded = 130;    // "<elemid> will be replaced ..."
constexpr Int32 kStrUnknownView = 169;     // "Unknown"
constexpr Int32 kStrViewUndefined = 282;   // "View for floor number %d is undefined."

// What the dialog shows and gives back.
struct SFramePrintDlgData {
  struct SStory {
    Int16 index = 0;
    std::string name;  // "?" when the story is not found
  };
  struct SView {
    API_Guid guid{};
    Int16 story = 0;
    std::string text;  // the path of its parents and itself, "<ID> <name>" each, joined by "\"
  };
  // In and out.
  bool print = false;
  bool update = false;
  std::string layoutTemplate;
  Int32 scale = 0;
  SFramePrintViews views;
  // In: the settings' names (landscape, portrait), the stored names, the masters
  // the project has (an unreadable one as "API err <name>"), the stories and the
  // view map's story views.
  std::string defaultLand, defaultPort;
  std::string storedLand, storedPort;
  std::vector<std::string> masters;
  std::vector<SStory> stories;
  std::vector<SView> viewMap;
  // Out: the names chosen (empty: none in print mode).
  std::string landName, portName;
  // Called at OK in layout mode, before the dialog closes: makes the default
  // masters that are missing; what it throws leaves the dialog open, logged.
  std::function<void()> ensureMasters;
};

class CFramePrintDlg : public DG::ModalDialog,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::CheckItemObserver,
                       public DG::ListBoxObserver,
                       public DG::PopUpObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kPrint = 3,
    kLayouts = 4,
    kLayoutGroup = 5,
    kLayoutNameLabel = 6,
    kLayoutName = 7,
    kMasterLandLabel = 8,
    kMasterLand = 9,
    kPlaceholders = 10,
    kMasterPortLabel = 11,
    kMasterPort = 12,
    kUpdate = 13,
    kScaleLabel = 14,
    kScale = 15,
    kScaleColon = 16,
    kViewPopup = 17,
    kUseViews = 18,
    kFloors = 19,
    kFloorHeader = 20,
    kViewHeader = 21,
  };

  CFramePrintDlg(const CFrameServices& services, SFramePrintDlgData& data);
  ~CFramePrintDlg() override;

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) override;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;

 private:
  void Open();
  void FillMasters(DG::PopUp& popup, const std::string& stored, const std::string& fallback);
  std::string ChosenMaster(const DG::PopUp& popup, const std::string& fallback) const;
  void FillViewPopup();
  std::string ViewText(const API_Guid& view) const;
  bool Confirm();

  const CFrameServices& services_;
  SFramePrintDlgData& data_;
  std::vector<API_Guid> popupViews_;  // the views of the view popup, after "Unknown"

  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  DG::RadioButton print_, layouts_;
  DG::TextEdit layoutName_;
  DG::PopUp masterLand_, masterPort_;
  DG::CheckBox update_;
  DG::PosIntEdit scale_;
  DG::PopUp viewPopup_;
  DG::CheckBox useViews_;
  DG::SingleSelListBox floors_;
};

// Runs the dialog; true on OK (data then holds the choices).
bool RunPrintDlg(const CFrameServices& services, SFramePrintDlgData& data);
