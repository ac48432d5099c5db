// The operation rules on a floor, per target/operator pair, the stand-in host's
// time inside its function-table calls taken out (us_per_pair; ms_per_run and
// with_host_ms beside it).
//
// The floor of TimberFloor.hpp offered to the rules as "joist" and "beam": a
// "jointo" rule with the preset "Tenon 45x50 post"'s attributes and "endtoline"
// asks for the joists' ends on the beams, a "groove" rule grooves the beams by
// the joists. Each joist touches two beams, so each rule meets two pairs per
// joist: 12 bays give 480 pairs, 24 and 48 bays twice and four times that. The
// joists rest on the beams with their ends flush with the beams' outer faces, so
// the "jointo" rule walks its pairs and finds no end to tenon (the counters show
// the beams' tenon and groove operations); the grooves are the work. The run is
// timed with its environment opened and closed, on a floor made untimed for
// each round. Target: under 100 ms for 500 pairs, growing linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Operations/OpXml.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/Tenons.hpp"
#include "SpXml/XMLItem.hpp"
#include "TimberFloor.hpp"

namespace {

constexpr const char* kFloorRules =
    "<operations>"
    "<jointo target=\"joist\" operator=\"beam\">"
    "<preset type=\"mortise\" len=\"0.05\" bordertop=\"0.02\" borderbot=\"0.02\" borderside=\"0.02\" "
    "roundingr=\"0.0225\" tenonusewidth=\"1\" bottomwidth=\"0.045\" conntype=\"endtoline\"/>"
    "</jointo>"
    "<groove target=\"beam\" operator=\"joist\"><balkborder bordertop=\"0.01\" borderbot=\"0.01\"/></groove>"
    "</operations>";

struct Floor : benchhost::TimberFloor {
  explicit Floor(int bays) : TimberFloor(bays), rules(XMLItem::Parse(kFloorRules)) {
    ResetOpAppliers();
    InstallGrooveApplier();
    InstallTenonApplier();
    JoinExecutors() = CFrameJoinExecutors();
    InstallJoinExecutors();
  }
  ~Floor() {
    JoinExecutors() = CFrameJoinExecutors();
    ResetOpAppliers();
  }
  // Two rules, two beams touched by each joist.
  int Pairs() const { return int(4 * joists.size()); }

  // The rules over the whole floor; the operations the planks hold afterwards,
  // -1 when the close failed.
  int Run() {
    CFrameOpEnv env;
    CFrameOpXmlList list;
    for (const API_Guid& g : joists) list.Add(Open(g), "joist");
    for (const API_Guid& g : beams) list.Add(Open(g), "beam");
    list.RunXmlOps(rules);
    tenons = grooves = 0;
    for (const API_Guid& g : beams) {
      const CFrameOpContainer& ops = Open(g).GetOps();
      for (std::size_t i = 0; i < ops.Count(); ++i) {
        tenons += ops.At(i).type == kOpTenon ? 1 : 0;
        grooves += ops.At(i).type == kOpGroove ? 1 : 0;
      }
    }
    return env.Close() ? tenons + grooves : -1;
  }

  // The machinings of every plank after a run, summed parameter by parameter
  // (weighted by place): equal sums before and after a change to the code show
  // that the rules made the same machinings.
  double MachiningSum(int& count) {
    CFrameOpEnv env;
    double sum = 0;
    count = 0;
    for (const std::vector<API_Guid>* planks : {&joists, &beams}) {
      for (const API_Guid& g : *planks) {
        CFrameMcList& list = Open(g).GetMcList();
        for (std::size_t i = 0; i < list.Count(); ++i) {
          ++count;
          for (int k = 0; k < 16; ++k) sum += (k + 1) * list.At(i).par[k];
        }
      }
    }
    env.Close();
    return sum;
  }

  static IFramePlankHandler& Open(const API_Guid& guid) {
    IFramePlankHandler* plank = GetPlankX(guid, true);
    if (plank == nullptr) throw std::runtime_error("a plank of the floor cannot be read");
    return *plank;
  }

  XMLItem rules;
  int tenons = 0, grooves = 0;  // the beams' operations after the run
};

void BM_FloorRules(benchmark::State& state) {
  const int bays = int(state.range(0));
  double seconds = 0, host = 0;
  int ops = 0, pairs = 0, planks = 0, tenons = 0, grooves = 0, mcs = 0;
  double mcSum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh floor each round: the rules split and cut the joists.
    auto floor = std::make_unique<Floor>(bays);
    pairs = floor->Pairs();
    planks = floor->planks;
    floor->test.Host().ResetHostTime();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    try {
      ops = floor->Run();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host += 1e-9 * double(floor->test.Host().HostTimeNs());
    state.PauseTiming();
    tenons = floor->tenons;
    grooves = floor->grooves;
    mcSum = floor->MachiningSum(mcs);
    floor.reset();
    if (ops < 0) {
      state.SkipWithError("the rules' changes were not saved");
      break;
    }
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["planks"] = planks;
  state.counters["pairs"] = pairs;
  state.counters["tenons"] = tenons;
  state.counters["grooves"] = grooves;
  state.counters["machinings"] = mcs;
  state.counters["machining_sum"] = mcSum;
  state.counters["ms_per_run"] = 1e3 * (seconds - host) / runs;
  state.counters["with_host_ms"] = 1e3 * seconds / runs;
  state.counters["us_per_pair"] = 1e6 * (seconds - host) / (runs * pairs);
  state.counters["target_ms_500_pairs"] = 100;
}
BENCHMARK(BM_FloorRules)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
