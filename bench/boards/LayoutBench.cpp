// The layout search on the sample house's longest wall: 10 x 2.8 m, studs every
// 0.6, two windows and a door, one layer, strategy 1; and the same wall two and
// four times as long with its openings repeated (time per metre should stay flat).
//
// The framed wall: the same openings framed as the wall generator frames them (a
// king stud and a jack under a header at each side, cripples over the headers and
// under the sills, plates spliced on studs within their stock, sills and a row of
// noggings as rails), 10, 20 and 40 m.
// Every joint is charged there and the completion weighs the studs in reach, so
// this is the case that shows what the search costs on a real wall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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

// Stud and plate sizes of the framed wall: 45 mm members, plates 45 mm high.
constexpr double kHalfStud = 0.0225;
constexpr double kPlate = 0.045;
// The plates' stock length.
constexpr double kStock = 6.0;

struct Opening {
  double x1, x2, sill;  // sill 0: a door
};

CFrameLayoutRequest FramedWall(int repeats) {
  const double length = 10.0 * repeats, height = 2.7, head = 2.1, header = 0.195;
  std::vector<Opening> openings;
  for (int k = 0; k < repeats; ++k) {
    const double o = 10.0 * k;
    openings.push_back({o + 1.3, o + 2.5, 0.9});
    openings.push_back({o + 4.1, o + 5.0, 0});
    openings.push_back({o + 6.7, o + 8.5, 0.9});
  }
  CklgeoPoly area = Rect(0, 0, length, height);
  for (const Opening& op : openings)
    area.ApplyOp(Rect(op.x1, op.sill > 0 ? op.sill : -0.1, op.x2, head), &CklgeoPoly::Difference);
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
  const auto stud = [&](double x, double y1, double y2) {
    CFrameBoardingStud s;
    s.line.Set(x, y1, x, y2);
    s.hasPlank = true;
    r.studs.push_back(s);
  };
  const auto rail = [&](double x1, double y1, double x2, double y2) { r.rails.push_back({{x1, y1, x2, y2}}); };
  // The grid: studs every 0.6 and one at each end; where an opening's framing
  // stands, cripples over its header and under its sill.
  std::vector<double> grid;
  for (double x = kHalfStud; x < length - 0.1; x += 0.6) grid.push_back(x);
  grid.push_back(length - kHalfStud);
  for (double x : grid) {
    const Opening* in = nullptr;
    for (const Opening& op : openings)
      if (x > op.x1 - 4 * kHalfStud && x < op.x2 + 4 * kHalfStud) in = &op;
    if (in == nullptr) {
      stud(x, kPlate, height - kPlate);
      continue;
    }
    if (x <= in->x1 || x >= in->x2) continue;  // the king and jack stand there
    stud(x, head + header, height - kPlate);
    if (in->sill > 0) stud(x, kPlate, in->sill - kPlate);
  }
  for (const Opening& op : openings) {
    stud(op.x1 - 3 * kHalfStud, kPlate, height - kPlate);  // kings
    stud(op.x2 + 3 * kHalfStud, kPlate, height - kPlate);
    stud(op.x1 - kHalfStud, kPlate, head);  // jacks
    stud(op.x2 + kHalfStud, kPlate, head);
    rail(op.x1 - 2 * kHalfStud, head, op.x2 + 2 * kHalfStud, head + header);
    if (op.sill > 0) rail(op.x1, op.sill - kPlate, op.x2, op.sill);
  }
  // Plates (the bottom one stops at the doors) and a row of noggings at mid height.
  // A plate longer than its 6 m stock is spliced as the framing splices it: each
  // piece ends on the farthest grid stud within the stock.
  const auto plate = [&](double x1, double x2, double y1, double y2) {
    while (x2 - x1 > kStock) {
      double joint = x1 + kStock;
      for (double x : grid)
        if (x > x1 + 0.6 && x <= x1 + kStock) joint = x;
      rail(x1, y1, joint, y2);
      x1 = joint;
    }
    rail(x1, y1, x2, y2);
  };
  double from = 0;
  for (const Opening& op : openings)
    if (op.sill == 0) {
      plate(from, op.x1, 0, kPlate);
      from = op.x2;
    }
  plate(from, length, 0, kPlate);
  plate(0, length, height - kPlate, height);
  std::vector<double> full;
  for (const CFrameBoardingStud& s : r.studs)
    if (s.line.maxY > 1.4 && s.line.minY < 1.2) full.push_back(s.X());
  std::sort(full.begin(), full.end());
  for (size_t i = 0; i + 1 < full.size(); ++i) {
    bool across = false;
    for (const Opening& op : openings) across = across || (op.x1 > full[i] && op.x1 < full[i + 1]);
    if (!across && full[i + 1] - full[i] > 0.1) rail(full[i] + kHalfStud, 1.2, full[i + 1] - kHalfStud, 1.245);
  }
  r.areaPolygon = area;
  r.toCover.push_back(area);
  return r;
}

void BM_LayoutFramedWall(benchmark::State& state) {
  const CFrameLayoutRequest req = FramedWall(int(state.range(0)));
  size_t pieces = 0;
  for (auto _ : state) {
    const CFrameLayoutResult r = RunBoardLayout(req);
    pieces = r.pieces.size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = double(pieces);
  state.counters["metres"] = 10.0 * double(state.range(0));
}
BENCHMARK(BM_LayoutFramedWall)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
