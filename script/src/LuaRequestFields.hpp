// Table fields the script requests read and write: a number or text field of a
// table the script passed, and a vector {x, y, z} set into the table on top.
#pragma once
#include <string>

#include "Plank/PlankFrame.hpp"
#include "KlLua/LuaHandler.hpp"

namespace luarequests {

// The number field of the table at index; false, out unchanged, for a missing field
// or one that is not a number.
inline bool FieldNumber(lua_State* L, int index, const char* name, double& out) {
  lua_getfield(L, index, name);
  const bool ok = lua_type(L, -1) == LUA_TNUMBER;
  if (ok) out = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return ok;
}

// The text field (a text or a number) of the table at index; false, out unchanged,
// otherwise.
inline bool FieldText(lua_State* L, int index, const char* name, std::string& out) {
  lua_getfield(L, index, name);
  const int type = lua_type(L, -1);
  const bool ok = type == LUA_TSTRING || type == LUA_TNUMBER;
  if (ok) out = lua_tostring(L, -1);
  lua_pop(L, 1);
  return ok;
}

// t[key] = {x, y, z} for the table t on top of the stack.
inline void SetVector(lua_State* L, const char* key, const FrameVec& v) {
  lua_createtable(L, 0, 3);
  LuaSetFieldNumber(L, "x", v.x, -3);
  LuaSetFieldNumber(L, "y", v.y, -3);
  LuaSetFieldNumber(L, "z", v.z, -3);
  lua_setfield(L, -2, key);
}

}  // namespace luarequests
