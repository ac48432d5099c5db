/*
 * Reduces a host element to one CFrameElemBox: a bottom axis in plan, a bottom level, a section
 * size, a tilt, a turn about the axis and sometimes a section outline. GetElemPlankBox picks the
 * reader by element type; false means the element has no box, while a read the host refuses is
 * thrown as an exception. FromColumnParams takes such a box and writes it into a new timber plank.
 * The order there matters: position and level first, then sizes and tilt, then corrections that
 * read those values back, and the profile table last.
 */
#include "Plank/PlankBox.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "Core/Tolerances.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankReadOnly.hpp"
#include "Plank/PlankTimber.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/WallRelations.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace {

using GS::Pi;

// Steel section parameters are multiplied by this before use, so a sectWidth of 200 becomes 0.2 in
// the box.
constexpr double kMillimetre = 0.001;
// Below this the slope's cosine gives no vertical extent or axis length.
constexpr double kMinCosTilt = 0.0005;
// Guards divisions by a plan length, and in BeamBox by the share of the axis that runs in plan.
constexpr double kShortDirection = 0.00001;
// A steel section is shifted from its insertion point only when the shift exceeds this.
constexpr double kMinLowering = 0.00001;
// A hatch narrower than this in either direction is refused, since the scale to the box divides by
// its extents.
constexpr double kMinImageExtent = 1e-9;

double Distance(const API_Coord& a, const API_Coord& b) { return std::hypot(b.x - a.x, b.y - a.y); }

API_Coord Mid(const API_Coord& a, const API_Coord& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The point at distance t along the line a -> b (a itself for a line without length).
API_Coord Along(const API_Coord& a, const API_Coord& b, double t) {
  // The distance is not clamped: on a line from (0, 0) to (4, 0), t = 5 gives (5, 0) and t = -1
  // gives (-1, 0).
  const double l = Distance(a, b);
  if (l < kShortDirection) return a;
  return {a.x + (b.x - a.x) * t / l, a.y + (b.y - a.y) * t / l};
}

// The first segment record of a memo's segment array, or null.
const HostSegmentRecord* FirstSegment(const HostElementMemo& memo, bool column) {
  return column ? memo.columnSegments : memo.beamSegments;
}

// --- walls, windows and doors -----------------------------------------------------

bool WallBox(const HostElementRecord& wall, CFrameElemBox& box) {
  // The axis is taken midway between the wall's two sides at distance 0 and at the full length, so
  // it is centred in the thickness wherever the reference line lies.
  const HostWallPart& w = wall.wall;
  box.length = Distance(w.begC, w.endC);
  API_Coord a{}, b{};
  kl::WallSidePointsAt(0, &a, &b, wall);
  box.begin = Mid(a, b);
  kl::WallSidePointsAt(box.length, &a, &b, wall);
  box.end = Mid(a, b);
  box.width = w.thickness;
  box.bottom = w.bottomOffset;
  box.height = box.verticalHeight = w.height;
  return true;
}

// A read the host refused is no answer about the element: it fails the box
// instead of reading as "no box".
void ThrowReadError(GSErrCode err, const API_Guid& guid, const char* what) {
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "GetElemPlankBox: %s", what);
}

// Starts from the owner wall's box and narrows it to the opening. The width stays the wall's
// thickness, while length, axis, bottom and height become the opening's.
bool OpeningBox(const HostElementRecord& opening, CFrameElemBox& box) {
  HostElementRecord wall{};
  wall.header.guid = opening.opening.owner;
  const GSErrCode err = ACAPI_Element_Get(&wall, 0);
  // These two codes must be tested before ThrowReadError, which turns whatever else is not NoError
  // into an exception.
  if (err == APIERR_BADID || err == APIERR_DELETED) return false;  // no wall to stand in
  ThrowReadError(err, opening.header.guid, "the owner wall cannot be read");
  if (wall.header.typeID != HostElemType::Wall) return false;
  WallBox(wall, box);
  const HostOpeningPart& o = opening.opening;
  const API_Coord begin = box.begin, end = box.end;
  box.length = o.width;
  // Both points are measured from the saved begin of the wall axis: an opening 1 wide at objLoc 3
  // runs from 2.5 to 3.5. The copies are needed because box.begin is overwritten before box.end is
  // computed.
  box.begin = Along(begin, end, o.objLoc - o.width / 2);
  box.end = Along(begin, end, o.objLoc + o.width / 2);
  // Added to the wall's own bottom, which WallBox has just set, so a raised wall raises its
  // openings too.
  box.bottom += o.lower;
  box.height = box.verticalHeight = o.height;
  return true;
}

// --- columns and beams --------------------------------------------------------------

bool ColumnBox(const HostElementRecord& column, double thicknessHint, CFrameElemBox& box) {
  const HostColumnPart& c = column.column;
  // A slanted column's axis leaves the vertical: no plank box describes it.
  if (c.isSlanted != 0) return false;
  const kl::CAcadElemMemo memo(column);
  ThrowReadError(memo.Error(), column.header.guid, "the column's memo cannot be read");
  if (FirstSegment(memo.Memo(), true) == nullptr) return false;
  const double a = c.axisRotationAngle + c.ownRotation;
  box.planAngle = a;
  box.length = box.columnLength = c.height;
  box.tilt = Pi / 2;
  box.width = memo.ColumnSegOuterDepth();
  box.height = box.verticalHeight = memo.ColumnSegOuterWidth();
  box.begin = c.origoPos;
  // GetProfileOutline scales the profile to box.width and box.height, so both must be set before
  // this call.
  if (GetProfileOutline(column, memo.ColumnSegSectionKind(), box)) {
    KlgeoBox b;
    box.outline.GetVertexBounds(b);
    const double centre = (b.xMin + b.xMax) / 2;
    // Puts the outline's bottom centre at its origin. The bounds in b are still those from before
    // the move, and the shifts of box.begin below rely on that.
    klgeo::Move(box.outline, -centre, -b.yMin);
    // The begin point follows the outline's shift, so the section stays where it stood in plan.
    // With a = 0 and yMin = -0.15 the point moves 0.15 along +x, the same as half of a 0.3 high
    // section without an outline.
    box.begin.x -= b.yMin * std::cos(a);
    box.begin.y -= b.yMin * std::sin(a);
    box.begin.x -= centre * std::cos(a + Pi / 2);
    box.begin.y -= centre * std::sin(a + Pi / 2);
  } else {
    // The hint is the height the plank will get. Half of it, not half the column's, keeps a
    // thinner plank centred on the column: a hint of 0.2 moves the point 0.1 along a.
    const double t = thicknessHint != 0 ? thicknessHint : box.height;
    box.begin.x += t / 2 * std::cos(a);
    box.begin.y += t / 2 * std::sin(a);
  }
  // An upright axis is a single point in plan. FromColumnParams finds no direction between the
  // ends and therefore keeps planAngle for columns.
  box.end = box.begin;
  box.bottom = c.bottomOffset;
  return true;
}

// Reads size and slope, then moves the axis from the beam's reference to the bottom centre of the
// section. Both ends get the same shift in plan, so the length measured at the start stays valid.
bool BeamBox(const HostElementRecord& beam, CFrameElemBox& box) {
  const HostBeamPart& bm = beam.beam;
  const kl::CAcadElemMemo memo(beam);
  ThrowReadError(memo.Error(), beam.header.guid, "the beam's memo cannot be read");
  if (FirstSegment(memo.Memo(), false) == nullptr) return false;
  box.length = Distance(bm.begC, bm.endC);
  box.begin = bm.begC;
  box.end = bm.endC;
  box.width = memo.BeamSegWidth();
  box.height = box.verticalHeight = memo.BeamSegHeight();
  // The host turns the section about the axis the other way round than a plank
  // frame counts its axis rotation.
  box.axisRotation = -bm.profileAngle;
  if (bm.isSlanted != 0) {
    box.cosTilt = std::cos(bm.slantAngle);
    // The section's extent along the vertical: 0.3 at a slope of 60° gives 0.3 / 0.5 = 0.6.
    if (box.cosTilt > kMinCosTilt) box.verticalHeight = box.height / box.cosTilt;
    box.tilt = bm.slantAngle;
  }
  // The section's reference: the beam's top centre, or the profile's origin.
  double d = 0, e = 0;
  if (GetProfileOutline(beam, memo.BeamSegSectionKind(), box)) {
    KlgeoBox b;
    box.outline.GetVertexBounds(b);
    d = (b.xMin + b.xMax) / 2;
    e = b.yMax;
    // Only the outline moves here. d and e keep the position relative to the profile's origin and
    // are used below to find the bottom axis.
    klgeo::Move(box.outline, -d, -b.yMin);
  }
  double ux = bm.endC.x - bm.begC.x, uy = bm.endC.y - bm.begC.y;
  const double l = std::hypot(ux, uy);
  if (l < kShortDirection) {
    ux = uy = 0;
  } else {
    ux /= l;
    uy /= l;
  }
  // The offset goes to the left of the beam's direction: a beam along +x with an offset of 0.2
  // moves to y + 0.2. It must be applied before the reference point is taken from box.begin.
  for (API_Coord* p : {&box.begin, &box.end}) {
    p->x += bm.offset * -uy;
    p->y += bm.offset * ux;
  }
  // The bottom axis where it passes below (or above) the begin point.
  const FrameVec at{box.begin.x, box.begin.y, bm.level};
  // A frame of unit size, built only for its axis directions under the beam's slope and turn.
  const CFramePlankFrame unit =
      CFramePlankFrame::FromPlacement(at.x, at.y, at.z, 1, 0, 0, std::atan2(uy, ux), box.tilt, box.axisRotation, 1, 1);
  // Steps from the reference to the bottom centre: across by d, then along Z by e less the height.
  // Without an outline d and e are 0, so the step is the full height down from the top centre.
  const FrameVec q = at - unit.Y * d + unit.Z * (e - box.height);
  const FrameVec n{ux, uy, 0};
  const double along = unit.X.Dot(n);
  // On a slope that step also shifts the point along the beam, so it is slid along the axis back
  // to the upright plane through the begin point. At 30° without a turn, a height of 0.3 then lies
  // 0.3 / cos 30° = 0.346 straight below. An axis with almost no run in plan has no such crossing
  // and keeps q.
  const FrameVec r = std::fabs(along) > kShortDirection ? q + unit.X * ((at - q).Dot(n) / along) : q;
  for (API_Coord* p : {&box.begin, &box.end}) {
    p->x += r.x - at.x;
    p->y += r.y - at.y;
  }
  box.bottom = r.z;
  return true;
}

// --- slabs and roofs ----------------------------------------------------------------

bool SlabBox(const HostElementRecord& slab, CFrameElemBox& box) {
  // The box is the rectangle around the outline, whatever the slab's shape. Its axis runs along x
  // at mid-depth even when the slab is longer in y.
  CklgeoPoly outline;
  if (!kl::FromElemMemo(outline, &slab, false, false)) {
    // Passes over a NoError: then there was simply no usable outline, and the slab has no box.
    ThrowReadError(outline.hostErr, slab.header.guid, "the slab's memo cannot be read");
    return false;
  }
  KlgeoBox b;
  outline.GetVertexBounds(b);
  const double midY = (b.yMin + b.yMax) / 2;
  box.begin = {b.xMin, midY};
  box.end = {b.xMax, midY};
  box.length = b.xMax - b.xMin;
  box.width = b.yMax - b.yMin;
  box.height = box.verticalHeight = slab.slab.thickness;
  // The level is the slab's top: 3.0 with a thickness of 0.2 gives a bottom of 2.8.
  box.bottom = slab.slab.level - slab.slab.thickness;
  return true;
}

// Lets the roof handler work out the bottom line and reads the box from that frame. The length is
// the one in plan, the columnLength the one along the slope.
bool RoofBox(const HostElementRecord& roof, CFrameElemBox& box) {
  CFramePlankHandlerRoof handler(roof);
  CFramePlankFrame f;
  handler.GetBottomLine3D(f);
  box.begin = {f.S.x, f.S.y};
  box.end = {f.E.x, f.E.y};
  box.length = Distance(box.begin, box.end);
  box.width = f.W;
  // The frame's height has the level of the roof's storey taken off, so the bottom counts from
  // that storey as it does for the other elements.
  box.bottom = f.S.z - kl::GetStoryLevel(roof.header.floorInd);
  box.height = box.verticalHeight = f.H;
  box.tilt = std::atan2(f.X.z, std::hypot(f.X.x, f.X.y));
  box.cosTilt = std::cos(box.tilt);
  if (std::fabs(box.cosTilt) > 0.001) box.verticalHeight = box.height / std::fabs(box.cosTilt);
  box.axisRotation = 0;
  // Taken from Z, which still has a direction in plan when the axis stands upright and X has none.
  box.planAngle = std::atan2(f.Z.y, f.Z.x);
  box.columnLength = f.L;
  return true;
}

// --- steel sections -----------------------------------------------------------------

struct SteelNames {
  // The parameter names under which one family of steel objects keeps its section, one field for
  // each value SteelBox reads.
  const char* rotationAxis;
  const char* angle;
  const char* insertion;
  const char* width;
  const char* depth;
  const char* web;
  const char* flange;
};
// Set numbers count from 1 and index this table less one. ObjectBox tries the sets in this order
// and takes the first that reads completely, so the order decides for an object that fits several.
constexpr SteelNames kSteelSets[kSteelSectionSets] = {
    {"iRotAxis", "rotationAngle", "iInsertPoint", "sectWidth", "sectDepth", "sectThick", "flangeThick"},
    {"iRotAxis", "Angle", "iInsertPoint", "sectWidth", "sectDepth", "sectThick", "flangeThick"},
    {"stRotAxis", "Angle", "stInsertPoint", "sectWidth", "sectDepth", "sectThick", "flangeThick"},
    {"gs_rot_axis", "ang", "gs_stationary", "ws", "ds", "wt", "ft"}};

// With this choice the angle turns the section about its axis; with another value it tilts the
// axis.
constexpr int kAlongAxis = 1;
// The insertion point's height in the section: 1 is the top, 2 the centre, and other values count
// as the bottom and need no shift.
constexpr int kInsertTop = 1;
constexpr int kInsertCentre = 2;

// The UTF-16 text equals the ASCII text, letters compared without case.
bool EqualsNoCase(const GS::UniChar* text, const char* ascii) {
  // A text that ends early is caught inside the loop, before the pointer can pass its terminator;
  // a longer one is caught by the last test. Only A to Z are folded, other characters must match
  // exactly.
  for (; *ascii != 0; ++text, ++ascii) {
    const auto fold = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (*text == 0 || fold(unsigned(*text)) != fold(static_cast<unsigned char>(*ascii))) return false;
  }
  return *text == 0;
}

// The terminator of a shorter text differs from the next ASCII character, so the loop ends there
// without a separate test.
bool Equals(const GS::UniChar* text, const char* ascii) {
  for (; *ascii != 0; ++text, ++ascii)
    if (unsigned(*text) != static_cast<unsigned char>(*ascii)) return false;
  return *text == 0;
}

// A choice parameter as a number: a text through `fromText`, a number by its integer
// part; false when the parameter is missing.
template <class FromText>
bool ReadChoice(kl::CParamHandler& params, const char* name, int& value, FromText fromText) {
  const HostAddParType* p = params.FindParam(name);
  if (p == nullptr) return false;
  if (p->typeID == HostParType::CString) {
    const GS::UniChar* text = params.StrValueW(name);
    // A null text is passed on as an empty one, because the converters read up to a terminator.
    value = fromText(text != nullptr ? text : u"");
  } else {
    double number = 0;
    if (!params.GetNum(name, number)) return false;
    // The fraction is dropped, not rounded: 2.9 gives 2.
    value = int(std::trunc(number));
  }
  return true;
}

// Returns false when the set does not fit the object. The parameters are read before the box is
// first written, so a set with a missing one leaves the box untouched for the next try.
bool SteelBox(const HostElementRecord& object, kl::CParamHandler& params, int set, CFrameElemBox& box) {
  if (set < 1 || set > kSteelSectionSets) return false;
  const SteelNames& n = kSteelSets[set - 1];
  int axis = 0, insertion = 0;
  if (!ReadChoice(params, n.rotationAxis, axis,
                  [](const GS::UniChar* t) { return EqualsNoCase(t, "Along axis") ? kAlongAxis : 2; }))
    return false;
  if (!ReadChoice(params, n.insertion, insertion, [](const GS::UniChar* t) {
        return Equals(t, "Center") || Equals(t, "Centre") ? kInsertCentre : Equals(t, "Top") ? kInsertTop : 3;
      }))
    return false;
  double angle = 0, width = 0, depth = 0, web = 0, flange = 0;
  if (!params.GetNum(n.angle, angle) || !params.GetNum(n.width, width) || !params.GetNum(n.depth, depth) ||
      !params.GetNum(n.web, web) || !params.GetNum(n.flange, flange))
    return false;
  width *= kMillimetre;
  depth *= kMillimetre;
  web *= kMillimetre;
  flange *= kMillimetre;

  const HostObjectPart& o = object.object;
  box.begin = o.pos;
  box.width = width;
  box.bottom = o.level;
  box.planAngle = o.angle;
  if (axis == kAlongAxis)
    box.axisRotation = -angle;
  else
    box.tilt = angle;
  box.cosTilt = std::cos(box.tilt);
  box.height = box.verticalHeight = depth;
  if (std::fabs(box.cosTilt) > kSinOneDegree) box.verticalHeight = depth / box.cosTilt;
  // xRatio runs along the axis and is projected into plan: 4 at a tilt of 60° gives a length of 2.
  // AxisLength divides by the cosine again.
  box.length = box.columnLength = o.xRatio * box.cosTilt;
  box.end = {box.begin.x + box.length * std::cos(o.angle), box.begin.y + box.length * std::sin(o.angle)};

  // How far the insertion point lies above the section's bottom: for a depth of 0.3 that is 0.3 at
  // the top, 0.15 at the centre, otherwise 0.
  const double k = insertion == kInsertTop ? depth : insertion == kInsertCentre ? depth / 2 : 0;
  if (std::fabs(k) > kMinLowering && Distance(box.begin, box.end) > 0) {
    const CFramePlankFrame unit = CFramePlankFrame::FromPlacement(
        box.begin.x, box.begin.y, 0, 1, 0, 0, std::atan2(box.end.y - box.begin.y, box.end.x - box.begin.x), box.tilt,
        box.axisRotation, 1, 1);
    // Lowered along the section's own Z, so a tilted or turned section moves sideways too. Both
    // ends and the bottom shift together, which leaves slope and length as they were.
    for (API_Coord* p : {&box.begin, &box.end}) {
      p->x -= k * unit.Z.x;
      p->y -= k * unit.Z.y;
    }
    box.bottom -= k * unit.Z.z;
  }

  // The I-shape runs up the right side and down the left, centred on x = 0 with its bottom at y =
  // 0. A width of 0.2 and a web of 0.01 give flange edges at ±0.1 and web faces at ±0.005.
  const double c = width / 2, w = web / 2, f = flange, d = depth;
  box.outline.Clear();
  for (const API_Coord& p : {API_Coord{c, 0}, API_Coord{c, f}, API_Coord{w, f}, API_Coord{w, d - f},
                             API_Coord{c, d - f}, API_Coord{c, d}, API_Coord{-c, d}, API_Coord{-c, d - f},
                             API_Coord{-w, d - f}, API_Coord{-w, f}, API_Coord{-c, f}, API_Coord{-c, 0}})
    box.outline.AddPoint(p.x, p.y);
  box.outline.CloseContour();
  return box.outline.Finish();
}

// An object whose parameters cannot be opened throws, so the caller does not take it for one
// without a box.
void OpenParamsX(const HostElementRecord& object, kl::CParamHandler& params) {
  if (!params.OpenElem(object, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), object.header.guid, "%s", params.GetErrContext());
}

bool ObjectBox(const HostElementRecord& object, CFrameElemBox& box) {
  // The element layer object's part is a fixed one, which every registry knows.
  static const CFrameKindRegistry kFixedParts;
  if (kFixedParts.IsLibPartOf(object.object.libInd, FramePart::Element)) {
    // The registered function's answer is final: the steel sets are not tried for this part, and
    // without a function there is no box.
    const ElemLayerBoxEntry& entry = LayerBoxEntry();
    return entry && entry(object, box);
  }
  kl::CParamHandler params;
  OpenParamsX(object, params);
  for (int set = 1; set <= kSteelSectionSets; ++set) {
    if (!SteelBox(object, params, set, box)) continue;
    // A mirrored object runs the other way from its begin point: begin (1, 0) and end (4, 0) give
    // an end of (-2, 0), with the same length.
    if (object.object.reflected != 0) box.end = {2 * box.begin.x - box.end.x, 2 * box.begin.y - box.end.y};
    return true;
  }
  return false;
}

// --- profile images -----------------------------------------------------------------

// A segment's memo part with its profile image; every handle released at the end.
struct SegmentImage {
  // Emptied at the start because the destructor also runs when the memo could not be read, and it
  // hands these fields to the release calls.
  HostElementMemo memo{};
  ~SegmentImage() {
    // The image's handles are not among those the memo's fallback release frees.
    if (HostElementMemoDispose(&memo) != NoError) {
      BMKillHandle(&memo.customProfile.items);
      BMKillHandle(&memo.customProfile.points);
      kl::DisposeElemMemo(memo);
    }
  }
};

}  // namespace

void CFrameElemBox::Clear() { *this = CFrameElemBox{}; }

// The length in plan turned into the one along the slope: 3 at 60° gives 6. For a cosine at or
// below kMinCosTilt the plan length is returned as it is, which avoids dividing by almost zero.
double CFrameElemBox::AxisLength() const { return cosTilt > kMinCosTilt ? length / cosTilt : length; }

// Reads the image's first hatch as a single closed contour. On failure the outline is left empty.
bool GetFirstHatchOutline(const HostProfileImage& image, CFrameElemBox& box) {
  box.outline.Clear();
  if (image.items == nullptr || image.points == nullptr) return false;
  // The handles carry sizes in bytes, so the counts come from dividing by the record size.
  const std::size_t itemCount = std::size_t(BMGetHandleSize(image.items)) / sizeof(HostImageItem);
  const std::size_t pointCount = std::size_t(BMGetHandleSize(image.points)) / sizeof(API_Coord);
  const auto* items = reinterpret_cast<const HostImageItem*>(*image.items);
  const auto* points = reinterpret_cast<const API_Coord*>(*image.points);
  for (std::size_t i = 0; i < itemCount; ++i) {
    const HostImageItem& item = items[i];
    if (item.kind != HostImageItemKind::Hatch) continue;
    // A run outside the image's points is no outline.
    if (item.firstPoint < 0 || item.nPoints < 0 || std::size_t(item.firstPoint) > pointCount ||
        std::size_t(item.nPoints) > pointCount - std::size_t(item.firstPoint))
      return false;
    // The test above subtracts instead of adding, so first plus count cannot overflow: of 10
    // points, a run starting at 8 may hold at most 2.
    for (Int32 k = 0; k < item.nPoints; ++k)
      box.outline.AddPoint(points[item.firstPoint + k].x, points[item.firstPoint + k].y);
    box.outline.CloseContour();
    if (box.outline.Finish()) return true;
    // Later hatches are not tried when the first gives no valid outline.
    box.outline.Clear();
    return false;
  }
  return false;
}

// Reads the hatch twice: once to measure it, then again after the image has been scaled to
// box.width by box.height. The caller must have set both sizes, and has to place the outline
// itself, since the scaling does not centre it.
bool GetProfileOutline(const HostElementRecord& element, int structureKind, CFrameElemBox& box) {
  constexpr int kProfiledSection = 1;
  box.outline.Clear();
  const bool column = element.header.typeID == HostElemType::Column;
  if (structureKind != kProfiledSection || (!column && element.header.typeID != HostElemType::Beam)) return false;
  try {
    API_Guid segment{};
    {
      // Only the segment's GUID is needed from this memo; the inner block releases it before the
      // segment's own memo is read.
      const kl::CAcadElemMemo memo(element);
      const HostSegmentRecord* first = FirstSegment(memo.Memo(), column);
      if (first == nullptr) return false;
      segment = first->seg.guid;
    }
    SegmentImage image;
    if (HostElementGetMemo(&segment, &image.memo, HostMemoMask::CustomProfile) != NoError) return false;
    if (!GetFirstHatchOutline(image.memo.customProfile, box)) return false;
    KlgeoBox b;
    box.outline.GetVertexBounds(b);
    const double dx = b.xMax - b.xMin, dy = b.yMax - b.yMin;
    // The unscaled outline is dropped before the checks that follow, so an early return cannot
    // leave it in the box.
    box.outline.Clear();
    if (dx < kMinImageExtent || dy < kMinImageExtent) return false;
    HostTransform2D t{};
    if (column) {
      t.m[1] = -(box.height / dx);
      t.m[3] = -(box.width / dy);
    } else {
      // Scale factors from the hatch's extents to the box: a hatch 2 wide for a box 0.2 wide gives
      // 0.1.
      t.m[0] = box.width / dx;
      t.m[4] = box.height / dy;
    }
    if (HostProfileImageTransform(&image.memo.customProfile, &t) != NoError) return false;
    return GetFirstHatchOutline(image.memo.customProfile, box);
  } catch (const kl::CAcadException&) {
    // An exception here is not passed on: ColumnBox and BeamBox then go on with the plain
    // rectangular section.
    box.outline.Clear();
    return false;
  }
}

// Reads one chosen set, counted from 1; a number out of range gives false. Unlike ObjectBox it
// does not turn the axis round for a mirrored object.
bool GetSteelSectionBox(const HostElementRecord& object, int parameterSet, CFrameElemBox& box) {
  kl::CParamHandler params;
  OpenParamsX(object, params);
  return SteelBox(object, params, parameterSet, box);
}

namespace {
// A type of its own, because Program() finds its objects by type.
struct SLayerBoxEntry {
  ElemLayerBoxEntry entry;
};
}  // namespace

// Returns a reference, so assigning to it installs the function ObjectBox calls for element layer
// objects.
ElemLayerBoxEntry& LayerBoxEntry() { return Program().Get<SLayerBoxEntry>().entry; }

// The box is not cleared first, and the readers set only the fields they know: WallBox, for one,
// leaves tilt and outline alone. Pass a fresh or cleared box. The thickness hint matters for
// columns only.
bool GetElemPlankBox(const HostElementRecord& element, double thicknessHint, CFrameElemBox& box) {
  switch (element.header.typeID) {
    case HostElemType::Wall:
      return WallBox(element, box);
    case HostElemType::Column:
      return ColumnBox(element, thicknessHint, box);
    case HostElemType::Beam:
      return BeamBox(element, box);
    case HostElemType::Window:
    case HostElemType::Door:
      return OpeningBox(element, box);
    case HostElemType::Object:
      return ObjectBox(element, box);
    case HostElemType::Slab:
      return SlabBox(element, box);
    case HostElemType::Roof:
      return RoofBox(element, box);
    default:
      return false;
  }
}

// --- host elements into timber planks -------------------------------------------------

namespace {

// Level planks and sections without a turn, within 0.1°.
constexpr double kTenthDegree = 0.1 * Pi / 180;
// SetTilt stands a plank this close to ±90° up.
constexpr double kNearlyVertical = 0.9 * Pi / 180;
// A section whose sides differ by no more than this counts as square and is not turned.
constexpr double kSizeSwapTolerance = 0.00001;
// An outline whose bottom lies within this of y = 0 is left in place.
constexpr double kOutlineBottomTolerance = 0.0001;
// The columns written for each row: x, y and the row's code.
constexpr Int32 kProfileColumns = 3;

// Sets a field and marks the same bytes in the change mask. The field must lie inside h.Elem(),
// since its byte offset there is used as the offset in the mask.
template <class T>
void Take(CFrameElemBase& h, T& field, const T& value) {
  field = value;
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - h.Elem().bytes;
  std::memset(h.Mask().bytes + offset, 0xFF, sizeof(T));
}

// The surface material the source shows: a wall's reference side, a roof's top,
// a column's veneer or core, a beam's or an object's own; 0 for none.
Int32 SurfaceMaterial(const HostElementRecord& e) {
  switch (e.header.typeID) {
    case HostElemType::Wall:
      return kl::GetWallSideMaterial(e, 0);
    case HostElemType::Beam:
      return kl::GetBeamSideMaterial(e, 0);
    case HostElemType::Column:
      return kl::GetColumnMaterial(e);
    case HostElemType::Roof:
      return kl::GetRoofMaterial(e);
    case HostElemType::Object:
      return e.object.mat;
    default:
      return 0;
  }
}

// The element's ID; empty when it has none. A refused read throws (with the
// element's GUID): the plank would otherwise lose the ID without a word.
std::string ElemIdText(const HostElementRecord& e) {
  std::string text;
  HostElementMemo memo{};
  const GSErrCode err = HostElementGetMemo(&e.header.guid, &memo, HostMemoMask::ElemInfoString);
  if (err == NoError) kl::GetElemIdText(e.header, memo, text);
  // Released before the throw below, so a refused read does not leave the memo's handles behind.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, e.header.guid, "Reading the element's ID failed");
  return text;
}

// The outline as profile rows (x, y, 15), each contour closed by its first point
// again (-1). A table of fewer than three columns cannot hold it.
void WriteProfileTable(kl::CParamHandler& params, const CklgeoPoly& outline) {
  kl::CParamArrayRef table;
  // A plank without this parameter is passed over silently, while a table too narrow is an error.
  if (!params.GetArrayParam("iMatProfileTbl", table)) return;
  if (table.Columns() < kProfileColumns)
    kl::ThrowAcadException(kFrameError, "iMatProfileTbl: %d columns, %d needed", int(table.Columns()),
                           int(kProfileColumns));
  std::vector<ParamRow> rows;
  const std::vector<CklgeoVertex>& v = outline.vertices;
  std::size_t first = 0;
  for (std::size_t i = 0; i < v.size() && (v[i].status & PGEdgeSentinel) == 0; ++i) {
    if ((v[i].status & PGEdgeHoleBegin) != 0) first = i;
    rows.push_back({v[i].x, v[i].y, double(kProfileStraight), 0});
    // The closing row repeats the contour's first point, so a triangle takes four rows. The next
    // contour then starts at the following vertex.
    if ((v[i].status & PGEdgeContourEnd) != 0) {
      rows.push_back({v[first].x, v[first].y, double(kProfileContourEnd), 0});
      first = i + 1;
    }
  }
  if (rows.empty() || !table.Resize(Int32(rows.size()))) return;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Further columns are set to 0 so that no earlier values stay in them.
    for (Int32 c = 0; c < table.Columns(); ++c)
      table.SetNumIfChanged(Int32(r), c, c < kProfileColumns ? rows[r][std::size_t(c)] : 0.0);
  }
  params.SetNumIfChanged("iColLines", 0);
}

}  // namespace

// Builds the plank from the element's box, with the material's sizes taking precedence where they
// are not 0. Returns null when the element has no box; refused reads throw. The caller owns the
// plank.
std::unique_ptr<CFramePlankHandlerPlank> CFramePlankHandlerPlank::FromColumnParams(const HostElementRecord& element,
                                                                                   Int32 layer,
                                                                                   const CFrameMaterial* material,
                                                                                   int verticalAlignment,
                                                                                   bool standing) {
  const double h = material != nullptr ? material->height : 0.0;
  CFrameElemBox box;
  if (!GetElemPlankBox(element, h, box)) return nullptr;

  auto plank = std::make_unique<CFramePlankHandlerPlank>();
  plank->InitNewPlank(element.header.floorInd, layer != 0 ? layer : element.header.layer, material);
  plank->SetId(ElemIdText(element).c_str());
  HostObjectPart& obj = plank->Elem().object;
  kl::CParamHandler& params = plank->GetParams();
  const bool column = element.header.typeID == HostElemType::Column;

  if (const Int32 surface = SurfaceMaterial(element); surface != 0) Take(*plank, obj.mat, surface);
  switch (element.header.typeID) {
    case HostElemType::Wall:
      Take(*plank, obj.pen, element.wall.pen);
      Take(*plank, obj.ltypeInd, element.wall.ltypeInd);
      break;
    case HostElemType::Beam:
      Take(*plank, obj.pen, element.beam.pen);
      Take(*plank, obj.ltypeInd, element.beam.ltypeInd);
      break;
    case HostElemType::Column:
      Take(*plank, obj.pen, element.column.pen);
      Take(*plank, obj.ltypeInd, element.column.ltypeInd);
      // A column's ends coincide in plan, so the angle set from the axis further down does not
      // apply and this one stays.
      Take(*plank, obj.angle, box.planAngle);
      params.SetNumIfChanged("zzyzx", box.columnLength);
      break;
    default:
      break;
  }

  if (material != nullptr && material->thickness != 0) {
    box.width = material->thickness;
    // The outline was scaled to the element's width and no longer fits the material's, so the
    // plank becomes a plain rectangle.
    box.outline.Clear();
  }
  const bool hasOutline = !box.outline.vertices.empty();
  const double direction = GS::ReduceAngle(std::atan2(box.end.y - box.begin.y, box.end.x - box.begin.x));
  // Level axes pointing from 135° up to just under 315° are reversed, so planks drawn in opposite
  // directions end up running the same way: 180° becomes 0°. An outline would be mirrored by this,
  // and a sloping axis would need the level of its other end, so both are left out.
  if (!hasOutline && direction >= 0.75 * Pi && direction < 1.75 * Pi && std::fabs(box.tilt) < kTenthDegree) {
    std::swap(box.begin, box.end);
    // The same turn seen along the reversed axis has the opposite sign.
    box.axisRotation = -box.axisRotation;
  }

  // The object stands at the axis begin and is turned along it, which is why the end parameters
  // below are simply (length, 0).
  Take(*plank, obj.pos, box.begin);
  if (Distance(box.begin, box.end) > 0)
    Take(*plank, obj.angle, std::atan2(box.end.y - box.begin.y, box.end.x - box.begin.x));
  Take(*plank, obj.level, box.bottom);
  params.SetNumIfChanged("iBegX", 0);
  params.SetNumIfChanged("iBegY", 0);
  params.SetNumIfChanged("iEndX", box.length);
  params.SetNumIfChanged("iEndY", 0);
  params.SetNumIfChanged("iRotAngle", box.axisRotation);
  const double height = h != 0 ? h : box.height;
  plank->SetHeight(height);
  plank->SetWidth(box.width);
  plank->Placement().SetTilt(box.tilt);

  // The section sits inside the element's: at its bottom, its middle or its top,
  // measured vertically with the plank's own height.
  if (!column && std::fabs(box.axisRotation) < kTenthDegree) {
    // An element 0.4 high and a level plank 0.2 high leave a rise of 0.2: alignment 1 lifts the
    // plank by 0.2, alignment 2 by 0.1, others keep it at the bottom. A plank higher than the
    // element gives a negative rise and is lowered. The level must already hold box.bottom.
    const double c = box.cosTilt < kMinCosTilt ? 1.0 : box.cosTilt;
    const double rise = box.verticalHeight - height / c;
    if (verticalAlignment == 1)
      Take(*plank, obj.level, obj.level + rise);
    else if (verticalAlignment == 2)
      Take(*plank, obj.level, obj.level + rise / 2);
  }

  if (!hasOutline) {
    const double w = plank->GetWidth(), ht = plank->GetHeight();
    // With standing true the greater size ends up as the width, so 0.1 wide by 0.2 high is turned;
    // with false it ends up as the height. Sections with an outline are not turned, as the outline
    // would no longer match.
    if ((standing && w < ht - kSizeSwapTolerance) || (!standing && w > ht + kSizeSwapTolerance))
      plank->Placement().TurnSection();
  }
  double zzyzx = 0;
  const bool vertical = std::fabs(std::fabs(box.tilt) - Pi / 2) <= kNearlyVertical;
  // Near the vertical, zzyzx is read before the height is set again and written back after it, so
  // SetHeight cannot change it for good. This follows the possible turn, because the height in
  // force by then is the one to set.
  const bool keepZzyzx = vertical && params.GetNum("zzyzx", zzyzx);
  plank->SetHeight(plank->GetHeight());
  if (keepZzyzx) params.SetNumIfChanged("zzyzx", zzyzx);

  if (hasOutline) {
    KlgeoBox b;
    box.outline.GetVertexBounds(b);
    // The outlines built above already start at y = 0, so this serves those from a LayerBoxEntry
    // function. The plank moves along its Z by yMin and the outline moves back by as much, so the
    // section stays put in space: 0.05 up for the plank, 0.05 down for the outline.
    if (std::fabs(b.yMin) > kOutlineBottomTolerance) {
      CFramePlankFrame frame;
      plank->GetBottomLine3D(frame);
      plank->Move(frame.Z.x * b.yMin, frame.Z.y * b.yMin, frame.Z.z * b.yMin);
      klgeo::Move(box.outline, 0, -b.yMin);
    }
    WriteProfileTable(params, box.outline);
  }
  return plank;
}

// Passes its arguments straight on: adjustHeight is the vertical alignment (1 top, 2 middle,
// otherwise bottom), and greaterToWidth asks for the greater section size as the width.
std::unique_ptr<CFramePlankHandlerPlank> ConvertHostElemToPlank(const HostElementRecord& element, Int32 layer,
                                                                const CFrameMaterial* material, int adjustHeight,
                                                                bool greaterToWidth) {
  return CFramePlankHandlerPlank::FromColumnParams(element, layer, material, adjustHeight, greaterToWidth);
}
