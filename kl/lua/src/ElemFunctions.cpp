// ac_elemget, ac_findobj, ac_getobjparam, ac_getattrinfo, ac_objectget and
// ac_objectset: host elements, placed objects and attributes for scripts.
//
// ac_elemget of the open object answers from the open record, changes made by
// ac_objectset included; the ac_findobj caches are filled once per script host.
// Property keys are the definitions' names in lower case; a property whose value
// the host does not answer has no key. A composite's attribute table lists the
// fills of its layers, numbered without gaps over the layers whose fill is known.
#include <cstring>
#include <string>
#include <vector>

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

// Answers script calls about host elements, placed objects and attributes with Lua tables and
// values. The free functions find the script host of the state and either hand over to its methods
// or do the work with it. Most calls name their target by a GUID text, which is read into a host
// record that the result is built from. ac_objectget and ac_objectset work on the object that
// ac_objectopen left open, so that call must come first. Attributes go through PushAttributeTable,
// which calls itself for the layers of a composite.
constexpr UInt32 kAllObjectsFilter = 6;  // the host's filter flags for every placed object
constexpr Int32 kLibTypeObject = 4;

// A text that is no GUID gives the zero GUID and no error, so the host call that uses the result
// decides what happens.
API_Guid ParseGuid(const char* text) {
  GS::Guid parsed;
  if (parsed.FromString(text)) return parsed;
  return API_Guid{};
}

// The definition of a composite, its handles freed when the holder ends (also
// when a script error passes).
struct CompositeDefinition {
  HostAttributeDefinition def{};
  // Stays false until the host has delivered the definition; PushAttributeTable adds no layer data
  // without it.
  bool read = false;
  CompositeDefinition() = default;
  // Copying is barred because two holders would free the same handles.
  CompositeDefinition(const CompositeDefinition&) = delete;
  CompositeDefinition& operator=(const CompositeDefinition&) = delete;
  ~CompositeDefinition() {
    BMKillHandle(&def.skins);
    BMKillHandle(&def.items);
  }
  // Counts whole records from the byte size of the handle; a missing handle counts as 0, so Skin
  // is not reached.
  std::size_t SkinCount() const {
    return def.skins != nullptr ? std::size_t(BMGetHandleSize(def.skins)) / sizeof(HostSkin) : 0;
  }
  // Needs i below SkinCount, as nothing is checked here. The result is a copy and does not depend
  // on the handle's block afterwards.
  HostSkin Skin(std::size_t i) const { return reinterpret_cast<const HostSkin*>(*def.skins)[i]; }
};

// The attribute table of attr (an attribute record the host filled); thickness,
// when given, is that of the layer of a composite the attribute is the fill of.
// A composite gets its total thickness and the tables of its layers' fills,
// numbered without gaps: a layer whose fill cannot be read is left out.
void PushAttributeTable(CLuaHandler& host, const HostAttributeRecord& attr, const double* thickness) {
  lua_State* L = host.State();
  double total = 0.0;
  CompositeDefinition composite;
  if (attr.header.typeID == HostAttrType::Composite) {
    HostAttributeRecord again{};
    again.header.typeID = HostAttrType::Composite;
    again.header.index = attr.header.index;
    if (HostAttributeGet(&again) == NoError) {
      composite.read = HostAttributeGetDefinition(HostAttrType::Composite, attr.header.index, &composite.def) == NoError;
      total = again.composite.totalThickness;
      // The total replaces any thickness passed in. If the composite cannot be read again,
      // thickness stays as it was and read stays false, so the table ends after the name.
      thickness = &total;
    }
  }
  lua_newtable(L);
  LuaSetFieldString(L, "id", GS::Guid(attr.identity.guid).ToString().c_str(), -3);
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
  // The name may fill its field without a terminating zero, so the last byte of the copy is forced
  // to 0.
  name[sizeof name - 1] = 0;
  std::string work;
  LuaSetFieldString(L, "name", host.ToScriptStr(MbsToUtf8(name).c_str(), work), -3);
  if (thickness != nullptr) LuaSetFieldNumber(L, "thickness", *thickness, -3);
  if (!composite.read) return;
  const std::size_t count = composite.SkinCount();
  // Counts every layer, also those left out below: with 5 layers and one unreadable fill,
  // num_layers is 5 while layers runs from 1 to 4.
  LuaSetFieldNumber(L, "num_layers", double(count), -3);
  lua_pushstring(L, "layers");
  lua_newtable(L);
  int key = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const HostSkin skin = composite.Skin(i);
    HostAttributeRecord fill{};
    fill.header.typeID = HostAttrType::Filltype;
    fill.header.index = skin.fillInd;
    if (HostAttributeGet(&fill) != NoError) continue;
    // The record was requested as a fill, not a composite, so the recursion goes one level deep.
    // The pointer to the local skin is needed only during the call.
    PushAttributeTable(host, fill, &skin.thickness);
    // The key advances only for a fill that was pushed, which keeps the sequence free of gaps.
    lua_rawseti(L, -2, ++key);
  }
  // The stack holds the attribute table, the key "layers" and the list, so -3 is the attribute
  // table.
  lua_settable(L, -3);
}

// The first size units of text, up to its terminating zero.
GS::UniString BoundedText(const char16_t* text, std::size_t size) {
  std::size_t n = 0;
  while (n < size && text[n] != 0) ++n;
  return GS::UniString(text, UIndex(n));
}

// Sets numvalue or strvalue of the table on the stack top from the property's
// value by its type; a value of any other type sets nothing.
void PushPropertyValue(CLuaHandler& host, const API_Property& property) {
  lua_State* L = host.State();
  std::string work;
  switch (property.variantType) {
    case HostVariant::Integer: LuaSetFieldNumber(L, "numvalue", property.intValue, -3); break;
    case HostVariant::Real: LuaSetFieldNumber(L, "numvalue", property.realValue, -3); break;
    case HostVariant::String: {
      // The division turns the field's byte size into a count of 16-bit units, which is what
      // BoundedText expects.
      const std::string text = BoundedText(property.text, sizeof property.text / sizeof *property.text).ToUtf8();
      LuaSetFieldString(L, "strvalue", host.ToScriptStr(text.c_str(), work), -3);
      break;
    }
    // Scripts get the number 1 or 0, not a Lua boolean. In Lua 0 counts as true in a condition, so
    // a script has to compare the value.
    case HostVariant::Boolean: LuaSetFieldNumber(L, "numvalue", property.boolValue != 0 ? 1 : 0, -3); break;
    case HostVariant::Guid: {
      const std::string text = GS::Guid(property.guidValue).ToString();
      LuaSetFieldString(L, "strvalue", host.ToScriptStr(text.c_str(), work), -3);
      break;
    }
    default: break;
  }
}

}  // namespace

int CAcadLuaHandler::ElemGet(lua_State* L) {
  if (lua_gettop(L) < 1) RaiseLuaError(L, "ac_elemget: missing parameter");
  const API_Guid guid = ParseGuid(luaL_checkstring(L, 1));
  const char* options = lua_gettop(L) >= 2 ? luaL_checkstring(L, 2) : nullptr;
  HostElementRecord record{};
  const HostElementRecord* open = GetObjElem();
  // A cleared record has type 0 and must not match, or a zero GUID would be answered from it
  // without asking the host.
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
  // Elements without a library part, or whose part the host cannot find, simply get no libGuid
  // field.
  if (GetElemLibPartRecord(record, lib) && HostLibPartGet(&lib) == NoError) {
    // One byte more than the field, zeroed first, so an ID that fills the field is still
    // terminated.
    char text[sizeof lib.ownUnID + 1] = {};
    std::memcpy(text, lib.ownUnID, sizeof lib.ownUnID);
    LuaSetFieldString(L, "libGuid", text, -3);
  }
  lua_settable(L, -3);
  if (options != nullptr && std::strstr(options, "props=1") != nullptr) PushElemProperties(guid);
  return 1;
}

// Expects the element's result table on top of the stack and leaves it there with the field props
// added. If the host refuses the definitions or there are none, props is an empty table.
void CAcadLuaHandler::PushElemProperties(const API_Guid& guid) {
  lua_State* L = State();
  std::vector<API_Guid> definitions;
  GSHandle handle = nullptr;
  if (HostElementGetPropertyDefinitions(&guid, 0, &handle) == NoError && handle != nullptr) {
    const auto* first = reinterpret_cast<const API_Guid*>(*handle);
    // The GUIDs are copied out so that the handle can be freed before any Lua call, since a script
    // error would skip the freeing.
    definitions.assign(first, first + std::size_t(BMGetHandleSize(handle)) / sizeof(API_Guid));
  }
  BMKillHandle(&handle);
  lua_pushstring(L, "props");
  lua_createtable(L, 0, int(definitions.size()));
  for (const API_Guid& definition : definitions) {
    API_Property property{};
    // Both lookups come before the key is pushed, so skipping a property leaves the stack
    // balanced.
    if (HostElementGetPropertyValue(&guid, &definition, &property) != NoError) continue;
    // The value record names its definition only: the name is the definition's.
    HostPropertyDefinition named{};
    if (HostPropertyDefinitionGet(&definition, &named) != NoError) continue;
    const std::string key =
        BoundedText(named.name, sizeof named.name / sizeof *named.name).ToLowerCase().ToUtf8();
    std::string work;
    lua_pushstring(L, ToScriptStr(key.c_str(), work));
    lua_newtable(L);
    if (property.variantType != HostVariant::None) {
      PushPropertyValue(*this, property);
    } else if (property.enumDisplay[0] != 0) {
      // An enumeration value shows its display text.
      API_Property display{};
      display.variantType = HostVariant::String;
      // Wrapping the display text in a string property sends it through the same conversion as
      // other texts. The text field must be at least as large as enumDisplay.
      std::memcpy(display.text, property.enumDisplay, sizeof property.enumDisplay);
      PushPropertyValue(*this, display);
    }
    // Names that differ only in case share one key, so the later definition replaces the earlier
    // one. A property with neither value nor display text keeps an empty table.
    lua_settable(L, -3);
  }
  lua_settable(L, -3);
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
  // An unknown library part is an ordinary result for the script, nil, and not an error.
  if (FindLibPart(utf8.c_str(), libInd, nullptr, kLibTypeObject) != NoError || libInd == 0) {
    lua_pushnil(L);
    return 1;
  }
  // Any mode still other than 0 here searches the selection; 0 searches all placed objects.
  const CElemListHolder& list = mode != 0 ? selectedObjects_ : allObjects_;
  int found = 0;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord record{};
    if (list.GetElem(i, record) != NoError || record.object.libInd != libInd) continue;
    // The table is created at the first match, so a search without matches leaves nothing on the
    // stack and nil is pushed instead.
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
  // ac_objectopen opens the parameters for reading, so the first set has to switch them to
  // editing. ObjectClose later tests that same state to decide whether Close is needed.
  if (params->OpenedKind() != CParamHandler::Closed) params->NeedEdit();
  return LuaSetObjParam(*this, GetObjElem(), *params, GetObjMask());
}

int LuaElemGet(lua_State* L) { return CAcadLuaHandler::FromLX(L).ElemGet(L); }
int LuaFindObj(lua_State* L) { return CAcadLuaHandler::FromLX(L).FindObj(L); }
int LuaObjectGet(lua_State* L) { return CAcadLuaHandler::FromLX(L).ObjectGet(L); }
int LuaObjectSet(lua_State* L) { return CAcadLuaHandler::FromLX(L).ObjectSet(L); }

// Reads a parameter of any element by GUID, independently of the open object. The handler belongs
// to the script host and stays open, so reading several parameters of one element in a row opens
// them once. An element that cannot be read gives nil, whereas ac_elemget raises an error.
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
  // Exactly two arguments mean type and index; with any other count the first argument is taken as
  // a GUID text.
  if (n == 2) {
    const Int32 type = Int32(luaL_checknumber(L, 1));
    const Int32 index = Int32(luaL_checknumber(L, 2));
    // Type -1 asks for a story instead of an attribute: the result is its name alone, not a table,
    // and an unknown story returns no value.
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
    if (!guid.FromString(luaL_checkstring(L, 1)))
      RaiseLuaError(L, "ac_getattrinfo - API err %.100s", AcadErrName(APIERR_BADPARS));
    attr.identity.guid = guid;
    // The search finds the attribute by its GUID; the read below then serves both ways of naming
    // one.
    const GSErrCode err = HostAttributeSearch(&attr);
    if (err != NoError) RaiseLuaError(L, "ac_getattrinfo - API err %.100s", AcadErrName(err));
  }
  const GSErrCode err = HostAttributeGet(&attr);
  if (err != NoError) RaiseLuaError(L, "ac_getattrinfo - API err %.100s", AcadErrName(err));
  // No thickness is passed, so only a composite gets that field, from its own total.
  PushAttributeTable(host, attr, nullptr);
  return 1;
}

}  // namespace kl
