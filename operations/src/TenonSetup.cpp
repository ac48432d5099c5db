// Setting up a tenon joint at one end of a plank: the tenon's geometry on the
// joint plane, the plane of a plain tenon's tip, the run at one end and the
// re-application of a recorded tenon operation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McList.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/Tenons.hpp"

namespace {

constexpr double kAxisDeadZone = 1e-5;
// Lower limit for the tenon's width and height, so borders larger than the section cannot produce
// a zero or negative size.
constexpr double kMinTenonSize = 0.001;
constexpr double kFillTolerance = 0.001;
// A plain tenon's tip follows the plank's end face when its dovetail angle is this small.
const double kSquareTip = GS::DegreesToRadians(0.1);
// Anchor sides chosen by the direction up (10) or down (11).
constexpr Int32 kAnchorUp = 10;
constexpr Int32 kAnchorDown = 11;

int Sign(double v, double deadZone) { return v > deadZone ? 1 : (v < -deadZone ? -1 : 0); }

FrameVec Unit(FrameVec v) {
  const double len = v.Length();
  // A zero vector comes back unchanged instead of being divided by zero.
  return len > 0 ? v * (1.0 / len) : v;
}

// Start of the anchor side's line along the plank.
FrameVec AnchorOrigin(const CFramePlankFrame& f, PlankFace face) {
  switch (face) {
    case PlankFace::Top:
      return f.S + f.Z * f.H;
    case PlankFace::Front:
      return f.S + f.Z * (f.H / 2) - f.Y * (f.W / 2);
    case PlankFace::Back:
      return f.S + f.Z * (f.H / 2) + f.Y * (f.W / 2);
    default:
      // S lies on the middle of the bottom side, so the bottom needs no offset; the other sides
      // are reached from it by H and W.
      return f.S;
  }
}

// The long face (side 1..4) whose outward normal runs least along v; the first on a tie.
Int32 LowestSide(const CFramePlankBody& body, const FrameVec& v) {
  Int32 side = 1;
  double best = std::min(100.0, body.faces[0].Normal().Dot(v));
  for (int i = 1; i < 4; ++i) {
    const double value = body.faces[i].Normal().Dot(v);
    if (value < best) {
      best = value;
      side = i + 1;
    }
  }
  return side;
}

// Extent of the outline's points along the axis.
double Extent(const std::vector<FrameVec>& points, const FrameVec& axis) {
  double lo = 1e300, hi = -1e300;
  for (const FrameVec& p : points) {
    lo = std::min(lo, p.Dot(axis));
    hi = std::max(hi, p.Dot(axis));
  }
  return points.empty() ? 0 : hi - lo;
}

// Copies the field when its change mask is set anywhere.
template <class T>
void CopyMasked(T& to, const T& value, const T& mask) {
  // Looking at the raw bytes lets one template serve integer and floating-point fields alike: any
  // nonzero byte in the mask counts as changed.
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &mask, sizeof(T));
  for (unsigned char b : bytes)
    if (b != 0) {
      to = value;
      return;
    }
}

// Values and mask are byte images with the layout of CFrameJointParams. Only fields listed here
// can be edited, so a new parameter needs its own SP_TENON_EDIT line or its edit is silently
// dropped.
void ApplyEdit(CFrameJointParams& p, const CFrameOpTenon::CEditData& edit) {
  CFrameJointParams v, m;
  std::memcpy(&v, edit.values, sizeof v);
  std::memcpy(&m, edit.mask, sizeof m);
#define SP_TENON_EDIT(field) CopyMasked(p.field, v.field, m.field)
  SP_TENON_EDIT(type);
  SP_TENON_EDIT(removepart);
  SP_TENON_EDIT(jointgap);
  SP_TENON_EDIT(len);
  SP_TENON_EDIT(bordertop);
  SP_TENON_EDIT(borderbot);
  SP_TENON_EDIT(borderside);
  SP_TENON_EDIT(roundingr);
  SP_TENON_EDIT(endgap);
  SP_TENON_EDIT(sidegap);
  SP_TENON_EDIT(topgap);
  SP_TENON_EDIT(angle);
  SP_TENON_EDIT(autoupdate);
  SP_TENON_EDIT(shoedrilly1);
  SP_TENON_EDIT(shoeside);
  SP_TENON_EDIT(tenonanchor);
  SP_TENON_EDIT(tenonuseheight);
  SP_TENON_EDIT(joinends);
  SP_TENON_EDIT(tenonusewidth);
  SP_TENON_EDIT(bottomwidth);
  SP_TENON_EDIT(tenonheight);
  SP_TENON_EDIT(tenonmovex);
  SP_TENON_EDIT(tenonrot);
  SP_TENON_EDIT(doubletenon);
  SP_TENON_EDIT(doublelen);
  SP_TENON_EDIT(doublebot);
  SP_TENON_EDIT(doubletop);
  SP_TENON_EDIT(doubleleft);
  SP_TENON_EDIT(doubleright);
  SP_TENON_EDIT(housing);
  SP_TENON_EDIT(housingoversize);
#undef SP_TENON_EDIT
  // The shoe id is a character array and cannot be assigned by CopyMasked. It is cleared first so
  // that a shorter id leaves no tail of the old one and stays terminated.
  bool shoe = false;
  for (unsigned char b : m.shoeid) shoe = shoe || b != 0;
  if (shoe) {
    const std::string id = JointShoeId(v);
    std::memset(p.shoeid, 0, sizeof p.shoeid);
    std::memcpy(p.shoeid, id.data(), id.size());
  }
}

}  // namespace

std::string JointShoeId(const CFrameJointParams& params) {
  // Stops one short of the array's size, so an unterminated field is still read within bounds and
  // the result fits back with its terminator.
  std::size_t n = 0;
  while (n < sizeof params.shoeid - 1 && params.shoeid[n] != '\0') ++n;
  return std::string(params.shoeid, n);
}

bool EndPlaneAnglesForEnd(const CFramePlankFrame& frame, const FrameVec& normal, double& angle1, double& angle2,
                          bool atBegin) {
  const bool ok = frame.EndPlaneAngles(normal, angle1, angle2);
  // The angles are shifted so that a raw 0 becomes 90 degrees, then mirrored at the far end: a raw
  // 10 degrees gives 100 at the beginning and 80 at the end.
  angle1 += GS::Pi / 2;
  angle2 += GS::Pi / 2;
  if (!atBegin) {
    angle1 = GS::Pi - angle1;
    angle2 = GS::Pi - angle2;
  }
  return ok;
}

bool SetupTenonGeometry(CFrameTenonGeometry& g, const CFramePlankBody& body, bool atBegin,
                        CFrameAdjustSettings& settings, const PlaneEq& jointPlane, CFrameJointPartners& partners) {
  const CFrameJointParams& p = settings.joint;
  const CFramePlankFrame& f = body.frame;
  PlaneEq plane = jointPlane;
  // The mitre step takes its input plane from g.joint and leaves its result there, hence the copy
  // in and out.
  if (p.joinends == 2) {
    g.joint = plane;
    if (!MitreTenonJointPlane(g, body, atBegin, settings, partners)) return false;
    plane = g.joint;
  }
  // Turns the normal to point out of the plank, against X at the beginning and along X at the end.
  // Negating all four coefficients keeps the same plane, and later offsets along the normal then
  // lead away from the plank.
  if (Sign(plane.Normal().Dot(f.X), kAxisDeadZone) != (atBegin ? -1 : 1)) {
    plane.a = -plane.a;
    plane.b = -plane.b;
    plane.c = -plane.c;
    plane.d = -plane.d;
  }
  const FrameVec n = plane.Normal();
  g.joint = plane;
  g.shoulder = plane;
  // Subtracting from d moves the plane along its normal, so a positive housing puts the shoulder
  // that much further out than the joint plane.
  g.shoulder.d -= p.housing;

  // Sides 1 to 4 are taken as they are and other values fall back to 3; the up and down choices
  // replace that fallback just below.
  g.anchorSide = p.tenonanchor >= 1 && p.tenonanchor <= 4 ? p.tenonanchor : 3;
  const bool chosen = p.tenonanchor == kAnchorUp || p.tenonanchor == kAnchorDown;
  FrameVec v;
  if (chosen) {
    // With no rotation, "up" gives v = (0, 0, 1), and LowestSide then picks the face looking down,
    // so the tenon's height is measured upwards from it.
    v = Geometry::TMRotateVect(FrameVec{0, 0, p.tenonanchor == kAnchorUp ? 1.0 : -1.0}, n, -p.tenonrot);
    g.anchorSide = LowestSide(body, v);
  }

  const double along = n.Dot(f.X);
  // A shoulder parallel to the plank's axis never meets its long lines, and the divisions by this
  // value below would blow up.
  if (std::fabs(along) < 1e-9) return false;
  const FrameVec origin = AnchorOrigin(f, FaceOfSide(g.anchorSide));
  // Slides the anchor point along the axis onto the shoulder. At a signed distance of -50 with
  // along = 0.5 it moves 100 along X, which adds exactly 50 to the distance.
  g.ref = origin + f.X * (-g.shoulder.SignedDistance(origin) / along);

  CFramePlankFrame side;
  side.ToSide(g.anchorSide, f);
  FrameVec width6, height6;
  if (!side.EndPlaneAxes(n, width6, height6, !atBegin)) return false;
  if (chosen) {
    // For an up or down anchor the height follows the steepest line in the joint plane,
    // perpendicular to the horizontal line m and turned to run with v. A horizontal joint plane
    // has no steepest line, so the axes of the anchor side remain.
    const FrameVec horizontal{n.x, n.y, 0};
    if (horizontal.Length() >= kAxisDeadZone) {
      const FrameVec m = Unit(FrameVec{-n.y, n.x, 0});
      FrameVec line = n.Cross(m);
      if (line.Length() < 1e-9) return false;
      line = Unit(line);
      height6 = line.Dot(v) < 0 ? -line : line;
      width6 = Unit(n.Cross(height6));
    }
  }
  // Only the tenon's own axes take the rotation; width6 and height6 stay unrotated, as the face
  // frame and the reference for g.rotation.
  g.heightAxis = Unit(Geometry::TMRotateVect(height6, n, -p.tenonrot));
  g.widthAxis = Unit(n.Cross(g.heightAxis));
  // After this shift ref is the middle of the tenon's bottom edge, which TenonTipEndPlane relies
  // on when it lays out the tip's corners.
  g.ref = g.ref + g.widthAxis * p.tenonmovex + g.heightAxis * p.borderbot;

  PlaneEq sides[4];
  for (int i = 0; i < 4; ++i) sides[i] = body.faces[i].plane;
  g.face.Clear();
  g.face.SetFrame(g.shoulder, width6, height6, g.ref);
  CklgeoPoly quad, clipped;
  // The face has no outline yet to clip by: only the quadrilateral is wanted.
  g.face.QuadFromPlanes(sides, &quad, &clipped);
  // The four long sides must cut a closed quadrilateral out of the shoulder plane; otherwise there
  // is no face to put the tenon on.
  if (!quad.IsFinished()) return false;
  g.face.outline = quad;
  // The section's corners: where the plank's four edge lines meet the shoulder.
  std::vector<FrameVec> corners;
  for (int corner = 0; corner < 4; ++corner) {
    FrameVec c;
    f.CornerPoint(f.S, corner, c);
    corners.push_back(c + f.X * (-g.shoulder.SignedDistance(c) / along));
  }

  // Rounding can push the product of two unit vectors slightly past 1, where acos would return
  // NaN.
  const double cosine = std::clamp(g.heightAxis.Dot(height6), -1.0, 1.0);
  g.rotation = std::acos(cosine);
  // acos gives no direction, so the sign comes from the side the height axis leans to: negative
  // towards width6.
  if (g.heightAxis.Dot(width6) > 0) g.rotation = -g.rotation;

  const double sectionWidth = Extent(corners, g.widthAxis);
  const double sectionHeight = Extent(corners, g.heightAxis);
  // A fixed size ignores the borders. Otherwise they are taken off the section as measured along
  // the tenon's axes: a section 200 wide with side borders of 20 leaves 160, and one 240 high with
  // borders of 20 and 30 leaves 190. The bottom border has already shifted ref in both cases.
  g.width = p.tenonusewidth != 0 ? p.bottomwidth : sectionWidth - 2 * p.borderside;
  g.height = p.tenonuseheight != 0 ? p.tenonheight : sectionHeight - p.borderbot - p.bordertop;
  g.width = std::max(g.width, kMinTenonSize);
  g.height = std::max(g.height, kMinTenonSize);
  // The tolerance lets a tenon as wide as the section count as filling it. For the height, a
  // bottom border also rules this out, since the tenon then starts above the section's edge.
  g.fillsWidth = sectionWidth < g.width + kFillTolerance;
  g.fillsHeight = p.borderbot < kFillTolerance && sectionHeight < p.borderbot + g.height + kFillTolerance;
  return true;
}

void TenonTipEndPlane(const CFrameTenonGeometry& g, const CFramePlankBody& body, bool atBegin,
                      const CFrameAdjustSettings& settings, PlaneEq& plane) {
  const CFrameJointParams& p = settings.joint;
  // For other joint types, or a larger dovetail angle, the caller's plane is left untouched.
  if (p.type != kJointMortise || std::fabs(p.angle) > kSquareTip) return;
  const CFramePlankFrame& f = body.frame;
  const FrameVec out = atBegin ? -f.X : f.X;
  const FrameVec end = atBegin ? f.S : f.E;
  const double along = g.shoulder.Normal().Dot(out);
  if (std::fabs(along) < 1e-9) return;
  // Finds the largest travel along the axis that any corner of the plank's end needs to reach the
  // shoulder. It is negative when the plank already extends past the shoulder.
  double m = -1e300;
  for (int corner = 0; corner < 4; ++corner) {
    FrameVec c;
    f.CornerPoint(end, corner, c);
    m = std::max(m, -g.shoulder.SignedDistance(c) / along);
  }
  plane = body.faces[atBegin ? 4 : 5].plane;
  const FrameVec n = g.shoulder.Normal();
  // The tip is a rectangle at distance len from the shoulder, starting at ref as the middle of its
  // bottom edge.
  const FrameVec c1 = g.ref + n * p.len - g.widthAxis * (g.width / 2);
  const FrameVec c2 = c1 + g.widthAxis * g.width;
  const FrameVec c3 = c2 + g.heightAxis * g.height;
  const FrameVec c4 = c1 + g.heightAxis * g.height;
  // The end plane must clear the shoulder and all four tip corners, so the largest distance wins.
  // If a square shoulder lies 100 inside the end and len is 60, the values are -100 and -40, and
  // the plane moves 40 inwards.
  for (const FrameVec& c : {c1, c2, c3, c4}) m = std::max(m, plane.SignedDistance(c));
  plane.d -= m;
}

bool RunTenonJointEnd(const CFramePlankBody& body, bool atBegin, CFrameAdjustSettings& settings,
                      const PlaneEq& jointPlane, CFrameJointPartners& partners, const CFrameCandidateMap* contacts,
                      CFrameCandidateMap::Map::const_iterator contactPos) {
  CFrameTenonGeometry geometry;
  // A re-applied joint keeps its recorded id, so its machinings stay tied to the same operation.
  // An id of 0 means no operation is recorded, and CreateTenonOpPair then creates no pair.
  Int32 opId = 0;
  if (settings.reapply != nullptr)
    opId = settings.reapply->opId;
  else if (settings.joint.makeOps != 0 && body.plank != nullptr)
    opId = body.plank->GetOps().NewOpId();
  const bool made = MakeTenonEnd(geometry, body, atBegin, settings, jointPlane, partners, opId, contacts, contactPos);
  if (settings.marks.domark == 1 && body.plank != nullptr && JoinExecutors().addJointMarking) {
    const CFramePlankBody tenon(body.plank);
    for (CFrameJointPartner& partner : partners) {
      if (partner.plank == nullptr) continue;
      const CFramePlankBody other(partner.plank);
      for (const CPlanePoly& face : other.faces) {
        // ComparePlanes returns nonzero for a match. Only the first face lying in the joint plane
        // is marked, giving at most one mark per partner.
        if (ComparePlanes(face.plane, jointPlane, kSamePlane) == 0) continue;
        JoinExecutors().addJointMarking(tenon, settings, face.plane, *partner.plank);
        break;
      }
    }
  }
  return made;
}

// --- re-application ----------------------------------------------------------------------------

EFrameOpOutcome ReapplyTenonOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
  // Only the master holds the targets and drives the joint; a partner's operation is not run from
  // here.
  if (!op.IsMaster() || op.type != kOpTenon) return kOpRemoveKeepMachinings;
  auto& tenon = static_cast<CFrameOpTenon&>(op);
  CFrameJointParams params = tenon.GetParams();
  const auto* data =
      edit != nullptr && edit->OpType() == kOpTenon ? static_cast<const CFrameOpTenon::CEditData*>(edit) : nullptr;
  // An edit forces a run even with automatic updating off. The stored value decides, because the
  // edit has not been merged yet.
  if (params.autoupdate == 0 && data == nullptr) return kOpKeep;
  if (op.targets.empty()) return kOpRemoveKeepMachinings;
  if (data != nullptr) {
    ApplyEdit(params, *data);
    tenon.SetParams(params);
  }

  CFrameAdjustSettings settings(true);
  settings.joint = params;
  CFrameTenonReapply reapply;
  // The recorded end flag tells which end of the plank carried the tenon, as nonzero for the
  // beginning.
  reapply.atBegin = op.record[oprec::kTenonEndFlag] != 0;
  reapply.opId = op.id;

  CFramePlankList list;
  list.Add(plank, kPlankRole1 | kPlankChosen);
  // The joint's machinings go before it is made again: a regenerated machining
  // equal to an old one would be merged into it and go with it.
  plank.GetMcList().RemoveByOp(op.id);
  for (const CFrameOpTarget& target : op.targets) {
    IFramePlankHandler* partner = FindOpPlank(target.plank);
    // Partners that are gone or no longer hold the matching operation are skipped, and the joint
    // is made again with those that remain.
    if (partner == nullptr) continue;
    CFrameOpBase* counterpart = partner->GetOps().FindOp(target.id);
    if (counterpart == nullptr || counterpart->type != op.type) continue;
    // CreateTenonOpPair looks up this map by plank guid and hands back the old id instead of
    // creating another operation.
    reapply.partners[target.plank] = target.id;
    partner->GetMcList().RemoveByOp(target.id);
    list.Add(*partner, kPlankRole2 | kPlankChosen);
  }
  // Settings keeps a pointer to this local object, so it must live until the adjustment has
  // finished.
  settings.reapply = &reapply;
  settings.reapplyAtBegin = reapply.atBegin;

  {
    // The block limits the lock to the adjustment itself; it is released before the outcome is
    // worked out.
    CFrameOpApplyLock lock(&op);
    AdjustPlanksToOperators(list, settings);
  }
  // If nothing was adjusted and no mortise was cut, the joint no longer comes about and the
  // operation is given up.
  if (settings.adjustments == 0 && settings.mortises == 0) return kOpRemoveAndUndo;
  // The new run may have put the tenon on the other end. A negative madeEnd stands for the
  // beginning and a positive one for the end, while 0 leaves the old flag alone.
  if (reapply.madeEnd != 0) op.record[oprec::kTenonEndFlag] = reapply.madeEnd < 0 ? 1 : 0;
  return kOpKeep;
}

namespace {

// The adjust walk's tenon joint: the planks met at the candidate become the
// joint's partners, with the end planes their contacts carry.
void RunTenonJointFromWalk(const CFramePlankBody& body, bool atBegin, CFrameAdjustSettings& settings,
                           const PlaneEq& plane, const std::vector<IFramePlankHandler*>& partners,
                           CFrameCandidateMap& contacts, CFrameCandidateMap::Map::iterator position) {
  CFrameJointPartners joint;
  for (IFramePlankHandler* plank : partners) {
    CFrameJointPartner partner;
    partner.plank = plank;
    // Without a candidate entry the partner keeps its default end planes. With several contacts to
    // the same plank the last one wins; FindPartnerFace falls back on these planes when no face
    // matches.
    if (position != contacts.Entries().end())
      for (const CFrameCandidateContact& contact : position->second.contacts)
        if (contact.plank == plank) std::copy(contact.endPlanes, contact.endPlanes + 2, partner.endPlanes);
    joint.push_back(partner);
  }
  RunTenonJointEnd(body, atBegin, settings, plane, joint, &contacts, position);
}

}  // namespace

// Call this before tenons are run or re-applied through these hooks: one serves recorded
// operations, the other the adjust walk.
void InstallTenonApplier() {
  OpAppliers().tenon = ReapplyTenonOp;
  TenonJointRun() = &RunTenonJointFromWalk;
}
