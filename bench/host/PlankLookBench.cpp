// Times the timber plank's look: a plank 4 m long with 20 machinings (end cuts, a
// tenon, housings, drillings, joints to the side, a balk narrowing, edge roundings,
// a sawing, a hidden balk joint) cut into its convex cells, and the cells' outer
// surface that becomes its one closed body. The target: under 2 ms a plank.
#include <benchmark/benchmark.h>

#include <vector>

#include "ConvexCells.hpp"
#include "PlankCuts.hpp"

namespace {

std::vector<double> Rows() {
  const std::vector<std::vector<double>> rows = {
      {101, 60, 90, 0, 0, 0},
      {212, 90, 90, 0.05, 0, 0, 3, 1, 0, 0.05, 0.05, 0.145},
      {301, 0.5, 0, 0.5, 0.145, 0.02, 0.045, 0, 2},
      {301, 1.2, 0, 1.2, 0.145, 0.02, 0.045, 0, 2},
      {301, 1.9, 0, 1.9, 0.145, 0.02, 0.045, 0, 4},
      {301, 2.6, 0, 2.6, 0.145, 0.02, 0.045, 0, 4},
      {302, 0.3, 0.0225, 0.016, 0, 1},
      {302, 0.8, 0.0225, 0.016, 0, 1},
      {302, 1.5, 0.0225, 0.016, 0, 1},
      {302, 2.2, 0.0225, 0.016, 0, 1},
      {302, 2.9, 0.0225, 0.016, 0, 1},
      {302, 3.4, 0.0225, 0.016, 0, 1},
      {400, 1.0, 0.02, 0.03, 0.045, 0.05, 0, 0, 0, 1, 0, 0, 1},
      {400, 3.0, 0.02, 0.03, 0.045, 0.05, 0, 0, 0, 1, 0, 0, 1},
      {401, 3.2, 0.2, 0.01, 0.01, 0.005},
      {902, 1, 1, 0.1, 3.8, 0.005},
      {902, 3, 2, 0.1, 3.8, 0.005, 0.008},
      {305, 2, 3.5, 0.3, 0.005, 0, 0, 0},
      {303, 0.2, 0.01, 0.2, 0.03, 0, 0, 0, 1},
      {111, 0.03, 0.1, 0.005, 0.06, 0.008, 0.09, 0.04, 0.01, 0.03, 2, 3},
  };
  std::vector<double> all;
  for (std::vector<double> r : rows) {
    r.resize(16, 0.0);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

SpHost::PlankFrameOf Frame() {
  SpHost::PlankFrameOf f;
  f.start = {1, 2, 0.5};
  f.x = {1, 0, 0};
  f.y = {0, 1, 0};
  f.z = {0, 0, 1};
  f.length = 4;
  f.width = 0.045;
  f.height = 0.145;
  return f;
}

void CutBody(benchmark::State& state) {
  const std::vector<double> rows = Rows();
  const SpHost::PlankFrameOf frame = Frame();
  std::size_t cells = 0;
  for (auto _ : state) {
    const SpHost::PlankCutBody body = SpHost::CutPlankBody(frame, rows, API_Guid{});
    cells = body.cells.size();
    benchmark::DoNotOptimize(cells);
  }
  state.counters["cells"] = double(cells);
  if (!SpHost::PlankCutNotes().empty()) state.SkipWithError(SpHost::PlankCutNotes().front().c_str());
}

void CutBodyAndSurface(benchmark::State& state) {
  const std::vector<double> rows = Rows();
  const SpHost::PlankFrameOf frame = Frame();
  std::size_t faces = 0;
  for (auto _ : state) {
    const SpHost::PlankCutBody body = SpHost::CutPlankBody(frame, rows, API_Guid{});
    faces = SpHost::OuterSurface(body.cells).size();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = double(faces);
}

BENCHMARK(CutBody)->Unit(benchmark::kMillisecond);
BENCHMARK(CutBodyAndSurface)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
