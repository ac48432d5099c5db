// The geometry of an element layer (ElemGeo.hpp).
#include "Elements/ElemGeo.hpp"

#include <algorithm>
#include <cmath>

#include "Core/FrameSettings.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace {

// The sentinel vertex ends the part of the list in use, so walks over a polygon stop at it.
bool IsEnd(const CklgeoVertex& v) { return (v.status & PGEdgeSentinel) != 0; }

// Every vertex (and arc centre) of the polygon through the affine map
// p -> (a·(p - o), b·(p - o)); a reflection (det < 0) turns the arcs' direction.
void MapPoly(CklgeoPoly& poly, double ox, double oy, double ax, double ay, double bx, double by) {
  const bool reflects = ax * by - ay * bx < 0;
  for (CklgeoVertex& v : poly.vertices) {
    if (IsEnd(v)) break;
    const double x = v.x - ox, y = v.y - oy;
    v.x = ax * x + ay * y;
    v.y = bx * x + by * y;
    if ((v.status & PGEdgeArc) != 0) {
      const double cx = v.cx - ox, cy = v.cy - oy;
      v.cx = ax * cx + ay * cy;
      v.cy = bx * cx + by * cy;
      // An arc's end angles are directions, so they go through the same two rows as the points but
      // without the offset. With a = (-1, 0) and b = (0, 1), angle 0 becomes atan2(0, -1), which
      // is pi.
      auto angle = [&](double fi) {
        const double dx = std::cos(fi), dy = std::sin(fi);
        return std::atan2(bx * dx + by * dy, ax * dx + ay * dy);
      };
      v.fi1 = angle(v.fi1);
      v.fi2 = angle(v.fi2);
      if (reflects) v.status ^= PGEdgeClockwise;
    }
  }
}

void FinishX(CklgeoPoly& poly) {
  if (!poly.Finish()) kl::ThrowAcadException(kFrameError, "polygon err code=%d/%d", int(poly.err), int(poly.hostErr));
}

}  // namespace

void CFrameElemGeo::Clear() { *this = CFrameElemGeo(); }

// Solves normal·p + d = 0 for the plane through origin: normal (0, 0, 1) at height 3 gives d = -3.
// It has to run again after each change of origin or normal.
void CFrameElemGeo::SetPlane() {
  plane.a = normal.x;
  plane.b = normal.y;
  plane.c = normal.z;
  plane.d = -normal.Dot(origin);
}

KlgeoBox CFrameElemGeo::Bounds() const {
  KlgeoBox box;
  bool any = false;
  for (const CklgeoPoly& p : outline) {
    if (p.vertices.empty() || IsEnd(p.vertices.front())) continue;
    KlgeoBox b;
    p.GetVertexBounds(b);
    // The first box replaces the default one instead of being merged with it, so the default's
    // values cannot widen the result. Without a usable polygon the default box is returned.
    box = any ? KlgeoBox{std::min(box.xMin, b.xMin), std::min(box.yMin, b.yMin), std::max(box.xMax, b.xMax),
                         std::max(box.yMax, b.yMax)}
              : b;
    any = true;
  }
  return box;
}

// Moves the origin to the lower left corner of the outline's bounds and shifts the outline back by
// as much, so the layer stays where it is in the model. Bounds of 2..5 by 1..4 become 0..3 by
// 0..3. Afterwards xMax and yMax of Bounds() are the width and height, which Flip relies on.
void CFrameElemGeo::Normalize() {
  const KlgeoBox box = Bounds();
  // Taken while the outline still has its old coordinates, since the shift below is measured from
  // the old origin.
  origin = ToModel(box.xMin, box.yMin);
  for (CklgeoPoly& p : outline) {
    klgeo::Move(p, -box.xMin, -box.yMin);
    FinishX(p);
  }
  SetPlane();
  frame.SetRect(plane, xAxis, yAxis, origin, box.xMax - box.xMin, box.yMax - box.yMin);
}

void CFrameElemGeo::Flip(bool flipNormal, double distance) {
  if (distance != 0) {
    // The shift follows the normal as it was before any reversal.
    origin += normal * distance;
    SetPlane();
  }
  Normalize();
  const double w = Bounds().xMax;
  origin += xAxis * w;
  xAxis = -xAxis;
  if (flipNormal) normal = -normal;
  CrossProduct3D(xAxis, normal, &yAxis, true);
  for (CklgeoPoly& p : outline) {
    // Mirrors x to w - x to match the origin moved to the far end and the reversed x axis: with w
    // = 4, a point at 1 goes to 3 and keeps its place in the model. When the normal is reversed
    // too, the cross product leaves the y axis as it was, so y is not mapped.
    MapPoly(p, w, 0, -1, 0, 0, 1);
    FinishX(p);
  }
  SetPlane();
  frame.SetRect(plane, xAxis, yAxis, origin, w, Bounds().yMax);
}

// With poly given, only that polygon is converted and the layer stays unchanged. The corner comes
// from the current outline, so poly must be in the same plane coordinates and be converted before
// the outline itself.
void CFrameElemGeo::ToElemCoords(double rotY, CklgeoPoly* poly) {
  const double s = std::sin(rotY), c = std::cos(rotY);
  // d along the element x, n to its right, both in plane coordinates.
  const double dx = -s, dy = c, nx = c, ny = s;
  double a = 0, cMin = 0;
  bool any = false;
  for (const CklgeoPoly& p : outline)
    for (const CklgeoVertex& v : p.vertices) {
      if (IsEnd(v)) break;
      const double along = v.x * dx + v.y * dy, across = v.x * nx + v.y * ny;
      a = any ? std::min(a, along) : along;
      cMin = any ? std::min(cMin, across) : across;
      any = true;
      if ((v.status & PGEdgeContourEnd) != 0) break;  // the outer contour only
    }
  // The smallest extents along d and n, turned back into plane coordinates. For rotY = 0 and an
  // outline of 2..5 by 1..4, a = 1 and cMin = 2 give the corner (2, 1), and the point (5, 4) maps
  // to (3, 3).
  const double u = a * dx + cMin * nx, w = a * dy + cMin * ny;
  if (poly != nullptr) {
    MapPoly(*poly, u, w, dx, dy, nx, ny);
    FinishX(*poly);
    return;
  }
  // The corner and both new axes are worked out from the old axes before any of them is
  // overwritten.
  const Vec3D corner = ToModel(u, w);
  const Vec3D newX = xAxis * dx + yAxis * dy;
  const Vec3D newY = xAxis * nx + yAxis * ny;
  for (CklgeoPoly& p : outline) {
    MapPoly(p, u, w, dx, dy, nx, ny);
    FinishX(p);
  }
  origin = corner;
  xAxis = newX;
  yAxis = newY;
  Normalize();
}

void CFrameElemGeo::SetRect(const Vec3D& at, const Vec3D& x, const Vec3D& n, double width, double height) {
  origin = at;
  normal = n;
  NormalizeVec3(&normal);
  // Drops the part of x along the normal so that the axes are square to each other; x must not be
  // parallel to n.
  xAxis = x - normal * normal.Dot(x);
  NormalizeVec3(&xAxis);
  CrossProduct3D(xAxis, normal, &yAxis, true);
  CklgeoPoly rect;
  rect.SetRect(0, 0, width, height);
  outline.clear();
  outline.push_back(std::move(rect));
  Normalize();
}

double CFrameElemGeo::TiltAngle() const {
  const double t = std::atan2(yAxis.z, std::hypot(yAxis.x, yAxis.y));
  // The slope of the y axis alone cannot tell 60 from 120 degrees, as both give 60. An upward
  // normal marks the larger angle, returned as 180 - 60.
  return normal.z > 0 ? GS::Pi - t : t;
}

void CFrameElemGeo::ReadFromObject(const HostElementRecord& element, double storyLevel, kl::CParamHandler& params) {
  const HostObjectPart& o = element.object;
  origin = {o.pos.x, o.pos.y, storyLevel + o.level};
  const double r = o.angle;
  xAxis = {std::cos(r), std::sin(r), 0.0};
  double tilt = GS::Pi / 2;
  params.GetNum("iTiltAngle", tilt);
  const double t = tilt - GS::Pi / 2;
  // The plan normal turned about the x axis by t.
  const Vec3D n0{-std::sin(r), std::cos(r), 0.0};
  normal = n0 * std::cos(t) + xAxis.Cross(n0) * std::sin(t);
  SetPlane();
  CrossProduct3D(xAxis, normal, &yAxis, true);

  kl::CParamArrayRef table;
  params.GetArrayParamX("iPolygon", table);
  const Int32 columns = table.Columns();
  CklgeoPoly poly;
  for (Int32 row = 0; row < table.Rows(); ++row) {
    poly.AddPoint(table.GetNum(row, 0), table.GetNum(row, 1));
    // A negative third column closes the contour after its own row's point has been added, so that
    // row is the contour's last corner.
    if (columns > 2 && table.GetNum(row, 2) < 0) poly.CloseContour();
  }
  if (!poly.Finish())
    kl::ThrowAcadExceptionGuid(kFrameError, element.header.guid, "polygon err code=%d/%d", int(poly.err),
                               int(poly.hostErr));
  outline.clear();
  outline.push_back(std::move(poly));
  Normalize();
}
