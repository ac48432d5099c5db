// The drawing model's costs: the layout and the print order without a host, the
// story's collection and a view's set-up against the stand-in host with its time
// taken out.
//
// BM_LayoutPlace: 1,000 children at 1× (2,000 and 4,000 at 2× and 4×) in groups five
// levels deep (each group a column or a row of leaves and one nested group), measured
// and placed once per round. Printed: us (per round), us_per_child (compare across sizes).
// Target: under 2 ms at 1×, the per-child cost within 1.3 at 2× and 4× (each child is
// measured once per placement). Measures counts the children's GetSize calls per
// placement, which stays 1.
//
// BM_BuildOrder: 400 drawing frames at 1× (800, 1,600), a quarter of them nested in
// another, the print order built from them. Printed: us, us_per_frame.
// Target: under 20 ms at 1× (CollectStory's reading of the frames is host time and
// not part of it), per frame within 1.3 at 2× and 4×.
//
// BM_CollectStory: the same frames as print frames on the stand-in host, each found
// through an element's 4001 relation (so every frame is reached by its element and by
// itself), the list collected and its print order built; the host's time inside its
// function-table calls taken out. Printed: us_per_collect, us_per_frame, ratio_to_1x.
// Target: as BM_BuildOrder.
//
// BM_ViewSetUp: the front view of an element whose core holds 500, 1,000 and 2,000
// planks (1×, 2×, 4×) set up as the element drawing does it (its layout read, the
// view's planks chosen and added, its reference points taken); the element opened
// in a fresh command environment each round, only the set-up timed, host time taken
// out. Printed: us_per_view, us_per_plank, ratio_to_1x.
// Target: linear, ratio_to_1x within 1.3 at 2× and 4×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "elements/ElemBenchHost.hpp"
#include "Drawings/Layout.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ProjRun.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"

namespace {

struct SLeaf : IFrameProjChild {
  void SetPos(double nx, double ny, double, double, bool) override {
    x = nx;
    y = ny;
  }
  void GetPos(double& ox, double& oy) const override {
    ox = x;
    oy = y;
  }
  void GetSize(double& w, double& h) const override {
    ++measured;
    w = 1 + 0.001 * x;
    h = 0.5;
  }
  double x = 0, y = 0;
  mutable long measured = 0;
};

// A tree of `children` leaves in groups five levels deep.
struct STree {
  explicit STree(int children) {
    leaves.reserve(std::size_t(children));
    for (int i = 0; i < children; ++i) leaves.push_back(std::make_unique<SLeaf>());
    root = Group(0);
    // Leaves spread over the groups, round robin.
    for (int i = 0; i < children; ++i) all[std::size_t(i) % all.size()]->children.push_back(leaves[std::size_t(i)].get());
  }
  CFrameLayoutHandler* Group(int depth) {
    nodes.push_back(std::make_unique<CFrameLayoutHandler>());
    CFrameLayoutHandler* node = nodes.back().get();
    node->vertical = depth % 2 == 0;
    all.push_back(node);
    if (depth < 4)
      for (int i = 0; i < (depth == 0 ? 4 : 2); ++i) node->children.push_back(Group(depth + 1));
    return node;
  }
  std::vector<std::unique_ptr<SLeaf>> leaves;
  std::vector<std::unique_ptr<CFrameLayoutHandler>> nodes;
  std::vector<CFrameLayoutHandler*> all;
  CFrameLayoutHandler* root = nullptr;
};

void BM_LayoutPlace(benchmark::State& state) {
  const int children = 1000 * int(state.range(0));
  STree tree(children);
  for (auto _ : state) {
    double w = 0, h = 0;
    tree.root->GetSize(w, h);
    tree.root->SetPos(0, 0, w, h, true);
    benchmark::DoNotOptimize(w);
  }
  long measured = 0;
  for (const auto& leaf : tree.leaves) measured += leaf->measured;
  state.counters["measures"] = double(measured) / double(children) / double(state.iterations());
  state.counters["children"] = children;
  state.counters["us_per_child"] = benchmark::Counter(double(children) / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

API_Guid Guid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return GS::Guid::Parse(text);
}

void BM_BuildOrder(benchmark::State& state) {
  const int frames = 400 * int(state.range(0));
  CFramePrintOrder order;
  // Three quarters are drawings in rows; every third of them holds a smaller frame.
  int n = 0;
  for (int i = 0; n < frames; ++i) {
    const double x = (i % 40) * 12.0, y = (i / 40) * 9.0;
    SFrameDrawingItem item;
    item.guid = Guid(++n);
    item.xMin = x;
    item.yMin = y;
    item.xMax = x + 10;
    item.yMax = y + 7;
    order.AddItem(item, false);
    if (i % 3 == 0 && n < frames) {
      SFrameDrawingItem inner = item;
      inner.guid = Guid(++n);
      inner.xMin += 1;
      inner.yMin += 1;
      inner.xMax -= 1;
      inner.yMax -= 1;
      inner.printOrder = i % 5;
      order.AddItem(inner, false);
    }
  }
  for (auto _ : state) {
    order.BuildOrder();
    benchmark::DoNotOptimize(order.entries.data());
  }
  state.counters["frames"] = frames;
  state.counters["entries"] = double(order.entries.size());
  state.counters["us_per_frame"] = benchmark::Counter(double(frames) / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// The per-unit cost of each size against the first size's, by benchmark.
double RatioToFirst(std::map<int, double>& figures, int size, double micros) {
  figures[size] = micros;
  const auto first = figures.begin();
  return (micros / size) / (first->second / first->first);
}

void BM_CollectStory(benchmark::State& state) {
  const int frames = 400 * int(state.range(0));
  elembench::SceneHost scene(elembench::kThreeLayerCatalogue);
  SpTest::TestHost& test = scene.test;
  test.LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const Int32 print = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kPrintFramePart));
  const Int32 thing = test.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Thing", GS::Guid::Generate(), 1, 1, {}));
  if (print <= 0) {
    state.SkipWithError("the print frame part does not load");
    return;
  }
  // As BM_BuildOrder: rows of drawings, every third holding a smaller frame.
  int n = 0;
  for (int i = 0; n < frames; ++i) {
    const double x = (i % 40) * 12.0, y = (i / 40) * 9.0;
    std::vector<API_Guid> made{test.Create(SpHost::MakeObject(print, {x, y}, 0, 10, 7))};
    ++n;
    if (i % 3 == 0 && n < frames) {
      made.push_back(test.Create(SpHost::MakeObject(print, {x + 1, y + 1}, 0, 8, 5)));
      ++n;
    }
    for (const API_Guid& frame : made) {
      const API_Guid element = test.Create(SpHost::MakeObject(thing, {x, y - 50}, 0, 1, 1));
      CFrameElemRelations relations;
      relations.OpenGuid(element, false);
      relations.relations.Add(kRelLayerFrame, frame);
      if (relations.Save(false) != NoError) {
        state.SkipWithError("a relation is not saved");
        return;
      }
    }
  }
  static std::map<int, double> figures;
  double seconds = 0;
  std::size_t entries = 0;
  for (auto _ : state) {
    CFrameOpEnv env;
    kl::CElemListHolder all;
    if (all.Fill(HostElemType::Object, 0, true) != NoError) {
      state.SkipWithError("the objects cannot be listed");
      break;
    }
    CFrameDrawingList list;
    test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    list.CollectStory(env.Context(), 0, all, false, false);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double round = wall - 1e-9 * double(test.Host().HostTimeNs());
    state.SetIterationTime(round);
    seconds += round;
    if (list.printOrder.Items().size() != std::size_t(frames)) {
      state.SkipWithError("not every frame was collected");
      break;
    }
    entries = list.printOrder.entries.size();
  }
  if (state.iterations() == 0) return;
  const double micros = 1e6 * seconds / double(state.iterations());
  state.counters["frames"] = frames;
  state.counters["entries"] = double(entries);
  state.counters["us_per_collect"] = micros;
  state.counters["us_per_frame"] = micros / frames;
  state.counters["ratio_to_1x"] = RatioToFirst(figures, frames, micros);
}

using SPlankScene = elembench::PlankRowScene;

void BM_ViewSetUp(benchmark::State& state) {
  const int planks = int(state.range(0));
  SPlankScene scene(planks);
  const XMLItem definition =
      XMLItem::Parse(R"(<projections><group><projection id="front" type="front" exclude="outer,inner"/></group></projections>)");
  static std::map<int, double> figures;
  double seconds = 0;
  UInt64 calls = 0;
  for (auto _ : state) {
    CFrameOpEnv env;
    CFrameElemParent element;
    if (!element.Open(GetOpEnvX().Context(), scene.layers[0], true, nullptr, kElemOpenPlanks)) {
      state.SkipWithError("the element does not open");
      break;
    }
    CFrameElem& master = element.GetMasterElemX();
    CFrameElemDrawing drawing;
    scene.host.test.Host().ResetHostTime();
    const UInt64 callsBefore = scene.host.test.Host().CallCount();
    const auto start = std::chrono::steady_clock::now();
    drawing.ParseLayout(env.Context(), master, definition);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    calls = scene.host.test.Host().CallCount() - callsBefore;
    const double round = wall - 1e-9 * double(scene.host.test.Host().HostTimeNs());
    state.SetIterationTime(round);
    seconds += round;
    if (drawing.groups.size() != 1 || drawing.groups[0]->planks.size() != std::size_t(planks)) {
      state.SkipWithError("the view did not take every plank");
      break;
    }
  }
  if (state.iterations() == 0) return;
  const double micros = 1e6 * seconds / double(state.iterations());
  state.counters["host_calls"] = double(calls);
  state.counters["us_per_view"] = micros;
  state.counters["us_per_plank"] = micros / planks;
  state.counters["ratio_to_1x"] = RatioToFirst(figures, planks, micros);
}

}  // namespace

BENCHMARK(BM_LayoutPlace)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildOrder)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectStory)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The set-up takes a tenth of a millisecond, the element's opening around it (not
// timed) tens: a short minimum of timed time keeps a run to seconds, not minutes.
BENCHMARK(BM_ViewSetUp)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->UseManualTime()
    ->MinTime(0.02)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
