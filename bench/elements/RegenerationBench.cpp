// Regenerating a one-layer wall element from its type's framing rules
// (UpdateLayersAndPlanks), the stand-in host's time inside its function-table calls
// taken out.
//
// The wall is 60 m long and 2.7 m high with a window every 3 m (1×: about 100
// studs), 120 m and 240 m at 2× and 4×. Its type frames it with a bottom and a top
// plate, king studs, headers and sills at the windows and studs every 0.6, without
// an operations rule (the rules benchmark times those).
//   BM_RegenerateFirst:     each round regenerates the element without planks and
//                           rolls the command back; printed ms, us_per_stud and
//                           ratio_to_1x (linear growth keeps it near 1).
//   BM_RegenerateUnchanged: the element keeps the planks of a first regeneration;
//                           each round regenerates it again and rolls back; printed
//                           ms and ratio_to_first (against the first run's round).
//   BM_Refresh:             each round refreshes (does not regenerate) the framed
//                           element; printed ms.
// Targets: first regeneration under 50 ms at 1×, ratio_to_1x within 1.3 at 2× and
// 4×; unchanged within 1.5× of the first; a refresh under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kBaseLength = 60;

const std::string kCatalogue =
    "<sparvik><elem><elemtypes>\n" + elembench::FramedCoreType("FRAME") + "</elemtypes></elem></sparvik>";

using elembench::RollBack;

struct Scene : elembench::SceneHost {
  API_Guid layer{};
  double length = 0;

  explicit Scene(double wallLength) : SceneHost(kCatalogue.c_str()), length(wallLength) {
    const API_Guid wall = elembench::MakeWallWithWindows(test, length);
    layer = elembench::MakeWallElement(wall, {"FRAME"})[0];
  }

  // One timed regeneration (or refresh) in a command of its own; the studs made.
  // With rollBack the command fails at its end and the model stays as it was.
  double Round(bool regenerate, bool rollBack, std::size_t* planks = nullptr) {
    double seconds = 0;
    CFrameOpEnv env;
    const GSErrCode err = RunEnvCommand(
        env, false,
        [&] {
          CFrameElemParent element;
          if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
          CFrameProjSettings settings;
          test.Host().ResetHostTime();
          const auto start = std::chrono::steady_clock::now();
          if (!UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, regenerate))
            throw std::runtime_error("the element did not regenerate");
          seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                    1e-9 * static_cast<double>(test.Host().HostTimeNs());
          if (planks != nullptr) *planks = element.layers[0]->Planks()->Planks().size();
          if (regenerate) element.Save();
          if (rollBack) throw RollBack();
        },
        true);
    if (err != NoError && !rollBack) throw std::runtime_error("the command failed");
    return seconds;
  }
};

std::map<int, double>& PerStud() {
  static std::map<int, double> figures;
  return figures;
}
std::map<int, double>& FirstRound() {
  static std::map<int, double> figures;
  return figures;
}

void BM_RegenerateFirst(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  double seconds = 0;
  std::size_t planks = 0;
  for (auto _ : state) {
    const double round = scene.Round(true, true, &planks);
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perStud = 1e6 * perRound / static_cast<double>(planks > 0 ? planks : 1);
  PerStud()[scale] = perStud;
  FirstRound()[scale] = perRound;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["planks"] = static_cast<double>(planks);
  state.counters["us_per_stud"] = perStud;
  state.counters["target_ms"] = 50.0 * scale;
  if (PerStud().count(1) != 0) state.counters["ratio_to_1x"] = perStud / PerStud()[1];
}
BENCHMARK(BM_RegenerateFirst)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RegenerateUnchanged(benchmark::State& state) {
  Scene scene(kBaseLength);
  scene.Round(true, false);  // the planks a first regeneration made, kept
  double seconds = 0;
  for (auto _ : state) {
    const double round = scene.Round(true, true);
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  state.counters["ms"] = 1e3 * perRound;
  if (FirstRound().count(1) != 0) state.counters["ratio_to_first"] = perRound / FirstRound()[1];
  state.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_RegenerateUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State& state) {
  Scene scene(kBaseLength);
  scene.Round(true, false);
  double seconds = 0;
  for (auto _ : state) {
    const double round = scene.Round(false, true);
    state.SetIterationTime(round);
    seconds += round;
  }
  state.counters["ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
  state.counters["target_ms"] = 5.0;
}
BENCHMARK(BM_Refresh)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
