// A plank of the current layer as the element scripts see it: its element-data
// table ("#sp_elemdata"), its placement from editplank's "elemdata" table, and the
// layer's plank records kept up with what the plank requests change.
#include <cmath>
#include <cstring>
#include <string>

#include "ElemLuaInternal.hpp"
#include "KlLua/PolyPush.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

// The plank's axis lies in the layer plane when it is off by less than 1 degree:
// |axis . normal| below sin 1 degree.
constexpr double kAxisInPlaneSin = 0.01745240643728351;
constexpr double kDegPerRad = 57.29577951308232;
// Begin and end points closer than this give no axis to turn about.
constexpr double kMinAxisLength = 0.00001;
// The outline "poly" of the element data leaves out vertices closer than this.
constexpr double kPolyPushDistance = 0.01;

// A number field of the table at index; false when absent. A field that is there
// but no finite number raises the request's error.
bool ElemDataNumber(lua_State* L, int index, const char* name, double& out) {
  lua_getfield(L, index, name);
  const int type = lua_type(L, -1);
  const double value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  if (type == LUA_TNIL) return false;
  if (type != LUA_TNUMBER || !std::isfinite(value))
    RaiseLuaError(L, "sp_request/EditPlank: elemdata.%s is no finite number", name);
  out = value;
  return true;
}

// v turned about the unit axis by angle (radians).
FrameVec Rotate(const FrameVec& v, const FrameVec& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const FrameVec cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x};
  const double dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
  return v * c + cross * s + axis * (dot * (1 - c));
}

}  // namespace

void CFrameElemLua::PushPlankElemData(lua_State* L, CFrameElemPlanks::CPlank& record) {
  const CFrameElemGeo& geo = layer_->GetElemCoordGeo();
  if (!record.hasOutline) record.UpdateFromBody(geo);
  const CFramePlankBody body(record.handler);
  const CFramePlankFrame& frame = body.frame;
  lua_createtable(L, 0, 18);
  LuaSetFieldNumber(L, "x1", record.x1, -3);
  LuaSetFieldNumber(L, "y1", record.y1, -3);
  LuaSetFieldNumber(L, "x2", record.x2, -3);
  LuaSetFieldNumber(L, "y2", record.y2, -3);
  LuaSetFieldNumber(L, "z1", geo.plane.SignedDistance(frame.S), -3);
  LuaSetFieldNumber(L, "z2", geo.plane.SignedDistance(frame.E), -3);
  CklgeoPoly outline;
  double depthMin = 0, depthMax = 0;
  if (body.GetFaceOutline(geo.frame, outline, true, nullptr, nullptr, &depthMin, &depthMax)) {
    KlgeoBox box;
    outline.GetVertexBounds(box);
    LuaSetFieldNumber(L, "bx1", box.xMin, -3);
    LuaSetFieldNumber(L, "bx2", box.xMax, -3);
    LuaSetFieldNumber(L, "by1", box.yMin, -3);
    LuaSetFieldNumber(L, "by2", box.yMax, -3);
    LuaSetFieldNumber(L, "bz1", depthMin, -3);
    LuaSetFieldNumber(L, "bz2", depthMax, -3);
    LuaPushPoly(*this, outline, "poly", kPolyPushDistance, nullptr, nullptr);
  }
  const FrameVec& normal = geo.normal;
  if (std::fabs(normal.x * frame.X.x + normal.y * frame.X.y + normal.z * frame.X.z) < kAxisInPlaneSin)
    LuaSetFieldNumber(L, "rotangle", SignedAngle3D(normal, frame.Z, frame.X) * kDegPerRad, -3);
  LuaSetFieldNumber(L, "index", ScriptPlankIndex(record.handler), -3);
  LuaSetFieldString(L, "ptr", MakePlankRef(*record.handler).c_str(), -3);
  if (record.owner != nullptr) {
    const CFrameElemSettings& settings = record.owner->Data().settings;
    const std::string type(settings.layerType, strnlen(settings.layerType, sizeof settings.layerType));
    std::string work;
    LuaSetFieldString(L, "typetag", ToScriptStr(type.c_str(), work), -3);
  }
}

void CFrameElemLua::SetPlankElemData(IFramePlankHandler& plank) {
  lua_State* L = State();
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&plank);
  if (layer_ == nullptr || timber == nullptr || !lua_istable(L, -1)) return;
  const int table = lua_gettop(L);
  const CFrameElemGeo& geo = layer_->GetElemCoordGeo();
  const CFramePlankBody body(&plank);
  FrameVec begin = body.frame.S, end = body.frame.E, up = body.frame.Z;
  // A point changes only with all three of its coordinates.
  double x = 0, y = 0, z = 0;
  const bool hasX1 = ElemDataNumber(L, table, "x1", x), hasY1 = ElemDataNumber(L, table, "y1", y);
  const bool hasZ1 = ElemDataNumber(L, table, "z1", z);
  if (hasX1 && hasY1 && hasZ1) begin = geo.origin + geo.xAxis * x + geo.yAxis * y + geo.normal * z;
  const bool hasX2 = ElemDataNumber(L, table, "x2", x), hasY2 = ElemDataNumber(L, table, "y2", y);
  const bool hasZ2 = ElemDataNumber(L, table, "z2", z);
  if (hasX2 && hasY2 && hasZ2) end = geo.origin + geo.xAxis * x + geo.yAxis * y + geo.normal * z;
  double degrees = 0;
  if (ElemDataNumber(L, table, "rotangle", degrees)) {
    const FrameVec d = end - begin;
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const FrameVec axis = length < kMinAxisLength ? FrameVec{0, 0, 0} : d * (1 / length);
    up = Rotate(geo.normal, axis, degrees / kDegPerRad);
  }
  timber->SetBegEnd(begin, end, up, false);
  if (CFrameElemPlanks::CPlank* record = FindRecord(&plank)) record->UpdateFromBody(geo);
}

void CFrameElemLua::OnPlankChanged(IFramePlankHandler& plank) {
  if (layer_ == nullptr || layer_->Planks() == nullptr) return;
  if (CFrameElemPlanks::CPlank* record = FindRecord(&plank)) record->UpdateFromBody(layer_->GetElemCoordGeo());
}

void CFrameElemLua::OnPlankAdded(IFramePlankHandler& plank) {
  if (layer_ == nullptr || layer_->Planks() == nullptr) return;
  if (CFrameElemPlanks::CPlank* record = layer_->Planks()->AddPlank(*layer_, plank))
    record->UpdateFromBody(layer_->GetElemCoordGeo());
}

int CFrameElemLua::DoLintels(lua_State* L, int argc) { return ElemReqElemLintels(*this, L, argc); }
