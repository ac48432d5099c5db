// Side cuts by planes and by operator planks, and their operations.
#include "Operations/SideCut.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Plank/CmdContext.hpp"
#include "Core/PlankFace.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/VCutEnd.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kEdgeTolerance = 1e-4;
// A trace steeper than this against the side (dx over its length) does not run across it.
constexpr double kMinAcross = 0.001;
// Depths of two sides' cuts closer than this are a tie, which the earlier side wins:
// equal depths must not be told apart by rounding.
constexpr double kDepthTie = 1e-9;
constexpr double kOverlapTolerance = 1e-4;
constexpr Int32 kStrPickPlane = 146;  // "Please first pick at least one cutting plane"

// The section of one long side: the rectangle (0, 0)..(xExtent, yExtent) of the
// begin face's plane, x across the side, y into the plank.
struct SideSection {
  // MakeSection fills this struct by position, so the order of the fields matters. origin is the
  // corner x = y = 0 and outward points away from the plank.
  CPlanePoly poly;
  FrameVec origin, ex, ey, outward;
  double xExtent = 0, yExtent = 0;
};

// S is the middle of the begin face's bottom edge, so the side edges lie at Y ± W/2 and the top at
// Z * H. Whichever side is asked for, the rectangle is that same begin face. What changes is the
// corner it starts from and the way x and y run, so that y = 0 lies on the side and y is a depth
// below it.
SideSection MakeSection(const CFramePlankFrame& f, PlankFace face) {
  SideSection s;
  const FrameVec top = f.S + f.Z * f.H;
  switch (face) {
    case PlankFace::Front:
      s = {{}, top - f.Y * (f.W / 2), f.Z * -1.0, f.Y, f.Y * -1.0, f.H, f.W};
      break;
    case PlankFace::Bottom:
      s = {{}, f.S + f.Y * (f.W / 2), f.Y * -1.0, f.Z, f.Z * -1.0, f.W, f.H};
      break;
    case PlankFace::Back:
      s = {{}, top + f.Y * (f.W / 2), f.Z * -1.0, f.Y * -1.0, f.Y, f.H, f.W};
      break;
    default:
      s = {{}, top + f.Y * (f.W / 2), f.Y * -1.0, f.Z * -1.0, f.Z, f.W, f.H};
      break;
  }
  // The section's plane has the plank axis as its normal and passes through the origin corner,
  // hence d = -n·origin.
  PlaneEq e;
  e.a = f.X.x;
  e.b = f.X.y;
  e.c = f.X.z;
  e.d = -f.X.Dot(s.origin);
  s.poly.SetRect(e, s.ex, s.ey, s.origin, s.xExtent, s.yExtent);
  return s;
}

FrameVec OutwardNormal(const CFramePlankFrame& f, PlankFace face) {
  switch (face) {
    case PlankFace::Front:
      return f.Y * -1.0;
    case PlankFace::Bottom:
      return f.Z * -1.0;
    case PlankFace::Back:
      return f.Y;
    default:
      return f.Z;
  }
}

struct Trace {
  bool found = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 <= x2
  double Dx() const { return x2 - x1; }
  double Dy() const { return y2 - y1; }
};

// A count of crossing points other than two leaves found false. The ends are swapped into rising x
// so that Dx() is not negative, which SingleTraceOnSide needs for its slope and its test for
// running across.
Trace TraceOf(const SideSection& s, const PlaneEq& plane) {
  Trace t;
  if (s.poly.IntersectPlane(plane, &t.x1, &t.y1, &t.x2, &t.y2) != 2) return t;
  if (t.x2 < t.x1) {
    std::swap(t.x1, t.x2);
    std::swap(t.y1, t.y2);
  }
  t.found = true;
  return t;
}

// Where the lines of two traces meet; false for parallel lines.
bool MeetTraces(const Trace& a, const Trace& b, double& px, double& py) {
  // det is la * lb times the sine of the angle between the traces, so a limit scaled by both
  // lengths does not depend on how long they are. With a from (0, 1) to (4, 1) and b from (3, 0)
  // to (3, 2), det = 8, t = 6 / 8 and P = (3, 1). t is not held to 0..1, so P may lie outside both
  // traces; AddSawCut checks where it falls.
  const double det = a.Dx() * b.Dy() - a.Dy() * b.Dx();
  const double la = std::hypot(a.Dx(), a.Dy()), lb = std::hypot(b.Dx(), b.Dy());
  if (la < 1e-12 || lb < 1e-12 || std::abs(det) < 1e-12 * la * lb) return false;
  const double t = ((b.x1 - a.x1) * b.Dy() - (b.y1 - a.y1) * b.Dx()) / det;
  px = a.x1 + t * a.Dx();
  py = a.y1 + t * a.Dy();
  return true;
}

void Flip(PlaneEq& p) {
  p.a = -p.a;
  p.b = -p.b;
  p.c = -p.c;
  p.d = -p.d;
}

// The plane normal in the section's (x, y).
void NormalInSection(const SideSection& s, const PlaneEq& p, double& nx, double& ny) {
  nx = p.Normal().Dot(s.ex);
  ny = p.Normal().Dot(s.ey);
}

// The trace's part from P toward where (nx, ny) points.
void KeepFromP(Trace& t, double px, double py, double nx, double ny) {
  // Replacing the start keeps the part right of P, replacing the end the part left of it. A trace
  // at right angles to the direction (product 0) takes the second way.
  if (t.Dx() * nx + t.Dy() * ny > 0) {
    t.x1 = px;
    t.y1 = py;
  } else {
    t.x2 = px;
    t.y2 = py;
  }
}

double Deg(double y, double x) { return std::atan2(y, x) * kRadToDeg; }

void AddSawMachining(IFramePlankHandler* plank, Int32 opId, const double par[9]) {
  if (plank == nullptr) return;
  std::unique_ptr<CFrameMcBase> saw = CFrameMcBase::CreateByType(McCode::Saw);
  for (int i = 0; i < 9; ++i) saw->par[i] = par[i];
  saw->par[0] = int(McCode::Saw);
  // Written after the copy. The id lets ReapplySideCutOp take the machining out again through
  // RemoveByOp; 0 means that no operation owns it.
  saw->par[kMcOpPar] = opId;
  plank->GetMcList().Add(std::move(saw), kMcStateNew);
}

// One trace on a given side (see AddSawCut); false when it does not run across.
bool SingleTraceOnSide(const SideSection& s, const Trace& t, double par[9]) {
  const double dx = t.Dx(), dy = t.Dy();
  const double len = std::hypot(dx, dy);
  // Refuses a trace that is a point, nearly upright or less than 0.0001 wide, which also keeps dx
  // away from 0 for the division below.
  if (len <= 0 || dx / len < kMinAcross || dx < kEdgeTolerance) return false;
  const double slope = dy / dx;
  // The depth is taken at the side edge where the line is shallower, extended to it if the trace
  // stops short. On a side 0.2 wide, a trace from (0, 0.11) to (0.2, 0.01) has slope -0.5: par[4]
  // = 0.01 at the right edge, par[5] = -0.1 and par[6] = 26.57 degrees. The mirrored trace gives
  // par[4] = 0.01, par[5] = 0.1 and par[7] = 26.57. par[4] is negative when the line leaves
  // through the side before it reaches that edge.
  if (t.y1 > t.y2) {
    par[4] = t.y1 + slope * (s.xExtent - t.x1);
    par[5] = -(s.xExtent / 2);
    par[6] = Deg(-dy, dx);
  } else {
    par[4] = t.y1 - slope * t.x1;
    par[5] = s.xExtent / 2;
    par[7] = Deg(dy, dx);
  }
  return true;
}

// For unit vectors the product is the sine of the angle between plane and axis, so a tilt of up to
// one degree still counts as parallel.
bool Parallel(const PlaneEq& p, const FrameVec& axis) { return std::abs(p.Normal().Dot(axis)) <= kSinOneDegree; }

// Lowers the counter just when this id is the last one drawn; with a later id in use, that one
// would be handed out again. 0 means that none was drawn.
void GiveIdBack(CFrameOpContainer& ops, Int32 id) {
  if (id != 0 && ops.OpCounter() == id) ops.SetOpCounter(id - 1);
}

// The id is needed before the cut because the saw machining carries it; a cut that fails returns
// it through GiveIdBack. Without autoUpdate the id is 0 and the callers store no operation.
Int32 DrawId(IFramePlankHandler& plank, const CFrameSideCutSettings& settings) {
  return settings.autoUpdate != 0 ? plank.GetOps().NewOpId() : 0;
}

// A side-cut operation holding the settings with the side used.
CFrameOpBase* AddSideCutOp(IFramePlankHandler& plank, Int32 id, const CFrameSideCutSettings& settings, PlankFace side,
                           const API_Guid* target, Int32 targetId, bool withRecord) {
  auto op = CFrameOpBase::CreateInstance(kOpSideCut);
  op->id = id;
  // With a record the operation holds the raw bytes of the settings, which ReapplySideCutOp copies
  // back. Without one it holds just the link to the other plank, as on the operator's half of a
  // pair.
  if (withRecord) {
    // A copy, so the caller's settings keep their own targetSurface for the next plank. Recording
    // the side really used stops a later re-apply from choosing another.
    CFrameSideCutSettings record = settings;
    record.targetSurface = static_cast<unsigned char>(SideOf(side));
    static_cast<CFrameOpSideCut&>(*op).SetData(reinterpret_cast<const unsigned char*>(&record), target, targetId);
  } else if (target != nullptr) {
    op->AddTarget(*target, targetId);
  }
  return plank.GetOps().AddOp(std::move(op));
}

}  // namespace

// A plane that was not picked is told by its coefficients: one that is not finite is enough.
bool IsPickedPlane(const PlaneEq& p) {
  return std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c) && std::isfinite(p.d);
}

// Each plane becomes a line in the section of one side, and two lines meeting there make one saw
// cut with two angles. Where no side is asked for, or the planes must be cut apart, the function
// calls itself with a side set or with a single plane. With out given it is a trial: it fills the
// record of a meeting pair on an asked side and adds no machining. The result is the side cut, or
// nullopt.
std::optional<PlankFace> AddSawCut(const CFramePlankBody& body, Int32 opId, const PlaneEq& plane1In,
                                   const PlaneEq* plane2In, double par2, double par3,
                                   const CFrameSideCutSettings& settings, double gap, CFrameSawCutRecord* out) {
  const CFramePlankFrame& f = body.frame;
  // The long face the settings ask for; none lets the cut choose.
  const std::optional<PlankFace> asked = FaceIfSide(settings.targetSurface);
  const std::optional<PlankFace> v = asked && IsLongFace(*asked) ? asked : std::nullopt;
  if (!IsPickedPlane(plane1In) || (plane2In != nullptr && !IsPickedPlane(*plane2In))) return std::nullopt;
  if (!Parallel(plane1In, f.X) || (plane2In != nullptr && !Parallel(*plane2In, f.X))) return std::nullopt;
  // With no side asked for, the top's section just shows whether the planes cross the begin face
  // and meet there; that rectangle is the same for all four sides.
  const SideSection s = MakeSection(f, v.value_or(PlankFace::Top));
  PlaneEq p1 = plane1In, p2 = plane2In != nullptr ? *plane2In : PlaneEq{};
  const bool hasSecond = plane2In != nullptr;
  if (v) {
    // A positive gap moves the plane into the plank. Adding to d shifts a plane against its
    // normal, so the sign follows whether the normal looks out of the side or into it. Without an
    // asked side the shift is left to the nested call, which gets the unshifted planes and so
    // applies it once.
    for (PlaneEq* p : {&p1, &p2}) p->d += (p->Normal().Dot(s.outward) < 0 ? -1.0 : 1.0) * gap;
  }
  Trace t1 = TraceOf(s, p1);
  Trace t2 = hasSecond ? TraceOf(s, p2) : Trace{};
  double px = 0, py = 0;
  const bool meet = t1.found && t2.found && MeetTraces(t1, t2, px, py);
  const bool hip = settings.kind == kSideCutHip;
  const bool valley = settings.kind == kSideCutValley;
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;  // the valley's redrawn directions
  if (meet) {
    if (valley) {
      // Lays the line a quarter turn from the plane's normal, so here the way the normal points
      // matters. A normal looking out of the side (ny < 0) gives ux > 0, left to right, and an
      // inward one the reverse. The first line is then redrawn to end at P and the second to start
      // there.
      auto direction = [&](const Trace& t, const PlaneEq& p, double& ux, double& uy) {
        const double len = std::hypot(t.Dx(), t.Dy());
        ux = t.Dx() / len;
        uy = t.Dy() / len;
        double nx, ny;
        NormalInSection(s, p, nx, ny);
        if (nx * uy - ny * ux < 0) {
          ux = -ux;
          uy = -uy;
        }
      };
      direction(t1, p1, vx1, vy1);
      direction(t2, p2, vx2, vy2);
      t1 = {true, px - vx1, py - vy1, px, py};
      t2 = {true, px, py, px + vx2, py + vy2};
    } else {
      // A hip needs both normals looking into the plank, the other kinds out of it, however the
      // planes were picked. The flips touch the local copies p1 and p2.
      const double want = hip ? -1.0 : 1.0;
      for (PlaneEq* p : {&p1, &p2}) {
        if (p->Normal().Dot(s.outward) * want < 0) Flip(*p);
        // After the flip the product is not negative. Below sin 1° the plane stands almost square
        // to the asked side and is refused for it.
        if (v && p->Normal().Dot(s.outward) * want < kSinOneDegree) return std::nullopt;
      }
      double n1x, n1y, n2x, n2y;
      NormalInSection(s, p1, n1x, n1y);
      NormalInSection(s, p2, n2x, n2y);
      // Each trace bounds the wedge where it lies on the removed side of the other plane.
      KeepFromP(t1, px, py, n2x, n2y);
      KeepFromP(t2, px, py, n1x, n1y);
    }
  }

  // Layout for the saw machining: type, side, two lengthwise values, depth, offset from the side's
  // middle line (positive towards x = 0), two angles in degrees and the saw mode. An angle that is
  // not set stays 0.
  double par[9] = {};
  par[0] = int(McCode::Saw);
  par[1] = v ? SideOf(*v) : 0;
  par[2] = par2;
  par[3] = par3;
  par[8] = settings.sawMode;

  if (meet) {
    // Lines that meet outside the begin face form no common wedge in it, so each plane is cut by
    // itself. The nested calls get the original planes, which keeps the gap from being applied
    // twice. A trial gives up here, as two separate cuts have no single record.
    const bool outside = px < -kEdgeTolerance || px > s.xExtent + kEdgeTolerance || py < -kEdgeTolerance ||
                         py > s.yExtent + kEdgeTolerance;
    if (outside) {
      if (out != nullptr) return std::nullopt;
      AddSawCut(body, opId, *plane2In, nullptr, par2, par3, settings, gap, nullptr);
      return AddSawCut(body, opId, plane1In, nullptr, par2, par3, settings, gap, nullptr);
    }
    if (v) {
      par[4] = py;
      par[5] = -(px - s.xExtent / 2);
      if (valley) {
        par[6] = Deg(-vy1, vx1);
        par[7] = Deg(vy2, vx2);
      } else {
        // The left line's angle goes to par[7] and the right one's to par[6], whichever plane was
        // picked first. Take lines of slope +0.5 and -0.5 through P: a plain saw cut keeps their
        // parts shallower than P and both angles are +26.57 degrees, a groove deepest at P. A hip
        // keeps the deeper parts and both are -26.57, a ridge at P.
        const bool firstLeft = t1.x1 <= t2.x1;
        const Trace& left = firstLeft ? t1 : t2;
        const Trace& right = firstLeft ? t2 : t1;
        par[7] = Deg(left.Dy(), left.Dx());
        par[6] = Deg(-right.Dy(), right.Dx());
      }
      // A trial ends before the machining is added. maxDepth, the largest y of the two lines, is
      // what the choice of side compares.
      if (out != nullptr) {
        std::copy(par, par + 9, out->par);
        out->side = v;
        out->maxDepth = std::max(std::max(t1.y1, t1.y2), std::max(t2.y1, t2.y2));
        return v;
      }
    } else {
      std::optional<PlankFace> best;
      CFrameSawCutRecord bestRecord;
      // The long side on which the pair cuts least deep wins. Setting targetSurface makes the
      // nested call work on that side instead of choosing again.
      for (PlankFace side : {PlankFace::Top, PlankFace::Front, PlankFace::Bottom, PlankFace::Back}) {
        CFrameSideCutSettings tried = settings;
        tried.targetSurface = static_cast<unsigned char>(SideOf(side));
        CFrameSawCutRecord record;
        if (!AddSawCut(body, opId, plane1In, plane2In, par2, par3, tried, gap, &record)) continue;
        if (!best || record.maxDepth < bestRecord.maxDepth - kDepthTie) {
          best = side;
          bestRecord = record;
        }
      }
      if (!best) {
        // No side takes both planes together, so each is cut by itself and picks its own side.
        const std::optional<PlankFace> first =
            AddSawCut(body, opId, plane1In, nullptr, par2, par3, settings, gap, nullptr);
        const std::optional<PlankFace> second =
            AddSawCut(body, opId, *plane2In, nullptr, par2, par3, settings, gap, nullptr);
        return second ? second : first;
      }
      // The copied values include par[1], from which the return at the end reads the side.
      std::copy(bestRecord.par, bestRecord.par + 9, par);
    }
  } else {
    if (out != nullptr) return std::nullopt;
    // trace already includes the gap, while plane points at the caller's unshifted one, because
    // the nested call below shifts it itself.
    const Trace* trace = &t1;
    const PlaneEq* plane = &plane1In;
    if (t1.found && t2.found) {
      // Parallel traces: the plane nearer to the side's origin.
      if (std::abs(p2.SignedDistance(s.origin)) < std::abs(p1.SignedDistance(s.origin))) {
        trace = &t2;
        plane = plane2In;
      }
    } else if (t2.found) {
      trace = &t2;
      plane = plane2In;
    }
    if (!trace->found) return std::nullopt;
    if (!v) {
      // Takes the side whose outward normal agrees best with the plane's, reversed for a hip. A
      // later side must be strictly better, so Top wins a tie.
      const FrameVec n = plane->Normal() * (hip ? -1.0 : 1.0);
      PlankFace side = PlankFace::Top;
      for (PlankFace k : {PlankFace::Front, PlankFace::Bottom, PlankFace::Back})
        if (OutwardNormal(f, k).Dot(n) > OutwardNormal(f, side).Dot(n)) side = k;
      CFrameSideCutSettings chosen = settings;
      chosen.targetSurface = static_cast<unsigned char>(SideOf(side));
      return AddSawCut(body, opId, *plane, nullptr, par2, par3, chosen, gap, nullptr);
    }
    if (!SingleTraceOnSide(s, *trace, par)) return std::nullopt;
  }
  AddSawMachining(body.plank, opId, par);
  return FaceIfSide(McInt(par[1]));
}

std::optional<PlankFace> SideCutByPlanes(IFramePlankHandler& plank, Int32 opId, const CFrameSideCutSettings& settings) {
  PlaneEq first = settings.plane1, second = settings.plane2;
  // The first plane is the one AddSawCut requires, so a lone second plane moves into its place.
  if (!IsPickedPlane(first)) {
    if (!IsPickedPlane(second)) return std::nullopt;
    std::swap(first, second);
  }
  // A zero normal has no direction, so such a second plane is left out although its numbers are
  // finite.
  const bool secondTakesPart = IsPickedPlane(second) && !(second.a == 0 && second.b == 0 && second.c == 0);
  CFramePlankBody body(&plank);
  return AddSawCut(body, opId, first, secondTakesPart ? &second : nullptr, 0, 0, settings, settings.gap, nullptr);
}

// Reduces the operator plank to one cutting plane. Its body, grown by the oversizes, must overlap
// the target. The first of its faces that lies along the target's axis within one degree, looks
// against the side's normal and crosses a long face of the target is then cut by.
std::optional<PlankFace> SideCutByOperator(const CFramePlankBody& targetBody, IFramePlankHandler& operatorPlank,
                                           Int32 opId, const CFrameSideCutSettings& settings) {
  CFramePlankBodyOffsets grow;
  grow.top = settings.overTop;
  grow.bottom = settings.overBottom;
  grow.left = settings.overLeft;
  grow.right = settings.overRight;
  grow.beginExtension = grow.endExtension = settings.overEnds;
  CFramePlankBody op;
  if (!op.SetPlankOffset(&operatorPlank, grow)) return std::nullopt;
  CFramePlankBody overlap = targetBody;
  if (ClassifyOverlap(overlap, op, kOverlapTolerance) == 0) return std::nullopt;
  const CFramePlankFrame& t = targetBody.frame;
  const std::optional<PlankFace> asked = FaceIfSide(settings.targetSurface);
  const PlankFace u = asked && IsLongFace(*asked) ? *asked : PlankFace::Top;
  const FrameVec sideNormal = OutwardNormal(t, u);
  for (const CPlanePoly& face : op.faces) {
    const FrameVec n = face.Normal();
    if (std::abs(n.Dot(t.X)) > kSinOneDegree || n.Dot(sideNormal) > -kSinOneDegree) continue;
    bool meets = false;
    for (int k = 0; k < 4 && !meets; ++k) {
      double x1, y1, x2, y2;
      meets = targetBody.faces[k].IntersectPlanePoly(face, &x1, &y1, &x2, &y2) == 2;
    }
    if (!meets) continue;
    // The cut runs from the begin extension, taken as 0 when the property cannot be read, to the
    // plank's length.
    double begExt = 0;
    if (targetBody.plank != nullptr && !targetBody.plank->GetProp(kPropBeginExtension, begExt)) begExt = 0;
    const double length = targetBody.plank != nullptr ? targetBody.plank->GetLength() : t.L;
    // The face was chosen for side u: the cut lies there, so that the side recorded
    // finds the same face again when the operation is re-applied.
    CFrameSideCutSettings onSide = settings;
    onSide.targetSurface = static_cast<unsigned char>(SideOf(u));
    // The gap is 0 because the oversizes have already moved the face. If this face gives no cut,
    // no further face is tried.
    return AddSawCut(targetBody, opId, face.plane, nullptr, -begExt, length, onSide, 0, nullptr);
  }
  return std::nullopt;
}

// Returns the number of cuts: one for each target and operator pair that worked with
// kSideCutByPlanks, otherwise one for each target plank cut.
int SideCutPlanks(const CFrameCmdContext& ctx, CFramePlankList& planks, const CFrameSideCutSettings& settings) {
  int cuts = 0;
  const std::size_t count = planks.Count();
  if (settings.kind == kSideCutByPlanks) {
    for (std::size_t i = 0; i < count; ++i) {
      if ((planks[i].flags & kSideCutEntryTarget) == 0) continue;
      IFramePlankHandler& target = *planks[i].plank;
      for (std::size_t j = 0; j < count; ++j) {
        if (j == i || (planks[j].flags & kSideCutEntryOperator) == 0) continue;
        IFramePlankHandler& op = *planks[j].plank;
        const CFramePlankBody body(&target);
        const Int32 id = DrawId(target, settings);
        const std::optional<PlankFace> side = SideCutByOperator(body, op, id, settings);
        if (!side) {
          GiveIdBack(target.GetOps(), id);
          continue;
        }
        if (id != 0) {
          // The two operations name each other by plank and id. The target's one carries the
          // settings, as that is the plank to be cut again.
          const Int32 partnerId = op.GetOps().NewOpId();
          AddSideCutOp(target, id, settings, *side, &op.Guid(), partnerId, true);
          AddSideCutOp(op, partnerId, settings, *side, &target.Guid(), id, false);
        }
        ++cuts;
      }
    }
    return cuts;
  }
  // Checked ahead of the loop, so the command stops before a plank is cut.
  if (!IsPickedPlane(settings.plane1) && !IsPickedPlane(settings.plane2))
    kl::ThrowAcadException(kFrameError, "%s", ctx.Str(kStrPickPlane).c_str());
  for (std::size_t i = 0; i < count; ++i) {
    if ((planks[i].flags & kSideCutEntryTarget) == 0) continue;
    IFramePlankHandler& plank = *planks[i].plank;
    const Int32 id = DrawId(plank, settings);
    const std::optional<PlankFace> side = SideCutByPlanes(plank, id, settings);
    if (!side) {
      GiveIdBack(plank.GetOps(), id);
      continue;
    }
    if (id != 0) AddSideCutOp(plank, id, settings, *side, nullptr, 0, true);
    ++cuts;
  }
  return cuts;
}

// The name returned is worded to fit RefuseField's message; null means that all sizes are finite.
// The planes are not checked, since a non-finite plane stands for one not picked.
const char* NonFiniteSideCutField(const CFrameSideCutSettings& s) {
  const struct {
    const char* name;
    double value;
  } fields[] = {{"gap", s.gap},
                {"top oversize", s.overTop},
                {"bottom oversize", s.overBottom},
                {"left oversize", s.overLeft},
                {"right oversize", s.overRight},
                {"end oversize", s.overEnds}};
  for (const auto& f : fields)
    if (!std::isfinite(f.value)) return f.name;
  return nullptr;
}

namespace {

// A side-cut operation that does not apply: logged with its plank and counted in
// the summary of the command the plank works for. The operation and its
// machinings stay as they are.
int NotApplied(const CFrameOpBase& op, IFramePlankHandler& plank, const char* why) {
  const CFrameCmdContext* ctx = plank.CmdContext();
  if (ctx == nullptr) return 0;
  ctx->LogF(&plank.Guid(), "Side cut (operation %d) not applied: %s", int(op.id), why);
  if (CFrameOpEnv* env = ctx->Innermost()) env->NoteOpNotApplied();
  return 0;
}

int RefuseField(const CFrameOpBase& op, IFramePlankHandler& plank, const char* field) {
  const std::string why = std::string("its ") + field + " is not a finite number";
  return NotApplied(op, plank, why.c_str());
}

}  // namespace

// Rebuilds the cut from the stored record, after merging in an edit if there is one. Returns 1
// when the record is too short or the single operator plank cannot be found, and 0 otherwise, also
// when the cut was refused and logged.
int ReapplySideCutOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
  if (op.record.size() < sizeof(CFrameSideCutSettings)) return 1;
  CFrameSideCutSettings settings;
  // Copied rather than cast, because a byte record need not be aligned for the struct.
  std::memcpy(&settings, op.record.data(), sizeof settings);
  // A stored record is untrusted: a size that is not a number would reach the
  // machining's parameters. It is refused before anything of the plank changes.
  if (const char* bad = NonFiniteSideCutField(settings)) return RefuseField(op, plank, bad);
  if (edit != nullptr && edit->OpType() == kOpSideCut) {
    const auto& data = static_cast<const CFrameOpSideCut::CEditData&>(*edit);
    auto* into = reinterpret_cast<unsigned char*>(&settings);
    // Takes a whole field over when one of its first maskSize mask bytes is set. For a plane these
    // are the bytes of its first double, and they bring over all its coefficients.
    auto take = [&](std::size_t at, std::size_t size, std::size_t maskSize) {
      bool changed = false;
      for (std::size_t k = 0; k < maskSize; ++k) changed = changed || data.mask[at + k] != 0;
      if (changed) std::memcpy(into + at, data.values + at, size);
    };
    take(offsetof(CFrameSideCutSettings, autoUpdate), 1, 1);
    take(offsetof(CFrameSideCutSettings, plane1), sizeof(PlaneEq), sizeof(double));
    take(offsetof(CFrameSideCutSettings, plane2), sizeof(PlaneEq), sizeof(double));
    // Relies on the fields from gap to overEnds being consecutive doubles; a field of another type
    // among them would be taken over in wrong pieces.
    for (std::size_t at = offsetof(CFrameSideCutSettings, gap); at <= offsetof(CFrameSideCutSettings, overEnds);
         at += sizeof(double))
      take(at, sizeof(double), sizeof(double));
    take(offsetof(CFrameSideCutSettings, targetSurface), 1, 1);
    take(offsetof(CFrameSideCutSettings, sawMode), 1, 1);
    take(offsetof(CFrameSideCutSettings, kind), sizeof(Int32), sizeof(Int32));
    // Checked again with the edit merged in, so a refusal leaves the stored record as it was.
    if (const char* bad = NonFiniteSideCutField(settings)) return RefuseField(op, plank, bad);
    // Stored before the cut is tried, so the edit is kept even if the cut then makes nothing.
    std::memcpy(op.record.data(), &settings, sizeof settings);
  }
  CFrameOpApplyLock lock(&op);
  // The new cut carries the same id, so removal by id has to come first; later it would take the
  // new cut as well.
  plank.GetMcList().RemoveByOp(op.id);
  std::optional<PlankFace> side;
  if (settings.kind == kSideCutByPlanks) {
    if (op.targets.size() != 1) return 1;
    IFramePlankHandler* operatorPlank = FindOpPlank(op.targets.front().plank);
    if (operatorPlank == nullptr) return 1;
    const CFramePlankBody body(&plank);
    side = SideCutByOperator(body, *operatorPlank, op.id, settings);
  } else {
    side = SideCutByPlanes(plank, op.id, settings);
  }
  // The operation stays (its planes or operator may fit again later), but a cut
  // that made nothing is told, not passed as done.
  if (!side) return NotApplied(op, plank, "the cut makes no machining");
  return 0;
}

namespace {

// The outline fitting's cut along an edge: a saw cut by one plane or a hip cut by
// two, kept by no operation.
bool SideCutAlongPlanes(IFramePlankHandler& plank, const PlaneEq* planes, int count) {
  if (planes == nullptr || count < 1 || count > 2) return false;
  CFrameSideCutSettings settings;
  settings.kind = count == 2 ? kSideCutHip : kSideCutSaw;
  settings.plane1 = planes[0];
  if (count == 2) settings.plane2 = planes[1];
  return SideCutByPlanes(plank, 0, settings).has_value();
}

}  // namespace

// Connects the code above to two hooks that are called from elsewhere: re-applying side-cut
// operations and the outline fitting's cut. It has to run before either hook is used for side
// cuts.
void InstallSideCutApplier() {
  OpAppliers().sideCut = [](CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
    return ReapplySideCutOp(op, plank, edit);
  };
  SideCutRun() = &SideCutAlongPlanes;
}
