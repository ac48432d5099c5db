// The plank palette: ten page buttons in two rows above a tab control showing one
// tool page, and the helpers the plank tool pages share for choosing their targets
// and operators.
//
// Invariants:
//   - GetPlankPalette() is non-null exactly while the palette is open;
//   - a dimension-page switch asked for by a page takes effect at the palette's next
//     idle event, never while the asking page is still running.
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "Plank/PlankContainer.hpp"
#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/PaletteFramework.hpp"

// Offsets of the palette's dialog resources from the language's base.
constexpr Int32 kPlankPaletteRes = 0;
constexpr Int32 kAddEditRes = 9;
// The tab control begins below the two button rows and the separator.
constexpr short kPlankPaletteTop = 87;
constexpr int kPlankPageCount = 10;

// Flags words the plank tools pass to CFramePlankList::AddElem.
constexpr UInt32 kToolTargets = 0x76005;
constexpr UInt32 kToolOperators = 0x76006;
constexpr UInt32 kToolAdjustTargets = 0xF6001;
constexpr UInt32 kToolAllOperators = 0xFFFF6002;
constexpr UInt32 kToolPickedOperators = 0x2002;

class CFrameToolPalette : public CFrameToolPaletteBase {
 public:
  explicit CFrameToolPalette(const CFrameServices& services);
  ~CFrameToolPalette() override;

  void SelectPage(int n);
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void PanelIdle(const DG::PanelIdleEvent& ev) override;

  // Page 9 switches between its two forms at the next idle event.
  void RequestDimPageMode(int mode) { pendingDimMode_ = mode + 1; }
  int PendingDimRequest() const { return pendingDimMode_; }

  DG::IconPushCheck& Button(int n) { return *buttons_[n - 1]; }
  DG::TabControl& Tab() { return tab_; }

 protected:
  void SetPageButtons(int n) override;
  // Page button n selects page n.
  void ItemEdited(short id) override;

 private:
  std::array<std::unique_ptr<DG::IconPushCheck>, kPlankPageCount> buttons_;
  DG::Separator separator_;
  DG::SimpleTab tab_;
  int pendingDimMode_ = 0;  // 0 none, else the requested mode + 1
};

// The targets and operators texts of a tool page after a command or a selection
// change: the page's own selection texts (else the selection count), the operator
// count or what happens without operators, the operator button enabled only with
// operators, and the marquee button by the page's stored marquee. Failures leave
// the texts as they were.
void UpdateTargetsText(CFrameToolChild& page, DG::Item* targetsText, bool operatorsOptional,
                       const kl::CElemListHolder* operators, DG::Item* operatorsText, DG::Item* operatorButton,
                       bool hasMarquee, DG::Item* marqueeButton);

// The plank palette's drawing pages: slot 9 shows the dimension tool or the
// dimension drawings (the stored mode chooses), slot 10 the listings. They live in a
// library above the palettes, which installs the factory that builds them at start;
// where it builds none (no factory, or not that page) the slot shows a page with the
// page's title only.
enum class PlankDrawingPage { DimensionTool, DimensionDrawings, Listings };
using PlankPageFactory =
    std::function<CFrameToolChild*(CFrameToolPaletteBase& palette, DG::TabControl& tab, PlankDrawingPage page)>;
void SetPlankDrawingPageFactory(PlankPageFactory factory);

// The open plank palette, or null.
CFrameToolPalette* GetPlankPalette();
bool TogglePlankPalette(const CFrameServices& services, int action);
void RequestDimPageMode(int mode);

// Fills the plank list with the selected elements (target flags) and, when an operator
// list is given, its elements (all structural elements when it is empty) with the
// operator flags; the counts go into the text items. With markCrossed and no operator
// list, a listed plank that another listed plank passes through becomes an operator
// (flags 2). False, after telling the user, when nothing was listed.
bool CollectToolTargets(CFramePlankList& list, UInt32 targetFlags, bool markCrossed, DG::Item* targetsText,
                        kl::CElemListHolder* operators, UInt32 operatorFlags, DG::Item* operatorsText);
// The selected elements that open as planks with the flags.
void CollectSelectedPlanks(const CFrameServices& services, CFramePlankList& list, UInt32 flags);
// Selects the list's elements in the host (hidden layers asked about, zoomed to).
void SelectElemList(const kl::CElemListHolder& list);
