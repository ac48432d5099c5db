// Cutting a polygon by a line, trimming a segment to an outline, and the vertices
// on a line.
//
// A cut subtracts a rectangle along the line that reaches past the polygon's extent
// by kReach on every side (arcs' bulges included), so the host difference never
// sees a rectangle edge running along a polygon edge except on the line itself.
#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"

#include "KlgeoPoly/Angles.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace klgeo {

namespace {

// Distances across the line below this count as on it.
constexpr double kSideEps = 1e-5;
// A corner cut leaves to the polygon cut a line passing nearer than this to a
// corner, or a piece with an edge shorter than this: the boolean's tolerance might
// snap them otherwise.
constexpr double kCornerClearance = 1e-4;
// How far a cutting rectangle or a stretched segment reaches past the polygon.
constexpr double kReach = 1.0;
// A vertex within this distance of a line lies on it.
constexpr double kOnLineEps = 1e-4;
// Window of crossing positions along the given segment accepted by pick: a
// crossing just before its start counts, one at its very end does not.
constexpr double kPickStartEps = 1e-4;
constexpr double kPickEndEps = 0.001;

struct TrimCrossings {
  double sx, sy, ex, ey;
  bool any = false;
  std::vector<KlgeoPoint> points;
};

// The first crossing becomes the start, every crossing the end.
int CollectTrimCrossing(KlgeoWalkContext* ctx, double x, double y, bool, int kind) {
  if (kind != 1) return 0;
  auto* t = static_cast<TrimCrossings*>(ctx->data);
  if (!t->any) {
    t->sx = x;
    t->sy = y;
    t->any = true;
  }
  t->ex = x;
  t->ey = y;
  t->points.push_back(KlgeoPoint{x, y});
  return 0;
}

// True when the direction `angle` lies on the arc of edge v (from fi1 towards fi2,
// clockwise when the edge says so).
bool ArcPassesAngle(const CklgeoVertex& v, double angle) {
  const bool cw = (v.status & PGEdgeClockwise) != 0;
  const double sweep = CklgeoPoly::ArcSweep(v.fi1, v.fi2, cw);
  const double along = GS::ReduceAngle(cw ? v.fi1 - angle : angle - v.fi1);
  return along <= sweep;
}

// ExtentAlongLine of the outer contour, widened by the arcs' bulges: an arc edge
// reaches its circle's extreme points across and along the line wherever its sweep
// passes them, which may lie well beyond its end vertices (a disc of two half arcs
// has its vertices on one diameter only).
void ExtentWithArcs(const CklgeoPoly& poly, double sx, double sy, double ex, double ey, KlgeoBox& ext) {
  ExtentAlongLine(poly, sx, sy, ex, ey, ext, true);
  CLine2D line;
  line.Set(sx, sy, ex, ey);
  const double ux = line.Ux(), uy = line.Uy();
  const double base = std::atan2(uy, ux);
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    if ((v.status & PGEdgeArc) && v.r > 0) {
      for (int quarter = 0; quarter < 4; ++quarter) {
        const double angle = base + quarter * GS::Pi / 2;
        if (!ArcPassesAngle(v, angle)) continue;
        double pos = 0;
        const double d = line.Project(v.cx + v.r * std::cos(angle), v.cy + v.r * std::sin(angle), false, &pos);
        ext.xMin = std::fmin(ext.xMin, d);
        ext.xMax = std::fmax(ext.xMax, d);
        ext.yMin = std::fmin(ext.yMin, pos);
        ext.yMax = std::fmax(ext.yMax, pos);
      }
    }
    if (v.status & PGEdgeContourEnd) break;
  }
}

}  // namespace

bool CutByLine(CklgeoPoly& poly, double sx, double sy, double ex, double ey, int side) {
  KlgeoBox ext;
  ExtentWithArcs(poly, sx, sy, ex, ey, ext);
  const double dMin = ext.xMin, dMax = ext.xMax, pMin = ext.yMin, pMax = ext.yMax;
  const bool keepRight = side < 0;
  if (keepRight ? dMax < kSideEps : dMin > -kSideEps) {
    poly.Clear();
    return false;
  }
  if (keepRight ? dMin > -kSideEps : dMax < kSideEps) return true;

  CLine2D line;
  line.Set(sx, sy, ex, ey);
  const double ux = line.Ux(), uy = line.Uy();
  const double nx = uy, ny = -ux;  // right normal
  const double ax = sx + (pMin - kReach) * ux, ay = sy + (pMin - kReach) * uy;
  const double bx = sx + (pMax + kReach) * ux, by = sy + (pMax + kReach) * uy;
  CklgeoPoly rect;
  if (keepRight) {
    const double w = dMin - kReach;
    rect.AddPoint(ax, ay);
    rect.AddPoint(bx, by);
    rect.AddPoint(bx + w * nx, by + w * ny);
    rect.AddPoint(ax + w * nx, ay + w * ny);
  } else {
    const double w = dMax + kReach;
    rect.AddPoint(bx, by);
    rect.AddPoint(ax, ay);
    rect.AddPoint(ax + w * nx, ay + w * ny);
    rect.AddPoint(bx + w * nx, by + w * ny);
  }
  rect.Finish();

  CklgeoPolyResultList pieces;
  Int16 error = 0;
  CklgeoPoly::Difference(poly, rect, pieces, error, nullptr, true);
  if (error == KLGEO_ERR_NOTHINGLEFT) {
    poly.Clear();
    return false;
  }
  if (pieces.size() == 1) poly.Assign(pieces[0]);
  return true;
}

bool ConvexCorners(const CklgeoPoly& poly, std::vector<KlgeoPoint>& corners) {
  corners.clear();
  bool closed = false;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    if (closed || (v.status & (PGEdgeArc | PGEdgeHoleBegin))) return false;
    corners.push_back(KlgeoPoint{v.x, v.y});
    closed = (v.status & PGEdgeContourEnd) != 0;
  }
  const size_t n = corners.size();
  if (!closed || n < 3) return false;
  double turn = 0;
  for (size_t i = 0; i < n; ++i) {
    const KlgeoPoint& a = corners[i];
    const KlgeoPoint& b = corners[(i + 1) % n];
    const KlgeoPoint& c = corners[(i + 2) % n];
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (cross * turn < 0) return false;
    if (turn == 0) turn = cross;
  }
  return turn != 0;
}

int CutCornersByLine(std::vector<KlgeoPoint>& corners, double sx, double sy, double ex, double ey, int side) {
  CLine2D line;
  line.Set(sx, sy, ex, ey);
  // Each corner's distance across the line, measured once.
  thread_local std::vector<double> across;
  across.clear();
  double dMin = 1e100, dMax = -1e100;
  for (const KlgeoPoint& p : corners) {
    const double d = line.Project(p.x, p.y, false);
    across.push_back(d);
    dMin = std::fmin(dMin, d);
    dMax = std::fmax(dMax, d);
  }
  const bool keepRight = side < 0;
  if (corners.empty() || (keepRight ? dMax < kSideEps : dMin > -kSideEps)) {
    corners.clear();
    return 0;
  }
  if (keepRight ? dMin > -kSideEps : dMax < kSideEps) return 1;
  // Signed distances of the kept side are positive.
  const double kept = keepRight ? 1.0 : -1.0;
  const size_t n = corners.size();
  std::vector<KlgeoPoint> piece;
  piece.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) {
    const KlgeoPoint& a = corners[i];
    const KlgeoPoint& b = corners[(i + 1) % n];
    const double di = kept * across[i], dj = kept * across[(i + 1) % n];
    if (std::fabs(di) < kCornerClearance) return -1;
    if (di >= 0) piece.push_back(a);
    if ((di > 0 && dj < 0) || (di < 0 && dj > 0)) {
      const double t = di / (di - dj);
      piece.push_back(KlgeoPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  for (size_t i = 0; i < piece.size(); ++i) {
    const KlgeoPoint& a = piece[i];
    const KlgeoPoint& b = piece[(i + 1) % piece.size()];
    if (std::hypot(b.x - a.x, b.y - a.y) < kCornerClearance) return -1;
  }
  corners.swap(piece);
  return 1;
}

bool TrimSegment(const CklgeoPoly& poly, double& sx, double& sy, double& ex, double& ey, bool includeBoundary,
                 bool pick) {
  CLine2D given;
  given.Set(sx, sy, ex, ey);
  KlgeoBox ext;
  if (ExtentAlongLine(poly, sx, sy, ex, ey, ext, true) == 0) return false;
  const double ux = given.length < CLine2D::kLenEps ? 0 : given.Ux();
  const double uy = given.length < CLine2D::kLenEps ? 0 : given.Uy();
  const double ox = sx, oy = sy;
  ex = ox + (ext.yMax + kReach) * ux;
  ey = oy + (ext.yMax + kReach) * uy;
  sx = ox + (ext.yMin - kReach) * ux;
  sy = oy + (ext.yMin - kReach) * uy;

  TrimCrossings t{sx, sy, ex, ey, false, {}};
  poly.WalkSegmentCrossings(sx, sy, ex, ey, &t, &CollectTrimCrossing, includeBoundary);
  if (!t.any) return false;
  sx = t.sx, sy = t.sy, ex = t.ex, ey = t.ey;

  const size_t n = t.points.size();
  if (pick && n >= 3) {
    auto inRange = [&](size_t i) {
      double pos = 0;
      given.Project(t.points[i].x, t.points[i].y, false, &pos);
      return pos >= -kPickStartEps && pos < given.length - kPickEndEps;
    };
    if (poly.IsPointInHole(given.x1, given.y1, includeBoundary)) {
      for (size_t i = 0; i < n; i += 2) {
        if (!inRange(i)) continue;
        sx = t.points[i].x, sy = t.points[i].y;
        if (i + 1 < n) ex = t.points[i + 1].x, ey = t.points[i + 1].y;
        break;
      }
    } else if (poly.IsPointInHole(given.x2, given.y2, includeBoundary)) {
      for (size_t k = 0; k < n; k += 2) {
        const size_t i = n - 1 - k;
        if (!inRange(i)) continue;
        ex = t.points[i].x, ey = t.points[i].y;
        if (i > 0) sx = t.points[i - 1].x, sy = t.points[i - 1].y;
        break;
      }
    }
  }
  return true;
}

int VerticesOnLine(const CklgeoPoly& poly, double x, double y, double dx, double dy,
                   std::vector<KlgeoVertexOnLine>& out) {
  out.clear();
  CLine2D line;
  line.Set(x, y, x + dx, y + dy);
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double pos = 0;
    if (std::fabs(line.Project(v.x, v.y, false, &pos)) < kOnLineEps) out.push_back(KlgeoVertexOnLine{v, pos});
    if (v.status & PGEdgeContourEnd) break;
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const KlgeoVertexOnLine& a, const KlgeoVertexOnLine& b) { return a.position < b.position; });
  return int(out.size());
}

}  // namespace klgeo
