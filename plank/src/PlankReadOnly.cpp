/*
 * Presents roofs and other box-shaped host elements as planks that cannot be edited. A constructor
 * opens the host record, and GetBottomLine3D then works out a placement frame from it: a roof from
 * its pivot line and the outline read at construction, anything else from GetElemPlankBox. The
 * frame is assigned last, so an exception leaves the caller's frame untouched.
 */
#include "Plank/PlankReadOnly.hpp"

#include <cmath>

#include "Core/FrameSettings.hpp"
#include "Plank/PlankBox.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "KlHost/Roofs.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace {

// The cosine falls to this at about 89.994 degrees; closer to vertical, the tangent and the
// division by the cosine would explode.
constexpr double kMinRoofCos = 0.0001;
constexpr double kNoVertex = 1e10;

}  // namespace

CFramePlankHandlerReadOnly::CFramePlankHandlerReadOnly() {
  kindMask = kElemKindHost;
  flags = kElemFlagReadOnly;
}

// Orders by GUID and ignores the mode, so two identical roofs with different GUIDs never compare
// as 0.
int CFramePlankHandlerReadOnly::CompareSameKind(IFramePlankHandler* other, int) {
  if (other == this) return 0;
  if (other == nullptr) return 1;
  const int c = GS::Guid(Guid()).Compare(GS::Guid(other->Guid()));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void CFramePlankHandlerReadOnly::ThrowReadOnlyAs(const char* operation) const {
  kl::ThrowAcadException(kErrReadOnlyKind,
                         "%s::%s - operation not supported for this elem type (is read-only). Limit operation "
                         "elements.",
                         TypeName(), operation);
}

// --- roofs ----------------------------------------------------------------------------

CFramePlankHandlerRoof::CFramePlankHandlerRoof(const HostElementRecord& roof) {
  OpenElem(&roof);
  kl::FromElemMemo(outline_, &Elem(), false, false);
}

void CFramePlankHandlerRoof::GetBottomLine3D(CFramePlankFrame& frame) {
  const HostRoofPart& roof = kl::GetPlaneRoofX(Elem());
  const API_Coord a = roof.baseLineBeg, b = roof.baseLineEnd;
  const double c = std::cos(roof.slopeAngle);
  if (std::fabs(c) < kMinRoofCos) kl::ThrowAcadException(kFrameError, "Roof angle too close to 90 deg");
  // Across the pivot line (negative on its left) and along it.
  KlgeoBox extent;
  const int seen = outline_.vertices.empty() ? 0 : klgeo::ExtentAlongLine(outline_, a.x, a.y, b.x, b.y, extent, true);
  const double hMin = extent.xMin, hMax = extent.xMax, tMin = extent.yMin, tMax = extent.yMax;
  if (seen == 0 || hMax - hMin > kNoVertex)
    kl::ThrowAcadException(kFrameError, "CFramePlankHandlerRoof::GetBottomLine3D not inited");
  // The plate falls away to the right of its pivot line unless it rises there.
  const double s = roof.risesRight != 0 ? -1.0 : 1.0;
  // The frame begins at hMin, the outline's leftmost reach from the pivot line. With a 45 degree
  // slope, the pivot at 3 and hMin at -2, that edge lies at 5 on a plate falling right and at 1 on
  // one rising right.
  const double level = kl::GetStoryLevel(Elem().header.floorInd) + roof.level - std::tan(roof.slopeAngle) * s * hMin;
  const double l = std::hypot(b.x - a.x, b.y - a.y);
  const double ux = l > 0 ? (b.x - a.x) / l : 0, uy = l > 0 ? (b.y - a.y) / l : 0;
  const double t = (tMin + tMax) / 2;
  // The right-hand normal of the pivot line is (uy, -ux).
  const double x = a.x + ux * t + uy * hMin, y = a.y + uy * t - ux * hMin;
  // The reach is measured in plan, hence the division: 4 across at 60 degrees makes 8 along the
  // slope.
  frame = CFramePlankFrame::FromPlacement(x, y, level, (hMax - hMin) / c, 0, 0, std::atan2(-ux, uy),
                                          -s * roof.slopeAngle, 0, tMax - tMin, roof.thickness);
}

// --- other host elements --------------------------------------------------------------

CFramePlankHandlerAcElem::CFramePlankHandlerAcElem(const HostElementRecord& element) {
  if (!CanOpenAsAcElem(element)) ThrowReadOnlyAs("CFramePlankHandlerAcElem");
  OpenElem(&element);
}

void CFramePlankHandlerAcElem::GetBottomLine3D(CFramePlankFrame& frame) {
  CFrameElemBox box;
  if (!GetElemPlankBox(Elem(), 0, box)) kl::ThrowAcadExceptionGuid(APIERR_NOTSUPPORTED, Guid());
  // An upright column begins and ends at one plan point, which gives no direction, so columns take
  // the box's own angle.
  const double rotation = Elem().header.typeID == HostElemType::Column
                              ? box.planAngle
                              : std::atan2(box.end.y - box.begin.y, box.end.x - box.begin.x);
  // The box measures a sloping axis in plan; the frame runs along it.
  frame = CFramePlankFrame::FromPlacement(box.begin.x, box.begin.y,
                                          box.bottom + kl::GetStoryLevel(Elem().header.floorInd), box.AxisLength(), 0,
                                          0, rotation, box.tilt, box.axisRotation, box.width, box.height);
}

// Makes the same measurement as GetBottomLine3D and drops the box; asking here first avoids the
// constructor's exception.
bool CanOpenAsAcElem(const HostElementRecord& element) {
  CFrameElemBox box;
  return GetElemPlankBox(element, 0, box);
}
