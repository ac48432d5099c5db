// The layout search on the sample house's longest wall: 10 x 2.8 m, studs every
// 0.6, two windows and a door, one layer, strategy 1; and the same wall two and
// four times as long with its openings repeated (time per metre should stay flat).
#include <benchmark/benchmark.h>

#include "Boards/BoardLayout.hpp"

namespace {

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

CFrameLayoutRequest LongWall(int repeats) {
  const double length = 10.0 * repeats, height = 2.8;
  CklgeoPoly area = Rect(0, 0, length, height);
  for (int k = 0; k < repeats; ++k) {
    const double o = 10.0 * k;
    area.ApplyOp(Rect(o + 1.3, 0.9, o + 2.5, 2.1), &CklgeoPoly::Difference);   // window
    area.ApplyOp(Rect(o + 4.1, 0.0, o + 5.0, 2.1), &CklgeoPoly::Difference);   // door
    area.ApplyOp(Rect(o + 6.7, 0.9, o + 8.5, 2.1), &CklgeoPoly::Difference);   // window
  }
  CFrameLayoutRequest r;
  CFrameBoardType osb;
  osb.width = 1.2;
  osb.height = 2.7;
  osb.cost = 1.2 * 2.7;
  CFrameBoardType half = osb;
  half.width = 0.6;
  half.cost = 0.6 * 2.7 * 0.9;
  r.types = {osb, half};
  r.strategy = kLayoutEnumerate;
  for (double x = 0; x <= length + 1e-9; x += 0.6) {
    CFrameBoardingStud s;
    s.line.Set(x, 0, x, height);
    s.hasPlank = true;
    r.studs.push_back(s);
  }
  r.areaPolygon = area;
  r.toCover.push_back(area);
  return r;
}

void BM_LayoutLongWall(benchmark::State& state) {
  const CFrameLayoutRequest req = LongWall(int(state.range(0)));
  size_t pieces = 0;
  for (auto _ : state) {
    const CFrameLayoutResult r = RunBoardLayout(req);
    pieces = r.pieces.size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = double(pieces);
  state.counters["metres"] = 10.0 * double(state.range(0));
}
BENCHMARK(BM_LayoutLongWall)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
