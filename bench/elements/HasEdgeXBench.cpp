// sp_hasedgex over a layer's published edges: a 12 m wall layer, 2.7 m high, with
// 14 windows as holes (60 edges), then the same at 2× and 4× (the wall and its
// windows repeated along x). One pass asks every edge once, sweeping to its right.
// Only the calls are timed. Printed: us_per_call, ns_per_call_per_edge (a call's
// cost per published edge) and ratio_to_1x (that figure against the one at 1×: a
// call linear in the edges keeps it near 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "DG/DialogResource.hpp"
#include "ElemBenchHost.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"
#include "SpSystem/Resources.hpp"

namespace {

// The one layer type the scene needs: the layer built below takes its type id L-CORE from here.
constexpr const char* kCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

constexpr double kWallLength = 12, kWallHeight = 2.7;
constexpr int kWindows = 14;

using elembench::Run;

// Builds and saves the wall layer in one Run. The benchmark opens it again in a second Run, so the
// GUID kept in layer is all that links the two.
struct Scene {
  SpTest::TestHost test;
  API_Guid layer{};

  explicit Scene(int times) {
    elembench::StartElementHost(test, kCatalogue);
    // The element host carries the script options dialog.
    if (!DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()).empty())
      throw std::runtime_error("the dialog resources do not load");
    Run([&] {
      CFrameElemParent element;
      auto l = std::make_unique<CFrameElem>(&element);
      CFrameElemSettings settings;
      CopyToField(settings.typeId, sizeof settings.typeId, "L-CORE");
      l->New(GetOpEnvX().Context(), "L-CORE", settings);
      const double length = kWallLength * times;
      CFrameElemGeo& geo = l->ModelGeoForEdit();
      geo.SetRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, length, kWallHeight);
      CklgeoPoly wall;
      wall.AddPoint(0, 0);
      wall.AddPoint(length, 0);
      wall.AddPoint(length, kWallHeight);
      wall.AddPoint(0, kWallHeight);
      wall.CloseContour();
      // The pitch does not depend on times, so a longer wall has more windows at the same density.
      // It is 12 / 14, about 0.857 m: the first window spans 0.2 to 0.6 and the 14th about 11.34
      // to 11.74, still inside the 12 m wall.
      const double pitch = kWallLength / kWindows;
      for (int w = 0; w < kWindows * times; ++w) {
        const double x1 = w * pitch + 0.2, x2 = x1 + 0.4;
        // The hole's points run clockwise, against the counter-clockwise outer contour, so the
        // right-hand side of an edge faces away from the wall's material in both.
        wall.AddPoint(x1, 0.9);
        wall.AddPoint(x1, 2.1);
        wall.AddPoint(x2, 2.1);
        wall.AddPoint(x2, 0.9);
        wall.CloseContour();
      }
      if (!wall.Finish()) throw std::runtime_error("the wall's outline does not finish");
      geo.outline.assign(1, wall);
      element.layers.push_back(std::move(l));
      element.Save();
      // The layer now belongs to element and l is empty after the move, so the GUID is read
      // through element.
      layer = element.layers[0]->GetGuid();
    });
  }
  // These resets run before the member test is destroyed. They clear state kept outside the scene,
  // which the next size would otherwise start with.
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }
};

std::map<int, double>& PerEdge() {
  static std::map<int, double> figures;
  return figures;
}

void BM_HasEdgeX(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  Scene scene(times);
  double seconds = 0;
  std::size_t edges = 0, hits = 0;
  Run([&] {
    CFrameElemParent element;
    if (!element.Open(GetOpEnvX().Context(), scene.layer, true, nullptr, kElemOpenPlanks)) throw std::runtime_error("no element");
    CFrameElemLua host(GetOpEnvX().Context(), element.layers[0].get());
    lua_State* L = host.State();
    edges = host.EdgeCount();
    // Four outline edges plus four per window: 60, 116 and 228 at 1×, 2× and 4×. A lost window
    // would make the figures look better than they are.
    if (edges != std::size_t(4 + 4 * kWindows * times)) throw std::runtime_error("the edges are not all published");
    std::vector<double> dx(edges), dy(edges);
    // Edge numbers start at 1, the vectors at 0. The directions are worked out here to stay
    // outside the timing. Each is the edge turned a quarter to its right at full length: (0, 0) to
    // (12, 0) gives (0, -12).
    for (std::size_t n = 1; n <= edges; ++n) {
      const SEdge* e = host.EdgeAt(n);
      dx[n - 1] = e->y2 - e->y1;
      dy[n - 1] = e->x1 - e->x2;
    }
    for (auto _ : state) {
      hits = 0;
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t n = 1; n <= edges; ++n) hits += host.HasEdgeX(L, double(n), dx[n - 1], dy[n - 1]) ? 1 : 0;
      const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(round);
      seconds += round;
    }
  });
  benchmark::DoNotOptimize(hits);
  // One iteration is a whole pass, hence the second division by edges. A 120 µs pass over 60 edges
  // gives 2 µs per call and about 33 ns per call per edge.
  const double perCall = 1e6 * seconds / static_cast<double>(state.iterations()) / static_cast<double>(edges);
  const double perEdge = 1e3 * perCall / static_cast<double>(edges);
  PerEdge()[times] = perEdge;
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["us_per_call"] = perCall;
  state.counters["ns_per_call_per_edge"] = perEdge;
  // The 1× row is registered first, so its figure is there for the later rows. If it was filtered
  // out, the ratio is reported as 1.0.
  state.counters["ratio_to_1x"] = PerEdge().count(1) != 0 ? perEdge / PerEdge()[1] : 1.0;
}
BENCHMARK(BM_HasEdgeX)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
