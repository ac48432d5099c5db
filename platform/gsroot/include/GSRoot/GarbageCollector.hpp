// GS::GarbageCollector: deletes disposable objects that asked for it, at a time
// when none of their code runs. The host program calls Collect of the default
// collector from its idle loop and at the end of every event it delivers; what is
// still pending when the collector itself ends is deleted then.
#pragma once
#include <cstddef>
#include <vector>

#include "GSRoot/DisposableObject.hpp"

namespace GS {

class GarbageCollector {
 public:
  GarbageCollector() = default;
  GarbageCollector(const GarbageCollector&) = delete;
  GarbageCollector& operator=(const GarbageCollector&) = delete;
  ~GarbageCollector();

  // Schedules the object for deletion; scheduling twice deletes once.
  void Schedule(DisposableObject* object);
  // Takes an object out of the schedule (called when it is destroyed otherwise).
  void Unschedule(DisposableObject* object);
  // Deletes every scheduled object, also those scheduled while collecting.
  void Collect();
  std::size_t PendingCount() const { return pending_.size(); }

 private:
  std::vector<DisposableObject*> pending_;
};

extern GarbageCollector defaultGarbageCollector;

}  // namespace GS
