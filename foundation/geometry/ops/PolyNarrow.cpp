// Narrow-part removal.
//
// Every pair of edges (h, t) running opposite within 1 degree, with t on h's left
// (the material side of an outer contour and of a hole) closer than the width at
// both of t's ends, bounds a strip. The strip is closed at each end by the
// neighbouring edge that cuts across it there (so an L-shaped joint is cut along
// its corner), or by a perpendicular to h when no neighbour does. The pair test is
// quadratic in the edge count; the cheap direction test runs first.
#include <cmath>
#include <vector>

#include "KlgeoOps/PolyNarrow.hpp"

namespace klgeo {

namespace {

// -cos 1 degree: unit directions whose dot product is at most this run opposite.
constexpr double kOppositeCos = -0.9998476951563913;
// Distances of t from h's line below this do not make a strip.
constexpr double kMinGap = 1e-5;
// t's feet must lie this far inside h's ends.
constexpr double kFootEps = 1e-4;
// Meeting points of neighbours count inside an edge's box widened by this.
constexpr double kBoxEps = 1e-5;
// A closing edge shorter than this (|dx| + |dy|) repeats the first point.
constexpr double kClosingEps = 2e-5;
constexpr double kFar = 1e100;

struct Edges {
  std::vector<CLine2D> lines;
  std::vector<int> contour;
};

Edges CollectEdges(const CklgeoPoly& poly) {
  Edges e;
  e.lines.reserve(poly.vertices.size());
  e.contour.reserve(poly.vertices.size());
  int contour = 0;
  size_t first = 0;
  for (size_t i = 0; i < poly.vertices.size(); ++i) {
    const CklgeoVertex& v = poly.vertices[i];
    if (v.status & PGEdgeSentinel) break;
    if (v.status & PGEdgeHoleBegin) {
      ++contour;
      first = i;
    } else if (i > first) {
      const CklgeoVertex& a = poly.vertices[i - 1];
      CLine2D l;
      l.Set(a.x, a.y, v.x, v.y);
      e.lines.push_back(l);
      e.contour.push_back(contour);
    }
    if (v.status & PGEdgeContourEnd) {
      const CklgeoVertex& f = poly.vertices[first];
      if (std::fabs(f.x - v.x) + std::fabs(f.y - v.y) >= kClosingEps) {
        CLine2D l;
        l.Set(v.x, v.y, f.x, f.y);
        e.lines.push_back(l);
        e.contour.push_back(contour);
      }
      first = i + 1;
    }
  }
  return e;
}

bool InBox(const CLine2D& l, double x, double y) {
  return x >= l.minX - kBoxEps && x <= l.maxX + kBoxEps && y >= l.minY - kBoxEps && y <= l.maxY + kBoxEps;
}

// The perpendicular to h through its point at position t.
CLine2D Perpendicular(const CLine2D& h, double t) {
  double x, y;
  h.PointAt(t, x, y);
  CLine2D l;
  l.Set(x, y, x - h.dy, y + h.dx);
  return l;
}

class NarrowFinder {
 public:
  explicit NarrowFinder(const Edges& e) : e_(e) {}

  size_t Pred(size_t i) const {
    if (i > 0 && e_.contour[i - 1] == e_.contour[i]) return i - 1;
    size_t j = i;
    while (j + 1 < e_.lines.size() && e_.contour[j + 1] == e_.contour[i]) ++j;
    return j;
  }
  size_t Succ(size_t i) const {
    if (i + 1 < e_.lines.size() && e_.contour[i + 1] == e_.contour[i]) return i + 1;
    size_t j = i;
    while (j > 0 && e_.contour[j - 1] == e_.contour[i]) --j;
    return j;
  }

  // The narrow quadrilateral of edges (i, m), or false.
  bool Quad(size_t i, size_t m, double width, CklgeoPoly& quad) const {
    const CLine2D& h = e_.lines[i];
    const CLine2D& t = e_.lines[m];
    if (h.Ux() * t.Ux() + h.Uy() * t.Uy() > kOppositeCos) return false;
    double posA = 0, posB = 0;
    const double dA = -h.Project(t.x2, t.y2, false, &posA);
    const double dB = -h.Project(t.x1, t.y1, false, &posB);
    if (dA < kMinGap || dA > width || dB < kMinGap || dB > width) return false;
    if (posA > h.length - kFootEps || posB < kFootEps) return false;

    const CLine2D b1 = Boundary(h, t, Pred(i), Succ(m), posA, true);
    const CLine2D b2 = Boundary(h, t, Succ(i), Pred(m), posB, false);
    double p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y;
    if (!h.IntersectLines(b1, p1x, p1y) || !t.IntersectLines(b1, p2x, p2y)) return false;
    if (!h.IntersectLines(b2, p3x, p3y) || !t.IntersectLines(b2, p4x, p4y)) return false;
    CLine2D s1, s2;
    s1.Set(p1x, p1y, p2x, p2y);
    s2.Set(p3x, p3y, p4x, p4y);
    double cx, cy;
    if (s1.IntersectLines(s2, cx, cy) && InBox(s1, cx, cy)) return false;  // the cuts cross
    quad.Clear();
    quad.AddPoint(p1x, p1y);
    quad.AddPoint(p3x, p3y);
    quad.AddPoint(p4x, p4y);
    quad.AddPoint(p2x, p2y);
    return quad.Finish();
  }

 private:
  // The start-side (atStart) or end-side boundary of the strip between h and t:
  // tNeighbour is the neighbour of h whose line t meets, hNeighbour the neighbour
  // of t whose line h meets; the one nearer the strip's middle wins.
  CLine2D Boundary(const CLine2D& h, const CLine2D& t, size_t tNeighbour, size_t hNeighbour, double foot,
                   bool atStart) const {
    const CLine2D* chosen = nullptr;
    double best = atStart ? -kFar : kFar;
    double x, y;
    if (t.IntersectLines(e_.lines[tNeighbour], x, y) && InBox(t, x, y)) {
      chosen = &e_.lines[tNeighbour];
      h.Project(x, y, false, &best);
    }
    if (h.IntersectLines(e_.lines[hNeighbour], x, y) && InBox(h, x, y)) {
      double pos = 0;
      h.Project(x, y, false, &pos);
      if (atStart ? pos > best : pos < best) chosen = &e_.lines[hNeighbour];
    }
    if (chosen != nullptr) return *chosen;
    return Perpendicular(h, atStart ? std::fmax(0.0, foot) : std::fmin(h.length, foot));
  }

  const Edges& e_;
};

}  // namespace

bool CutNarrowParts(const CklgeoPoly& poly, CklgeoPolyList& out, double width) {
  out.clear();
  const Edges edges = CollectEdges(poly);
  const NarrowFinder finder(edges);
  CklgeoPolyList narrow;
  CklgeoPoly quad;
  for (size_t i = 0; i < edges.lines.size(); ++i)
    for (size_t m = i + 1; m < edges.lines.size(); ++m)
      if (finder.Quad(i, m, width, quad)) narrow.push_back(quad);
  if (narrow.empty()) return false;
  out.push_back(poly);
  for (const CklgeoPoly& q : narrow) out.ApplyOp(q, true, &CklgeoPoly::Difference);
  return true;
}

}  // namespace klgeo
