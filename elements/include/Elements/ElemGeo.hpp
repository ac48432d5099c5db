// CFrameElemGeo: the geometry of an element layer in one coordinate system: its
// outline polygons in plane coordinates, the plane, the origin and the three axes,
// and the frame (the plane with the rectangle of the outline's box).
//
// Invariants kept by every operation that ends by normalising: the outline's box
// starts at (0, 0), so the origin is the box's lower corner, and a plane point
// (x, y) lies at origin + x * xAxis + y * yAxis. In model coordinates (read from the
// layer object) yAxis = xAxis x normal; element coordinates (ToElemCoords) turn the
// axes within the plane, and keep each outline point where it lies in the model.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoSpace/Space3D.hpp"

namespace kl {
class CParamHandler;
}
struct CFrameElemSettings;

class CFrameServices;
class CFrameElemGeo {
 public:
  CklgeoPolyList outline;  // plane coordinates
  PlaneEq plane;
  Vec3D origin;
  Vec3D xAxis{1, 0, 0};
  Vec3D yAxis{0, 1, 0};
  Vec3D normal{0, 0, 1};
  CPlanePoly frame;

  void Assign(const CFrameElemGeo& other) { *this = other; }
  // The first outline polygon; throws std::runtime_error "Element has no polygon"
  // without one.
  const CklgeoPoly& GetFirstPolyX() const;
  // No outline, the axes of the plan.
  void Clear();
  bool Empty() const { return outline.empty(); }

  // The plane through the origin with the normal.
  void SetPlane();
  // The box of all outline polygons' vertices (all zero without any).
  KlgeoBox Bounds() const;
  // Moves the origin to the outline box's lower corner, the polygons by the box's
  // negative corner (finished again), and gives the frame the box's size.
  void Normalize();
  // First moved by distance along the normal and normalised; then the x axis
  // reversed, the origin moved by the outline's width w along the old x axis and
  // every vertex's x made w - x; with flipNormal the normal reversed too. The y
  // axis follows as x axis x normal. With flipNormal the outline keeps its place in
  // the model (the layer turned to face the other way); a caller that reversed the x
  // axis before gets the outline mirrored across the plane's y axis in place.
  void Flip(bool flipNormal, double distance);
  // Turns the geometry so that its x axis follows `direction` (model vector, taken
  // within the plane): the outline polygons are rotated and moved so that their box
  // starts at (0, 0), the axes turned about the normal. A direction shorter than
  // 1e-5 in the plane leaves the axes and only normalises (ElemModelGeoOps.cpp).
  void OrientToDirection(const Vec3D& direction);
  // Into element coordinates, turned within the plane by rotY ("iRotY"): the
  // element x runs along d = (-sin r, cos r) of the plane coordinates, the element
  // y across it to the right, from the corner of the outer contours' extent; the
  // record is normalised. With a polygon given, only that polygon (in this
  // geometry's plane coordinates) is converted, into the coordinates the whole
  // record would get.
  void ToElemCoords(double rotY, CklgeoPoly* poly = nullptr);
  // The tilt of the plane: atan2(y.z, |y.xy|), pi minus that when the normal points up.
  double TiltAngle() const;
  // The model point of a plane point.
  Vec3D ToModel(double x, double y) const { return origin + xAxis * x + yAxis * y; }

  // A rectangle of width x height in the plane through origin with the normal,
  // x along xAxis (made perpendicular to the normal), y = x x normal.
  void SetRect(const Vec3D& at, const Vec3D& x, const Vec3D& n, double width, double height);

  // The model geometry of a layer object: the origin at its position and level
  // above its story (storyLevel), x along its angle, the normal tilted by
  // "iTiltAngle", the outline from "iPolygon" (a row with a negative third column
  // closes its contour), normalised. Throws kl::CAcadException 0x81060001 "polygon
  // err code=%d/%d" with the GUID when the outline cannot be finished, and the
  // parameter handler's error for a missing "iPolygon".
  void ReadFromObject(const HostElementRecord& element, double storyLevel, kl::CParamHandler& params);

  // Places the geometry along the line begin -> end (ElemCreate.cpp): x along it,
  // the plane through the line turned up from the plan by the tilt and moved back
  // along its normal by the settings' offsets (56 and 72). Without an outline (a
  // new layer) the outline is the line's length by the height between the
  // settings' levels over sin(tilt), from the bottom level; with one, every vertex
  // is projected onto the line and the outline fitted to its ends. Throws
  // kl::CAcadException: APIERR_BADPARS (logged to the services' log) for a line under 1e-5 long,
  // APIERR_GENERAL for a new layer without both levels or tilted within 1° of flat;
  // the geometry is then unchanged.
  void SetFromLine(const CFrameServices& services, const CFrameElemSettings& settings, const API_Coord& begin,
                   const API_Coord& end, double tilt);
};
