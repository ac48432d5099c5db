// Grooving a floor, per groove made, the stand-in host's time inside its
// function-table calls taken out (us_per_groove; with_host_us beside it).
//
// The floor of TimberFloor.hpp: every joist makes a groove in each of its two
// beams. Timed:
//   - the groove run (kind 2, the joists operators, the beams targets, recorded
//     as groove operations), its environment opened and closed, undone untimed
//     after each round;
//   - re-applying every groove operation of the grooved floor in one environment.
// Target: each under 1 ms per groove, flat from 50 to 400 planks. Besides the time
// the benchmark prints the host's polygon booleans per groove (PolyBoolCount.hpp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Operations/Grooves.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "PolyBoolCount.hpp"
#include "TimberFloor.hpp"

namespace {

struct Floor : benchhost::TimberFloor {
  explicit Floor(int bays) : TimberFloor(bays) {
    ResetOpAppliers();
    InstallGrooveApplier();
    std::memset(record, 0, sizeof record);
    record[grorec::kAutoUpdate] = 1;
  }
  int Grooves() const { return int(2 * joists.size()); }

  // The groove run over the whole floor; the grooves made, -1 when the close failed.
  int Groove() {
    CFrameOpEnv env;
    CFramePlankList list;
    for (const API_Guid& g : joists) list.Add(*GetPlankX(g, true), kGroEntryOperator);
    for (const API_Guid& g : beams) list.Add(*GetPlankX(g, true), kGroEntryTarget);
    CFrameGrooveJob job;
    job.record = record;
    CFrameGrooveParams params;
    params.job = &job;
    GroovePlanksByOperators(list, params, {}, {});
    return env.Close() ? params.pieces : -1;
  }

  unsigned char record[grorec::kSize];
};

void Report(benchmark::State& state, const Floor& floor, double seconds, double host) {
  const double grooves = double(floor.Grooves()) * double(state.iterations());
  state.counters["planks"] = floor.planks;
  state.counters["us_per_groove"] = 1e6 * (seconds - host) / grooves;
  state.counters["with_host_us"] = 1e6 * seconds / grooves;
  state.counters["booleans_per_groove"] = double(polycount::gBooleans) / grooves;
  state.counters["target_us"] = 1000;
}

void BM_GrooveFloor(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  double seconds = 0, host = 0;
  polycount::gBooleans = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor.test.Host().ResetHostTime();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int made = floor.Groove();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host += 1e-9 * double(floor.test.Host().HostTimeNs());
    state.PauseTiming();
    if (made != floor.Grooves()) {
      state.counters["made"] = made;
      state.SkipWithError("not every groove was made");
      break;
    }
    floor.test.Host().Undo();
    state.ResumeTiming();
  }
  Report(state, floor, seconds, host);
}
BENCHMARK(BM_GrooveFloor)->Arg(4)->Arg(8)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

void BM_ReapplyEveryGrooveOp(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  if (floor.Groove() != floor.Grooves()) {
    state.SkipWithError("not every groove was made");
    return;
  }
  double seconds = 0, host = 0;
  polycount::gBooleans = 0;
  for (auto _ : state) {
    floor.test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    if (!benchhost::ReapplyEveryOperation(floor.joists)) state.SkipWithError("a save failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host += 1e-9 * double(floor.test.Host().HostTimeNs());
  }
  Report(state, floor, seconds, host);
}
BENCHMARK(BM_ReapplyEveryGrooveOp)->Arg(4)->Arg(8)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
