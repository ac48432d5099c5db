// The label clean-up's cost, no host involved (the host's time is thus excluded).
//
// BM_LabelCleanup: the plank ID labels of a 60 m wall's views at 1× (about 2,000
// labels; a 120 m and a 240 m wall at 2× and 4×): six views one above the other,
// each with a stud every 0.6 m (its ID up the stud), the plates' and noggins' IDs
// along them, and about a third of all labels in clusters of three stacked on each
// other (planks of equal position in adjacent layers). Each round copies the labels and
// runs both passes (the clusters, then the per-kind placement) with the fixed
// texts of the views in the index. Printed: us (per round), labels, moved,
// us_per_label (compare across sizes).
// Target: both passes under 40 ms at 1×, the per-label cost within 1.3 at 2× and 4×
// (pairs come from the box index, never from all pairs).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "Drawings/LabelCleanup.hpp"
#include "Elements/ProjRun.hpp"

namespace {

struct SPlankOwner : IFrameCleanupOwner {
  void MoveItem(SFrameCleanupItem&, const API_Coord&) override { ++moves; }
  const std::vector<API_Coord>* ItemOutline(const SFrameCleanupItem& item) override {
    return &outlines[std::size_t(item.kind == kCleanupPlankId ? planks.at(&item) : 0)];
  }
  long moves = 0;
  std::vector<std::vector<API_Coord>> outlines;
  std::map<const SFrameCleanupItem*, std::size_t> planks;
};

std::vector<API_Coord> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The labels of the wall `length` long, their planks' outlines in the owner.
struct SWall {
  CFrameCleanupList labels;
  std::vector<API_Box> texts;
  SPlankOwner owner;
};

void BuildWall(double length, SWall& wall) {
  constexpr double kViewPitch = 4.0, kLabel = 0.5, kHigh = 0.12;
  const auto label = [&](const std::vector<API_Coord>& polygon, API_Coord dir, const std::vector<API_Coord>& plank) {
    auto item = std::make_shared<SFrameCleanupItem>();
    item->polygon = polygon;
    item->UpdateBox();
    item->dir = dir;
    item->kind = kCleanupPlankId;
    item->owner = &wall.owner;
    // Along the plank both ways and off it across.
    item->candidates = {{dir.x * 1.0, dir.y * 1.0}, {-dir.x * 1.0, -dir.y * 1.0}, {-dir.y * 0.3, dir.x * 0.3}};
    wall.owner.outlines.push_back(plank);
    wall.owner.planks[item.get()] = wall.owner.outlines.size() - 1;
    wall.labels.push_back(item);
  };
  for (int view = 0; view < 6; ++view) {
    const double y0 = view * kViewPitch;
    // A stud every 0.6: its ID up the stud in its middle.
    for (double x = 0.3; x < length; x += 0.6) {
      const std::vector<API_Coord> stud = Rect(x - 0.0225, y0, x + 0.0225, y0 + 2.7);
      label(Rect(x - kHigh / 2, y0 + 1.1, x + kHigh / 2, y0 + 1.1 + kLabel), {0, 1}, stud);
    }
    // A plate label every 1.2 along the bottom and the top plate.
    for (double x = 0.4; x < length; x += 1.2)
      for (const double y : {y0 + 0.01, y0 + 2.63}) {
        const std::vector<API_Coord> plate = Rect(x - 0.6, y - 0.01, x + 0.6, y + 0.055);
        label(Rect(x, y, x + kLabel, y + kHigh), {1, 0}, plate);
      }
    // A noggin label every 1.2 at mid-height.
    for (double x = 0.1; x < length; x += 1.2) {
      const std::vector<API_Coord> noggin = Rect(x - 0.1, y0 + 0.95, x + 0.7, y0 + 1.05);
      label(Rect(x, y0 + 0.94, x + kLabel, y0 + 0.94 + kHigh), {1, 0}, noggin);
    }
    // Clusters: three IDs stacked at one place (a blocking and the planks in front
    // of and behind it), every 1.5.
    for (double x = 0.45; x < length; x += 1.5) {
      const std::vector<API_Coord> noggin = Rect(x - 0.3, y0 + 0.9, x + 0.3, y0 + 1.8);
      for (int k = 0; k < 3; ++k) label(Rect(x, y0 + 1.35, x + kLabel, y0 + 1.35 + kHigh), {1, 0}, noggin);
    }
    // The view's title and dimension texts: fixed.
    wall.texts.push_back(API_Box{0, y0 - 0.6, 3, y0 - 0.3});
    for (double x = 0; x < length; x += 3.0) wall.texts.push_back(API_Box{x, y0 - 0.25, x + 0.4, y0 - 0.1});
  }
}

void BM_LabelCleanup(benchmark::State& state) {
  SWall wall;
  BuildWall(60.0 * double(state.range(0)), wall);
  CFrameProjSettings settings;
  long moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CFrameCleanupList items;
    items.reserve(wall.labels.size() + wall.texts.size());
    std::map<const SFrameCleanupItem*, std::size_t> planks;
    for (const auto& label : wall.labels) {
      items.push_back(std::make_shared<SFrameCleanupItem>(*label));
      planks[items.back().get()] = wall.owner.planks.at(label.get());
    }
    std::swap(planks, wall.owner.planks);
    state.ResumeTiming();
    CFrameCleanupIndex index;
    moved = RunLabelCleanup(settings, items, wall.texts, index);
    benchmark::DoNotOptimize(moved);
    state.PauseTiming();
    std::swap(planks, wall.owner.planks);
    state.ResumeTiming();
  }
  const double labels = double(wall.labels.size());
  state.counters["labels"] = labels;
  state.counters["moved"] = double(moved);
  state.counters["us_per_label"] =
      benchmark::Counter(labels / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LabelCleanup)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
