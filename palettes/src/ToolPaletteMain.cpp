// The main palette: its buttons and the choice of its page.
#include "Palettes/ToolPaletteMain.hpp"

#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PaletteSet.hpp"
#include "Palettes/DaeExport.hpp"
#include "Palettes/MainSelect.hpp"
#include "Palettes/MainTools.hpp"

namespace {

// The open main palette, or null when none is open. ToggleMainPalette sets it; PanelClosed and the
// destructor clear it, each only while it still points at their own palette.
CFrameToolPaletteMain* gMain = nullptr;

using Main = CFrameToolPaletteMain;

// n is read and written back: any value but kSelectButton becomes 1 and gives the tools page, so
// an unexpected stored page number still yields a page.
CFrameToolChild* BuildMainPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, int& n) {
  if (n == Main::kSelectButton) return new CFrameMainSelect(palette, tab);
  n = 1;
  return new CFrameMainTools(palette, tab);
}

}  // namespace

CFrameToolPaletteMain* MainPalette() { return gMain; }

CFrameToolPaletteMain::CFrameToolPaletteMain(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kMainPaletteRes),
                            EnvOwn().LangRecord().paletteGuids[static_cast<int>(PaletteId::Main)]),
      separator_(*this, kSeparator),
      tab_(*this, kTab) {
  // Item ids run from 1 to 5, so the button with id 3 sits in buttons_[2]; SetPageButtons and
  // ItemEdited count on this offset.
  for (int i = 0; i < 5; ++i) {
    buttons_[i] = std::make_unique<DG::IconPushCheck>(*this, static_cast<short>(i + 1));
    Observe(*buttons_[i]);
  }
}

CFrameToolPaletteMain::~CFrameToolPaletteMain() {
  if (gMain == this) gMain = nullptr;
  // The page was built on tab_, so it goes here, before the members are destroyed.
  page_.reset();
}

void CFrameToolPaletteMain::SelectPage(int n) {
  SelectPageCommon(n, tab_, kMainPaletteTop, Frs1::kMainPage, &BuildMainPage);
}

// Ignores the settings block it is handed and reads the page number from the configuration again.
void CFrameToolPaletteMain::ReselectPage(const CFrameSettingsBlock*) {
  SelectPage(Services().Config().Record().GetInt(Frs1::kMainPage));
}

void CFrameToolPaletteMain::SetPageButtons(int n) {
  // With n = 2 only buttons_[1] is pressed; an n outside 1 to 5 releases all five.
  for (int i = 0; i < 5; ++i) buttons_[i]->SetState(i + 1 == n);
}

void CFrameToolPaletteMain::DetachObservers() {
  RemovePage(tab_);
  for (auto& b : buttons_) b->Detach(*this);
  CFrameToolPaletteBase::DetachObservers();
}

void CFrameToolPaletteMain::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  SetClientHeight(kMainPaletteTop);
}

void CFrameToolPaletteMain::PanelClosed(const DG::PanelCloseEvent& ev) {
  if (gMain == this) gMain = nullptr;
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPaletteMain::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(Services(), "palette resized", [&] { LayoutPage(tab_, kMainPaletteTop); });
}

// The two page buttons pass their own id on as the page number.
void CFrameToolPaletteMain::ItemEdited(short id) {
  GuardPaletteCommand("main palette button", [&] {
    switch (id) {
      case kToolsButton:
      case kSelectButton:
        SelectPage(id);
        break;
      case kSettingsButton:
        Services().RunSettingsDialog();
        break;
      case kHelpButton:
        Services().ShowHelp(nullptr);
        break;
      case kRenderButton:
        ExportDaeAndRender(Services());
        break;
      default:
        break;
    }
  });
  // A command button springs back on every path, also when its command failed.
  if (id >= kSettingsButton && id <= kHelpButton) buttons_[id - 1]->SetState(false);
}

// Action 0 only asks, and answers true when no palette is open. Any other action closes an open
// palette and answers false, or else opens one.
bool ToggleMainPalette(const CFrameServices& services, int action) {
  if (action == 0) return gMain == nullptr;
  if (gMain != nullptr) {
    // gMain stays set here; PanelClosed clears it.
    gMain->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPaletteMain(services);
  if (palette == nullptr) return true;
  // Set before events start, so MainPalette() already answers while the first page is being
  // selected.
  gMain = palette;
  if (!palette->EventsStarted()) {
    palette->StartEvents();
    palette->SelectPage(services.Config().Record().GetInt(Frs1::kMainPage));
  }
  palette->Show();
  return true;
}

