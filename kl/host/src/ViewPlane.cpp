// The plane of the current section or elevation window, read from the section
// element in the floor plan that owns the window's database.
//
// The database current on entry is current again on every way out (the keeper
// switches back), and the memo read here is always disposed.
#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ViewPlane.hpp"

namespace kl {

namespace {

// The memo parts holding the section's depth line, main line and marker.
constexpr UInt64 kSectionMemoParts =
    HostMemoMask::SectionDepth | HostMemoMask::SectionLine | HostMemoMask::SectionMarker;

// Coordinates of a memo handle of API_Coord; the count is what the handle really holds.
size_t CoordCount(GSConstHandle h) {
  if (h == nullptr) return 0;
  return size_t(BMGetHandleSize(h)) / sizeof(API_Coord);
}

const API_Coord* Coords(GSHandle h) { return reinterpret_cast<const API_Coord*>(*h); }

struct MemoGuard {
  HostElementMemo memo{};
  ~MemoGuard() { DisposeElemMemo(memo); }
};

// Fills the plane from the section element's lines; APIERR_GENERAL when unusable.
GSErrCode PlaneFromSectionMemo(const HostElementMemo& memo, PlaneEq& plane, Vec3D& xDir, Vec3D& up) {
  if (CoordCount(memo.sectionDepth) < 1 || CoordCount(memo.sectionLine) != 2) return APIERR_GENERAL;
  const API_Coord p0 = Coords(memo.sectionLine)[0];
  const API_Coord p1 = Coords(memo.sectionLine)[1];
  const API_Coord depth = Coords(memo.sectionDepth)[0];
  double dx = 0, dy = 0;
  if (Normalize2D(p1.x - p0.x, p1.y - p0.y, dx, dy) == 0) return APIERR_GENERAL;
  CLine2D line;
  line.Set(p0.x, p0.y, p1.x, p1.y);
  const double s = line.Project(depth.x, depth.y, false);
  up = Vec3D{0, 0, 1};
  Vec3D normal;
  if (s < 0) {  // depth on the left of the line's direction
    xDir = Vec3D{dx, dy, 0};
    normal = Vec3D{dy, -dx, 0};
  } else {
    xDir = Vec3D{-dx, -dy, 0};
    normal = Vec3D{-dy, dx, 0};
  }
  Geometry::SetUpGenPlane(&plane, Vec3D{p0.x, p0.y, 0}, normal);
  return NoError;
}

// The view plane's frame: origin at the foot of the model origin, unit axes.
void Frame(const CAcadViewPlane& vp, CPlanePoly& pp) {
  Vec3D origin;
  ProjectPointToPlane(&origin, Vec3D{0, 0, 0}, vp.plane);
  pp.SetRect(vp.plane, vp.xDir, vp.up, origin, 1, 1);
}

}  // namespace

GSErrCode GetSectionViewPlane(PlaneEq& plane, Vec3D& xDir, Vec3D& up) {
  CAcadDatabaseKeeper keeper(true);
  const HostDatabaseInfo& saved = keeper.Saved();
  if (IsNullGuid(saved.databaseUnId) || saved.typeID == HostDatabaseType::FloorPlan) return APIERR_GENERAL;

  HostElementRecord element{};
  element.header.guid = saved.databaseUnId;
  GSErrCode err = ACAPI_Element_Get(&element, 0);
  if (err != NoError) return err;
  if (element.header.hasMemo == 0) return APIERR_GENERAL;

  MemoGuard memo;
  err = HostElementGetMemo(&element.header.guid, &memo.memo, kSectionMemoParts);
  if (err != NoError) return err;
  return PlaneFromSectionMemo(memo.memo, plane, xDir, up);
}

CAcadViewPlane::CAcadViewPlane() { valid = GetSectionViewPlane(plane, xDir, up) == NoError; }

bool CAcadViewPlane::WorldToPlane(Vec3D& p) const {
  if (!valid) return false;
  CPlanePoly pp;
  Frame(*this, pp);
  double x = 0, y = 0;
  pp.WorldToPlane(p, &x, &y);
  p = Vec3D{x, y, 0};
  return true;
}

bool CAcadViewPlane::PlaneToWorld(Vec3D& p) const {
  if (!valid) return false;
  CPlanePoly pp;
  Frame(*this, pp);
  p = pp.PlaneToWorld(p.x, p.y);
  return true;
}

}  // namespace kl
