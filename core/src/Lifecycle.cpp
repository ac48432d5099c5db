// Start-up, the deferred start at the project events, and the final save.
#include <algorithm>
#include <stdexcept>
#include <map>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/PlankSteps.hpp"
#include "Core/Program.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/XlLibrary.hpp"
#include "KlUi/LogWnd.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr Int32 kFloorPlanWindow = 1;
constexpr Int32 kNotifyFlags = 1;  // element events only on the floor plan

// The dispatcher's failures inside a notification handler go to the notices log.
class CLogsNotify : public kl::CAcadElemNotify {
 public:
  explicit CLogsNotify(const CFrameServices& services) : services_(services) {}
  void ReportException(const std::exception& e) override { services_.LogException(e, "kl::CAcadElemNotify"); }

 private:
  const CFrameServices& services_;
};

// The dispatcher, made on first use over the program's services.
struct SLogsNotifyEntry {
  explicit SLogsNotifyEntry(const CFrameServices& s) : services(s) {}
  const CFrameServices& services;
  std::unique_ptr<CLogsNotify> notify;
};

SLogsNotifyEntry& NotifyEntry() { return Program().Get<SLogsNotifyEntry>(); }
std::unique_ptr<CLogsNotify>& NotifyHolder() { return NotifyEntry().notify; }

LifecycleHooks& Hooks() { return Program().Get<LifecycleHooks>(); }

}  // namespace

kl::CAcadElemNotify& LogsNotify() {
  // Made once and then reused, so listeners added earlier stay on the same dispatcher until
  // ResetLifecycleForTest drops it.
  if (!NotifyHolder()) NotifyHolder() = std::make_unique<CLogsNotify>(NotifyEntry().services);
  return *NotifyHolder();
}

LifecycleHooks& GetLifecycleHooks() { return Hooks(); }

void ResetLifecycleForTest(CFrameSettings& settings) {
  // Dropping the dispatcher goes together with ResetForTest clearing listening_: the next Startup
  // then registers on a fresh one.
  NotifyHolder().reset();
  settings.ResetForTest();
  ResetBlocksForTest();
  kl::ClearLayerHooks();
}

void CFrameSettings::Startup(const std::string& cfgPath) {
  // Data files: guess the encoding, single-byte texts, whitespace between elements dropped.
  XMLItem::SetGlobalOptions(true, false, true);
  ReadCfg(cfgPath);
  // A repeated Startup must not register this object twice.
  if (!listening_) {
    LogsNotify().AddListener(this, kNotifyFlags);
    listening_ = true;
  }
  Blocks().Load(true);
  try {
    LoadLibXL();
  } catch (const std::runtime_error& e) {
    // A std::runtime_error from loading the library is only logged, and start-up counts as done;
    // other exception types pass on to the caller.
    LogException(e);
  }
}

void CFrameSettings::SaveAndClose() {
  // Both the quit event and Shutdown come here; the second one finds the flag set and does
  // nothing.
  if (finalSaveDone_) return;
  // Must run before the palettes close: SaveCfg asks each palette whether it is open, and would
  // otherwise store them all as closed.
  SaveCfg();
  CloseAllToolPalettes();
  kl::CAcadLogWnd::CloseLog();
  finalSaveDone_ = true;
  WriteCfgFile();
}

void CFrameSettings::Shutdown() {
  SaveAndClose();
  // Asks the holder, not LogsNotify, which would make a new dispatcher just to remove a listener
  // from it.
  if (listening_ && NotifyHolder()) NotifyHolder()->RemoveListener(this);
  listening_ = false;
  UnloadLibXL();
}

void CFrameSettings::RestorePalettes() {
  // A true result for mode 0 means closed, as SaveCfg also reads it. So only a palette stored as
  // open and now closed is toggled; one already open is left alone.
  for (const PaletteOpenFlag& p : kPaletteOpenFlags)
    if (Block().Byte(p.offset) != 0 && ToggleToolPalette(p.type, 0)) ToggleToolPalette(p.type, 1);
}

void CFrameSettings::OnProjectEvent(Int32 code, Int32 /*param*/) {
  // When the list is full the oldest code drops out and the rest move down one place, so events_
  // stays in order of arrival and the write below stays in range.
  if (eventCount_ == kEventRingSize) {
    std::copy(events_ + 1, events_ + kEventRingSize, events_);
    --eventCount_;
  }
  events_[eventCount_++] = code;

  switch (code) {
    case kEvOpen:
      // Only noted here; the start itself waits for the next rebuild or ready event.
      startPending_ = true;
      return;
    case kEvQuit:
      SaveAndClose();
      return;
    case kEvResumeNotify:
      notifications_.SetHostSuspended(false);
      return;
    case kEvSuspendNotify:
      notifications_.SetHostSuspended(true);
      return;
    case kEvReloadTypes:
      ReloadTypes();
      return;
    case kEvRebuild:
      if (rebuildRequested_ && GetCurrWindowType() == kFloorPlanWindow) {
        // Cleared before the command, so a rebuild event arriving during it does not send it
        // again. Off the floor plan the request stays set for a later event.
        rebuildRequested_ = false;
        Int32 value = 1;
        HostDoCommand(HostSel("RBLD"), &value, nullptr, nullptr);
      }
      // A rebuild event goes on to the start only after an open; the ready event always does.
      if (!startPending_) return;
      break;
    case kEvReady:
      break;
    default:
      return;
  }
  // The deferred start.
  startPending_ = false;
  // Palettes are restored once per session, while the templates, types and palette refresh below
  // run at every deferred start.
  if (!deferredDone_) {
    deferredDone_ = true;
    RestorePalettes();
  }
  if (Hooks().loadTemplates) Hooks().loadTemplates();
  ReloadTypes();
  RefreshAllToolPalettes(nullptr);
}

void CFrameSettings::ReloadTypes() {
  kl::LibPartGuidMap& map = kl::GetLibPartGuidMap();
  kl::BuildLibPartGuidMap(map);
  // The plank kinds' library parts, in the kinds' order; a module with further
  // kinds completes them through its hook.
  if (PlankSteps().kindGuids) PlankSteps().kindGuids(kinds_.PartGuids());
  if (Hooks().plankKindGuids) Hooks().plankKindGuids(kinds_.PartGuids());
  // Needs both the rebuilt map and the identifiers from the hooks above, since Index skips null
  // ones.
  kinds_.Index(map);
  {
    // The keeper's scope ends before the reload hooks below run.
    kl::CAcadDatabaseKeeper floorPlan(true);
    kl::LibIndMap<char> objects;
    for (Int32 index : kinds_.OwnLibIndices()) objects[index] = 0;
    kl::AttachObjectObservers<char>(objects, nullptr);
  }
  if (Hooks().reloadFascias) Hooks().reloadFascias();
  if (Hooks().reloadElementTypes) Hooks().reloadElementTypes(nullptr);
}

bool CFrameSettings::ReloadBlocksIfChanged() {
  if (!Blocks().ReloadIfChanged(true)) return false;
  RefreshAllToolPalettes(nullptr);
  return true;
}

bool ShowElemByGuid(const API_Guid& guid) {
  kl::CAcadElemSelect select(0, kl::CAcadElemSelect::kClearSelection | kl::CAcadElemSelect::kZoom);
  // Select runs only when the element could be added.
  if (!select.AddElemByGuid(guid)) return false;
  return select.Select();
}
