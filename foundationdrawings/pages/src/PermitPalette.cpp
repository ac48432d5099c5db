// The foundation palette "Frame foundation" and its place in the palette set
// (PermitPalette.hpp, Install.hpp).
#include "FoundationPages/PermitPalette.hpp"

#include <memory>
#include <new>

#include "ACAPI/HostCalls.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Program.hpp"
#include "FoundationPages/Install.hpp"
#include "FoundationPages/PermitAutoDimTool.hpp"
#include "FoundationPages/PermitCrossDimTool.hpp"
#include "FoundationPages/PermitBaseTool.hpp"
#include "FoundationPages/PermitMarkingTool.hpp"
#include "FoundationPages/PermitSettingTool.hpp"
#include "FoundationPages/PermitWallTool.hpp"
#include "Palettes/PlaceholderPage.hpp"

namespace {

// The page buttons' icons, in button order.
constexpr Int32 kFirstIcon = 32650;

// Set by Toggle once the palette is built and cleared by PanelClosed or the destructor, whichever
// comes first. Null means that no palette is open.
CPermitToolPalette* gPalette = nullptr;

// What the foundation palette keeps from one opening to the next, until the add-on's
// release: the index of the page last shown.
struct CPermitPaletteState {
  int pageIndex = 0;
};

// The pages of the dimension tools: their title and help anchor until their tools come.
struct PlaceholderEntry {
  const char* title;
  const char* anchor;
};
// Row i belongs to page index i. BuildPage reads a row directly, so the index must already lie
// between 0 and kPageCount - 1, as SelectPage sees to.
constexpr PlaceholderEntry kPlaceholders[CPermitToolPalette::kPageCount] = {
    {"Settings", "sppalfoundset"},
    {"Plinths and slabs", "sppalfoundplinth"},
    {"Load bearing walls", "sppalfoundwall"},
    {"Stiffing walls", "sppalfoundwall"},
    {"Columns", "sppalfoundcol"},
    {"Automatic dimensions", "sppalfounddim"},
    {"Cross dimensions", "sppalfounddimx"},
    {"Markings", "sppalfoundmark"}};

// The caller owns the returned page; SelectPage puts it into page_.
CFrameToolChild* BuildPage(CPermitToolPalette& palette, DG::TabControl& tab, int index) {
  switch (index) {
    case CPermitToolPalette::kMarkings:
      return new CPermitMarkingTool(palette, tab);
    case CPermitToolPalette::kSettings:
      return new CPermitSettingTool(palette, tab);
    case CPermitToolPalette::kPlinths:
      return new CPermitBaseTool(palette, tab);
    case CPermitToolPalette::kBearing:
      return new CPermitBearingTool(palette, tab);
    case CPermitToolPalette::kStiff:
      return new CPermitStiffTool(palette, tab);
    case CPermitToolPalette::kColumns:
      return new CPermitColumnTool(palette, tab);
    case CPermitToolPalette::kAutoDim:
      return new CPermitAutoDimTool(palette, tab);
    case CPermitToolPalette::kCrossDim:
      return new CPermitCrossDimTool(palette, tab);
    default:
      return new CFramePlaceholderPage(palette, tab, kPlaceholders[index].title, kPlaceholders[index].anchor);
  }
}

}  // namespace

// The base is read from the language record at the time of the call, so one offset serves
// whichever language is in force.
Int32 PermitResourceId(Int32 offset) { return PermitLangRecord().strBase + offset; }

// --- pages --------------------------------------------------------------------------

CPermitToolChild::CPermitToolChild(CPermitToolPalette& palette, DG::TabControl& tab, Int32 dialogOffset,
                                   const SHotKey* keys)
    : CFrameToolChild(palette, tab, PermitResourceId(dialogOffset), keys),
      settings_(palette.PermitSettings()),
      services_(palette.Services()) {}

// --- the palette ----------------------------------------------------------------------

CPermitToolPalette::CPermitToolPalette(const CFrameServices& services, CPermitSettings& settings)
    : CFrameToolPaletteBase(services, PermitResourceId(0), kGuid),
      services_(services),
      settings_(settings) {
  // Button ids run from 1 to kPageCount while pages count from 0; ItemEdited turns an id back into
  // a page with id - 1.
  for (int i = 0; i < kPageCount; ++i) {
    buttons_[std::size_t(i)] = std::make_unique<DG::IconPushCheck>(*this, short(i + 1), kFirstIcon + i);
    Observe(*buttons_[std::size_t(i)]);
  }
  // The rectangle is a provisional one: Layout gives the tab its size once a page is there.
  tab_ = std::make_unique<DG::SimpleTab>(*this, DG::Rect(0, 0, 100, 100));
  tab_->Show();
}

// The page was built with a reference to the tab, so it is let go in the body, before the
// destructor goes on to the members.
CPermitToolPalette::~CPermitToolPalette() {
  if (gPalette == this) gPalette = nullptr;
  page_.reset();
}

int& CPermitToolPalette::PageIndex() { return Program().Get<CPermitPaletteState>().pageIndex; }

CPermitToolPalette* CPermitToolPalette::Get() { return gPalette; }

// With act false this is a query that changes nothing and answers true while no palette is open.
// With act true an open palette is asked to close, and otherwise a new one is built and shown.
bool CPermitToolPalette::Toggle(bool act) {
  if (!act) return gPalette == nullptr;
  if (gPalette != nullptr) {
    gPalette->SendCloseRequest();
    CPermitEnv::End();
    return false;
  }
  CPermitSettings& settings = FoundationSettings();
  settings.closePalette = [] { CPermitToolPalette::Close(); };
  // Begin comes before the palette is built, so the path for a failed allocation has to undo it
  // with End.
  CPermitEnv::Begin(settings);
  auto* palette = new (std::nothrow) CPermitToolPalette(settings.Services(), settings);
  if (palette == nullptr) {
    CPermitEnv::End();
    return true;
  }
  // Stored before the events start and the first page is built, so code reached from there finds
  // the palette through Get.
  gPalette = palette;
  palette->StartEvents();
  palette->SelectPage(PageIndex());
  palette->Show();
  return true;
}

// End is called even when no palette is open, and PanelClosed calls it again for one that closes,
// so End has to bear repeated calls.
void CPermitToolPalette::Close() {
  if (gPalette != nullptr) gPalette->SendCloseRequest();
  CPermitEnv::End();
}

void CPermitToolPalette::SelectPage(int index) {
  if (InteractiveInputFlag() != 0) {
    // Another tool waits for a click: the click is cancelled, the page stays.
    HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr);
    // Sets the buttons back to the page still on show, since the press may already have changed
    // their state.
    for (int i = 0; i < kPageCount; ++i) buttons_[std::size_t(i)]->SetState(i == PageIndex() && page_ != nullptr);
    return;
  }
  if (index < 0 || index >= kPageCount) index = kSettings;
  // The old page goes before the new item is added: SelectItem(1) below and GetTabPage(1) in
  // Layout count on the new page being the tab's first item.
  ClosePage();
  for (int i = 0; i < kPageCount; ++i) buttons_[std::size_t(i)]->SetState(i == index);
  tab_->AppendItem();
  page_.reset(BuildPage(*this, *tab_, index));
  // A page whose refresh fails with a standard exception stays open: the error is logged, and the
  // layout and the stored index are completed as usual.
  try {
    page_->RefreshPage();
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
  tab_->SelectItem(1);
  Layout();
  // Stored last, so a page whose construction throws is not remembered for the next opening.
  PageIndex() = index;
}

void CPermitToolPalette::ClosePage() { RemovePage(*tab_); }

// The height comes from the page, failing that from the tab's first page, and is otherwise 0. The
// tab begins at kTop and the palette's client area ends where the tab does.
void CPermitToolPalette::Layout() {
  short height = 0;
  if (page_)
    height = page_->GetPageHeight();
  else if (tab_->GetItemCount() >= 1)
    if (DG::TabPage* first = tab_->GetTabPage(1)) height = first->GetClientHeight();
  tab_->SetRect(DG::Rect(0, kTop, GetClientWidth(), short(kTop + height)));
  SetClientHeight(short(kTop + height));
}

// Choosing the current index again still closes and rebuilds the page, so its controls are made
// afresh, unless a pending click makes SelectPage keep it.
void CPermitToolPalette::ReselectPage(const CFrameSettingsBlock*) { SelectPage(PageIndex()); }

void CPermitToolPalette::DetachObservers() {
  ClosePage();
  for (auto& b : buttons_) b->Detach(static_cast<DG::ItemObserver&>(*this));
  CFrameToolPaletteBase::DetachObservers();
}

void CPermitToolPalette::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  GuardPanelCall(services_, "foundation palette opened", [&] { Layout(); });
}

// The pointer is cleared before the base class runs, so Get already answers null to code called
// from there. The comparison keeps a late close of an old palette from clearing the pointer to a
// newer one.
void CPermitToolPalette::PanelClosed(const DG::PanelCloseEvent& ev) {
  if (gPalette == this) gPalette = nullptr;
  CFrameToolPaletteBase::PanelClosed(ev);
  CPermitEnv::End();
}

void CPermitToolPalette::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "foundation palette resized", [&] { Layout(); });
}

void CPermitToolPalette::ItemEdited(short id) {
  if (id >= 1 && id <= kPageCount) SelectPage(id - 1);
}

// --- the palette set --------------------------------------------------------------------

CPermitSettings& FoundationSettings() { return Program().Get<CPermitSettings>(); }

// The palette is asked to close before the settings its pages work with are reset.
void ResetFoundationForTest() {
  CPermitToolPalette::Close();
  FoundationSettings().ResetForTest();
  CPermitToolPalette::PageIndex() = 0;
  PermitBaseAddValues() = {};
}

void InstallFoundationPalette() {
  // The functions look the palette up when they are called and hold no pointer to it, so one
  // registration serves repeated openings. The two title updates do nothing while no palette is
  // open.
  AddToPaletteSet({[](int type) { return type == kPalFoundation; },
                   [](int action) { return CPermitToolPalette::Toggle(action != 0); },
                   [] { CPermitToolPalette::Close(); },
                   [](const CFrameSettingsBlock* previous) {
                     if (CPermitToolPalette* p = CPermitToolPalette::Get()) p->UpdateTitleAndPage(previous);
                   },
                   [] {
                     if (CPermitToolPalette* p = CPermitToolPalette::Get()) p->UpdateTitle();
                   }});
}
