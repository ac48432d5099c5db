// The fit of a truss to roof planes (Trusses/RoofFit.hpp).
//
// The truss's rectangle in plan has the corners q0 (the left end of the first truss),
// q1 (the left end at the far end of the row), q2 and q3 (the right ends); the span
// lies to the left of q0 -> q1 whichever way the line was drawn. The left end line C
// runs q0 -> q1 and the right end line E q2 -> q3.
#include "Trusses/RoofFit.hpp"

#include <cmath>
#include <utility>

#include "GSRoot/RealMath.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Roofs.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoPoly/Seg2D.hpp"

namespace {

// The placement edge is level when its ends' levels differ by no more than this.
constexpr double kLevelTolerance = 1e-5;
// A plane's eave may lie this far below the truss end and still carry it.
constexpr double kBelowEnd = 1e-5;
// A plane's pivot must run along the end lines within this (degrees).
constexpr double kParallelDegrees = 2e-05;
// The first of two planes is the right one when it rises along E - 90 degrees within this.
constexpr double kSameDirectionDegrees = 1e-5;
// Planes meet at a ridge when their heights at their inner ends differ by less than
// kRidgeHeight and the inner ends lie closer than kRidgeGap.
constexpr double kRidgeHeight = 0.1;
constexpr double kRidgeGap = 0.01;
// The line across the truss that finds where a plane ends.
constexpr double kAcrossReach = 1000.0;

struct Corner {
  double x, y, z;
};

double DegreesOf(double radians) { return radians * 180.0 / GS::Pi; }

// The line of the given length from p at the angle (radians).
CLine2D Ray(const Corner& p, double angle, double length) {
  CLine2D line;
  line.Set(p.x, p.y, p.x + std::cos(angle) * length, p.y + std::sin(angle) * length);
  return line;
}

double AngleOf(const CLine2D& line) { return std::atan2(line.dy, line.dx); }

// The plane's rise direction (unit) in plan.
API_Coord Uphill(const STrussRoofPlane& plane) {
  const double dx = plane.pivotEnd.x - plane.pivotBegin.x, dy = plane.pivotEnd.y - plane.pivotBegin.y;
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return {0, 0};
  return plane.risesLeft ? API_Coord{-dy / len, dx / len} : API_Coord{dy / len, -dx / len};
}

// The plane's height above the point q.
double HeightAbove(const STrussRoofPlane& plane, const Corner& q) {
  const API_Coord u = Uphill(plane);
  const double p = (q.x - plane.pivotBegin.x) * u.x + (q.y - plane.pivotBegin.y) * u.y;
  return std::tan(plane.slope) * p + plane.baseHeight - q.z;
}

// The length of the part of the ray that the plane's outline covers (0 when none).
double Covered(const STrussRoofPlane& plane, const CLine2D& ray) {
  CLine2D span;
  return plane.outline.GetLineSpan(ray, &span) ? span.length : 0.0;
}

}  // namespace

bool RoofsMeetAtRidge(const STrussRoofPlane& left, const STrussRoofPlane& right, const CLine2D& leftEnd,
                      const CLine2D& rightEnd, CFrameTrussRoofFit& fit) {
  const Corner q0{leftEnd.x1, leftEnd.y1, 0}, q2{rightEnd.x1, rightEnd.y1, 0};
  CLine2D coveredL, coveredR;
  if (!left.outline.GetLineSpan(Ray(q0, AngleOf(leftEnd) + GS::HalfPi, kAcrossReach), &coveredL) ||
      !right.outline.GetLineSpan(Ray(q2, AngleOf(rightEnd) - GS::HalfPi, kAcrossReach), &coveredR))
    return false;
  const auto heightAtInnerEnd = [](const STrussRoofPlane& plane, const CLine2D& covered) {
    double pivotAt = 0;
    covered.Project(plane.pivotBegin.x, plane.pivotBegin.y, false, &pivotAt);
    return plane.baseHeight + std::tan(plane.slope) * (covered.length - pivotAt);
  };
  const double hL = heightAtInnerEnd(left, coveredL), hR = heightAtInnerEnd(right, coveredR);
  const double gap = std::hypot(coveredL.x2 - coveredR.x2, coveredL.y2 - coveredR.y2);
  if (std::fabs(hL - hR) < kRidgeHeight && gap < kRidgeGap) return true;
  fit.rightHigher = hR > hL ? 1 : 0;
  fit.leftRun = coveredL.length;
  fit.rightRun = coveredR.length;
  fit.stepGap = gap;
  return false;
}

int FitTrussToPlanes(const std::vector<STrussRoofPlane>& planes, const CFramePlacementLineFrame& frame,
                     CFrameTrussRoofFit& fit) {
  fit = CFrameTrussRoofFit{};
  // 1. The corners.
  const Corner P1{frame.origin.x, frame.origin.y, frame.origin.z};
  const Corner P2{P1.x + frame.lengthAlong * frame.along.x, P1.y + frame.lengthAlong * frame.along.y,
                  P1.z + frame.lengthAlong * frame.along.z};
  const Corner P3{P1.x + frame.lengthAcross * frame.across.x, P1.y + frame.lengthAcross * frame.across.y,
                  P1.z + frame.lengthAcross * frame.across.z};
  const Corner P4{P3.x + P2.x - P1.x, P3.y + P2.y - P1.y, P3.z + P2.z - P1.z};
  CLine2D edge;
  edge.Set(P1.x, P1.y, P2.x, P2.y);
  const bool rightOfEdge = edge.Project(P3.x, P3.y, false) > 0;
  const Corner q0 = rightOfEdge ? P2 : P1, q1 = rightOfEdge ? P1 : P2;
  const Corner q2 = rightOfEdge ? P4 : P3, q3 = rightOfEdge ? P3 : P4;
  CLine2D C, E;
  C.Set(q0.x, q0.y, q1.x, q1.y);
  E.Set(q2.x, q2.y, q3.x, q3.y);

  // 2. and 3.
  if (planes.empty()) return kFitNoRoof;
  if (std::fabs(q0.z - q1.z) > kLevelTolerance || std::fabs(q2.z - q3.z) > kLevelTolerance) return kFitNotLevel;

  // 4. The planes over the rectangle that can carry the trusses.
  CklgeoPoly rect;
  for (const Corner& c : {q0, q1, q3, q2}) rect.AddPoint(c.x, c.y);
  rect.CloseContour();
  rect.Finish();
  const Seg2D endLine{q0.x, q0.y, q1.x, q1.y};
  std::vector<const STrussRoofPlane*> kept;
  for (const STrussRoofPlane& plane : planes) {
    CklgeoPolyResultList pieces;
    Int16 error = 0;
    const bool over = CklgeoPoly::Intersection(plane.outline, rect, pieces, error, nullptr, true) && pieces.size() == 1;
    const bool high = plane.baseHeight >= q0.z - kBelowEnd || plane.baseHeight >= q2.z - kBelowEnd;
    const Seg2D pivot{plane.pivotBegin.x, plane.pivotBegin.y, plane.pivotEnd.x, plane.pivotEnd.y};
    bool opposite = false;
    if (over && high && plane.roofClass == 0 && pivot.IsParallel(endLine, true, &opposite, kParallelDegrees))
      kept.push_back(&plane);
  }
  if (kept.empty()) return kFitNoPlane;

  // 5. The span.
  fit.span = std::sqrt((q2.x - q0.x) * (q2.x - q0.x) + (q2.y - q0.y) * (q2.y - q0.y) + (q2.z - q0.z) * (q2.z - q0.z));
  const CLine2D outL = Ray(q0, AngleOf(C) - GS::HalfPi, kOverhangReach);
  const CLine2D outR = Ray(q2, AngleOf(E) + GS::HalfPi, kOverhangReach);

  if (kept.size() == 1) {
    // 6. One plane: a mono truss.
    const STrussRoofPlane& p = *kept.front();
    fit.kind = kFitMono;
    fit.leftHeight = HeightAbove(p, q0);
    fit.rightHeight = HeightAbove(p, q2);
    fit.leftOverhang = Covered(p, outL);
    fit.rightOverhang = Covered(p, outR);
    fit.leftSlope = DegreesOf(p.slope);
    fit.leftThickness = p.thickness;
    return kFitDone;
  }
  if (kept.size() == 2) {
    // 7. Two planes: the right one rises inwards from the right end.
    const STrussRoofPlane* left = kept[0];
    const STrussRoofPlane* right = kept[1];
    const API_Coord up = Uphill(*left);
    const double inwardFromE = AngleOf(E) - GS::HalfPi;
    const Seg2D rise{0, 0, up.x, up.y}, inward{0, 0, std::cos(inwardFromE), std::sin(inwardFromE)};
    if (rise.IsParallel(inward, false, nullptr, kSameDirectionDegrees)) std::swap(left, right);
    fit.kind = RoofsMeetAtRidge(*left, *right, C, E, fit) ? kFitCommon : kFitClerestory;
    fit.leftSlope = DegreesOf(left->slope);
    fit.leftThickness = left->thickness;
    fit.leftHeight = HeightAbove(*left, q0);
    fit.rightSlope = DegreesOf(right->slope);
    fit.rightThickness = right->thickness;
    fit.rightHeight = HeightAbove(*right, q2);
    fit.leftOverhang = Covered(*left, outL);
    fit.rightOverhang = Covered(*right, outR);
    return kFitDone;
  }
  // 8. Three or more planes: no type.
  fit.leftSlope = DegreesOf(kept.front()->slope);
  return kFitDone;
}

int DetectTrussFromRoofs(const std::vector<API_Guid>& picked, const CFramePlacementLineFrame& frame,
                         CFrameTrussRoofFit* fit) {
  kl::CAcadRoofHolder holder;
  for (const API_Guid& guid : picked) {
    HostElementRecord element{};
    if (kl::GetElemByGuid(0, guid, element) != NoError || element.header.typeID != HostElemType::Roof) continue;
    holder.AddRoof(element);
  }
  std::vector<STrussRoofPlane> planes(holder.roofs.size());
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const HostElementRecord& e = holder.roofs[i]->element;
    STrussRoofPlane& p = planes[i];
    p.baseHeight = kl::GetStoryLevel(e.header.floorInd) + e.roof.level;
    p.slope = e.roof.slopeAngle;
    p.thickness = e.roof.thickness;
    p.pivotBegin = e.roof.baseLineBeg;
    p.pivotEnd = e.roof.baseLineEnd;
    p.risesLeft = e.roof.risesRight == 0;
    p.roofClass = e.roof.roofClass;
    p.outline = holder.roofs[i]->outline;
  }
  CFrameTrussRoofFit local;
  return FitTrussToPlanes(planes, frame, fit != nullptr ? *fit : local);
}
