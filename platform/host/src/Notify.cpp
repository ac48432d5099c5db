// Notifications: element event batches, selection changes and project events.
//
// A finished command (or undo, redo) names the elements it touched (its step);
// each of them that appeared, changed or went away becomes one event of a batch
// delivered as begin (-1), the events, end (-2) to each add-on handler concerned.
// New and copied elements go to the new-element handler, every other event to the
// element observer of the add-ons attached to that element. While an event is
// delivered, HostNotifyGetPreviousElement answers the element as it was before the
// command (a drag copy's source for the copy); while a user edit's batch is
// delivered, HostNotifyGetBatchRecord answers its transformation. Handlers may call the host, also to run commands
// of their own (whose batches are delivered inside). Nothing a handler throws
// leaves the host; it is logged in the host's fault log.
#include <algorithm>

#include "Api.hpp"

namespace SpHost {

namespace {
// A handler is add-on code: what it throws stops at the host, logged as a fault;
// its time is not the host's.
template <class F>
void CallQuietly(HostImpl& h, const char* site, F&& f) {
  HostTime::AddOnCode notHostTime(h.hostTime);
  try {
    f();
  } catch (...) {
    h.faultLog.RecordCaught(site);
  }
}

bool TypeIn(const std::vector<Int32>& filter, Int32 type) {
  return filter.empty() || std::find(filter.begin(), filter.end(), type) != filter.end();
}
}  // namespace

Batch HostImpl::Changes(const Model::Step& before, Int32 newCode, Int32 changedCode, Int32 deletedCode) const {
  Batch batch;
  const ElementList now = model.Elements();
  const ElementDelta& was = before.elements;
  // Positions in creation order: the elements the step holds an earlier state of,
  // then those that are new since it.
  std::vector<std::pair<size_t, std::shared_ptr<const Element>>> touched(was.slots.begin(), was.slots.end());
  for (size_t p = was.size; p < now.size(); ++p) touched.emplace_back(p, nullptr);
  for (const auto& [p, b] : touched) {
    if (p >= now.size()) continue;
    const Element& e = now[p];
    // A section window's elements come and go with its section: no edit of anyone's.
    if (e.Type() == HostElemType::SectElem) continue;
    const bool wasLive = b != nullptr && !b->deleted;
    PendingEvent ev;
    ev.head = e.rec.header();
    if (!e.deleted && !wasLive) {
      ev.code = newCode;
    } else if (e.deleted && wasLive) {
      ev.code = deletedCode;
      ev.previous = b;
    } else if (!e.deleted && e.rec.header().modiStamp != b->rec.header().modiStamp) {
      ev.code = changedCode;
      ev.previous = b;
    } else {
      continue;
    }
    batch.events.push_back(std::move(ev));
  }
  // Elements that undo or redo took out of the model altogether.
  for (const auto& [p, b] : was.slots)
    if (p >= now.size() && !b->deleted && b->Type() != HostElemType::SectElem) {
      PendingEvent ev;
      ev.code = deletedCode;
      ev.head = b->rec.header();
      ev.previous = b;
      batch.events.push_back(std::move(ev));
    }
  batch.selectionChanged = before.view.selection != model.selection;
  return batch;
}

void HostImpl::Deliver(const Batch& batch) {
  if (!batch.events.empty()) DeliverElementBatch(batch);
  if (batch.selectionChanged) DeliverSelectionChange();
}

void HostImpl::DeliverElementBatch(const Batch& batch) {
  const std::vector<PendingEvent>& events = batch.events;
  editStack_.push_back(batch.hasEdit ? &batch.edit : nullptr);
  struct PopEdit {
    std::vector<const HostEditTransformation*>& stack;
    ~PopEdit() { stack.pop_back(); }
  } popEdit{editStack_};
  // Add-ons may detach during delivery: walk tokens, re-check each time.
  std::vector<HostToken> tokens;
  for (auto& a : addOns) tokens.push_back(reinterpret_cast<HostToken>(a.get()));
  for (HostToken token : tokens) {
    AddOn* a = FromToken(token);
    if (a == nullptr) continue;
    // Which handler gets which event: new elements go to the new-element handler
    // (by its type filter), every other event to the element observer when the
    // add-on attached it to that element (a copy is new, so not yet attached).
    std::vector<std::pair<HostElementEventHandler, const PendingEvent*>> routed;
    for (const PendingEvent& ev : events) {
      bool isNew = ev.code == HostEvent::New || ev.code == HostEvent::Copied;
      HostElementEventHandler h = isNew ? (TypeIn(a->newFilter, ev.head.typeID) ? a->newHandler : nullptr)
                                  : a->observed.count(GS::Guid(ev.head.guid)) != 0 ? a->observerHandler
                                                                                    : nullptr;
      if (h != nullptr) routed.push_back({h, &ev});
    }
    std::vector<HostElementEventHandler> handlers;
    for (auto& r : routed)
      if (std::find(handlers.begin(), handlers.end(), r.first) == handlers.end()) handlers.push_back(r.first);
    for (HostElementEventHandler h : handlers) {
      HostElementEvent begin{};
      begin.notifID = HostEvent::BatchBegin;
      prevStack_.push_back(nullptr);
      CallQuietly(*this, "element event handler", [&] { h(&begin); });
      for (auto& r : routed) {
        if (r.first != h || FromToken(token) == nullptr) continue;
        HostElementEvent ev{};
        ev.notifID = r.second->code;
        ev.elemHead = r.second->head;
        prevStack_.back() = r.second->previous.get();
        CallQuietly(*this, "element event handler", [&] { h(&ev); });
      }
      prevStack_.back() = nullptr;
      HostElementEvent end{};
      end.notifID = HostEvent::BatchEnd;
      if (FromToken(token) != nullptr) CallQuietly(*this, "element event handler", [&] { h(&end); });
      prevStack_.pop_back();
    }
  }
}

void HostImpl::DeliverSelectionChange() {
  HostSelectionChangeRecord change{};
  change.selCount = Int32(model.selection.size());
  change.guid = !IsNullGuid(clicked) ? clicked : model.selection.empty() ? API_Guid{} : model.selection.back();
  if (!IsNullGuid(clicked)) change.hotspotIndex = clickedHotspot;
  clicked = API_Guid{};
  clickedHotspot = 0;
  if (const Element* e = model.Find(change.guid)) change.typeID = e->Type();
  std::vector<HostToken> tokens;
  for (auto& a : addOns) tokens.push_back(reinterpret_cast<HostToken>(a.get()));
  for (HostToken token : tokens) {
    AddOn* a = FromToken(token);
    if (a != nullptr && a->selectionHandler != nullptr) {
      HostSelectionHandler h = a->selectionHandler;
      CallQuietly(*this, "selection handler", [&] { h(&change); });
    }
  }
}

void HostImpl::DeliverProjectEvent(Int32 event, Int32 param) {
  std::vector<HostToken> tokens;
  for (auto& a : addOns) tokens.push_back(reinterpret_cast<HostToken>(a.get()));
  for (HostToken token : tokens) {
    AddOn* a = FromToken(token);
    if (a != nullptr && a->projectHandler != nullptr && (a->projectMask & event) != 0) {
      HostProjectEventHandler h = a->projectHandler;
      CallQuietly(*this, "project event handler", [&] { h(event, param); });
    }
  }
}

// --- installation ---------------------------------------------------------------

namespace {
std::vector<Int32> FilterList(const Int32* typeFilter) {
  std::vector<Int32> out;
  // A zero-terminated list of element types; null means every type.
  for (const Int32* t = typeFilter; t != nullptr && *t != 0 && out.size() <= size_t(HostElemType::Last); ++t)
    out.push_back(*t);
  return out;
}
}  // namespace

GSErrCode Impl_HostNotifyProjectEvents(AddOn& a, Int32 eventMask, HostProjectEventHandler handler) {
  a.projectHandler = handler;
  a.projectMask = handler == nullptr ? 0 : eventMask;
  return NoError;
}

GSErrCode Impl_HostNotifyNewElements(AddOn& a, const Int32* typeFilter, HostElementEventHandler handler) {
  a.newHandler = handler;
  a.newFilter = FilterList(typeFilter);
  return NoError;
}

GSErrCode Impl_HostNotifyElementObserver(AddOn& a, HostElementEventHandler handler) {
  a.observerHandler = handler;
  return NoError;
}

GSErrCode Impl_HostNotifySelectionChange(AddOn& a, HostSelectionHandler handler) {
  a.selectionHandler = handler;
  return NoError;
}

GSErrCode Impl_HostNotifyInstallMasked(AddOn& a, Int32 mask, Int32 kind, HostSimpleHandler handler) {
  if (handler != nullptr) a.otherHandlers.push_back(handler);
  return NoError;
}

GSErrCode Impl_HostNotifyInstallSimple(AddOn& a, HostSimpleHandler handler) {
  if (handler != nullptr) a.otherHandlers.push_back(handler);
  return NoError;
}

GSErrCode Impl_HostNotifyInstallTypeFiltered(AddOn& a, const Int32* typeFilter, HostSimpleHandler handler) {
  if (handler != nullptr) a.otherHandlers.push_back(handler);
  return NoError;
}

GSErrCode Impl_HostNotifyGetPreviousElement(AddOn& a, HostElementRecord* element, HostElementMemo* memo,
                                            UInt64 memoMask, Int32 reserved) {
  if (element == nullptr) return APIERR_BADPARS;
  const Element* prev = a.host->CurrentPrevious();
  if (prev == nullptr) return a.host->Delivering() ? APIERR_NOTSUPPORTED : APIERR_GENERAL;
  prev->rec.CopyTo(element->bytes, sizeof element->bytes);
  if (memo != nullptr && memoMask != 0) return MemoToHost(prev->memo(), memoMask, *memo);
  return NoError;
}

GSErrCode Impl_HostNotifyGetPreviousParamsStamp(AddOn& a, UInt64* stamp) {
  if (stamp == nullptr) return APIERR_BADPARS;
  *stamp = 0;
  const Element* prev = a.host->CurrentPrevious();
  if (prev == nullptr) return a.host->Delivering() ? APIERR_NOTSUPPORTED : APIERR_GENERAL;
  *stamp = prev->memo().params.Stamp();
  return NoError;
}

GSErrCode Impl_HostNotifyGetBatchRecord(AddOn& a, HostEditTransformation* transformation) {
  if (transformation == nullptr) return APIERR_BADPARS;
  // Only the batch of a user's edit has one, and only while it is delivered.
  const HostEditTransformation* edit = a.host->CurrentEdit();
  if (edit == nullptr) return APIERR_GENERAL;
  *transformation = *edit;
  return NoError;
}

GSErrCode Impl_HostElementAttachObserver(AddOn& a, const API_Guid* guid, UInt32 flags) {
  if (guid == nullptr) return APIERR_BADPARS;
  const Element* e = a.host->model.Find(*guid);
  if (e == nullptr) return APIERR_BADID;
  if (e->deleted) return APIERR_DELETED;
  // From now on its changes, deletion, undo and redo reach the add-on's observer handler.
  a.observed.insert(GS::Guid(*guid));
  return NoError;
}

}  // namespace SpHost
