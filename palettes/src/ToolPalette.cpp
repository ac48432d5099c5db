// The plank palette, its page table and the target helpers of the plank tools.
#include "Palettes/ToolPalette.hpp"

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Core/PaletteSet.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlUi/LogWnd.hpp"
#include "Plank/PassThrough.hpp"
#include "Palettes/AddEditTool.hpp"
#include "Palettes/JoinSideTool.hpp"
#include "Palettes/JoinBalkTool.hpp"
#include "Palettes/ConvertTool.hpp"
#include "Palettes/CutTool.hpp"
#include "Palettes/GroTool.hpp"
#include "Palettes/JoinEndTool.hpp"
#include "Palettes/JoinToSideTool.hpp"
#include "Palettes/PlaceholderPage.hpp"

namespace {

// Keeps the one open plank palette and gathers elements for its tools. TogglePlankPalette creates
// the palette, records it here and selects the stored page, which BuildPlankPage makes from its
// number. Closing or destroying the palette clears the pointer, so users have to test it for null.
// The target helpers read the host selection into a plank list, skip elements deleted meanwhile
// and throw on unreadable ones, whereas UpdateTargetsText catches such errors and leaves its texts
// alone.
CFrameToolPalette* gPlank = nullptr;

// A type of its own gives the factory its own entry in Program(), which is asked for objects by
// type.
struct SDrawingPageEntry {
  PlankPageFactory factory;
};

PlankPageFactory& DrawingPageFactory() { return Program().Get<SDrawingPageEntry>().factory; }

constexpr short kSeparatorItem = 11;
constexpr short kTabItem = 12;
// The page whose content depends on a stored mode: 1 brings the dimension tool, any other value
// the dimension drawings. Page numbers above it give the listings.
constexpr int kDimPage = 9;
constexpr Int32 kStrNoTargets = 3;
constexpr Int32 kStrElements = 5;
constexpr Int32 kStrPickedSelected = 6;
constexpr Int32 kStrPickedAll = 7;
// Host element filter bits of the elements offered as all operators.
constexpr UInt32 kOperatorFilterBits = 2;

// The number is corrected through the reference, so a stored page of 0 becomes 1 for the caller as
// well. The page is made with new and handed to the caller.
CFrameToolChild* BuildPlankPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, int& n) {
  if (n < 1 || n > kPlankPageCount) n = 1;
  const CFrameServices& services = palette.Services();
  if (n == 1) return new CFrameAddEditTool(palette, tab, services);
  if (n == 2) return new CFrameConvertTool(palette, tab);
  if (n == 3) return new CFrameCutTool(palette, tab, services);
  if (n == 4) return new CFrameJoinEndTool(palette, tab, services);
  if (n == 5) return new CFrameJoinSideTool(palette, tab, services);
  if (n == 6) return new CFrameJoinToSideTool(palette, tab, services);
  if (n == 7) return new CFrameJoinBalkTool(palette, tab, services);
  if (n == 8) return new CFrameGroTool(palette, tab, services);
  // The dimension drawings and the listings come from the drawing pages' factory.
  const PlankDrawingPage kind = n != kDimPage ? PlankDrawingPage::Listings
                                : palette.Services().Config().Record().GetInt(Frs1::kDimPageMode) == 1
                                    ? PlankDrawingPage::DimensionTool
                                    : PlankDrawingPage::DimensionDrawings;
  // When no factory is set, or it answers null for this kind, a placeholder below is used, so the
  // caller still gets a page.
  if (DrawingPageFactory())
    if (CFrameToolChild* page = DrawingPageFactory()(palette, tab, kind)) return page;
  switch (kind) {
    case PlankDrawingPage::DimensionTool: return new CFramePlaceholderPage(palette, tab, "Dimensions", "sppalplankdim");
    case PlankDrawingPage::DimensionDrawings:
      return new CFramePlaceholderPage(palette, tab, "Dimension drawings", "sppalplankdimdrw");
    case PlankDrawingPage::Listings: break;
  }
  return new CFramePlaceholderPage(palette, tab, "Quantity takeoffs (xls) and cnc-file", "sppalplanklist");
}

// The host selection; a selection that cannot be read is an error, not an empty one.
void ReadSelection(kl::CElemListHolder& selection) {
  selection.sectionToParent = true;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  // APIERR_NOSEL just leaves the list empty; what that means is up to the caller.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
}

// Element i of a list the user picked (the selection, a page's operators); false
// for one deleted meanwhile. An element that cannot be read fails the command:
// working on part of the pick would report success for what was never done.
bool ReadPickedElem(const kl::CElemListHolder& list, std::size_t i, HostElementRecord& element) {
  const GSErrCode err = list.GetElem(i, element);
  if (err == APIERR_BADID || err == APIERR_DELETED) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, list.GetItem(i)->guid, "a picked element cannot be read");
  return true;
}

}  // namespace

CFrameToolPalette* GetPlankPalette() { return gPlank; }

// The factory is asked each time a page is built, so a new one takes effect with the next page and
// does not replace the page on show.
void SetPlankDrawingPageFactory(PlankPageFactory factory) { DrawingPageFactory() = std::move(factory); }

CFrameToolPalette::CFrameToolPalette(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kPlankPaletteRes),
                            EnvOwn().LangRecord().paletteGuids[static_cast<int>(PaletteId::Plank)]),
      separator_(*this, kSeparatorItem),
      tab_(*this, kTabItem) {
  // The button items have the ids 1 to kPlankPageCount, which are also the page numbers.
  // ItemEdited relies on this when it passes an id straight to SelectPage.
  for (int i = 0; i < kPlankPageCount; ++i) {
    buttons_[i] = std::make_unique<DG::IconPushCheck>(*this, static_cast<short>(i + 1));
    Observe(*buttons_[i]);
  }
}

CFrameToolPalette::~CFrameToolPalette() {
  if (gPlank == this) gPlank = nullptr;
  // Released here, while the tab control the page was built on still exists, whatever the order in
  // which the members are destroyed.
  page_.reset();
}

void CFrameToolPalette::SelectPage(int n) {
  SelectPageCommon(n, tab_, kPlankPaletteTop, Frs1::kPlankPage, &BuildPlankPage);
}

void CFrameToolPalette::ReselectPage(const CFrameSettingsBlock*) {
  // The page number is read from the current record, so after a change of settings the palette
  // goes to the page they name.
  SelectPage(Services().Config().Record().GetInt(Frs1::kPlankPage));
}

void CFrameToolPalette::SetPageButtons(int n) {
  // For n = 3 only buttons_[2] is pressed; a number outside the range releases them all.
  for (int i = 0; i < kPlankPageCount; ++i) buttons_[i]->SetState(i + 1 == n);
}

void CFrameToolPalette::DetachObservers() {
  // The page goes first, then the buttons, then the base, the reverse of the order in which they
  // were set up.
  RemovePage(tab_);
  for (auto& b : buttons_) b->Detach(*this);
  CFrameToolPaletteBase::DetachObservers();
}

void CFrameToolPalette::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  // With no page yet, the client area ends where a page would begin.
  if (!page_) SetClientHeight(kPlankPaletteTop);
}

void CFrameToolPalette::PanelClosed(const DG::PanelCloseEvent& ev) {
  // Clearing the pointer on closing lets the next toggle open a new palette. The comparison keeps
  // an old palette from wiping the pointer to a newer one.
  if (gPlank == this) gPlank = nullptr;
  // A waiting mode switch is dropped, so that no later idle builds a page in a closed palette.
  pendingDimMode_ = 0;
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPalette::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(Services(), "palette resized", [&] { LayoutPage(tab_, kPlankPaletteTop); });
}

void CFrameToolPalette::PanelIdle(const DG::PanelIdleEvent& ev) {
  CFrameToolPaletteBase::PanelIdle(ev);
  if (pendingDimMode_ == 0) return;
  GuardPanelCall(Services(), "dimension page switch", [&] {
    // The request is the mode plus one, which leaves 0 free to mean none: a request of 2 stores
    // mode 1.
    const int request = pendingDimMode_;
    // Reset before the switch, so a failing SelectPage is not tried again at each idle.
    pendingDimMode_ = 0;
    // Has to be stored before SelectPage, because BuildPlankPage reads the mode from the record.
    Services().Config().Record().SetInt(Frs1::kDimPageMode, request - 1);
    SelectPage(kDimPage);
  });
}

void CFrameToolPalette::ItemEdited(short id) { SelectPage(id); }

// Action 0 changes nothing and tells what a toggle would do: true for opening, false for closing.
// Any other action carries it out and gives the same answer.
bool TogglePlankPalette(const CFrameServices& services, int action) {
  if (action == 0) return gPlank == nullptr;
  if (gPlank != nullptr) {
    // The pointer is not cleared here; PanelClosed or the destructor does that.
    gPlank->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPalette(services);
  if (palette == nullptr) return true;
  // Set before the events start and the page is built, so code called from there already finds the
  // palette.
  gPlank = palette;
  palette->StartEvents();
  palette->SelectPage(services.Config().Record().GetInt(Frs1::kPlankPage));
  palette->Show();
  return true;
}

// Without an open palette the request is dropped. Otherwise the page is switched in PanelIdle, not
// during this call, so a page may ask for its own replacement.
void RequestDimPageMode(int mode) {
  if (gPlank != nullptr) gPlank->RequestDimPageMode(mode);
}

// --- placeholder pages ----------------------------------------------------------------

// --- targets and operators --------------------------------------------------------------

namespace {

constexpr UInt32 kPassedThroughFlags = 2;  // the plank acts as operator

}  // namespace

// Adds the selection with targetFlags and, if an operator list is given, its elements with
// operatorFlags. True means that the list holds something to work on; otherwise the user has been
// told and the tool has to stop.
bool CollectToolTargets(CFramePlankList& list, UInt32 targetFlags, bool markCrossed, DG::Item* targetsText,
                        kl::CElemListHolder* operators, UInt32 operatorFlags, DG::Item* operatorsText) {
  // The list's container is its command's: the texts and the alert are that command's.
  const CFrameCmdContext* context = list.Container().Context();
  if (context == nullptr) throw std::logic_error("CollectToolTargets: the plank list's container has no command");
  const CFrameServices& services = context->Services();
  list.Clear();
  kl::CElemListHolder selection;
  ReadSelection(selection);
  int targets = 0;
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    HostElementRecord element{};
    if (!ReadPickedElem(selection, i, element)) continue;
    // AddElem answers null for an element it does not take, so five selected elements with two
    // refused are shown as 3.
    if (list.AddElem(element, targetFlags) != nullptr) ++targets;
  }
  // Planks passed through are marked only when the tool brings no operator list of its own.
  if (markCrossed && operators == nullptr) MarkPassedThrough(list, kPassedThroughFlags);
  if (targetsText != nullptr) targetsText->SetText(services.Format(kStrPickedSelected, targets));
  if (operators != nullptr) {
    // An empty operator list stands for all elements: six types are filled into it, so the
    // caller's holder changes too. The flag remembers this for the roof test and the text below.
    const bool all = operators->Count() == 0;
    if (all)
      for (Int32 type : {HostElemType::Object, HostElemType::Wall, HostElemType::Column, HostElemType::Beam,
                         HostElemType::Slab, HostElemType::Roof})
        operators->Fill(type, kOperatorFilterBits, false);
    int accepted = 0;
    for (std::size_t i = 0; i < operators->Count(); ++i) {
      HostElementRecord element{};
      if (!ReadPickedElem(*operators, i, element)) continue;
      // Applies only to the search; a roof with a non-zero roofClass that was picked as an
      // operator is still offered to the list.
      if (all && element.header.typeID == HostElemType::Roof && element.roof.roofClass != 0) continue;
      if (list.AddElem(element, operatorFlags) != nullptr) ++accepted;
    }
    if (operatorsText != nullptr)
      operatorsText->SetText(services.Format(all ? kStrPickedAll : kStrElements, accepted));
  }
  if (list.Count() > 0) return true;
  kl::MsgBox(0, services.Format(kStrNoTargets).c_str(), nullptr);
  return false;
}

void CollectSelectedPlanks(const CFrameServices& services, CFramePlankList& list, UInt32 flags) {
  std::unique_ptr<CFrameOpEnv> env;
  // The pointer stays empty when an environment already exists; one created here lasts until this
  // function returns.
  CFrameOpEnv::CreateIfNone(env, services, true);
  list.Clear();
  kl::CElemListHolder selection;
  ReadSelection(selection);
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    HostElementRecord element{};
    if (ReadPickedElem(selection, i, element)) list.AddElem(element, flags);
  }
}

void SelectElemList(const kl::CElemListHolder& list) {
  constexpr Int32 kSelectOptions = 13;  // clear first, ask about hidden layers, zoom to them
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, kSelectOptions);
  for (std::size_t i = 0; i < list.Count(); ++i) select.AddElemByGuid(list.GetItem(i)->guid);
  select.Select();
}

// Any of the item pointers may be null and is then skipped, so pages without operators or a
// marquee can use this as well.
void UpdateTargetsText(CFrameToolChild& page, DG::Item* targetsText, bool operatorsOptional,
                       const kl::CElemListHolder* operators, DG::Item* operatorsText, DG::Item* operatorButton,
                       bool hasMarquee, DG::Item* marqueeButton) {
  constexpr Int32 kStrNoSelection = 52, kStrSelection = 53, kStrSearchAll = 54, kStrSelectOperators = 55, kStrShow = 37,
                  kStrEmpty = 16;
  try {
    const CFrameServices& services = page.Services();
    kl::CElemListHolder selection;
    ReadSelection(selection);
    const int count = int(selection.Count());
    if (targetsText != nullptr) {
      // The page may write its own wording into this buffer; when it answers false, the standard
      // text is shown.
      char text[256];
      if (count > 0)
        targetsText->SetText(page.GetSelectionText(text, sizeof text) ? std::string(text)
                                                                      : services.Format(kStrSelection, count));
      else
        targetsText->SetText(page.GetNoSelectionText(text, sizeof text) ? std::string(text)
                                                                        : services.Str(kStrNoSelection));
    }
    if (operators != nullptr) {
      const bool any = operators->Count() > 0;
      // Without operators the text depends on whether the tool can do without them: it either
      // announces a search of everything, as CollectToolTargets does for an empty list, or asks
      // for a choice.
      if (operatorsText != nullptr)
        operatorsText->SetText(any                 ? services.Format(kStrElements, int(operators->Count()))
                               : operatorsOptional ? services.Str(kStrSearchAll)
                                                   : services.Str(kStrSelectOperators));
      if (operatorButton != nullptr) {
        if (any)
          operatorButton->Enable();
        else
          operatorButton->Disable();
      }
    }
    if (marqueeButton != nullptr) {
      // The button's text and state change together: it can be pressed only when there is a
      // marquee to show.
      marqueeButton->SetText(services.Str(hasMarquee ? kStrShow : kStrEmpty));
      if (hasMarquee)
        marqueeButton->Enable();
      else
        marqueeButton->Disable();
    }
  } catch (const std::exception&) {
    // The texts keep their last state.
  }
}
