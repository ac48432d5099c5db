// The element palette "Frame elements", its page table and its place in the palette
// set (ElemPalette.hpp).
#include "ElementTools/ElemPalette.hpp"

#include <new>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/PaletteSet.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/BoardProfileCommand.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemCornerTool.hpp"
#include "ElementTools/ElemProjTool.hpp"
#include "ElementTools/ElemSettingTool.hpp"
#include "Palettes/PlaceholderPage.hpp"
#include "SpSystem/ModifierKeys.hpp"

// Keeps the one open element palette and fills it with a tool page built from a table of icons,
// titles, help anchors and builders. ToggleElemPalette creates the palette, records it in gElem,
// starts its events, selects the page number stored in the settings and shows it. Clicks on the
// page buttons reach SelectPage through ItemEdited, and the base class uses BuildElemPage to make
// the page. The palette set drives all this through the functions handed over by
// InstallElemPalette. While gToolBusy is set, a page change only cancels the running input.
bool gToolBusy = false;

namespace {

// Null while no palette is open. The destructor and PanelClosed clear it only if it still points
// at their own object, so the end of an old palette cannot wipe out the entry of a newer one.
CFrameToolPaletteElem* gElem = nullptr;

CFrameToolChild* BuildAddEdit(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services) {
  return new CFrameElemAddEditTool(palette, tab, services);
}
CFrameToolChild* BuildCorners(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services) {
  return new CFrameElemCornerTool(palette, tab, services);
}
CFrameToolChild* BuildOptions(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services) {
  return new CFrameElemSettingTool(palette, tab, services);
}
CFrameToolChild* BuildProjections(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services) {
  return new CFrameElemProjTool(palette, tab, services);
}
CFrameToolChild* BuildBoards(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services) {
  return new CFrameElemBoardTool(palette, tab, services);
}

// Builds page n from the table; n becomes the number built.
CFrameToolChild* BuildElemPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, int& n) {
  // Page numbers count from 1 and the table from 0, so page 3 is kElemPages[2]. A number out of
  // range, such as 0, becomes page 1, and the caller sees that through the reference.
  if (n < 1 || n > kElemPageCount) n = 1;
  const SElemPageEntry& entry = kElemPages[n - 1];
  // The cast holds because only CFrameToolPaletteElem::SelectPage hands this function out. The
  // placeholder page serves a table entry whose builder is null.
  if (entry.build != nullptr) return entry.build(palette, tab, static_cast<CFrameToolPaletteElem&>(palette).Services());
  return new CFramePlaceholderPage(palette, tab, entry.title, entry.anchor);
}

}  // namespace

// The pages in button order: icon, tooltip title, help anchor, builder.
const SElemPageEntry kElemPages[kElemPageCount] = {
    {32671, "Add and edit elements", "sppalelemedit", &BuildAddEdit},
    {32670, "Corners and joints", "sppalelemcorner", &BuildCorners},
    {32669, "Set element options", "sppalelemoptions", &BuildOptions},
    {32641, "Projections and\nattaching && detaching\nplanks to/from elements", "sppalelemproj", &BuildProjections},
    {32672, "Board and panel tools", "sppalelemboard", &BuildBoards},
};

CFrameToolPaletteElem* ElemPalette() { return gElem; }

CFrameToolPaletteElem::CFrameToolPaletteElem(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kElemPaletteRes), kGuid),
      kl::CAcadRollDownHandler(true),
      services_(services),
      separator_(*this, kSeparator),
      tab_(*this, DG::Rect(0, 0, 100, 100)) {
  // The button ids run from 1 in table order. ItemEdited passes the id on as the page number, so
  // ids and table order must stay in step.
  for (int i = 0; i < kElemPageCount; ++i) {
    buttons_[i] = std::make_unique<DG::IconPushCheck>(*this, static_cast<short>(i + 1), kElemPages[i].icon);
    Observe(*buttons_[i]);
  }
  tab_.Show();
  if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) {
    notify->AddListener(this, 1);
    // Remembered so that the listener is removed only if it was added, and only once:
    // DetachObservers clears the flag before the destructor tests it.
    listening_ = true;
  }
}

CFrameToolPaletteElem::~CFrameToolPaletteElem() {
  if (gElem == this) gElem = nullptr;
  // The page was built on this palette and its tab control, so it is destroyed here while both
  // still exist.
  page_.reset();
  if (listening_)
    if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) notify->RemoveListener(this);
}

void CFrameToolPaletteElem::SelectPage(int n) {
  if (gToolBusy) {
    // An input of the current page is running: it is cancelled, the page stays.
    // The clicked button goes back up, so the strip shows the page still shown.
    HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr);
    SetPageButtons(pageNumber_);
    return;
  }
  // The base builds the page, refreshes it (a failure is logged, the page shown) and
  // stores the number; the palette sizes itself to the page afterwards.
  if (!SelectPageCommon(n, tab_, kElemPaletteTop, Frs1::kElementPage, &BuildElemPage)) return;
  // Read back from the settings, since the page builder may have replaced the requested number.
  // The busy branch above needs the number of the page really shown.
  pageNumber_ = services_.Config().Record().GetInt(Frs1::kElementPage);
  FitToPage();
}

void CFrameToolPaletteElem::FitToPage() {
  if (page_ && page_->ResizePalette()) return;  // the page lays the palette out itself
  // Without a page the height of the first tab page stands in, and without that it stays 0, which
  // leaves just the strip of kElemPaletteTop. A page 200 high gives a client height of
  // kElemPaletteTop + 200.
  short height = 0;
  if (page_)
    height = page_->GetPageHeight();
  else if (DG::TabPage* first = tab_.GetTabPage(1))
    height = first->GetClientHeight();
  tab_.SetRect(DG::Rect(0, kElemPaletteTop, GetClientWidth(), static_cast<short>(kElemPaletteTop + height)));
  if (page_) page_->SetClientHeight(height);
  SetClientHeight(static_cast<short>(height + kElemPaletteTop));
}

void CFrameToolPaletteElem::ReselectPage(const CFrameSettingsBlock* previous) {
  if (page_) page_->BeforeRebuild();
  (void)previous;
  SelectPage(services_.Config().Record().GetInt(Frs1::kElementPage));
}

void CFrameToolPaletteElem::SetPageButtons(int n) {
  // Exactly the button whose number is n goes down; an n outside the table leaves them all up.
  for (int i = 0; i < kElemPageCount; ++i) buttons_[i]->SetState(i + 1 == n);
}

void CFrameToolPaletteElem::DetachObservers() {
  if (listening_) {
    if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) notify->RemoveListener(this);
    listening_ = false;
  }
  RemovePage(tab_);
  for (auto& b : buttons_) b->Detach(*this);
  CFrameToolPaletteBase::DetachObservers();
}

void CFrameToolPaletteElem::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  GuardPanelCall(services_, "element palette opened", [&] {
    if (!page_) SetClientHeight(kElemPaletteTop);
    // Opening the palette is the way to take in an edited catalogue at once.
    ElemTypes().Clear();
    ElemTypes().Load(true);
  });
}

void CFrameToolPaletteElem::PanelClosed(const DG::PanelCloseEvent& ev) {
  // Cleared at closing already, so from here on ToggleElemPalette opens a new palette instead of
  // asking this one to close again.
  if (gElem == this) gElem = nullptr;
  // The boards page's held paneling lives as long as the palette is open.
  ForgetBoardProfile();
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPaletteElem::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "element palette resized", [&] { FitToPage(); });
}

void CFrameToolPaletteElem::ItemEdited(short id) {
  GuardPaletteCommand("element palette button", [&] {
    if (id >= kPage1 && id <= kPage5) SelectPage(id);
  });
}

// --- roll-down sections: the current page's -------------------------------------------

void CFrameToolPaletteElem::GetPanelRect(DG::Rect& rect) const {
  // Without a page the rectangle stays as the caller passed it.
  if (page_) page_->GetRollDownRect(rect);
}

void CFrameToolPaletteElem::SetPanelRect(const DG::Rect& rect) {
  if (page_) page_->LayoutRollDowns(rect);
}

DG::Panel* CFrameToolPaletteElem::GetPanel() const { return page_ ? page_->GetRollDownPalette() : nullptr; }

void CFrameToolPaletteElem::OnChildToggled(kl::CAcadRollDownChild*) {
  if (page_) page_->SaveRollDownState();
}

// --- the palette set ----------------------------------------------------------------------

bool ToggleElemPalette(const CFrameServices& services, int action) {
  // Action 0 only asks. Its answer is what a toggle would return now: true if a palette would be
  // opened, false if the open one would be closed.
  if (action == 0) return gElem == nullptr;
  if (gElem != nullptr) {
    // gElem is left alone here; PanelClosed clears it once the palette really closes.
    gElem->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPaletteElem(services);
  if (palette == nullptr) return true;
  // Set before the page is built, so ElemPalette() already finds the palette while SelectPage
  // runs.
  gElem = palette;
  palette->StartEvents();
  palette->SelectPage(services.Config().Record().GetInt(Frs1::kElementPage));
  palette->Show();
  return true;
}

void CloseElemPalette() {
  if (gElem != nullptr) gElem->SendCloseRequest();
}

void RefreshElemPalette(const CFrameSettingsBlock* previous) {
  if (gElem != nullptr) gElem->UpdateTitleAndPage(previous);
}

void RetitleElemPalette() {
  if (gElem != nullptr) gElem->UpdateTitle();
}

void InstallElemPalette(const CFrameServices& services) {
  // The toggle function keeps this address and no copy, so services must outlive the entry in the
  // palette set.
  const CFrameServices* held = &services;
  AddToPaletteSet({[](int type) { return type == kPalElement; },
                   [held](int action) { return ToggleElemPalette(*held, action); }, &CloseElemPalette,
                   &RefreshElemPalette, &RetitleElemPalette});
}
