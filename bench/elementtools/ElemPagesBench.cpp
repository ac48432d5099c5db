// The costs of the element palette's corner, options and boards pages, the host's
// time subtracted (Host::HostTimeNs):
//   - OptionsSelection: the options page following the selection of an element with
//     10, 30 and 90 options (one Has call each; target under 15 ms at 30, linear);
//   - CornerRefresh: the corner page's refresh with 40 corner types (target under
//     20 ms);
//   - JoinBoards: Join of 50, 100 and 200 touching boards in a row, taken back after
//     each round (target under 50 ms at 200; pairs from the broad phase).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/DialogResource.hpp"
#include "ElemBenchHost.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemCornerTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemSettingTool.hpp"
#include "ElementTools/Install.hpp"
#include "Palettes/PaletteFramework.hpp"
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

// Closes the element palette a run opened before its host goes: the benchmark calls a
// run again for each round of iterations, and a palette left open would be toggled shut.
struct ElemPaletteClosed {
  ~ElemPaletteClosed() {
    if (ElemPalette() != nullptr) ToggleToolPalette(kPalElement, 1);
  }
};

// The element palette opened on page n.
CFrameToolChild& OpenPage(int n) {
  if (const std::string error = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()); !error.empty())
    throw std::runtime_error(error);
  Settings().Block().SetInt(Frs1::kElementPage, n);
  InstallPaletteSet(Settings().Services());
  InstallElementTools(Settings().Services());
  ToggleToolPalette(kPalElement, 1);
  if (ElemPalette() == nullptr || ElemPalette()->CurrentPage() == nullptr)
    throw std::runtime_error("the element palette did not open");
  return *ElemPalette()->CurrentPage();
}

std::string Types(const std::string& inElem) {
  return std::string("<sparvik><elem><elemtypes>") + elembench::FramedCoreType("L-CORE") +
         "</elemtypes>" + inElem + "</elem></sparvik>";
}

void BM_OptionsSelection(benchmark::State& state) {
  SpTest::TestHost test;
  ElemPaletteClosed closed;
  std::string options = "<options>";
  for (int i = 0; i < state.range(0); ++i)
    options += "<option id=\"o" + std::to_string(i) + "\"><script>function Has(s) return " +
               std::to_string(i % 2) + " end function Set(s) end</script></option>";
  options += "</options>";
  elembench::StartElementHost(test, Types(options).c_str());
  const std::vector<API_Guid> layers = elembench::MakeRectElement("L-CORE", 4, 2.7);
  auto& page = dynamic_cast<CFrameElemSettingTool&>(OpenPage(3));
  test.Host().UserSelect({layers.front()});
  Time(state, test, [&] {
    if (!page.ShowSelectedElement()) throw std::runtime_error("the element was not shown");
  });
  state.counters["options"] = double(state.range(0));
}
BENCHMARK(BM_OptionsSelection)->Arg(10)->Arg(30)->Arg(90)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CornerRefresh(benchmark::State& state) {
  SpTest::TestHost test;
  ElemPaletteClosed closed;
  std::string corners = "<corners>";
  for (int i = 0; i < state.range(0); ++i)
    corners += "<corner id=\"c" + std::to_string(i) + "\"" + (i % 4 == 0 ? " sides=\"0\" top=\"1\"" : "") +
               "><script>function Set(s, g, n) end</script></corner>";
  corners += "</corners>";
  elembench::StartElementHost(test, Types(corners).c_str());
  CFrameToolChild& page = OpenPage(2);
  Time(state, test, [&] { page.RefreshPage(); });
  state.counters["corners"] = double(state.range(0));
}
BENCHMARK(BM_CornerRefresh)->Arg(10)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JoinBoards(benchmark::State& state) {
  SpTest::TestHost test;
  ElemPaletteClosed closed;
  elembench::StartElementHost(test, Types("").c_str());
  test.LoadLibrary(SP_BOARDS_LIBRARY_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  InstallBoards(Settings().Services());
  std::vector<API_Guid> boards;
  elembench::Run([&] {
    for (int i = 0; i < state.range(0); ++i) {
      CFrameBoardPanel board;
      board.InitNewBoard(0, 1, 0.012, false);
      board.GetParams().SetNum("iTiltAngle", elembench::kQuarterTurn);
      board.UpdatePlane(false);
      CklgeoPoly outline;
      outline.SetRect(0.6 * i, 0, 0.6 * (i + 1), 2.7);
      board.SetOutline(outline);
      board.SaveElem(true, false);
      boards.push_back(board.Guid());
    }
  });
  auto& page = dynamic_cast<CFrameElemBoardTool&>(OpenPage(5));
  test.Host().UserSelect(boards);
  // A trial join, taken back: a row the page does not join whole is reported, not timed.
  if (const int joined = page.JoinBoards(); joined != state.range(0) - 1) {
    state.SkipWithError(("joined " + std::to_string(joined) + " of " + std::to_string(state.range(0)) + ": " +
                         page.ResultText())
                            .c_str());
    return;
  }
  test.Host().Undo();
  test.Host().UserSelect(boards);
  Time(
      state, test,
      [&] {
        if (const int joined = page.JoinBoards(); joined != state.range(0) - 1)
          throw std::runtime_error("joined " + std::to_string(joined) + " of " + std::to_string(state.range(0)) + ": " + page.ResultText());
      },
      [&] {
        test.Host().Undo();
        test.Host().UserSelect(boards);
      });
  state.counters["boards"] = double(state.range(0));
}
BENCHMARK(BM_JoinBoards)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
