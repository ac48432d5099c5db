// Trimming a framed wall's wool by its members (CFrameLayerBoarding::TrimInsulation),
// as generation does after the planks are saved and an edit's follow-up does after a
// member moves: the wall framed and its wool laid a piece per cavity once, each round
// trims it again (nothing left to cut, every member looked at) and rolls back.
//
// The wall is 15 m long with a window every 3 m (1×: about 30 studs and 40 pieces of
// wool), 30 m and 60 m at 2× and 4×.
//   BM_TrimInsulation: printed ms, us_per_plank and ratio_to_1x (a plank is looked
//                      at once per layer, not once per piece: near 1).
// Target: ratio_to_1x within 1.3 at 2× and 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/Install.hpp"
#include "ElemBenchHost.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

constexpr double kBaseLength = 15;

// The framed core with its cavities filled.
std::string Catalogue() {
  std::string core = elembench::FramedCoreType("WOOL");
  core.replace(core.find("</layer></layers>"), 0, "  <insulation create=\"1\"/>\n");
  return "<sparvik><elem><elemtypes>\n" + core + "</elemtypes></elem></sparvik>";
}

struct Scene : elembench::SceneHost {
  API_Guid layer{};
  std::size_t planks = 0;

  explicit Scene(double length) : SceneHost(Catalogue().c_str()) {
    test.LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
    const API_Guid wall = elembench::MakeWallWithWindows(test, length);
    layer = elembench::MakeWallElement(wall, {"WOOL"})[0];
    planks = elembench::FrameElement(layer);
  }

  double Round() {
    double seconds = 0;
    CFrameOpEnv env;
    RunEnvCommand(
        env, false,
        [&] {
          CFrameElemParent element;
          if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
          CFrameElem& master = element.GetMasterElemX();
          std::vector<IFramePlankHandler*> members;
          for (const auto& [key, relation] : master.Relations().Relations()) {
            if (relation.type != kRelLayerPlank) continue;
            CFrameElemBase* handler = GetOpEnvX().Context().Container().GetElemByGuid(relation.guid, kElemKindsOwn);
            if (IFramePlankHandler* plank = handler != nullptr ? handler->ToPlank() : nullptr) members.push_back(plank);
          }
          if (master.Boarding().boards.empty()) throw std::runtime_error("no wool");
          test.Host().ResetHostTime();
          const auto start = std::chrono::steady_clock::now();
          master.Boarding().TrimInsulation(GetOpEnvX().Context(), master, members);
          seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                    1e-9 * static_cast<double>(test.Host().HostTimeNs());
          throw elembench::RollBack();
        },
        true);
    return seconds;
  }
};

std::map<int, double>& PerPlank() {
  static std::map<int, double> figures;
  return figures;
}

void BM_TrimInsulation(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  Scene scene(kBaseLength * scale);
  double seconds = 0;
  for (auto _ : state) {
    const double round = scene.Round();
    state.SetIterationTime(round);
    seconds += round;
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perPlank = 1e6 * perRound / static_cast<double>(scene.planks > 0 ? scene.planks : 1);
  PerPlank()[scale] = perPlank;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["planks"] = static_cast<double>(scene.planks);
  state.counters["us_per_plank"] = perPlank;
  if (PerPlank().count(1) != 0) state.counters["ratio_to_1x"] = perPlank / PerPlank()[1];
}
BENCHMARK(BM_TrimInsulation)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
