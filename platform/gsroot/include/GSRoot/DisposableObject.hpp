// GS::DisposableObject: base of the host's objects that are destroyed through a
// base pointer (windows, observers). An object linked to a garbage collector can
// mark itself disposable (for example from its own "closed" handler); the
// collector deletes it later, on its next Collect, never while the object's own
// code is still running. An object destroyed earlier leaves the collector's list,
// so the collector never deletes anything twice.
#pragma once

namespace GS {

class GarbageCollector;

class DisposableObject {
 public:
  DisposableObject() = default;
  DisposableObject(const DisposableObject&) {}  // a copy is not linked
  DisposableObject& operator=(const DisposableObject&) { return *this; }
  virtual ~DisposableObject();

  void LinkToGarbageCollector(GarbageCollector* collector) { collector_ = collector; }
  GarbageCollector* GetGarbageCollector() const { return collector_; }
  // Hands this object to its collector; without a collector nothing happens.
  void MarkAsDisposable();

 private:
  GarbageCollector* collector_ = nullptr;
};

}  // namespace GS
