// The weight commands' own costs, the host's time subtracted (Host::HostTimeNs):
//   - SelectionWeight: CalcSelectionWeight ("Mark center of gravity for selection")
//     of 1,000 planks of five elements and 20 weighed objects at 1x, 2x and 4x
//     (planks, elements and objects all scaled); printed ms, us_per_item and the
//     element opens per element (each element opened once: 1).
//     Target under 50 ms at 1x, linear at 2x and 4x.
//   - LayerWeightsReport: the weight dialog's report of "Weight..." (run at every
//     edit) for 6, 12 and 24 framed three-layer walls of 6 m with two windows each;
//     printed ms and us_per_wall. Target under 100 ms for six walls, linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Elements/SelectionWeight.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"

namespace {

// Runs the work once per benchmark iteration and reports wall-clock time less the host time
// counted since the reset. The reset has to come before each run, otherwise host time from setup
// or an earlier iteration would be subtracted too. The result goes out through SetIterationTime,
// so a benchmark using this must be registered with UseManualTime. The work is repeated on the
// same model, so it must leave that model fit for another run.
void Time(benchmark::State& state, SpTest::TestHost& test, const std::function<void()>& work) {
  for (auto _ : state) {
    test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds - 1e-9 * double(test.Host().HostTimeNs()));
  }
}

std::string Catalogue() { return elembench::ThreeLayerWallCatalogue(); }

constexpr int kPlanksPerElement = 200;
constexpr int kElements = 5;
constexpr int kObjects = 20;

// Builds the model untimed, then times only the weighing. At scale 1 the selection holds 5 * 200
// planks and 20 crates, 1,020 items; at scale 4 it holds 4,080.
void BM_SelectionWeight(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  SpTest::TestHost test;
  const Int32 timber = elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
  const Int32 crate = test.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Crate", GS::Guid::Generate(), 1, 1,
      {SpHost::NumberParam("FM_ObjectWeight", HostParType::RealNum, 25), SpHost::TextParam("FM_ObjectWeightUnit", u"kg")}));
  std::vector<API_Guid> selection;
  for (int e = 0; e < kElements * scale; ++e) {
    const API_Guid layer = elembench::MakeRectElement("L-CORE", 4, 2.7, "core").front();
    for (int i = 0; i < kPlanksPerElement; ++i) {
      // The 0.02 step puts the last of 200 planks at x = 3.98, and each element's planks get their
      // own row, 3.0 further along y.
      const API_Guid plank = test.Create(SpHost::MakeObject(timber, {0.02 * i, 3.0 * e}, 0, 0.045, 0.145));
      CFrameElemRelations rel;
      rel.OpenGuid(plank, false);
      // Membership is stored explicitly because a plank made by Create has no link to the layer
      // here. A failed save throws, as the opens per element would mean nothing without owners.
      rel.relations.Add(kRelMemberOf, layer);
      if (rel.Save(false) != NoError) throw std::runtime_error("the plank's owner was not stored");
      selection.push_back(plank);
    }
  }
  for (int i = 0; i < kObjects * scale; ++i)
    selection.push_back(test.Create(SpHost::MakeObject(crate, {2.0 * i, -5}, 0, 1, 1)));
  // Declared outside the lambda so the last iteration's figures survive for the check and counters
  // below.
  int opens = 0;
  double total = 0;
  Time(state, test, [&] {
    CFrameOpEnv env;
    // A fresh context each iteration makes elementOpens count one run only; copying the selection
    // into it is part of the measured time.
    SFrameSelectionWeight context;
    context.selection = selection;
    CFrameElemWeight weight;
    CalcSelectionWeight(env.Context(), context, weight);
    opens = context.elementOpens;
    total = weight.total;
  });
  if (!(total > 0)) throw std::runtime_error("nothing weighed");
  state.counters["opens_per_element"] = double(opens) / double(kElements * scale);
  // The rate flag gives items * 1e-6 * iterations / seconds, and kInvert turns that into
  // microseconds per item: 1,020 items in 51 ms print 50.
  state.counters["us_per_item"] = benchmark::Counter(double(selection.size()) * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelectionWeight)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LayerWeightsReport(benchmark::State& state) {
  SpTest::TestHost test;
  elembench::StartElementHost(test, Catalogue().c_str());
  const Int32 window = test.AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                           1.2, SpHost::OpeningOversizeParams()));
  std::vector<API_Guid> cores;
  for (int i = 0; i < state.range(0); ++i) {
    const double y = 4.0 * i;
    const API_Guid wall = test.Create(SpHost::MakeWall({0, y}, {6, y}, 0.2, 2.7, 0));
    for (double at : {1.5, 4.5}) test.Create(SpHost::MakeOpening(HostElemType::Window, wall, window, at, 1.2, 1.2, 0.9));
    // Index 1 is the place of L-CORE in the layer list, so one guid per wall is kept for framing
    // and the report.
    cores.push_back(elembench::MakeWallElement(wall, {"L-OUT", "L-CORE", "L-IN"}, "W3")[1]);
  }
  // Framing happens once, before the parent list and rows are collected, so neither it nor the
  // collecting is timed.
  if (RegenerateElements(Settings().Services(), cores, kRegenerateCreatePlanks, 0, true) != NoError)
    throw std::runtime_error("the walls were not framed");
  CFrameOpEnv env;
  CFrameElemParentList list;
  for (const API_Guid& g : cores) list.AddElem(GetOpEnvX().Context(), g, true);
  std::vector<CFrameLayerWeightItem> rows = CollectLayerWeightItems(list);
  // Each row gets the same override before timing starts, so all iterations report on identical
  // input.
  for (CFrameLayerWeightItem& row : rows) {
    row.settings.useOverride = 1;
    row.settings.boardingKg = 900;
  }
  std::size_t length = 0;
  Time(state, test, [&] {
    std::string text;
    LayerWeightsReport(env.Context(), list, rows, text);
    length = text.size();
  });
  // An empty report would otherwise pass as a very fast one.
  if (length == 0) throw std::runtime_error("no report");
  // Same inverted rate as above, per wall: six walls in 30 ms print 5,000.
  state.counters["us_per_wall"] = benchmark::Counter(double(state.range(0)) * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayerWeightsReport)->Arg(6)->Arg(12)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
