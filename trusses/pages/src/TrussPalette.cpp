/*
 * Runs the truss palette's single page and watches the drawing for new placement lines and changed
 * trusses. Toggle creates the palette on the heap and, on first use, the listener, which then
 * stays registered after the palette is gone until Close removes it. SelectPage replaces the page
 * with a fresh CFrameTrussAddEditTool and fits the palette to it. The listener only collects GUIDs
 * while a batch of events runs and does its work in one command when the batch ends. Both objects
 * are reached through file-level pointers, which have to be cleared when their objects go.
 */
#include "TrussPages/TrussPalette.hpp"

#include <algorithm>
#include <new>

#include "ACAPI/HostCalls.hpp"
#include "Core/LangRecord.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/Services.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/OpEnv.hpp"
#include "TrussPages/TrussAddEditTool.hpp"
#include "Trusses/PlacementLine.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussDrawing.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

// Set by Toggle and cleared by PanelClosed or the destructor, whichever runs first; null means no
// palette is open.
CFrameToolPaletteTruss* gTruss = nullptr;
CFrameTrussEventListener* gListener = nullptr;
// The page button's icon.
constexpr Int32 kPageIcon = 32622;
// Listeners and palettes that follow the floor plan only.
constexpr Int32 kFloorPlanOnly = 1;

}  // namespace

// --- the listener -------------------------------------------------------------------------

void CFrameTrussEventListener::OnElemNotifyBegin(const kl::ElemEventContext&) {
  // Each batch starts empty, so nothing left from an earlier one is handled again.
  newLines_.clear();
  changedTrusses_.clear();
}

void CFrameTrussEventListener::OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    // The batch of the add-on's own command (a line it placed) is none of the user's.
    if (services_.Notifications().Changes().IsSuspended()) return;
    // An element that comes back through undo is not a newly placed line and keeps its lists.
    if (context.eventCode == HostEvent::UndoCreated || element.header.typeID != HostElemType::Object) return;
    if (!CFramePlacementLine::IsPlacementLine(element)) return;
    // One element can be reported several times in a batch; it is noted once.
    if (std::find(newLines_.begin(), newLines_.end(), element.header.guid) == newLines_.end())
      newLines_.push_back(element.header.guid);
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameTrussEventListener::OnElemNew");
  } catch (...) {
    services_.Log(nullptr, "CFrameTrussEventListener::OnElemNew: unknown exception\n");
  }
}

void CFrameTrussEventListener::OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext&) {
  try {
    // The add-on's own commands mark the drawings they change themselves.
    if (services_.Notifications().Changes().IsSuspended()) return;
    if (element.header.typeID != HostElemType::Object || !CFrameTruss::IsTruss(element)) return;
    if (std::find(changedTrusses_.begin(), changedTrusses_.end(), element.header.guid) == changedTrusses_.end())
      changedTrusses_.push_back(element.header.guid);
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameTrussEventListener::OnElemChanged");
  } catch (...) {
    services_.Log(nullptr, "CFrameTrussEventListener::OnElemChanged: unknown exception\n");
  }
}

void CFrameTrussEventListener::OnElemNotifyEnd(const kl::ElemEventContext&) {
  try {
    if (newLines_.empty() && changedTrusses_.empty()) return;
    // The lists are taken over before the command starts, so entries added while it runs do not
    // mix with those being worked through. A moved-from vector has no guaranteed content, hence
    // the explicit clear.
    const std::vector<API_Guid> lines = std::move(newLines_);
    const std::vector<API_Guid> trusses = std::move(changedTrusses_);
    newLines_.clear();
    changedTrusses_.clear();
    CFrameOpEnv env(services_, true);
    RunEnvCommand(
        env, true,
        [&] {
          for (const API_Guid& guid : lines) {
            HostElementRecord e{};
            // An element noted earlier may be gone by the end of the batch; it is skipped and the
            // rest go on.
            if (kl::GetElemByGuid(0, guid, e) != NoError) continue;
            CFramePlacementLine line;
            line.Open(guid);
            // A new line starts with empty lists, whatever it arrived with.
            line.SaveLists(CFrameTrussLists{});
            line.Params().Discard();
          }
          for (const API_Guid& guid : trusses) {
            HostElementRecord e{};
            if (kl::GetElemByGuid(0, guid, e) != NoError) continue;
            MarkTrussDrawingEdited(env.Context(), e, false);
          }
        },
        true);
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameTrussEventListener::OnElemNotifyEnd");
  } catch (...) {
    services_.Log(nullptr, "CFrameTrussEventListener::OnElemNotifyEnd: unknown exception\n");
  }
}

// --- the palette ------------------------------------------------------------------------------

CFrameToolPaletteTruss* CFrameToolPaletteTruss::Get() { return gTruss; }
CFrameTrussEventListener* CFrameToolPaletteTruss::Listener() { return gListener; }

CFrameToolPaletteTruss::CFrameToolPaletteTruss(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kTrussPaletteRes),
                            EnvOwn().LangRecord().paletteGuids[static_cast<int>(PaletteId::Truss)]),
      services_(services),
      pageButton_(*this, kPageButton, kPageIcon),
      tab_(*this, kTab) {
  Observe(pageButton_);
  tab_.Show();
}

CFrameToolPaletteTruss::~CFrameToolPaletteTruss() {
  // The comparison keeps a palette that is going away from clearing the pointer to another one.
  if (gTruss == this) gTruss = nullptr;
  // The page was built on this palette and tab_, so it is dropped while both still exist.
  page_.reset();
}

// With open false this only tells whether no palette stands. Otherwise a standing palette is asked
// to close and the result is false, and a new one gives true.
bool CFrameToolPaletteTruss::Toggle(const CFrameServices& services, bool open) {
  if (!open) return gTruss == nullptr;
  if (gTruss != nullptr) {
    gTruss->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPaletteTruss(services);
  if (palette == nullptr) return true;
  // Set before the events start, so that Get already answers for handlers run while the palette
  // opens.
  gTruss = palette;
  palette->StartEvents();
  palette->SelectPage();
  palette->Show();
  if (gListener == nullptr) {
    gListener = new (std::nothrow) CFrameTrussEventListener(services);
    if (gListener != nullptr)
      if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) notify->AddListener(gListener, kFloorPlanOnly);
  }
  return true;
}

void CFrameToolPaletteTruss::Close() {
  if (gTruss != nullptr) gTruss->SendCloseRequest();
  if (gListener != nullptr) {
    // Unregistering has to precede the delete, or the notifier would keep a pointer to freed
    // memory.
    if (kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get()) notify->RemoveListener(gListener);
    delete gListener;
    gListener = nullptr;
  }
}

void CFrameToolPaletteTruss::SelectPage() {
  // While an interactive input runs the page is left alone: its tool may still be inside that
  // input, and replacing it would destroy the object in use.
  if (InteractiveInputFlag() != 0) {
    HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr);
    return;
  }
  // The old page is closed before a new item is appended, which is why the new page can be
  // selected as item 1 below.
  ClosePalettePage(*this, tab_);
  tab_.AppendItem();
  page_ = std::make_unique<CFrameTrussAddEditTool>(*this, tab_, services_);
  pageButton_.SetState(true);
  // A page that fails to refresh is logged and still shown.
  try {
    page_->RefreshPage();
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
  tab_.SelectItem(1);
  ResizePaletteToPage(*this, tab_);
}

void CFrameToolPaletteTruss::ReselectPage(const CFrameSettingsBlock*) { SelectPage(); }

void CFrameToolPaletteTruss::DetachObservers() {
  CFrameToolPaletteBase::DetachObservers();
  // The page goes before the button is detached and while the panel still exists.
  ClosePalettePage(*this, tab_);
  pageButton_.Detach(*this);
}

void CFrameToolPaletteTruss::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  pageButton_.Hide();
  SetClientHeight(0);
  ResizePaletteToPage(*this, tab_);
}

void CFrameToolPaletteTruss::PanelClosed(const DG::PanelCloseEvent& ev) {
  // Cleared already on closing, so that Toggle can open a new palette before this object is
  // destroyed.
  if (gTruss == this) gTruss = nullptr;
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPaletteTruss::PanelResized(const DG::PanelResizeEvent&) { ResizePaletteToPage(*this, tab_); }

void CFrameToolPaletteTruss::ItemEdited(short id) {
  GuardPaletteCommand("truss palette button", [&] {
    if (id == kPageButton) SelectPage();
  });
}
