// The main palette's page 2: the selection tools. "Multiply..." and the popup of
// selection automations run here; the other selection commands come with the
// plank model, and the page shows their items.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "DG/Button.hpp"
#include "DG/PopUp.hpp"
#include "Palettes/PaletteFramework.hpp"

namespace kl {
class CElemListHolder;
}

// The element model's part of "Elem. object": the host elements the element of a
// layer was made from, gathered into `sources` (the element tools fill it).
struct CFrameMainSelectHooks {
  std::function<void(const API_Guid& layer, std::vector<API_Guid>& sources)> elementSources;
};
CFrameMainSelectHooks& MainSelectHooks();

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kMainSelectRes = 37;

class CFrameMainSelect : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids.
  enum Item : short {
    kShowRelatedLabel = 1,
    kShowInPlan = 2,
    kShowIn3D = 3,
    kShowElemDrawing = 4,
    kShowOwner = 5,  // split button
    kShowDimDrawing = 6,
    kSelectSame = 7,
    kSameUsage = 8,
    kUsagePattern = 9,
    kOtherLabel = 10,
    kMultiply = 11,
    kAutomations = 12,
    kReserve = 13,
  };

  CFrameMainSelect(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameMainSelect() override;
  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;
  void OnProjectEvent(Int32 code, Int32 param) override;

  // The buttons' states from the current selection: "Floor plan" and "3D" with
  // model elements related, "Elem. drawing", "Elem. object" and "Dimension
  // drawing" with elements of their kind related ("Elem. object" also, reading
  // "AC element", for element layers alone), "Multiply..." and "Reserve for
  // TeamWork" with anything selected; item 7 reads "Select same mat" with a
  // selection, else "Select all from act storey" in the floor plan and "Select
  // all" elsewhere.
  void UpdateButtons();

  // Fills the automations popup: "Select...", the selection automations in file
  // order, a separator and the four dumps.
  void FillAutomations();
  // What entry n of the popup runs: the automation it names, else nothing.
  void RunPopupEntry(short entry);
  // "Show related" (items 2 to 6): the elements related to the selected ones through
  // their relations, selected in place of them. "Floor plan" and "3D" the model
  // elements (an element itself unless it is a projection copy, the masters of
  // copies, the planks and boards of layers), "Elem. drawing" the copies in element
  // drawings, "Dimension drawing" the projection copies, "Elem. object" the elements
  // the selected ones belong to (a plank's or a board's layer, a drawing copy's
  // element layer, an element part's element; with "Select all composite layers"
  // every other layer of each element too) or, for element layers alone, the host
  // elements the elements were made from. Nothing to select: string 3 in an alert
  // (string 5 with 0 when the layers name no host element).
  static void SelectRelated(const CFrameServices& services, short command);
  // "Select same mat" (item 7) and "Same usage" (item 8): the planks of the floor
  // plan whose material text equals the last selected plank's (a timber plank's also
  // of its width and height, within 1e-5), respectively whose usage text matches one
  // of item 9's "|"-separated wildcard patterns (any letter case), replace the
  // selection; without a criterion (item 7 with no plank last selected) every timber
  // plank does. In the floor plan only timber planks shown on the current story
  // count and, with a marquee drawn, only planks whose bottom line starts inside it
  // or crosses its outline.
  void SelectSameUsage(short command);
  // "Reserve for TeamWork" (item 13): the selected elements, every element related
  // to them (recursively) and the target planks of their operations. With `reserve`
  // they are reserved for this team member: when the host refuses or another member
  // holds some, the log says why and how many, and up to ten of the held ones are
  // selected (the IDs of objects logged); without conflicts nothing more happens.
  // Without `reserve` (Shift held) every collected element is selected instead.
  // Groups are suspended before selecting.
  void ReserveRelated(bool reserve);
  // The dumps of the automations popup. "Dump lib part's lib-GUID": the library
  // part of the one selected window, door or object, its name and GUID, then its
  // parameters as XML, into the log. "Dump auto texts": each of the project's
  // autotexts as a log line. "Select elem by GUID": the element whose GUID item 9
  // holds is selected and shown (a text that is no GUID is logged).
  void DumpLibPartInfo();
  void DumpAutoTexts();
  void SelectElemByGuidText();
  // The split button's options: entry 1 toggles "Select all composite layers",
  // entry 2 "Zoom to selection"; each shows its state.
  void OwnerOptionChosen(short entry);
  void ShowOwnerOptions();

 protected:
  // The chosen automation runs; the popup goes back to its first entry.
  void ItemEdited(short id) override;

 private:
  std::vector<std::unique_ptr<DG::Item>> items_;
  std::unique_ptr<DG::PopUp> automations_;
  DG::SplitButton* owner_ = nullptr;
  std::string ownerText_;
  std::vector<DG::Button*> buttons_;
  DG::TextEdit* usage_ = nullptr;
  API_Guid usagePlank_{};  // the plank whose usage text item 9 was given last
  void ShowLastPlankUsage(const kl::CElemListHolder& selection);
  DG::Button* Button(short id) const;
  struct OwnerEvents : DG::SplitButtonObserver {
    CFrameMainSelect* page = nullptr;
    void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  } ownerEvents_;
};
