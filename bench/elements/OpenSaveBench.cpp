// A three-layer element (a standing wall of outer, core and inner layer) opened
// from one of its layers with its planks, and saved unchanged, the stand-in host's
// time inside its function-table calls taken out.
//
// Opening: 0, 8, 16 and 32 planks per layer (the planks at 1×, 2× and 4×), every
// plank a member of its layer. Each round opens the element in a fresh command
// environment, so nothing is cached from the round before; only the open call is
// timed. Printed: us_per_layer (the open without planks, per layer), us_per_plank
// (what the planks add, per plank), ratio_to_1x (the per-plank cost against the one
// at 1×: linear growth keeps it near 1) and target_us (100 µs per layer plus 15 µs
// per plank) beside us_per_open; with_host_us is the open with the host's time.
// Target: us_per_open under target_us at every size.
//
// Saving: the element without planks, opened once, saved unchanged in one undoable
// command per round; only the save call is timed (us_per_save; with_host_us with
// the host's time). Target: under 150 µs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr int kLayers = 3;

using elembench::Run;

// A host with the element "W3" standing along x, 4 m long and 2.7 m high, and
// planksPerLayer timber planks in each of its layers, each plank a member of its layer.
struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> layers;
  std::vector<API_Guid> planks;

  explicit Scene(int planksPerLayer) {
    const Int32 timber = elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
    MakeElement();
    std::vector<std::vector<API_Guid>> perLayer(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i)
      for (int j = 0; j < planksPerLayer; ++j) {
        const API_Coord at{0.1 + 3.8 * j / std::max(planksPerLayer, 1), 0.05 * double(i)};
        perLayer[i].push_back(test.Create(SpHost::MakeObject(timber, at, 0, 0.045, 0.145)));
        planks.push_back(perLayer[i].back());
      }
    if (planksPerLayer > 0)
      Run([&] {
        CFrameElemParent element;
        if (!element.Open(GetOpEnvX().Context(), layers[0])) throw std::runtime_error("the element does not open");
        for (auto& layer : element.layers) {
          std::size_t i = 0;
          while (layers[i] != layer->GetGuid()) ++i;
          for (const API_Guid& plank : perLayer[i]) {
            layer->Relations().Add(kRelLayerPlank, plank);
            IFramePlankHandler* handler = GetPlankX(plank, true);
            if (handler == nullptr) throw std::runtime_error("a plank does not open");
            handler->GetRelations().Add(kRelMemberOf, layers[i]);
            handler->SaveElem(true, false);
          }
        }
        element.Save();
      });
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }

  // The layers stacked along the plan normal of x, one per definition of the type.
  void MakeElement() {
    Run([&] {
      CFrameElemParent element;
      CFrameElemTypeDef def;
      ElemTypes().GetElemType("W3", &def, true);
      if (def.layers.size() != kLayers) throw std::runtime_error("W3 has not three layers");
      const Vec3D x{1, 0, 0}, normal{0, 1, 0};
      double offset = 0;
      for (const auto& definition : def.layers) {
        auto layer = std::make_unique<CFrameElem>(&element);
        CFrameElemSettings settings;
        CopyToField(settings.typeId, sizeof settings.typeId, definition.refId);
        CopyToField(settings.compositeId, sizeof settings.compositeId, "W3");
        CopyToField(settings.layerType, sizeof settings.layerType, definition.GetAttr("type", false));
        layer->New(GetOpEnvX().Context(), definition.refId, settings);
        layer->layerDef = definition;
        layer->ModelGeoForEdit().SetRect(Vec3D{0, 0, 0} + normal * offset, x, normal, 4, 2.7);
        offset += std::atof(definition.GetAttr("thickness", false));
        element.layers.push_back(std::move(layer));
      }
      element.Save();
      for (auto& layer : element.layers) layers.push_back(layer->GetGuid());
    });
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::map<int, double>& OpenMicros() {
  static std::map<int, double> figures;
  return figures;
}

void BM_OpenElement(benchmark::State& state) {
  const int perLayer = static_cast<int>(state.range(0));
  Scene scene(perLayer);
  const int planks = kLayers * perLayer;
  const API_Guid from = scene.layers[1];
  double seconds = 0, withHost = 0;
  for (auto _ : state) {
    CFrameOpEnv env;
    scene.test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    CFrameElemParent element;
    const bool opened = element.Open(GetOpEnvX().Context(), from, true, nullptr, kElemOpenPlanks);
    const double all = Seconds(start);
    const double round = all - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
    state.SetIterationTime(round);
    seconds += round;
    withHost += all;
    std::size_t seen = 0;
    for (auto& layer : element.layers) seen += layer->Planks()->Planks().size();
    if (!opened || element.layers.size() != kLayers || seen != std::size_t(planks))
      state.SkipWithError("the element opened without its layers or planks");
  }
  const double micros = 1e6 * seconds / static_cast<double>(state.iterations());
  OpenMicros()[perLayer] = micros;
  state.counters["us_per_open"] = micros;
  state.counters["with_host_us"] = 1e6 * withHost / static_cast<double>(state.iterations());
  state.counters["target_us"] = 100.0 * kLayers + 15.0 * planks;
  if (OpenMicros().count(0) != 0) {
    const double bare = OpenMicros()[0];
    state.counters["us_per_layer"] = bare / kLayers;
    if (planks > 0) {
      const double perPlank = (micros - bare) / planks;
      state.counters["us_per_plank"] = perPlank;
      const auto first = OpenMicros().upper_bound(0);
      if (first != OpenMicros().end())
        state.counters["ratio_to_1x"] = perPlank / ((first->second - bare) / (kLayers * first->first));
    }
  }
}
BENCHMARK(BM_OpenElement)->Arg(0)->Arg(8)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SaveElementUnchanged(benchmark::State& state) {
  Scene scene(0);
  double seconds = 0, withHost = 0;
  for (auto _ : state) {
    Run([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), scene.layers[0])) throw std::runtime_error("the element does not open");
      scene.test.Host().ResetHostTime();
      const auto start = std::chrono::steady_clock::now();
      element.Save();
      const double all = Seconds(start);
      const double round = all - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
      withHost += all;
    });
  }
  state.counters["us_per_save"] = 1e6 * seconds / static_cast<double>(state.iterations());
  state.counters["with_host_us"] = 1e6 * withHost / static_cast<double>(state.iterations());
  state.counters["target_us"] = 150.0;
}
BENCHMARK(BM_SaveElementUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
