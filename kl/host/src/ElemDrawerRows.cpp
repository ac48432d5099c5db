// Member positions along an edge: centres at an even (or fixed) spacing that step
// over the boxes of the elements to avoid, measured in the edge's frame.
//
// The walk works in the frame: u along the edge from its origin, v across it. A
// member of thickness t at centre m covers u from m - t/2 to m + t/2 and the whole
// width across. The walk always ends: every pass either moves m by a positive step,
// moves it past an obstacle, or stops.
#include <algorithm>
#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlgeoSpace/Tran2D.hpp"

namespace {

// Spacings below this give no step.
constexpr double kMinSpacing = 0.0001;
// Part of a spacing the remaining length may miss before one more member is needed.
constexpr double kCountSlack = 0.0001;
constexpr double kRemainderShare = 0.001;
// Box relations between footprints and obstacles.
constexpr double kBoxEps = 0.00001;

double Step(Int32 mode, double remaining, double c) {
  if (c < kMinSpacing) return 0.0;
  if (mode == CAcadElemDrawer::kSpacingFixed) return c;
  double n = std::floor((remaining + kCountSlack) / c);
  if (std::fabs(remaining - n * c) > kRemainderShare * n) n += 1.0;
  return n > 0.0 ? remaining / n : 0.0;
}

bool CornerInside(const Box2DData& b, double along, double across) {
  for (double u : {b.xMin, b.xMax})
    for (double v : {b.yMin, b.yMax})
      if (u >= 0.0 && u <= along && v >= 0.0 && v <= across) return true;
  return false;
}

}  // namespace

void CAcadElemDrawer::CalcRotBoundBox(std::vector<API_Coord3D>& positions, Int32 mode,
                                      const std::vector<API_Guid>& avoid, const RowFrame& frame, double zb, double c,
                                      double t) {
  positions.clear();
  // Obstacles: the boxes (u as x, v as y) with a corner on the edge's rectangle, by u min.
  std::vector<Box2DData> obstacles;
  for (const API_Guid& guid : avoid) {
    HostElementRecord element{};
    element.header.guid = guid;
    // An element gone meanwhile is passed over; one the host fails to read is not,
    // or the row would stand in what it was to avoid.
    if (const GSErrCode err = ACAPI_Element_Get(&element, 0); err != NoError) {
      if (err == APIERR_BADID || err == APIERR_DELETED) continue;
      kl::ThrowAcadExceptionGuid(err, guid);
    }
    RotBox box;
    box.origin = {frame.origin.x, frame.origin.y};
    box.axisU = {frame.axisA.x, frame.axisA.y};
    box.axisV = {frame.axisB.x, frame.axisB.y};
    if (!AddElemRotBoundBox(element, box))
      kl::ThrowAcadException(APIERR_GENERAL, "CAcadElemDrawer::CalcRotBoundBox: failed to find elements bounding box");
    const Box2DData b{box.uMin, box.vMin, box.uMax, box.vMax};
    if (CornerInside(b, frame.along, frame.across)) obstacles.push_back(b);
  }
  std::stable_sort(obstacles.begin(), obstacles.end(),
                   [](const Box2DData& a, const Box2DData& b) { return a.xMin < b.xMin; });

  const double f = t / 2;
  const double last = frame.along - f;
  auto footprint = [&](double m) { return Box2DData{m - f, 0.0, m + f, frame.across}; };
  auto hitObstacle = [&](const Box2DData& w) -> const Box2DData* {
    for (const Box2DData& o : obstacles)
      if (Box2DRelation(w, o, kBoxEps) != 0) return &o;
    return nullptr;
  };
  std::vector<double> centres;
  double m = f, q = f;
  double step = Step(mode, last - f, c);
  do {
    const Box2DData* o = hitObstacle(footprint(m));
    if (o == nullptr) {
      centres.push_back(m);
      q = m;
      if (!(step > 0.0)) break;  // no spacing: the first member only
      m += step;
      continue;
    }
    // Slide back against the obstacle, then keep the member when it is clear of the
    // previous one and of every obstacle and lies within the edge.
    if (m + f >= o->xMin) m = o->xMin - f;
    const Box2DData w = footprint(m);
    if (Box2DRelation(w, footprint(q), kBoxEps) == 0 && Box2DRelation(w, *o, kBoxEps) == 0 && w.xMin > f &&
        w.xMax < last) {
      if (hitObstacle(w) == nullptr) centres.push_back(m);
      q = m;
    }
    m = f + o->xMax;
    step = Step(mode, std::fabs(last - m), c);
  } while (m < last);
  if (mode != kSpacingNoLast) {
    const Box2DData w = footprint(last);
    if (hitObstacle(w) == nullptr && Box2DRelation(w, footprint(q), kBoxEps) == 0) centres.push_back(last);
  }

  const double a = std::atan2(frame.axisA.y, frame.axisA.x);
  const double ca = std::cos(a), sa = std::sin(a);
  for (double u : centres)
    positions.push_back(API_Coord3D{frame.origin.x + u * ca, frame.origin.y + u * sa, zb + frame.origin.z});
}
