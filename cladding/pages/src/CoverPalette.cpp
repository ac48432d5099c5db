/*
 * Keeps the single weatherboard palette and the one page inside it. Toggle creates the palette, or
 * asks an open one to close, and gCover points to it until it closes or is destroyed. OpenPage
 * builds the page afresh each time, whether from Toggle, the page button or ReselectPage, and
 * afterwards fits the palette to it.
 */
#include "CladdingPages/CoverPalette.hpp"

#include <new>

#include "ACAPI/HostCalls.hpp"
#include "Cladding/CoverTypes.hpp"
#include "CladdingPages/CoverAddEditTool.hpp"
#include "Core/Services.hpp"

namespace {

CFrameToolPaletteCover* gCover = nullptr;
// The page button's icon.
constexpr Int32 kPageIcon = 32673;

}  // namespace

CFrameToolPaletteCover* CFrameToolPaletteCover::Get() { return gCover; }

CFrameToolPaletteCover::CFrameToolPaletteCover(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kCoverPaletteRes), kGuid),
      services_(services),
      pageButton_(*this, kPageButton, kPageIcon),
      tab_(*this, kTab) {
  Observe(pageButton_);
  tab_.Show();
}

// The page was built on tab_, so it is released here, while tab_ still exists.
CFrameToolPaletteCover::~CFrameToolPaletteCover() {
  if (gCover == this) gCover = nullptr;
  page_.reset();
}

bool CFrameToolPaletteCover::Toggle(const CFrameServices& services, bool open) {
  if (!open) return gCover == nullptr;
  if (gCover != nullptr) {
    gCover->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPaletteCover(services);
  if (palette == nullptr) return true;
  gCover = palette;
  palette->StartEvents();
  palette->OpenPage();
  palette->Show();
  return true;
}

// While the host waits for input, this only cancels that input and leaves the page as it was.
// Otherwise the old page goes before the new tab item is added, so the new page is item 1. A
// failed refresh is logged and the page still opens.
void CFrameToolPaletteCover::OpenPage() {
  if (InteractiveInputFlag() != 0) {
    HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr);
    return;
  }
  ClosePalettePage(*this, tab_);
  tab_.AppendItem();
  page_ = std::make_unique<CFrameCoverAddEditTool>(*this, tab_, services_);
  pageButton_.SetState(true);
  try {
    page_->RefreshPage();
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
  tab_.SelectItem(1);
  ResizePaletteToPage(*this, tab_);
}

void CFrameToolPaletteCover::ReselectPage(const CFrameSettingsBlock*) { OpenPage(); }

void CFrameToolPaletteCover::DetachObservers() {
  CFrameToolPaletteBase::DetachObservers();
  ClosePalettePage(*this, tab_);
  pageButton_.Detach(*this);
}

void CFrameToolPaletteCover::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  GetCoverXml(services_).Load(true, false);
  pageButton_.Hide();
  SetClientHeight(0);
  ResizePaletteToPage(*this, tab_);
}

void CFrameToolPaletteCover::PanelClosed(const DG::PanelCloseEvent& ev) {
  if (gCover == this) gCover = nullptr;
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPaletteCover::PanelResized(const DG::PanelResizeEvent&) { ResizePaletteToPage(*this, tab_); }

void CFrameToolPaletteCover::ItemEdited(short id) {
  GuardPaletteCommand("weatherboard palette button", [&] {
    if (id == kPageButton) OpenPage();
  });
}
