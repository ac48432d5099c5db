// The outline polygon request of sp_request (getpoly): the pieces of a plank side
// left by grooves and end cuts, one at a time or as a list, in the side's own
// coordinates or projected into a camera plane. Element layers and board panels
// are not part of this build.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "GSRoot/Guid.hpp"
#include "KlLua/ParamValues.hpp"
#include "KlLua/PolyPush.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/PlankBody.hpp"

namespace {

// Answers a script's request for the outlines of plank sides with a Lua table of polygons, bounds
// and total area. GetPoly reads the options over the defaults, then picks the planks: those listed
// in tblguids, the one whose GUID is at stack index 3, or the current one. The chosen side of each
// plank gives the source polygons, which a camera plane may project and, for listed planks, unite
// where they overlap. Holes and expansion come after that, so they work on united pieces.
struct PolyOptions {
  double polynum = 1;
  double side = 2;
  double tooldia = 0.01;
  double holes = -1;
  double expand = 0;
  double fromboard = 0;
  double givelist = 0;
};

// A missing key or a numeric string leaves the default standing, since the Lua type itself is
// tested.
void ReadOption(lua_State* L, const char* key, double& value) {
  lua_getfield(L, 2, key);
  if (lua_type(L, -1) == LUA_TNUMBER) value = lua_tonumber(L, -1);
  lua_pop(L, 1);
}

// The outer contour alone and each hole as a polygon of its own, finished.
void SplitContours(const CklgeoPoly& poly, std::vector<CklgeoPoly>& out) {
  CklgeoPoly outer = poly;
  if (klgeo::RemoveHoles(outer)) outer.Finish();
  out.push_back(outer);
  CklgeoPolyResultList holes;
  if (klgeo::HolesToPolys(poly, holes))
    for (std::size_t i = 0; i < holes.size(); ++i) out.push_back(holes[i]);
}

// The polygon grown by the distance on its outer contour; false when that does not
// give exactly one polygon.
bool Expand(const CklgeoPoly& poly, double distance, CklgeoPoly& out) {
  CklgeoPolyResultList list;
  // On failure out is left untouched, so the callers go on with the polygon they had.
  if (!klgeo::ResizeContour(poly, 1, distance, list) || list.size() != 1) return false;
  out = list[0];
  return true;
}

void Widen(KlgeoBox& total, bool& any, const CklgeoPoly& poly) {
  // An empty polygon must not set any: the first real one replaces total outright, whatever it
  // held before. Boxes 2..3 and 5..6 in x give 2..6.
  if (poly.vertices.empty()) return;
  KlgeoBox box;
  poly.GetVertexBounds(box);
  if (!any) {
    total = box;
  } else {
    total.xMin = std::min(total.xMin, box.xMin);
    total.yMin = std::min(total.yMin, box.yMin);
    total.xMax = std::max(total.xMax, box.xMax);
    total.yMax = std::max(total.yMax, box.yMax);
  }
  any = true;
}

}  // namespace

// Judging by the checks here, argc leaves out index 1: the options table is at 2 and a GUID text
// at 3, read from argc 2 on. The code after each RaiseLuaError relies on it not returning, as it
// goes on to use what was just refused.
int CFrameLuaHandler::GetPoly(lua_State* L, int argc) {
  PolyOptions o;
  const bool hasOptions = argc >= 1 && lua_istable(L, 2);
  std::vector<std::string> listed;
  std::unique_ptr<CPlanePoly> camera;
  if (hasOptions) {
    ReadOption(L, "polynum", o.polynum);
    ReadOption(L, "side", o.side);
    ReadOption(L, "tooldia", o.tooldia);
    ReadOption(L, "holes", o.holes);
    ReadOption(L, "expand", o.expand);
    ReadOption(L, "fromboard", o.fromboard);
    ReadOption(L, "givelist", o.givelist);
    lua_getfield(L, 2, "tblguids");
    if (lua_istable(L, -1)) {
      // The sequence 1..n, in order.
      for (int i = 1;; ++i) {
        // The list ends at the first nil, so entries behind a gap are not read. The text is copied
        // before the pop, while the stack still holds it.
        lua_rawgeti(L, -1, i);
        const char* text = lua_tostring(L, -1);
        const bool present = !lua_isnil(L, -1);
        if (text != nullptr) listed.emplace_back(text);
        lua_pop(L, 1);
        if (!present) break;
      }
    }
    lua_pop(L, 1);
    lua_getfield(L, 2, "vecz");
    const bool hasCamera = lua_istable(L, -1);
    lua_pop(L, 1);
    if (hasCamera) {
      double begc[3], vecx[3], vecy[3], vecz[3];
      GetVector3DX(*this, 2, "begc", begc);
      GetVector3DX(*this, 2, "vecx", vecx);
      GetVector3DX(*this, 2, "vecy", vecy);
      GetVector3DX(*this, 2, "vecz", vecz);
      const double n = std::sqrt(vecz[0] * vecz[0] + vecz[1] * vecz[1] + vecz[2] * vecz[2]);
      // The negated comparison refuses a NaN length as well as a zero one, before the division by
      // it.
      if (!(n > 1e-9)) RaiseLuaError(L, "sp_request/getpoly: bad camera plane");
      PlaneEq eq;
      eq.a = vecz[0] / n;
      eq.b = vecz[1] / n;
      eq.c = vecz[2] / n;
      // Makes a*x + b*y + c*z + d zero at begc. With vecz (0, 0, 2) and begc (1, 1, 3), n is 2,
      // the normal (0, 0, 1) and d is -3.
      eq.d = -(eq.a * begc[0] + eq.b * begc[1] + eq.c * begc[2]);
      camera = std::make_unique<CPlanePoly>();
      camera->SetRect(eq, {vecx[0], vecx[1], vecx[2]}, {vecy[0], vecy[1], vecy[2]}, {begc[0], begc[1], begc[2]}, 1, 1);
    }
  }
  // A tblguids table without a usable text counts as no list, and the request falls back to a
  // single plank.
  const bool listMode = !listed.empty();
  if (o.fromboard == 2) RaiseLuaError(L, "sp_request/getpoly: fromboard=2 supported only for board objects");
  // The planks to work on.
  std::vector<IFramePlankHandler*> planks;
  if (listMode) {
    for (const std::string& text : listed) {
      GS::Guid guid;
      CFrameElemBase* elem = guid.FromString(text.c_str()) ? ContextX().GetElem(guid, 15) : nullptr;
      IFramePlankHandler* plank = elem != nullptr ? elem->ToPlank() : nullptr;
      if (plank == nullptr || plank->kindMask == kElemKindHost)
        RaiseLuaError(L, "sp_request/getpoly: element layers are not available");
      planks.push_back(plank);
    }
  } else if (argc < 2) {
    IFramePlankHandler* plank = CurrentPlank();
    if (plank == nullptr) RaiseLuaError(L, "sp_request/getpoly: element layers are not available");
    planks.push_back(plank);
  } else {
    const char* text = luaL_checkstring(L, 3);
    GS::Guid guid;
    CFrameElemBase* elem = guid.FromString(text) ? ContextX().GetElem(guid, 15) : nullptr;
    IFramePlankHandler* plank = elem != nullptr ? elem->ToPlank() : nullptr;
    if (plank == nullptr || plank->kindMask == kElemKindHost)
      RaiseLuaError(L, "sp_request/getpoly: element layers are not available");
    planks.push_back(plank);
  }
  // The source polygons, in the side's or the camera's coordinates.
  std::vector<CklgeoPoly> result;
  int sidePolys = 1;
  for (IFramePlankHandler* plank : planks) {
    CFramePlankBody body(plank);
    std::vector<CFrameSideOutline> sides;
    body.GetSideOutlines(sides, true);
    // Checked before the cast, because converting NaN or an out-of-range value to an index is
    // undefined. Fractions are cut off: with six sides 6.5 takes the sixth and 7 is refused.
    if (!std::isfinite(o.side) || o.side < 1 || o.side >= static_cast<double>(sides.size()) + 1)
      RaiseLuaError(L, "sp_request/getpoly: bad side number");
    const CFrameSideOutline& side = sides[static_cast<std::size_t>(o.side) - 1];
    std::vector<const CklgeoPoly*> taken;
    if (listMode) {
      for (const CklgeoPoly& piece : side.pieces) taken.push_back(&piece);
    } else {
      // Outside list mode there is one plank, so this is its side's count. A side without pieces
      // gives 0, which refuses every polynum.
      sidePolys = static_cast<int>(side.pieces.size());
      if (!std::isfinite(o.polynum) || o.polynum < 1 || o.polynum >= sidePolys + 1.0)
        RaiseLuaError(L, "sp_request/getpoly: bad polygon number");
      taken.push_back(&side.pieces[static_cast<std::size_t>(o.polynum) - 1]);
    }
    for (const CklgeoPoly* source : taken) {
      if (camera == nullptr) {
        result.push_back(*source);
        continue;
      }
      CklgeoPoly projected;
      if (!camera->ProjectPolyFrom(side.face, &projected, false, true, source)) continue;
      if (!listMode) {
        result.push_back(projected);
        continue;
      }
      // United with what overlaps it already.
      for (std::size_t i = 0; i < result.size();) {
        if (!CklgeoPoly::Overlaps(result[i], projected)) {
          ++i;
          continue;
        }
        CklgeoPolyResultList united;
        Int16 error = 0;
        // Overlapping pieces whose union is not exactly one polygon stay separate entries.
        if (!CklgeoPoly::Union(result[i], projected, united, error, nullptr, true) || united.size() != 1) {
          ++i;
          continue;
        }
        // The union becomes the piece compared with the remaining entries. After the erase i stays
        // put, because the next entry has moved into its place.
        projected = united[0];
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
      }
      result.push_back(projected);
    }
  }

  lua_createtable(L, 0, 9);
  KlgeoBox box;
  bool any = false;
  double area = 0;
  int numPolys = listMode ? 1 : sidePolys;
  if (o.holes == 1) {
    std::vector<CklgeoPoly> split;
    for (const CklgeoPoly& poly : result) SplitContours(poly, split);
    lua_createtable(L, static_cast<int>(split.size()), 0);
    int key = 0;
    for (CklgeoPoly& poly : split) {
      if (o.expand != 0) {
        CklgeoPoly grown;
        if (Expand(poly, o.expand, grown)) {
          poly = grown;
        } else {
          // The unexpanded polygon is kept. The index is -4 and not the -3 used at the end,
          // because here the list table lies on top of the result table.
          LuaSetFieldString(L, "err", "Expanding hole polygon failed (bad/split result)", -4);
        }
      }
      Widen(box, any, poly);
      double a = 0;
      // Each contour adds its absolute area, holes too: an outer contour of 2 with a hole of 0.5
      // gives 2.5.
      if (poly.GetArea(a)) area += std::fabs(a);
      if (LuaPushPoly(*this, poly, nullptr, o.tooldia, nullptr, nullptr)) lua_rawseti(L, -2, ++key);
    }
    lua_setfield(L, -2, "poly");
    numPolys = static_cast<int>(split.size());
  } else {
    // These bounds are taken before holes are removed and contours expanded, while the branch
    // above measures the expanded polygons.
    for (const CklgeoPoly& poly : result) Widen(box, any, poly);
    // An empty result also makes a list, so poly is a bare polygon only for exactly one result
    // with givelist 0.
    const bool asList = result.size() != 1 || o.givelist != 0;
    if (asList) lua_createtable(L, static_cast<int>(result.size()), 0);
    int key = 0;
    for (CklgeoPoly poly : result) {
      if (o.holes == 0) {
        CklgeoPoly plain = poly;
        // If Finish fails, the polygon goes out with its holes.
        if (klgeo::RemoveHoles(plain) && plain.Finish()) poly = plain;
      }
      if (o.expand != 0) {
        CklgeoPoly grown;
        if (Expand(poly, o.expand, grown)) poly = grown;
      }
      double a = 0;
      if (poly.GetArea(a)) area += std::fabs(a);
      if (!LuaPushPoly(*this, poly, nullptr, o.tooldia, nullptr, nullptr)) continue;
      if (asList) {
        lua_rawseti(L, -2, ++key);
      } else {
        lua_setfield(L, -2, "poly");
      }
    }
    if (asList) lua_setfield(L, -2, "poly");
  }
  LuaSetFieldNumber(L, "numpolys", numPolys, -3);
  LuaSetFieldNumber(L, "xoff", 0, -3);
  LuaSetFieldNumber(L, "yoff", 0, -3);
  LuaSetFieldNumber(L, "x1", box.xMin, -3);
  LuaSetFieldNumber(L, "y1", box.yMin, -3);
  LuaSetFieldNumber(L, "x2", box.xMax, -3);
  LuaSetFieldNumber(L, "y2", box.yMax, -3);
  LuaSetFieldNumber(L, "area", area, -3);
  return 1;
}
