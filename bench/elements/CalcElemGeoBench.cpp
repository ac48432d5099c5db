// Recomputing the outline of an unchanged three-layer element from its source
// wall (CFrameElem::CalcElemGeo), the stand-in host's time inside its
// function-table calls taken out.
//
// The wall is 12 m long and 2.7 m high with 8 windows (the openings at 1×), 16 or
// 32 (2× and 4×, the wall 24 m and 48 m long so the openings keep their spacing);
// the element "W3" is made from it and saved once. Each round opens the element in
// a fresh command and recomputes every layer; only the recomputation is timed.
// Printed: us_per_layer, us_per_opening (per layer and opening) and ratio_to_1x
// (the per-opening cost against the one at 1×: linear growth keeps it near 1).
// Targets: us_per_layer under 3000 at 1×; ratio_to_1x within 1.3 at 2× and 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr int kLayers = 3;
constexpr int kBaseOpenings = 8;

using elembench::Run;

struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> layers;

  explicit Scene(int openings) {
    elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
    const Int32 windowPart = test.AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(),
                                                                  1.2, 1.2, SpHost::OpeningOversizeParams()));
    const double length = 12.0 * openings / kBaseOpenings;
    SpHost::Element wall = SpHost::MakeWall({0, 0}, {length, 0}, 0.2, 2.7, 0);
    const API_Guid wallGuid = test.Create(wall);
    for (int i = 0; i < openings; ++i)
      test.Create(SpHost::MakeOpening(HostElemType::Window, wallGuid, windowPart, 0.75 + 1.5 * i, 0.9, 1.2, 0.9));
    Run([&] {
      CFrameElemParent element;
      CFrameElemTypeDef def;
      ElemTypes().GetElemType("W3", &def, true);
      double offset = 0;
      for (const auto& definition : def.layers) {
        auto layer = std::make_unique<CFrameElem>(&element);
        CFrameElemSettings settings;
        CopyToField(settings.typeId, sizeof settings.typeId, definition.refId);
        CopyToField(settings.compositeId, sizeof settings.compositeId, "W3");
        settings.sourceOffset2 = -offset;
        layer->New(GetOpEnvX().Context(), definition.refId, settings);
        layer->layerDef = definition;
        offset += std::atof(definition.GetAttr("thickness", false));
        element.layers.push_back(std::move(layer));
      }
      element.RebuildFromSources({wallGuid});
      element.Save();
      for (auto& layer : element.layers) layers.push_back(layer->GetGuid());
    });
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::map<int, double>& PerOpening() {
  static std::map<int, double> figures;
  return figures;
}

void BM_CalcElemGeoUnchanged(benchmark::State& state) {
  const int openings = static_cast<int>(state.range(0));
  Scene scene(openings);
  double seconds = 0;
  for (auto _ : state) {
    Run([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), scene.layers[0]) || element.layers.size() != kLayers)
        throw std::runtime_error("the element does not open");
      scene.test.Host().ResetHostTime();
      const auto start = std::chrono::steady_clock::now();
      bool changed = false;
      for (auto& layer : element.layers) {
        SFrameElemUpdateArea area;
        changed = layer->CalcElemGeo(0, area) || changed;
      }
      const double round = Seconds(start) - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
      if (changed) state.SkipWithError("an unchanged element changed");
    });
  }
  const double perLayer = 1e6 * seconds / static_cast<double>(state.iterations()) / kLayers;
  const double perOpening = perLayer / openings;
  PerOpening()[openings] = perOpening;
  state.counters["us_per_layer"] = perLayer;
  state.counters["us_per_opening"] = perOpening;
  state.counters["target_us_per_layer"] = 3000.0 * openings / kBaseOpenings;
  if (PerOpening().count(kBaseOpenings) != 0) state.counters["ratio_to_1x"] = perOpening / PerOpening()[kBaseOpenings];
}
BENCHMARK(BM_CalcElemGeoUnchanged)
    ->Arg(kBaseOpenings)
    ->Arg(2 * kBaseOpenings)
    ->Arg(4 * kBaseOpenings)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
