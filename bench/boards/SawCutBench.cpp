// Collecting saw cuts: duplicates dropped, each cut given to its group and numbered
// by its edge, the lines handed out in the layer's plane — the collector's work on
// cuts already read (reading the objects is the host's part). Sheets of 2.4 × 1.2
// in rows, 4 cuts each along their edges plus one duplicate in five; n cuts.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Boards/Install.hpp"
#include "Boards/SawCutCollector.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/OpEnv.hpp"

namespace {

struct Scene {
  SpTest::TestHost test;
  Scene() {
    benchhost::StartWithTimberPart(test, 0.145, "<sparvik/>");
    InstallBoards(Settings().Services());
  }
};

CFrameSawLine Cut(double x1, double y1, double x2, double y2) {
  CFrameSawLine l;
  l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
  return l;
}

// A collector with the sheets' groups (one per sheet, as apart drawings) and their cuts.
std::unique_ptr<CFrameSawCutCollector> Make(const API_Guid& layer, int cuts) {
  auto collector = std::make_unique<CFrameSawCutCollector>();
  const int sheets = (cuts + 4) / 5;
  for (int s = 0; s < sheets; ++s) {
    const double x = 3.0 * (s % 20), y = 2.0 * (s / 20);
    CFrameSawGroup& group = collector->AddGroup(layer, s);
    PlaneEq eq;
    eq.b = -1;
    group.plane.SetRect(eq, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1);
    CklgeoPoly sheet;
    sheet.SetRect(x, y, x + 2.4, y + 1.2);
    group.outlines.push_back(sheet);
    collector->AddSawCut(Cut(x, y, x + 2.4, y));
    collector->AddSawCut(Cut(x + 2.4, y, x + 2.4, y + 1.2));
    collector->AddSawCut(Cut(x + 2.4, y + 1.2, x, y + 1.2));
    collector->AddSawCut(Cut(x, y + 1.2, x, y));
    collector->AddSawCut(Cut(x + 0.4, y, x + 2.0, y));  // a duplicate of the bottom cut
  }
  return collector;
}

void BM_CollectSawCuts(benchmark::State& state) {
  Scene scene;
  const API_Guid layer = GS::Guid::Generate();
  CPlanePoly face;
  PlaneEq eq;
  eq.b = -1;
  face.SetRect(eq, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1);
  CFrameOpEnv env(false);
  std::vector<CFrameSawLine> out;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CFrameSawCutCollector> collector = Make(layer, int(state.range(0)));
    state.ResumeTiming();
    collector->GetSawLines(env.Context(), layer, face, out, false, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollectSawCuts)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
