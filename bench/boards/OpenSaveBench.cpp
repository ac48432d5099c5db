// Opening a 20-vertex board and preparing its save (outline, sizes, area, pattern
// rectangle, diagonal line) against the stand-in host. The host's own part (reading
// the element and its parameters) is what the open costs on top.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchTimberHost.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/OpEnv.hpp"

namespace {

struct Scene {
  SpTest::TestHost test;
  API_Guid board{};
  Scene() {
    benchhost::StartWithTimberPart(test, 0.145, "<sparvik/>");
    test.LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
    CFrameOpEnv env(false);
    RunEnvCommand(env, false, [&] {
      // A 20-vertex outline: a 2.4 x 2.7 sheet with a stepped top.
      CklgeoPoly outline;
      outline.AddPoint(0, 0);
      outline.AddPoint(2.4, 0);
      for (int k = 0; k < 9; ++k) {
        outline.AddPoint(2.4 - 0.25 * k, 2.7 - 0.05 * k);
        outline.AddPoint(2.4 - 0.25 * (k + 1), 2.7 - 0.05 * k);
      }
      outline.CloseContour();
      outline.Finish();
      CFrameBoardPanel b;
      b.InitNewBoard(0, 1, 0.012, false);
      b.UpdatePlane(false);
      b.SetOutline(outline);
      b.SaveElem(true, false);
      board = b.Guid();
    }, true);
  }
};

void BM_BoardOpenAndPrepareSave(benchmark::State& state) {
  Scene scene;
  HostElementRecord rec{};
  kl::GetElemByGuidX(0, scene.board, rec);
  CFrameOpEnv env(false);
  for (auto _ : state) {
    CFrameTypeBoard type;
    std::unique_ptr<IFramePlankHandler> h = type.CreateHandler(&rec, nullptr);
    auto& b = dynamic_cast<CFrameBoardPanel&>(*h);
    b.Move(0.001, 0, 0);
    benchmark::DoNotOptimize(b.SaveElem(false, false));
  }
}
BENCHMARK(BM_BoardOpenAndPrepareSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
