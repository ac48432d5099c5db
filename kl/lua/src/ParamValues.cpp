// Parameter values and element fields in scripts (see KlLua/ParamValues.hpp).
#include "KlLua/ParamValues.hpp"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/RealMath.hpp"
#include "GSRoot/UniString.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemKinds.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "KlLua/ElemParams.hpp"

namespace kl {
namespace {

// Gives scripts read and write access to library part parameters and element fields. A name
// beginning with "#" is tried as a field of the element record, then through ElemParamAccess, and
// last as an ordinary parameter; other names go straight to the parameter list. Reading pushes
// results on the Lua stack, while writing takes name, value, row and column from stack slots 1 to
// 4. Record fields set for objects also mark their place in the change mask. The remaining
// functions turn Lua tables into GUID sets and vectors, and vectors into tables.
constexpr double kPi = GS::Pi;
constexpr std::size_t kLibNameSize = 256;
constexpr std::size_t kParamTextSize = 1024;
constexpr std::size_t kFieldTextSize = 512;
constexpr std::size_t kCompareChars = 256;

bool IsObject(const HostElementRecord& e) { return e.header.typeID == HostElemType::Object; }
bool IsOpening(const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Window || e.header.typeID == HostElemType::Door;
}
bool Is(const char* name, const char* word) { return strcasecmp(name, word) == 0; }

// The new text as UTF-16, at most kCompareChars characters, for comparing.
std::u16string Wide(const char* text) {
  GS::UniString uni(text, CC_UTF8);
  std::u16string out(uni.ToUStr());
  if (out.size() > kCompareChars) out.resize(kCompareChars);
  return out;
}

// Takes the name without its "#" and compares it ignoring case. True means exactly one value was
// pushed; false means the stack is untouched, so the caller can go on to its next source.
bool PushHashField(CLuaHandler& host, HostElementRecord& e, CParamHandler& params, const char* field) {
  lua_State* L = host.State();
  const bool obj = IsObject(e);
  // The caller admits only objects, windows and doors, so whatever is not an object can be read
  // through e.opening here and below.
  if (!obj) {
    if (Is(field, "wido_sill")) return lua_pushnumber(L, e.opening.sill), true;
    if (Is(field, "oside")) return lua_pushnumber(L, e.opening.oside), true;
    if (Is(field, "refside")) return lua_pushnumber(L, e.opening.refSide), true;
  }
  if (Is(field, "id")) {
    std::string text;
    host.PushScriptStr(GetElemIdText(e.header, params.Memo(), text));
    return true;
  }
  if (Is(field, "layer")) return lua_pushnumber(L, e.header.layer), true;
  if (Is(field, "guid")) {
    const std::string text = GS::Guid(e.header.guid).ToString();
    lua_pushstring(L, text.c_str());
    return true;
  }
  // The floor goes out as a string, so in a script "2" == 2 is false although arithmetic converts
  // it. Sixteen bytes hold any 32-bit number with its sign and terminator.
  if (Is(field, "floor")) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(e.header.floorInd));
    lua_pushstring(L, text);
    return true;
  }
  // An opening has no level of its own kind: "level" and "pos.y" both give its lower edge, and
  // "pos.x" its place along the wall.
  const double level = obj ? e.object.level : e.opening.lower;
  if (Is(field, "pos.x")) return lua_pushnumber(L, obj ? e.object.pos.x : e.opening.objLoc), true;
  if (Is(field, "pos.y")) return lua_pushnumber(L, obj ? e.object.pos.y : e.opening.lower), true;
  if (Is(field, "level")) return lua_pushnumber(L, level), true;
  // Openings have only two directions here: pi when reflected, otherwise 0.
  if (Is(field, "angle")) return lua_pushnumber(L, obj ? e.object.angle : (e.opening.reflected ? kPi : 0.0)), true;
  if (Is(field, "mirroring")) return lua_pushnumber(L, obj ? e.object.reflected : e.opening.reflected), true;
  if (Is(field, "linetype")) return lua_pushnumber(L, obj ? e.object.ltypeInd : e.opening.ltypeInd), true;
  if (Is(field, "useobjlinetype"))
    return lua_pushnumber(L, obj ? e.object.useOwnLtype : e.opening.useOwnLtype), true;
  const Int32 mat = obj ? e.object.mat : e.opening.mat;
  if (Is(field, "mat")) return lua_pushnumber(L, mat), true;
  // Adds the story's level to the element's own, so 0.9 on a story at 3.0 gives 3.9. An unknown
  // story counts as level 0.
  if (Is(field, "levelglob")) {
    CAcadStoryInfo stories;
    const HostStoryRecord* story = stories.GetStory(e.header.floorInd);
    lua_pushnumber(L, (story != nullptr ? story->level : 0.0) + level);
    return true;
  }
  if (Is(field, "matname")) {
    // The record starts zeroed and a failed lookup clears the name, so material 0 or an unknown
    // one pushes an empty string instead of nil.
    HostAttributeRecord attr{};
    if (mat != 0) {
      attr.header.typeID = HostAttrType::Material;
      attr.header.index = mat;
      if (HostAttributeGet(&attr) != NoError) attr.header.name[0] = 0;
      attr.header.name[sizeof attr.header.name - 1] = 0;
    }
    host.PushScriptStr(attr.header.name);
    return true;
  }
  if (Is(field, "libname") || Is(field, "libguid")) {
    HostLibPartRecord lib{};
    char text[kLibNameSize] = "";
    // When either step fails, text stays empty and is still pushed.
    if (GetElemLibPartRecord(e, lib) && HostLibPartGet(&lib) == NoError) {
      if (Is(field, "libname"))
        UniToAnsi(text, reinterpret_cast<const GS::UniChar*>(lib.docu_UName), sizeof text);
      else
        std::snprintf(text, sizeof text, "%.*s", int(sizeof lib.ownUnID), lib.ownUnID);
    }
    host.PushScriptStr(text);
    return true;
  }
  return false;
}

}  // namespace

// Fills in only the type and index that identify the part; the caller must still run
// HostLibPartGet for the rest, as PushHashField does. On false the record is left cleared.
bool GetElemLibPartRecord(const HostElementRecord& element, HostLibPartRecord& record) {
  record = HostLibPartRecord{};
  const kl::SElemKind* kind = kl::ElemKindOf(element.header.typeID);
  if (kind == nullptr || (kind->partUses & kl::kPartListed) == 0) return false;
  record.typeID = kind->libType;
  record.index = kind->libInd(element);
  return true;
}

// Replaces tags such as <NAME> in one pass over the text. Inserted values are not scanned again,
// so a value that itself holds a tag cannot cause a loop. Keys in the table carry no angle
// brackets.
std::string ReplaceAutotexts(const AutotextTable& table, const char* text) {
  std::string out;
  // The value of the first key that the text at p begins with and that ">" follows.
  auto match = [&table](const char* p, std::size_t& used) -> const std::string* {
    for (const auto& entry : table) {
      const std::size_t n = entry.first.size();
      // An empty key would match "<>", so it is skipped. The comparison must come before p[n]:
      // only after n equal characters is that position sure to lie within the text or on its
      // terminator.
      if (n == 0 || std::strncmp(p, entry.first.c_str(), n) != 0 || p[n] != '>') continue;
      used = n + 1;
      return &entry.second;
    }
    return nullptr;
  };
  for (const char* p = text; *p != 0;) {
    if (*p != '<') {
      out += *p++;
      continue;
    }
    std::size_t used = 0;
    if (const std::string* value = match(p + 1, used)) {
      out += *value;
      // Steps over "<" and the used characters. For <NAME>, used is 5 with the ">", so p moves by
      // 6.
      p += 1 + used;
      continue;
    }
    // Short tags that stand for longer keys, tried only after the table had no match for the tag
    // as written. The long keys end in ">" because match demands it after the key.
    const struct { const char* shortKey; const char* longKey; } aliases[] = {
        {"ARCHITECT>", "ARCHITECTNAME>"}, {"CLIENT>", "CLIENTCOMPANY>"}};
    bool replaced = false;
    for (const auto& alias : aliases) {
      const std::size_t n = std::strlen(alias.shortKey);
      if (std::strncmp(p + 1, alias.shortKey, n) != 0) continue;
      if (const std::string* value = match(alias.longKey, used)) {
        out += *value;
        // Moves by the length of the short key, since that is what the text holds: <CLIENT> takes
        // 1 + 7 characters, whatever the long key's length.
        p += 1 + n;
        replaced = true;
      }
      break;
    }
    // An unmatched "<" is copied alone and scanning goes on right after it, so unknown tags stay
    // as text and "<<NAME>" still has its inner tag replaced.
    if (!replaced) out += *p++;
  }
  return out;
}

}  // namespace kl

using kl::CParamHandler;

// Returns the number of values pushed, as a Lua function must: two for an attribute field whose
// name is found, otherwise one. A negative row or column asks for a dimension instead of a value.
int LuaPushObjParam(CLuaHandler& host, HostElementRecord& e, CParamHandler& params, const char* name, Int32 row,
                    Int32 column) {
  lua_State* L = host.State();
  if (!kl::IsObject(e) && !kl::IsOpening(e))
    RaiseLuaError(L, "Bad element type for LuaPushObjParam: %d", int(e.header.typeID));
  if (name[0] == '#') {
    if (kl::PushHashField(host, e, params, name + 1)) return 1;
    char text[kl::kFieldTextSize] = "";
    kl::SElemParamRequest request;
    request.mode = kl::SElemParamRequest::kGet;
    request.name = name;
    request.resultText = text;
    request.resultTextSize = Int32(sizeof text);
    // Non-empty text wins over the number. For an attribute the index is pushed first and then its
    // name; if the lookup fails, the script gets the index alone. When the request is refused, the
    // name is looked up as a parameter with its "#" still on.
    if (kl::ElemParamAccess(e, request)) {
      if (text[0] != 0) {
        host.PushScriptStr(text);
        return 1;
      }
      lua_pushnumber(L, request.resultNumber);
      if (request.attrType == 0) return 1;
      HostAttributeRecord attr{};
      attr.header.typeID = request.attrType;
      attr.header.index = Int32(request.resultNumber);
      if (HostAttributeGet(&attr) != NoError) return 1;
      attr.header.name[sizeof attr.header.name - 1] = 0;
      host.PushScriptStr(attr.header.name);
      return 2;
    }
  }
  HostAddParType* param = params.FindParam(name);
  if (param == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  const bool isArray = param->typeMod == 2;
  // Tested before the value type, so the dimensions can be asked of string parameters too. If both
  // are negative, the row decides and dim1 is given.
  if (row < 0) return lua_pushnumber(L, param->dim1), 1;
  if (column < 0) return lua_pushnumber(L, param->dim2), 1;
  if (param->typeID == HostParType::CString) {
    const GS::UniChar* wide = nullptr;
    kl::CParamArrayRef array;
    // Script indices start at 1 and the array's at 0, so row 3, column 2 reads (2, 1), and column
    // 0 means the first column. An array asked for without row and column gives nil; row 0 with a
    // column gives an empty text.
    if (row == 0 && column == 0) {
      if (isArray) return lua_pushnil(L), 1;
      wide = params.StrValueW(name);
    } else if (row == 0) {
      wide = u"";
    } else if (params.GetArrayParam(name, array)) {
      wide = array.GetStrW(row - 1, column > 0 ? column - 1 : 0);
    }
    if (wide == nullptr) return lua_pushnil(L), 1;
    char text[kl::kParamTextSize];
    kl::UniToAnsi(text, wide, sizeof text);
    auto* acad = dynamic_cast<kl::CAcadLuaHandler*>(&host);
    // Only a CAcadLuaHandler has autotexts; with other hosts the text goes out unexpanded. The
    // result is a std::string because inserted values can make it longer than the buffer.
    const std::string expanded = acad != nullptr ? kl::ReplaceAutotexts(acad->Autotexts(), text) : text;
    host.PushScriptStr(expanded.c_str());
    return 1;
  }
  // An object's size is read from its record and not from the parameter list. Unless fixedSize is
  // set, the stored number is a ratio to the library part's default: ratio 1.5 with a default a of
  // 0.8 gives 1.2.
  if (kl::IsObject(e) && (kl::Is(name, "a") || kl::Is(name, "b"))) {
    const bool isA = kl::Is(name, "a");
    double size = isA ? e.object.xRatio : e.object.yRatio;
    if (e.object.fixedSize == 0) {
      double a = 0.0, b = 0.0;
      Int32 count = 0;
      GSHandle list = nullptr;
      const GSErrCode err = HostLibPartGetParams(e.object.libInd, &a, &b, &count, &list);
      // Must come before the error check, because raising the error leaves the function and the
      // list would leak.
      HostLibPartParamsDispose(&list);  // frees the array data handles the list holds too
      if (err != NoError) LuaRaiseApiError(L, err);
      size *= isA ? a : b;
    }
    lua_pushnumber(L, size);
    return 1;
  }
  double value = 0.0;
  if (params.GetNum(name, value, row, column))
    lua_pushnumber(L, value);
  else
    lua_pushnil(L);
  return 1;
}

namespace {

// Writes and marks only on a real change, so setting an equal value leaves the mask alone. The
// field must lie inside e, since its distance from e.bytes is the index into the mask; only the
// field's first byte is marked.
template <typename T>
void SetMarked(T& field, T value, HostElementMask* mask, HostElementRecord& e) {
  if (field == value) return;
  field = value;
  if (mask != nullptr) mask->bytes[reinterpret_cast<const UInt8*>(&field) - e.bytes] = 255;
}

// Like SetMarked, but differences within kParamNumTolerance count as equal, so rounding noise from
// a script marks nothing.
void SetMarkedDouble(double& field, double value, HostElementMask* mask, HostElementRecord& e) {
  if (std::fabs(field - value) <= kl::kParamNumTolerance) return;
  field = value;
  if (mask != nullptr) mask->bytes[reinterpret_cast<const UInt8*>(&field) - e.bytes] = 255;
}

// The "#" fields an object's script may set; false for any other name.
bool SetObjectField(CLuaHandler& host, HostElementRecord& e, kl::IParamHandlerBase& params, HostElementMask* mask,
                    const char* name) {
  lua_State* L = host.State();
  std::string work;
  if (kl::Is(name, "#id")) {
    auto* handler = dynamic_cast<CParamHandler*>(&params);
    // The id text is handed to the parameter handler and not written to the record. Any other kind
    // of handler gives false, which sends the caller on to ElemParamAccess.
    if (handler == nullptr) return false;
    const char* text = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
    handler->SetIdText(text);
    return true;
  }
  if (kl::Is(name, "#layer")) return SetMarked(e.header.layer, Int32(luaL_checknumber(L, 2)), mask, e), true;
  struct { const char* name; double* field; } doubles[] = {
      {"#pos.x", &e.object.pos.x}, {"#pos.y", &e.object.pos.y}, {"#level", &e.object.level},
      {"#angle", &e.object.angle}};
  for (const auto& d : doubles)
    if (kl::Is(name, d.name)) return SetMarkedDouble(*d.field, luaL_checknumber(L, 2), mask, e), true;
  if (kl::Is(name, "#pen"))
    return SetMarked(e.object.pen, Int16(Int32(luaL_checknumber(L, 2))), mask, e), true;
  if (kl::Is(name, "#linetype")) {
    // Takes an index or a linetype name. The type is tested strictly, so the string "5" is looked
    // up as a name and not used as index 5.
    Int32 index = lua_type(L, 2) == LUA_TNUMBER ? Int32(lua_tonumber(L, 2)) : 0;
    if (index == 0 && lua_type(L, 2) == LUA_TSTRING)
      index = FindAttrIndex(HostAttrType::Linetype, host.FromScriptStr(lua_tostring(L, 2), work, true), nullptr);
    return SetMarked(e.object.ltypeInd, index, mask, e), true;
  }
  if (kl::Is(name, "#useobjlinetype"))
    return SetMarked(e.object.useOwnLtype, UInt8(luaL_checknumber(L, 2) != 0 ? 1 : 0), mask, e), true;
  return false;
}

}  // namespace

// Returns 0 because the script gets no result; failures are raised as Lua errors. With a null e,
// "#" names are looked up directly in the parameter list.
int LuaSetObjParam(CLuaHandler& host, HostElementRecord* e, kl::IParamHandlerBase& params, HostElementMask* mask) {
  lua_State* L = host.State();
  if (lua_gettop(L) < 2) RaiseLuaError(L, "LuaSetObjParam: params missing");
  const char* name = luaL_checkstring(L, 1);
  std::string work;
  if (name[0] == '#' && e != nullptr) {
    if (kl::IsObject(*e) && SetObjectField(host, *e, params, mask, name)) return 0;
    kl::SElemParamRequest request;
    request.mode = kl::SElemParamRequest::kSet;
    request.name = name;
    // lua_type does not convert, so a numeric string such as "12" is sent as text.
    if (lua_type(L, 2) == LUA_TNUMBER)
      request.number = lua_tonumber(L, 2);
    else
      request.text = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
    if (kl::ElemParamAccess(*e, request)) return 0;
  }
  HostAddParType* param = params.FindParamV(name);
  // Unlike reading, where an unknown name gives nil, writing one is an error.
  if (param == nullptr) RaiseLuaError(L, "LuaSetObjParam: no param %.100s", name);
  const Int32 row = lua_gettop(L) >= 3 ? Int32(luaL_checknumber(L, 3)) : 0;
  const Int32 column = lua_gettop(L) >= 4 ? Int32(luaL_checknumber(L, 4)) : 0;
  const bool isArray = param->typeMod == 2;
  if (param->typeID == HostParType::CString) {
    const std::string text = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
    const std::u16string wide = kl::Wide(text.c_str());
    if (isArray) {
      auto* handler = dynamic_cast<CParamHandler*>(&params);
      if (handler == nullptr) RaiseLuaError(L, "LuaSetObjParam: No support to set str tables");
      kl::CParamArrayRef array;
      if (!handler->GetArrayParam(name, array)) RaiseLuaError(L, "LuaSetObjParam: strtbl err %.100s", name);
      // Row and column count from 1 in scripts, and 0 or a left-out argument means the first: (3,
      // 0) becomes (2, 0).
      const Int32 r = row != 0 ? row - 1 : 0, c = column != 0 ? column - 1 : 0;
      const GS::UniChar* current = array.GetStrW(r, c);
      // The element is written only when it can't be read or its text differs.
      if (current == nullptr || wide != std::u16string(current)) array.SetStrAnsi(r, c, text.c_str());
    } else {
      const std::size_t stored = std::char_traits<char16_t>::length(param->value.uStr);  // the host terminates it
      const std::u16string current(param->value.uStr, stored);
      if (current != wide) params.SetStrV(name, text.c_str());
    }
    return 0;
  }
  double value = 0.0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    value = lua_tonumber(L, 2);
  } else {
    const char* text = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
    // Text given for a numeric parameter is resolved to an attribute index according to the
    // parameter's type.
    value = ParamAttrIndex(param->typeID, text, nullptr, nullptr);
  }
  // Arrays are written each time, because value.real is not the addressed element and says nothing
  // about whether it changed.
  if (isArray || std::fabs(param->value.real - value) > kl::kParamNumTolerance)
    params.SetNumV(name, value, row, column);
  if (e != nullptr && kl::IsObject(*e)) {
    if (kl::Is(name, "a")) e->object.xRatio = value;
    if (kl::Is(name, "b")) e->object.yRatio = value;
  }
  return 0;
}

// Adds to the set without clearing it first. A value that is not a table adds nothing, and items
// that are not readable GUIDs are skipped without an error.
void LuaGetGuidSet(lua_State* L, int index, kl::GuidSet& set) {
  if (!lua_istable(L, index)) return;
  const int n = int(lua_objlen(L, index));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      GS::Guid guid;
      // lua_tostring turns a number into a string in place, but it works on the pushed copy, so
      // the script's table keeps its number.
      if (guid.FromString(lua_tostring(L, -1))) set.insert(guid);
    }
    lua_pop(L, 1);
  }
}

// Throws std::runtime_error when the field is not a table and raises a Lua error when an axis is
// missing. On success the stack is back at its starting height.
void GetVector3DX(CLuaHandler& host, int index, const char* name, double out[3]) {
  lua_State* L = host.State();
  const int top = lua_gettop(L);
  if (index < 0 && index > LUA_REGISTRYINDEX) index = top + index + 1;
  lua_getfield(L, index, name);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    throw std::runtime_error("GetVector3DX: excpected table");
  }
  // The stack is set back before the error is raised: a script error travels with
  // its message on the stack top, which a later settop would drop.
  const char* axes[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    if (!host.GetFieldNumber(axes[i], out[i], -1)) {
      lua_settop(L, top);
      RaiseLuaError(L, "Lua table field %s missing", axes[i]);
    }
  }
  lua_settop(L, top);
}

// Turns both kinds of failure into false. An axis read before the failure may already be in out,
// so use out only after true.
bool GetVector3D(CLuaHandler& host, int index, const char* name, double out[3]) {
  try {
    GetVector3DX(host, index, name, out);
    return true;
  } catch (...) {
    return false;
  }
}

// The target table must be on the stack top; -3 is its position once a key and a value lie above
// it.
void LuaSetVector3D(lua_State* L, const double v[3]) {
  LuaSetFieldNumber(L, "x", v[0], -3);
  LuaSetFieldNumber(L, "y", v[1], -3);
  LuaSetFieldNumber(L, "z", v[2], -3);
}

// Expects the outer table on the stack top and leaves it there: lua_settable takes the name and
// the new table off again.
void LuaSetVector3DField(lua_State* L, const double v[3], const char* name) {
  lua_pushstring(L, name);
  lua_newtable(L);
  LuaSetVector3D(L, v);
  lua_settable(L, -3);
}
