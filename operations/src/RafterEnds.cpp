// Rafter ending shapes (Operations/RafterEnds.hpp).
//
// The cuts are laid from the plank's bottom face (the long face looking most
// downward), so a plank turned upside down or lying on its side is cut as the
// rafter it stands for: the corner lines and the axis the cut plane turns about
// follow that face (kBottomFaces).
#include "Operations/RafterEnds.hpp"

#include <cmath>
#include <memory>

#include "Plank/CmdContext.hpp"
#include "Core/Tolerances.hpp"
#include "KlgeoSpace/Tran3D.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

constexpr double kDegree = GS::Pi / 180;
// Vertical measures closer than this are the same.
constexpr double kMeasureEps = 0.0001;
// cos 1° and cos 89°: a seat cut needs a pitch between one and 89 degrees; a drip
// groove needs an angle E whose cosine is above cos 89°.
constexpr double kCos89Degrees = 0.01745240643728351;
// E = 89° from the edit must count as the limit itself: its cosine computed from
// degrees may round a few ulps above kCos89Degrees.
constexpr double kCosRounding = 1e-12;
// A seat cut flatter than a tenth of a degree cuts nothing.
constexpr double kFlattestSeat = GS::Pi / 1800;
// |tan C| below this makes B "endless" (kEndlessB).
constexpr double kTanEps = 0.001;
constexpr double kEndlessB = 99.0;
// B below this is zero: C becomes a right angle.
constexpr double kZeroB = 0.0001;
// The groove type of a drip groove (a V across the whole face).
constexpr double kDripGrooveType = 2;

// One row per bottom face (1..4): the corner lines of the cut point and of the plumb
// point, the axis the cut plane turns about (false Y, true Z), the turn's sign and
// whether the vertical measure is the height.
struct SBottomFace {
  int cutCorner;
  int plumbCorner;
  bool aboutZ;
  double sign;
  bool byHeight;
};
constexpr SBottomFace kBottomFaces[4] = {
    {0, 1, false, -1, true},  // 1: the plank upside down
    {0, 2, true, -1, false},  // 2
    {2, 0, false, +1, true},  // 3: the normal case
    {2, 0, true, +1, false},  // 4
};

PlaneEq PlaneThrough(const FrameVec& normal, const FrameVec& point) {
  PlaneEq e;
  e.a = normal.x;
  e.b = normal.y;
  e.c = normal.z;
  e.d = -normal.Dot(point);
  return e;
}

FrameVec Turned(const FrameVec& v, const FrameVec& axis, double angle) {
  CTran3D turn;
  turn.SetAxisRotation(axis.x, axis.y, axis.z, angle, 0, 0, 0);
  return turn.RotateVector(v);
}

// The drip groove across the bottom face at P (the begin's line runs from the
// face's far edge to 0, the end's from 0 to it); added when it fits the plank.
void AddDripGroove(const CFrameRafterEndSettings& r, IFramePlankHandler& plank, const CFramePlankBody& body,
                   int bottom, const FrameVec& p, bool atBegin) {
  const CPlanePoly& face = body.faces[bottom - 1];
  double x = 0, y = 0;
  face.WorldToPlane(p, &x, &y);
  std::unique_ptr<CFrameMcBase> groove = CFrameMcBase::CreateByType(McCode::Groove);
  groove->par[1] = x;
  groove->par[3] = x;
  groove->par[2] = atBegin ? face.height : 0;
  groove->par[4] = atBegin ? 0 : face.height;
  groove->par[5] = r.f / std::cos(r.e);
  groove->par[6] = groove->par[5] / std::tan(r.e);
  groove->par[7] = r.e / kDegree;
  groove->par[8] = bottom;
  groove->par[10] = kDripGrooveType;
  CFrameMcList& list = plank.GetMcList();
  CFrameMcFitContext fit(list);
  if (groove->FitsInPlank(body, fit)) list.Add(std::move(groove), kMcStateNew);
}

}  // namespace

CFrameRafterMeasure RafterMeasureOf(const CFramePlankFrame& frame) {
  CFrameRafterMeasure m;
  m.h = frame.H;
  if (std::fabs(frame.Y.z) > std::fabs(frame.Z.z) + kMeasureEps) {
    m.h = frame.W;
    m.byHeight = false;
  }
  m.pitch = std::atan2(frame.X.z, std::sqrt(frame.X.x * frame.X.x + frame.X.y * frame.X.y));
  return m;
}

CFrameRafterEditState UpdateRafterValues(CFrameRafterEndSettings& r, int changed, double h, double pitch) {
  CFrameRafterEditState state;
  const bool recomputeB = changed == kRafterValueA || changed == kRafterValueC;
  const bool bChanged = changed == kRafterValueB;
  const double k = std::fabs(std::cos(pitch));
  switch (r.shape) {
    case 1: {
      state.cEnabled = false;
      if (k > kCosOneDegree || k < kCos89Degrees) {
        state.enabled = false;
        state.maxA = h;
        return state;
      }
      const double hk = h / k;
      if (r.a > hk) r.a = hk;
      const double t = std::fabs(std::tan(pitch));
      if (recomputeB) r.b = (hk - r.a) / t;
      if (bChanged) r.a = hk - t * r.b;
      state.maxA = hk;
      return state;
    }
    case 2: {
      if (k < kCos89Degrees) {
        state.enabled = false;
        state.cEnabled = false;
        state.maxA = h;
        return state;
      }
      const double hk = h / k;
      if (r.a > hk) r.a = hk;
      const double rest = h - r.a * k;
      if (recomputeB) {
        const double t = std::fabs(std::tan(r.c));
        r.b = t > kTanEps ? rest / t : kEndlessB;
      }
      if (bChanged) r.c = r.b < kZeroB ? GS::Pi / 2 : std::atan(rest / r.b);
      state.maxA = hk;
      return state;
    }
    default: {
      if (r.a > h) r.a = h;
      if (recomputeB) {
        const double t = std::fabs(std::tan(r.c));
        r.b = t > kTanEps ? (h - r.a) / t : kEndlessB;
      }
      if (bChanged) r.c = r.b < kZeroB ? GS::Pi / 2 : std::atan((h - r.a) / r.b);
      state.maxA = h;
      return state;
    }
  }
}

EFrameRafterEndResult ApplyRafterEnds(const CFrameRafterEndSettings& r, IFramePlankHandler& plank) {
  const CFramePlankBody body(&plank);
  const CFramePlankFrame& frame = body.frame;
  int bottom = 1;
  for (int o = 2; o <= 4; ++o)
    if (body.faces[o - 1].Normal().z < body.faces[bottom - 1].Normal().z) bottom = o;
  const SBottomFace& row = kBottomFaces[bottom - 1];
  const double measure = row.byHeight ? frame.H : frame.W;
  if (std::fabs(measure - r.h) > kMeasureEps) {
    if (const CFrameCmdContext* ctx = plank.CmdContext())
      ctx->LogF(&plank.Guid(), "Plank height different than used to set values - skipped");
    return EFrameRafterEndResult::kOtherHeight;
  }

  bool atBegin = r.atBegin, atEnd = r.atEnd;
  double c = r.c;
  const double phi = RafterMeasureOf(frame).pitch;
  if (r.shape == 1) {
    c = std::fabs(phi);
    if (c < kFlattestSeat) return EFrameRafterEndResult::kTooFlat;
    if (phi < 0)
      atBegin = false;
    else
      atEnd = false;
  }
  const int startFlags = r.removeExisting ? (kCutRemoveOldEnd | kCutKeepEnd) : kCutKeepEnd;
  int beginFlags = startFlags, endFlags = startFlags;

  const FrameVec axis = row.aboutZ ? frame.Z : frame.Y;
  const FrameVec down = body.faces[bottom - 1].Normal();
  const bool drip = r.drip && std::cos(r.e) > kCos89Degrees + kCosRounding;
  // How far the cut point lies in from each end along the axis.
  const double shift = r.shape == 1 ? std::fabs(std::cos(phi)) * r.b : r.b;
  const double beginLead = r.shape == 2 && phi < 0 ? std::sin(-phi) * r.a : 0;
  const double endLead = r.shape == 2 && phi > 0 ? std::sin(phi) * r.a : 0;

  {  // the begin
    FrameVec p;
    frame.CornerPoint(frame.S, row.cutCorner, p);
    p = p + frame.X * (beginLead + shift);
    if (atBegin) {
      CutPlankEnd(plank, 0, true, 0, PlaneThrough(Turned(down, axis, c * row.sign), p), kCutEndAngledNoExtend,
                  beginFlags, false, nullptr);
      beginFlags &= ~kCutRemoveOldEnd;
    }
    if (drip && r.dripBegin) AddDripGroove(r, plank, body, bottom, p + frame.X * r.d, true);
  }
  {  // the end
    FrameVec p;
    frame.CornerPoint(frame.E, row.cutCorner, p);
    p = p - frame.X * (endLead + shift);
    if (atEnd) {
      CutPlankEnd(plank, 0, false, 0, PlaneThrough(Turned(down, axis, -c * row.sign), p), kCutEndAngledNoExtend,
                  endFlags, false, nullptr);
      endFlags &= ~kCutRemoveOldEnd;
    }
    if (drip && r.dripEnd) AddDripGroove(r, plank, body, bottom, p - frame.X * r.d, false);
  }
  if (r.shape == 1 || r.shape == 2) {
    FrameVec plumb(frame.X.x, frame.X.y, 0);
    NormalizeVec3(&plumb);
    if (r.atBegin) {
      FrameVec p;
      frame.CornerPoint(frame.S, row.plumbCorner, p);
      if (phi > 0) p = p + frame.X * (std::fabs(std::sin(phi)) * r.a);
      CutPlankEnd(plank, 0, true, 0, PlaneThrough(plumb, p), kCutEndAngledNoExtend, beginFlags, false, nullptr);
    }
    if (r.atEnd) {
      FrameVec p;
      frame.CornerPoint(frame.E, row.plumbCorner, p);
      if (phi < 0) p = p - frame.X * (std::fabs(std::sin(phi)) * r.a);
      CutPlankEnd(plank, 0, false, 0, PlaneThrough(plumb, p), kCutEndAngledNoExtend, endFlags, false, nullptr);
    }
  }
  return EFrameRafterEndResult::kApplied;
}
