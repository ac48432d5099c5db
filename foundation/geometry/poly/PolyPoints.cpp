// Point and containment tests of finished polygons. Unfinished polygons answer
// false (or the largest distance) and never change their err.
#include <cmath>

#include "KlgeoPoly/Poly.hpp"

namespace {
// Box margin of Contains: the other polygon may stick out this far and still be
// decided by the difference.
constexpr double kContainsMargin = 1e-4;
// No edge at all is this far away.
constexpr double kNoDistance = 1e100;
// Shorter spans are no span.
constexpr double kSpanEps = 1e-5;

// Search state passed through the callback's context pointer: the point asked about, the smallest
// distance so far and its edge.
struct NearestEdge {
  double x, y;
  double best;
  CLine2D edge;
};

int NearestEdgeCallback(KlgeoEdgeCallbackRec* rec) {
  auto* ctx = static_cast<NearestEdge*>(rec->context);
  if (rec->elem.header.typeID != KLGEO_ELEM_LINE) return 0;
  CLine2D line;
  line.Set(rec->elem.line.begC.x, rec->elem.line.begC.y, rec->elem.line.endC.x, rec->elem.line.endC.y);
  const double d = std::fabs(line.Project(ctx->x, ctx->y, true));
  // Strictly smaller, so of several equally near edges the first one is kept.
  if (d < ctx->best) {
    ctx->best = d;
    ctx->edge = line;
  }
  return 0;
}
}  // namespace

bool CklgeoPoly::IsPointInside(double x, double y, bool boundaryCounts, bool hostFlag) const {
  if (desc.nEdges == 0) return false;
  const Int32 pos = PGCoordInPolyExt(&desc, x, y, hostFlag);
  return pos == PGPosInside || (boundaryCounts && pos == PGPosOnBoundary);
}

// Asks twice with different host flags; only a point that counts as inside with the flag set and
// not without it is in a hole.
bool CklgeoPoly::IsPointInHole(double x, double y, bool boundaryCounts) const {
  return IsPointInside(x, y, boundaryCounts, true) && !IsPointInside(x, y, boundaryCounts, false);
}

bool CklgeoPolyList::IsPointInside(double x, double y, bool boundaryCounts) const {
  for (const CklgeoPoly& p : *this)
    if (p.desc.nEdges > 0 && p.IsPointInside(x, y, boundaryCounts, false)) return true;
  return false;
}

bool CklgeoPoly::Contains(const CklgeoPoly& other) const {
  const PGPOLYEXT& t = desc;
  const PGPOLYEXT& o = other.desc;
  // Cheap rejection by boxes. An overhang of 0.00005 still goes on to the exact difference, one of
  // 0.001 is refused here.
  if (t.xMin > o.xMin + kContainsMargin || t.yMin > o.yMin + kContainsMargin ||
      o.xMax - kContainsMargin > t.xMax || o.yMax - kContainsMargin > t.yMax)
    return false;
  CklgeoPolyResultList rest;
  Int16 error = 0;
  const bool ok = Difference(other, *this, rest, error, nullptr, true);
  // Nothing of other remaining can show up in two ways: success without pieces, or the error
  // saying that nothing is left.
  return (ok && rest.empty()) || (!ok && error == KLGEO_ERR_NOTHINGLEFT);
}

// A rectangle that SetRect refuses intersects nothing.
bool CklgeoPoly::IntersectsRect(double x1, double y1, double x2, double y2) const {
  CklgeoPoly rect;
  if (!rect.SetRect(x1, y1, x2, y2)) return false;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  Int32 containment = 0;
  return Intersection(*this, rect, pieces, error, &containment, true);
}

// Gives 0 inside or on the boundary unless boundaryOnly is set, and nearestEdge is then not
// written. Otherwise arcs are measured as chords, and a polygon without edges gives 1e100.
double CklgeoPoly::DistToPoint(double x, double y, bool boundaryOnly, CLine2D* nearestEdge) const {
  if (!boundaryOnly && desc.nEdges > 0) {
    const Int32 pos = PGCoordInPolyExt(&desc, x, y, false);
    if (pos == PGPosInside || pos == PGPosOnBoundary) return 0;
  }
  NearestEdge ctx{x, y, kNoDistance, CLine2D()};
  ForEachEdgeElem(&ctx, &NearestEdgeCallback, true);
  if (nearestEdge != nullptr) *nearestEdge = ctx.edge;
  return ctx.best;
}

// Finds the outermost stretch of the line within the polygon, as distances from its start; gaps
// between several crossings are not reported.
bool CklgeoPoly::GetLineSpan(const CLine2D& line, CLine2D* span) const {
  const bool s = IsPointInside(line.x1, line.y1, true, false);
  const bool e = IsPointInside(line.x2, line.y2, true, false);
  double far = e ? line.length : 0;
  // Starts beyond the line's end so that any crossing lowers it. On a line of length 10 with both
  // ends outside and crossings at 3 and 7, near goes from 11 to 3 and far from 0 to 7. Without
  // crossings far stays below near and the result is false.
  double near = s ? 0 : line.length + 1;
  size_t n = 0;
  while (n < vertices.size() && !(vertices[n].status & PGEdgeSentinel)) ++n;
  for (size_t i = 0; i < n; ++i) {
    const CklgeoVertex& a = vertices[i];
    const CklgeoVertex& b = vertices[(i + 1) % n];
    CLine2D edge;
    edge.Set(a.x, a.y, b.x, b.y);
    double t;
    if (line.Intersect(edge, &t, nullptr, nullptr, true, false)) {
      far = std::fmax(far, t);
      near = std::fmin(near, t);
    }
  }
  if (far < near || std::fabs(far - near) < kSpanEps) return false;
  if (span != nullptr) {
    double ax, ay, bx, by;
    line.PointAt(near, ax, ay);
    line.PointAt(far, bx, by);
    span->Set(ax, ay, bx, by);
  }
  return true;
}
