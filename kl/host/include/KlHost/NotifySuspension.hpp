// CAcadNotifySuspension: holds both suspension counters of the process's element
// notification dispatcher (element notifications, project events) once while it
// lives, so that nothing of either kind is passed on until the last holder goes.
//
// Guarantees:
//   - it gives back exactly what it took, to the dispatcher it took it from, and
//     nothing when that dispatcher is gone meanwhile (a new one starts at zero);
//   - moving hands the hold over; a moved-from or released holder holds nothing;
//   - giving back never throws.
#pragma once
#include "KlHost/ElemNotify.hpp"

namespace kl {

class CAcadNotifySuspension {
 public:
  CAcadNotifySuspension() : notify_(CAcadElemNotify::Get()) {
    if (notify_ != nullptr) {
      ++notify_->operationCounter;
      ++notify_->projectEventCounter;
    }
  }
  ~CAcadNotifySuspension() { Release(); }
  CAcadNotifySuspension(CAcadNotifySuspension&& other) noexcept : notify_(other.notify_) { other.notify_ = nullptr; }
  CAcadNotifySuspension& operator=(CAcadNotifySuspension&& other) noexcept {
    if (this != &other) {
      Release();
      notify_ = other.notify_;
      other.notify_ = nullptr;
    }
    return *this;
  }
  CAcadNotifySuspension(const CAcadNotifySuspension&) = delete;
  CAcadNotifySuspension& operator=(const CAcadNotifySuspension&) = delete;

  // Gives both counters back now; a second call gives nothing.
  void Release() noexcept {
    if (notify_ != nullptr && notify_ == CAcadElemNotify::Get()) {
      --notify_->operationCounter;
      --notify_->projectEventCounter;
    }
    notify_ = nullptr;
  }
  bool Holds() const { return notify_ != nullptr; }

 private:
  CAcadElemNotify* notify_;
};

}  // namespace kl
