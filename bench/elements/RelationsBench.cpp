// The element relation map and the relations of one element, on a plan of walls:
// rooms of 4 m in a grid, one wall per room side (L corners, T junctions and
// crossings), 50, 100 and 200 walls. The map is built from the walls' boxes (the
// host's reading of the layers is not timed, nor the map's end with its command).
// Targets: the map under 50 µs per
// wall, one element's relations under 0.3 ms, both within 1.2x from 50 to 200 walls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Elements/ElemRelationMap.hpp"
#include "GSRoot/Guid.hpp"

namespace {

struct Wall {
  API_Guid guid;
  CFrameElemBox box;
  std::shared_ptr<const CFrameElemMapElement> element;
};

std::vector<Wall> Plan(std::size_t count) {
  std::vector<Wall> walls;
  const double t = 0.17;
  for (int k = 1; walls.size() < count; ++k) {
    walls.clear();
    for (int i = 0; i <= k && walls.size() < count; ++i)
      for (int j = 0; j < k && walls.size() < count; ++j)
        for (int dir = 0; dir < 2 && walls.size() < count; ++dir) {
          // Along x on line i, or along y on column i; each runs over the crossing walls.
          const double a = 4.0 * i, b0 = 4.0 * j - t / 2, b1 = 4.0 * (j + 1) + t / 2;
          Wall w;
          GS::Guid g;
          g.time_low = static_cast<UInt32>(walls.size() + 1);
          w.guid = g;
          CFramePlankFrame& f = w.box.frame;
          f.S = dir == 0 ? FrameVec{b0, a, 0} : FrameVec{a, b0, 0};
          f.X = dir == 0 ? FrameVec{1, 0, 0} : FrameVec{0, 1, 0};
          f.Z = {0, 0, 1};
          f.Y = f.Z.Cross(f.X);
          f.L = b1 - b0;
          f.E = f.S + f.X * f.L;
          f.W = t;
          f.H = 2.7;
          auto e = std::make_shared<CFrameElemMapElement>();
          const FrameVec hi = f.S + f.Y * (t / 2), lo = f.S - f.Y * (t / 2);
          e->faces[0] = {f.Y.x, f.Y.y, f.Y.z, -f.Y.Dot(hi)};
          e->faces[1] = {-f.Y.x, -f.Y.y, -f.Y.z, f.Y.Dot(lo)};
          e->thickness = t;
          e->key = w.guid;
          e->typeId = (i + j) % 2 ? "EW" : "IW";
          w.element = e;
          walls.push_back(w);
        }
    if (walls.size() >= count) break;
  }
  return walls;
}

void BM_RelationMapBuilt(benchmark::State& state) {
  const std::vector<Wall> walls = Plan(static_cast<std::size_t>(state.range(0)));
  double seconds = 0;
  for (auto _ : state) {
    // Only the making is timed: the map is dropped once at a command's end.
    auto map = std::make_unique<CFrameElemRelationMap>();
    const auto start = std::chrono::steady_clock::now();
    for (const Wall& w : walls) map->AddItem(w.guid, w.box, w.element);
    // The boxes go into the collision world's tree at the first query: part of the making.
    std::vector<const CFrameElemMapItem*> near;
    map->Candidates(walls.front().box, kElemTouchTolerance, near);
    const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(round);
    seconds += round;
    benchmark::DoNotOptimize(near.size());
  }
  state.counters["us_per_wall"] = 1e6 * seconds / static_cast<double>(state.iterations()) / walls.size();
}
BENCHMARK(BM_RelationMapBuilt)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ElementRelations(benchmark::State& state) {
  const std::vector<Wall> walls = Plan(static_cast<std::size_t>(state.range(0)));
  CFrameElemRelationMap map;
  for (const Wall& w : walls) map.AddItem(w.guid, w.box, w.element);
  std::vector<CFrameElemRelation> out;
  std::size_t i = 0;
  for (auto _ : state) {
    const Wall& w = walls[i++ % walls.size()];
    CollectElemRelations(map, w.guid, w.box.frame, *w.element, w.element->typeId, out, true, 0.001);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_ElementRelations)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
