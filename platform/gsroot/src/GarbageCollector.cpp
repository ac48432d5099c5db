// Disposable objects and their collector. Invariant: an object is at most once
// in a collector's pending list, and only while it is alive (its destructor
// takes it out), so Collect deletes only live objects, each once.
#include "GSRoot/GarbageCollector.hpp"

#include <algorithm>

namespace GS {

GarbageCollector defaultGarbageCollector;

DisposableObject::~DisposableObject() {
  if (collector_ != nullptr) collector_->Unschedule(this);
}

void DisposableObject::MarkAsDisposable() {
  if (collector_ != nullptr) collector_->Schedule(this);
}

GarbageCollector::~GarbageCollector() { Collect(); }

void GarbageCollector::Schedule(DisposableObject* object) {
  if (object != nullptr && std::find(pending_.begin(), pending_.end(), object) == pending_.end())
    pending_.push_back(object);
}

void GarbageCollector::Unschedule(DisposableObject* object) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), object), pending_.end());
}

void GarbageCollector::Collect() {
  // One at a time from the front: a destructor may schedule or unschedule others.
  while (!pending_.empty()) {
    DisposableObject* object = pending_.front();
    pending_.erase(pending_.begin());
    object->LinkToGarbageCollector(nullptr);  // already out of the list
    delete object;
  }
}

}  // namespace GS
