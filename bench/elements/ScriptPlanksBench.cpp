// Making the planks of a script's creation table (CFrameElemLua::CreatePlanksFromScript),
// the stand-in host's time inside its function-table calls taken out.
//
// A one-layer wall 0.2 m per entry long and 2.7 m high; the script lists one stud
// per 0.2 m, each extended to the outline and its ends fitted to the outline's edges
// ("extendtoelem" 2, so the outline's edges are needed for every plank): 1,000
// entries at 1×, 2,000 and 4,000 at 2× and 4×. The script runs before the clock
// starts; each round makes the planks and rolls the command back.
//   BM_CreatePlanksFromScript: printed ms, us_per_entry and ratio_to_1x (linear
//                              growth keeps it near 1).
// Target: under 100 ms at 1×, ratio_to_1x near 1 at 2× and 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

#include "DG/DialogResource.hpp"
#include "ElemBenchHost.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Operations/Install.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Resources.hpp"

namespace {

constexpr int kBaseEntries = 1000;
constexpr double kEntryStep = 0.2;

const char* const kCatalogue =
    "<sparvik><elem><elemtypes><elemtype id=\"S\"><layers><layer thickness=\"0.145\"/></layers></elemtype>"
    "</elemtypes></elem></sparvik>";

using elembench::RollBack;

struct Scene : elembench::SceneHost {
  API_Guid layer{};
  int entries = 0;

  // The script host's options dialog needs the add-on's dialog resources.
  explicit Scene(int count) : SceneHost(kCatalogue, true), entries(count) {
    InstallOperations();
    layer = elembench::MakeRectElement("S", kEntryStep * count, 2.7)[0];
  }

  // One timed run in a command rolled back at its end; the planks made.
  double Round(std::size_t& planks) {
    double seconds = 0;
    std::string failure;
    CFrameOpEnv env;
    const std::string script = "gtblCreate = {} for i = 1, " + std::to_string(entries) +
                               " do local x = " + std::to_string(kEntryStep) +
                               " * (i - 0.5) gtblCreate[i] = {group = 's', x1 = x, y1 = 1, x2 = x, y2 = 1.5,"
                               " id = 'C24-45x145', extendtoelem = 2} end";
    RunEnvCommand(
        env, false,
        [&] {
          try {
            CFrameElemParent element;
            if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
            CFrameElem& wall = *element.layers[0];
            CFrameLayerPlanks maker(wall);
            CFrameElemLua host(wall.Ctx(), &wall);
            host.RunFromXml(XMLItem::Parse(("<script>" + script + "</script>").c_str()));
            test.Host().ResetHostTime();
            const auto start = std::chrono::steady_clock::now();
            host.CreatePlanksFromScript(maker, 0);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                      1e-9 * static_cast<double>(test.Host().HostTimeNs());
            planks = maker.List().Planks().size();
          } catch (const std::exception& e) {
            failure = e.what();
          }
          throw RollBack();
        },
        true);
    if (!failure.empty()) throw std::runtime_error(failure);
    return seconds;
  }
};

std::map<int, double>& PerEntry() {
  static std::map<int, double> figures;
  return figures;
}

void BM_CreatePlanksFromScript(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseEntries * scale);
  double seconds = 0;
  std::size_t planks = 0;
  scene.Round(planks);  // the process's first plank of a scene reads its settings: not timed
  for (auto _ : state) {
    const double round = scene.Round(planks);
    state.SetIterationTime(round);
    seconds += round;
  }
  if (planks != static_cast<std::size_t>(scene.entries)) state.SkipWithError("not one plank per entry");
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perEntry = 1e6 * perRound / static_cast<double>(scene.entries);
  PerEntry()[scale] = perEntry;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["us_per_entry"] = perEntry;
  state.counters["target_ms"] = 100.0 * scale;
  if (PerEntry().count(1) != 0) state.counters["ratio_to_1x"] = perEntry / PerEntry()[1];
}
BENCHMARK(BM_CreatePlanksFromScript)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
