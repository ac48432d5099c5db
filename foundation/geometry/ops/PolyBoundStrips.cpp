// Closing notches that open onto the bounding box: where the outer contour runs
// along one side of its box in two or more separate pieces, a strip outside the
// box joins them, so the notch between becomes a hole.
#include <cmath>
#include <vector>

#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "SpText/IntervalSet.hpp"

namespace klgeo {

namespace {

// A closing edge shorter than this (|dx| + |dy|) repeats the first point.
constexpr double kClosingEps = 2e-5;
// Directions whose unit vectors differ by less than this (|dx| + |dy|) run along the side.
constexpr double kDirEps = 5e-4;
// Both ends of an edge within this distance of the side's line lie on it.
constexpr double kOnSideEps = 1e-4;
// Depth of a strip outside the box.
constexpr double kStripDepth = 10.0;

void Unit(double dx, double dy, double& ux, double& uy) {
  const double len = std::hypot(dx, dy);
  if (len < CLine2D::kLenEps) {
    ux = uy = 0;
    return;
  }
  ux = dx / len;
  uy = dy / len;
}

// Adds the strip along the side A -> B when edges touch it in two or more pieces.
int AddBoundStrip(const std::vector<Seg2D>& edges, double ax, double ay, double bx, double by,
                  CklgeoPolyList& strips) {
  CLine2D side;
  side.Set(ax, ay, bx, by);
  double ux, uy;
  Unit(bx - ax, by - ay, ux, uy);
  CIntervalSet touching(CLine2D::kLenEps);
  for (const Seg2D& e : edges) {
    double fx, fy;
    Unit(e.x2 - e.x1, e.y2 - e.y1, fx, fy);
    const bool along = std::fabs(ux - fx) + std::fabs(uy - fy) < kDirEps ||
                       std::fabs(ux + fx) + std::fabs(uy + fy) < kDirEps;
    if (!along) continue;
    double p1 = 0, p2 = 0;
    if (std::fabs(side.Project(e.x1, e.y1, false, &p1)) >= kOnSideEps) continue;
    if (std::fabs(side.Project(e.x2, e.y2, false, &p2)) >= kOnSideEps) continue;
    touching.Add(p1, p2);
  }
  if (touching.GetCount() < 2) return 0;
  const double from = touching[0].from, to = touching[touching.GetCount() - 1].to;
  const double nx = uy * kStripDepth, ny = -ux * kStripDepth;  // right of the side: outside the box
  CklgeoPoly strip;
  strip.AddPoint(ax + from * ux, ay + from * uy);
  strip.AddPoint(ax + from * ux + nx, ay + from * uy + ny);
  strip.AddPoint(ax + to * ux + nx, ay + to * uy + ny);
  strip.AddPoint(ax + to * ux, ay + to * uy);
  strip.Finish();
  strips.push_back(strip);
  return 1;
}

}  // namespace

int ExtendAtBounds(CklgeoPoly& poly, CklgeoPolyList* given) {
  CklgeoPolyList local;
  CklgeoPolyList& strips = given != nullptr ? *given : local;
  strips.clear();

  std::vector<Seg2D> edges;
  size_t first = 0, last = 0;
  for (size_t i = 0; i < poly.vertices.size(); ++i) {
    const CklgeoVertex& v = poly.vertices[i];
    if (v.status & PGEdgeSentinel) break;
    last = i;
    if ((v.status & PGEdgeContourEnd) || i + 1 >= poly.vertices.size()) break;
    const CklgeoVertex& w = poly.vertices[i + 1];
    if (w.status & PGEdgeSentinel) break;
    edges.push_back(Seg2D{v.x, v.y, w.x, w.y});
  }
  if (poly.vertices.empty() || (poly.vertices[first].status & PGEdgeSentinel)) return 0;
  const CklgeoVertex& a = poly.vertices[last];
  const CklgeoVertex& b = poly.vertices[first];
  if (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) >= kClosingEps) edges.push_back(Seg2D{a.x, a.y, b.x, b.y});

  const PGPOLYEXT& d = poly.desc;
  int count = 0;
  count += AddBoundStrip(edges, d.xMin, d.yMin, d.xMax, d.yMin, strips);  // bottom
  count += AddBoundStrip(edges, d.xMax, d.yMin, d.xMax, d.yMax, strips);  // right
  count += AddBoundStrip(edges, d.xMax, d.yMax, d.xMin, d.yMax, strips);  // top
  count += AddBoundStrip(edges, d.xMin, d.yMax, d.xMin, d.yMin, strips);  // left
  for (const CklgeoPoly& s : strips) poly.ApplyOp(s, &CklgeoPoly::Union);
  return count;
}

}  // namespace klgeo
