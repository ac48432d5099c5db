// Numbering and checking the planks of a framed wall element, the stand-in host's
// share of the time taken out.
//
// The wall is 60 m long and 2.7 m high with a window every 3 m (1×: about 100
// studs), 120 m and 240 m at 2× and 4×, framed once by its type's rules (plates,
// king studs, headers, sills, studs every 0.6). Each round opens the element in a
// command of its own, runs one step and rolls the command back, so every round
// starts from the element as it was framed; each size runs one untimed round and
// then the same number of timed rounds, so the figures do not depend on how long
// the run took. Times are this thread's processor time with the host's share
// taken out (the host counts wall time inside its function-table calls: that share
// of the step's wall time is taken off its processor time), so a loaded machine
// moves them less than wall time would; the fastest round's figures
// (us_per_plank_best, best_ratio_to_1x) stay nearer a quiet machine's still. All
// sizes run on the processor the first one started on.
//   BM_CheckCollisions: the layer's collision check (FindCollidingPlanks); printed
//                       ms, us_per_plank and ratio_to_1x.
//   BM_RenumberPlanks:  the layer's planks numbered from the element's ID with
//                       every ID emptied first (RenumberLayerPlanks); printed ms,
//                       us_per_plank and ratio_to_1x.
// Targets: the check under 20 ms at 1×, ratio_to_1x within 1.3 at 2× and 4×;
// renumbering under 5 ms at 1×, ratio_to_1x within 1.5 at 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kBaseLength = 60;

const std::string kCatalogue =
    "<sparvik><elem><elemtypes>\n" + elembench::FramedCoreType("FRAME") + "</elemtypes></elem></sparvik>";

using elembench::RollBack;

struct Scene {
  SpTest::TestHost test;
  API_Guid layer{};

  explicit Scene(double length) {
    elembench::StartElementHost(test, kCatalogue.c_str());
    const API_Guid wall = elembench::MakeWallWithWindows(test, length);
    layer = elembench::MakeWallElement(wall, {"FRAME"}, nullptr, "W12")[0];
    Step([](CFrameElemParent& element) {
      CFrameProjSettings settings;
      if (!UpdateLayersAndPlanks(element, nullptr, settings, true)) throw std::runtime_error("no regeneration");
      element.Save();
    }, false);
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }

  // The work on the opened element (planks opened for editing) in a command of
  // its own; with rollBack the model stays as it was.
  void Step(const std::function<void(CFrameElemParent&)>& work, bool rollBack) {
    CFrameOpEnv env;
    const GSErrCode err = RunEnvCommand(
        env, false,
        [&] {
          CFrameElemParent element;
          if (!element.Open(layer)) throw std::runtime_error("the element does not open");
          element.layers[0]->OpenPlanks(true, true);
          work(element);
          if (rollBack) throw RollBack();
        },
        true);
    if (err != NoError && !rollBack) throw std::runtime_error("the command failed");
    RecordingGenerationSteps().calls.clear();
  }
  // One timed step: seconds of processor time without the host's share, and the
  // planks.
  double Timed(const std::function<void(CFrameElemParent&)>& prepare,
               const std::function<void(CFrameElemParent&)>& work, std::size_t& planks) {
    double seconds = 0;
    Step(
        [&](CFrameElemParent& element) {
          prepare(element);
          planks = element.layers[0]->Planks()->Planks().size();
          test.Host().ResetHostTime();
          const auto start = std::chrono::steady_clock::now();
          const double cpuStart = elembench::CpuSeconds();
          work(element);
          const double cpu = elembench::CpuSeconds() - cpuStart;
          const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          const double inHost = 1e-9 * static_cast<double>(test.Host().HostTimeNs());
          seconds = wall > 0 ? cpu * std::fmax(0.0, 1 - inHost / wall) : cpu;
        },
        true);
    return seconds;
  }
};

// Timed rounds at every size, after one untimed round.
constexpr int kRounds = 30;

// Microseconds per plank by scale: of the mean round and of the fastest one.
struct Figures {
  std::map<int, double> mean, best;
};

void Report(benchmark::State& state, int scale, double seconds, double fastest, std::size_t planks,
            Figures& perPlank, double targetMs) {
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double count = static_cast<double>(planks > 0 ? planks : 1);
  const double each = 1e6 * perRound / count, best = 1e6 * fastest / count;
  perPlank.mean[scale] = each;
  perPlank.best[scale] = best;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["planks"] = static_cast<double>(planks);
  state.counters["us_per_plank"] = each;
  state.counters["us_per_plank_best"] = best;
  state.counters["target_ms"] = targetMs * scale;
  if (perPlank.mean.count(1) != 0) {
    state.counters["ratio_to_1x"] = each / perPlank.mean[1];
    state.counters["best_ratio_to_1x"] = best / perPlank.best[1];
  }
}

// One untimed round, then the benchmark's rounds, each from the same state.
void RunRounds(benchmark::State& state, Scene& scene, const std::function<void(CFrameElemParent&)>& prepare,
               const std::function<void(CFrameElemParent&)>& work, Figures& perPlank, double targetMs) {
  double seconds = 0, fastest = HUGE_VAL;
  std::size_t planks = 0;
  elembench::StayOnThisProcessor();
  scene.Timed(prepare, work, planks);
  for (auto _ : state) {
    const double round = scene.Timed(prepare, work, planks);
    state.SetIterationTime(round);
    seconds += round;
    fastest = std::fmin(fastest, round);
  }
  Report(state, static_cast<int>(state.range(0)), seconds, fastest, planks, perPlank, targetMs);
}

void BM_CheckCollisions(benchmark::State& state) {
  static Figures perPlank;
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  const auto none = [](CFrameElemParent&) {};
  const auto check = [](CFrameElemParent& element) {
    if (!FindCollidingPlanks(*element.layers[0]->Planks()).empty()) throw std::runtime_error("the framed wall collides");
  };
  RunRounds(state, scene, none, check, perPlank, 20.0);
}
BENCHMARK(BM_CheckCollisions)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RenumberPlanks(benchmark::State& state) {
  static Figures perPlank;
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  const auto emptyIds = [](CFrameElemParent& element) {
    for (auto& plank : element.layers[0]->Planks()->Planks()) plank.handler->SetId("");
  };
  const auto renumber = [](CFrameElemParent& element) {
    if (!RenumberLayerPlanks(*element.layers[0], 1)) throw std::runtime_error("nothing renumbered");
  };
  RunRounds(state, scene, emptyIds, renumber, perPlank, 5.0);
}
BENCHMARK(BM_RenumberPlanks)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
