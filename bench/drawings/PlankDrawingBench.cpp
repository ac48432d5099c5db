// Plank dimension drawings (Drawings/PlankDrawing.hpp), the stand-in host's time
// inside its function-table calls taken out (Host::HostTimeNs).
//
// BM_PlankMcDetails: the machining details of the six views of one plank with 100,
// 200 and 400 machinings (1×, 2× and 4×): drillings in rows across the top, through
// the front and blind from the bottom, grooves across the top and along the front,
// saw cuts, reinforcements and balk joints, an angled end cut at either end. The
// plank is 0.03 long per machining, so every size has the same machinings to the
// metre and the same work per machining. Each round is a fresh run (its drilling
// sets empty) over the views 0..5. Printed: us_per_plank, us_per_mc and ratio_to_1x
// (the per-machining cost against the one at 1×).
// Target: under 5 ms at 4×, ratio_to_1x within 1.3 at 2× and 4×.
//
// BM_PlankDrawingsCurrent: CFrameProjHandler::UpdateList over 250, 500 and 1,000
// planks of different lengths, each with a current drawing of its own made before
// the rounds: every group is looked at and found current, nothing is rebuilt (the
// host's stamp counter is checked). Printed: us_per_update, us_per_drawing and
// ratio_to_1x. Target: under 30 ms at 4×, ratio_to_1x within 1.3 at 2× and 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTimberHost.hpp"
#include "elements/ElemBenchHost.hpp"
#include "Drawings/PlankDrawing.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/McBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"

namespace {

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x95" shape="rect" thickness="0.045" height="0.095" maxlen="13"/>
</materials>
<settings><misc>
<projections margleft="0.5" margright="0.5" margtop="1" margbottom="0.5" margproj="0.3" maxwidth="80">
  <text_summary height="1" minwidth="3"><text lang="eng">[count] pcs: [idlist]</text></text_summary>
  <text_title yoff="0.45"><side1><text lang="eng">Top</text></side1><side2><text lang="eng">Front</text></side2>
    <side3><text lang="eng">Bottom</text></side3><side4><text lang="eng">Back</text></side4></text_title>
  <dim_main yoff="0.3"/>
  <dim_mcmain yoff="0.15"/>
  <dim_mcdet yoff="0.1"/>
  <dim_mcdetangle yoff="-0.3"/>
  <text_mcdet yoff="-0.1" diapre="D"/>
</projections>
<printframe dimtitle="Plank "/>
</misc></settings></sparvik>)";

// The section of the benchmark's planks.
constexpr double kWidth = 0.045, kHeight = 0.095;
// The plank's length per machining: the machinings lie this far apart.
constexpr double kMcSpacing = 0.03;

// Wall seconds: the host's time taken out is wall time too.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::unique_ptr<CFrameMcBase> Mc(int code, std::initializer_list<std::pair<int, double>> params) {
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(code);
  if (mc == nullptr) throw std::runtime_error("a machining kind is missing");
  for (const auto& [index, value] : params) mc->par[index] = value;
  return mc;
}

// Machining i of n along a plank n × kMcSpacing long: the end cuts first and last,
// the kinds in between in turn, five rows across the top interleaved.
std::unique_ptr<CFrameMcBase> MixedMc(int i, int n) {
  const double x = kMcSpacing * (i + 0.5);
  const double across = 0.01 + 0.005 * ((i / 10) % 5);
  if (i == 0) return Mc(101, {{1, 90}, {2, 75}});
  if (i == n - 1) return Mc(201, {{1, 80}, {2, 90}});
  switch (i % 10) {
    case 0:
    case 1:
    case 2:  // a row of 12 mm drillings down from the top, blind
      return Mc(302, {{1, x}, {2, across}, {3, 0.012}, {4, 0.05}, {5, 1}});
    case 3:  // 16 mm through the front
      return Mc(302, {{1, x}, {2, 0.04}, {3, 0.016}, {4, kWidth}, {5, 2}});
    case 4:  // a groove straight across the top
      return Mc(301, {{1, x}, {2, 0}, {3, x}, {4, kWidth}, {5, 0.01}, {6, 0.02}, {8, 1}});
    case 5:  // a groove along the front, slightly rising
      return Mc(301, {{1, x}, {2, 0.02}, {3, x + 0.2}, {4, 0.03}, {5, 0.01}, {6, 0.01}, {8, 2}});
    case 6:  // a saw cut on one of the long sides
      return Mc(305, {{1, 1 + (i / 10) % 4}, {2, x}, {3, 0.1}});
    case 7:  // a reinforcement on the top
      return Mc(304, {{1, x}, {3, 0.05}, {6, 1}});
    case 8:  // 10 mm up from the bottom, blind
      return Mc(302, {{1, x}, {2, 0.02}, {3, 0.01}, {4, 0.03}, {5, 3}});
    default:  // a balk joint
      return Mc(401, {{1, x}, {2, 0.05}, {3, 0.02}, {4, 0.02}, {5, 0.01}});
  }
}

std::map<int, double>& McMicros() {
  static std::map<int, double> figures;
  return figures;
}

void BM_PlankMcDetails(benchmark::State& state) {
  elembench::StayOnThisProcessor();
  const int n = static_cast<int>(state.range(0));
  SpTest::TestHost test;
  benchhost::StartWithTimberPart(test, kHeight, kBlocks);
  std::vector<std::unique_ptr<CFrameMcBase>> own;
  std::vector<const CFrameMcBase*> machinings;
  for (int i = 0; i < n; ++i) {
    own.push_back(MixedMc(i, n));
    machinings.push_back(own.back().get());
  }
  SPlankViewGeom geom;
  geom.W = kWidth;
  geom.H = kHeight;
  geom.L = kMcSpacing * n;
  double seconds = 0;
  std::size_t dims = 0, points = 0;
  for (auto _ : state) {
    CFrameProjSettings settings;
    CFramePlankDrawingRec drawing;
    test.Host().ResetHostTime();
    const double start = Now();
    for (int side = 0; side < 6; ++side) {
      CFramePlankView& view = drawing.views[std::size_t(side)];
      view.number = side;
      view.valid = true;
      view.drawnHeight = side >= 4 ? 2 * geom.H : side == 0 || side == 2 ? geom.W : geom.H;
      view.refLength = side >= 4 ? geom.W : geom.L;
      view.drawnLength = side >= 4 ? 2 * geom.W : geom.L;
      bool removeMainDim = false;
      AddMachiningDetails(view, settings, geom, FaceAtIndex(side), "dim_mcmain", machinings, true, removeMainDim);
    }
    const double round = Now() - start - 1e-9 * static_cast<double>(test.Host().HostTimeNs());
    state.SetIterationTime(round);
    seconds += round;
    dims = points = 0;
    for (const CFramePlankView& view : drawing.views)
      for (const SPlankViewDim& dim : view.dims) {
        ++dims;
        points += dim.positions.size();
      }
  }
  if (state.iterations() == 0) return;
  // Every machining puts at least one point on a dimension of some view.
  if (points < std::size_t(n)) state.SkipWithError("the machinings were not dimensioned");
  const double micros = 1e6 * seconds / static_cast<double>(state.iterations());
  McMicros()[n] = micros;
  state.counters["us_per_plank"] = micros;
  state.counters["us_per_mc"] = micros / n;
  state.counters["dims"] = static_cast<double>(dims);
  state.counters["points"] = static_cast<double>(points);
  const auto first = McMicros().begin();
  state.counters["ratio_to_1x"] = (micros / n) / (first->second / first->first);
}
BENCHMARK(BM_PlankMcDetails)->Arg(100)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A timber plank of the part at pos along x, `length` long.
API_Guid MakePlank(SpTest::TestHost& test, Int32 part, API_Coord pos, double length) {
  SpHost::Element e = SpHost::MakeObject(part, pos, 0, kWidth, kHeight);
  if (const SpHost::LibPart* lib = test.Host().Db().FindLibPart(part)) e.memo().params = lib->params;
  for (SpHost::Param& p : e.memo().params.Edit())
    if (std::strcmp(p.rec.name, "iEndX") == 0) p.rec.value.real = length;
  return test.Create(e);
}

// One drawing run over the planks, each filed under its group as the page files the
// selected planks; the count of planks looked at. Only UpdateList is timed.
Int32 UpdatePlanks(SpTest::TestHost& test, const std::vector<API_Guid>& planks, double* seconds) {
  Int32 count = 0;
  elembench::Run([&] {
    CFrameOpEnv& env = GetOpEnvX();
    CFrameProjSettings settings(Blocks().Root());
    CFrameDrawingList list;
    for (const API_Guid& g : planks) GroupPlank(list, *GetPlankX(g, true));
    test.Host().ResetHostTime();
    const double start = Now();
    count = CFrameProjHandler::UpdateList(env.Context(), list, settings);
    if (seconds != nullptr)
      *seconds = Now() - start - 1e-9 * static_cast<double>(test.Host().HostTimeNs());
  });
  return count;
}

std::map<int, double>& UpdateMicros() {
  static std::map<int, double> figures;
  return figures;
}

void BM_PlankDrawingsCurrent(benchmark::State& state) {
  elembench::StayOnThisProcessor();
  const int n = static_cast<int>(state.range(0));
  SpTest::TestHost test;
  const Int32 part = benchhost::StartWithDataTimberPart(test, kBlocks);
  test.LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
  test.LoadLibrary(SpSystem::DataFilePath("library/views/LogDrawingFrame.xml"));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  // Lengths 1 cm apart: no two planks are equal, each has a drawing of its own.
  std::vector<API_Guid> planks;
  for (int i = 0; i < n; ++i) planks.push_back(MakePlank(test, part, {0, -0.2 * i}, 1 + 0.01 * i));
  elembench::Run([&] {
    char id[16];
    for (int i = 0; i < n; ++i) {
      std::snprintf(id, sizeof id, "P-%04d", i);
      GetPlankX(planks[std::size_t(i)], true)->SetId(id);
    }
  });
  if (UpdatePlanks(test, planks, nullptr) != n) throw std::runtime_error("the drawings were not made");
  double seconds = 0;
  for (auto _ : state) {
    const UInt64 stamps = test.Host().Db().StampCounter();
    double round = 0;
    const Int32 count = UpdatePlanks(test, planks, &round);
    state.SetIterationTime(round);
    seconds += round;
    if (count != n || test.Host().Db().StampCounter() != stamps) {
      state.SkipWithError("a current drawing was rebuilt");
      break;
    }
  }
  if (state.iterations() == 0) return;
  const double micros = 1e6 * seconds / static_cast<double>(state.iterations());
  UpdateMicros()[n] = micros;
  state.counters["us_per_update"] = micros;
  state.counters["us_per_drawing"] = micros / n;
  const auto first = UpdateMicros().begin();
  state.counters["ratio_to_1x"] = (micros / n) / (first->second / first->first);
}
BENCHMARK(BM_PlankDrawingsCurrent)->Arg(250)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
