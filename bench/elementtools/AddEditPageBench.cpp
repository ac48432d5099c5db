// The add and edit page's costs, the host's time subtracted (Host::HostTimeNs):
//   - SourcesOfPlanks: CollectElemSources of 500, 1,000 and 2,000 selected planks,
//     each standing for its layer (target under 20 ms at 2,000, linear);
//   - SelectionChange: the page following the selection of a three-layer element
//     whose core has 100 studs (target under 3 ms);
//   - CreatePlanks: "Create planks" of 10, 20 and 40 walls' elements, rolled back
//     after each round (target within 1.2x per element from 10 to 40);
//   - SelectionOfElements: the page following a selection of 10, 20 and 40 framed
//     elements (linear: the time per element within 1.2x from 10 to 40);
//   - PageCreatePlanks: "Create planks (5)" clicked on the page with 10, 20 and 40
//     elements selected (within 1.2x per element from 10 to 40), eight rounds at
//     each size after one untimed. On a loaded machine compare the CPU column.
// The program prints each series' time per element and its ratio to the smallest
// size's after the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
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

// Time per element of each series by its size, for the ratios printed at the end.
std::map<std::string, std::map<int, double>>& PerElement() {
  static std::map<std::string, std::map<int, double>> series;
  return series;
}

// As Time, keeping the mean time per element of the run under the series' name.
void TimePerElement(benchmark::State& state, const char* series, SpTest::TestHost& test,
                    const std::function<void()>& work, const std::function<void()>& after = {}) {
  double total = 0;
  std::size_t runs = 0;
  for (auto _ : state) {
    test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                           1e-9 * double(test.Host().HostTimeNs());
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
    if (after) after();
  }
  const int n = int(state.range(0));
  if (runs > 0) PerElement()[series][n] = total / double(runs) / n;
  state.counters["per element ms"] = runs > 0 ? 1e3 * total / double(runs) / n : 0;
}

// N walls' three-layer elements framed, their cores; the element palette open on page 1.
CFrameElemAddEditTool* FramedElementsOnPage1(SpTest::TestHost& test, int n, std::vector<API_Guid>& cores) {
  elembench::StartElementHost(test, Catalogue().c_str());
  if (const std::string error = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()); !error.empty())
    throw std::runtime_error(error);
  Settings().Block().SetInt(Frs1::kElementPage, 1);
  for (int i = 0; i < n; ++i) {
    const double y = 4.0 * i;
    const API_Guid wall = test.Create(SpHost::MakeWall({0, y}, {6, y}, 0.2, 2.7, 0));
    const std::string id = "W" + std::to_string(i + 1);
    cores.push_back(elembench::MakeWallElement(wall, {"L-OUT", "L-CORE", "L-IN"}, "W3", id.c_str())[1]);
  }
  if (RegenerateElements(Settings().Services(), cores, kRegenerateCreatePlanks, 0, true) != NoError)
    throw std::runtime_error("the elements were not framed");
  InstallPaletteSet(Settings().Services());
  InstallElementTools(Settings().Services());
  ToggleToolPalette(kPalElement, 1);
  if (ElemPalette() == nullptr) throw std::runtime_error("the element palette did not open");
  auto* page = dynamic_cast<CFrameElemAddEditTool*>(ElemPalette()->CurrentPage());
  if (page == nullptr) throw std::runtime_error("no page 1");
  return page;
}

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
    if (!CollectElemSources(Settings().Services(), out, 6, 0, false, 1) || out.size() != 1)
      throw std::runtime_error("not one layer");
  });
  state.counters["planks"] = double(state.range(0));
}
BENCHMARK(BM_SourcesOfPlanks)->Arg(500)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectionChange(benchmark::State& state) {
  SpTest::TestHost test;
  // The benchmark calls a run again for each round of iterations: the palette this one
  // opens is closed before its host goes, else the next run's toggle would shut it.
  struct Closed {
    ~Closed() {
      if (ElemPalette() != nullptr) ToggleToolPalette(kPalElement, 1);
    }
  } closed;
  elembench::StartElementHost(test, Catalogue().c_str());
  if (const std::string error = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()); !error.empty())
    throw std::runtime_error(error);
  Settings().Block().SetInt(Frs1::kElementPage, 1);
  // A wall of 60 m: studs every 0.6 give a core of about 100 studs.
  const API_Guid wall = test.Create(SpHost::MakeWall({0, 0}, {59.4, 0}, 0.2, 2.7, 0));
  const std::vector<API_Guid> layers =
      elembench::MakeWallElement(wall, {"L-OUT", "L-CORE", "L-IN"}, "W3", "W1");
  if (RegenerateElements(Settings().Services(), {layers[1]}, kRegenerateCreatePlanks, 0, true) != NoError)
    throw std::runtime_error("the element was not framed");
  InstallPaletteSet(Settings().Services());
  InstallElementTools(Settings().Services());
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
  TimePerElement(
      state, "Create planks (regeneration)", test,
      [&] {
        if (RegenerateElements(Settings().Services(), cores, kRegenerateCreatePlanks, 0, true) != NoError)
          throw std::runtime_error("create planks failed");
      },
      [&] { test.Host().Undo(); });
}
BENCHMARK(BM_CreatePlanks)->Arg(10)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectionOfElements(benchmark::State& state) {
  SpTest::TestHost test;
  std::vector<API_Guid> cores;
  CFrameElemAddEditTool* page = FramedElementsOnPage1(test, int(state.range(0)), cores);
  test.Host().UserSelect(cores);
  TimePerElement(state, "page 1 following the selection", test, [&] { page->OnSelectionChanged(nullptr, nullptr); });
  ToggleToolPalette(kPalElement, 1);
}
BENCHMARK(BM_SelectionOfElements)->Arg(10)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PageCreatePlanks(benchmark::State& state) {
  SpTest::TestHost test;
  std::vector<API_Guid> cores;
  CFrameElemAddEditTool* page = FramedElementsOnPage1(test, int(state.range(0)), cores);
  test.Host().UserSelect(cores);
  const std::string done = "Worked on " + std::to_string(3 * state.range(0)) + " element(s).";
  // One round before the timing, taken back: the first rounds after the framing run
  // on a heap that still grows (fresh pages) and cost about twice a later round; the
  // larger sizes run only a few rounds, so without this they carry that cost almost
  // alone and the time per element seems to grow with the elements.
  page->RunCommand(CFrameElemAddEditTool::kCreatePlanks, 0);
  if (page->Result() != done) throw std::runtime_error("create planks: " + page->Result());
  test.Host().Undo();
  test.Host().UserSelect(cores);
  TimePerElement(
      state, "Create planks (5) on page 1", test,
      [&] {
        page->RunCommand(CFrameElemAddEditTool::kCreatePlanks, 0);
        if (page->Result() != done) throw std::runtime_error("create planks: " + page->Result());
      },
      [&] {
        test.Host().Undo();
        test.Host().UserSelect(cores);
      });
  ToggleToolPalette(kPalElement, 1);
}
// As many rounds at every size: left to the minimum time, 40 walls ran one round,
// still on the growing heap, against sixteen at 10.
BENCHMARK(BM_PageCreatePlanks)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Linear means the time per element stays within 1.2x of the smallest size's.
  for (const auto& [series, sizes] : PerElement()) {
    if (sizes.empty()) continue;
    const double first = sizes.begin()->second;
    std::printf("%s, time per element:", series.c_str());
    for (const auto& [n, t] : sizes) std::printf("  %d: %.3f ms (%.2fx)", n, 1e3 * t, first > 0 ? t / first : 0.0);
    const double worst = first > 0 ? sizes.rbegin()->second / first : 0;
    std::printf("  -> %s\n", worst <= 1.2 ? "within 1.2x" : "beyond 1.2x");
  }
  return 0;
}
