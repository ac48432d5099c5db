// Entry points of the geometry library: read the operands, snap them together,
// hand them to the exact kernel and write the pieces back; point position, area
// and arc bounds are computed directly in doubles.
#include <cmath>
#include <exception>
#include <new>

#include "Outline.hpp"

namespace {

using pg::Outline;

// Straight outlines whose edges keep at least this apart are certified valid.
constexpr double kPlainMargin = 1e-9;

Int16 RunBoolean(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation, pg::BoolKind kind,
                 const PGAbortExt* abort) {
  if (relation != nullptr) *relation = PGRelApart;
  if (a == nullptr || b == nullptr || result == nullptr) return PGErrGeneral;
  if (abort != nullptr && abort->shouldAbort != nullptr && abort->shouldAbort(abort->data) != 0) return PGErrCancelled;
  // The first operand comes prepared (kept from an earlier operation against it, or
  // made now); the second is read, snapped onto it and cleaned.
  const pg::PreparedOperand* first = pg::PrepareOperand(a, a->eps);
  if (first == nullptr) return PGErrBadEdge;
  Outline ob, oa;
  if (!pg::ReadOutline(b, ob)) return PGErrBadEdge;
  try {
    const bool asPrepared = pg::SnapSecond(first->kept, first->snapped, first->nearlyAxis, ob, oa, a->eps);
    pg::BoolAnswer answer =
        asPrepared ? pg::Boolean(first->cleaned, ob, kind, a->eps, false, first) : pg::Boolean(oa, ob, kind, a->eps);
    if (relation != nullptr) *relation = answer.relation;
    return pg::WriteOutlines(result, answer.pieces, a->eps, answer.regular);
  } catch (const std::bad_alloc&) {
    return PGErrMemFull;
  } catch (const std::exception&) {
    return PGErrGeneral;
  }
}

double SegDist(double px, double py, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / l2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

// Whether the angle of (px, py) about the arc's centre lies within the arc.
bool WithinSweep(const pg::Edge& e, double px, double py) {
  const double a = std::atan2(py - e.cy, px - e.cx);
  return GS::ReduceAngle(e.cw ? e.fi1 - a : a - e.fi1) <= e.sweep;
}

}  // namespace

Int16 PGPolyMakeRegularExt(const PGPOLYEXT* poly, PGRESPOLYEXT* result) {
  if (poly == nullptr || result == nullptr) return PGErrGeneral;
  // A small convex counter-clockwise contour (a body's section, a plank's face) is
  // regular as it stands: found on the records alone.
  if (pg::PlainConvex(poly)) return PGNoError;
  return pg::MakeRegularFull(poly, result);
}

Int16 pg::MakeRegularFull(const PGPOLYEXT* poly, PGRESPOLYEXT* result) {
  if (poly == nullptr || result == nullptr) return PGErrGeneral;
  if (pg::KnownRegular(poly)) return PGNoError;  // an axis-parallel boolean's result, unchanged
  // The answer depends on the records and eps alone: an outline rewritten lately is
  // written again as it was, before any reading or cleaning of it.
  thread_local std::vector<PGEDGEEXT> tRecords;
  bool read = false;
  try {
    read = pg::ReadRecords(poly, tRecords);
    if (const pg::Regularised* known = read ? pg::KnownRegularised(tRecords, poly->eps) : nullptr) {
      if (known->noArea) return PGErrNoArea;
      return known->pieces.empty() ? PGNoError : pg::WriteOutlines(result, known->pieces);
    }
  } catch (const std::bad_alloc&) {
    return PGErrMemFull;
  }
  Outline in;
  if (!pg::ReadOutline(poly, in)) return PGErrBadEdge;
  // What the caller holds, before cleaning drops anything.
  size_t rawEdges = 0;
  for (const auto& c : in.contours) rawEdges += c.edges.size();
  const size_t rawContours = in.contours.size();
  pg::SnapAndClean({&in}, poly->eps);
  size_t cleanEdges = 0;
  for (const auto& c : in.contours) cleanEdges += c.edges.size();
  const bool nothingDropped = rawEdges == cleanEdges && rawContours == in.contours.size();
  // A valid outline, oriented and without vanishing edges, is regular as it is.
  if (pg::IsPlainValid(in, kPlainMargin, poly->eps) && pg::ContourArea(in.contours[0]) > 0) {
    bool oriented = true;
    for (size_t i = 1; i < in.contours.size(); ++i) oriented = oriented && pg::ContourArea(in.contours[i]) < 0;
    if (oriented && nothingDropped) return PGNoError;
  }
  try {
    pg::Regularised answer;
    answer.pieces = pg::Regularise(in, poly->eps);
    answer.noArea = answer.pieces.empty();
    if (!answer.noArea) {
      Outline given = in;
      pg::Normalise(given, poly->eps);
      // Already regular, unless cleaning dropped edges the caller still holds.
      if (answer.pieces.size() == 1 && pg::SameOutline(given, answer.pieces[0], poly->eps) && nothingDropped)
        answer.pieces.clear();
    }
    const Int16 err = answer.noArea          ? PGErrNoArea
                      : answer.pieces.empty() ? PGNoError
                                              : pg::WriteOutlines(result, answer.pieces);
    if (read) pg::RememberRegularised(tRecords, poly->eps, std::move(answer));
    return err;
  } catch (const std::bad_alloc&) {
    return PGErrMemFull;
  } catch (const std::exception&) {
    return PGErrGeneral;
  }
}

Int16 PGPolyUnionExt(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation) {
  return RunBoolean(a, b, result, relation, pg::BoolKind::Union, nullptr);
}

Int16 PGPolyIntersectionExt(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation) {
  return RunBoolean(a, b, result, relation, pg::BoolKind::Intersection, nullptr);
}

Int16 PGPolyDifferenceExt(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation,
                          const PGAbortExt* abort) {
  return RunBoolean(a, b, result, relation, pg::BoolKind::Difference, abort);
}

Int32 PGCoordInPolyExt(const PGPOLYEXT* poly, double x, double y, bool outerOnly) {
  Outline o;
  if (poly == nullptr || !pg::ReadOutline(poly, o)) return PGPosOutside;
  const double eps = poly->eps;
  bool inside = false;
  for (size_t ci = 0; ci < o.contours.size(); ++ci) {
    if (outerOnly && ci > 0) break;
    const auto& edges = o.contours[ci].edges;
    const size_t n = edges.size();
    for (size_t i = 0; i < n; ++i) {
      const pg::Edge& e = edges[i];
      const pg::Edge& next = edges[(i + 1) % n];
      // On the boundary?
      if (SegDist(x, y, e.x, e.y, next.x, next.y) <= eps && !e.arc) return PGPosOnBoundary;
      if (e.arc && ((std::fabs(std::hypot(x - e.cx, y - e.cy) - e.r) <= eps && WithinSweep(e, x, y)) ||
                    std::hypot(x - e.x, y - e.y) <= eps))
        return PGPosOnBoundary;
    }
    if (pg::PointInContour(o.contours[ci], x, y)) inside = !inside;
  }
  return inside ? PGPosInside : PGPosOutside;
}

double PGPolyAreaExt(const PGPOLYEXT* poly, double* holes) {
  if (holes != nullptr) *holes = 0;
  Outline o;
  if (poly == nullptr || !pg::ReadOutline(poly, o)) return 0;
  double area = 0;
  for (size_t ci = 0; ci < o.contours.size(); ++ci) {
    const double a = pg::ContourArea(o.contours[ci]);
    area += a;
    if (ci > 0 && holes != nullptr) *holes += a;
  }
  return area;
}

void PGCircleArcBoundsExt(double cx, double cy, double r, double fiBeg, double fiEnd, double* xMin, double* yMin,
                          double* xMax, double* yMax) {
  const double sweep = pg::ArcSweep(fiBeg, fiEnd, false);
  double x0 = cx + r * std::cos(fiBeg), y0 = cy + r * std::sin(fiBeg);
  double x1 = cx + r * std::cos(fiBeg + sweep), y1 = cy + r * std::sin(fiBeg + sweep);
  *xMin = std::fmin(x0, x1);
  *xMax = std::fmax(x0, x1);
  *yMin = std::fmin(y0, y1);
  *yMax = std::fmax(y0, y1);
  for (int k = 0; k < 4; ++k) {
    if (GS::ReduceAngle(k * pg::kPi / 2 - fiBeg) > sweep) continue;
    switch (k) {
      case 0:
        *xMax = cx + r;
        break;
      case 1:
        *yMax = cy + r;
        break;
      case 2:
        *xMin = cx - r;
        break;
      default:
        *yMin = cy - r;
        break;
    }
  }
}
