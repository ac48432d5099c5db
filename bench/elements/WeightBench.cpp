// The weight of a framed three-layer wall element (CFrameElem::CalcWeight of every
// layer) and the quantities request over it, in processor time with the stand-in
// host's share taken out (the host counts wall time inside its function-table
// calls: that share of the round's wall time is taken off its processor time), so
// a loaded machine moves the figures less than wall time would.
//
// The wall is 60 m long and 2.7 m high with a window every 3 m (1×: about 100
// studs in its core layer), 120 m and 240 m at 2× and 4×; the layers outside and
// inside the core carry no planks.
//   BM_CalcWeight:      each round weighs the element in a command of its own;
//                       printed ms, us_per_plank and ratio_to_1x.
//   BM_Quantities:      each round runs sp_request('elem_quantities') on it (quant
//                       100, or 99 with Arg 99), after an untimed weight round;
//                       printed ms, weight_ms and ratio_to_weight.
// Targets: CalcWeight under 30 ms at 1×, ratio_to_1x within 1.3 at 2× and 4×;
// quantities within 1.2× of the weight, under 5 ms with quant 99.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "DG/DialogResource.hpp"
#include "ElemBenchHost.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Resources.hpp"

namespace {

constexpr double kBaseLength = 60;

const std::string kCatalogue = std::string(R"(<sparvik><elem><elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
)") + elembench::FramedCoreType("L-CORE", "\n<elemweight><bools calc=\"1\" door=\"1\" win=\"1\"/></elemweight>") +
                                R"(<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

struct Scene : elembench::SceneHost {
  API_Guid layer{};
  std::size_t planks = 0;

  // The element script host carries the script options dialog.
  explicit Scene(double length) : SceneHost(kCatalogue.c_str(), true) {
    const API_Guid wall = elembench::MakeWallWithWindows(test, length);
    layer = elembench::MakeWallElement(wall, {"L-OUT", "L-CORE", "L-IN"}, "W3")[1];
    elembench::FrameElement(layer);
  }

  // One timed round in a command of its own: the weight, or the script's request.
  double Round(const char* script) {
    double seconds = 0;
    elembench::Run([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), layer, true, nullptr, kElemOpenPlanks)) throw std::runtime_error("the element does not open");
      CFrameElemParentLua host(GetOpEnvX().Context(), &element);
      test.Host().ResetHostTime();
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = elembench::CpuSeconds();
      if (script == nullptr) {
        CFrameElemWeight weight;
        element.CalcWeight(GetOpEnvX().Context(), weight);
        planks = weight.counted.size();
      } else {
        char error[4096] = "";
        if (!host.LoadString(false, "bench", script, error, sizeof error, true)) throw std::runtime_error(error);
      }
      const double cpu = elembench::CpuSeconds() - cpuStart;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double inHost = 1e-9 * static_cast<double>(test.Host().HostTimeNs());
      seconds = wall > 0 ? cpu * std::fmax(0.0, 1 - inHost / wall) : cpu;
    });
    return seconds;
  }
};

std::map<int, double>& PerPlank() {
  static std::map<int, double> figures;
  return figures;
}

void BM_CalcWeight(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  double seconds = 0;
  for (auto _ : state) {
    const double round = scene.Round(nullptr);
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perPlank = 1e6 * perRound / static_cast<double>(scene.planks > 0 ? scene.planks : 1);
  PerPlank()[scale] = perPlank;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["counted"] = static_cast<double>(scene.planks);
  state.counters["us_per_plank"] = perPlank;
  if (PerPlank().count(1) != 0) state.counters["ratio_to_1x"] = perPlank / PerPlank()[1];
  if (scale == 1) state.counters["target_ms"] = 30;
}
BENCHMARK(BM_CalcWeight)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Quantities(benchmark::State& state) {
  const int quant = static_cast<int>(state.range(0));
  Scene scene(kBaseLength);
  const std::string script = "sp_request('elem_quantities', nil, 1, {quant = " + std::to_string(quant) + "})";
  // Each round is paired with a weight round (untimed), so the ratio compares
  // rounds that met the same load.
  double seconds = 0, weight = 0;
  for (auto _ : state) {
    weight += scene.Round(nullptr);
    const double round = scene.Round(script.c_str());
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  state.counters["ms"] = 1e3 * perRound;
  state.counters["weight_ms"] = 1e3 * weight / static_cast<double>(state.iterations());
  if (quant >= 100) state.counters["ratio_to_weight"] = seconds / weight;
  else state.counters["target_ms"] = 5;
}
BENCHMARK(BM_Quantities)->Arg(100)->Arg(99)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
