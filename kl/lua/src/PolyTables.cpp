// Reading polygon tables from scripts (see KlLua/PolyTables.hpp).
#include "KlLua/PolyTables.hpp"

#include "KlgeoPoly/Poly.hpp"
#include "KlLua/LuaHandler.hpp"

namespace {

// Reads a Lua array of polygons, each an array of points with x and y, and appends them to a list.
// Every point is added in order, and its end flag closes the current contour. Malformed tables or
// coordinates raise a Lua error.
double PointField(lua_State* L, int point, const char* field) {
  lua_getfield(L, point, field);
  if (!lua_isnumber(L, -1)) RaiseLuaError(L, "ParsePoly - polygon table item missing field %s", field);
  const double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v;
}

// Accepts true or a nonzero number; a missing field means no. Numbers are tested apart because Lua
// itself treats 0 as true.
bool EndsContour(lua_State* L, int point) {
  lua_getfield(L, point, "isendcontour");
  const bool end = lua_isboolean(L, -1) ? lua_toboolean(L, -1) != 0 : (lua_isnumber(L, -1) && lua_tonumber(L, -1) != 0);
  lua_pop(L, 1);
  return end;
}

}  // namespace

void ParsePolyList(lua_State* L, int index, CklgeoPolyList& list) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (!lua_istable(L, index)) RaiseLuaError(L, "ParsePolyList - need a table");
  const int polygons = static_cast<int>(lua_objlen(L, index));
  for (int p = 1; p <= polygons; ++p) {
    lua_rawgeti(L, index, p);
    const int poly = lua_gettop(L);
    if (!lua_istable(L, poly)) RaiseLuaError(L, "ParsePoly - need a table");
    list.emplace_back();
    CklgeoPoly& target = list.back();
    const int points = static_cast<int>(lua_objlen(L, poly));
    for (int i = 1; i <= points; ++i) {
      lua_rawgeti(L, poly, i);
      const int point = lua_gettop(L);
      if (!lua_istable(L, point)) RaiseLuaError(L, "ParsePoly - polygon table item missing field x");
      const double x = PointField(L, point, "x");
      const double y = PointField(L, point, "y");
      target.AddPoint(x, y);
      if (EndsContour(L, point)) target.CloseContour();
      lua_pop(L, 1);
    }
    // A polygon that Finish rejects is dropped silently, so the list can gain fewer entries than
    // the table has.
    if (!target.Finish()) list.pop_back();
    lua_pop(L, 1);
  }
}
