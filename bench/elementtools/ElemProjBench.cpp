// "Create projection" of the projections page, the host's time subtracted
// (Host::HostTimeNs): 100, 200 and 400 upright planks as the items, projected into
// two drawings (a plank's front and back views) at zero depth, one fill per plank and
// drawing; taken back after each round. Target: under 0.5 ms per item, linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTimberHost.hpp"
#include "ElemBenchHost.hpp"
#include "ElementTools/ElemProjCommands.hpp"
#include "ElementTools/ElemProjSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

// A timber plank of the part at pos, turned by angle, `length` long.
API_Guid MakePlank(SpTest::TestHost& test, Int32 part, API_Coord pos, double angle, double length) {
  SpHost::Element e = SpHost::MakeObject(part, pos, angle, 0.045, 0.095);
  if (const SpHost::LibPart* lib = test.Host().Db().FindLibPart(part)) e.memo().params = lib->params;
  for (SpHost::Param& p : e.memo().params.Edit())
    if (std::strcmp(p.rec.name, "iEndX") == 0) p.rec.value.real = length;
  return test.Create(e);
}

// The plank's copy in a free view looking along d, its x `right`.
API_Guid MakeCopy(const API_Guid& master, const FrameVec& d, const FrameVec& right) {
  const CFrameCamVectors camera = FreeViewCamera(right, FrameVec{0, 0, 1}, d);
  API_Guid made{};
  elembench::Run([&] {
    ProjViewRecord view;
    view.kind = kProjFree;
    view.camera = camera;
    made = MakeProjectionCopy(*GetPlankX(master, true), view, 0, true).Guid();
  });
  return made;
}

void BM_CreateProjection(benchmark::State& state) {
  SpTest::TestHost test;
  const Int32 part = benchhost::StartWithDataTimberPart(test, elembench::kBlocks);
  // The drawings: views of a plank lying along x at y = 0.
  const API_Guid master = MakePlank(test, part, {-1, 0}, 0, 0.9);
  const API_Guid front = MakeCopy(master, {0, -1, 0}, {-1, 0, 0});
  const API_Guid back = MakeCopy(master, {0, 1, 0}, {1, 0, 0});
  std::vector<API_Guid> items;
  for (int i = 0; i < state.range(0); ++i) items.push_back(MakePlank(test, part, {0.1 * i, -0.5}, 1.5707963267948966, 1));
  test.Host().UserSelect({front, back});
  const CFrameProjToolSettings settings = CFrameProjToolSettings::Defaults();
  for (auto _ : state) {
    test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    const CFrameProjRunResult run = CreateElemProjection(Settings().Services(), items, settings, false, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds - 1e-9 * double(test.Host().HostTimeNs()));
    if (run.status != EProjRun::kDone || run.count != 2 * state.range(0) || run.groups != 2)
      throw std::runtime_error("not every plank was projected into both drawings");
    test.Host().Undo();
  }
  state.counters["items"] = double(state.range(0));
  state.counters["per_item_ms"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateProjection)->Arg(100)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
