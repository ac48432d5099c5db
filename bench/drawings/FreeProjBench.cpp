// Building a free projection (the section's planks picked from the element and its
// view set up, Drawings/FreeProjHandler.hpp) over an element with many planks, the
// stand-in host's time inside its function-table calls taken out.
//
// The element "W3" with 500, 1,000 and 2,000 planks in its core (1×, 2× and 4×),
// every plank crossed by the section plane. Each round opens the element in a fresh
// command environment; only the build is timed. Printed: us_per_build, us_per_plank
// and ratio_to_1x (the per-plank cost against the one at 1×).
// Target: linear, ratio_to_1x within 1.3 at 2× and 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <vector>

#include "elements/ElemBenchHost.hpp"
#include "Drawings/FreeProjHandler.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Model.hpp"

namespace {

using elembench::Run;

using Scene = elembench::PlankRowScene;

std::map<int, double>& Micros() {
  static std::map<int, double> figures;
  return figures;
}

void BM_BuildFreeProjection(benchmark::State& state) {
  const int planks = static_cast<int>(state.range(0));
  Scene scene(planks);
  double seconds = 0;
  for (auto _ : state) {
    CFrameOpEnv env;
    CFrameElemParent element;
    if (!element.Open(GetOpEnvX().Context(), scene.layers[0], true, nullptr, kElemOpenPlanks)) {
      state.SkipWithError("the element does not open");
      break;
    }
    CFrameElem& master = element.GetMasterElemX();
    CFrameFreeProjHandler handler;
    handler.SetCamera({0, 1, 0}, {1, 0, 0}, {1.3, 0, 0});
    CFrameProjSettings settings;
    scene.host.test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    handler.Build(env.Context(), element, master, 0, XMLItem{}, 0, settings);
    const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double round = all - 1e-9 * static_cast<double>(scene.host.test.Host().HostTimeNs());
    state.SetIterationTime(round);
    seconds += round;
    if (handler.group.planks.size() != std::size_t(planks)) {
      state.SkipWithError("the section did not take every plank");
      break;
    }
  }
  if (state.iterations() == 0) return;
  const double micros = 1e6 * seconds / static_cast<double>(state.iterations());
  Micros()[planks] = micros;
  state.counters["us_per_build"] = micros;
  state.counters["us_per_plank"] = micros / planks;
  const auto first = Micros().begin();
  state.counters["ratio_to_1x"] = (micros / planks) / (first->second / first->first);
}
BENCHMARK(BM_BuildFreeProjection)->Arg(500)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
