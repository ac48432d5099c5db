// The requests of the parent host that open and close a whole element:
// "elem_openparent" (the element table) and "elem_closeparent".
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "ElemLuaInternal.hpp"
#include "GSRoot/Guid.hpp"

namespace {

// Gives scripts a whole element as one Lua table, with a row of sizes and offsets for each layer,
// and manages the element a script opens itself. A parent host works either on an element given to
// it or on its own one, opened by GUID; the given one always has priority and is neither saved nor
// closed here. Before the own element is closed, the host must let go of a current layer that
// belongs to it. Layer positions are measured against the first layer's plane, outline offsets
// against the master layer's box.
double LayerThickness(CFrameElem& layer) {
  // Stays 0 if GetNum writes nothing.
  double thickness = 0;
  layer.Params().GetNum("iThickness", thickness);
  return thickness;
}

double Dot(const Vec3D& a, const Vec3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The box of the layer's outline in the plane coordinates of `to`.
KlgeoBox BoxIn(const CFrameElemGeo& geo, const CFrameElemGeo& to) {
  // Starts inside out, so the first point sets all four sides.
  KlgeoBox box{1e100, 1e100, -1e100, -1e100};
  bool any = false;
  for (const CklgeoPoly& poly : geo.outline) {
    std::vector<Seg2D> segs;
    poly.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
    for (const Seg2D& s : segs) {
      // Goes through model space: the point relative to the origin of `to`, projected on its axes.
      // With that origin at (100, 0, 0) and xAxis (1, 0, 0), a model point at x = 150 gets x = 50.
      const Vec3D d = geo.ToModel(s.x1, s.y1) - to.origin;
      const double x = Dot(d, to.xAxis), y = Dot(d, to.yAxis);
      box.xMin = std::min(box.xMin, x), box.xMax = std::max(box.xMax, x);
      box.yMin = std::min(box.yMin, y), box.yMax = std::max(box.yMax, y);
      any = true;
    }
  }
  // Without any segment the inverted start values must not get out, as they would give huge
  // negative sizes.
  return any ? box : KlgeoBox{0, 0, 0, 0};
}

// The distance between the outermost layer faces, measured against the plane of the
// first layer: each layer's origin and its origin moved by its thickness along its
// normal.
double ElementThickness(CFrameElemParent& element) {
  if (element.layers.empty()) return 0;
  const CFrameElemGeo& first = element.layers.front()->GetElemCoordGeo();
  double low = 1e100, high = -1e100;
  for (auto& layer : element.layers) {
    const CFrameElemGeo& geo = layer->GetElemCoordGeo();
    // Both faces count, and layers may lie on either side of the first plane. Two layers with face
    // distances 0 and 15, then 15 and 27, give 27 - 0 = 27.
    for (const Vec3D& p : {geo.origin, geo.origin + geo.normal * LayerThickness(*layer)}) {
      const double d = first.plane.SignedDistance(p);
      low = std::min(low, d), high = std::max(high, d);
    }
  }
  return high - low;
}

// Leaves the finished table on top of the Lua stack, where the callers return it as their one
// result.
void PushElementTable(CFrameElemLua& host, lua_State* L, CFrameElemParent& element) {
  CFrameElem& master = element.GetMasterElemX();
  std::string work;
  lua_createtable(L, 0, 5);
  LuaSetFieldString(L, "id", host.ToScriptStr(element.GetElemTypeId().c_str(), work), -3);
  LuaSetFieldString(L, "guid", MakeLayerRef(master).c_str(), -3);
  LuaSetFieldString(L, "ptr", MakeLayerRef(master).c_str(), -3);
  LuaSetFieldNumber(L, "thickness", ElementThickness(element), -3);
  const CFrameElemGeo& masterGeo = master.GetElemCoordGeo();
  const KlgeoBox masterBox = masterGeo.Bounds();
  const CFrameElemGeo& firstGeo = element.layers.front()->GetElemCoordGeo();
  lua_createtable(L, int(element.layers.size()), 0);
  int n = 0;
  for (auto& layer : element.layers) {
    const CFrameElemGeo& geo = layer->GetElemCoordGeo();
    const KlgeoBox own = geo.Bounds();
    // The offsets need the layer's outline in master coordinates, while xsize and ysize come from
    // `own`, the box in the layer's own coordinates.
    const KlgeoBox inMaster = BoxIn(geo, masterGeo);
    const CFrameElemSettings& settings = layer->Data().settings;
    // layerType is a fixed-size array; strnlen stops at its end if the text fills it without a
    // terminator.
    const std::string type(settings.layerType, strnlen(settings.layerType, sizeof settings.layerType));
    lua_createtable(L, 0, 12);
    LuaSetFieldString(L, "id", host.ToScriptStr(layer->GetElemTypeId().c_str(), work), -3);
    LuaSetFieldString(L, "type", host.ToScriptStr(type.c_str(), work), -3);
    LuaSetFieldString(L, "guid", MakeLayerRef(*layer).c_str(), -3);
    LuaSetFieldString(L, "ptr", MakeLayerRef(*layer).c_str(), -3);
    LuaSetFieldNumber(L, "zoff", firstGeo.plane.SignedDistance(geo.origin), -3);
    LuaSetFieldNumber(L, "xsize", own.xMax - own.xMin, -3);
    LuaSetFieldNumber(L, "ysize", own.yMax - own.yMin, -3);
    LuaSetFieldNumber(L, "thickness", LayerThickness(*layer), -3);
    // All four offsets are positive where the layer reaches beyond the master. Master 0 to 500 and
    // layer -20 to 480 give x1off = 0 - (-20) = 20 and x2off = 480 - 500 = -20.
    LuaSetFieldNumber(L, "x1off", masterBox.xMin - inMaster.xMin, -3);
    LuaSetFieldNumber(L, "x2off", inMaster.xMax - masterBox.xMax, -3);
    LuaSetFieldNumber(L, "y1off", masterBox.yMin - inMaster.yMin, -3);
    LuaSetFieldNumber(L, "y2off", inMaster.yMax - masterBox.yMax, -3);
    // Stores the row and pops it; rows are numbered from 1 in the order of element.layers.
    lua_rawseti(L, -2, ++n);
  }
  lua_setfield(L, -2, "tblelems");
}

// Whether the host's current layer is one of the element's layers.
bool HoldsLayer(CFrameElemParent& element, const CFrameElem* layer) {
  for (auto& own : element.layers)
    if (own.get() == layer) return true;
  return false;
}

}  // namespace

int ElemReqOpenParent(CFrameElemLua& host, lua_State* L, int argc) {
  // The result is dereferenced at once, so this request may only run on a parent host.
  CFrameElemParentLua& parentHost = *host.AsParentHost();
  // With a given element the GUID argument is not even read.
  if (CFrameElemParent* given = parentHost.GivenParent()) {
    PushElementTable(host, L, *given);
    return 1;
  }
  if (argc < 1 || lua_isnil(L, 2)) RaiseLuaError(L, "OpenParent: missing guid");
  // Only a real string is accepted; lua_tostring alone would also convert a number.
  const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  GS::Guid parsed;
  if (text == nullptr || !parsed.FromString(text) || parsed.IsNull()) RaiseLuaError(L, "OpenParent: bad guid");
  CFrameElemParent& own = parentHost.OwnParent();
  // The layers of an element opened before go: the current layer must not be one.
  if (HoldsLayer(own, host.Layer())) host.SetElem(nullptr);
  own.Close();
  bool opened = false;
  try {
    // An exception derived from std::exception counts the same as a false return, so both end in
    // the one script error below.
    opened = own.Open(host.ContextX(), API_Guid(parsed), true, nullptr, kElemOpenPlanks | kElemOpenSkipFlagged);
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) {
    // Clears whatever the failed Open left behind, so the host does not keep a half-opened
    // element.
    own.Close();
    RaiseLuaError(L, "OpenParent: opening parent failed");
  }
  PushElementTable(host, L, own);
  return 1;
}

int ElemReqCloseParent(CFrameElemLua& host, lua_State* L, int argc) {
  CFrameElemParentLua& parentHost = *host.AsParentHost();
  // Only the number 1 asks for saving; true, the string "1" or a missing argument closes without
  // it.
  const bool save = argc >= 1 && lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) == 1;
  CFrameElemParent& own = parentHost.OwnParent();
  // A failed save throws and fails the script, and with it the command's step.
  if (save && parentHost.GivenParent() == nullptr) own.Save();
  // Has to come before Close, while the layers still exist to be compared and the host may still
  // point to one of them.
  if (HoldsLayer(own, host.Layer())) host.SetElem(nullptr);
  own.Close();
  return 0;
}
