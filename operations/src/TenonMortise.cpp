// The work of a tenon joint at one end of the tenon plank: its end cut and tenon
// machining, the mortises (at a partner's end or in its side) and housings in the
// partners, and the partners further along the tenon.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/Tenons.hpp"

namespace {

// Distance by which a plane is moved outwards before RemoveHiddenEndCuts drops the old end cuts
// beyond it.
constexpr double kRemovalMargin = 0.0005;
// A shallower mortise is not made; a hidden shoe joint, which has no mortise, is exempt.
constexpr double kMinDepth = 0.001;
// Depth below which a partner further along the tenon is passed over.
constexpr double kMinFurtherDepth = 0.0001;
// Limit for DirDiff, which is a sum of component differences and not an angle.
constexpr double kSameDirection = 0.00002;
constexpr double kHorizontal = 0.00001;
constexpr double kMinHousing = 0.00001;
constexpr double kSectionMargin = 0.001;
constexpr double kEndCoverage = 0.9;
const double kCos1 = std::cos(GS::DegreesToRadians(1.0));
const double kSin1 = std::sin(GS::DegreesToRadians(1.0));

double Deg(double radians) { return GS::RadiansToDegrees(radians); }

// A zero vector comes back unchanged rather than being divided by its length.
FrameVec Unit(FrameVec v) {
  const double len = v.Length();
  return len > 0 ? v * (1.0 / len) : v;
}

// The plane moved by s along its normal.
PlaneEq Moved(PlaneEq p, double s) {
  p.d -= s;
  return p;
}

// Sum of the component differences (or sums, for opposite) of two directions.
double DirDiff(const FrameVec& a, const FrameVec& b, bool opposite) {
  const FrameVec c = opposite ? a + b : a - b;
  return std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z);
}

// The frame seen from a long face; any other face, or none, reads as the bottom,
// the frame itself.
CFramePlankFrame OnSide(const CFramePlankFrame& frame, std::optional<PlankFace> side) {
  CFramePlankFrame turned;
  turned.ToSide(SideOf(side && IsLongFace(*side) ? *side : PlankFace::Bottom), frame);
  return turned;
}

// The tenon plank's machining for one tenon geometry.
std::unique_ptr<CFrameMcBase> TenonMc(const CFrameTenonGeometry& g, const CFramePlankBody& body, bool atBegin,
                                      const CFrameJointParams& p, Int32 opId) {
  auto mc = CFrameMcBase::CreateByType(McAtEnd(McCode::TenonMortBegin, atBegin));
  const CFramePlankFrame side = OnSide(body.frame, FaceIfSide(g.anchorSide));
  double a1 = 0, a2 = 0;
  EndPlaneAnglesForEnd(side, g.shoulder.Normal(), a1, a2, atBegin);
  mc->par[1] = Deg(a1);
  mc->par[2] = Deg(a2);
  // par[3] to par[5] place the tenon's reference point: its depth behind the end face, then its
  // offsets along the anchor side's Y and Z. The end face is read from body, so body must describe
  // the plank after its end was cut.
  mc->par[3] = -body.faces[atBegin ? 4 : 5].plane.SignedDistance(g.ref);
  mc->par[4] = (g.ref - side.S).Dot(side.Y);
  mc->par[5] = (g.ref - side.S).Dot(side.Z);
  mc->par[6] = g.anchorSide;
  mc->par[7] = p.type;
  mc->par[8] = Deg(g.rotation);
  mc->par[9] = p.len;
  mc->par[10] = g.width;
  mc->par[11] = g.height;
  mc->par[12] = p.roundingr;
  mc->par[13] = Deg(p.angle);
  mc->par[15] = opId;
  return mc;
}

// The hidden shoe of the joint, sized from the data file's preset. Made before the
// joint changes anything: a preset the file cannot size fails the joint, and so the
// command, with a message naming the preset and nothing of the joint made.
std::unique_ptr<CFrameMcHiddenShoeEnding> HiddenShoe(const CFrameJointParams& p, bool atBegin,
                                                     IFramePlankHandler& plank) {
  const std::string id = JointShoeId(p);
  try {
    return std::make_unique<CFrameMcHiddenShoeEnding>(int(McAtEnd(McCode::HiddenShoeBegin, atBegin)), id.c_str(),
                                                      p.shoedrilly1, p.shoeside);
  } catch (const std::runtime_error& e) {  // a size missing from the preset, or a formula that does not read
    kl::ThrowAcadExceptionGuid(kFrameError, plank.Guid(),
                               "Hidden balk joint \"%s\": the data file does not size the preset (%s)", id.c_str(),
                               e.what());
  }
}

// The rectangle of the mortise in the face's coordinates.
CklgeoPoly MortiseOutline(const CFrameTenonGeometry& g, const CPlanePoly& face, const CFrameJointParams& p) {
  // ref is the middle of the tenon's bottom edge, so the side gap counts on both sides and the top
  // gap once. A tenon 0.04 by 0.1 with sidegap 0.001 and topgap 0.005 gives a mortise 0.042 by
  // 0.105.
  const double w = g.width + 2 * p.sidegap;
  const double h = g.height + p.topgap;
  const FrameVec c1 = g.ref - g.widthAxis * (w / 2);
  const FrameVec pts[4] = {c1, c1 + g.widthAxis * w, c1 + g.widthAxis * w + g.heightAxis * h, c1 + g.heightAxis * h};
  CklgeoPoly poly;
  for (const FrameVec& q : pts) {
    double x = 0, y = 0;
    face.WorldToPlane(q, &x, &y);
    poly.AddPoint(x, y);
  }
  poly.CloseContour();
  poly.Finish();
  return poly;
}

// The trace of the plane on the strip, ordered upwards (rightwards when level).
bool Trace(const CPlanePoly& strip, const PlaneEq& plane, double t[4]) {
  if (strip.IntersectPlane(plane, &t[0], &t[1], &t[2], &t[3]) != 2) return false;
  // A common direction makes the sign of LeftOf comparable between two traces. A line rising less
  // than 0.00001 is ordered by x, because rounding in y could turn it either way.
  const bool level = std::fabs(t[3] - t[1]) < kHorizontal;
  if ((level && t[2] < t[0]) || (!level && t[3] < t[1])) {
    std::swap(t[0], t[2]);
    std::swap(t[1], t[3]);
  }
  return true;
}

// Signed distance of (x, y) from the trace's line, positive on its left.
double LeftOf(const double t[4], double x, double y) {
  // Cross product of the line's direction and the way to the point, divided by the length. For the
  // line from (0, 0) to (0, 2) the point (-1, 1) gives +1; a line of no length gives 0.
  const double dx = t[2] - t[0], dy = t[3] - t[1];
  const double len = std::hypot(dx, dy);
  return len > 0 ? (dx * (y - t[1]) - dy * (x - t[0])) / len : 0;
}

void AddGroove(IFramePlankHandler& plank, const double t[4], double depth, double width, double crossAngle,
               PlankFace side, Int32 opId) {
  auto groove = std::make_unique<CFrameMcGroove>(t[0], t[1], t[2], t[3], depth, width, crossAngle, 0.0, SideOf(side));
  groove->par[15] = opId;
  plank.GetMcList().AddOrMerge(std::move(groove), kMcMergeEither);
}

// The housing of the tenon plank's section sunk into the partner's face.
void MakeHousing(const CFramePlankBody& body, bool atBegin, CFrameAdjustSettings& settings, Int32 opId,
                 CFrameJointPartner& partner, const CPlanePoly& face, int faceIndex) {
  // The housing is a groove in the partner's face between the traces of two opposite long faces of
  // the tenon plank. A plank that meets the face at a slant gets a second, tilted groove.
  const CFrameJointParams& p = settings.joint;
  IFramePlankHandler& tenonPlank = *body.plank;
  // Read again from the plank, whose end may have been cut since body was taken.
  const CFramePlankBody tenon(&tenonPlank);
  const FrameVec nF = face.Normal();
  const FrameVec xF = Unit(face.XDir());
  // Picks the opposite pair of faces, 0 and 2 or 1 and 3, whose normals lie more along the partner
  // face's X, so that their traces bound the housing in that direction. i becomes the one that
  // looks more the partner face's way, which makes d zero or positive.
  const bool across = std::fabs(xF.Dot(tenon.faces[1].Normal())) > std::fabs(xF.Dot(tenon.faces[0].Normal()));
  int i = across ? 1 : 0, o = across ? 3 : 2;
  if (tenon.faces[o].Normal().Dot(nF) > tenon.faces[i].Normal().Dot(nF)) std::swap(i, o);
  const double d = tenon.faces[i].Normal().Dot(nF);
  PlaneEq k = tenon.faces[i].plane;
  const bool slanted = d > kSin1 && std::fabs(d) < 1 - 1e-9;
  if (slanted) {
    Sector3D line;
    if (IntersectPlanes(tenon.faces[i].plane, face.plane, &line)) {
      // Removing the part of the normal along nF gives a plane square to the partner's face, laid
      // through the line where face i meets it. The tenon plank is cut along that plane, and k
      // then serves as this edge of the housing in place of the slanted face.
      const FrameVec m = Unit(tenon.faces[i].Normal() - nF * d);
      k = {m.x, m.y, m.z, -m.Dot(line.c1)};
      CutPlankEnd(tenonPlank, opId, atBegin, 0, k, kCutEndAngledNoExtend, kCutKeepEnd, true, nullptr);
    }
  }
  k = Moved(k, p.housingoversize);
  const PlaneEq other = Moved(tenon.faces[o].plane, p.housingoversize);
  CPlanePoly strip1 = face;
  // Lengthened in x past the face, so that a plank standing near the partner's end still leaves
  // whole traces.
  CklgeoPoly rect;
  rect.SetRect(-1, 0, face.width + 1, face.height);
  strip1.outline = rect;
  CPlanePoly strip2 = strip1;
  strip2.MoveAlong(nF, -p.housing);  // the housing's bottom
  double t1[4], t2[4];
  // Without both traces there is no groove, and leaving here keeps CreateTenonOpPair from being
  // called for nothing.
  if (!Trace(strip1, k, t1) || !Trace(strip2, other, t2)) return;
  const Int32 partnerId = CreateTenonOpPair(partner, *partner.plank, settings, tenonPlank, opId, atBegin);
  // The groove extends to the left of its line, so the trace that has the other one on its left is
  // used. With both running upwards, t1 at x = 0.10 and t2 at x = 0.25, LeftOf is -0.15: t2
  // becomes the line and a width of 0.15 reaches back to t1.
  double width = std::fabs(LeftOf(t1, t2[0], t2[1]));
  if (LeftOf(t1, t2[0], t2[1]) < 0)
    AddGroove(*partner.plank, t2, p.housing, width, 0, FaceAtIndex(faceIndex), partnerId);
  else
    AddGroove(*partner.plank, t1, p.housing, width, 0, FaceAtIndex(faceIndex), partnerId);
  if (!slanted) return;
  double t3[4];
  if (!Trace(strip1, other, t3)) return;
  // d is the cosine of the tilt, clamped because rounding may carry it past 1, where acos has no
  // value. The depth is measured along the slope: d = 0.5 means 60 degrees, so a housing of 0.01
  // becomes 0.01 / 0.866 = 0.0115, with a cross angle of 30 degrees. For a sine of 0.01 or less
  // the plain housing is used, which keeps the quotient from growing without bound.
  const double tilt = std::acos(std::clamp(d, -1.0, 1.0));
  const double depth = std::sin(tilt) > 0.01 ? p.housing / std::sin(tilt) : p.housing;
  const double between = std::fabs(tenon.faces[o].plane.SignedDistance(tenon.faces[i].Origin()));
  AddGroove(*partner.plank, t3, depth, between, GS::Pi / 2 - tilt, FaceAtIndex(faceIndex), partnerId);
}

// The tenon plank's section on the partner face: its four long faces, each moved
// 0.001 out (the one the tenon rises towards further when the tenon stands above
// the plank), cut the face; when they miss it, their section on the tenon's face is
// projected onto it. False when neither gives a section on the face.
bool TenonPlankSection(const CFrameTenonGeometry& g, const CFramePlankBody& tenon, const CPlanePoly& face,
                       const CFrameJointParams& p, CklgeoPoly& section) {
  int top = 0;
  for (int i = 1; i < 4; ++i)
    if (tenon.faces[i].Normal().Dot(g.heightAxis) > tenon.faces[top].Normal().Dot(g.heightAxis)) top = i;
  // The plank's height as the tenon stands: from the face opposite up to that face.
  const double plankHeight = std::fabs(tenon.faces[top].plane.SignedDistance(tenon.faces[(top + 2) % 4].Origin()));
  // Amount by which the mortise stands above the plank. With borderbot 0.02, a tenon 0.1 high,
  // topgap 0.005 and a plank 0.12 high it is 0.005, and the top plane moves out 0.006 in all; a
  // negative amount is ignored.
  const double above = p.borderbot + g.height + p.topgap - plankHeight;
  PlaneEq sides[4];
  for (int i = 0; i < 4; ++i)
    sides[i] = Moved(tenon.faces[i].plane, kSectionMargin + (i == top && above > 0 ? above : 0));
  CklgeoPoly quad;
  if (face.QuadFromPlanes(sides, &quad, &section) && section.IsFinished()) return true;
  const PlaneEq& n = g.face.plane;
  // The components of a unit normal add up to at least 1, so a sum of 0.5 or less means that the
  // tenon's face holds no usable plane to project from.
  if (std::fabs(n.a) + std::fabs(n.b) + std::fabs(n.c) <= 0.5) return false;
  CklgeoPoly onTenon;
  if (!g.face.QuadFromPlanes(sides, &quad, &onTenon) || !onTenon.IsFinished()) return false;
  return face.ProjectPolyFrom(g.face, &section, true, false, &onTenon);
}

// How much of the face's bounding rectangle the section covers, by area.
double CoveredShare(const CklgeoPoly& section, const CPlanePoly& face) {
  KlgeoBox box;
  face.outline.GetVertexBounds(box);
  const double rect = (box.xMax - box.xMin) * (box.yMax - box.yMin);
  // The sign of an area depends on the way the outline runs, hence the absolute value. A face
  // without extent or a section without an area counts as not covered.
  double area = 0;
  if (rect <= 0 || !section.GetArea(area)) return 0;
  return std::fabs(area) / rect;
}

// The view side of an end mortise: the tenon's anchor when the partner stands
// like the tenon plank, else the partner's long face turned most against the
// tenon's height axis.
PlankFace EndMortiseSide(const CFrameTenonGeometry& g, const CFramePlankBody& tenon, const CFramePlankBody& pb,
                         const CFrameJointParams& p) {
  const FrameVec& z = pb.frame.Z;
  const std::optional<PlankFace> anchor = FaceIfSide(p.tenonanchor);
  if (anchor && IsLongFace(*anchor) &&
      (DirDiff(z, tenon.frame.Z, false) < kSameDirection || DirDiff(z, tenon.frame.Z, true) < kSameDirection))
    return *anchor;
  PlankFace side = PlankFace::Top;
  // The product of two unit vectors is at most 1, so the cap of 100 does not come into play. The
  // lowest value wins, and a tie keeps the earlier side, starting with Top.
  double best = std::min(100.0, pb.faces[IndexOf(side)].Normal().Dot(g.heightAxis));
  for (PlankFace f : {PlankFace::Front, PlankFace::Bottom, PlankFace::Back}) {
    const double v = pb.faces[IndexOf(f)].Normal().Dot(g.heightAxis);
    if (v < best) {
      best = v;
      side = f;
    }
  }
  return side;
}

}  // namespace

// The partner's counterpart to TenonMc, placed from the partner's view side and enlarged by the
// gaps. It gives null unless partner.face names an end, so MakeMortise sets that first; par[15] is
// left for MakeMortise to fill.
std::unique_ptr<CFrameMcBase> MakeEndMortise(const CFrameTenonGeometry& g, const CFramePlankBody& body,
                                             CFrameJointPartner& partner, CFrameAdjustSettings& settings,
                                             double depth) {
  const std::optional<PlankFace> end = FaceIfSide(partner.face);
  if (!end || !IsEndFace(*end)) return nullptr;
  const CFrameJointParams& p = settings.joint;
  const bool begin = end == PlankFace::Begin;
  const CFramePlankBody pb(partner.plank);
  const PlankFace view = EndMortiseSide(g, body, pb, p);
  const CFramePlankFrame side = OnSide(pb.frame, view);
  const CPlanePoly& endFace = pb.faces[IndexOf(*end)];
  auto mc = CFrameMcBase::CreateByType(McAtEnd(McCode::TenonMortBegin, begin));
  double a1 = 0, a2 = 0;
  EndPlaneAnglesForEnd(side, g.shoulder.Normal(), a1, a2, begin);
  mc->par[1] = Deg(a1);
  mc->par[2] = Deg(a2);
  // The reference point is drawn back by the housing, against the joint's normal. The housing is
  // also taken off the depth in par[9] and handed over as a value of its own through SetHousing.
  const FrameVec back = g.ref - g.joint.Normal() * p.housing;
  mc->par[3] = -endFace.plane.SignedDistance(back);
  mc->par[4] = (back - side.S).Dot(side.Y);
  mc->par[5] = (back - side.S).Dot(side.Z);
  mc->par[6] = SideOf(view);
  mc->par[7] = p.type == kJointDovetail ? 4 : 3;
  FrameVec ref = side.Z, height = g.heightAxis;
  endFace.DirToLocal(&ref);
  endFace.DirToLocal(&height);
  // Signed angle from the view side's Z to the tenon's height axis, both in the end face's
  // coordinates: the cross product against the dot product. From (0, 1) to (-1, 0) it is atan2(1,
  // 0), or 90 degrees.
  mc->par[8] = Deg(std::atan2(ref.x * height.y - ref.y * height.x, ref.x * height.x + ref.y * height.y));
  mc->par[9] = depth - p.housing;
  mc->par[10] = g.width + 2 * p.sidegap;
  mc->par[11] = g.height + p.topgap;
  mc->par[12] = p.roundingr;
  mc->par[13] = Deg(p.angle);
  mc->SetHousing(p.housing);
  return mc;
}

// Makes the mortise in one partner face, at the partner's end or in its side, along with the
// partner's operation. The machining is built first and added last, so the checks in between can
// still drop it by returning false. A hidden shoe joint builds no mortise here, yet it gets its
// operation and counts as made.
bool MakeMortise(const CFrameTenonGeometry& g, const CFramePlankBody& body, Int32 opId, bool atBegin,
                 CFrameAdjustSettings& settings, double depth, CFrameJointPartner& partner, const CFramePlankBody& pb,
                 const CPlanePoly& face, int faceIndex) {
  const CFrameJointParams& p = settings.joint;
  double x = 0, y = 0;
  face.WorldToPlane(g.ref, &x, &y);
  std::unique_ptr<CFrameMcBase> mc;
  // It is an end mortise when the joint plane lies in the face, when partner.face was set
  // beforehand, as MitreTenonJointPlane does, or when the face is itself an end (index 4 or 5).
  const bool end = ComparePlanes(g.joint, face.plane, kSamePlane) == 0 || partner.face != 0 || faceIndex >= 4;
  if (p.type == kJointMortise || p.type == kJointDovetail || p.type == kJointBalkWedge) {
    if (end) {
      partner.face = IndexToSide(faceIndex);
      mc = MakeEndMortise(g, body, partner, settings, depth);
    } else if (y < face.height - 0.001 + 0.00001 && y + g.height + p.topgap > 0.00099) {
      // Reached when the mortise overlaps the face's height by about 0.001 at either edge.
      // Otherwise mc stays null and the function returns false further down.
      mc = std::make_unique<CFrameMcTenonSide>();
      mc->par[0] = int(McCode::TenonSide);
      mc->par[1] = x;
      mc->par[2] = y;
      mc->par[3] = depth - p.housing;
      mc->par[4] = g.width + 2 * p.sidegap;
      mc->par[5] = g.height + p.topgap;
      FrameVec axis = g.heightAxis;
      face.DirToLocal(&axis);
      // Turn of the tenon's height axis from the face's Y: (0, 1) gives 0 and (-1, 0) gives 90
      // degrees.
      mc->par[6] = Deg(std::atan2(-axis.x, axis.y));
      mc->par[7] = p.housing;
      mc->par[8] = p.roundingr;
      mc->par[9] = IndexToSide(faceIndex);
      mc->par[10] = p.type == kJointBalkWedge ? 1 : p.type;
      mc->par[11] = Deg(p.angle);
      mc->par[12] = 1;
    }
  }
  IFramePlankHandler& other = *partner.plank;
  bool coversEnd = false;
  if (!partner.processed) {
    // Set at once, so a second call with this partner, as for a double tenon, skips the clearing
    // of its old end; coversEnd is then false there as well.
    partner.processed = true;
    CklgeoPoly section;
    if (TenonPlankSection(g, body, face, p, section)) {
      if (faceIndex == 4 || faceIndex == 5)
        other.GetMcList().RemoveTypeRange(int(McAtEnd(McCode::HiddenShoeBegin, faceIndex == 4)),
                                          int(McAtEnd(McCode::HiddenShoeBegin, faceIndex == 4)));
      coversEnd = end && CoveredShare(section, face) > kEndCoverage;
    }
  }
  CklgeoPoly faceRect;
  faceRect.SetRect(0, 0, face.width, face.height);
  if (mc != nullptr && !CklgeoPoly::Overlaps(MortiseOutline(g, face, p), faceRect)) return false;
  // The tenon plank fills the partner's end: old end cuts out beyond the joint would
  // cut into the tenon plank's place.
  if (coversEnd && (partner.face == 5 || partner.face == 6)) {
    // partner.face holds side numbers, 5 for the begin and 6 for the end, whereas the matching
    // face indices are 4 and 5.
    const bool begin = partner.face == 5;
    // The joint plane is turned to look out of the partner at this end, so that the margin moves
    // it outwards.
    PlaneEq out = g.joint;
    if (out.Normal().Dot(begin ? -pb.frame.X : pb.frame.X) < 0) out = PlaneEq{-out.a, -out.b, -out.c, -out.d};
    other.GetMcList().RemoveHiddenEndCuts(pb, begin, Moved(out, kRemovalMargin));
  }
  if (depth < kMinDepth && p.type != kJointHiddenShoe) return false;
  if (mc == nullptr && p.type != kJointHiddenShoe) return false;
  const Int32 partnerId = CreateTenonOpPair(partner, other, settings, *body.plank, opId, atBegin);
  if (mc != nullptr) {
    if (end) {
      double moved = 0;
      // The partner's end is first cut to the joint plane. moved reports how far that shifted the
      // end, and ShiftCut corrects the mortise for it, as its par[3] was measured from the end
      // face before the cut.
      CutPlankEnd(other, 0, partner.face == 5, 0, g.joint, kCutEndStraightLongKeep, 0, false, &moved);
      mc->ShiftCut(moved);
    }
    mc->par[15] = partnerId;
    other.GetMcList().AddOrMerge(std::move(mc), kMcMergeEither);
  }
  ++settings.mortises;
  return true;
}

void MakeSecondTenonMortise(const CFrameTenonGeometry& g, const CFrameTenonGeometry* second,
                            const CFramePlankBody& body, Int32 opId, bool atBegin, CFrameAdjustSettings& settings,
                            CFrameJointPartner& partner, const CFramePlankBody& pb, const CPlanePoly& face,
                            int faceIndex) {
  if (second == nullptr) return;
  // The face opposite a long face lies two places on; for the ends, 9 - 4 = 5 and 9 - 5 = 4.
  const int opposite = faceIndex < 4 ? (faceIndex + 2) % 4 : 9 - faceIndex;
  const CPlanePoly& q = pb.faces[opposite];
  // When the second tenon starts beyond the partner's far face, or less than 0.0005 before it, the
  // partner holds nothing of it and needs no second mortise.
  if (q.Normal().Dot(g.joint.Normal()) > kCos1 && q.plane.SignedDistance(second->ref) > -0.0005) return;
  CFrameTenonGeometry copy = g;
  // MakeMortise works from the joint plane, so the second tenon's foot is projected back onto it
  // and the depth grows by the distance. With doublelen 0.04, endgap 0.002 and a foot 0.08 beyond
  // the joint the depth is 0.122.
  copy.ref = second->ref - g.joint.Normal() * g.joint.SignedDistance(second->ref);
  copy.width = second->width;
  copy.height = second->height;
  copy.fillsWidth = copy.fillsHeight = false;
  const CFrameJointParams& p = settings.joint;
  MakeMortise(copy, body, opId, atBegin, settings, p.doublelen + p.endgap + g.joint.SignedDistance(second->ref),
              partner, pb, face, faceIndex);
}

// Lays the joint in the mitre plane between the tenon plank and the first partner, and gives each
// partner the end at which it is joined. When no mitre plane is found, g and the partners are left
// as they were.
bool MitreTenonJointPlane(CFrameTenonGeometry& g, const CFramePlankBody& body, bool atBegin,
                          CFrameAdjustSettings& settings, CFrameJointPartners& partners) {
  if (partners.empty() || partners.front().plank == nullptr) return false;
  CFrameJoinEndsSettings join;
  join.maxExtension = 50.0;
  CFramePlankFrame mine = body.frame;
  // A frame is reversed when its begin is at the joint, so both run towards the joint when
  // CalcMitrePlane gets them.
  if (atBegin) mine.Reverse();
  CFramePlankFrame theirs = CFramePlankBody(partners.front().plank).frame;
  const bool theirEnd = ChooseJointEnd(theirs, body.frame, join, nullptr);
  if (!theirEnd) theirs.Reverse();
  PlaneEq plane;
  FrameVec point;
  if (!mine.CalcMitrePlane(theirs, plane, point)) return false;
  g.joint = plane;
  for (CFrameJointPartner& partner : partners) {
    if (partner.plank == nullptr) continue;
    const CFramePlankFrame f = CFramePlankBody(partner.plank).frame;
    // A face number set here makes MakeMortise treat the partner as joined at its end, even though
    // the mitre plane does not coincide with the partner's end face.
    partner.face = ChooseJointEnd(f, body.frame, join, nullptr) ? 6 : 5;
  }
  (void)settings;
  return true;
}

bool CutTenonPlankEnd(CFrameAdjustSettings& settings, CFrameJointPartners& partners, IFramePlankHandler& plank,
                      bool atBegin, double offset, const PlaneEq& plane, int endType, int flags) {
  const CFrameJointParams& p = settings.joint;
  // With dontcuttarget the plank is neither cut nor marked.
  if (p.dontcuttarget != 0) return false;
  if (p.endshapeDelFirst != 0 && endType == kCutEndAngledRemoveOld) {
    bool earlier = false;
    CFrameOpContainer& ops = plank.GetOps();
    // Looks for an operation that already works at this end; GetEnd is compared with -1 for the
    // begin and 1 for the end. If there is none, the end type that removes old shapes is replaced
    // by kCutEndAngledNoExtend.
    for (std::size_t i = 0; i < ops.Count(); ++i) earlier = earlier || ops.At(i).GetEnd(plank) == (atBegin ? -1 : 1);
    if (!earlier) endType = kCutEndAngledNoExtend;
  }
  const bool cut = CutPlankEnd(plank, 0, atBegin, offset, plane, endType, flags, settings.dropRemnants, nullptr);
  if (cut) ++settings.adjustments;
  if (settings.marks.domark == 1 && JoinExecutors().addJointMarking) {
    // Built after the cut, so the marks are worked out on the plank as it now is.
    const CFramePlankBody body(&plank);
    for (CFrameJointPartner& partner : partners)
      if (partner.plank != nullptr) JoinExecutors().addJointMarking(body, settings, plane, *partner.plank);
  }
  return cut;
}

// Carries out the whole joint at one end: the geometry, the end cut with its tenon, the mortises
// and housings in the given partners, and lastly the planks further along the tenon. It returns
// false when there is no plank or no geometry, before the plank is changed.
bool MakeTenonEnd(CFrameTenonGeometry& g, const CFramePlankBody& body, bool atBegin, CFrameAdjustSettings& settings,
                  const PlaneEq& jointPlane, CFrameJointPartners& partners, Int32 opId,
                  const CFrameCandidateMap* contacts, CFrameCandidateMap::Map::const_iterator contactPos) {
  if (body.plank == nullptr) return false;
  if (!SetupTenonGeometry(g, body, atBegin, settings, jointPlane, partners)) return false;
  const CFrameJointParams& p = settings.joint;
  IFramePlankHandler& plank = *body.plank;
  std::unique_ptr<CFrameMcHiddenShoeEnding> shoe;
  if (p.type == kJointHiddenShoe && p.dontcuttarget == 0) shoe = HiddenShoe(p, atBegin, plank);
  // Length of the second tenon, by which the first mortise is made less deep.
  const double h = p.doubletenon != 0 ? p.doublelen : 0;
  if (settings.reapply != nullptr) settings.reapply->madeEnd = atBegin ? -1 : 1;
  // Takes away the joints this end already has, so that doing the joint again does not add a
  // second set.
  plank.GetMcList().RemoveEndJoints(atBegin);

  CFrameTenonGeometry second;
  bool hasSecond = false;
  if (p.dontcuttarget == 0) {
    if (p.type != kJointBalkWedge) ++settings.adjustments;
    // Old end cuts beyond the shoulder would cut into the tenon or the new end.
    PlaneEq hiding = g.shoulder;
    // The shoulder's normal is turned to look out of the plank, because the margin must move the
    // plane outwards.
    if (hiding.Normal().Dot(atBegin ? -body.frame.X : body.frame.X) < 0)
      hiding = PlaneEq{-hiding.a, -hiding.b, -hiding.c, -hiding.d};
    plank.GetMcList().RemoveHiddenEndCuts(body, atBegin, Moved(hiding, kRemovalMargin));
    const FrameVec n = g.shoulder.Normal();
    if (p.type == kJointMortise || p.type == kJointDovetail) {
      PlaneEq tip = Moved(g.shoulder, p.len);
      const bool square = std::fabs(n.Dot(body.frame.X)) > 0.99984769515639127;
      // A square, unrounded tenon that fills the whole section is just the plank made longer, so a
      // cut at the tip takes the place of a tenon machining.
      if (p.type == kJointMortise && p.roundingr < 0.0001 && g.fillsWidth && g.fillsHeight && square) {
        CutPlankEnd(plank, opId, atBegin, 0, tip, kCutEndAngled, 0, settings.dropRemnants, nullptr);
      } else {
        if (std::fabs(p.tenonrot) <= GS::DegreesToRadians(0.1)) TenonTipEndPlane(g, body, atBegin, settings, tip);
        CutPlankEnd(plank, 0, atBegin, 0, tip, kCutEndStraightLongKeep, 0, settings.dropRemnants, nullptr);
        // Read after the cut at the tip, because TenonMc measures par[3] from the plank's present
        // end face.
        const CFramePlankBody cut(&plank);
        plank.GetMcList().AddOrMerge(TenonMc(g, cut, atBegin, p, opId), kMcMergeEither);
        const double w2 = g.width - p.doubleleft - p.doubleright;
        const double h2 = g.height - p.doublebot - p.doubletop;
        if (p.doubletenon != 0 && w2 > 0.001 && h2 > 0.001 && p.len > p.doublelen + 0.001) {
          second = g;
          const double out = p.len - p.doublelen;
          second.shoulder = Moved(g.shoulder, out);
          // Offset of the second tenon's middle from the first one's. A width of 0.1 with 0.02 off
          // on the left and 0.01 on the right leaves w2 = 0.07, and 0.02 - 0.05 + 0.035 = 0.005
          // along the width axis.
          const double sideways = p.doubleleft - g.width / 2 + w2 / 2;
          second.ref = g.ref + n * out + g.widthAxis * sideways + g.heightAxis * p.doublebot;
          second.face.MoveAlong(n, out);
          second.width = w2;
          second.height = h2;
          hasSecond = true;
          auto mc = TenonMc(second, cut, atBegin, p, opId);
          // TenonMc has written p.len; measured from its own shoulder the second tenon is just
          // doublelen long.
          mc->par[9] = p.doublelen;
          plank.GetMcList().AddOrMerge(std::move(mc), kMcMergeCovered);
        }
      }
    } else {
      // The remaining joint types end at the joint plane, with no tenon length added to the plank.
      CutPlankEnd(plank, opId, atBegin, 0, g.joint, kCutEndAngled, 0, settings.dropRemnants, nullptr);
      if (shoe != nullptr) {
        shoe->par[15] = opId;
        plank.GetMcList().AddOrMerge(std::move(shoe), kMcMergeEither);
      }
    }
  }
  if (p.type == kJointCut) return true;
  const CFrameTenonGeometry* secondGeometry = hasSecond ? &second : nullptr;

  for (CFrameJointPartner& partner : partners) {
    if (partner.plank == nullptr) continue;
    const CFramePlankBody pb(partner.plank);
    int index = -1;
    const CPlanePoly* face = partner.FindPartnerFace(pb.faces, g.joint, index);
    if (face == nullptr) continue;
    // Kept by value, because the calls below may change partner, which handed out the pointer.
    const CPlanePoly faceCopy = *face;
    // The first mortise leaves out the second tenon's length. With len 0.12, doublelen 0.04,
    // endgap 0.002 and housing 0.01 the depth is 0.092, from which MakeMortise takes the housing
    // off again and leaves 0.082.
    MakeMortise(g, body, opId, atBegin, settings, p.len - h + p.endgap + p.housing, partner, pb, faceCopy, index);
    MakeSecondTenonMortise(g, secondGeometry, body, opId, atBegin, settings, partner, pb, faceCopy, index);
    if (p.housing > kMinHousing) MakeHousing(body, atBegin, settings, opId, partner, faceCopy, index);
  }

  // Partners further along the tenon.
  if (contacts == nullptr || contactPos == contacts->Entries().end()) return true;
  const FrameVec n = g.shoulder.Normal();
  const double first = atBegin ? contactPos->second.end : contactPos->second.start;
  // Handles one further contact. False ends the walk; true goes on, also when the contact is
  // passed over. g is moved along the tenon for the calls to MakeMortise and put back before the
  // return.
  auto further = [&](const CFrameCandidate& c) {
    const PlaneEq& plane = atBegin ? c.plane2 : c.plane1;
    const FrameVec cn = plane.Normal();
    // The contact's plane must look against the shoulder's normal, as a face does through which
    // the tenon enters; others are passed over.
    if (DirDiff(cn, n, true) >= kSameDirection || DirDiff(cn, n, false) < kSameDirection) return true;
    const double q = std::fabs((atBegin ? c.end : c.start) - first);
    // The walk relies on entries lying further and further away, so the first one out of reach
    // ends it. A tenon with len 0.2 and endgap 0 does not reach q = 0.25.
    if (p.len - p.endgap - q < 0) return false;
    const CFrameTenonGeometry kept = g;
    g.shoulder = Moved(g.shoulder, q);
    g.joint = Moved(g.joint, q);
    g.ref = g.ref + n * q;
    g.face.MoveAlong(n, q);
    CFrameTenonGeometry movedSecond;
    if (hasSecond) {
      movedSecond = second;
      movedSecond.shoulder = Moved(second.shoulder, q);
      movedSecond.ref = second.ref + n * q;
    }
    // The length used up before this plank is taken off: len 0.3, q 0.1, h 0, endgap 0.002 and no
    // housing leave 0.202.
    const double depth = p.len - q - h + p.endgap + p.housing;
    for (const CFrameCandidateContact& contact : c.contacts) {
      if (contact.plank == nullptr || contact.plank == body.plank) continue;
      CFrameJointPartner partner;
      partner.plank = contact.plank;
      partner.endPlanes[0] = contact.endPlanes[0];
      partner.endPlanes[1] = contact.endPlanes[1];
      // A plank already among the partners lends its operation id, and the loop after the mortises
      // stores a new id back. A plank met again thus comes to CreateTenonOpPair with the id it
      // already has.
      for (const CFrameJointPartner& known : partners)
        if (known.plank == contact.plank) partner.opId = known.opId;
      const CFramePlankBody pb(contact.plank);
      int index = -1;
      const CPlanePoly* face = partner.FindPartnerFace(pb.faces, g.joint, index);
      if (face == nullptr || depth < kMinFurtherDepth) continue;
      const CPlanePoly faceCopy = *face;
      MakeMortise(g, body, opId, atBegin, settings, depth, partner, pb, faceCopy, index);
      MakeSecondTenonMortise(g, hasSecond ? &movedSecond : nullptr, body, opId, atBegin, settings, partner, pb,
                             faceCopy, index);
      for (CFrameJointPartner& known : partners)
        if (known.plank == contact.plank && known.opId == 0) known.opId = partner.opId;
    }
    g = kept;
    return true;
  };
  const auto& entries = contacts->Entries();
  // At the begin the tenon points towards lower positions, so the walk goes backwards from the
  // first contact, and at the end it goes forwards. The first contact itself is left out both
  // ways.
  if (atBegin) {
    for (auto it = contactPos; it != entries.begin();)
      if (!further((--it)->second)) break;
  } else {
    for (auto it = std::next(contactPos); it != entries.end(); ++it)
      if (!further(it->second)) break;
  }
  return true;
}
