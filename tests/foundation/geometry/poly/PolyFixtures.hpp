// Small polygons built in the tests.
#pragma once
#include <cmath>

#include "KlgeoPoly/Poly.hpp"

namespace fixtures {

constexpr double kPi = 3.14159265358979323846;

inline CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

// A full disc of radius r around (cx, cy), as two half circles.
inline CklgeoPoly Disc(double cx, double cy, double r) {
  CklgeoPoly p;
  p.AddArc(cx + r, cy, cx, cy, r, 0, 2 * kPi, false);
  p.Finish();
  return p;
}

// The upper half disc over the diameter from (cx - r, cy) to (cx + r, cy).
inline CklgeoPoly HalfDisc(double cx, double cy, double r) {
  CklgeoPoly p;
  p.AddPoint(cx - r, cy);
  p.AddArcVertex(cx + r, cy, cx, cy, r, 0, kPi, false);
  p.Finish();
  return p;
}

// A square with a centred square hole.
inline CklgeoPoly SquareWithHole(double size, double hole) {
  CklgeoPoly p;
  p.AddPoint(0, 0);
  p.AddPoint(size, 0);
  p.AddPoint(size, size);
  p.AddPoint(0, size);
  p.CloseContour();
  const double a = (size - hole) / 2, b = a + hole;
  p.AddPoint(a, a);
  p.AddPoint(a, b);
  p.AddPoint(b, b);
  p.AddPoint(b, a);
  p.CloseContour();
  p.Finish();
  return p;
}

inline CklgeoPoly FromPoints(std::initializer_list<std::pair<double, double>> pts) {
  CklgeoPoly p;
  for (const auto& xy : pts) p.AddPoint(xy.first, xy.second);
  p.Finish();
  return p;
}

inline double Area(const CklgeoPoly& p) {
  double a = 0;
  p.GetArea(a);
  return a;
}

inline double Area(const CklgeoPolyResultList& list) {
  double sum = 0;
  for (size_t i = 0; i < list.size(); ++i) sum += Area(list[i]);
  return sum;
}

inline int CountArcs(const CklgeoPoly& p) {
  int n = 0;
  for (const auto& v : p.vertices)
    if ((v.status & PGEdgeArc) && !(v.status & PGEdgeSentinel)) ++n;
  return n;
}

inline int CountSentinels(const CklgeoPoly& p) {
  int n = 0;
  for (const auto& v : p.vertices)
    if (v.status & PGEdgeSentinel) ++n;
  return n;
}

}  // namespace fixtures
