// Cutting plank ends, the cut-and-join command and the re-application of cut pairs.
#include "Operations/CutJoin.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Plank/CmdContext.hpp"
#include "Core/Program.hpp"
#include "Core/Tolerances.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "SpText/CheckedFormat.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "SpSystem/WaitCursor.hpp"

namespace {

// Below this cosine between axis and plane normal the axis counts as parallel to the plane, and
// CutPlankEnd leaves the plane where it is instead of applying the offset.
constexpr double kAxisDeadZone = 1e-5;
constexpr double kLengthTolerance = 1e-4;
// A plank left shorter than this after a cut, half a millimetre, is marked deleted rather than
// kept.
constexpr double kMinPieceLength = 0.0005;
constexpr double kRemnantLength = 0.05;
// Ends within this angle of square get no angled ending, unless the caller keeps the plank's end.
constexpr double kSquareTolerance = GS::Pi / 1800;  // 0.1 degree
constexpr double kPickTolerance = 0.001;

PlaneEq PlaneThrough(const FrameVec& point, const FrameVec& normal) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, point, normal);
  return plane;
}

// A zero vector comes back unchanged, so callers can normalise degenerate input without dividing
// by zero.
FrameVec Unit(const FrameVec& v) {
  const double l = v.Length();
  return l > 0 ? v * (1 / l) : v;
}

int Sign(double v, double deadZone) { return v > deadZone ? 1 : (v < -deadZone ? -1 : 0); }

// Outward distances from the end point to the plane along the axis: on the
// reference line and the nearest and farthest over the section's edge lines.
bool EndDistances(const CFramePlankFrame& frame, const PlaneEq& plane, bool atBegin, double& nearest,
                  double& centre, double& farthest) {
  // The distances come back measured along +X. Outward at the begin is -X, so there the signs flip
  // and near and far swap. A plane inside the begin with lo 0.10, mid 0.12, hi 0.14 gives nearest
  // -0.14, centre -0.12, farthest -0.10; negative means the plank gets shorter.
  double lo = 0, mid = 0, hi = 0;
  if (!frame.AxisDistToPlane(plane, atBegin ? frame.S : frame.E, 1, lo, mid, hi)) return false;
  if (atBegin) {
    nearest = -hi;
    centre = -mid;
    farthest = -lo;
  } else {
    nearest = lo;
    centre = mid;
    farthest = hi;
  }
  return true;
}

// Area of the first face of a body seen along its normal, clipped by the end cuts.
double FaceArea(const CFramePlankBody& body, int face) {
  CklgeoPoly outline;
  double area = 0;
  // A face without an outline or area counts as 0, which makes IsRemnant treat the plank as a
  // remnant.
  if (!body.GetFaceOutline(body.faces[face], outline, true) || !outline.GetArea(area)) return 0;
  return std::fabs(area);
}

// Besides plain shortness, this catches slivers left by slanted cuts. The area limit is that of a
// triangle as wide as the face and 0.05 long: for a 0.2 wide face, 0.2 * 0.05 / 2 = 0.005.
bool IsRemnant(IFramePlankHandler& plank) {
  CFramePlankBody body(&plank);
  const CFramePlankFrame& f = body.frame;
  if (f.L < kRemnantLength) return true;
  return FaceArea(body, 0) < f.W * kRemnantLength / 2 || FaceArea(body, 1) < f.H * kRemnantLength / 2;
}

void RemoveOpsAtEnd(IFramePlankHandler& plank, bool atBegin) {
  CFrameOpContainer& ops = plank.GetOps();
  const int end = atBegin ? -1 : 1;
  // Goes from the back because RemoveOp shrinks the list during the walk, possibly by more than
  // one entry.
  for (std::size_t i = ops.Count(); i-- > 0;) {
    if (i >= ops.Count()) continue;  // a removal took counterparts along
    if (ops.At(i).GetEnd(plank) == end)
      ops.RemoveOp(i, kOpRmCounterparts | kOpRmUndo | kOpRmWhileMachined | kOpRmKeepLength);
  }
}

}  // namespace

// --- one end ------------------------------------------------------------------------------------

bool CutPlankEnd(IFramePlankHandler& plank, Int32 opId, bool atBegin, double offset, const PlaneEq& cutPlane,
                 int endType, int flags, bool dropRemnants, double* movedOut) {
  CFramePlankBody body(&plank);
  // Taken by value before the end moves; the angles and the full-length test below refer to the
  // plank as it was on entry.
  const CFramePlankFrame frame = body.frame;
  CFrameMcList& list = plank.GetMcList();
  if (movedOut != nullptr) *movedOut = 0;

  // The end type is turned into flags first, so the rest of the function tests only flags and the
  // straight types. The "keep" variant of the long straight end becomes the plain one with old-end
  // removal switched off, even if the caller asked for it.
  if (endType == kCutEndAngledNoExtend) flags |= kCutKeepEnd;
  if (endType >= kCutEndAngledRemoveOld && endType <= kCutEndStraightLong) flags |= kCutRemoveOldEnd;
  if (endType == kCutEndStraightLongKeep) {
    endType = kCutEndStraightLong;
    flags &= ~kCutRemoveOldEnd;
  }

  PlaneEq plane = cutPlane;
  // The sign makes the offset independent of which way the normal points. A positive offset
  // shortens the plank at either end and a negative one lengthens it, measured along the normal.
  const double s = Sign(frame.X.Dot(plane.Normal()), kAxisDeadZone);
  if (atBegin)
    plane.d -= s * offset;
  else
    plane.d += s * offset;
  // The axis must meet the plane before anything changes.
  double nearest = 0, centre = 0, farthest = 0;
  if (!EndDistances(frame, plane, atBegin, nearest, centre, farthest)) return false;

  if ((flags & kCutRemoveOldEnd) != 0)
    list.RemoveEndMachinings(atBegin);
  else
    RemoveOpsAtEnd(plank, atBegin);

  double alpha = GS::Pi / 2, beta = GS::Pi / 2;
  if (endType != kCutEndStraightShort && endType != kCutEndStraightLong) {
    // The angles of the plane are deviations from square, so 90 degrees is added; the far end is
    // seen from the other side and takes the supplement. A deviation of 10 degrees becomes 100 at
    // the begin and 80 at the end.
    double a = 0, b = 0;
    frame.EndPlaneAngles(plane.Normal(), a, b);
    alpha = a + GS::Pi / 2;
    beta = b + GS::Pi / 2;
    if (!atBegin) {
      alpha = GS::Pi - alpha;
      beta = GS::Pi - beta;
    }
  }

  // Even the longest edge of the section would lose the full length, so nothing of the plank
  // remains. This still counts as a successful cut, with movedOut left at 0.
  if (-farthest > frame.L - kLengthTolerance) {
    plank.MarkDeleted(false);
    return true;
  }

  // Distance from the plank's end to the plane on the reference line. With centre -0.12 and
  // farthest -0.10, a kept end gives 0.12; an end moved by -0.10 gives -0.10 + 0.12 = 0.02.
  double endingOffset = -centre;
  if ((flags & kCutKeepEnd) == 0) {
    // A short straight end stops at the nearest edge, so no part of the section passes the plane.
    // The others reach the farthest edge, which leaves the material an angled ending needs.
    const double m = endType == kCutEndStraightShort ? nearest : farthest;
    plank.MoveBegEnd(&body, atBegin ? m : 0, atBegin ? 0 : m);
    // Positions along the plank count from its begin, so moving the begin shifts the machinings
    // too; moving the far end leaves them valid.
    if (atBegin) list.MoveAll(m, 0);
    if (std::fabs(m) > kLengthTolerance) {
      const int joint = int(McAtEnd(McCode::AngledEndingTenonOldBegin, atBegin));
      list.RemoveTypeRange(joint, joint);
    }
    // Sides 5 and 6 are the begin and end faces; machinings lying on the moved face are adjusted
    // by the same distance.
    const int endSide = atBegin ? 5 : 6;
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).GetSide() == endSide) list.At(i).ShiftCut(m);
    if (movedOut != nullptr) *movedOut = m;
    endingOffset = m - centre;
  }

  // A kept end needs the ending even when the plane is square, because the plank's length was not
  // changed and only this machining carries the cut.
  if (std::fabs(alpha - GS::Pi / 2) > kSquareTolerance || std::fabs(beta - GS::Pi / 2) > kSquareTolerance ||
      (flags & kCutKeepEnd) != 0) {
    auto ending = CFrameMcBase::CreateByType(McAtEnd(McCode::AngledEndingBegin, atBegin));
    ending->par[1] = GS::RadiansToDegrees(alpha);
    ending->par[2] = GS::RadiansToDegrees(beta);
    ending->par[3] = endingOffset;
    // The operation id ties the ending to its cut, so ReapplyCutOp can take it away with
    // RemoveByOp before cutting again.
    ending->par[kMcOpPar] = opId;
    list.AddOrMerge(std::move(ending), kMcMergeEither);
  }

  if (plank.GetLength() < kMinPieceLength) {
    plank.MarkDeleted(false);
    return true;
  }
  list.RemoveCutAwayEndMachinings(atBegin, plane);
  // Resolving would shorten a kept end to where its new ending begins: an end the
  // caller kept stays where it is.
  if ((flags & kCutKeepEnd) == 0) list.ResolveEndCuts(atBegin);
  if (dropRemnants && IsRemnant(plank)) plank.MarkDeleted(false);
  return true;
}

// --- joints -------------------------------------------------------------------------------------

void AddJointDrills(const CFrameCutSettings& settings, IFramePlankHandler& plank, int sideIndex, Int32 opId,
                    bool atBegin) {
  const Int32 c = settings.drillCount;
  if (c <= 0 || settings.drillDiameter < 0.001 || sideIndex < 0 || sideIndex > 3) return;
  // Too many drills means none at all, with a log entry; the joint end that AddJointEnd has
  // already added stays.
  if (c > kMaxJointDrills) {
    if (const CFrameCmdContext* ctx = plank.CmdContext())
      ctx->LogF(&plank.Guid(), "Joint drillings refused: %d asked, at most %d", int(c), int(kMaxJointDrills));
    return;
  }
  // Half the joint length, and the middle of the joint measured from the plank's begin: a 0.4
  // joint on a 3.0 plank is centred at 0.2 or at 2.8.
  const double h = settings.jointLength / 2;
  const double e = atBegin ? h : plank.GetLength() - h;
  const Int32 k = c / 2;
  // Distance from the joint's middle to the first drill on each side. If the requested distance is
  // not positive or does not fit, the drills are spread evenly: four drills on a 0.4 joint give l
  // = 0.2 / 5 = 0.04, and so drills at 0.04 and 0.12 either side of the middle, all 0.08 apart.
  double l = settings.middleDrillDist / 2;
  if (c > 1 && (settings.jointLength < 2 * settings.drillDiameter + l || l <= 0))
    l = (c % 2 != 0) ? h / (k + 1) : h / (c + 1);
  CFramePlankBody body(&plank);
  // Even side indexes are faces as wide as W, odd ones as wide as H; the drills sit on the centre
  // line of that face.
  const double faceHeight = (sideIndex % 2 == 0) ? body.frame.W : body.frame.H;
  CFrameMcList& list = plank.GetMcList();
  auto add = [&](double at) {
    auto drill = CFrameMcBase::CreateByType(McCode::Drill);
    drill->par[1] = at;
    drill->par[2] = faceHeight / 2;
    drill->par[3] = settings.drillDiameter;
    drill->par[4] = 0;
    drill->par[5] = IndexToSide(sideIndex);
    drill->par[kMcOpPar] = opId;
    list.Add(std::move(drill), kMcStateNew);
  };
  // Drills go in symmetric pairs, and an odd count adds one in the middle. With a single drill k
  // is 0, so the loop and its division by k are skipped.
  for (Int32 i = 0; i < k; ++i) {
    const double d = i * (h - l) / k + l;
    add(e - d);
    add(e + d);
  }
  if (c % 2 != 0) add(e);
}

namespace {

void AddJointEnd(const CFrameCutSettings& settings, IFramePlankHandler& plank, Int32 side, Int32 opId,
                 bool atBegin) {
  auto end = CFrameMcBase::CreateByType(McAtEnd(McCode::JointEndBegin, atBegin));
  end->par[1] = side;
  end->par[2] = 0;
  end->par[3] = settings.jointLength;
  end->par[4] = settings.jointDim2;
  end->par[5] = settings.drillDiameter;
  end->par[6] = settings.drillCount;
  end->par[7] = (settings.mode - kCutModeScarf) & 7;
  end->par[8] = settings.middleDrillDist;
  end->par[kMcOpPar] = opId;
  plank.GetMcList().Add(std::move(end), kMcStateNew);
  // Runs after the joint end is added, so refused drills leave the joint itself in place.
  if (settings.drillCount != 0 && settings.drillDiameter > 1e-4)
    AddJointDrills(settings, plank, SideToIndex(side), opId, atBegin);
}

}  // namespace

void AddJointEnds(const CFrameCutSettings& settings, IFramePlankHandler& plank1, Int32 opId1, bool atBegin1,
                  IFramePlankHandler& plank2, Int32 opId2, bool atBegin2) {
  AddJointEnd(settings, plank1, settings.side, opId1, atBegin1);
  // The partner gets the opposite face: side 1 pairs with 3, 2 with 4, 3 with 1 and 4 with 2.
  AddJointEnd(settings, plank2, ((settings.side + 1) % 4) + 1, opId2, atBegin2);
}

// --- the command ----------------------------------------------------------------------------------

CFrameCutHooks& CutHooks() { return Program().Get<CFrameCutHooks>(); }

namespace {

bool IsJointMode(Int32 mode) { return mode >= kCutModeScarf && mode != kCutModeGivenPlane; }

// Where the line from p along dir meets the plane.
bool LineHitsPlane(const PlaneEq& plane, const FrameVec& p, const FrameVec& dir, FrameVec& hit) {
  const double nd = plane.Normal().Dot(dir);
  // The direction runs parallel to the plane, so there is no single hit. Otherwise the hit may lie
  // on either side of p, since the line is unbounded.
  if (std::fabs(nd) < 1e-9) return false;
  hit = p - dir * (plane.SignedDistance(p) / nd);
  return true;
}

// The point of line (a, u) nearest to line (b, v), when the lines pass within
// the tolerance of each other.
bool LinesMeet(const FrameVec& a, const FrameVec& u, const FrameVec& b, const FrameVec& v, FrameVec& point) {
  // Solves for the closest points of two unbounded lines; parallel lines have no unique pair and
  // fail. The point is written even when the lines turn out to pass too far apart, so callers must
  // look at the result first.
  const FrameVec w = a - b;
  const double uu = u.Dot(u), uv = u.Dot(v), vv = v.Dot(v), uw = u.Dot(w), vw = v.Dot(w);
  const double den = uu * vv - uv * uv;
  if (std::fabs(den) < 1e-12) return false;
  const double t = (uv * vw - vv * uw) / den;
  const double r = (uu * vw - uv * uw) / den;
  point = a + u * t;
  return (point - (b + v * r)).Length() <= kPickTolerance;
}

// The cut plane of the plank from the pick: a point on the axis and a normal.
bool FindCutPlane(const CFramePlankFrame& frame, const CFrameCutJoinData& data, PlaneEq& plane) {
  const CFrameCutSettings& set = data.settings;
  // A given plane is used exactly as it is, without the projection or the turning of the normal
  // done for the other modes.
  if (set.mode == kCutModeGivenPlane) {
    plane = data.pickPlane;
    return true;
  }
  // The plank axis is projected along the view direction onto the pick plane, the cut is worked
  // out there in two dimensions, and the cut point is then carried back along the view to the real
  // axis.
  const FrameVec view = Unit(data.viewDir);
  const FrameVec pickNormal = Unit(data.pickPlane.Normal());
  FrameVec a, b;
  if (!LineHitsPlane(data.pickPlane, frame.S, view, a) || !LineHitsPlane(data.pickPlane, frame.E, view, b))
    return false;
  const FrameVec axis = b - a;
  // The plank is seen end-on, so its projected axis has no usable direction.
  if (axis.Length() < kPickTolerance) return false;
  FrameVec foot, cutDir;
  if (data.settings.pickMode == 2) {
    cutDir = data.point2 - data.point1;
    // The drawn line must cross the projected plank.
    FrameVec hit;
    if (!LinesMeet(a, axis, data.point1, cutDir, hit)) return false;
    // Both parameters must lie in 0..1, so the crossing has to fall within the projected axis and
    // within the drawn line, not on their extensions.
    const double t = (hit - a).Dot(axis) / axis.Dot(axis);
    const double r = (hit - data.point1).Dot(cutDir) / cutDir.Dot(cutDir);
    if (t < 0 || t > 1 || r < 0 || r > 1) return false;
    foot = hit;
  } else {
    // A single picked point is dropped square onto the projected axis. It may fall beyond the
    // ends; CutOnePlank then rejects the plane because it does not divide the plank.
    const double t = (data.point1 - a).Dot(axis) / axis.Dot(axis);
    foot = a + axis * t;
    cutDir = pickNormal.Cross(axis);
  }
  FrameVec q;
  if (!LinesMeet(frame.S, frame.E - frame.S, foot, view, q)) return false;
  FrameVec n = Unit(pickNormal.Cross(cutDir));
  // The normal must point along +X, since the source plank is always cut at its end and the copy
  // at its begin.
  if (n.Dot(frame.X) < 0) n = -n;
  if (set.mode != kCutModeDrawingPlane) {
    // Outside the drawing plane mode the cut is made parallel to the plank's Z axis by removing
    // the Z part of the normal. The double cross product yields that vector reversed, hence the
    // second sign check. A normal almost along Z has nothing else left and is kept.
    const FrameVec along = n.Cross(frame.Z);
    if (along.Length() >= 1e-5) n = Unit(Unit(along).Cross(frame.Z));
    if (n.Dot(frame.X) < 0) n = -n;
  }
  plane = PlaneThrough(q, n);
  return true;
}

// The master's cut record: end flag, settings, the normal along the master's axes.
void MakeCutRecord(CFrameOpBase& op, const CFrameCutSettings& settings, const CFramePlankFrame& frame,
                   const FrameVec& n, bool atBegin) {
  op.record.assign(op.Kind().masterSize, 0);
  op.record[oprec::kCutEndFlag] = atBegin ? 1 : 0;
  std::memcpy(&op.record[8], &settings, sizeof settings);
  // Stored along the plank's own axes, so the cut turns with the plank; ReapplyCutOp rebuilds the
  // normal from the current frame. It also reads the settings back from byte 8, so both places
  // must agree on the layout.
  const double local[3] = {n.Dot(frame.X), n.Dot(frame.Y), n.Dot(frame.Z)};
  std::memcpy(&op.record[oprec::kCutNormal], local, sizeof local);
}

void RecordCutPair(IFramePlankHandler& plank, Int32 id1, IFramePlankHandler& copy, Int32 id2,
                   const CFrameCutSettings& settings, const CFramePlankFrame& frame, const FrameVec& n) {
  std::unique_ptr<CFrameOpBase> master = CFrameOpBase::CreateInstance(kOpCut);
  master->id = id1;
  MakeCutRecord(*master, settings, frame, n, false);
  master->AddTarget(copy.Guid(), id2);
  std::unique_ptr<CFrameOpBase> partner = CFrameOpBase::CreateInstance(kOpCut);
  partner->id = id2;
  // The partner holds only its end flag, here 1 for the begin; settings and normal live in the
  // master alone. Each operation targets the other by plank Guid and operation id.
  partner->endRecord.assign(partner->Kind().partnerSize, 0);
  partner->endRecord[0] = 1;
  partner->AddTarget(plank.Guid(), id1);
  plank.GetOps().AddOp(std::move(master));
  copy.GetOps().AddOp(std::move(partner));
}

// The destructor restores the cursor on every way out, including an exception thrown during a cut.
class CWaitCursorScope {
 public:
  CWaitCursorScope() { SpSystem::SetWaitCursor(true); }
  ~CWaitCursorScope() { SpSystem::SetWaitCursor(false); }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};

// Cuts one plank (a board panel by its own cut); true when it was cut.
bool CutOnePlank(CFramePlankList& planks, IFramePlankHandler& source, UInt32 entryFlags,
                 const CFrameCutJoinData& data, bool dropRemnants) {
  const CFrameCutSettings& set = data.settings;
  IFramePlankHandler* target = &source;
  if (CutHooks().projectionMaster) {
    if (IFramePlankHandler* master = CutHooks().projectionMaster(source)) {
      // A plank that stands for another one passes the cut on to that master, but only for picks
      // made in the floor plan.
      if (!data.pickedInFloorPlan) return false;
      target = master;
    }
  }
  IFramePlankHandler& plank = *target;
  const bool board = (plank.kindMask & kElemKindBoard) != 0;
  if (board && data.cutShape != nullptr)
    return CutHooks().boardCut && CutHooks().boardCut(plank, data.pickPlane, data.keepSide);

  CFramePlankBody body(&plank);
  const CFramePlankFrame frame = body.frame;
  PlaneEq plane;
  if (!FindCutPlane(frame, data, plane)) return false;
  const FrameVec n = plane.Normal();

  if (board) {
    if (!CutHooks().boardCut) return false;
    PlaneEq moved = plane;
    moved.d -= set.gap / 2;
    return CutHooks().boardCut(plank, moved, data.keepSide);
  }

  double lo = 0, hi = 0;
  // The plane must have material on both sides: a range of -1.2 to 0.8 is cut, while 0 to 2.0 only
  // touches an end and is refused with nothing changed.
  body.GetPlaneDistRange(plane, lo, hi);
  if (lo > -kLengthTolerance || hi < kLengthTolerance) return false;

  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&plank);
  if (timber == nullptr) return false;
  // The copy has to be made while the plank still has its full length. The source then loses
  // everything past the plane at its end, and the copy everything before it at its begin.
  IFramePlankHandler& copy = timber->DuplicateToEnv(planks.Container(), kDuplicatePiece)->ToPlankX();

  const bool autoUpdate = set.autoUpdate != 0;
  const Int32 id1 = autoUpdate ? plank.GetOps().NewOpId() : 0;
  const Int32 id2 = autoUpdate ? copy.GetOps().NewOpId() : 0;
  const bool joint = IsJointMode(set.mode);
  // Applied to both pieces in opposite directions: a gap of 0.004 pulls each back by 0.002, while
  // a joint length of 0.3 extends each by 0.15, so they overlap by 0.3.
  const double offset = joint ? -set.jointLength / 2 : set.gap / 2;
  // With automatic update the ends go to the cut at once (see the header): the
  // pair then re-applies from either piece to the cut made here.
  const int endType = autoUpdate ? kCutEndAngled : kCutEndAngledNoExtend;
  const bool opIds = set.mode < kCutModeScarf || autoUpdate;
  CutPlankEnd(plank, opIds ? id1 : 0, false, offset, plane, endType, 0, dropRemnants, nullptr);
  CutPlankEnd(copy, opIds ? id2 : 0, true, offset, plane, endType, 0, dropRemnants, nullptr);
  if (joint) AddJointEnds(set, plank, id1, false, copy, id2, true);

  // A copy that does not survive saving gets no operation record and is not added to the list; the
  // source still counts as cut.
  if (copy.SaveElem(true, true) == kSaveDeleted) {
    copy.MarkDeleted(false);
  } else {
    if (autoUpdate) {
      CFrameCutSettings stored = set;
      RecordCutPair(plank, id1, copy, id2, stored, frame, n);
    }
    planks.Add(copy, entryFlags);
  }
  return true;
}

}  // namespace

int CutAndJoinPlanks(CFramePlankList& planks, const CFrameCutJoinData& data, bool dropRemnants) {
  // The settings come from the tool's stored block: a joint names one of the four
  // side faces, the partner piece taking the opposite one.
  const CFrameCutSettings& set = data.settings;
  if (set.mode > kCutModeDrawingPlane && set.mode != kCutModeGivenPlane && (set.side < 1 || set.side > 4)) {
    char text[128];
    std::snprintf(text, sizeof text, "Cut and join: the joint side %d is not a side face 1..4", int(set.side));
    throw std::invalid_argument(text);
  }
  // A copy of the entries, because CutOnePlank adds new pieces to the list during the loop; they
  // must neither disturb the iteration nor be cut again.
  const std::vector<CFramePlankList::Entry> entries = planks.Entries();
  int count = 0;
  for (const CFramePlankList::Entry& entry : entries) {
    CWaitCursorScope wait;
    if (CutOnePlank(planks, *entry.plank, entry.flags, data, dropRemnants)) ++count;
  }
  return count;
}

std::string CutAndJoinReport(const CFrameServices& services, int count) {
  if (count == 0) return services.Str(32);
  // A translation is a format only while it holds the one count it is given.
  return FormatChecked(services.Str(41), "Cut %d pcs", "d", count);
}

// --- re-application -----------------------------------------------------------------------------

namespace {

// A setting of the edit data replaces the stored one where its mask is not 0.
template <class T>
void TakeIfMasked(const unsigned char* values, const unsigned char* mask, std::size_t at, T& to) {
  // The bytes go through memcpy because the offsets in the raw blocks promise no alignment for T.
  // Any non-zero mask takes the whole value, not single bits.
  T m{};
  std::memcpy(&m, mask + at, sizeof m);
  if (m != T{}) std::memcpy(&to, values + at, sizeof to);
}

void ApplyEditData(const CFrameOpEditBase* edit, CFrameCutSettings& s) {
  // Null or another kind of edit data leaves the settings as they are. Values and masks share the
  // byte offsets of CFrameCutSettings.
  const auto* data = dynamic_cast<const CFrameOpCut::CEditData*>(edit);
  if (data == nullptr) return;
  const unsigned char* v = data->values;
  const unsigned char* m = data->mask;
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, mode), s.mode);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, gap), s.gap);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, autoUpdate), s.autoUpdate);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, jointLength), s.jointLength);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, jointDim2), s.jointDim2);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, drillDiameter), s.drillDiameter);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, drillCount), s.drillCount);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, side), s.side);
  TakeIfMasked(v, m, offsetof(CFrameCutSettings, middleDrillDist), s.middleDrillDist);
}

}  // namespace

int ReapplyCutOp(CFrameOpBase& master, IFramePlankHandler& masterPlank, IFramePlankHandler& partnerPlank,
                 CFrameOpBase& partner, bool fromMaster, const CFrameOpEditBase* edit) {
  // The record must reach past the three doubles of the normal, 24 bytes, before anything is read
  // from it.
  if (master.record.size() < oprec::kCutNormal + 24 || partner.endRecord.empty()) return kOpRemoveKeepMachinings;
  const CFramePlankFrame mf = CFramePlankBody(&masterPlank).frame;
  const CFramePlankFrame pf = CFramePlankBody(&partnerPlank).frame;
  // The pieces must still be parallel within a degree, in the same or opposite directions;
  // otherwise the pair is dissolved and its machinings stay.
  if (std::fabs(mf.X.Dot(pf.X)) < kCosOneDegree) return kOpRemoveKeepMachinings;

  CFrameCutSettings settings;
  std::memcpy(&settings, &master.record[8], sizeof settings);
  double local[3];
  std::memcpy(local, &master.record[oprec::kCutNormal], sizeof local);
  const FrameVec n = Unit(mf.X * local[0] + mf.Y * local[1] + mf.Z * local[2]);

  const bool masterAtBegin = master.record[oprec::kCutEndFlag] != 0;
  const bool partnerAtBegin = partner.endRecord[0] != 0;
  // The piece that starts the re-application is the anchor: the cut plane is recovered from its
  // present end, and the other piece follows.
  const CFramePlankFrame& anchor = fromMaster ? mf : pf;
  const bool anchorAtBegin = fromMaster ? masterAtBegin : partnerAtBegin;
  const double v = anchorAtBegin ? -1 : 1;
  FrameVec p = anchorAtBegin ? anchor.S : anchor.E;
  const double s = Sign(n.Dot(anchor.X), 0) >= 0 ? 1 : -1;

  const bool joint = settings.mode > kCutModeDrawingPlane && settings.mode != kCutModeGivenPlane;
  PlaneEq plane;
  if (joint) {
    // A joint end reaches half the joint length past the plane, so the plane lies that far back: a
    // 0.3 joint puts it 0.15 inside the anchor's end.
    p = p + n * (-(s * v) * settings.jointLength / 2);
    plane = PlaneThrough(p, n);
  } else {
    plane = PlaneThrough(p, n);
    double nearest = 0, centre = 0, farthest = 0;
    // The plank ends at the farthest edge of its slanted section, so the point first moves inward
    // to where the cut meets the axis, then outward by half the gap. With farthest 0.03, centre 0
    // and gap 0.004 that is 0.03 back along the axis and 0.002 out along the normal.
    if (EndDistances(anchor, plane, anchorAtBegin, nearest, centre, farthest))
      p = p - anchor.X * (v * (farthest - centre));
    p = p + n * (s * v * settings.gap / 2);
    plane = PlaneThrough(p, n);
  }
  // The plane stays where the stored settings put it; edited settings cut from it.
  ApplyEditData(edit, settings);
  const bool jointNow = settings.mode > kCutModeDrawingPlane && settings.mode != kCutModeGivenPlane;
  // A joint lies on one of the four side faces; a record naming another side comes
  // from damaged data and is kept as stored, neither plank touched.
  if (jointNow && (settings.side < 1 || settings.side > 4)) {
    if (const CFrameCmdContext* ctx = masterPlank.CmdContext())
      ctx->LogF(&masterPlank.Guid(), "Cut operation %d kept as stored: its joint side %d is not a side face 1..4",
                int(master.id), int(settings.side));
    return kOpKeep;
  }
  // Edited settings are stored only after the side check, so a rejected joint leaves the record
  // unchanged.
  std::memcpy(&master.record[8], &settings, sizeof settings);
  const double offset = jointNow ? -settings.jointLength / 2 : settings.gap / 2;

  // Both operations stay locked during the two cuts, because CutPlankEnd calls RemoveOpsAtEnd for
  // the very ends they belong to.
  CFrameOpApplyLock lockMaster(&master), lockPartner(&partner);
  // The previous machinings go first; joint ends and drills are simply added, so they would
  // otherwise pile up with each re-application.
  masterPlank.GetMcList().RemoveByOp(master.id);
  // The partner is touched only once the master has been cut, and joint ends are added only when
  // both cuts succeeded.
  if (CutPlankEnd(masterPlank, master.id, masterAtBegin, offset, plane, kCutEndAngled, 0, false, nullptr)) {
    partnerPlank.GetMcList().RemoveByOp(partner.id);
    if (CutPlankEnd(partnerPlank, partner.id, partnerAtBegin, offset, plane, kCutEndAngled, 0, false, nullptr) &&
        jointNow)
      AddJointEnds(settings, masterPlank, master.id, masterAtBegin, partnerPlank, partner.id, partnerAtBegin);
  }
  return kOpKeep;
}

// Must run before cut pairs can be re-applied through OpAppliers.
void InstallCutApplier() { OpAppliers().cut = ReapplyCutOp; }
