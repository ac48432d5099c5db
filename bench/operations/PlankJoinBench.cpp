// The pair loops of the join-to-side and join-ends runs on a floor, per plank,
// with the planks in contact taken from the broad phase and, for comparison,
// with the walk over every pair (second argument 0). The executors are not
// installed: what is timed is finding where planks meet.
//
// The floor: bays of ten 45 × 195 joists, 4.8 m long and 0.6 m apart, resting 0.04
// deep in two 90 × 270 beams 6 m long; 4, 8, 17, 33 and 67 bays give about 50, 100,
// 200, 400 and 800 planks (the walk over every pair up to 400). The joists are the targets of the adjust run, the beams its
// operators; the join-ends run takes every plank.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Operations/PlankJoin.hpp"
#include "TimberFloor.hpp"

namespace {

struct Floor : benchhost::TimberFloor {
  using TimberFloor::TimberFloor;
  ~Floor() {
    JoinExecutors() = CFrameJoinExecutors();
    SetPairBroadPhase(true);
  }
  std::size_t Planks() const { return joists.size() + beams.size(); }
  void Fill(CFramePlankList& list) const {
    for (const API_Guid& g : joists) list.Add(*GetPlankX(g, true), 5);
    for (const API_Guid& g : beams) list.Add(*GetPlankX(g, true), 6);
  }
};

void Report(benchmark::State& state, const Floor& floor, double seconds, std::size_t found) {
  const double planks = double(floor.Planks()) * double(state.iterations());
  state.counters["planks"] = double(floor.Planks());
  state.counters["us_per_plank"] = 1e6 * seconds / planks;
  state.counters["found"] = double(found);
}

void BM_AdjustPlanksToOperators(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  SetPairBroadPhase(state.range(1) != 0);
  std::size_t found = 0;
  JoinExecutors().adjustTargetToCandidates = [&](CFrameCandidateMap& map, const CFramePlankBody&, UInt32,
                                                 CFrameAdjustSettings&, CFramePlankList&) { found += map.Size(); };
  double seconds = 0;
  for (auto _ : state) {
    found = 0;
    CFrameOpEnv env;
    CFramePlankList list;
    floor.Fill(list);
    const auto start = std::chrono::steady_clock::now();
    CFrameAdjustSettings settings(true);
    settings.joint.type = 1;
    AdjustPlanksToOperators(list, settings);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (found != 2 * floor.joists.size()) state.SkipWithError("not every joist meets both beams");
  }
  Report(state, floor, seconds, found);
}
BENCHMARK(BM_AdjustPlanksToOperators)
    ->ArgsProduct({{4, 8, 17, 33}, {1, 0}})
    ->Args({67, 1})
    ->Unit(benchmark::kMillisecond);

void BM_JoinPlankEnds(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  SetPairBroadPhase(state.range(1) != 0);
  std::size_t found = 0;
  JoinExecutors().joinEndsAtPoints = [&](CFrameJointPointMap& map, const CFramePlankBody&,
                                         const CFrameJoinEndsSettings&, CFramePlankList&) {
    found += map.Points().size();
    return 0;
  };
  double seconds = 0;
  for (auto _ : state) {
    found = 0;
    CFrameOpEnv env;
    CFramePlankList list;
    floor.Fill(list);
    const auto start = std::chrono::steady_clock::now();
    CFrameJoinEndsSettings settings;
    settings.maxExtension = 50;
    JoinPlankEnds(list, settings);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, floor, seconds, found);
}
BENCHMARK(BM_JoinPlankEnds)->ArgsProduct({{4, 8, 17, 33}, {1, 0}})->Args({67, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
