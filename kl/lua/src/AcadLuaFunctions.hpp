// The native functions the support library's script host registers.
#pragma once
#include "lua.hpp"

namespace kl {

int LuaObjectOpen(lua_State* L);
int LuaObjectClose(lua_State* L);
int LuaObjectGet(lua_State* L);
int LuaObjectSet(lua_State* L);
int LuaElemGet(lua_State* L);
int LuaFindObj(lua_State* L);
int LuaGetObjParam(lua_State* L);
int LuaGetAttrInfo(lua_State* L);
int LuaEnvironment(lua_State* L);
int LuaGeo(lua_State* L);
int LuaMsgBox(lua_State* L);
int LuaMbsToUtf8(lua_State* L);
int LuaUtf8ToMbs(lua_State* L);

}  // namespace kl
