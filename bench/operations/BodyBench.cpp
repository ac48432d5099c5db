// The body of every plank of a floor and its outline seen from above, per plank.
//
// The floor: bays of ten 45 × 195 joists 4.8 m long, 0.6 m apart, resting 0.04
// deep in two 90 × 270 beams 6 m long; 4, 8, 17 and 33 bays give about 50, 100,
// 200 and 400 planks. Each plank is built on its own (nothing here compares
// planks pairwise), so the time per plank stays flat with the floor's size.
// Target: under 1 ms per plank.
//
// Two sources: the plank's machinings as the build answers them today (no end
// cuts), and one that gives every joist a slanted cut at each end, the path of a
// cut plank (faces clipped, cut sections merged). Besides the time the benchmark
// prints the host's polygon booleans (union, intersection, difference) and
// regularisations per plank: the polygon library's calls to them are wrapped at
// link time (see CMakeLists.txt) and counted (PolyBoolCount.hpp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "FramePlank.hpp"
#include "Plank/BodySource.hpp"
#include "Plank/PlankBody.hpp"
#include "PolyBoolCount.hpp"

using polycount::gBooleans;
using polycount::gRegularisations;

namespace {

constexpr double kJoistW = 0.045, kJoistH = 0.195, kJoistL = 4.8, kJoistStep = 0.6;
constexpr double kBeamW = 0.09, kBeamH = 0.27, kBeamL = 6.0, kSeat = 0.04;
constexpr int kJoistsPerBay = 10;
constexpr double kBayStep = 5.0;
constexpr double kPi = 3.14159265358979323846;

using optest::FramePlank;

std::vector<std::unique_ptr<FramePlank>> Floor(int bays) {
  std::vector<std::unique_ptr<FramePlank>> planks;
  planks.reserve(size_t(bays) * (kJoistsPerBay + 2));
  for (int b = 0; b < bays; ++b) {
    const double x0 = b * kBayStep;
    for (const double x : {x0 + kBeamW / 2, x0 + kJoistL - kBeamW / 2})
      planks.push_back(std::make_unique<FramePlank>(
          CFramePlankFrame::FromPlacement(x, 0, 0, kBeamL, 0, 0, kPi / 2, 0, 0, kBeamW, kBeamH)));
    for (int j = 0; j < kJoistsPerBay; ++j)
      planks.push_back(std::make_unique<FramePlank>(CFramePlankFrame::FromPlacement(
          x0, 0.3 + j * kJoistStep, kBeamH - kSeat, kJoistL, 0, 0, 0, 0, 0, kJoistW, kJoistH)));
  }
  return planks;
}

// Every plank cut at both ends by a plane 10° off square, 0.02 inside the end.
class SlantedEnds final : public IFrameBodySource {
 public:
  void GetEndCuts(const CFramePlankBody& body, std::vector<CFrameEndCut>& cuts) override {
    const CFramePlankFrame& f = body.frame;
    const double a = 10 * kPi / 180;
    const FrameVec n = f.X * std::cos(a) + f.Y * std::sin(a);
    PlaneEq end, begin;
    const FrameVec pe = f.E - f.X * 0.02, pb = f.S + f.X * 0.02;
    end = PlaneEq{n.x, n.y, n.z, -n.Dot(pe)};
    begin = PlaneEq{-n.x, -n.y, -n.z, n.Dot(pb)};
    cuts.push_back({begin, -1});
    cuts.push_back({end, 1});
  }
  void GetGrooveVolumes(const CFramePlankBody&, std::vector<CFramePlankFrame>&) override {}
  bool GetBoardOutline(IFramePlankHandler&, CklgeoPoly&) override { return false; }
  bool GetProjectionSystem(IFramePlankHandler&, CFrameAxisSystem&) override { return false; }
};

void Run(benchmark::State& state, bool slanted) {
  const std::vector<std::unique_ptr<FramePlank>> planks = Floor(int(state.range(0)));
  SlantedEnds slantedSource;
  IFrameBodySource& source = slanted ? static_cast<IFrameBodySource&>(slantedSource) : GetBodySource();
  CFrameBodySourceScope scope(source);
  gBooleans = gRegularisations = 0;
  long outlines = 0;
  for (auto _ : state) {
    for (const auto& plank : planks) {
      const CFramePlankBody body(plank.get());
      CklgeoPoly outline;
      outlines += body.GetFaceOutline(body.faces[0], outline, true) ? 1 : 0;
      benchmark::DoNotOptimize(outline.vertices.data());
    }
  }
  const double n = double(planks.size()) * double(state.iterations());
  if (outlines != long(n)) state.SkipWithError("an outline failed");
  state.counters["planks"] = double(planks.size());
  // Seconds per plank, printed with its prefix (u for microseconds).
  state.counters["time_per_plank"] = benchmark::Counter(
      double(planks.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["booleans_per_plank"] = double(gBooleans) / n;
  state.counters["regularisations_per_plank"] = double(gRegularisations) / n;
  state.counters["target_per_plank"] = 1e-3;
}

void BM_BodyAndPlanOutline(benchmark::State& state) { Run(state, false); }
void BM_BodyAndPlanOutlineSlantedEnds(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_BodyAndPlanOutline)->Arg(4)->Arg(8)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyAndPlanOutlineSlantedEnds)->Arg(4)->Arg(8)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
