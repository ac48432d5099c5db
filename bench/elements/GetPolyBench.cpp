// The request elem_getpoly on a standing layer whose outline has a comb of notches
// along its top, with its planks open: 50 planks and 16 edges, 100 and 32, 200 and
// 60. Only the request is timed, the stand-in host's time inside its function-table
// calls taken out. Printed: us_per_request, us_per_item (per plank plus edge) and
// ratio_to_first (the per-item cost against the smallest scene's: linear growth
// keeps it near 1). Target: under 2 ms at 200 planks and 60 edges.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Core/FrameSettings.hpp"
#include "DG/DialogResource.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpSystem/Resources.hpp"

namespace {

constexpr const char* kCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

using elembench::Run;

// A 12 m wall layer, 2.7 m high, with `notches` notches 0.2 deep along its top
// (4 + 4 * notches edges) and `planks` planks.
struct Scene {
  SpTest::TestHost test;
  API_Guid layer{};

  Scene(int planks, int notches) {
    const Int32 timber = elembench::StartElementHost(test, kCatalogue);
    // The element host carries the script options dialog.
    if (!DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()).empty())
      throw std::runtime_error("the dialog resources do not load");
    std::vector<API_Guid> made;
    for (int j = 0; j < planks; ++j)
      made.push_back(test.Create(SpHost::MakeObject(timber, {0.05 + 11.9 * j / planks, 0.07}, 0, 0.045, 0.145)));
    Run([&] {
      CFrameElemParent element;
      auto l = std::make_unique<CFrameElem>(&element);
      CFrameElemSettings settings;
      CopyToField(settings.typeId, sizeof settings.typeId, "L-CORE");
      l->New(GetOpEnvX().Context(), "L-CORE", settings);
      CFrameElemGeo& geo = l->ModelGeoForEdit();
      geo.SetRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 12, 2.7);
      CklgeoPoly comb;
      comb.AddPoint(0, 0);
      comb.AddPoint(12, 0);
      comb.AddPoint(12, 2.7);
      const double step = 12.0 / (notches + 1);
      for (int k = notches; k >= 1; --k) {
        const double x = step * k;
        comb.AddPoint(x + 0.1, 2.7);
        comb.AddPoint(x + 0.1, 2.5);
        comb.AddPoint(x - 0.1, 2.5);
        comb.AddPoint(x - 0.1, 2.7);
      }
      comb.AddPoint(0, 2.7);
      if (!comb.Finish()) throw std::runtime_error("the comb outline does not finish");
      geo.outline.clear();
      geo.outline.push_back(comb);
      for (const API_Guid& plank : made) l->Relations().Add(kRelLayerPlank, plank);
      element.layers.push_back(std::move(l));
      element.Save();
      layer = element.layers[0]->GetGuid();
    });
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }
};

std::map<int, double>& PerItem() {
  static std::map<int, double> figures;
  return figures;
}

void BM_ElemGetPoly(benchmark::State& state) {
  const int planks = static_cast<int>(state.range(0)), notches = static_cast<int>(state.range(1));
  Scene scene(planks, notches);
  double seconds = 0;
  Run([&] {
    CFrameElemParent element;
    if (!element.Open(GetOpEnvX().Context(), scene.layer, true, nullptr, kElemOpenPlanks)) throw std::runtime_error("no element");
    CFrameElemLua host(GetOpEnvX().Context(), element.layers[0].get());
    lua_State* L = host.State();
    for (auto _ : state) {
      scene.test.Host().ResetHostTime();
      const auto start = std::chrono::steady_clock::now();
      ElemReqGetPoly(host, L, 0);
      const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double round = all - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
    }
  });
  const double micros = 1e6 * seconds / static_cast<double>(state.iterations());
  const int items = planks + 4 + 4 * notches;
  PerItem()[planks] = micros / items;
  state.counters["us_per_request"] = micros;
  state.counters["us_per_item"] = micros / items;
  state.counters["ratio_to_first"] = PerItem()[planks] / PerItem().begin()->second;
}
BENCHMARK(BM_ElemGetPoly)->Args({50, 3})->Args({100, 7})->Args({200, 14})->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
