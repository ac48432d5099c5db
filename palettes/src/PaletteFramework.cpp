// Tool pages and the tool palette base: titles, idle, closing and page selection.
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Program.hpp"
#include "Core/TextCatalogue.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/GarbageCollector.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpText/TextFormat.hpp"

namespace {
// Routes dialog item events to item ids and runs the life of a tool palette with its one current
// page. An event handler calls ItemClicked or ItemEdited under a guard. SelectPageCommon replaces
// the page by removing the old one, building, refreshing and sizing the new one and storing its
// number. The idle event gives the page its turn and takes in changed materials. A program-wide
// input flag stops page changes while the user is giving a point or line.
constexpr std::size_t kTitleMax = 255;
constexpr std::size_t kSuffixMax = 63;
constexpr std::size_t kTitleWithSuffixMax = 127;
constexpr Int32 kStrAutomationOff = 86;
constexpr Int32 kStrDrawingPlaneOn = 88;

void CancelPendingInput() { HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr); }

// Non-zero while an interactive input of a palette runs.
struct SInteractiveInputEntry {
  int flag = 0;
};
}  // namespace

// Returned by reference because callers set and clear it in place, as MultiplyObjects does around
// its point and line input; non-zero there also stops a second input.
int& InteractiveInputFlag() { return Program().Get<SInteractiveInputEntry>().flag; }

// Resources are numbered relative to the current language record, so pages pass offsets and not
// final ids.
Int32 LangResourceId(Int32 offset) { return EnvOwn().LangRecord().strBase + offset; }

// --- item events ------------------------------------------------------------------------

void CFrameItemEvents::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPaletteCommand("item click", [&] { ItemClicked(ev.GetSource()->GetId()); });
}
// This and the change handlers below end in ItemEdited with only the id, so a page reads the new
// value from the item itself.
void CFrameItemEvents::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}
void CFrameItemEvents::RadioItemChanged(const DG::RadioItemChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}
void CFrameItemEvents::PopUpChanged(const DG::PopUpChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}
void CFrameItemEvents::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}
void CFrameItemEvents::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}
void CFrameItemEvents::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}

// --- tool pages -----------------------------------------------------------------------

CFrameToolChild::CFrameToolChild(CFrameToolPaletteBase& palette, DG::TabControl& tab, Int32 resourceId,
                                 const SHotKey* keys)
    : CFrameHotKeyObserver(palette.Services(), palette, this),
      DG::TabPage(tab, tab.GetItemCount(), resourceId),
      CFrameItemEvents(palette.Services()),
      palette_(&palette) {
  RegisterHotKeys(keys);
}

CFrameToolChild::CFrameToolChild(CFrameToolPaletteBase& palette, DG::TabControl& tab, const std::string& title,
                                 short width, short height)
    : CFrameHotKeyObserver(palette.Services(), palette, this),
      DG::TabPage(tab, tab.GetItemCount(), width, height),
      CFrameItemEvents(palette.Services()),
      palette_(&palette) {
  SetTitle(title);
  RegisterHotKeys(nullptr);
}

CFrameToolChild::~CFrameToolChild() = default;

CFrameToolPaletteBase* CFrameToolChild::GetToolPalette() { return dynamic_cast<CFrameToolPaletteBase*>(palette_); }

bool CFrameToolChild::GetNoSelectionText(char* buffer, std::size_t size) {
  // The buffer is emptied even though the answer is false, so a caller that prints it anyway gets
  // no leftover text; null or size 0 is accepted.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return false;
}
bool CFrameToolChild::GetSelectionText(char* buffer, std::size_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return false;
}
void CFrameToolChild::GetRollDownRect(DG::Rect&) { throw std::runtime_error("Not implemented"); }
void CFrameToolChild::LayoutRollDowns(const DG::Rect&) { throw std::runtime_error("Not implemented"); }
DG::Panel* CFrameToolChild::GetRollDownPalette() { throw std::runtime_error("Not implemented"); }
void CFrameToolChild::SaveRollDownState() { throw std::runtime_error("Not implemented"); }

// --- palettes ---------------------------------------------------------------------------

CFrameToolPaletteBase::CFrameToolPaletteBase(const CFrameServices& services, Int32 resourceId,
                                             const std::string& guid)
    : DG::Palette(resourceId, guid), CFrameItemEvents(services) {
  Attach(static_cast<DG::PanelObserver&>(*this));
  // Leaves the deletion to the collector, which can take the palette once PanelClosed has marked
  // it disposable.
  LinkToGarbageCollector(&GS::defaultGarbageCollector);
  EnableIdleEvent(true);
}

CFrameToolPaletteBase::CFrameToolPaletteBase(const CFrameServices& services, const std::string& guid,
                                             const std::string& title, short width, short height)
    : DG::Palette(guid, title, width, height), CFrameItemEvents(services) {
  Attach(static_cast<DG::PanelObserver&>(*this));
  LinkToGarbageCollector(&GS::defaultGarbageCollector);
  EnableIdleEvent(true);
}

CFrameToolPaletteBase::~CFrameToolPaletteBase() = default;

void CFrameToolPaletteBase::UpdateTitle() {
  const CFrameServices& services = Services();
  char suffix[kSuffixMax + 1];
  services.Texts().HelpKeySuffix(suffix, sizeof suffix);
  // Title and suffix together get at most 127 characters, which leaves 128 of the full 255 for a
  // prefix and its dash.
  char s[kTitleWithSuffixMax + 1];
  StrPrintf(s, sizeof s, "%s%s", baseTitle_.c_str(), suffix);
  char title[kTitleMax + 1];
  const double* plane = services.DrawingPlane();  // null while none is set
  // The prefixes exclude each other: with updates off, a drawing plane in use is not mentioned.
  if (services.Config().Record().Byte(Frs1::kUpdateOff) != 0)
    StrPrintf(title, sizeof title, "%s - %s", services.Str(kStrAutomationOff).c_str(), s);
  else if (plane != nullptr && std::abs(plane[2]) >= kVerticalPlaneNormalZ)
    StrPrintf(title, sizeof title, "%s - %s", services.Str(kStrDrawingPlaneOn).c_str(), s);
  else
    StrPrintf(title, sizeof title, "%s", s);
  SetTitle(title);
}

void CFrameToolPaletteBase::UpdateTitleAndPage(const CFrameSettingsBlock* previous) {
  UpdateTitle();
  ReselectPage(previous);
}

void CFrameToolPaletteBase::StartEvents() {
  // A second call does nothing, so events and hot keys are started once.
  if (eventsStarted_) return;
  eventsStarted_ = true;
  BeginEventProcessing();
  EnableHotKeys();
}

void CFrameToolPaletteBase::DetachObservers() { Detach(static_cast<DG::PanelObserver&>(*this)); }

void CFrameToolPaletteBase::PanelOpened(const DG::PanelOpenEvent&) {
  // Taken before the first UpdateTitle, which builds from this base; starting from the shown title
  // would stack another prefix on each update.
  baseTitle_ = GetTitle().substr(0, kTitleMax);
  GuardPanelCall(Services(), "palette opened", [&] { UpdateTitle(); });
}

void CFrameToolPaletteBase::PanelClosed(const DG::PanelCloseEvent&) {
  // Only marked here and not deleted, because the palette is still running its own event handler.
  MarkAsDisposable();
  GuardPanelCall(Services(), "palette closed", [&] { DetachObservers(); });
}

void CFrameToolPaletteBase::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) {
  if (accepted != nullptr) *accepted = false;
  GuardPanelCall(Services(), "palette close request", [&] { EndEventProcessing(); });
}

void CFrameToolPaletteBase::PanelIdle(const DG::PanelIdleEvent&) {
  ArmHelp();
  GuardPanelCall(Services(), "palette idle", [&] {
    // A materials file changed on disk is taken in here (its time is read at most
    // once a second); the reload refreshes every palette, so the page asked below
    // is the one current by then.
    if (Blocks().ReloadIfChanged(true)) RefreshAllToolPalettes(nullptr);
    if (page_) page_->OnIdle();
  });
}

void CFrameToolPaletteBase::RemovePage(DG::TabControl& tab) {
  // A pending input is cancelled first, while the page that may have started it still exists.
  CancelPendingInput();
  if (tab.GetItemCount() >= 1) tab.DeleteItem(1);
  page_.reset();
}

void CFrameToolPaletteBase::LayoutPage(DG::TabControl& tab, short top) {
  short height = 0;
  if (page_) {
    height = page_->GetPageHeight();
  } else if (DG::TabPage* first = tab.GetTabPage(1)) {
    height = first->GetClientHeight();
  }
  // A page 300 high below a top of 40 gives 340; with no page at all only the top remains.
  SetClientHeight(static_cast<short>(height + top));
}

void ClosePalettePage(CFrameToolPaletteBase& palette, DG::TabControl& tab) { palette.RemovePage(tab); }

// Unlike LayoutPage this leaves no strip above the page: the tab starts at 0 and fills the width,
// so tab and palette get the same height.
void ResizePaletteToPage(CFrameToolPaletteBase& palette, DG::TabControl& tab) {
  short height = 0;
  if (palette.page_) {
    height = palette.page_->GetPageHeight();
  } else if (tab.GetItemCount() >= 1) {
    if (DG::TabPage* first = tab.GetTabPage(1)) height = first->GetClientHeight();
  }
  tab.SetRect(DG::Rect(0, 0, palette.GetClientWidth(), height));
  palette.SetClientHeight(height);
}

bool CFrameToolPaletteBase::SelectPageCommon(int n, DG::TabControl& tab, short top, std::size_t pageOffset,
                                             CFrameToolChild* (*build)(CFrameToolPaletteBase&, DG::TabControl&,
                                                                       int& n)) {
  // A running input is cancelled and the page is left alone; the caller sees false and has to ask
  // again.
  if (InteractiveInputFlag() != 0) {
    CancelPendingInput();
    return false;
  }
  RemovePage(tab);
  // Must come before build, as the page constructors take the tab's item count as their position.
  tab.AppendItem();
  // build gets n by reference and may change it, so the buttons and the stored number below use
  // the value it leaves.
  page_.reset(build(*this, tab, n));
  SetPageButtons(n);
  // A refresh that throws a standard exception is only logged: the page stays, is shown and its
  // number is stored.
  try {
    page_->RefreshPage();
  } catch (const std::exception& e) {
    Services().LogException(e);
  }
  tab.SelectItem(1);
  LayoutPage(tab, top);
  Services().Config().Record().SetInt(pageOffset, n);
  return true;
}
