// Plane polygon: where another plane crosses the face, where two faces meet,
// and cutting an outline by a plane. All in this plane's coordinates.
#include <algorithm>
#include <cmath>
#include <vector>

#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "PolyLineCross.hpp"

namespace {

// Tolerance of the clip of a crossing line against the outline: looser than the
// polygon tolerance, as both ends come from 3D intersections.
constexpr double kCrossingClipTolerance = 5e-4;
// Pieces of the crossing line at most this long are noise of the clip.
constexpr double kMinCrossingPiece = 1e-4;
// Stretches closer than this to an end of a segment do not overlap it.
constexpr double kOverlapEps = 1e-4;

// For e parallel to the face's plane: the side of e the face lies on, -1 or 1,
// 0 when the two planes coincide.
double ParallelSide(const CPlanePoly& face, const PlaneEq& e) {
  const double dist = e.SignedDistance(face.Origin());
  return std::abs(dist) < kSpaceLengthEps ? 0.0 : (dist < 0 ? -1.0 : 1.0);
}

// Raises the polygon tolerance for one computation and puts it back on every path.
class ToleranceScope {
public:
  explicit ToleranceScope(double value) : saved_(gKlgeoTolerance) { gKlgeoTolerance = value; }
  ~ToleranceScope() { gKlgeoTolerance = saved_; }
  ToleranceScope(const ToleranceScope&) = delete;
  ToleranceScope& operator=(const ToleranceScope&) = delete;

private:
  double saved_;
};

}  // namespace

int CPlanePoly::IntersectPlane(const PlaneEq& e, double* x1, double* y1, double* x2, double* y2) const {
  *x1 = *y1 = *x2 = *y2 = 0.0;
  Sector3D line;
  Vec3D u;
  if (!IntersectPlanes(plane, e, &line, &u)) return 0;
  // Start the line near the origin: where the axis crossing e more steeply meets it.
  const Vec3D ne = e.Normal();
  const Sector3D& axis = std::abs(XDir().Dot(ne)) > std::abs(YDir().Dot(ne)) ? xAxis : yAxis;
  Vec3D start;
  if (IntersectSectorPlane(&start, axis, e)) line = Sector3D{start, start + u};
  InPlaneCoords(line.c1, x1, y1);
  InPlaneCoords(line.c2, x2, y2);

  std::vector<Seg2D> pieces;
  {
    ToleranceScope tolerance(kCrossingClipTolerance);
    outline.ClipLine(*x1, *y1, *x2, *y2, pieces, true, true, true, kMinCrossingPiece);
  }
  if (pieces.empty()) return 1;
  *x1 = pieces.front().x1;
  *y1 = pieces.front().y1;
  *x2 = pieces.back().x2;
  *y2 = pieces.back().y2;
  return 2;
}

int CPlanePoly::IntersectPlanePoly(const CPlanePoly& other, double* x1, double* y1, double* x2,
                                   double* y2) const {
  const int mine = IntersectPlane(other.plane, x1, y1, x2, y2);
  if (mine < 2) return mine;
  double bx1, by1, bx2, by2;
  const int theirs = other.IntersectPlane(plane, &bx1, &by1, &bx2, &by2);
  if (theirs < 2) return theirs;
  // The other face's stretch in this plane's coordinates, laid onto this stretch.
  double ax1, ay1, ax2, ay2;
  InPlaneCoords(other.PlaneToWorld(bx1, by1), &ax1, &ay1);
  InPlaneCoords(other.PlaneToWorld(bx2, by2), &ax2, &ay2);
  CLine2D mineLine;
  mineLine.Set(*x1, *y1, *x2, *y2);
  double t1 = 0, t2 = 0;
  mineLine.Project(ax1, ay1, false, &t1);
  mineLine.Project(ax2, ay2, false, &t2);
  if (t1 > t2) std::swap(t1, t2);
  if (t1 > mineLine.length - kOverlapEps || t2 < kOverlapEps) return 1;
  const double from = std::max(t1, 0.0), to = std::min(t2, mineLine.length);
  const CLine2D l = mineLine;  // the outputs alias the line's ends
  l.PointAt(from, *x1, *y1);
  l.PointAt(to, *x2, *y2);
  return 2;
}

bool CPlanePoly::ParallelCutClears(const PlaneEq& e, bool cutPositive) const {
  Sector3D line;
  return !IntersectPlanes(plane, e, &line) && ParallelSide(*this, e) == (cutPositive ? 1.0 : -1.0);
}

bool CPlanePoly::CutLine(const PlaneEq& e, bool cutPositive, double& x1, double& y1, double& x2, double& y2,
                         int& side) const {
  Sector3D line;
  if (!IntersectPlanes(plane, e, &line)) return false;
  InPlaneCoords(line.c1, &x1, &y1);
  InPlaneCoords(line.c2, &x2, &y2);
  // Which side of the meeting line, in this plane, lies towards c·nE.
  const double c = cutPositive ? 1.0 : -1.0;
  double v, w;
  WorldToPlane(Origin() + e.Normal() * c, &v, &w);
  const double len = std::hypot(v, w);
  if (len < kSpaceLengthEps) {
    v = w = 0.0;
  } else {
    v /= len;
    w /= len;
  }
  CLine2D l;
  l.Set(x1, y1, x2, y2);
  side = l.Project(x1 + v, y1 + w, false) < 0 ? -1 : 1;
  return true;
}

bool CPlanePoly::CutPolyByPlane(CklgeoPoly* poly, const PlaneEq& e, bool cutPositive, bool clearWhenParallel,
                                bool* crossed) const {
  if (crossed != nullptr) *crossed = false;
  if (poly->vertices.empty()) return false;
  double x1, y1, x2, y2;
  int s = 0;
  if (!CutLine(e, cutPositive, x1, y1, x2, y2, s)) {
    if (clearWhenParallel && ParallelSide(*this, e) == (cutPositive ? 1.0 : -1.0)) {
      poly->Clear();
      return false;
    }
    return true;
  }
  if (crossed != nullptr) *crossed = klgeo_space::LineCrossesPoly(*poly, x1, y1, x2, y2);
  // Removing side s keeps the other one: the right part for s = −1, the left for s = +1.
  klgeo::CutByLine(*poly, x1, y1, x2, y2, s);
  return !poly->vertices.empty();
}
