// Cut and join on a floor, per plank, the stand-in host's time inside its
// function-table calls taken out (us_per_plank; with_host_us beside it).
//
// The floor of TimberFloor.hpp. Timed:
//   - the cut-and-join command across every joist at mid-span (a scarf with
//     drillings and automatic update, the environment opened and closed), undone
//     untimed after each round;
//   - re-applying every cut pair of the cut floor in one environment.
// Target: each under 1 ms per plank, flat from 50 to 400 planks. The polygon
// booleans' own cost is printed by bench_operations_body.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "TimberFloor.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/TestHost.hpp"

namespace {

constexpr double kJoistLength = benchhost::TimberFloor::kJoistLength;
constexpr double kBeamLength = benchhost::TimberFloor::kBeamLength;

// The floor with the cut appliers in place.
struct Floor : benchhost::TimberFloor {
  explicit Floor(int bays) : TimberFloor(bays) {
    ResetOpAppliers();
    InstallCutApplier();
  }

  // Every joist cut at mid-span with a scarf; the count of planks cut.
  int CutAtMidSpan() {
    CFrameOpEnv env;
    CFramePlankList list;
    for (const API_Guid& g : joists) list.Add(*GetPlankX(g, true), 0);
    CFrameCutJoinData data;
    data.settings.mode = kCutModeScarf;
    data.settings.pickMode = 2;
    data.settings.jointLength = 0.6;
    data.settings.drillDiameter = 0.016;
    data.settings.drillCount = 2;
    data.settings.side = 2;
    data.settings.autoUpdate = 1;
    data.point1 = {kJoistLength / 2, -1, 0};
    data.point2 = {kJoistLength / 2, joists.size() / 10.0 * kBeamLength + 1, 0};
    const int cut = CutAndJoinPlanks(list, data, true);
    return env.Close() ? cut : -1;
  }
};

void Report(benchmark::State& state, const Floor& floor, double seconds, double host) {
  const double planks = double(floor.planks) * double(state.iterations());
  state.counters["planks"] = floor.planks;
  state.counters["us_per_plank"] = 1e6 * (seconds - host) / planks;
  state.counters["with_host_us"] = 1e6 * seconds / planks;
  state.counters["target_us"] = 1000;
}

void BM_CutAndJoinAtMidSpan(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  double seconds = 0, host = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor.test.Host().ResetHostTime();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int cut = floor.CutAtMidSpan();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host += 1e-9 * double(floor.test.Host().HostTimeNs());
    state.PauseTiming();
    if (cut != int(floor.joists.size())) state.SkipWithError("not every joist was cut");
    floor.test.Host().Undo();
    state.ResumeTiming();
  }
  Report(state, floor, seconds, host);
}
BENCHMARK(BM_CutAndJoinAtMidSpan)->Arg(4)->Arg(8)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

void BM_ReapplyEveryCutPair(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  if (floor.CutAtMidSpan() != int(floor.joists.size())) {
    state.SkipWithError("not every joist was cut");
    return;
  }
  std::vector<API_Guid> all;
  for (const SpHost::Element& e : floor.test.Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object) all.push_back(e.rec.header().guid);
  double seconds = 0, host = 0;
  for (auto _ : state) {
    floor.test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    if (!benchhost::ReapplyEveryOperation(all)) state.SkipWithError("a save failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host += 1e-9 * double(floor.test.Host().HostTimeNs());
  }
  Report(state, floor, seconds, host);
}
BENCHMARK(BM_ReapplyEveryCutPair)->Arg(4)->Arg(8)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
