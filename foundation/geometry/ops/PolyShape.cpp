// Degenerate-outline test and the sweep test of drawing items.
#include <cmath>
#include <stdexcept>

#include "KlgeoOps/PolyShape.hpp"

namespace klgeo {

namespace {

// Points closer than this, and distances from a line below it, coincide.
constexpr double kCollinearEps = 1e-4;
// A sweep direction within this of the segment's own direction sweeps nothing.
constexpr double kDirEps = 1e-4;
// Meeting points count inside a box side widened by this.
constexpr double kSideBoxEps = 5e-4;
// A segment may lie inside the swept area for at most this length.
constexpr double kInsideEps = 1e-4;

bool IsArc(const CklgeoVertex& v) { return (v.status & PGEdgeArc) != 0; }

}  // namespace

bool IsCollinear(const CklgeoPoly& poly) {
  const std::vector<CklgeoVertex>& vs = poly.vertices;
  CLine2D ref;
  bool found = false;
  for (size_t i = 0; i + 1 < vs.size() && !found; ++i) {
    if ((vs[i].status & PGEdgeSentinel) || IsArc(vs[i])) return false;
    const CklgeoVertex& n = vs[i + 1];
    if ((n.status & PGEdgeSentinel) || IsArc(n)) return false;
    if (std::hypot(n.x - vs[i].x, n.y - vs[i].y) > kCollinearEps) {
      ref.Set(vs[i].x, vs[i].y, n.x, n.y);
      found = true;
    }
  }
  if (!found) return false;
  for (const CklgeoVertex& v : vs) {
    if (v.status & PGEdgeSentinel) break;
    if (IsArc(v) || std::fabs(ref.Project(v.x, v.y, false)) > kCollinearEps) return false;
    if (v.status & PGEdgeContourEnd) break;
  }
  return true;
}

bool IsEdgeSweepFree(const CklgeoPoly& poly, const std::vector<Seg2D>& segs, size_t index, double x, double y,
                     double margin, CklgeoPoly* swept) {
  const Seg2D& seg = segs.at(index);
  CklgeoPoly local;
  CklgeoPoly& area = swept != nullptr ? *swept : local;
  area.Clear();
  CLine2D segLine;
  segLine.Set(seg.x1, seg.y1, seg.x2, seg.y2);
  const double ux = segLine.Ux(), uy = segLine.Uy();
  if ((std::fabs(x - ux) < kDirEps && std::fabs(y - uy) < kDirEps) ||
      (std::fabs(x + ux) < kDirEps && std::fabs(y + uy) < kDirEps))
    return false;

  const PGPOLYEXT& d = poly.desc;
  const double x0 = d.xMin - margin, y0 = d.yMin - margin, x1 = d.xMax + margin, y1 = d.yMax + margin;
  CLine2D sides[4];
  sides[0].Set(x0, y0, x1, y0);  // bottom, left to right
  sides[1].Set(x1, y0, x1, y1);  // right, bottom to top
  sides[2].Set(x1, y1, x0, y1);  // top, right to left
  sides[3].Set(x0, y1, x0, y0);  // left, top to bottom
  auto addHit = [&](double px, double py) {
    CLine2D ray;
    ray.Set(px, py, px + x, py + y);
    for (const CLine2D& side : sides) {
      double hx, hy;
      if (!ray.IntersectLines(side, hx, hy)) continue;
      double pos = 0;
      ray.Project(hx, hy, false, &pos);
      if (pos <= 0) continue;
      if (hx < side.minX - kSideBoxEps || hx > side.maxX + kSideBoxEps || hy < side.minY - kSideBoxEps ||
          hy > side.maxY + kSideBoxEps)
        continue;
      area.AddPoint(hx, hy);
      return;
    }
  };
  addHit(seg.x1, seg.y1);
  addHit(seg.x2, seg.y2);
  area.AddPoint(seg.x2, seg.y2);
  area.AddPoint(seg.x1, seg.y1);
  if (!area.Finish() || area.desc.nEdges == 0) return false;
  for (const Seg2D& s : segs) {
    double inside = 0;
    area.SegmentHit(0, s.x1, s.y1, s.x2, s.y2, false, nullptr, &inside);
    if (inside > kInsideEps) return false;
  }
  return true;
}

}  // namespace klgeo
