// The system clock the add-on reads: a monotonic millisecond count for throttles
// and the wall time in seconds. A host that is alive drives both from its own test
// clock (SpHost::Clock), so that tests and scenarios move time by hand and every
// run sees the same times; without a host the process's steady clock serves.
#pragma once
#include <functional>

#include "GSRoot/Definitions.hpp"

namespace SpSystem {

// Wall seconds at the test clock's zero: a fixed instant, so wall times are
// deterministic while a host drives the clock.
constexpr Int64 kTestClockWallBase = 1600000000;

UInt64 MonotonicMs();
Int64 WallSeconds();  // kTestClockWallBase + MonotonicMs() / 1000 while a host drives the clock

// The host that owns the clock installs its source and removes it again by the same
// owner (a later host's source is never removed by an earlier one).
void SetClockSource(const void* owner, std::function<UInt64()> monotonicMs);
void ClearClockSource(const void* owner);

}  // namespace SpSystem
