// The project's element relation map by element (BuildElemRelationMap): every
// element layer object listed, its relation record read and grouped, on a plan of
// three-layer walls side by side, about 250, 500 and 1,000 layers. Each round runs
// in a fresh command environment and changes nothing; only the build is timed
// (ms_per_map: processor time, the stand-in host's time inside its calls). Each
// size runs one untimed round and then the same number of timed rounds, so the
// figures do not depend on how long the run took. Printed: us_per_layer and ratio_to_first
// (the per-layer cost against the one at the smallest size: linear growth keeps it
// near 1); us_per_layer_best and best_ratio_to_first, the same of the fastest
// round, stay nearer a quiet machine's figures when the machine is loaded. Every
// size runs on the processor the first one started on.
// Target: 1,000 layers under 20 ms, ratio within 1.3.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerChanges.hpp"

namespace {

struct Scene {
  SpTest::TestHost test;
  std::size_t layers = 0;

  explicit Scene(int elements) {
    elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
    for (int e = 0; e < elements; ++e) MakeElement(double(e) * 5.0);
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }

  void MakeElement(double x0) {
    elembench::Run([&] {
      CFrameElemParent element;
      CFrameElemTypeDef def;
      ElemTypes().GetElemType("W3", &def, true);
      const Vec3D x{1, 0, 0}, normal{0, 1, 0};
      double offset = 0;
      for (const auto& definition : def.layers) {
        auto layer = std::make_unique<CFrameElem>(&element);
        CFrameElemSettings settings;
        CopyToField(settings.typeId, sizeof settings.typeId, definition.refId);
        CopyToField(settings.compositeId, sizeof settings.compositeId, "W3");
        layer->New(GetOpEnvX().Context(), definition.refId, settings);
        layer->layerDef = definition;
        layer->ModelGeoForEdit().SetRect(Vec3D{x0, 0, 0} + normal * offset, x, normal, 4, 2.7);
        offset += std::atof(definition.GetAttr("thickness", false));
        element.layers.push_back(std::move(layer));
      }
      element.Save();
      layers += element.layers.size();
    });
  }
};

// Microseconds per layer by layers: of the mean round and of the fastest one.
std::map<int, double>& PerLayer() {
  static std::map<int, double> figures;
  return figures;
}
std::map<int, double>& BestPerLayer() {
  static std::map<int, double> figures;
  return figures;
}

// Timed rounds at every size, after one untimed round.
constexpr int kRounds = 30;

// One build of the map in a fresh environment: its processor time in seconds.
double Round(std::size_t& groups) {
  CFrameOpEnv env;
  CFrameElemGroupMap map;
  const double start = elembench::CpuSeconds();
  BuildElemRelationMap(map);
  const double seconds = elembench::CpuSeconds() - start;
  groups = map.size();
  return seconds;
}

void BM_BuildElemRelationMap(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  double seconds = 0, fastest = HUGE_VAL;
  std::size_t groups = 0;
  elembench::StayOnThisProcessor();
  Round(groups);
  for (auto _ : state) {
    const double round = Round(groups);
    state.SetIterationTime(round);
    seconds += round;
    fastest = std::fmin(fastest, round);
  }
  if (groups != std::size_t(state.range(0))) throw std::runtime_error("the map misses elements");
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perLayer = 1e6 * perRound / static_cast<double>(scene.layers);
  PerLayer()[int(scene.layers)] = perLayer;
  state.counters["layers"] = double(scene.layers);
  state.counters["ms_per_map"] = 1e3 * perRound;
  state.counters["us_per_layer"] = perLayer;
  state.counters["ratio_to_first"] = perLayer / PerLayer().begin()->second;
  const double best = 1e6 * fastest / static_cast<double>(scene.layers);
  BestPerLayer()[int(scene.layers)] = best;
  state.counters["us_per_layer_best"] = best;
  state.counters["best_ratio_to_first"] = best / BestPerLayer().begin()->second;
}
BENCHMARK(BM_BuildElemRelationMap)
    ->Arg(84)
    ->Arg(167)
    ->Arg(334)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
