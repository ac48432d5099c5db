// GS::EventObserver: base of every observer of the host's event sources; an
// observer is destroyed through this base.
#pragma once

namespace GS {

class EventObserver {
 public:
  EventObserver() = default;
  EventObserver(const EventObserver&) = default;
  EventObserver& operator=(const EventObserver&) = default;
  virtual ~EventObserver() = default;
};

}  // namespace GS
