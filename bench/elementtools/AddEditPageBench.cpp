// The add and edit page's costs, the host's time subtracted (Host::HostTimeNs):
//   - SourcesOfPlanks: CollectElemSources of 500, 1,000 and 2,000 selected planks,
//     each standing for its layer (target under 20 ms at 2,000, linear);
//   - SelectionChange: the page following the selection of a three-layer element
//     whose core has 100 studs (target under 3 ms);
//   - CreatePlanks: "Create planks" of 10, 20 and 40 walls' elements, rolled back
//     after each round (target within 1.2x per element from 10 to 40).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemBenchHost.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemSources.hpp"
#include "ElementTools/Install.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Core/PaletteSet.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Plank/Relations.hpp"
#include "DG/DialogResource.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/Resources.hpp"

namespace {

void Time(benchmark::State& state, SpTest::TestHost& test, const std::function<void()>& work,
          const std::function<void()>& after = {}) {
  for (auto _ : state) {
    test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds - 1e-9 * double(test.Host().HostTimeNs()));
    if (after) after();
  }
}

std::string Catalogue() { return elembench::ThreeLayerWallCatalogue(); }

void BM_SourcesOfPlanks(benchmark::State& state) {
  SpTest::TestHost test;
  const Int32 timber = benchhost::StartWithTimberPart(test, 0.145, elembench::kBlocks);
  test.ElementLayerPart();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const std::vector<API_Guid> layers = elembench::MakeRectElement("L-CORE", 4, 2.7);
  std::vector<API_Guid> planks;
  for (int i = 0; i < state.range(0); ++i) {
    const API_Guid plank = test.Create(SpHost::MakeObject(timber, {0.01 * i, 0}, 0, 0.045, 0.145));
    CFrameElemRelations rel;
    rel.OpenGuid(plank, false);
    rel.relations.Add(kRelMemberOf, layers.front());
    if (rel.Save(false) != NoError) throw std::runtime_error("the plank's owner was not stored");
    planks.push_back(plank);
  }
  test.Host().UserSelect(planks);
  Time(state, test, [&] {
    std::vector<API_Guid> out;
    CFrameOpEnv env;
    if (!CollectElemSources(out, 6, 0, false, 1) || out.size() != 1) throw std::runtime_error("not one layer");
  });
  state.counters["planks"] = double(state.range(0));
}
BENCHMARK(BM_SourcesOfPlanks)->Arg(500)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectionChange(benchmark::State& state) {
  SpTest::TestHost test;
  elembench::StartElementHost(test, Catalogue().c_str());
  if (const std::string error = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()); !error.empty())
    throw std::runtime_error(error);
  Settings().Block().SetInt(Frs1::kElementPage, 1);
  // A wall of 60 m: studs every 0.6 give a core of about 100 studs.
  const API_Guid wall = test.Create(SpHost::MakeWall({0, 0}, {59.4, 0}, 0.2, 2.7, 0));
  const std::vector<API_Guid> layers =
      elembench::MakeWallElement(wall, {"L-OUT", "L-CORE", "L-IN"}, "W3", "W1");
  if (RegenerateElements({layers[1]}, kRegenerateCreatePlanks, 0, true) != NoError)
    throw std::runtime_error("the element was not framed");
  InstallPaletteSet();
  InstallElementTools();
  const bool opened = ToggleToolPalette(kPalElement, 1);
  if (ElemPalette() == nullptr) {
    state.SkipWithError(opened ? "no element palette" : "the element palette did not open");
    return;
  }
  auto* page = dynamic_cast<CFrameElemAddEditTool*>(ElemPalette()->CurrentPage());
  if (page == nullptr) throw std::runtime_error("no page 1");
  test.Host().UserSelect({layers[1]});
  Time(state, test, [&] { page->OnSelectionChanged(nullptr, nullptr); });
}
BENCHMARK(BM_SelectionChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CreatePlanks(benchmark::State& state) {
  SpTest::TestHost test;
  elembench::StartElementHost(test, Catalogue().c_str());
  std::vector<API_Guid> cores;
  for (int i = 0; i < state.range(0); ++i) {
    const double y = 4.0 * i;
    const API_Guid wall = test.Create(SpHost::MakeWall({0, y}, {6, y}, 0.2, 2.7, 0));
    cores.push_back(elembench::MakeWallElement(wall, {"L-CORE"}, nullptr, "W")[0]);
  }
  Time(
      state, test,
      [&] {
        if (RegenerateElements(cores, kRegenerateCreatePlanks, 0, true) != NoError)
          throw std::runtime_error("create planks failed");
      },
      [&] { test.Host().Undo(); });
  state.counters["per element ms"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreatePlanks)->Arg(10)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
