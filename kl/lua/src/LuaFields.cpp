// CLuaHandler: globals, results and table fields read from the state, and the
// conversions between the program's UTF-8 and the script's encoding.
//
// Readers never raise: a missing or mistyped value gives false (and 0 or an empty
// text); only the readers ending in X raise "Lua table field %s missing". A field
// is read only from a real table, so a wrong stack index cannot raise outside a call.
#include <string>

#include "KlLua/LuaHandler.hpp"
#include "LuaInternal.hpp"
#include "SpText/CharCodes.hpp"

namespace {

constexpr const char* kScriptUtf8Global = "gScriptUtf8";

// Pushes t[field] for the table at index, or nil when index holds no table.
void PushField(lua_State* L, const char* field, int index) {
  if (!lua_istable(L, index)) {
    lua_pushnil(L);
    return;
  }
  lua_getfield(L, index, field);
}

}  // namespace

bool LuaGetFieldNumber(lua_State* L, const char* field, double& out, int index) {
  out = 0;
  PushField(L, field, index);
  bool ok = true;
  if (lua_isboolean(L, -1)) {
    out = lua_toboolean(L, -1) ? 1 : 0;
  } else if (lua_isnumber(L, -1)) {
    out = lua_tonumber(L, -1);
  } else {
    ok = false;
  }
  lua_pop(L, 1);
  return ok;
}

void LuaSetFieldNumber(lua_State* L, const char* field, double value, int index) {
  lua_pushstring(L, field);
  lua_pushnumber(L, value);
  lua_settable(L, index);
}

void LuaSetFieldBool(lua_State* L, const char* field, bool value, int index) {
  lua_pushstring(L, field);
  lua_pushboolean(L, value ? 1 : 0);
  lua_settable(L, index);
}

void LuaSetFieldString(lua_State* L, const char* field, const char* value, int index) {
  lua_pushstring(L, field);
  lua_pushstring(L, value);
  lua_settable(L, index);
}

bool CLuaHandler::GetGlobalBool(const char* name) {
  if (L_ == nullptr) return false;
  lua_getfield(L_, LUA_GLOBALSINDEX, name);
  const bool result = lua_isboolean(L_, -1) && lua_toboolean(L_, -1);
  lua_pop(L_, 1);
  return result;
}

bool CLuaHandler::GetGlobalNumber(const char* name, double& out) {
  out = 0;
  if (L_ == nullptr) return false;
  lua_getfield(L_, LUA_GLOBALSINDEX, name);
  const bool ok = lua_isnumber(L_, -1) != 0;
  if (ok) out = lua_tonumber(L_, -1);
  lua_pop(L_, 1);
  return ok;
}

bool CLuaHandler::GetGlobalString(const char* name, std::string& out) {
  out.clear();
  if (L_ == nullptr) return false;
  lua_getfield(L_, LUA_GLOBALSINDEX, name);
  std::size_t length = 0;
  const char* text = lua_isstring(L_, -1) ? lua_tolstring(L_, -1, &length) : nullptr;
  if (text != nullptr) out.assign(text, length);
  lua_pop(L_, 1);
  return text != nullptr;
}

double CLuaHandler::GetResultNumber(int n, bool* ok) {
  if (ok != nullptr) *ok = false;
  if (L_ == nullptr || n < 0) return 0;
  const int index = stackBase_ + n + 1;
  if (index > lua_gettop(L_) || !lua_isnumber(L_, index)) return 0;
  if (ok != nullptr) *ok = true;
  return lua_tonumber(L_, index);
}

bool CLuaHandler::GetFieldNumber(const char* field, double& out, int tableIndex) {
  if (L_ == nullptr) {
    out = 0;
    return false;
  }
  return LuaGetFieldNumber(L_, field, out, tableIndex);
}

double CLuaHandler::GetFieldNumberX(const char* field, int tableIndex) {
  double value = 0;
  if (!GetFieldNumber(field, value, tableIndex)) {
    RaiseLuaError(L_, "Lua table field %s missing", field);
  }
  return value;
}

bool CLuaHandler::GetFieldString(const char* field, std::string& out, int tableIndex) {
  out.clear();
  if (L_ == nullptr) return false;
  PushField(L_, field, tableIndex);
  std::size_t length = 0;
  const char* text = lua_isstring(L_, -1) ? lua_tolstring(L_, -1, &length) : nullptr;
  if (text != nullptr) out.assign(text, length);
  lua_pop(L_, 1);
  return text != nullptr;
}

void CLuaHandler::GetFieldStringX(const char* field, std::string& out, int tableIndex) {
  if (!GetFieldString(field, out, tableIndex)) {
    RaiseLuaError(L_, "Lua table field %s missing", field);
  }
}

bool CLuaHandler::IsScriptUtf8() {
  double value = 0;
  if (!GetGlobalNumber(kScriptUtf8Global, value)) return defaultUtf8_;
  // The integer part is 1 exactly for values in [1, 2).
  return value >= 1.0 && value < 2.0;
}

const char* CLuaHandler::ToScriptStr(const char* text, std::string& work) {
  if (text == nullptr) text = "";
  if (IsScriptUtf8()) return text;
  work = Utf8ToMbs(text);
  return work.c_str();
}

const char* CLuaHandler::ToScriptText(const char* text, std::string& work) {
  return ToScriptStr(text, work);
}

const char* CLuaHandler::FromScriptStr(const char* text, std::string& work, bool copy) {
  if (text == nullptr) text = "";
  if (IsScriptUtf8()) {
    if (!copy) return text;
    work = text;
    return work.c_str();
  }
  work = MbsToUtf8(text);
  return work.c_str();
}

const char* CLuaHandler::ToAnsiStr(const char* text, std::string& work) {
  work = Utf8ToMbs(text == nullptr ? "" : text);
  return work.c_str();
}

void CLuaHandler::PushScriptStr(const char* text) {
  std::string work;
  lua_pushstring(L_, ToScriptStr(text, work));
}
