// Relinking a drag copy of a framed three-layer wall element: the change handler's
// element step making the three copied layer objects one new element with its own
// planks (RelinkCopiedLayers over the batch's records), the stand-in host's time
// inside its function-table calls taken out.
//
// The wall is 60 m long and 2.7 m high with a window every 3 m (1×: about 100 studs
// in its core layer), 120 m and 240 m at 2× and 4×. Each round copies the layers in
// the host (not timed), then relinks the copies in a command that is rolled back.
// The figure is processor time (the machine is shared), the host's share taken out.
// Printed: us_per_plank and ratio_to_1x. Target: under 150 us per plank, linear
// (ratio_to_1x near 1) at 2× and 4×.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/ElemCopy.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "KlHost/ElemAccess.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kBaseLength = 60;

struct Scene : elembench::SceneHost {
  std::vector<API_Guid> layers;
  std::size_t planks = 0;

  explicit Scene(double length) : SceneHost(elembench::ThreeLayerWallCatalogue().c_str()) {
    const API_Guid wall = elembench::MakeWallWithWindows(test, length);
    layers = elembench::MakeWallElement(wall, {"L-OUT", "L-CORE", "L-IN"}, "W3");
    planks = elembench::FrameElement(layers[1]);
  }

  // Copies the layers in the host (no add-on follow-up: the step is the round's),
  // then relinks the copies in a command rolled back at its end; the relink's time.
  double Round() {
    std::vector<API_Guid> made;
    if (test.Host().UserDragCopy(layers, {0, 3, 0}, &made) != NoError || made.size() != layers.size())
      throw std::runtime_error("the host does not copy the layers");
    CFrameChangeHandler& changes = Settings().ChangeHandler();
    changes.Clear();
    std::vector<HostElementRecord> sources(layers.size());
    std::vector<HostElementMemo> memos(layers.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      HostElementRecord copy{};
      if (kl::GetElemByGuid(0, made[i], copy) != NoError || kl::GetElemByGuid(0, layers[i], sources[i]) != NoError)
        throw std::runtime_error("a layer does not read");
      CFrameNotifyRecord notify;
      notify.code = HostEvent::Copied;
      notify.previous = &sources[i];
      notify.memo = &memos[i];
      changes.AddChange(copy, notify, kChangeCodeNew);
    }
    double seconds = 0;
    std::size_t cloned = 0;
    CFrameOpEnv env;
    RunEnvCommand(
        env, false,
        [&] {
          test.Host().ResetHostTime();
          const auto start = std::chrono::steady_clock::now();
          const double cpuStart = elembench::CpuSeconds();
          changes.BuildProjMap();
          RelinkCopiedLayers(env.Context(), changes);
          const double cpu = elembench::CpuSeconds() - cpuStart;
          const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          // The host's share of the processor time taken out as its share of the wall
          // time (the stand-in host times its calls by the clock).
          const double host = std::min(wall, 1e-9 * static_cast<double>(test.Host().HostTimeNs()));
          seconds = wall > 0 ? cpu * (wall - host) / wall : 0;
          cloned = env.GetContainer().Count();
          throw elembench::RollBack();
        },
        true);
    changes.Clear();
    test.Host().Undo();  // the host's copy
    if (cloned < planks) throw std::runtime_error("the copy's planks were not cloned");
    return seconds;
  }
};

std::map<int, double>& PerPlank() {
  static std::map<int, double> figures;
  return figures;
}

void BM_RelinkCopy(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  double seconds = 0;
  for (auto _ : state) {
    double round = 0;
    try {
      round = scene.Round();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  const double perPlank = 1e6 * perRound / static_cast<double>(scene.planks > 0 ? scene.planks : 1);
  PerPlank()[scale] = perPlank;
  state.counters["planks"] = static_cast<double>(scene.planks);
  state.counters["us_per_plank"] = perPlank;
  if (PerPlank().count(1) != 0) state.counters["ratio_to_1x"] = perPlank / PerPlank()[1];
  if (scale == 1) state.counters["target_us_per_plank"] = 150;
}
BENCHMARK(BM_RelinkCopy)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
