// The machining geometry requests of sp_request: an end cut's traces and angles,
// an end tenon's base point and angles, and a free place for a text marking.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "Script/LuaHandler.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "LuaRequestFields.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Operations/MarkingPlace.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using luarequests::FieldNumber;
using luarequests::FieldText;
using luarequests::SetVector;

// Turns radians into degrees: 1.5707963 becomes 90.
constexpr double kDeg = 57.29577951308232;

// The request's table (argument 1) or its "missing tblParam" error.
void CheckParamTable(lua_State* L, int argc, const char* request) {
  if (argc < 1 || !lua_istable(L, 2)) RaiseLuaError(L, "sp_request/%s: missing tblParam", request);
}

// Whole number within lo..hi, checked before any conversion.
bool AsIndex(double value, int lo, int hi, int& out) {
  // With lo 1 and hi 4, 4.9 gives 4, while 0.9 and 5 are refused. When hi is below lo, as for an
  // empty list with lo 1 and hi 0, no value passes. Adding 1.0 makes the sum a double, so it
  // cannot overflow an int.
  if (!std::isfinite(value) || value < lo || value >= hi + 1.0) return false;
  out = static_cast<int>(value);
  return true;
}

double Dot(const FrameVec& a, const FrameVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order of the operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), swapped it
// gives (0, 0, -1).
FrameVec Cross(const FrameVec& a, const FrameVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Where the plane cuts the line from p to p + v, as a multiple of |v| from p; false
// for a line along the plane.
bool PositionOnEdge(const PlaneEq& plane, const FrameVec& p, const FrameVec& v, double& at) {
  // For the plane x = 2, p at the origin and v = (4, 0, 0), the distance is -2 and along is 4, so
  // at becomes 0.5, half way along v. The threshold keeps a line parallel to the plane from
  // dividing by almost zero.
  const double along = Dot(plane.Normal(), v);
  if (std::fabs(along) < 1e-12) return false;
  at = -plane.SignedDistance(p) / along;
  return true;
}

}  // namespace

// Describes one end cut of a plank: whether it forms the whole end, and its trace and angles on
// one long side. The cut's plane is found first, compared with the other planes at that end, then
// intersected with the wanted sides. The script gets one table.
int CFrameLuaHandler::McGetCutInfo(lua_State* L, int argc) {
  CheckParamTable(L, argc, "mc_getcutinfo");
  std::string guid;
  double mcIndex = 0;
  if (!FieldText(L, 2, "guid", guid)) RaiseLuaError(L, "sp_request/mc_getcutinfo: missing paramtable.%s", "guid");
  if (!FieldNumber(L, 2, "mcindex", mcIndex))
    RaiseLuaError(L, "sp_request/mc_getcutinfo: missing paramtable.%s", "mcindex");
  double lineSideValue = 0;
  int lineSide = 0;
  // 0 stands for all four sides and is also the value when the field is missing; 1 to 4 limits the
  // search to one side.
  if (FieldNumber(L, 2, "cutlineside", lineSideValue) && !AsIndex(lineSideValue, 0, 4, lineSide))
    RaiseLuaError(L, "sp_request/mc_getcutinfo: bad cutlineside");
  IFramePlankHandler* plank = FindPlank(guid.c_str());
  if (plank == nullptr) RaiseLuaError(L, "sp_request/mc_getcutinfo: cannot open plank");
  const CFramePlankBody body(plank);
  const CFramePlankFrame& frame = body.frame;
  CFrameMcList& list = plank->GetMcList();
  // The machining counted from 1 over those not newly added.
  int wanted = 0;
  CFrameMcBase* cut = nullptr;
  if (AsIndex(mcIndex, 1, static_cast<int>(list.Count()), wanted)) {
    int n = 0;
    // New entries do not use up a number: if the first of three entries is new, mcindex 1 finds
    // the second. Too large a number leaves cut null, which gives 0 below and so ends in the "not
    // a cut" error.
    for (std::size_t i = 0; i < list.Count() && cut == nullptr; ++i)
      if (list.At(i).stateCode != kMcStateNew && ++n == wanted) cut = &list.At(i);
  }
  PlaneEq plane;
  // The sign tells the end: -1 is the beginning and 1 the far end. Any other value means there is
  // no usable end plane, and plane must not be read.
  const int end = cut != nullptr ? cut->GetEndCutPlane(body, plane, false) : 0;
  if (end != -1 && end != 1) RaiseLuaError(L, "sp_request/mc_getcutinfo: given mc index is not a cut");

  // The four long edges, from the cut's end to the other.
  const FrameVec from = end < 0 ? frame.S : frame.E;
  const FrameVec along = (end < 0 ? frame.E : frame.S) - from;
  // The frame runs through the middle of the width and the bottom of the height. With W 0.1 and H
  // 0.2 the edges lie at Y -0.05 and 0.05, each at Z 0 and 0.2.
  const FrameVec shifts[4] = {frame.Y * (-frame.W / 2) + frame.Z * frame.H, frame.Y * (-frame.W / 2),
                              frame.Y * (frame.W / 2), frame.Y * (frame.W / 2) + frame.Z * frame.H};
  // The list starts with the plank's own end face, so a cut is also measured against the uncut
  // end. The loop adds the end planes of the other machinings that lie at the same end.
  std::vector<PlaneEq> others{body.faces[end < 0 ? 4 : 5].plane};
  for (std::size_t i = 0; i < list.Count(); ++i) {
    if (&list.At(i) == cut) continue;
    PlaneEq other;
    const int at = list.At(i).GetEndCutPlane(body, other, false);
    if (at != 0 && (at < 0) == (end < 0)) others.push_back(other);
  }
  const double length = std::sqrt(Dot(along, along));
  int fullCut = 1;
  for (const PlaneEq& other : others) {
    for (const FrameVec& shift : shifts) {
      double k = 0, l = 0;
      if (!PositionOnEdge(plane, from + shift, along, k) || !PositionOnEdge(other, from + shift, along, l)) continue;
      // The cut is full only if no other plane reaches deeper on any of the four edges by more
      // than 0.0001. With length 3, k 0.1 and l 0.12 the depths are 0.3 and 0.36, so fullcut
      // becomes 0. An edge parallel to one of the two planes is left out.
      if (l * length > k * length + 0.0001) fullCut = 0;
    }
  }

  struct Candidate {
    PlankFace side = PlankFace::Top;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, len = 0, p06 = 0, p07 = 0, p11 = 0;
  };
  // If no side is crossed, kept stays at its initial zeros and is still returned, with the top as
  // its side.
  Candidate kept;
  bool found = false;
  for (int n = 1; n <= 4; ++n) {
    if (lineSide != 0 && n != lineSide) continue;
    const CPlanePoly& face = body.faces[SideToIndex(n)];
    Sector3D line;
    if (!IntersectPlanes(plane, face.plane, &line)) continue;
    Candidate c;
    c.side = FaceOfSide(n);
    face.InPlaneCoords(line.c1, &c.x1, &c.y1);
    face.InPlaneCoords(line.c2, &c.x2, &c.y2);
    // The line of intersection is endless, so it is trimmed to the face's outline; a side whose
    // outline it misses gives no candidate.
    if (!klgeo::TrimSegment(face.outline, c.x1, c.y1, c.x2, c.y2, true, false)) continue;
    // Sorting the ends by x, and by y when x is level within 0.0001, gives the trace one direction
    // whatever way the intersection ran: (2, 0) to (1, 3) becomes (1, 3) to (2, 0).
    if (c.x1 > c.x2 || (std::fabs(c.x1 - c.x2) < 0.0001 && c.y1 > c.y2)) {
      std::swap(c.x1, c.x2);
      std::swap(c.y1, c.y2);
    }
    c.len = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    CFramePlankFrame view;
    view.ToSide(n, frame);
    double a1 = 0, a2 = 0;
    view.EndPlaneAngles(plane.Normal(), a1, a2);
    // Both angles stay in radians and come down to a quarter turn minus the measured angle: a1 of
    // 0 gives 1.5708, and a1 of 0.3 gives 1.2708.
    c.p06 = GS::Pi - (a1 + GS::Pi / 2);
    c.p07 = GS::Pi - (a2 + GS::Pi / 2);
    c.p11 = view.H;
    // The side with the smallest height in its own view wins, and the lower side number stays on a
    // tie. With heights 0.2, 0.1, 0.2, 0.1 and all sides crossed, side 2 is kept.
    if (!found || c.p11 < kept.p11) kept = c;
    found = true;
  }
  lua_createtable(L, 0, 12);
  LuaSetFieldNumber(L, "fullcut", fullCut, -3);
  LuaSetFieldNumber(L, "side1", SideOf(kept.side), -3);
  LuaSetFieldNumber(L, "x1", kept.x1, -3);
  LuaSetFieldNumber(L, "y1", kept.y1, -3);
  LuaSetFieldNumber(L, "x2", kept.x2, -3);
  LuaSetFieldNumber(L, "y2", kept.y2, -3);
  LuaSetFieldNumber(L, "btl_p06", kept.p06, -3);
  LuaSetFieldNumber(L, "btl_p07", kept.p07, -3);
  LuaSetFieldNumber(L, "btl_p08", 0, -3);
  LuaSetFieldNumber(L, "btl_p11", kept.p11, -3);
  LuaSetFieldNumber(L, "btl_p12", kept.len, -3);
  return 1;
}

namespace {

// Adds the line as a nested table to the table on top of the stack and leaves the stack as it was.
void SetLine(lua_State* L, const char* key, const CFrameMcGroLine& line) {
  lua_createtable(L, 0, 5);
  LuaSetFieldNumber(L, "x1", line.x1, -3);
  LuaSetFieldNumber(L, "y1", line.y1, -3);
  LuaSetFieldNumber(L, "x2", line.x2, -3);
  LuaSetFieldNumber(L, "y2", line.y2, -3);
  LuaSetFieldNumber(L, "len", line.len, -3);
  lua_setfield(L, -2, key);
}

void SetProjection(lua_State* L, const char* key, const CFrameMcGroProj& proj) {
  lua_createtable(L, 0, 4);
  // The three calls add to whatever table is on top, so they must run while this projection's
  // table is still there; the last call then moves it into its parent.
  SetLine(L, "lineref", proj.lineref);
  SetLine(L, "linebot", proj.linebot);
  SetLine(L, "lineother", proj.lineother);
  LuaSetFieldNumber(L, "side", proj.side, -3);
  lua_setfield(L, -2, key);
}

}  // namespace

// Builds a groove from the script's fields, measures it against the named plank and returns the
// findings in one table. The groove is a local and is not put into the plank's machining list.
int CFrameLuaHandler::McGetGroInfo(lua_State* L, int argc) {
  CheckParamTable(L, argc, "mc_getgroinfo");
  std::string guid;
  if (!FieldText(L, 2, "guid", guid)) RaiseLuaError(L, "sp_request/mc_getgroinfo: missing paramtable.%s", "guid");
  static const char* const kFields[] = {"x1",  "y1", "x2", "y2", "depth", "width", "groAngleRad", "groTiltAngleRad",
                                        "face"};
  double v[9] = {};
  for (int i = 0; i < 9; ++i)
    if (!FieldNumber(L, 2, kFields[i], v[i]))
      RaiseLuaError(L, "sp_request/mc_getgroinfo: missing paramtable.%s", kFields[i]);
  double vCut = 0;
  // Only the number 1 switches this on; a missing field, a Lua true or another number leaves it
  // off.
  const bool vCutToCurrent = FieldNumber(L, 2, "vCutToCurrent", vCut) && vCut == 1;
  IFramePlankHandler* plank = FindPlank(guid.c_str());
  if (plank == nullptr) RaiseLuaError(L, "sp_request/mc_getgroinfo: cannot open plank");
  int face = 0;
  if (!AsIndex(v[8], 1, 6, face)) RaiseLuaError(L, "sp_request/mc_getgroinfo: bad face");
  // The arguments follow the order of kFields, so names and constructor must be changed together.
  // The two angles go in as radians, while SParams gives them back in degrees, which is why they
  // are converted on the way out.
  const CFrameMcGroove groove(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], face);
  const CFramePlankBody body(plank);
  CFrameMcGroInfo info;
  info.vCutToCurrent = vCutToCurrent ? 1 : 0;
  groove.GetGroInfo(body, info);

  lua_createtable(L, 0, 11);
  LuaSetFieldBool(L, "isBird", info.isBird != 0, -3);
  LuaSetFieldBool(L, "isBirdBeg90", info.isBirdBeg90 != 0, -3);
  LuaSetFieldBool(L, "isBirdEnd90", info.isBirdEnd90 != 0, -3);
  LuaSetFieldNumber(L, "birdBegCutFace", info.birdBegCutFace, -3);
  LuaSetFieldNumber(L, "birdEndCutFace", info.birdEndCutFace, -3);
  // Element 8 is the face of the alternative groove, and faces count from 1, so 0 means there is
  // none. The script then finds no birdAltGro field at all.
  if (info.birdAltGro[8] != 0) {
    CFrameMcGroove alt;
    for (int i = 0; i < 12; ++i) alt.par[i] = info.birdAltGro[i];
    const CFrameMcGroove::SParams a = CFrameMcGroove::SParams::Of(alt);
    lua_createtable(L, 0, 9);
    LuaSetFieldNumber(L, "x1", a.x1, -3);
    LuaSetFieldNumber(L, "y1", a.y1, -3);
    LuaSetFieldNumber(L, "x2", a.x2, -3);
    LuaSetFieldNumber(L, "y2", a.y2, -3);
    LuaSetFieldNumber(L, "width", a.width, -3);
    LuaSetFieldNumber(L, "depth", a.depth, -3);
    // Degrees back to radians, to match the unit the request takes: 45 becomes 0.785398.
    LuaSetFieldNumber(L, "groAngleRad", a.crossAngle * 0.017453292519943295, -3);
    LuaSetFieldNumber(L, "groTiltAngleRad", a.lenAngle * 0.017453292519943295, -3);
    LuaSetFieldNumber(L, "face", McInt(alt.par[8]), -3);
    lua_setfield(L, -2, "birdAltGro");
  }
  LuaSetFieldNumber(L, "vBeg", info.vBeg, -3);
  LuaSetFieldNumber(L, "vEnd", info.vEnd, -3);
  LuaSetFieldNumber(L, "vHun", info.vHun, -3);
  LuaSetFieldNumber(L, "vAngleR", info.vAngleR, -3);
  LuaSetFieldNumber(L, "vBevelR", info.vBevelR, -3);
  LuaSetFieldNumber(L, "vAngleL", info.vAngleL, -3);
  LuaSetFieldNumber(L, "vBevelL", info.vBevelL, -3);
  LuaSetFieldNumber(L, "vFaceX", info.vFaceX, -3);
  LuaSetFieldNumber(L, "vFaceY", info.vFaceY, -3);
  LuaSetFieldNumber(L, "begIn", info.begIn, -3);
  LuaSetFieldNumber(L, "refIn", info.refIn, -3);
  LuaSetFieldNumber(L, "leftIn", info.leftIn, -3);
  LuaSetFieldNumber(L, "endIn", info.endIn, -3);
  const CFrameMcGroove::SParams g = CFrameMcGroove::SParams::Of(groove);
  FrameVec along, left, down;
  FrameVec world[3] = {};
  // This call fills world with the axes as they lie with the plank's body, and they go out as
  // vecLen, vecLeft and vecDown. GetAxes further down takes no body; its axes go out under the
  // Surf names.
  const double lenBot = g.GetBodyAxes(body, along, left, down, world);
  LuaSetFieldNumber(L, "lenBot", lenBot, -3);
  SetVector(L, "vecLen", world[0]);
  SetVector(L, "vecLeft", world[1]);
  SetVector(L, "vecDown", world[2]);
  FrameVec surf[3] = {};
  g.GetAxes(surf[0], surf[1], surf[2]);
  SetVector(L, "vecLenSurf", surf[0]);
  SetVector(L, "vecLeftSurf", surf[1]);
  SetVector(L, "vecDownSurf", surf[2]);
  SetProjection(L, "projside1", info.projside1);
  SetProjection(L, "projside2", info.projside2);
  return 1;
}

// Builds an end tenon from the table, finds its shoulder plane and frame on the plank, and
// expresses them as seen from one long side. The result is a base point, a back cut and three
// angles in degrees.
int CFrameLuaHandler::McGetTenonInfo(lua_State* L, int argc) {
  CheckParamTable(L, argc, "mc_gettenoninfo");
  std::string guid;
  if (!FieldText(L, 2, "guid", guid)) RaiseLuaError(L, "sp_request/mc_gettenoninfo: missing paramtable.%s", "guid");
  static const char* const kFields[] = {"isBeg", "angleTopDeg", "angleSideDeg", "x",          "y",          "z", "side",
                                        "type",  "rotAngleDeg", "tenonLen",     "tenonWidth", "tenonHeight"};
  double v[12] = {};
  for (int i = 0; i < 12; ++i)
    if (!FieldNumber(L, 2, kFields[i], v[i]))
      RaiseLuaError(L, "sp_request/mc_gettenoninfo: missing paramtable.%s", kFields[i]);
  const bool begin = v[0] != 0;
  std::unique_ptr<CFrameMcBase> made = CFrameMcBase::CreateByType(begin ? 112 : 212);
  // Each value goes to the par with its own position in kFields, so the order of the names is the
  // parameter layout. Entry 0, isBeg, is not copied; it only picks the type for the beginning or
  // the far end.
  for (int i = 1; i < 12; ++i) made->par[i] = v[i];
  auto* tenon = dynamic_cast<CFrameMcEndingTenonMort*>(made.get());
  IFramePlankHandler* plank = FindPlank(guid.c_str());
  if (plank == nullptr) RaiseLuaError(L, "sp_request/mc_gettenoninfo: cannot open plank");
  if (tenon == nullptr) throw std::logic_error("mc_gettenoninfo: no tenon kind");
  const CFramePlankBody body(plank);
  const CFramePlankFrame& frame = body.frame;
  PlaneEq shoulder;
  tenon->GetEndCutPlane(body, shoulder, true);
  FrameVec r, widthAxis, heightAxis;
  tenon->GetTenonFrame(body, shoulder, r, widthAxis, heightAxis);
  // The tenon seen from its anchor side 1..4, else from the bottom.
  int anchor = 0;
  const PlankFace side = AsIndex(v[6], 1, 4, anchor) ? FaceOfSide(anchor) : PlankFace::Bottom;
  CFramePlankFrame view;
  view.ToSide(SideOf(side), frame);
  CPlanePoly sidePlane;
  PlaneEq sideEq;
  sideEq.a = view.Z.x;
  sideEq.b = view.Z.y;
  sideEq.c = view.Z.z;
  // This puts the side's plane through view.S with view.Z as its normal. With Z (0, 0, 1) and S at
  // height 5, d is -5, and a point at height 7 has the distance 2.
  sideEq.d = -Dot(view.Z, view.S);
  sidePlane.SetRect(sideEq, view.X, view.Y, view.S, 1, 1);
  double xBot = v[3], yBot = v[4];
  Sector3D line{view.S + view.Y * v[4], view.E + view.Y * v[4]};
  FrameVec q{0, 0, 0};
  // The line runs along the side at the tenon's y. Where it meets the shoulder gives the base
  // point; if it does not, xBot and yBot keep the values the script passed.
  if (IntersectSectorPlane(&q, line, shoulder)) {
    sidePlane.WorldToPlane(q, &xBot, &yBot);
    // For the far end x is counted from that end: with a length of 3, 2.9 becomes 0.1.
    if (!begin) xBot = view.L - xBot;
  }
  const FrameVec rq = q - r;
  double backCut = std::sqrt(Dot(rq, rq));
  // The distance alone has no direction, so the sign is taken from the side of the plane on which
  // the tenon's base point r lies.
  if (sideEq.SignedDistance(r) < 0) backCut = -backCut;
  // The trace of the side's cross plane on the shoulder, in the tenon's axes, turned
  // to run with the side's height.
  const FrameVec trace = Cross(shoulder.Normal(), view.Y);
  double ux = Dot(trace, widthAxis), uy = Dot(trace, heightAxis);
  double un = std::hypot(ux, uy);
  // A trace too short to have a direction becomes zero, which avoids a division by almost nothing
  // and leads to a rotation of 0.
  if (un < 0.00001) {
    ux = uy = 0;
  } else {
    ux /= un;
    uy /= un;
  }
  double zx = Dot(view.Z, widthAxis), zy = Dot(view.Z, heightAxis);
  const double zn = std::hypot(zx, zy);
  if (zn < 0.00001) {
    zx = zy = 0;
  }
  // An intersection line has no direction of its own. Flipping it to agree with the side's height
  // keeps the rotation from jumping by 180 degrees. Only the sign of the product counts, so zx and
  // zy need no scaling.
  if (ux * zx + uy * zy < 0) {
    ux = -ux;
    uy = -uy;
  }
  // Measured from the height axis: a trace of (0, 1) gives 0, (1, 0) gives 90 and (-1, 0) gives
  // -90.
  const double rotDeg = -std::atan2(-ux, uy) * kDeg;
  CFramePlankFrame next;
  next.ToSide(SideOf(NextLongFace(side)), frame);
  double a1 = 0, a2 = 0;
  next.EndPlaneAngles(shoulder.Normal(), a1, a2);
  double b1 = a1 + GS::Pi / 2, b2 = a2 + GS::Pi / 2;
  // The far end is seen in mirror image, so both angles are replaced by their supplements. With a1
  // 0.1, b1 is 1.6708 at the beginning and 1.4708 at the far end.
  if (!begin) {
    b1 = GS::Pi - b1;
    b2 = GS::Pi - b2;
  }
  lua_createtable(L, 0, 6);
  LuaSetFieldNumber(L, "xBot", xBot, -3);
  LuaSetFieldNumber(L, "yBot", yBot, -3);
  LuaSetFieldNumber(L, "hunBackCut", backCut, -3);
  LuaSetFieldNumber(L, "hunRotDeg", rotDeg, -3);
  LuaSetFieldNumber(L, "hunBevelDeg", b1 * kDeg, -3);
  // The angle goes out as a supplement while the bevel does not. With a2 0.1 the script reads
  // about 84.27 at the beginning and 95.73 at the far end.
  LuaSetFieldNumber(L, "hunAngleDeg", (GS::Pi - b2) * kDeg, -3);
  return 1;
}

// Returns one number, the place found for a text of the given length on a side of the current
// plank.
int CFrameLuaHandler::McFindTextPos(lua_State* L, int) {
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/mc_findtextpos: ac_objectopen not called/not plank");
  // luaL_checknumber raises its own error for a missing or non-numeric argument, but it lets NaN
  // and infinity through, hence the checks below.
  const double sideValue = luaL_checknumber(L, 2);
  const double wanted = luaL_checknumber(L, 3);
  const double length = luaL_checknumber(L, 4);
  int number = 0;
  if (!AsIndex(sideValue, 1, 6, number)) RaiseLuaError(L, "sp_request/mc_findtextpos: bad side");
  if (!std::isfinite(wanted) || !std::isfinite(length))
    RaiseLuaError(L, "sp_request/mc_findtextpos: bad position or length");
  lua_pushnumber(L, FindFreeMarkingPos(plank, FaceOfSide(number), wanted, length));
  return 1;
}

namespace {

// The groove's reorientation: the line moves to the old end and runs along the
// width, the old bottom length becomes the width; false, unchanged, for a groove
// whose walls cannot reach the face.
bool RotateGroove(CFrameMcGroove::SParams& g) {
  FrameVec along, left, down;
  const double bottom = g.GetAxes(along, left, down);
  if (bottom == 0) return false;
  // The plane z = 0 is the face in the groove's own coordinates; the walls are followed up to it.
  PlaneEq face;
  face.c = 1;
  // p is the bottom corner under the line at the old end: from the start, down by the depth and
  // along by the bottom length. p2 lies across the width from it. For a line (0, 0) to (2, 0),
  // depth 0.1, width 0.5, upright walls and left along +y, p is (2, 0, -0.1) and q2 is (2, 0.5,
  // 0).
  const FrameVec p = FrameVec{g.x1, g.y1, 0} + down * g.depth + along * bottom;
  FrameVec q1, q2;
  if (!IntersectSectorPlane(&q1, Sector3D{p, p - down}, face)) return false;
  const FrameVec p2 = p + left * g.width;
  if (!IntersectSectorPlane(&q2, Sector3D{p2, p2 - down}, face)) return false;
  // The tilt of the old line against the face, 0 when it runs level. The clamp matters because
  // rounding can push along.z just past 1, and acos would then give NaN.
  const double alpha = std::acos(std::max(-1.0, std::min(1.0, along.z))) - GS::Pi / 2;
  FrameVec u{q2.x - g.x2, q2.y - g.y2, 0};
  const double un = std::sqrt(Dot(u, u));
  u = un < 0.00001 ? FrameVec{0, 0, 0} : u * (1 / un);
  // (0, 0, 1) turned by alpha about u (Rodrigues).
  const FrameVec z{0, 0, 1};
  const FrameVec r = z * std::cos(alpha) + Cross(u, z) * std::sin(alpha) + u * (Dot(u, z) * (1 - std::cos(alpha)));
  // Compares the old left direction with the tilted upright: at a right angle the result is 0
  // degrees.
  const double beta = std::acos(std::max(-1.0, std::min(1.0, Dot(left, r)))) * kDeg - 90;
  const double depth = Dot(q1 - p, down * -1.0);
  // The old end must be copied into the start before q2 overwrites it. In the example above the
  // new line runs from (2, 0) to (2, 0.5), with width 2 and depth 0.1.
  g.x1 = g.x2;
  g.y1 = g.y2;
  g.x2 = q2.x;
  g.y2 = q2.y;
  g.depth = depth;
  g.width = bottom;
  g.crossAngle = alpha * kDeg;
  g.lenAngle = beta;
  return true;
}

// The groove described from its other wall: the line moves across the width to
// the left wall and runs the other way, so the groove still lies to its left and
// the walls keep their lean. Done twice it gives the groove back. A line too short
// to have a direction is left as it is.
void SwapGrooveReference(CFrameMcGroove::SParams& g) {
  double line[4];
  if (!g.GetOffsetLine(g.width, line)) return;
  g.x1 = line[0];
  g.y1 = line[1];
  g.x2 = line[2];
  g.y2 = line[3];
  // Once moved to the left wall, the line has the groove on its right; turning it round puts the
  // groove on its left again. A line (0, 0) to (2, 0) with width 0.5 and left along +y becomes (2,
  // 0.5) to (0, 0.5).
  g.SwapEnds();
  g.crossAngle = -g.crossAngle;
  g.NormalizeAngles();
}

}  // namespace

// Shared by both requests: mode 0 describes the groove from its other wall, any other mode turns
// it across its width. The new values are written into the script's own table, and there is no
// return value. The plank's machinings are not changed, so the script has to apply the result
// itself.
int CFrameLuaHandler::McSwapGroRef(lua_State* L, int argc, int mode) {
  if (argc < 1 || !lua_istable(L, 2)) RaiseLuaError(L, "sp_request/mc_swapgroref: missing paramtable.%s", "(table)");
  std::string guid;
  if (!FieldText(L, 2, "guid", guid)) RaiseLuaError(L, "sp_request/mc_swapgroref: missing paramtable.%s", "guid");
  static const char* const kFields[] = {"x1",  "y1", "x2", "y2", "depth", "width", "groAngleRad", "groTiltAngleRad",
                                        "face"};
  double v[9] = {};
  for (int i = 0; i < 9; ++i)
    if (!FieldNumber(L, 2, kFields[i], v[i]))
      RaiseLuaError(L, "sp_request/mc_swapgroref: missing paramtable.%s", kFields[i]);
  int face = 0;
  if (!AsIndex(v[8], 1, 6, face)) RaiseLuaError(L, "sp_request/mc_swapgroref: bad face");
  const CFrameMcGroove groove(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], face);
  CFrameMcGroove::SParams g = CFrameMcGroove::SParams::Of(groove);
  if (mode == 0) {
    SwapGrooveReference(g);
  } else if (!RotateGroove(g)) {
    RaiseLuaError(L, "sp_request/mc_swapgroref: Bad groove, please edit it manually");
  }
  // The face is not written back, because both operations stay on the same one. Angles leave in
  // radians, as they came in.
  const struct {
    const char* key;
    double value;
  } out[] = {{"x1", g.x1},
             {"y1", g.y1},
             {"x2", g.x2},
             {"y2", g.y2},
             {"width", g.width},
             {"depth", g.depth},
             {"groAngleRad", g.crossAngle * 0.017453292519943295},
             {"groTiltAngleRad", g.lenAngle * 0.017453292519943295}};
  // The table is addressed by its absolute index 2, the argument itself, so the caller's table
  // changes in place.
  for (const auto& f : out) LuaSetFieldNumber(L, f.key, f.value, 2);
  return 0;
}

// Both requests run through the same code, so error messages from either carry the name
// mc_swapgroref.
int CFrameLuaHandler::McSwapGroRefRequest(lua_State* L, int argc) { return McSwapGroRef(L, argc, 0); }
int CFrameLuaHandler::McRotGro(lua_State* L, int argc) { return McSwapGroRef(L, argc, 1); }
