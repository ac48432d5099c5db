// Times the timber plank's look: a plank 4 m long with 20 machinings (end cuts, a
// tenon, housings, drillings, joints to the side, a balk narrowing, edge roundings,
// a sawing, a hidden balk joint) cut into its convex cells, and the cells' outer
// surface that becomes its one closed body (the target: under 2 ms a plank); and
// the saved demo house's planks whole (the target: under 0.5 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "SpHost/Host.hpp"

#include "ConvexCells.hpp"
#include "PlankCuts.hpp"
#include "PlankLookRows.hpp"

namespace {

void CutBody(benchmark::State& state) {
  const std::vector<double> rows = plankrows::BusyPlankRows();
  const SpHost::PlankFrameOf frame = plankrows::BusyPlankFrame();
  std::size_t cells = 0;
  for (auto _ : state) {
    const SpHost::PlankCutBody body = SpHost::CutPlankBody(frame, rows, API_Guid{});
    cells = body.cells.size();
    benchmark::DoNotOptimize(cells);
  }
  state.counters["cells"] = double(cells);
  if (!SpHost::PlankCutNotes().empty()) state.SkipWithError(SpHost::PlankCutNotes().front().c_str());
}

// The first n machinings of the plank (n the argument), to show how the cost grows.
void CutBodyAndSurface(benchmark::State& state) {
  std::vector<double> rows = plankrows::BusyPlankRows();
  rows.resize(std::min(rows.size(), std::size_t(state.range(0)) * 16));
  const SpHost::PlankFrameOf frame = plankrows::BusyPlankFrame();
  std::size_t faces = 0;
  for (auto _ : state) {
    const SpHost::PlankCutBody body = SpHost::CutPlankBody(frame, rows, API_Guid{});
    faces = SpHost::OuterSurface(body.cells).size();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = double(faces);
}

// The saved demo house (the project file named by SPARVIK_DEMO_PROJECT, as the
// demo writes it: sample.spproj): every timber plank's body built as the 3D model
// builds it, cut and closed, all planks in one go.
void DemoHouse(benchmark::State& state) {
  const char* path = std::getenv("SPARVIK_DEMO_PROJECT");
  if (path == nullptr) {
    state.SkipWithError("SPARVIK_DEMO_PROJECT names no project");
    return;
  }
  SpHost::Host host;
  std::string error;
  if (host.LoadProject(path, &error) != NoError) {
    state.SkipWithError(error.c_str());
    return;
  }
  const SpHost::Model& model = host.Db();
  std::size_t planks = 0, faces = 0, triangles = 0;
  for (auto _ : state) {
    planks = faces = triangles = 0;
    for (const SpHost::Element& e : model.Elements()) {
      SpHost::PlankCutBody body;
      if (e.deleted || !SpHost::TimberPlankBody(model, e, body)) continue;
      ++planks;
      for (const SpHost::ConvexCell::Face& f : SpHost::OuterSurface(body.cells)) {
        ++faces;
        triangles += f.points.size() - 2;
      }
    }
    benchmark::DoNotOptimize(faces);
  }
  state.counters["planks"] = double(planks);
  state.counters["faces"] = double(faces);
  state.counters["triangles"] = double(triangles);
}

BENCHMARK(CutBody)->Unit(benchmark::kMillisecond);
BENCHMARK(CutBodyAndSurface)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(DemoHouse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
