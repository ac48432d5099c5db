// The fault sweep (FaultSweep.hpp).
//
// Every run starts from the project as it was when the sweep began (its file written
// then, its bytes kept in memory and read again for each run), so runs do not see
// each other's changes, GUIDs or stamps: two fault-free runs give the same bytes,
// which the sweep checks before it trusts the comparison. Models are compared by
// their unpacked bytes, taken without a file.
#include "SpTest/FaultSweep.hpp"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "CallTrace.hpp"
#include "GSRoot/Memory.hpp"
#include "SpHost/ProjectBytes.hpp"
#include "SpTest/TestHost.hpp"

namespace SpTest {
namespace {

std::string Hex(GSErrCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

std::string CodeName(GSErrCode code) {
  switch (code) {
    case APIERR_GENERAL: return "APIERR_GENERAL";
    case APIERR_MEMFULL: return "APIERR_MEMFULL";
    case APIERR_NOTMINE: return "APIERR_NOTMINE";
    case APIERR_DELETED: return "APIERR_DELETED";
    default: return Hex(code);
  }
}

// Calls that change the model answer APIERR_NOTMINE for what another user holds.
// Add-on commands: only the call can change the model (the called add-on's handler
// does); making, filling and freeing a parameter list and registering do not.
bool Changes(const char* name) {
  if (std::strstr(name, "AddOnCommand_") != nullptr) return std::strstr(name, "_Call") != nullptr;
  static const char* const kVerbs[] = {"Create", "Change", "Delete", "Modify", "Set", "Clear",
                                       "Add",    "Remove", "Tool",   "HostUndo", "HostRedo"};
  for (const char* verb : kVerbs)
    if (std::strstr(name, verb) != nullptr) return true;
  return false;
}

std::vector<GSErrCode> CodesFor(int slot, const SweepOptions& options) {
  if (!options.codes.empty()) return options.codes;
  const char* name = slot >= 0 ? HostAPI::SlotName(slot) : nullptr;
  // HostElementFilter answers 1 or 0, never an error: there is nothing to fail.
  if (name != nullptr && std::strcmp(name, "HostElementFilter") == 0) return {};
  // Giving a parameter lease back cannot fail in the host (like freeing memory).
  if (name != nullptr && std::strcmp(name, "HostParamLeaseRelease") == 0) return {};
  // An element's 3D information answers APIERR_GENERAL for an element that has no 3D
  // model: an answer, not a failure, which callers rightly take as "no bodies".
  if (name != nullptr && std::strcmp(name, "HostElementGet3DInfo") == 0) return {APIERR_MEMFULL};
  std::vector<GSErrCode> codes = {APIERR_GENERAL, APIERR_MEMFULL};
  if (name != nullptr && Changes(name)) codes.push_back(APIERR_NOTMINE);
  return codes;
}

struct RunResult {
  SweepOutcome outcome;
  std::string state;
  UInt64 calls = 0;
  UInt64 allocations = 0;
  Int32 leaked = 0;
  Int64 leases = 0;  // parameter leases the run left with the add-on
};

class Sweeper {
 public:
  Sweeper(TestHost& test, const SweepCommand& command, const SweepOptions& options)
      : host_(test.Host()), command_(command), options_(options),
        file_(test.Root() + "sweep-start.spx") {
    traced_ = TracingTable(host_.Table());
    ACAPI::ImportTable(traced_);
  }
  ~Sweeper() {
    SetCallTrace(nullptr);
    host_.ClearFaults();
    BMFailAfter(0);
    ACAPI::ImportTable(host_.Table());
  }

  SweepReport Run() {
    SweepReport report;
    // Deleted elements kept: every run starts from the model's own store, and a run
    // that leaves an element deleted instead of gone is a change.
    if (host_.SaveProject(file_, true) != NoError) return Stop(report, "the project cannot be saved for the sweep");
    start_ = SpHost::ProjectBytes(host_, true);
    Reset();
    before_ = State();

    std::vector<int> trace;
    SetCallTrace(&trace);
    RunResult clean = Once([] {});
    SetCallTrace(nullptr);
    report.calls = clean.calls;
    report.allocations = clean.allocations;
    if (!clean.outcome.success)
      return Stop(report, "the command fails without any fault" + Described(clean.outcome.result));
    RunResult again = Once([] {});
    if (again.state != clean.state || again.outcome.result != clean.outcome.result)
      return Stop(report, "two runs without faults differ: the sweep cannot compare");
    if (options_.leaks && clean.leaked != 0)
      report.faults.push_back("without faults: " + std::to_string(clean.leaked) + " memory blocks left alive");
    if (options_.leaks && clean.leases != 0)
      report.faults.push_back("without faults: " + std::to_string(clean.leases) + " parameter leases left alive");
    complete_ = clean.state;
    result_ = clean.outcome.result;
    const bool named = trace.size() == clean.calls;

    // The faulted runs in order, each counted; this shard makes those of its place.
    if (options_.shards == 0 || options_.shard >= options_.shards)
      return Stop(report, "shard " + std::to_string(options_.shard) + " of " + std::to_string(options_.shards) +
                              " does not exist");
    auto mine = [&] { return report.points++ % options_.shards == options_.shard; };
    for (UInt64 n = 1; n <= clean.calls; ++n) {
      const int slot = named ? trace[n - 1] : -1;
      for (GSErrCode code : CodesFor(slot, options_)) {
        if (!mine()) continue;
        RunResult r = Once([&] { host_.FailNthCall(n, code); });
        std::string label = "call " + std::to_string(n) + "/" + std::to_string(clean.calls);
        if (slot >= 0 && HostAPI::SlotName(slot) != nullptr) label += std::string(" ") + HostAPI::SlotName(slot);
        Check(report, r, label + " failing with " + CodeName(code));
      }
    }
    if (options_.allocations) {
      for (UInt64 k = 1; k <= clean.allocations; ++k) {
        if (!mine()) continue;
        RunResult r = Once([&] { BMFailAfter(Int32(k)); });
        Check(report, r,
              "allocation " + std::to_string(k) + "/" + std::to_string(clean.allocations) + " failing");
      }
    }
    Reset();
    return report;
  }

 private:
  SweepReport& Stop(SweepReport& report, const std::string& why) {
    report.faults.push_back(why);
    return report;
  }

  static std::string Described(const std::string& result) { return result.empty() ? "" : " (" + result + ")"; }

  // The project as it was when the sweep began, with no undo history.
  void Reset() {
    host_.ClearFaults();
    BMFailAfter(0);
    std::string error;
    if (SpHost::LoadProjectBytes(host_, start_, file_, &error) != NoError)
      throw std::runtime_error("fault sweep: the saved project does not load again: " + error);
  }

  std::string State() {
    std::string bytes = SpHost::ProjectBytes(host_, true);
    for (const std::string& name : host_.UndoNames()) bytes += "\nundo step: " + name;
    return bytes;
  }

  template <class Arm>
  RunResult Once(Arm arm) {
    Reset();
    RunResult r;
    const Int32 live = BMLiveBlockCount();
    const Int64 leases = Int64(host_.LiveParamLeases());
    const UInt64 calls = host_.CallCount();
    const UInt64 allocations = BMAllocationCount();
    arm();
    auto body = [&]() -> GSErrCode {
      try {
        r.outcome = command_();
      } catch (const std::exception& e) {
        r.outcome = SweepOutcome{false, std::string("exception: ") + e.what()};
      } catch (...) {
        r.outcome = SweepOutcome{false, "exception"};
      }
      return r.outcome.success ? NoError : APIERR_CANCEL;
    };
    GSErrCode err = NoError;
    if (options_.undoable)
      err = ACAPI_CallUndoableCommand("Fault sweep", body);
    else
      err = body();
    if (err != NoError) r.outcome.success = false;
    BMFailAfter(0);
    host_.ClearFaults();
    r.calls = host_.CallCount() - calls;
    r.allocations = BMAllocationCount() - allocations;
    r.leaked = BMLiveBlockCount() - live;
    r.leases = Int64(host_.LiveParamLeases()) - leases;
    r.state = State();
    return r;
  }

  void Check(SweepReport& report, const RunResult& r, const std::string& label) {
    ++report.runs;
    if (!r.outcome.success) ++report.failures;
    if (r.outcome.success && r.state != complete_) {
      report.faults.push_back(label + ": reported success, but the model is " +
                              (r.state == before_ ? "unchanged" : "not the command's complete result"));
    } else if (r.outcome.success && r.outcome.result != result_) {
      report.faults.push_back(label + ": reported success with another result" + Described(r.outcome.result) +
                              " instead of" + Described(result_));
    } else if (!r.outcome.success && r.state != before_) {
      report.faults.push_back(label + ": reported failure, but the model is " +
                              (r.state == complete_ ? "the complete result" : "half-changed"));
    }
    if (options_.leaks && r.leaked != 0)
      report.faults.push_back(label + ": " + std::to_string(r.leaked) + " memory blocks left alive");
    if (options_.leaks && r.leases != 0)
      report.faults.push_back(label + ": " + std::to_string(r.leases) + " parameter leases left alive");
  }

  SpHost::Host& host_;
  const SweepCommand& command_;
  const SweepOptions& options_;
  const std::string file_;
  std::string start_;  // the project's bytes when the sweep began
  HostAPI::FunctionTable traced_{};
  std::string before_, complete_, result_;
};

}  // namespace

SweepReport RunSweep(TestHost& test, const SweepCommand& command, const SweepOptions& options) {
  Sweeper sweeper(test, command, options);
  return sweeper.Run();
}

std::vector<int> TraceCalls(TestHost& test, const std::function<void()>& run) {
  std::vector<int> trace;
  ACAPI::ImportTable(TracingTable(test.Host().Table()));
  SetCallTrace(&trace);
  try {
    run();
  } catch (...) {
    SetCallTrace(nullptr);
    ACAPI::ImportTable(test.Host().Table());
    throw;
  }
  SetCallTrace(nullptr);
  ACAPI::ImportTable(test.Host().Table());
  return trace;
}

UInt64 NthCallOf(const std::vector<int>& trace, HostAPI::Slot slot, int k) {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == static_cast<int>(slot) && --k == 0) return i + 1;
  return 0;
}

namespace detail {
bool ExpectClean(const SweepReport& report, const SweepOptions& options) {
  if (report.calls == 0 && report.faults.empty()) {
    ADD_FAILURE() << "fault sweep: the command made no host call, so nothing was swept";
    return false;
  }
  if (options.shards > 1) {
    // Printed, so that the shards' counts can be added up against the whole's.
    std::printf("fault sweep shard %zu of %zu: %zu of %zu faulted runs\n", options.shard, options.shards, report.runs,
                report.points);
    if (report.faults.empty() && report.runs != (report.points + options.shards - 1 - options.shard) / options.shards)
      ADD_FAILURE() << "fault sweep: shard " << options.shard << " of " << options.shards << " made " << report.runs
                    << " of the " << report.points << " faulted runs, not its share";
  }
  if (report.faults.empty()) return true;
  std::ostringstream text;
  text << "fault sweep: " << report.faults.size() << " of " << report.runs << " faulted runs";
  if (options.shards > 1)
    text << " (shard " << options.shard << " of " << options.shards << ", of " << report.points << ")";
  text << " broke the rules (" << report.calls << " host calls, " << report.allocations << " allocations):";
  for (size_t i = 0; i < report.faults.size() && i < options.maxReported; ++i) text << "\n  " << report.faults[i];
  if (report.faults.size() > options.maxReported) text << "\n  ...";
  ADD_FAILURE() << text.str();
  return false;
}
}  // namespace detail

}  // namespace SpTest
