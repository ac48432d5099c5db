// The end machinings' planes on the plank: where each one's cut ends the plank's
// material (and the shoulder behind a part that reaches beyond it), the plane that
// bounds a machining on an end face, how an end cut follows its end when the plank
// is shortened there, the tenon's frame on its shoulder, the V-cut's derived values
// and the hidden balk joint read from its preset.
#include <cmath>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McList.hpp"
#include "McKindRules.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLItem.hpp"

using namespace mcrules;

namespace {

// Most drills a hidden balk joint makes; a preset asking for more is refused.
constexpr int kMaxJointDrills = 100;

PlaneEq PlaneThrough(const FrameVec& point, const FrameVec& normal) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, point, normal);
  return plane;
}

// Moved inwards (towards the side the normal points away from) by t.
PlaneEq MovedIn(PlaneEq plane, double t) {
  plane.d += t;
  return plane;
}

FrameVec Turn(const FrameVec& v, const FrameVec& axis, double degrees) {
  return Geometry::TMRotateVect(v, axis, Rad(degrees));
}

// The plank's frame seen from a long face; any other face, or none, reads as the
// bottom, the frame itself.
CFramePlankFrame FrameOnSide(const CFramePlankBody& body, std::optional<PlankFace> side) {
  CFramePlankFrame turned;
  turned.ToSide(SideOf(side && IsLongFace(*side) ? *side : PlankFace::Bottom), body.frame);
  return turned;
}

int EndAnswer(unsigned char answer) { return answer == 255 ? -1 : 1; }

// The end face's plane (begin or end), the one an end-face machining is measured from.
const PlaneEq& EndFacePlane(const CFramePlankBody& body, bool begin) { return body.faces[begin ? 4 : 5].plane; }

// --- the V-cut ------------------------------------------------------------------------------------

// The V's planes through its anchor on the bottom face of the plank seen from its
// side: the first from the left angle and bevel, the second from the right ones.
struct SVPlanes {
  CFramePlankFrame frame;  // the plank seen from the V's side
  CFramePlankBody body;    // built on that frame
  FrameVec anchor;
  PlaneEq first, second;
};

FrameVec VNormal(const CFramePlankFrame& f, double alpha, double bevel) {
  const FrameVec minusY = -f.Y;
  const FrameVec n = Turn(-f.X, minusY, alpha - 90);
  const FrameVec z = Turn(f.Z, minusY, alpha - 90);
  return Turn(n, z, -(bevel - 90));
}

bool MakeVPlanes(const CFrameMcBase& mc, const CFramePlankBody& plank, SVPlanes& v) {
  const std::optional<PlankFace> side = SideFace(mc, 1, PlankFace::Top);
  if (!side || !IsLongFace(*side)) return false;
  v.frame.ToSide(SideOf(*side), plank.frame);
  if (!v.body.BuildFaces(v.frame, CFramePlankBodyOffsets())) return false;
  const CPlanePoly& face = v.body.faces[2];
  v.anchor = face.PlaneToWorld(mc.par[2], face.height / 2 + mc.par[3]);
  v.first = PlaneThrough(v.anchor, VNormal(v.frame, mc.par[6], mc.par[7]));
  v.second = PlaneThrough(v.anchor, VNormal(v.frame, mc.par[4], 180 - mc.par[5]));
  return true;
}

// How deep the V reaches into the plank from its end: the outer depth from the
// corner lines, the inner one where the V's ridge leaves the long faces. False
// when a corner line misses its plane.
bool VDepth(const SVPlanes& v, bool inner, double& depth) {
  depth = 0;
  if (inner) {
    Sector3D line;
    FrameVec dir;
    if (!IntersectPlanes(v.first, v.second, &line, &dir)) return true;
    for (int f = 0; f < 4; ++f) {
      const CPlanePoly& face = v.body.faces[f];
      FrameVec hit;
      if (!IntersectSectorPlane(&hit, line, face.plane)) continue;
      double x = 0, y = 0;
      face.WorldToPlane(hit, &x, &y);
      if (x < -0.00001 || y < -0.00001 || x > face.width + 0.00001 || y > face.height + 0.00001) continue;
      depth = std::max(depth, x);
    }
    return true;
  }
  double best = 1e100;
  for (int corner = 0; corner < 4; ++corner) {
    FrameVec from;
    v.frame.CornerPoint(v.frame.S, corner, from);
    const PlaneEq& plane = corner >= 2 ? v.first : v.second;
    const double along = plane.Normal().Dot(v.frame.X);
    if (std::fabs(along) < 1e-9) return false;
    best = std::min(best, -plane.SignedDistance(from) / along);
  }
  depth = best > 1e90 ? 0 : best;
  return true;
}

}  // namespace

// --- old angled end (100/200) ---------------------------------------------------------------
int CFrameMcAngledEndingOld::GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool) {
  const bool begin = McIsBeginCode(TypeCode());
  body.frame.EndPlaneFromAngles(plane, Rad(par[1]), Rad(-par[2]), begin ? -1 : 1, begin ? body.frame.S : body.frame.E);
  return begin ? -1 : 1;
}

// --- angled end (101/201): the anchor's X runs inwards from its end -------------------------
int CFrameMcAngledEnding::GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool) {
  return EndAnswer(body.frame.EndPlaneFromAnglesAt(McIsBeginCode(TypeCode()), plane, Rad(par[1]), Rad(par[2]), par[3],
                                                   par[4], par[5]));
}
void CFrameMcAngledEnding::ShiftCut(double distance) { par[3] += distance; }

// --- old end joint (110/210): its tenon reaches par1 beyond the shoulder ---------------------
int CFrameMcAngledEndingTenonOld::GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool inner) {
  const bool begin = McIsBeginCode(TypeCode());
  body.frame.EndPlaneFromAngles(plane, Rad(par[6]), Rad(-par[7]), begin ? -1 : 1, begin ? body.frame.S : body.frame.E);
  if (inner) plane = MovedIn(plane, par[1]);
  return begin ? -2 : 2;
}

// --- tenon or mortise (112/212) ----------------------------------------------------------------
namespace {
bool IsMortiseType(int type) { return type == 3 || type == 4 || type == 6; }
}  // namespace

int CFrameMcEndingTenonMort::GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool inner) {
  const bool begin = McIsBeginCode(TypeCode());
  const CFramePlankFrame frame = FrameOnSide(body, SideFace(*this, 6));
  frame.EndPlaneFromAnglesAt(begin, plane, Rad(par[1]), Rad(par[2]), par[3], par[4], par[5]);
  const int sign = begin ? -1 : 1;
  if (IsMortiseType(IntPar(*this, 7))) return sign;
  if (!inner) plane = MovedIn(plane, -par[9]);
  return 2 * sign;
}
void CFrameMcEndingTenonMort::ShiftCut(double distance) { par[3] += distance; }

bool CFrameMcEndingTenonMort::GetTenonFrame(const CFramePlankBody& body, const PlaneEq& shoulder, FrameVec& origin,
                                           FrameVec& widthAxis, FrameVec& heightAxis) const {
  const CFramePlankFrame frame = FrameOnSide(body, SideFace(*this, 6));
  const FrameVec from = frame.S + frame.Y * par[4] + frame.Z * par[5];
  const double along = shoulder.Normal().Dot(frame.X);
  if (std::fabs(along) < 1e-9) return false;
  origin = from + frame.X * (-shoulder.SignedDistance(from) / along);
  if (!frame.EndPlaneAxes(shoulder.Normal(), widthAxis, heightAxis, !Is(McCode::TenonMortBegin))) return false;
  widthAxis = Turn(widthAxis, shoulder.Normal(), -par[8]);
  heightAxis = Turn(heightAxis, shoulder.Normal(), -par[8]);
  return true;
}

// --- end joint (113/213): a square cut par2 inside its end, seen from its side -----------------
int CFrameMcJointEnd::GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool) {
  const CFramePlankFrame frame = FrameOnSide(body, SideFace(*this, 1, PlankFace::Top));
  return EndAnswer(frame.EndPlaneFromAnglesAt(McIsBeginCode(TypeCode()), plane, GS::HalfPi, GS::HalfPi, par[2], 0, 0));
}
void CFrameMcJointEnd::ShiftCut(double distance) { par[2] += distance; }

// --- V-cut end (114/214): a 214 keeps its V mirrored onto the begin ----------------------------
int CFrameMcVCutEnd::GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool inner) {
  SVPlanes v;
  if (!MakeVPlanes(*this, body, v)) return 0;
  double depth = 0;
  if (!VDepth(v, inner, depth)) return 0;
  const bool begin = McIsBeginCode(TypeCode());
  plane = v.body.faces[begin ? 4 : 5].plane;
  if (depth > 0) plane = MovedIn(plane, depth);
  return begin ? -2 : 2;
}
void CFrameMcVCutEnd::ShiftCut(double distance) { par[2] += distance; }
bool CFrameMcVCutEnd::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  CalcDerived(body);
  return true;
}

void CFrameMcVCutEnd::CalcDerived(const CFramePlankBody& body) {
  SVPlanes v;
  for (int i = 8; i <= 12; ++i) par[i] = 0;
  if (!MakeVPlanes(*this, body, v)) return;
  const CPlanePoly& face = v.body.faces[2];
  // Local axes of the anchor face: its x, its y, and into the plank.
  const FrameVec x = face.XDir(), y = face.YDir(), in = -face.Normal();
  FrameVec ridge = v.first.Normal().Cross(v.second.Normal());
  if (ridge.Length() > 1e-12) {
    ridge *= 1 / ridge.Length();
    if (ridge.Dot(face.Normal()) > 0) ridge = -ridge;
    par[8] = ridge.Dot(x);
    par[9] = ridge.Dot(y);
    par[10] = ridge.Dot(in);
  }
  // A trace's angle on the anchor face, from 0 to 180 degrees.
  const auto traceAngle = [&](const PlaneEq& plane, bool upwards) {
    const FrameVec trace = plane.Normal().Cross(face.Normal());
    double tx = trace.Dot(x), ty = trace.Dot(y);
    if ((upwards && ty < 0) || (!upwards && ty > 0)) {
      tx = -tx;
      ty = -ty;
    }
    return 180 - std::fabs(GS::RadiansToDegrees(std::atan2(ty, tx)));
  };
  par[12] = traceAngle(v.first, true);
  par[11] = traceAngle(v.second, false);
}

// --- machinings on an end face -------------------------------------------------------------------
int CFrameMcBalkShoe::GetEndDepthPlane(const CFramePlankBody& body, PlaneEq& plane) {
  const bool begin = GetFace() == PlankFace::Begin;
  plane = MovedIn(EndFacePlane(body, begin), 0.01);
  return begin ? -1 : 1;
}

int CFrameMcHiddenShoeEnding::GetEndDepthPlane(const CFramePlankBody& body, PlaneEq& plane) {
  const bool begin = GetFace() == PlankFace::Begin;
  plane = MovedIn(EndFacePlane(body, begin), par[4]);
  return begin ? -1 : 1;
}

int CFrameMcDrill::GetEndDepthPlane(const CFramePlankBody& body, PlaneEq& plane) {
  const std::optional<PlankFace> side = SideFace(*this, 5);
  if (!IsEndFace(side)) return 0;
  const bool atBegin = side == PlankFace::Begin;
  plane = MovedIn(EndFacePlane(body, atBegin), par[4]);
  return atBegin ? -1 : 1;
}

// --- hidden balk joint from its preset -----------------------------------------------------------
CFrameMcHiddenShoeEnding::CFrameMcHiddenShoeEnding(int code, const char* presetId, double customY1, int anchorSide) {
  par[0] = code;
  const XMLItem presets = Blocks().GetSetting("balkhiddenjoints", true, nullptr, nullptr);
  const std::string wanted = presetId != nullptr ? presetId : "";
  XMLItem preset = presets.GetChild(0);
  for (Int32 i = 0; i < presets.GetChildCount(); ++i) {
    const char* id = presets.GetChild(i).GetAttr("id");
    if (id != nullptr && wanted == id) {
      preset = presets.GetChild(i);
      break;
    }
  }
  const char* id = preset.GetAttr("id");
  options = GS::ToUtf16(id != nullptr ? id : "", CC_UTF8);
  static const char* const kSizes[] = {"cutwidth", "cutheight", "cutdepth", "grodepth", "growidth",
                                       "drilly1",  "drilldist", "drillsize", "drillspace"};
  for (int i = 0; i < 9; ++i) par[i + 1] = preset.GetAttrDoubleX(kSizes[i]);
  const double drills = std::trunc(preset.GetAttrDoubleX("drillcount"));
  if (drills > kMaxJointDrills) {
    // Whatever makes the drills would run that many times: refused, none made.
    Settings().LogF(nullptr, "Hidden balk joint %s: drill count %.0f is above %d, no drills are made",
                    id != nullptr ? id : "", drills, kMaxJointDrills);
    par[10] = 0;
  } else {
    par[10] = drills;
  }
  par[12] = preset.GetAttrDouble("drilldist2", 0);
  if (customY1 != 0) {
    par[6] = customY1;
    kl::CEval eval;
    eval.symbols["drilly1"] = customY1;
    par[2] = eval.EvalX(preset.GetAttrStrX("cutheight_customy1"));
  }
  par[11] = anchorSide == 0 ? 1 : anchorSide;
}
