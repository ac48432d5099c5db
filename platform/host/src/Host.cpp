// Host: the C++ face of the stand-in host for the host program and tests.
#include <cmath>

#include "ElementRules.hpp"
#include "HostImpl.hpp"
#include "Hotspots.hpp"
#include "SpSystem/Clock.hpp"

namespace SpHost {

// The system clock follows this host's test clock while the host lives.
Host::Host() : impl_(std::make_unique<HostImpl>()) {
  SpSystem::SetClockSource(this, [clock = &impl_->clock] { return clock->NowMs(); });
}
// Cleared in the body, before impl_ is destroyed, because the registered source holds a pointer to
// the clock inside impl_.
Host::~Host() { SpSystem::ClearClockSource(this); }

const Model& Host::Db() const { return impl_->model; }
Model& Host::MutableDb() { return impl_->model; }

GSErrCode Host::Run(const std::string& name, const std::function<GSErrCode(Model&)>& fn) {
  return impl_->Run(name, fn, true);
}

GSErrCode Host::Create(Element& e) {
  API_Guid guid{};
  // The work is done on a copy, so a refused or rolled-back creation leaves the caller's element
  // as it was.
  Element copy = e;
  GSErrCode err = impl_->Run("Create", [&](Model& m) {
    // As a user draws: into the current database unless the element names a view database.
    API_Guid key{};
    if (!m.ElementDatabaseOf(&copy.database, key)) return APIERR_BADDATABASE;
    copy.database = key;
    GSErrCode check = PrepareNew(m, copy);
    if (check != NoError) return check;
    guid = m.Add(copy);
    return NoError;
  });
  // Read back from the model rather than from the copy, so the caller gets the element as stored,
  // including what PrepareNew and Add filled in.
  if (err == NoError) e = *impl_->model.Find(guid);
  return err;
}

GSErrCode Host::Delete(const std::vector<API_Guid>& guids) {
  return impl_->Run("Delete", [&](Model& m) {
    // Every GUID is checked before the first is marked, so one bad entry deletes nothing. A GUID
    // listed twice passes this check both times, since no mark is set yet.
    for (const API_Guid& g : guids) {
      const Element* e = m.Find(g);
      if (e == nullptr) return APIERR_BADID;
      if (e->deleted) return APIERR_DELETED;
    }
    for (const API_Guid& g : guids) m.MarkDeleted(g);
    return NoError;
  });
}

GSErrCode Host::Undo() { return impl_->Undo(); }
GSErrCode Host::Redo() { return impl_->Redo(); }
size_t Host::UndoDepth() const { return impl_->history.UndoSteps().size(); }
size_t Host::RedoDepth() const { return impl_->history.RedoSteps().size(); }
std::vector<std::string> Host::UndoNames() const {
  std::vector<std::string> names;
  for (const UndoStep& s : impl_->history.UndoSteps()) names.push_back(s.name);
  return names;
}

HostToken Host::AttachAddOn(const std::string& name) { return impl_->Attach(name); }
void Host::DetachAddOn(HostToken token) { impl_->Detach(token); }
const HostAPI::FunctionTable& Host::Table() const { return impl_->table; }
size_t Host::LiveParamLeases() const { return impl_->paramLeases.size(); }
// Calls answered with a planned fault are counted too.
UInt64 Host::CallCount() const { return impl_->faults.Calls(); }
UInt64 Host::CallCount(HostAPI::Slot slot) const { return impl_->faults.Calls(static_cast<int>(slot)); }

void Host::SendProjectEvent(Int32 event, Int32 param) { impl_->DeliverProjectEvent(event, param); }

void Host::UserSelect(const std::vector<API_Guid>& guids, const API_Guid& clicked) {
  // Set before Select because the selection change is delivered from inside it; reset afterwards
  // so that a later change does not report this click.
  impl_->clicked = clicked;
  impl_->Select([&](Model& m) {
    m.selection.clear();
    for (const API_Guid& g : guids) {
      const Element* e = m.Find(g);
      // Unknown and deleted elements are skipped without an error; the rest keep the caller's
      // order.
      if (e != nullptr && !e->deleted) m.selection.push_back(g);
    }
    return NoError;
  });
  impl_->clicked = API_Guid{};
}

void Host::UserClickSelect(const std::vector<API_Guid>& guids, const API_Guid& clicked, const API_Coord& at) {
  const Element* e = impl_->model.Find(clicked);
  // Hotspot indexes count from 1, so 0 stands for a click on no hotspot, or on an element that is
  // missing or deleted.
  impl_->clickedHotspot = e != nullptr && !e->deleted ? HotspotIndexAt(impl_->model, *e, at, kHotspotPickRadius) : 0;
  UserSelect(guids, clicked);
  impl_->clickedHotspot = 0;
}

void Host::UserMarquee(const std::vector<API_Coord>& points) {
  Model& m = impl_->model;
  // The old marquee goes first, so an empty list of points just removes it. The model is changed
  // directly, outside Run, so this makes no undo step.
  m.marquee.clear();
  m.marqueeType = HostSelType::Empty;
  if (points.empty()) return;
  // Stored closed, 1-based like a memo polygon: a dummy first point, the points and
  // the first one again.
  m.marquee.push_back(API_Coord{});
  // Three points A, B, C are stored as five entries: dummy, A, B, C, A.
  m.marquee.insert(m.marquee.end(), points.begin(), points.end());
  m.marquee.push_back(points.front());
  m.marqueeType = HostSelType::MarqueePoly;
}

void Host::FailFunction(HostAPI::Slot slot, GSErrCode code, int times) {
  // A second plan for the same slot replaces the first; times of -1 lasts until the faults are
  // cleared.
  impl_->faults.FailSlot(static_cast<int>(slot), code, times);
}

void Host::FailNthCall(UInt64 n, GSErrCode code) {
  // Counted from now: 1 fails the next call, 0 plans no fault.
  impl_->faults.FailNthCall(n, code);
}

const std::vector<LoggedFault>& Host::LoggedFaults() const { return impl_->faultLog.Entries(); }
void Host::ClearLoggedFaults() { impl_->faultLog.Clear(); }
void Host::RecordCaught(const char* site, const std::string& name) noexcept {
  impl_->faultLog.RecordCaught(site, name);
}

void Host::ReserveByOther(const API_Guid& guid, bool reserved) {
  if (reserved) {
    impl_->reservedByOthers.insert(GS::Guid(guid));
  } else {
    impl_->reservedByOthers.erase(GS::Guid(guid));
  }
}

// False in a project that is not shared, even for an element entered by ReserveByOther, because
// Reservation looks at the model's teamwork flag first.
bool Host::ReservedByOther(const API_Guid& guid) const { return impl_->Reservation(guid) != NoError; }

GSErrCode Host::UserSetDrawingScale(double scale) {
  // Written as a negated comparison so that NaN is refused along with zero and negative scales;
  // isfinite then refuses infinity.
  if (!(scale > 0.0) || !std::isfinite(scale)) return APIERR_BADPARS;
  impl_->drawingScale = scale;
  return NoError;
}

double Host::DrawingScale() const { return impl_->drawingScale; }

// Stays 0 until the first ResetHostTime, which also switches the counting on.
UInt64 Host::HostTimeNs() const { return impl_->hostTime.Nanoseconds(); }
void Host::ResetHostTime() { impl_->hostTime.Reset(); }

void Host::ClearFaults() {
  impl_->faults.Clear();
}

Clock& Host::GetClock() { return impl_->clock; }
Services& Host::GetServices() { return impl_->services; }
// A reference to the live list, so ClearRecordings also empties what an earlier caller still
// holds.
const std::vector<Recorded>& Host::Recordings() const { return impl_->recordings; }
void Host::ClearRecordings() { impl_->recordings.clear(); }

}  // namespace SpHost
