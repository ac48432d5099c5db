// The drawing model's costs, no host involved (the host's time is thus excluded).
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
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "Drawings/Layout.hpp"
#include "Elements/ProjRun.hpp"
#include "GSRoot/Guid.hpp"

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

}  // namespace

BENCHMARK(BM_LayoutPlace)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildOrder)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
