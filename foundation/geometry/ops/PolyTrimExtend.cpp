// Making an outline end at a line (the begin or end of a panel, layer or board).
//
// When any outer vertex lies right of the line, the part beyond it is cut off.
// Otherwise the edges that run towards the line are stretched up to it: each edge
// k that meets the line ahead of (or behind) itself moves its far (near) vertex
// onto the line, provided the stretch stays outside the original outline and the
// walk along the outline reaches an edge that meets the line from the other side,
// so that the two stretched edges close the outline along the line. Marks keep an
// edge from being stretched twice in the same direction.
#include <cmath>
#include <vector>

#include "KlgeoOps/PolyLineOps.hpp"

namespace klgeo {

namespace {

// A meeting point within this distance of an edge's start is at the start.
constexpr double kAtStartEps = 1e-5;
// A stretch may run inside the outline for at most this length.
constexpr double kInsideEps = 1e-4;
// How far the cutting rectangle reaches past the outline.
constexpr double kReach = 1.0;
// Corner rule: the meeting with the far edge may lie this much inside edge k.
constexpr double kCornerEps = 1e-4;

struct EdgeRec {
  CLine2D edge;
  bool meets = false;
  double mx = 0, my = 0;  // where the edge's line meets the cutting line
  double p = 0;           // signed position of the meeting point along the edge
  bool forward = false, backward = false;
};

int SignOfP(const EdgeRec& e) {
  if (std::fabs(e.p) < kAtStartEps) return 0;
  return e.p < 0 ? -1 : 1;
}

bool Cut(CklgeoPoly& poly, const CLine2D& cut, size_t nOuter, CklgeoPolyResultList* list) {
  double sx = cut.x1, sy = cut.y1, ex = cut.x2, ey = cut.y2;
  if (!TrimSegment(poly, sx, sy, ex, ey, false, false)) return false;
  CLine2D t;
  t.Set(sx, sy, ex, ey);
  double lo = 0, hi = t.length, w = 0;
  for (size_t i = 0; i < nOuter; ++i) {
    double pos = 0;
    const double d = t.Project(poly.vertices[i].x, poly.vertices[i].y, false, &pos);
    if (d <= 0) continue;
    lo = std::fmin(lo, pos);
    hi = std::fmax(hi, pos);
    w = std::fmax(w, d);
  }
  double ax, ay, bx, by;
  t.PointAt(lo - kReach, ax, ay);
  t.PointAt(hi + kReach, bx, by);
  CLine2D ab;
  const bool hasLength = ab.Set(ax, ay, bx, by);
  const double nx = hasLength ? ab.Uy() : 0, ny = hasLength ? -ab.Ux() : 0;
  const double depth = w + kReach;
  CklgeoPoly rect;
  rect.AddPoint(ax, ay);
  rect.AddPoint(ax + depth * nx, ay + depth * ny);
  rect.AddPoint(bx + depth * nx, by + depth * ny);
  rect.AddPoint(bx, by);
  rect.Finish();
  if (poly.ApplyOp(rect, &CklgeoPoly::Difference)) return true;
  if (list != nullptr) {
    Int16 error = 0;
    // A rectangle covering the outline leaves the list empty, without an error.
    CklgeoPoly::Difference(poly, rect, *list, error, nullptr, true);
  }
  return false;
}

}  // namespace

bool TrimOrExtendToLine(CklgeoPoly& poly, const CLine2D& line, CklgeoPolyResultList* list) {
  size_t n = 0;
  while (n < poly.vertices.size() && !(poly.vertices[n].status & PGEdgeSentinel)) {
    ++n;
    if (poly.vertices[n - 1].status & PGEdgeContourEnd) break;
  }
  if (n < 2) return false;
  const CklgeoPoly original(poly);

  std::vector<EdgeRec> recs(n);
  for (size_t k = 0; k < n; ++k) {
    const CklgeoVertex& a = poly.vertices[k];
    const CklgeoVertex& b = poly.vertices[(k + 1) % n];
    EdgeRec& r = recs[k];
    r.edge.Set(a.x, a.y, b.x, b.y);
    r.meets = r.edge.IntersectLines(line, r.mx, r.my);
    if (!r.meets) r.mx = a.x, r.my = a.y;
    r.edge.Project(r.mx, r.my, false, &r.p);
    if (line.Project(r.mx, r.my, false) > 0 || line.Project(a.x, a.y, false) > 0)
      return Cut(poly, line, n, list);
  }

  for (size_t k = 0; k < n; ++k) {
    EdgeRec& rk = recs[k];
    const int s = SignOfP(rk);
    if (!rk.meets || s == 0) continue;
    double x1, y1, x2, y2;
    if (s > 0) {
      if (rk.forward) continue;
      rk.forward = true;
      x1 = rk.edge.x2, y1 = rk.edge.y2, x2 = rk.mx, y2 = rk.my;
    } else {
      if (rk.backward) continue;
      rk.backward = true;
      x1 = rk.mx, y1 = rk.my, x2 = rk.edge.x1, y2 = rk.edge.y1;
    }
    double inside = 0;
    if (original.SegmentHit(0, x1, y1, x2, y2, false, nullptr, &inside) || inside > kInsideEps) continue;

    // Walk to the next edge whose line meets the cutting line.
    size_t j = k;
    bool found = false;
    for (size_t step = 1; step < n; ++step) {
      j = s > 0 ? (k + step) % n : (k + n - step) % n;
      if (recs[j].meets) {
        found = true;
        break;
      }
      recs[j].forward = recs[j].backward = true;
    }
    if (!found || j == (k + 1) % n || j == (k + n - 1) % n || SignOfP(recs[j]) == s) continue;

    size_t moving;
    if (s > 0) {
      moving = (k + 1) % n;
      recs[moving].backward = true;
    } else {
      moving = k;
      recs[(k + n - 1) % n].forward = true;
    }
    double px = rk.mx, py = rk.my, qx, qy;
    if (rk.edge.IntersectLines(recs[j].edge, qx, qy)) {
      double q = 0;
      rk.edge.Project(qx, qy, false, &q);
      const bool corner = s > 0 ? (q < rk.p && q > rk.edge.length - kCornerEps) : (q > rk.p && q < kCornerEps);
      if (corner) px = qx, py = qy;
    }
    poly.vertices[moving].x = px;
    poly.vertices[moving].y = py;
  }
  if (!poly.Finish()) {
    poly.Assign(original);
    return false;
  }
  return true;
}

}  // namespace klgeo
