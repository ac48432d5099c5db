// ac_elemget, ac_findobj, ac_getobjparam, ac_getattrinfo, ac_objectget and
// ac_objectset: host elements, placed objects and attributes for scripts.
//
// ac_elemget of the open object answers from the open record, changes made by
// ac_objectset included; the ac_findobj caches are filled once per script host.
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "AcadLuaFunctions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "KlLua/ParamValues.hpp"
#include "SpText/CharCodes.hpp"

namespace kl {
namespace {

constexpr UInt32 kAllObjectsFilter = 6;  // the host's filter flags for every placed object
constexpr Int32 kLibTypeObject = 4;

API_Guid ParseGuid(const char* text) {
  GS::Guid parsed;
  if (parsed.FromString(text)) return parsed;
  return API_Guid{};
}

// The attribute table of attr (an attribute record the host filled).
void PushAttributeTable(CLuaHandler& host, const HostAttributeRecord& attr) {
  lua_State* L = host.State();
  lua_newtable(L);
  // The stand-in's attribute records carry no GUID: id is the null GUID's text.
  LuaSetFieldString(L, "id", GS::Guid(API_Guid{}).ToString().c_str(), -3);
  char type[16];
  if (attr.header.typeID == HostAttrType::Filltype)
    std::strcpy(type, "fill");
  else if (attr.header.typeID == HostAttrType::Composite)
    std::strcpy(type, "composite");
  else
    std::snprintf(type, sizeof type, "%d", int(attr.header.typeID));
  LuaSetFieldString(L, "type", type, -3);
  char name[sizeof attr.header.name];
  std::memcpy(name, attr.header.name, sizeof name);
  name[sizeof name - 1] = 0;
  std::string work;
  LuaSetFieldString(L, "name", host.ToScriptStr(MbsToUtf8(name).c_str(), work), -3);
  if (attr.header.typeID == HostAttrType::Composite)
    LuaSetFieldNumber(L, "thickness", attr.composite.totalThickness, -3);
}

}  // namespace

int CAcadLuaHandler::ElemGet(lua_State* L) {
  if (lua_gettop(L) < 1) RaiseLuaError(L, "ac_elemget: missing parameter");
  const API_Guid guid = ParseGuid(luaL_checkstring(L, 1));
  const char* options = lua_gettop(L) >= 2 ? luaL_checkstring(L, 2) : nullptr;
  HostElementRecord record{};
  const HostElementRecord* open = GetObjElem();
  if (open != nullptr && open->header.typeID != 0 && GS::Guid(open->header.guid) == GS::Guid(guid)) {
    record = *open;
  } else {
    record.header.guid = guid;
    if (ACAPI_Element_Get(&record, 0) != NoError) RaiseLuaError(L, "ac_elemget: ACAPI_Element_Get failed");
  }
  lua_newtable(L);
  lua_pushstring(L, "header");
  lua_newtable(L);
  LuaSetFieldNumber(L, "typeID", record.header.typeID, -3);
  LuaSetFieldNumber(L, "layer", record.header.layer, -3);
  HostLibPartRecord lib{};
  if (GetElemLibPartRecord(record, lib) && HostLibPartGet(&lib) == NoError) {
    char text[sizeof lib.ownUnID + 1] = {};
    std::memcpy(text, lib.ownUnID, sizeof lib.ownUnID);
    LuaSetFieldString(L, "libGuid", text, -3);
  }
  lua_settable(L, -3);
  if (options != nullptr && std::strstr(options, "props=1") != nullptr) {
    // The stand-in's property records carry neither names nor values: an empty table.
    lua_pushstring(L, "props");
    lua_newtable(L);
    lua_settable(L, -3);
  }
  return 1;
}

int CAcadLuaHandler::FindObj(lua_State* L) {
  const int n = lua_gettop(L);
  int mode = n >= 2 ? int(lua_tonumber(L, 2)) : 0;
  if (mode == 1 && selectedObjects_.Count() == 0) mode = 0;
  if (allObjects_.Count() == 0) {
    selectedObjects_.FillFromSelection(HostElemType::Object, false, true, false, true);
    if (mode != 2) allObjects_.Fill(HostElemType::Object, kAllObjectsFilter, true);
  }
  if (n < 1) RaiseLuaError(L, "ac_findobj: missing object name");
  const char* name = luaL_checkstring(L, 1);
  const std::string utf8 = IsScriptUtf8() ? std::string(name) : MbsToUtf8(name);
  Int32 libInd = 0;
  if (FindLibPart(utf8.c_str(), libInd, nullptr, kLibTypeObject) != NoError || libInd == 0) {
    lua_pushnil(L);
    return 1;
  }
  const CElemListHolder& list = mode != 0 ? selectedObjects_ : allObjects_;
  int found = 0;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord record{};
    if (list.GetElem(i, record) != NoError || record.object.libInd != libInd) continue;
    if (found == 0) lua_newtable(L);
    lua_pushstring(L, GS::Guid(record.header.guid).ToString().c_str());
    lua_rawseti(L, -2, ++found);
  }
  if (found == 0) lua_pushnil(L);
  return 1;
}

int CAcadLuaHandler::ObjectGet(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1) RaiseLuaError(L, "ac_objectget params missing");
  const char* name = luaL_checkstring(L, 1);
  const Int32 row = n >= 2 ? Int32(luaL_checknumber(L, 2)) : 0;
  const Int32 column = n >= 3 ? Int32(luaL_checknumber(L, 3)) : 0;
  return LuaPushObjParam(*this, *GetObjElem(), *GetObjParams(), name, row, column);
}

int CAcadLuaHandler::ObjectSet(lua_State* L) {
  CParamHandler* params = GetObjParams();
  if (params->OpenedKind() != CParamHandler::Closed) params->NeedEdit();
  return LuaSetObjParam(*this, GetObjElem(), *params, GetObjMask());
}

int LuaElemGet(lua_State* L) { return CAcadLuaHandler::FromLX(L).ElemGet(L); }
int LuaFindObj(lua_State* L) { return CAcadLuaHandler::FromLX(L).FindObj(L); }
int LuaObjectGet(lua_State* L) { return CAcadLuaHandler::FromLX(L).ObjectGet(L); }
int LuaObjectSet(lua_State* L) { return CAcadLuaHandler::FromLX(L).ObjectSet(L); }

int LuaGetObjParam(lua_State* L) {
  CAcadLuaHandler& host = CAcadLuaHandler::FromLX(L);
  const int n = lua_gettop(L);
  if (n < 2) RaiseLuaError(L, "ac_getobjparam params missing");
  const API_Guid guid = ParseGuid(luaL_checkstring(L, 1));
  const char* name = luaL_checkstring(L, 2);
  const Int32 row = n >= 3 ? Int32(luaL_checknumber(L, 3)) : 0;
  const Int32 column = n >= 4 ? Int32(luaL_checknumber(L, 4)) : 0;
  HostElementRecord record{};
  CParamHandler* params = nullptr;
  if (host.GetElemWithParams(guid, record, &params) != NoError || params == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  return LuaPushObjParam(host, record, *params, name, row, column);
}

int LuaGetAttrInfo(lua_State* L) {
  CAcadLuaHandler& host = CAcadLuaHandler::FromLX(L);
  const int n = lua_gettop(L);
  if (n < 1) RaiseLuaError(L, "ac_getattrinfo params missing");
  HostAttributeRecord attr{};
  if (n == 2) {
    const Int32 type = Int32(luaL_checknumber(L, 1));
    const Int32 index = Int32(luaL_checknumber(L, 2));
    if (type == -1) {
      CAcadStoryInfo stories;
      const HostStoryRecord* story = stories.GetStory(Int16(index));
      if (story == nullptr) return 0;
      char name[256];
      UniToAnsi(name, reinterpret_cast<const GS::UniChar*>(story->uName), sizeof name);
      std::string work;
      lua_pushstring(L, host.ToScriptStr(MbsToUtf8(name).c_str(), work));
      return 1;
    }
    attr.header.typeID = type;
    attr.header.index = index;
  } else {
    GS::Guid guid;
    // The stand-in's attributes carry no GUID, so no attribute is found by one.
    const GSErrCode err = guid.FromString(luaL_checkstring(L, 1)) ? APIERR_BADID : APIERR_BADPARS;
    RaiseLuaError(L, "ac_getattrinfo - API err %.100s", AcadErrName(err));
  }
  const GSErrCode err = HostAttributeGet(&attr);
  if (err != NoError) RaiseLuaError(L, "ac_getattrinfo - API err %.100s", AcadErrName(err));
  PushAttributeTable(host, attr);
  return 1;
}

}  // namespace kl
