// Times union, intersection and difference of plank- and wall-sized outlines
// through the polygon library (exact kernel, arcs kept) and, for the
// straight-edged ones, through Boost.Geometry (doubles, straight edges only), and
// prints microseconds per operation.
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "Klgeo/Poly.hpp"

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPoly = bg::model::polygon<BPoint>;  // clockwise, closed
using BMulti = bg::model::multi_polygon<BPoly>;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Outline {
  std::vector<std::vector<std::pair<double, double>>> rings;  // outer counter-clockwise, holes clockwise
};

CklgeoPoly ToKlgeo(const Outline& o) {
  CklgeoPoly p;
  for (const auto& ring : o.rings) {
    for (const auto& pt : ring) p.AddPoint(pt.first, pt.second);
    p.CloseContour();
  }
  p.Finish();
  return p;
}

BPoly ToBoost(const Outline& o) {
  BPoly p;
  for (size_t r = 0; r < o.rings.size(); ++r) {
    std::vector<BPoint> pts;
    for (const auto& pt : o.rings[r]) pts.emplace_back(pt.first, pt.second);
    if (r == 0) {
      bg::append(p.outer(), pts);
    } else {
      p.inners().emplace_back();
      bg::append(p.inners().back(), pts);
    }
  }
  bg::correct(p);
  return p;
}

Outline Rect(double x1, double y1, double x2, double y2) {
  return {{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}};
}

// A wall face 6000 x 2700 with a window and a door.
Outline Wall() {
  Outline w = Rect(0, 0, 6000, 2700);
  w.rings.push_back({{800, 900}, {800, 2100}, {2000, 2100}, {2000, 900}});
  w.rings.push_back({{3500, 0.5}, {3500, 2100}, {4400, 2100}, {4400, 0.5}});
  return w;
}

double Time(const std::function<void()>& fn, int reps) {
  fn();  // warm up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) fn();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
}

void Row(const char* name, const Outline& a, const Outline& b, int reps) {
  const CklgeoPoly ka = ToKlgeo(a), kb = ToKlgeo(b);
  const BPoly ba = ToBoost(a), bb = ToBoost(b);
  Int16 err = 0;
  const double ku = Time([&] { CklgeoPolyResultList l; CklgeoPoly::Union(ka, kb, l, err, nullptr, true); }, reps);
  const double ki = Time([&] { CklgeoPolyResultList l; CklgeoPoly::Intersection(ka, kb, l, err, nullptr, true); }, reps);
  const double kd = Time([&] { CklgeoPolyResultList l; CklgeoPoly::Difference(ka, kb, l, err, nullptr, true); }, reps);
  const double bu = Time([&] { BMulti m; bg::union_(ba, bb, m); }, reps);
  const double bi = Time([&] { BMulti m; bg::intersection(ba, bb, m); }, reps);
  const double bd = Time([&] { BMulti m; bg::difference(ba, bb, m); }, reps);
  std::printf("%-34s %10.1f %10.1f %10.1f   %8.1f %8.1f %8.1f\n", name, ku, ki, kd, bu, bi, bd);
}

}  // namespace

int main() {
  std::printf("microseconds per operation    polygon library: union inter diff   Boost.Geometry: union inter diff\n");
  Row("plank across plank (45 x 195)", Rect(0, 0, 4800, 195), Rect(2000, -100, 2045, 400), 200);
  Row("overlapping planks, end to end", Rect(0, 0, 4800, 195), Rect(4700, 0, 9500, 195), 200);
  Row("wall minus a stud", Wall(), Rect(2950, 0, 2995, 2700), 100);
  Row("wall and a crossing wall", Wall(), Rect(5900, -200, 6100, 2900), 100);

  // Arc outlines: Boost.Geometry has no arcs, so these run on the polygon library alone.
  CklgeoPoly rounded;  // a plank with a half-round end
  rounded.AddPoint(0, 0);
  rounded.AddArcVertex(4800, 0, 4800, 97.5, 97.5, -kPi / 2, kPi / 2, false);
  rounded.AddPoint(4800, 195);
  rounded.AddPoint(0, 195);
  rounded.Finish();
  CklgeoPoly drill;  // a round hole of 30 across the plank's edge
  drill.AddArc(4815, 195, 4800, 195, 15, 0, 2 * kPi, false);
  drill.Finish();
  Int16 err = 0;
  const double au = Time([&] { CklgeoPolyResultList l; CklgeoPoly::Union(rounded, drill, l, err, nullptr, true); }, 100);
  const double ai = Time([&] { CklgeoPolyResultList l; CklgeoPoly::Intersection(rounded, drill, l, err, nullptr, true); }, 100);
  const double ad = Time([&] { CklgeoPolyResultList l; CklgeoPoly::Difference(rounded, drill, l, err, nullptr, true); }, 100);
  std::printf("%-34s %10.1f %10.1f %10.1f   (no arcs)\n", "round-ended plank and a round cut", au, ai, ad);
  return 0;
}
