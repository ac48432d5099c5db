// The system clock: the installed host's test clock, else the steady clock.
#include "SpSystem/Clock.hpp"

#include <chrono>
#include <ctime>

namespace SpSystem {

namespace {
struct ClockState {
  // Kept only to be compared in ClearClockSource; nothing here dereferences it.
  const void* owner = nullptr;
  std::function<UInt64()> source;
};
ClockState& State() {
  static ClockState state;
  return state;
}
}  // namespace

UInt64 MonotonicMs() {
  if (State().source) return State().source();
  return static_cast<UInt64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

Int64 WallSeconds() {
  // Integer division drops the part second: a source reading 2500 gives 1600000000 + 2 =
  // 1600000002.
  if (State().source) return kTestClockWallBase + static_cast<Int64>(State().source() / 1000);
  return static_cast<Int64>(std::time(nullptr));
}

void SetClockSource(const void* owner, std::function<UInt64()> monotonicMs) {
  // A second install replaces the first without a check; a later ClearClockSource by the first
  // owner then finds another pointer and changes nothing.
  State().owner = owner;
  State().source = std::move(monotonicMs);
}

void ClearClockSource(const void* owner) {
  if (State().owner != owner) return;
  State() = ClockState();
}

}  // namespace SpSystem
