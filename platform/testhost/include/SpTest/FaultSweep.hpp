// The fault sweep: a command is all or nothing under every single failure.
//
// Sweep(test, command) runs the command once without faults, counting the host
// calls and the memory-manager (BM) allocations it makes, and then once for every
// call n with call n answering an error the host gives there, and once for every
// allocation k with allocation k failing (BMFailAfter). Every run starts from the
// same model: the project as it was when the sweep began, loaded again from its
// project file. After each faulted run the sweep asserts that
//   - the command reported a failure and the model is exactly as before, or the
//     command reported success and the model is exactly the clean run's (and so is
//     the result the command described, when it describes one);
//   - no memory block the run allocated is left alive, and no parameter lease the
//     run took is left with the add-on (the host answers a lease's release always).
// "The model" is the whole saved project (elements with memos and data blocks,
// attributes with the layers' flags, groups, selection, current database and
// story, the suspend-groups mode, project data) plus the names of the undo steps.
//
// The command runs inside one undoable command, as an add-on's menu command runs
// its change; a command that makes its own undoable command nests in it. It is
// given as a lambda in one of these forms:
//   [&] { return kl::DoIt(); }                    GSErrCode (0 is success) or bool
//   [&] { DoIt(); }                               void: success unless it throws
//   [&](std::string& result) { ...; return ok; }  also describes its result
// An exception escaping the command is a reported failure.
//
//   TEST_F(GroupTest, GroupingIsAllOrNothing) {     // struct GroupTest : SpTest::HostFixture
//     API_Guid a = Test().Create(...), b = Test().Create(...);
//     Sweep([&] { kl::CAcadElemGroup g; g.members = {a, b}; return g.Create(false); });
//   }
//
// A sweep too long for one test process is split into shards: shard s of n makes
// the clean runs and then only the faulted runs whose place in the whole sweep's
// order is s modulo n, so the n shards together make every faulted run once. A
// parameterised test runs each shard (SweepShards below), each a ctest entry.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/FunctionTable.hpp"

namespace SpTest {

class TestHost;

struct SweepOptions {
  // The errors every call is failed with in turn; empty: the host's usual answers
  // for that call (APIERR_GENERAL and APIERR_MEMFULL everywhere, APIERR_NOTMINE
  // where an element, attribute, group or data block is changed or an add-on
  // command is called).
  std::vector<GSErrCode> codes;
  bool allocations = true;  // also fail each BM allocation in turn
  bool leaks = true;        // a run must free every BM block it allocated and give back every lease
  bool undoable = true;     // run the command inside one undoable command
  size_t maxReported = 12;  // faults listed in the test's failure message
  size_t shard = 0;         // the faulted runs made: those whose place is shard modulo shards
  size_t shards = 1;
};

struct SweepReport {
  UInt64 calls = 0;        // host calls of the clean run
  UInt64 allocations = 0;  // BM allocations of the clean run
  size_t points = 0;       // faulted runs of the whole sweep, every shard's together
  size_t runs = 0;         // faulted runs made (this shard's)
  size_t failures = 0;     // faulted runs that reported a failure
  std::vector<std::string> faults;  // one line per run that broke the rules above
};

// A command's outcome as the sweep sees it: whether it reported success, and the
// description of its result.
struct SweepOutcome {
  bool success = false;
  std::string result;
};
using SweepCommand = std::function<SweepOutcome()>;

// The sweep itself; the faults are returned, not asserted.
SweepReport RunSweep(TestHost& test, const SweepCommand& command, const SweepOptions& options = {});

// The slots of the host calls `run` makes, in order, for tests that fail one
// particular call: Host().FailNthCall(NthCallOf(trace, slot, k), code) before the
// same calls are made again. `run` is the caller's to undo (run it as a failing
// command, for instance).
std::vector<int> TraceCalls(TestHost& test, const std::function<void()>& run);
// The 1-based position of the k-th call of `slot` in the trace; 0 when it has fewer.
UInt64 NthCallOf(const std::vector<int>& trace, HostAPI::Slot slot, int k = 1);

namespace detail {
template <class R>
bool Succeeded(R r) {
  if constexpr (std::is_same_v<R, bool>)
    return r;
  else
    return r == NoError;
}

template <class F>
SweepCommand Adapt(F command) {
  return [command]() mutable {
    SweepOutcome out;
    if constexpr (std::is_invocable_v<F&, std::string&>) {
      using R = std::invoke_result_t<F&, std::string&>;
      if constexpr (std::is_void_v<R>) {
        command(out.result);
        out.success = true;
      } else {
        out.success = Succeeded(command(out.result));
      }
    } else {
      using R = std::invoke_result_t<F&>;
      if constexpr (std::is_void_v<R>) {
        command();
        out.success = true;
      } else {
        out.success = Succeeded(command());
      }
    }
    return out;
  };
}

// Fails the current test with the report's faults; false when there were any.
bool ExpectClean(const SweepReport& report, const SweepOptions& options);
}  // namespace detail

// Runs the sweep and fails the current test for every fault it finds (and when
// the command makes no host call at all, which would sweep nothing).
template <class F>
SweepReport Sweep(TestHost& test, F&& command, const SweepOptions& options = {}) {
  SweepReport report = RunSweep(test, detail::Adapt(std::forward<F>(command)), options);
  detail::ExpectClean(report, options);
  return report;
}

// The shards of a long sweep as a parameterised test, N shards:
//   struct GroupSweep : GroupTest, SpTest::SweepShards<6> {};
//   TEST_P(GroupSweep, GroupingIsAllOrNothing) { ... Sweep(..., Shard(options)); }
//   INSTANTIATE_TEST_SUITE_P(Shards, GroupSweep, GroupSweep::All());
// Shard(options) also checks the count the ctest entries split the test into, when
// they say it (SP_TEST_SWEEP_SHARDS), against N: entries made for another count would
// leave shards to the program's own entry or run none.
template <int N>
struct SweepShards : testing::WithParamInterface<int> {
  static_assert(N > 0);
  static constexpr int kShards = N;
  static auto All() { return testing::Range(0, N); }
  SweepOptions& Shard(SweepOptions& options) const {
    if (const char* entries = std::getenv("SP_TEST_SWEEP_SHARDS")) {
      EXPECT_EQ(std::atoi(entries), N) << "the ctest entries split this sweep into another count of shards";
    }
    options.shard = size_t(GetParam());
    options.shards = size_t(N);
    return options;
  }
};

}  // namespace SpTest
