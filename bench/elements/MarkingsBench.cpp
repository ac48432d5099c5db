// The plates' markings of a framed wall element and the label layout, the stand-in
// host's time inside its function-table calls taken out.
//
// The wall is 60 m long and 2.7 m high with a window every 3 m (1×: about 100
// studs), 120 m and 240 m at 2× and 4×, framed once by its type's rules. Each round
// opens the element in a command of its own, marks its plates and rolls the
// command back.
//   BM_MakeElemMarkings: the bottom and top plates' stud lines with their ID
//                        labels, the windows' texts and the plates' joints
//                        (MakeElemMarkings, one pass: the layer is numbered by
//                        hand, so no renumbering follows); printed ms,
//                        us_per_plank and ratio_to_1x.
//   BM_ArrangeMarkLabels: 500 labels along a 60 m plate with a stud's range every
//                        0.6 m (ArrangeMarkLabels); printed ms.
// Targets: the markings under 20 ms at 1×, ratio_to_1x within 1.3 at 2× and 4×;
// the labels under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Elements/ElemMarkings.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kBaseLength = 60;

const std::string kCatalogue =
    "<sparvik><elem><elemtypes>\n" + elembench::FramedCoreType("FRAME") + "</elemtypes></elem></sparvik>";

constexpr const char* kMarkings = R"(<markings>
  <bottomwood><stud line="3" id="2" idline="3"/><opening windowtext="W [width]x[height]"/></bottomwood>
  <topwood><stud line="3" id="2" idline="3"/><opening windowtext="W [width]x[height]"/></topwood>
  <joint/>
</markings>)";

using elembench::RollBack;

struct Scene {
  SpTest::TestHost test;
  API_Guid layer{};
  std::size_t planks = 0;

  explicit Scene(double length) {
    elembench::StartElementHost(test, kCatalogue.c_str());
    const API_Guid wall = elembench::MakeWallWithWindows(test, length);
    layer = elembench::MakeWallElement(wall, {"FRAME"}, nullptr, "W12")[0];
    Step([](CFrameElemParent& element) {
      CFrameProjSettings settings;
      if (!UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true))
        throw std::runtime_error("no regeneration");
      element.Save();
    }, false);
    Step([this](CFrameElemParent& element) { planks = element.layers[0]->Planks()->Planks().size(); }, true);
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }

  void Step(const std::function<void(CFrameElemParent&)>& work, bool rollBack) {
    CFrameOpEnv env;
    const GSErrCode err = RunEnvCommand(
        env, false,
        [&] {
          CFrameElemParent element;
          if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
          element.layers[0]->OpenPlanks(true, true);
          work(element);
          if (rollBack) throw RollBack();
        },
        true);
    if (err != NoError && !rollBack) throw std::runtime_error("the command failed");
  }
};

void BM_MakeElemMarkings(benchmark::State& state) {
  static std::map<int, double> perPlank;
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  const XMLItem markings = XMLItem::Parse(kMarkings);
  double seconds = 0;
  for (auto _ : state) {
    double round = 0;
    scene.Step(
        [&](CFrameElemParent& element) {
          // Numbered by hand: one pass, without the renumbering that would look
          // for new IDs (its own cost is the renumbering's benchmark's).
          element.layers[0]->Params().SetNum("iManualPlankId", 1);
          scene.test.Host().ResetHostTime();
          const auto start = std::chrono::steady_clock::now();
          MakeElemMarkings(*element.layers[0], markings);
          round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                  1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
        },
        true);
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double each = 1e6 * perRound / static_cast<double>(scene.planks > 0 ? scene.planks : 1);
  perPlank[scale] = each;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["planks"] = static_cast<double>(scene.planks);
  state.counters["us_per_plank"] = each;
  state.counters["target_ms"] = 20.0 * scale;
  if (perPlank.count(1) != 0) state.counters["ratio_to_1x"] = each / perPlank[1];
}
BENCHMARK(BM_MakeElemMarkings)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ArrangeMarkLabels(benchmark::State& state) {
  constexpr double kLength = 60;
  CIntervalSet studs;
  for (double at = 0.3; at < kLength; at += 0.6) studs.Add(at - 0.0375, at + 0.0375);
  std::vector<SFrameMarkLabel> wanted(500);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    wanted[i].text = "003";
    wanted[i].start = 0.3 + 0.12 * double(i);
    wanted[i].width = 0.028;
  }
  double seconds = 0;
  for (auto _ : state) {
    std::vector<SFrameMarkLabel> labels = wanted;
    CIntervalSet occupied = studs;
    const auto start = std::chrono::steady_clock::now();
    ArrangeMarkLabels(labels, occupied, kLength);
    const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(round);
    seconds += round;
    benchmark::DoNotOptimize(labels.data());
  }
  state.counters["ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
  state.counters["target_ms"] = 5.0;
}
BENCHMARK(BM_ArrangeMarkLabels)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
