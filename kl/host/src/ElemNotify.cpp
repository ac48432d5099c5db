// The element notification dispatcher.
#include "KlHost/ElemNotify.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Guards.hpp"

namespace kl {
namespace {

// The one dispatcher the static host callbacks reach, since the host calls plain functions without
// an object. It is set by the constructor and cleared by the destructor; while it is null the
// callbacks answer NoError and do nothing.
CAcadElemNotify* gNotify = nullptr;

// The set bits are 11, 25, 26 and 32 to 45; a bit's position is the element type it silences.
constexpr UInt64 kIgnoredTypes = 0x3fff06000800ULL;  // dimensions, sections, cameras, details .. morphs
constexpr const char* kUnknownException = "Unknown exception inside kl::CAcadElemNotify";

// The range test comes first because shifting by a negative count or by 64 and more is undefined.
// Types outside 0 to 45 are not ignored. Type 26 finds its bit set and is dropped; type 1 finds 0
// and goes on.
bool Ignored(Int32 type) { return type >= 0 && type <= 45 && ((kIgnoredTypes >> type) & 1u) != 0; }

GSErrCode DoNothing(Int32, Int32) { return NoError; }

bool CurrentDb(HostDatabaseInfo& info) {
  std::memset(&info, 0, sizeof info);
  return HostDatabase_GetCurrent(&info) == NoError;
}

}  // namespace

CAcadElemNotify::CAcadElemNotify(Int32 options) : options_(options) { gNotify = this; }

// A dispatcher built later has taken over gNotify; destroying the older one must not unhook the
// newer.
CAcadElemNotify::~CAcadElemNotify() {
  if (gNotify == this) gNotify = nullptr;
}

CAcadElemNotify* CAcadElemNotify::Get() { return gNotify; }

// Null stands for something thrown that is not a std::exception; it is reported under a fixed
// text.
void CAcadElemNotify::Report(const std::exception* e) {
  try {
    if (e != nullptr)
      ReportException(*e);
    else
      ReportException(std::runtime_error(kUnknownException));
  } catch (...) {
    // A reporter that throws has nothing left to tell; the host must not see it.
  }
}

// Calls the listeners in list order and looks the list up afresh after each call, because a
// listener may add or remove others meanwhile. If A removes B and adds C, B is skipped and C is
// still called in this round. An exception from a listener ends the round and goes to the caller.
template <class Fn>
void CAcadElemNotify::ForEachListener(Fn&& fn) {
  // Remembers who was called by address rather than position, since an erase shifts positions and
  // would make a listener be missed or called twice.
  std::vector<IAcadElemNotifyEvents*> called;
  for (;;) {
    const Listener* next = nullptr;
    for (const Listener& l : listeners_)
      if (std::find(called.begin(), called.end(), l.listener) == called.end()) {
        next = &l;
        break;
      }
    if (next == nullptr) return;
    const Listener current = *next;  // the vector may change during the call
    called.push_back(current.listener);
    fn(current.listener, current.flags);
  }
}

// Registers the callbacks in turn and stops at the first refusal. installed_ is set only when the
// whole chain succeeded, so a later call after a failure starts again from the first registration.
GSErrCode CAcadElemNotify::Install() {
  if (installed_) return NoError;
  GSErrCode err = HostNotifyProjectEvents(-1, &OnHostProjectEvent);
  if (err == NoError) err = HostNotifyNewElements(nullptr, &OnHostElemEvent);
  if (err == NoError) err = HostNotifyElementObserver(&OnHostElemEvent);
  if (err == NoError) err = HostNotifySelectionChange(&OnHostSelectionChange);
  if (err == NoError) err = HostNotifyInstallMasked(255, 3, &DoNothing);
  if (err == NoError) err = HostNotifyInstallSimple(&DoNothing);
  if (err == NoError) err = HostNotifyInstallTypeFiltered(nullptr, &DoNothing);
  if (err == NoError) installed_ = true;
  return err;
}

// A listener is held once: adding it again changes nothing, and the flags of the first call stay.
// The pointer is not owned here, so the listener must be removed before it is destroyed.
void CAcadElemNotify::AddListener(IAcadElemNotifyEvents* listener, Int32 flags) {
  if (listener == nullptr) return;
  for (const Listener& l : listeners_)
    if (l.listener == listener) return;
  listeners_.push_back({listener, flags});
}

void CAcadElemNotify::RemoveListener(IAcadElemNotifyEvents* listener) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.listener == listener; });
  if (it != listeners_.end()) listeners_.erase(it);
}

// Hands one element to the listeners under an already settled kind. A kind still at KindUndoRedo
// calls none of the three element methods.
void CAcadElemNotify::CallListeners(const HostElementRecord& element, Kind kind, const ElemEventContext& context) {
  HostDatabaseInfo db{};
  // Floor-plan-only listeners are told by the database: unknown, nobody is told.
  if (!CurrentDb(db)) ThrowAcadException(APIERR_GENERAL, "Element event: reading the current database failed");
  ForEachListener([&](IAcadElemNotifyEvents* l, Int32 flags) {
    // This is the database current now, not the one the event arose in: OnHostElemEvent has
    // already switched an event from the 3D window to the floor plan, so these listeners hear of
    // it too.
    if ((flags & kFloorPlanOnly) != 0 && db.typeID != HostDatabaseType::FloorPlan) return;
    switch (kind) {
      case KindNew: l->OnElemNew(element, context); break;
      case KindChanged: l->OnElemChanged(element, context); break;
      case KindDeleted: l->OnElemDeleted(element, context); break;
      case KindUndoRedo: break;
    }
  });
}

// Reads the element and its earlier state, settles what an undo or redo amounts to, then tells the
// listeners. Failures while reading are reported here and end the dispatch; an exception from
// CallListeners goes up to OnHostElemEvent.
void CAcadElemNotify::DispatchElemEvent(const HostElementEvent& event, Kind kind, ElemEventContext& context) {
  if (Ignored(event.elemHead.typeID)) return;
  HostElementRecord rec{};
  HostElementRecord previous{};
  try {
    rec.header = event.elemHead;
    GSErrCode err = ACAPI_Element_Get(&rec, 0);
    // A deleted element can no longer be read but must still be announced. If the failed read left
    // a null GUID, the header from the event is put back so that listeners can tell which element
    // went.
    if (err == APIERR_DELETED && IsNullGuid(rec.header.guid)) rec.header = event.elemHead;
    if (err != NoError && err != APIERR_DELETED) {
      if (kind == KindUndoRedo) {
        ForEachListener([](IAcadElemNotifyEvents* l, Int32) { l->OnElemUndoUnreadable(); });
        return;
      }
      // An edit the listeners never hear of is told, not dropped without a word.
      ThrowAcadExceptionGuid(err, event.elemHead.guid, "Element event: reading the element failed");
    }
    if (rec.header.typeID != 25 && rec.header.typeID != 26) {
      // The context points at a local record, so listeners may use it only during the call and
      // must copy what they want to keep.
      if (HostNotifyGetPreviousElement(&previous, nullptr, 0, 0) == NoError && previous.header.typeID != 0)
        context.previous = &previous;
    }
  } catch (const std::exception& e) {
    Report(&e);
    return;
  }
  // An earlier state means the element existed before, so the undo or redo is a change. Without
  // one the event code decides: undoing a creation comes as UndoCreated and is passed on as
  // KindNew, UndoDeleted as KindDeleted.
  if (kind == KindUndoRedo) {
    if (context.previous != nullptr && !IsNullGuid(context.previous->header.guid)) {
      kind = KindChanged;
    } else {
      switch (event.notifID) {
        case HostEvent::UndoCreated:
        case HostEvent::RedoCreated: kind = KindNew; break;
        case HostEvent::UndoDeleted:
        case HostEvent::RedoDeleted: kind = KindDeleted; break;
        default: break;
      }
    }
  }
  CallListeners(rec, kind, context);
  const Int32 type = rec.header.typeID;
  // A window or door event is repeated for the element it is linked to, with the same kind. A
  // linked element that cannot be read for a reason other than deletion is left out.
  if ((type == HostElemType::Window || type == HostElemType::Door) && !IsNullGuid(rec.opening.linkedGuid)) {
    HostElementRecord linked{};
    linked.header.guid = rec.opening.linkedGuid;
    GSErrCode err = ACAPI_Element_Get(&linked, 0);
    if (err == NoError || err == APIERR_DELETED) CallListeners(linked, kind, context);
  }
}

// Sorts the host's event into a kind, moves out of the 3D window if need be and dispatches.
// Exceptions stop here and are reported, because they must not pass into the host; the answer is
// NoError in each case.
GSErrCode CAcadElemNotify::OnHostElemEvent(const HostElementEvent* event) {
  CAcadElemNotify* self = gNotify;
  if (self == nullptr || event == nullptr) return NoError;
  try {
    ElemEventContext context;
    context.eventCode = event->notifID;
    Kind kind;
    switch (event->notifID) {
      // The batch marks carry no element, so they are passed on without touching the current
      // database.
      case HostEvent::BatchBegin:
        self->ForEachListener([&](IAcadElemNotifyEvents* l, Int32) { l->OnElemNotifyBegin(context); });
        return NoError;
      case HostEvent::BatchEnd:
        self->ForEachListener([&](IAcadElemNotifyEvents* l, Int32) { l->OnElemNotifyEnd(context); });
        return NoError;
      case HostEvent::New:
      case HostEvent::Copied: kind = KindNew; break;
      case HostEvent::Changed:
      case HostEvent::Edited:
      case HostEvent::ClassificationChanged: kind = KindChanged; break;
      case HostEvent::Deleted: kind = KindDeleted; break;
      default:
        // The undo and redo codes are taken as one unbroken range from UndoCreated to RedoDeleted;
        // a code outside it that has no case above is dropped.
        if (event->notifID < HostEvent::UndoCreated || event->notifID > HostEvent::RedoDeleted) return NoError;
        kind = KindUndoRedo;
        break;
    }
    // Listeners read the element where it lives, never in the 3D window: when the
    // current database cannot be read or the switch is refused they are not called
    // at all, and the failure is reported (the host carries on).
    CAcadDatabaseKeeper keeper(false);
    if (keeper.Error() != NoError)
      ThrowAcadException(keeper.Error(), "Element event: reading the current database failed");
    if (keeper.Saved().typeID == HostDatabaseType::ThreeD) {
      const GSErrCode err = SetCurrentDatabase(HostDatabaseType::FloorPlan);
      if (err != NoError) ThrowAcadException(err, "Element event: switching to the floor plan failed");
    }
    self->DispatchElemEvent(*event, kind, context);
    // Released by hand, after the listeners are done, so that a refused switch back can be
    // reported.
    const GSErrCode back = keeper.Release();
    if (back != NoError) ThrowAcadException(back, "Element event: switching back to the database failed");
  } catch (const std::exception& e) {
    self->Report(&e);
  } catch (...) {
    self->Report(nullptr);
  }
  return NoError;
}

// A projectEventCounter other than 0 silences project events; those that arrive meanwhile are
// dropped, not kept for later.
GSErrCode CAcadElemNotify::OnHostProjectEvent(Int32 code, Int32 param) {
  CAcadElemNotify* self = gNotify;
  if (self == nullptr || self->projectEventCounter != 0) return NoError;
  try {
    self->ForEachListener([&](IAcadElemNotifyEvents* l, Int32) { l->OnProjectEvent(code, param); });
  } catch (const std::exception& e) {
    self->Report(&e);
  } catch (...) {
    self->Report(nullptr);
  }
  return NoError;
}

// With no change record or a null GUID in it, the listeners get a null element. A failed read of
// the named element goes back to the host as the answer, and nothing is dispatched.
GSErrCode CAcadElemNotify::OnHostSelectionChange(const HostSelectionChangeRecord* change) {
  CAcadElemNotify* self = gNotify;
  if (self == nullptr) return NoError;
  try {
    HostElementRecord rec{};
    const HostElementRecord* element = nullptr;
    if (change != nullptr && !IsNullGuid(change->guid)) {
      rec.header.guid = change->guid;
      GSErrCode err = ACAPI_Element_Get(&rec, 0);
      if (err != NoError) return err;
      element = &rec;
    }
    self->DispatchSelectionChange(element, change);
  } catch (const std::exception& e) {
    self->Report(&e);
  } catch (...) {
    self->Report(nullptr);
  }
  return NoError;
}

// Without kOptDetectChanges each call is passed on as it comes. With it, the selection is compared
// with the one remembered from the last call, and listeners hear only of a difference in the
// clicked element, the database, or the selected elements and their stamps.
void CAcadElemNotify::DispatchSelectionChange(const HostElementRecord* element,
                                              const HostSelectionChangeRecord* change) {
  // Leaves before the remembered state is touched, so the first call after the operation compares
  // with the selection from before it.
  if (operationCounter != 0) return;
  try {
    if ((options_ & kOptDetectChanges) == 0) {
      ForEachListener([&](IAcadElemNotifyEvents* l, Int32) { l->OnSelectionChanged(element, change); });
      return;
    }
    const API_Guid clicked = element != nullptr ? element->header.guid : API_Guid{};
    bool changed = false;
    std::vector<Selected> now;
    HostDatabaseInfo db{};
    // Read before the switch to the floor plan, so that the database remembered below is the one
    // the user works in.
    if (!CurrentDb(db)) ThrowAcadException(APIERR_GENERAL, "Selection change: reading the current database failed");
    {
      // The keeper's block ends before the listeners are called: they run in the user's database,
      // not in the one the stamps were read from.
      CAcadDatabaseKeeper keeper(false);
      if (keeper.Error() != NoError)
        ThrowAcadException(keeper.Error(), "Selection change: reading the current database failed");
      HostSelectionInfo info{};
      GSHandle neigs = nullptr;
      GSErrCode err = HostSelectionGet(&info, &neigs, false, true, 0);
      BMKillHandle(&info.marquee);
      // APIERR_NOSEL is an empty selection, not a failure: going from two elements to none gives 0
      // against 2 and counts as a change.
      if (err != NoError && err != APIERR_NOSEL) {
        BMKillHandle(&neigs);
        ThrowAcadException(err, "Selection change: reading the selection failed");
      } else {
        // The cheap comparisons come first. A negative count is raised to 0, since as std::size_t
        // it would become a huge number.
        changed = clicked != lastClicked_ || std::size_t(std::max(info.sel_nElem, 0)) != lastSelection_.size() ||
                  db.typeID != lastDbType_ || db.databaseUnId != lastDbGuid_;
        const Int32 t = db.typeID;
        if (t == 2 || t == 4 || t == 10 || t == 11) {
          // The selected elements' stamps are those of the floor plan; read anywhere
          // else they would tell a change that is none, or miss one.
          const GSErrCode switched = SetCurrentDatabase(HostDatabaseType::FloorPlan);
          if (switched != NoError) {
            BMKillHandle(&neigs);
            ThrowAcadException(switched, "Selection change: switching to the floor plan failed");
          }
        }
        const std::size_t count = neigs != nullptr ? std::size_t(BMGetHandleSize(neigs)) / sizeof(API_Neig) : 0;
        // A selection above the limit is not read element by element and always counts as changed.
        // The single null entry stands in for it: if one element is selected next, the sizes agree
        // at 1 but the GUIDs differ, so that change is still seen.
        if (count > kMaxComparedSelection) {
          now.push_back({API_Guid{}, 0});
          changed = true;
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            HostElementRecord r{};
            r.header.guid = reinterpret_cast<const API_Neig*>(*neigs)[i].guid;
            const GSErrCode read = ACAPI_Element_Get(&r, 0);
            if (read == NoError) {
              now.push_back({r.header.guid, r.header.modiStamp});
            } else if (read != APIERR_DELETED) {
              // neigs is a bare handle that nothing frees on the way out, so it is killed before
              // the throw.
              BMKillHandle(&neigs);
              ThrowAcadExceptionGuid(read, r.header.guid, "Selection change: reading a selected element failed");
            }
          }
          // Both lists are sorted by GUID, so the same elements handed over in another order do
          // not count as a change.
          std::sort(now.begin(), now.end(), [](const Selected& a, const Selected& b) {
            return GS::Guid(a.guid).Compare(GS::Guid(b.guid)) < 0;
          });
          // Deleted elements were skipped, so the list can be shorter than the host's count
          // compared above. Equal sizes also keep the index into lastSelection_ within range in
          // the loop below.
          if (now.size() != lastSelection_.size()) changed = true;
          for (std::size_t i = 0; i < now.size() && !changed; ++i)
            changed = now[i].guid != lastSelection_[i].guid || now[i].stamp != lastSelection_[i].stamp;
        }
      }
      BMKillHandle(&neigs);
      const GSErrCode back = keeper.Release();
      if (back != NoError) ThrowAcadException(back, "Selection change: switching back to the database failed");
    }
    // Reached only when the reading and the switch back succeeded; after a failure the old state
    // stays for the next comparison. It is stored before the listeners run, so a selection event
    // raised by one of them is compared with the new state.
    lastClicked_ = clicked;
    lastDbType_ = db.typeID;
    lastDbGuid_ = db.databaseUnId;
    lastSelection_ = std::move(now);
    if (changed) ForEachListener([&](IAcadElemNotifyEvents* l, Int32) { l->OnSelectionChanged(element, change); });
  } catch (const std::exception& e) {
    Report(&e);
  } catch (...) {
    Report(nullptr);
  }
}

}  // namespace kl
