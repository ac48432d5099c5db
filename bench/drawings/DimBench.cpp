// The cost of a view's dimension lines, no host involved (the host's time is thus
// excluded): the points of the demo's "wallframe" lines collected on a wall's front
// view and its special lines found.
//
// BM_WallFrameDims: a 60 m wall at 1× (120 m and 240 m at 2× and 4×) with a stud
// every 0.6, a window every 3 m with its sill and header, plates and noggings, seen
// from the front; the set's lines (stud centres, plate heights, openings, overall
// length) collected and the windows' heights line and the diagonal found, once per
// round. Printed: us (per round), us_per_stud (compare across sizes).
// Target: under 20 ms at 1×, the per-stud cost within 1.3× at 2× and 4× (points go
// in by binary search; each line visits each plank once).
//
// BM_LimitDistDims: the stud centres of lines with "limitdist", same sizes.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "Drawings/ViewDims.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

SFrameDimPlank Box(double x1, double y1, double x2, double y2, API_Coord axis, const char* group) {
  SFrameDimPlank p;
  p.copy.typeID = 6;
  p.outline = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  p.axis = axis;
  // The centre line in the layer's plane (drawn where the plane lies).
  if (axis.x != 0)
    p.planeAxis = {API_Coord{x1, (y1 + y2) / 2}, API_Coord{x2, (y1 + y2) / 2}};
  else
    p.planeAxis = {API_Coord{(x1 + x2) / 2, y1}, API_Coord{(x1 + x2) / 2, y2}};
  p.group = group;
  p.layerType = "core";
  return p;
}

// A wall `length` long, 2.6 high.
SFrameDimSource Wall(double length) {
  SFrameDimSource s;
  s.planks.push_back(Box(0, 0, length, 0.045, {1, 0}, "bottom_force"));
  s.planks.push_back(Box(0, 2.555, length, 2.6, {1, 0}, "top_force"));
  for (double x = 0; x <= length - 0.045; x += 0.6) s.planks.push_back(Box(x, 0.045, x + 0.045, 2.555, {0, 1}, "vertical"));
  for (double x = 1.0; x + 1.2 < length; x += 3.0) {
    s.openings.push_back({API_Coord{x, 0.9}, API_Coord{x + 1.0, 2.1}});
    s.openingKinds.push_back(0);
    s.planks.push_back(Box(x - 0.045, 0.855, x + 1.045, 0.9, {1, 0}, "vertical_y"));
    s.planks.push_back(Box(x - 0.045, 2.1, x + 1.045, 2.145, {1, 0}, "lintel"));
  }
  for (double x = 0.045; x + 0.6 < length; x += 0.6) s.planks.push_back(Box(x, 1.2, x + 0.555, 1.245, {1, 0}, "nogging"));
  s.layers = {{"core", {0, 0}, {length, 2.6}, true}};
  const std::vector<API_Coord> corners{{0, 0}, {length, 0}, {length, 2.6}, {0, 2.6}};
  for (std::size_t i = 0; i < corners.size(); ++i) s.outline.push_back({corners[i], corners[(i + 1) % corners.size()]});
  CklgeoPoly plane;
  for (const API_Coord& c : corners) plane.AddPoint(c.x, c.y);
  plane.CloseContour();
  plane.Finish();
  s.layerOutline.push_back(plane);
  return s;
}

void BM_WallFrameDims(benchmark::State& state) {
  const double length = 60.0 * double(state.range(0));
  const SFrameDimSource source = Wall(length);
  const char* const lines[] = {
      R"(<dimline addy="1" anchormid="1" addminmax="11" minpoints="3"/>)",
      R"(<dimline addopeningmin="1" addopeningmax="1" addminmax="11" onlyelem="1"/>)",
      R"(<dimline addminmax="11" onlyelem="1"/>)",
      R"(<dimline addx="1" anchorfirst="1" anchorlast="1" excludegroup="nogging*" addminmax="11"/>)"};
  std::vector<XMLItem> defs;
  for (const char* text : lines) defs.push_back(XMLItem::Parse(text));
  const XMLItem opening = XMLItem::Parse(R"(<dimspec type="opening" vertdim="1" grouping="1"><dimline_win margin="0.35"/></dimspec>)");
  const XMLItem cross = XMLItem::Parse(R"(<dimspec type="cross"/>)");
  const API_Box box{0, -0.5, length + 0.3, 3.5};
  std::size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
      CFrameDimPoints line;
      line.SetLine({0, -0.5}, i == 3 ? API_Coord{0, 1} : API_Coord{1, 0});
      CollectDimPoints(source, defs[i], nullptr, line);
      points += line.Count();
    }
    for (const SFrameSpecialLine& line : OpeningVertDimLines(source, opening, box)) points += line.line.Count();
    SFrameSpecialLine diagonal;
    if (CrossDimLine(source, cross, diagonal)) points += diagonal.line.Count();
    benchmark::DoNotOptimize(points);
  }
  const double studs = length / 0.6;
  state.counters["points"] = double(points);
  state.counters["us_per_stud"] = benchmark::Counter(
      studs / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WallFrameDims)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// BM_LimitDistDims: the same wall's stud centres below, only the studs standing on
// its bottom edge ("limitdist" 0.1: the free edges swept once for the line), and
// above, only those reaching its top. Printed as above.
void BM_LimitDistDims(benchmark::State& state) {
  const double length = 60.0 * double(state.range(0));
  const SFrameDimSource source = Wall(length);
  const XMLItem below = XMLItem::Parse(R"(<dimline side="bottom" addy="1" anchormid="1" limitdist="0.1"/>)");
  const XMLItem above = XMLItem::Parse(R"(<dimline side="top" addy="1" anchormid="1" limitdist="0.1"/>)");
  std::size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const XMLItem* def : {&below, &above}) {
      CFrameDimPoints line;
      line.SetLine({0, -0.5}, {1, 0});
      CollectDimPoints(source, *def, nullptr, line);
      points += line.Count();
    }
    benchmark::DoNotOptimize(points);
  }
  const double studs = length / 0.6;
  state.counters["points"] = double(points);
  state.counters["us_per_stud"] = benchmark::Counter(
      studs / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LimitDistDims)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
