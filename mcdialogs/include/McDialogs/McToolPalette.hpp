// CFrameMcToolPalette: the machining palette. Three foldable sections: the list of
// every machining and operation of the selected planks (a selected projection copy
// stands for its master), "Tools" with the operation top page and the current
// operation page, and "Manual edit" with the raw top page and the current raw page.
// The palette owns no model logic: it rebuilds the rows from the host selection and
// chooses the lower pages from the rows the user selects. A change of the host's
// selection rebuilds them only when what they are made of changed (SMcRowsKey), and
// then updates only the tree's items of rows that changed; the user's selection and
// expansion stay on the rows that remain. A click on a plank chooses the row of the
// mark it names, or none.
//
// Invariants:
//   - one palette at most is open; McPalette() is non-null exactly while it is, and
//     only the open one hears the host's events;
//   - an operation page exists from construction on; a raw page only between a
//     ShowRawPage of a code some page edits and its replacement or the close;
//   - a collapsed section's pages have their hot keys unregistered;
//   - the rows live until the next rebuild; a page never holds a row across one.
#pragma once
#include <memory>
#include <optional>

#include "KlHost/ElemNotify.hpp"
#include "KlUi/RollDown.hpp"
#include "McDialogs/McChildDlg.hpp"
#include "McDialogs/McRows.hpp"
#include "Palettes/PaletteFramework.hpp"

class CFrameMcListDlg;
class CFrameMcOpTopDlg;
class CFrameServices;
class CFrameMcRawTopDlg;
class CFrameMcRawDlg;

class CFrameMcToolPalette : public CFrameToolPaletteBase,
                            public kl::CAcadRollDownHandler,
                            public kl::IAcadElemNotifyEvents {
 public:
  static constexpr const char* kGuid = "{C4FF974A-895D-4d81-9C3E-6E114038DE11}";
  // The palette's items: a hidden text and the five tab controls.
  enum Item : short { kHiddenText = 1, kListTab = 2, kOpTopTab = 3, kOpTab = 4, kRawTopTab = 5, kRawTab = 6 };
  // The sections.
  enum Section { kListSection = 0, kToolsSection = 1, kEditSection = 2 };

  explicit CFrameMcToolPalette(const CFrameServices& services);
  ~CFrameMcToolPalette() override;

  // What the palette and its pages reach the texts, the log and the settings through.
  const CFrameServices& Services() const { return services_; }

  // --- the palette framework ---------------------------------------------------------
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  // The palette's part of closing: its pages go, then the framework's observers.
  void DetachPalette() { DetachObservers(); }
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;

  // --- sections ------------------------------------------------------------------------
  void GetPanelRect(DG::Rect& rect) const override;
  void SetPanelRect(const DG::Rect& rect) override;
  DG::Panel* GetPanel() const override;
  void OnChildToggle(kl::CAcadRollDownChild*) override;
  void OnChildToggled(kl::CAcadRollDownChild*) override { UpdatePageHotKeys(); }
  kl::CAcadRollDownChild& GetSection(Section s) { return *sections_[s]; }

  void OnSelectionChanged(const HostElementRecord* record, const HostSelectionChangeRecord* clicked) override;

  // --- what the pages use --------------------------------------------------------------
  // Replaces the operation page; answers the number used (unknown numbers: 1).
  int SelectOpPage(int n);
  // Keeps the raw page when it edits the code, else makes the code's page (none
  // for a code no page edits).
  void ShowRawPage(int code);
  // The code's raw page in new-machining mode.
  void StartNewMachining(int code);
  // Rebuilds rows, tree and pages from the host selection (after a command of the
  // palette's: the rows' indexes may be stale, the tree is filled anew).
  void RefreshFromSelection(const HostSelectionChangeRecord* clicked);
  // The rows built so far (every refresh, and every change of the host's selection
  // that changed what they are made of).
  int RowBuilds() const { return rowBuilds_; }
  // The rows kept per plank between refreshes (its counts tell what was opened).
  const CFrameMcRowCache& RowCache() const { return rowCache_; }
  // The selected rows changed: chooses the lower pages.
  void OnMcTreeSelChanged();
  std::vector<const SMcRow*> GetSelectedRows(EMcRowOrder order) const;
  const SMcRows& Rows() const { return rows_; }
  SMcRows& Rows() { return rows_; }
  void UpdatePageHotKeys();

  CFrameMcListDlg& ListPage() const { return *listPage_; }
  CFrameMcOpTopDlg& OpTopPage() const { return *opTop_; }
  CFrameMcRawTopDlg& RawTopPage() const { return *rawTop_; }
  CFrameMcChildDlg* OpPage() const { return opPage_.get(); }
  CFrameMcRawDlg* RawPage() const { return rawPage_.get(); }
  int OpPageNumber() const { return opNumber_; }

 private:
  void DeleteOpPage();
  void DeleteRawPage();
  void FitTab(DG::TabControl& tab, CFrameMcChildDlg& page);
  template <class F>
  void ForEachPage(F&& f);
  // RefreshFromSelection, or with `follow` the rows following a change of the
  // host's selection (see the head comment). `freshEnv`: the environment open, if
  // any, was opened for this refresh and holds no unsaved change.
  void Refresh(const HostSelectionChangeRecord* clicked, bool follow, bool freshEnv);

  const CFrameServices& services_;
  std::unique_ptr<DG::TabControl> listTab_, opTopTab_, opTab_, rawTopTab_, rawTab_;
  std::unique_ptr<kl::CAcadRollDownChild> sections_[3];
  std::unique_ptr<CFrameMcListDlg> listPage_;
  std::unique_ptr<CFrameMcOpTopDlg> opTop_;
  std::unique_ptr<CFrameMcChildDlg> opPage_;
  std::unique_ptr<CFrameMcRawTopDlg> rawTop_;
  std::unique_ptr<CFrameMcRawDlg> rawPage_;
  int opNumber_ = 0;
  SMcRows rows_;
  // What rows_ were built from; only a key read in a fresh environment, on the floor
  // plan, is kept (planks as the host holds them).
  SMcRowsKey rowsKey_;
  bool rowsKeyKnown_ = false;
  // The rows of planks whose stamps held, for keyed refreshes.
  CFrameMcRowCache rowCache_;
  int rowBuilds_ = 0;
  bool constructed_ = false;
  // The host's events reach the palette from its construction until it is closed: a
  // closed palette waits for the host's garbage collector, and it follows no
  // selection meanwhile (it would build rows for no one and choose pages of its own).
  std::optional<kl::CAcadElemNotifyListening> listening_;
};

// The open machining palette, or null.
CFrameMcToolPalette* McPalette();
// The palette set's entries for the machining palette (type 6, and the plank
// palette's toggle with Ctrl held).
bool ToggleMcPalette(const CFrameServices& services, int action);
void CloseMcPalette();
void RefreshMcPalette(const CFrameSettingsBlock* previous);
void RetitleMcPalette();
// Puts the machining palette into the palette set the palette library installed:
// its toggle, close, refresh and re-title reach this palette for type 6 and pass
// every other palette on. The palette and the rafter tools' dialogs are handed the
// services.
void InstallMcPalette(const CFrameServices& services);
