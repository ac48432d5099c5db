// Outline operations of layer geometry: bridging at a level, joining along the
// box, turning a geometry to a direction and setting its tilt (ElemModelGeo.hpp).
#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace {

// Half the height of the band a level line is taken with.
constexpr double kLevelTolerance = 1e-4;
// Edges within this of the box's bottom or top line lie on it.
constexpr double kOnBoxLine = 5e-4;
// The depth of the strip that joins pieces along the box.
constexpr double kJoinDepth = 0.001;
// The depth of a continuous outline's bridges.
constexpr double kBridgeDepth = 4e-4;
// A direction shorter than this in the plane gives none.
constexpr double kNoDirection = 1e-5;

KlgeoBox PolyBox(const CklgeoPoly& p) {
  KlgeoBox box;
  p.GetVertexBounds(box);
  return box;
}

// The pieces of a ∩ b (a contained operand whole).
CklgeoPolyList IntersectPieces(const CklgeoPoly& a, const CklgeoPoly& b) {
  CklgeoPolyList out;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  if (CklgeoPoly::Intersection(a, b, pieces, error, nullptr, true)) out.AppendCopies(pieces);
  return out;
}

}  // namespace

bool AddLevelStrip(CklgeoPoly& poly, double y, double depth) {
  if (!poly.IsFinished() || depth == 0) return false;
  const KlgeoBox box = PolyBox(poly);
  CklgeoPoly band;
  if (!band.SetRect(box.xMin - 1, y - kLevelTolerance, box.xMax + 1, y + kLevelTolerance)) return false;
  const CklgeoPolyList pieces = IntersectPieces(poly, band);
  // The runs the level line takes inside the polygon, in order along it.
  std::vector<std::pair<double, double>> runs;
  for (const CklgeoPoly& p : pieces) {
    const KlgeoBox b = PolyBox(p);
    runs.push_back({b.xMin, b.xMax});
  }
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<double, double>> merged;
  for (const auto& r : runs) {
    if (!merged.empty() && r.first <= merged.back().second + kLevelTolerance)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  if (merged.size() < 2) return false;
  CklgeoPoly strip;
  if (!strip.SetRect(merged.front().first, std::min(y, y + depth), merged.back().second, std::max(y, y + depth)))
    return false;
  CklgeoPoly united(poly);
  if (!united.ApplyOp(strip, &CklgeoPoly::Union)) return false;
  poly = std::move(united);
  return true;
}

bool BridgeContinuous(CklgeoPoly& poly) {
  const KlgeoBox box = PolyBox(poly);
  const bool bottom = AddLevelStrip(poly, box.yMin, kBridgeDepth);
  const bool top = AddLevelStrip(poly, box.yMax, -kBridgeDepth);
  return bottom || top;
}

void JoinAlongBox(CklgeoPolyList& list, bool inwards) {
  if (list.size() < 2) return;
  KlgeoBox box{};
  list.GetBounds(box);
  struct Range {
    double lo = 1e100, hi = -1e100;
  } bottom, top;
  std::vector<Seg2D> segs;
  for (const CklgeoPoly& p : list) {
    p.GetEdgeSegments(segs, true, true, nullptr, nullptr, true);
    for (const Seg2D& s : segs) {
      if (std::fabs(s.y1 - box.yMin) <= kOnBoxLine && std::fabs(s.y2 - box.yMin) <= kOnBoxLine) {
        bottom.lo = std::min({bottom.lo, s.x1, s.x2});
        bottom.hi = std::max({bottom.hi, s.x1, s.x2});
      }
      if (std::fabs(s.y1 - box.yMax) <= kOnBoxLine && std::fabs(s.y2 - box.yMax) <= kOnBoxLine) {
        top.lo = std::min({top.lo, s.x1, s.x2});
        top.hi = std::max({top.hi, s.x1, s.x2});
      }
    }
  }
  if (bottom.hi > bottom.lo) {
    CklgeoPoly strip;
    const double y0 = inwards ? box.yMin : box.yMin - kJoinDepth, y1 = inwards ? box.yMin + kJoinDepth : box.yMin;
    if (strip.SetRect(bottom.lo, y0, bottom.hi, y1)) list.AddMerged(strip);
  }
  if (top.hi > top.lo) {
    CklgeoPoly strip;
    const double y0 = inwards ? box.yMax - kJoinDepth : box.yMax, y1 = inwards ? box.yMax : box.yMax + kJoinDepth;
    if (strip.SetRect(top.lo, y0, top.hi, y1)) list.AddMerged(strip);
  }
}

void CFrameElemGeo::OrientToDirection(const Vec3D& direction) {
  double dx = direction.Dot(xAxis), dy = direction.Dot(yAxis);
  const double length = std::hypot(dx, dy);
  if (length >= kNoDirection) {
    dx /= length;
    dy /= length;
    // A plane point (x, y) keeps its place: x' = (x, y)·d, y' = (x, y)·d⊥.
    for (CklgeoPoly& p : outline) {
      klgeo::Rotate(p, 0, 0, -dy, dx);
      if (!p.Finish())
        kl::ThrowAcadException(kFrameError, "polygon err code=%d/%d", int(p.err), int(p.hostErr));
    }
    const Vec3D x = xAxis * dx + yAxis * dy;
    const Vec3D y = yAxis * dx - xAxis * dy;
    xAxis = x;
    yAxis = y;
  }
  Normalize();
}

void SetGeoTiltAngle(CFrameElemGeo& geo, double angle) {
  const double turn = angle - geo.TiltAngle();
  // Rodrigues' rotation of the y axis about the (unit) x axis.
  const Vec3D& k = geo.xAxis;
  const Vec3D& v = geo.yAxis;
  const double c = std::cos(turn), s = std::sin(turn);
  Vec3D y = v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
  NormalizeVec3(&y);
  geo.yAxis = y;
  CrossProduct3D(geo.yAxis, geo.xAxis, &geo.normal, true);
  geo.SetPlane();
  const KlgeoBox box = geo.Bounds();
  geo.frame.SetRect(geo.plane, geo.xAxis, geo.yAxis, geo.origin, box.xMax - box.xMin, box.yMax - box.yMin);
}
