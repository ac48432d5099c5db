// The edge collection of a layer polygon with its planks (CollectEdges, longest-run
// mode, as element scripts ask for a layer's edges): a framed wall 12 m long and
// 2.7 m high with 14 windows as holes (60 edges) and 200 planks (a bottom and a top
// plate, studs, and a sill, a header and two trimmers at each window), then the
// same at 2× and 4× (the wall, its windows and planks repeated along x). Printed:
// us_per_collect, us_per_item (per plank plus edge), ratio_to_1x (the per-item cost
// against the one at 1×: linear growth keeps it near 1) and target_us (2 ms at 1×).
// Target: under 2 ms at 1×, ratio_to_1x under 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Elements/ElemEdges.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kWallLength = 12, kWallHeight = 2.7, kWidth = 0.045;
constexpr int kWindows = 14, kStuds = 200 - 2 - 4 * kWindows;

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.AddPoint(x1, y1);
  p.AddPoint(x2, y1);
  p.AddPoint(x2, y2);
  p.AddPoint(x1, y2);
  p.CloseContour();
  p.Finish();
  return p;
}

// A plank record along the line, kWidth wide.
CFrameElemPlanks::CPlank Plank(IFramePlankHandler* handler, double x1, double y1, double x2, double y2) {
  CFrameElemPlanks::CPlank p;
  p.handler = handler;
  const bool vertical = x1 == x2;
  p.outline = vertical ? Rect(x1 - kWidth / 2, y1, x1 + kWidth / 2, y2) : Rect(x1, y1 - kWidth / 2, x2, y1 + kWidth / 2);
  p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
  p.hasOutline = true;
  return p;
}

struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> guids;
  int times = 1;

  explicit Scene(int scale) : times(scale) {
    const Int32 timber = benchhost::StartWithTimberPart(test, 0.145, elembench::kBlocks);
    for (int i = 0; i < 200 * times; ++i) guids.push_back(test.Create(SpHost::MakeObject(timber, {0, 0}, 0, 0.045, 0.145)));
  }
  ~Scene() { ResetBlocksForTest(); }

  // The wall's outline and planks, read in the running command.
  void Build(CklgeoPoly& outline, CFrameElemPlanks& planks) const {
    const double length = kWallLength * times;
    outline.Clear();
    outline.AddPoint(0, 0);
    outline.AddPoint(length, 0);
    outline.AddPoint(length, kWallHeight);
    outline.AddPoint(0, kWallHeight);
    outline.CloseContour();
    auto& list = planks.Planks();
    list.clear();
    std::size_t next = 0;
    auto handler = [&] { return GetPlankX(guids[next++], true); };
    list.push_back(Plank(handler(), 0, kWidth / 2, length, kWidth / 2));
    list.push_back(Plank(handler(), 0, kWallHeight - kWidth / 2, length, kWallHeight - kWidth / 2));
    const double pitch = kWallLength / kWindows;
    for (int w = 0; w < kWindows * times; ++w) {
      const double x1 = w * pitch + 0.2, x2 = x1 + 0.4, y1 = 0.9, y2 = 2.1;
      outline.AddPoint(x1, y1);
      outline.AddPoint(x2, y1);
      outline.AddPoint(x2, y2);
      outline.AddPoint(x1, y2);
      outline.CloseContour();
      list.push_back(Plank(handler(), x1, y1 - kWidth / 2, x2, y1 - kWidth / 2));
      list.push_back(Plank(handler(), x1, y2 + kWidth / 2, x2, y2 + kWidth / 2));
      list.push_back(Plank(handler(), x1 - kWidth / 2, kWidth, x1 - kWidth / 2, kWallHeight - kWidth));
      list.push_back(Plank(handler(), x2 + kWidth / 2, kWidth, x2 + kWidth / 2, kWallHeight - kWidth));
    }
    for (int s = 0; s < kStuds * times; ++s) {
      const double x = (s + 0.5) * length / (kStuds * times);
      list.push_back(Plank(handler(), x, kWidth, x, kWallHeight - kWidth));
    }
    if (!outline.Finish()) throw std::runtime_error("the wall's outline does not finish");
  }
};

std::map<int, double>& PerItem() {
  static std::map<int, double> figures;
  return figures;
}

void BM_CollectEdges(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  Scene scene(times);
  double seconds = 0;
  std::size_t items = 0;
  CFrameOpEnv env;
  if (RunEnvCommand(
          env, false,
          [&] {
            CklgeoPoly outline;
            CFrameElemPlanks planks;
            scene.Build(outline, planks);
            SEdgeList outer;
            SEdgeHoleLists holes;
            for (auto _ : state) {
              const auto start = std::chrono::steady_clock::now();
              CollectEdges(&planks, outline, outer, holes, EdgeCollectMode::kLongestRun);
              const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
              state.SetIterationTime(round);
              seconds += round;
            }
            std::size_t edges = outer.size(), covered = 0;
            for (const SEdgeList& h : holes) edges += h.size();
            for (const SEdgeList& h : holes)
              for (const SEdge& e : h) covered += e.used != 0 ? 1 : 0;
            if (covered != holes.size() * 4) state.SkipWithError("a window edge without its plank");
            items = planks.Planks().size() + edges;
          },
          true) != NoError)
    state.SkipWithError("the command failed");
  const double micros = 1e6 * seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double perItem = micros / static_cast<double>(std::max<std::size_t>(items, 1));
  PerItem()[times] = perItem;
  state.counters["us_per_collect"] = micros;
  state.counters["us_per_item"] = perItem;
  state.counters["ratio_to_1x"] = PerItem().count(1) != 0 ? perItem / PerItem()[1] : 1.0;
  state.counters["target_us"] = 2000.0 * times;
}
BENCHMARK(BM_CollectEdges)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
