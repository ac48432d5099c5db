// The element notification dispatcher: the add-on's one receiver of the host's
// element, project and selection notifications, forwarding each to its listeners.
//
// Guarantees:
//   - nothing thrown while handling a host callback reaches the host: standard
//     exceptions go to ReportException, any other exception is reported as a
//     std::runtime_error "Unknown exception inside kl::CAcadElemNotify";
//   - each listener registered when a dispatch starts is called at most once per
//     dispatch, in registration order; a listener removed during the dispatch is
//     not called afterwards, and removing one never makes the next one skipped;
//     a listener added during a dispatch is called in the same pass;
//   - while the operation counter is non-zero no selection change is dispatched;
//     while the project-event counter is non-zero no project event is;
//   - element events and selection changes are read on the floor plan (from the 3D
//     window or a section): when the current database cannot be read, the switch is
//     refused or the database cannot be given back, or the element of an event
//     cannot be read, the failure is reported and the listeners are not told a
//     view's elements as the floor plan's.
#pragma once
#include <exception>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

struct ElemEventContext {
  Int32 eventCode = 0;                          // the host's element event code (-1 begin, -2 end)
  const HostElementRecord* previous = nullptr;  // the element before the change, when known
};

class IAcadElemNotifyEvents {
 public:
  virtual void OnElemNew(const HostElementRecord&, const ElemEventContext&) {}
  virtual void OnElemChanged(const HostElementRecord&, const ElemEventContext&) {}
  virtual void OnElemDeleted(const HostElementRecord&, const ElemEventContext&) {}
  virtual void OnElemNotifyBegin(const ElemEventContext&) {}
  virtual void OnElemNotifyEnd(const ElemEventContext&) {}
  virtual void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {}
  virtual void OnElemUndoUnreadable() {}
  virtual void OnProjectEvent(Int32 code, Int32 param) {}

 protected:
  ~IAcadElemNotifyEvents() = default;
};

class CAcadElemNotify {
 public:
  static constexpr Int32 kOptDetectChanges = 0x1;  // options: compare selections before dispatching
  static constexpr Int32 kFloorPlanOnly = 0x1;     // listener flag: element events only on the floor plan
  static constexpr std::size_t kMaxComparedSelection = 1000;
  enum Kind { KindNew, KindChanged, KindDeleted, KindUndoRedo };

  explicit CAcadElemNotify(Int32 options = 0);
  virtual ~CAcadElemNotify();
  CAcadElemNotify(const CAcadElemNotify&) = delete;
  CAcadElemNotify& operator=(const CAcadElemNotify&) = delete;

  // The process's dispatcher, or null.
  static CAcadElemNotify* Get();

  GSErrCode Install();
  bool IsInstalled() const { return installed_; }
  void AddListener(IAcadElemNotifyEvents* listener, Int32 flags = 0);
  void RemoveListener(IAcadElemNotifyEvents* listener);
  std::size_t ListenerCount() const { return listeners_.size(); }

  void DispatchSelectionChange(const HostElementRecord* element, const HostSelectionChangeRecord* change);
  void DispatchElemEvent(const HostElementEvent& event, Kind kind, ElemEventContext& context);
  void CallListeners(const HostElementRecord& element, Kind kind, const ElemEventContext& context);

  // Called with every exception caught while handling a host callback.
  virtual void ReportException(const std::exception& e) {}

  // The host's callbacks.
  static GSErrCode OnHostElemEvent(const HostElementEvent* event);
  static GSErrCode OnHostProjectEvent(Int32 code, Int32 param);
  static GSErrCode OnHostSelectionChange(const HostSelectionChangeRecord* change);

  Int32 operationCounter = 0;     // counter kind 0
  Int32 projectEventCounter = 0;  // counter kind 1

 private:
  struct Listener {
    IAcadElemNotifyEvents* listener;
    Int32 flags;
  };
  struct Selected {
    API_Guid guid;
    UInt64 stamp;
  };
  // Calls fn(listener, flags) once for every listener, see the guarantees above.
  template <class Fn>
  void ForEachListener(Fn&& fn);
  void Report(const std::exception* e);

  Int32 options_;
  std::vector<Listener> listeners_;
  bool installed_ = false;
  API_Guid lastClicked_{};
  std::vector<Selected> lastSelection_;
  Int32 lastDbType_ = 0;
  API_Guid lastDbGuid_{};
};

// Keeps a listener registered with the process's dispatcher while it lives: a
// member of a panel or page that listens while it is open. Nothing when there is no
// dispatcher; at the end it leaves the dispatcher there is then, if any.
class CAcadElemNotifyListening {
 public:
  explicit CAcadElemNotifyListening(IAcadElemNotifyEvents* listener) : listener_(listener) {
    if (CAcadElemNotify* notify = CAcadElemNotify::Get()) {
      notify->AddListener(listener_);
      listening_ = true;
    }
  }
  ~CAcadElemNotifyListening() {
    if (CAcadElemNotify* notify = CAcadElemNotify::Get(); notify != nullptr && listening_)
      notify->RemoveListener(listener_);
  }
  CAcadElemNotifyListening(const CAcadElemNotifyListening&) = delete;
  CAcadElemNotifyListening& operator=(const CAcadElemNotifyListening&) = delete;

 private:
  IAcadElemNotifyEvents* listener_;
  bool listening_ = false;
};

}  // namespace kl
