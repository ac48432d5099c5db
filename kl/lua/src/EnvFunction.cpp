// ac_environment: the script's door to the host's small services, one selector
// per service (language, units, origins, autotexts, GUIDs, layers, the log, the
// selection, element lists, attributes, file dialogs, opening files, solid links).
//
// Guarantees: selectors are compared lower-cased and cut to 255 characters; a
// missing argument is the selector's own error text; the database keepers put the
// previous host database back also when an error ends the call, and a database
// that cannot be read or switched, a selection or element list the host cannot
// read whole and a selection it refuses are the selector's error, never an empty
// or partial answer; nothing a script
// passes is run by a shell (files are opened and dialogs shown through the
// platform's services); "solidsub" asks for links only between elements whose 3D
// boxes overlap, and counts the links the host made, not the ones it refused; a
// script of a restricted state (one that came with a project file or an element's
// data) reaches no file, folder, address or program: the selectors that would
// ("shellopen", "filedialog") are a script error there, before any argument is read.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "AcadLuaFunctions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "KlLua/ElemParams.hpp"
#include "KlLua/ParamValues.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/UiHelpers.hpp"
#include "KlgeoSpace/Acad3DCollision.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

constexpr std::size_t kSelectorSize = 256;
constexpr std::size_t kUnitTextSize = 256;
constexpr std::size_t kLayerNameSize = 256;
constexpr std::size_t kFilterSize = 1024;   // filter text: at most 1022 characters
constexpr std::size_t kPathSize = 260;
constexpr Int32 kLayerStateCreate = -2;
constexpr Int32 kFloorPlanWindow = 1;
constexpr Int32 kSelectFlags = CAcadElemSelect::kClearSelection | CAcadElemSelect::kSilent;
constexpr Int32 kAcVersion = 2400;
constexpr int kBitCount = 64;

// The code page of the COM bridge's string conversions: add-on wide.
Int32 gLuaComCodePage = 0;

void Need(lua_State* L, int n, int needed, const char* selector) {
  if (n < needed) RaiseLuaError(L, "ac_environment/%s: missing param", selector);
}

short UnitKind(const char* text) {
  if (std::strcmp(text, "angle") == 0) return kUnitKindAngle;
  if (std::strcmp(text, "area") == 0) return kUnitKindArea;
  if (std::strcmp(text, "volume") == 0) return kUnitKindVolume;
  return 6;
}

int PrefSet(const char* text) {
  if (std::strcmp(text, "calc") == 0) return kUnitsCalculation;
  if (std::strcmp(text, "dim") == 0) return kUnitsDimensions;
  return kUnitsWorking;
}

std::string Lower(const char* text, std::size_t limit) {
  std::string out;
  for (const char* p = text; *p != 0 && out.size() < limit; ++p)
    out += char(std::tolower(static_cast<unsigned char>(*p)));
  return out;
}

void PushGuidList(lua_State* L, const CElemListHolder& list) {
  lua_newtable(L);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    lua_pushstring(L, GS::Guid(list.GetElemPtrX(i)->guid).ToString().c_str());
    lua_rawseti(L, -2, int(i + 1));
  }
}

int Layer(CAcadLuaHandler& host, lua_State* L, int n) {
  std::string work;
  const std::string name = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
  const Int32 state = Int32(luaL_checknumber(L, 3));
  if (state == kLayerStateCreate) {
    Int32 index = 0;
    const GSErrCode err = GetOrCreateLayer(name.c_str(), index);
    lua_pushnumber(L, err == NoError ? index : err);
    return 1;
  }
  const Int32 mask = n > 3 ? Int32(lua_tonumber(L, 4)) : 1;
  const Int32 newBits = (state ^ 1) & mask;
  const std::string pattern = Lower(name.c_str(), kLayerNameSize - 1);
  Int32 count = 0;
  if (HostAttributeGetCount(HostAttrType::Layer, &count) != NoError) count = 0;
  Int32 result = 0;
  bool first = true;
  for (Int32 i = 1; i <= count; ++i) {
    HostAttributeRecord attr{};
    attr.header.typeID = HostAttrType::Layer;
    attr.header.index = i;
    if (HostAttributeGet(&attr) != NoError) continue;
    attr.header.name[sizeof attr.header.name - 1] = 0;
    if (!WildcardMatch(pattern.c_str(), Lower(attr.header.name, kLayerNameSize - 1).c_str())) continue;
    const Int32 flags = attr.header.flags;  // sign-extended
    if (first) result = flags ^ 1;
    first = false;
    if (state >= 0 && (flags & mask) != newBits) {
      attr.header.flags = Int16((flags & ~mask) | newBits);
      HostAttributeModify(&attr, nullptr);
    }
  }
  lua_pushnumber(L, result);
  return 1;
}

// The database keeper of a selector: one whose current database cannot be read
// could not put it back, so the selector fails before anything is switched.
void NeedKeeper(lua_State* L, const CAcadDatabaseKeeper& keeper, const char* selector) {
  if (keeper.Error() != NoError)
    RaiseLuaError(L, "ac_environment/%s: the current database cannot be read (host error %d)", selector,
                  int(keeper.Error()));
}

// A list the host could not fill whole is no answer: "none found" would be a guess.
void NeedFilled(lua_State* L, GSErrCode err, const char* selector) {
  if (err != NoError && err != APIERR_NOSEL)
    RaiseLuaError(L, "ac_environment/%s: the elements cannot be listed (host error %d)", selector, int(err));
}

int SetSel(CAcadLuaHandler& host, lua_State* L, int n) {
  CAcadDatabaseKeeper keeper;
  NeedKeeper(L, keeper, "setsel");
  CAcadElemSelect select(0, kSelectFlags);
  CAcadWaitCursor cursor;
  Need(L, n, 2, "setsel");
  host.UseWorkDatabase();
  if (lua_isnil(L, 2)) {
    const GSErrCode err = HostSelectionClear();
    if (err != NoError)
      RaiseLuaError(L, "ac_environment/setsel: the selection cannot be emptied (host error %d)", int(err));
    return 0;
  }
  luaL_checktype(L, 2, LUA_TTABLE);
  const int count = int(lua_objlen(L, 2));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, i);
    GS::Guid guid;
    const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    if (text != nullptr && guid.FromString(text)) {
      // A GUID of no element is passed over; one the host cannot read fails the
      // selector instead of leaving the element out of the selection.
      HostElementRecord element{};
      element.header.guid = guid;
      const GSErrCode err = ACAPI_Element_Get(&element, 0);
      if (err == NoError) {
        select.AddElem(element);
      } else if (err != APIERR_BADID && err != APIERR_DELETED) {
        RaiseLuaError(L, "ac_environment/setsel: element %s cannot be read (host error %d)", text, int(err));
      }
    }
    lua_pop(L, 1);
  }
  if (!select.Select()) RaiseLuaError(L, "ac_environment/setsel: the elements cannot be selected");
  return 0;
}

int GetAll(CAcadLuaHandler& host, lua_State* L, int n) {
  Need(L, n, 3, "getall");
  CAcadDatabaseKeeper keeper;
  NeedKeeper(L, keeper, "getall");
  CElemListHolder list;
  host.UseWorkDatabase();
  Int32 filter = Int32(luaL_checknumber(L, 2));
  if (filter == -1) filter = host.GetCurrWindow() == kFloorPlanWindow ? 6 : 2;
  for (int i = 3; i <= n; ++i) NeedFilled(L, list.Fill(Int32(luaL_checknumber(L, i)), UInt32(filter), false), "getall");
  PushGuidList(L, list);
  return 1;
}

int FileDialogSelector(lua_State* L, int n) {
  Need(L, n, 5, "filedialog");
  const bool save = lua_toboolean(L, 2) != 0;
  const char* title = luaL_checkstring(L, 3);
  const char* filterText = luaL_checkstring(L, 4);
  const char* extension = luaL_checkstring(L, 5);
  // The platform's dialog takes the filter in its "|"-separated form.
  char filter[kFilterSize] = {};
  std::snprintf(filter, kFilterSize - 1, "%s", filterText);
  char path[kPathSize] = "";
  if (!FileDialog(save, path, sizeof path, title, filter, extension, false)) return 0;
  lua_pushstring(L, path);
  return 1;
}

// The element's 3D box as the host answers it; false when the element or its 3D
// information cannot be read.
bool ElementBox(const API_Guid& guid, CklgeoBox3D& box) {
  HostElementRecord element{};
  element.header.guid = guid;
  if (ACAPI_Element_Get(&element, 0) != NoError) return false;
  HostElem3DInfo info{};
  if (HostElementGet3DInfo(&guid, &info) != NoError) return false;
  const API_Box3D& b = info.bounds;
  box = CklgeoBox3D{b.xMin, b.yMin, b.zMin, b.xMax, b.yMax, b.zMax};
  return true;
}

// Contact callback: the operator GUID a box of the world carries joins the set.
int CollectOperator(void* user, void*, void* data) {
  if (user != nullptr) static_cast<GuidSet*>(data)->insert(*static_cast<const API_Guid*>(user));
  return 0;
}

// Solid subtraction links between every target and the operators whose boxes
// overlap its box; the boxes pick the candidate pairs, the host decides on each.
int SolidSub(lua_State* L) {
  if (!lua_istable(L, 2) || !lua_istable(L, 3)) RaiseLuaError(L, "sp_request/solidsub: Need two table parameters");
  GuidSet targets, operators;
  LuaGetGuidSet(L, 2, targets);
  LuaGetGuidSet(L, 3, operators);
  CklgeoAcad3DCollision world(CklgeoAcad3DCollision::kDefaultGap);
  CAcadDatabaseKeeper keeper(true);
  // Boxes read in another view would be that view's.
  if (keeper.Error() != NoError)
    RaiseLuaError(L, "sp_request/solidsub: the floor plan cannot be made current (host error %d)", int(keeper.Error()));
  // The boxes carry pointers to the set's GUIDs, which stay in place while the set lives.
  for (const API_Guid& op : operators) {
    CklgeoBox3D box;
    if (ElementBox(op, box)) world.AddBox(box, const_cast<API_Guid*>(&op));
  }
  int count = 0;
  GuidSet touching;
  for (const API_Guid& target : targets) {
    CklgeoBox3D box;
    if (!ElementBox(target, box)) continue;
    touching.clear();
    world.ContactTest(box, CollectOperator, &touching);
    for (const API_Guid& op : touching)
      if (HostSolidLinkCreate(&target, &op, HostSolidOperation::Subtract, 0) == NoError) ++count;
  }
  lua_pushnumber(L, count);
  return 1;
}

// The selectors that open a file, folder, address or program, or show a file
// dialog: none of them is for a restricted state.
bool ReachesOutside(const char* selector) {
  return std::strcmp(selector, "shellopen") == 0 || std::strcmp(selector, "filedialog") == 0;
}

}  // namespace

int LuaEnvironment(lua_State* L) {
  CAcadLuaHandler& host = CAcadLuaHandler::FromLX(L);
  const int n = lua_gettop(L);
  if (n < 1) RaiseLuaError(L, "ac_environment: missing param");
  const std::string selector = Lower(luaL_checkstring(L, 1), kSelectorSize - 1);
  const char* s = selector.c_str();
  if (host.Libraries() == ScriptLibraries::Embedded && ReachesOutside(s))
    RaiseLuaError(L, "ac_environment/%s: not available to a script from a project or an element", s);
  std::string work;
  if (std::strcmp(s, "lang") == 0) {
    lua_pushstring(L, GetHostLanguage());
    return 1;
  }
  if (std::strcmp(s, "ntos") == 0) {
    Need(L, n, 4, "ntos");
    const double value = luaL_checknumber(L, 2);
    const short kind = UnitKind(luaL_checkstring(L, 3));
    const int set = PrefSet(luaL_checkstring(L, 4));
    char text[kUnitTextSize] = "";
    const char* suffix = FormatUnitValue(value, kind, text, sizeof text, set, nullptr);
    lua_pushstring(L, text);
    lua_pushstring(L, suffix != nullptr ? suffix : "");
    return 2;
  }
  if (std::strcmp(s, "units") == 0) {
    Need(L, n, 3, "units");
    const short kind = UnitKind(luaL_checkstring(L, 2));
    const int set = PrefSet(luaL_checkstring(L, 3));
    char text[kUnitTextSize] = "";
    UnitFormatInfo info;
    const char* suffix = FormatUnitValue(0.0, kind, text, sizeof text, set, &info);
    lua_pushnumber(L, info.lengthUnit);
    lua_pushstring(L, suffix != nullptr ? suffix : "");
    lua_pushnumber(L, double(static_cast<std::int64_t>(info.factor)));
    lua_pushnumber(L, info.decimals);
    return 4;
  }
  if (std::strcmp(s, "userorigin") == 0) {
    API_Coord3D origin{0.0, 0.0, 0.0};
    if (HostDatabase_GetUserOrigin(&origin) != NoError) origin = API_Coord3D{0.0, 0.0, 0.0};
    lua_pushnumber(L, origin.x);
    lua_pushnumber(L, origin.y);
    lua_pushnumber(L, origin.z);
    return 3;
  }
  if (std::strcmp(s, "reflevels") == 0) {
    HostPrefs prefs{};
    Int32 kind = HostPrefsKind::RefLevels;
    HostEnvironment_GetPrefs(&prefs, &kind);
    lua_pushnumber(L, prefs.refLevels.refLevel1);
    lua_pushnumber(L, prefs.refLevels.refLevel2);
    return 2;
  }
  if (std::strcmp(s, "parsetext") == 0) {
    Need(L, n, 2, "autotext");
    const std::string text = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
    AutotextTable table;
    LoadAutotexts(table);
    const std::string out = ReplaceAutotexts(table, text.c_str());
    host.PushScriptStr(out.c_str());
    return 1;
  }
  if (std::strcmp(s, "createguid") == 0) {
    const GS::Guid guid = GS::Guid::Generate();
    if (guid == GS::Guid()) RaiseLuaError(L, "ac_environment/createguid: failed");
    lua_pushstring(L, guid.ToString().c_str());
    return 1;
  }
  if (std::strcmp(s, "strreplace") == 0) {
    Need(L, n, 4, "strreplace");
    std::size_t length = 0, searchLength = 0, replacementLength = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    const char* search = luaL_checklstring(L, 3, &searchLength);
    const char* replacement = luaL_checklstring(L, 4, &replacementLength);
    std::string out(text, length);
    if (searchLength > 0) {
      std::string result;
      std::size_t from = 0, at = 0;
      while ((at = out.find(search, from, searchLength)) != std::string::npos) {
        result.append(out, from, at - from).append(replacement, replacementLength);
        from = at + searchLength;
      }
      result.append(out, from, std::string::npos);
      out.swap(result);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
  }
  if (std::strcmp(s, "layer") == 0) {
    Need(L, n, 3, "layer");
    return Layer(host, L, n);
  }
  if (std::strcmp(s, "rebuild") == 0) {
    if (n >= 2 && Int32(luaL_checknumber(L, 2)) != 0) HostDoCommand_Rebuild();
    HostDoCommand_Redraw();
    return 0;
  }
  if (std::strcmp(s, "tolog") == 0) {
    Need(L, n, 2, "tolog");
    std::string text = host.FromScriptStr(luaL_checkstring(L, 2), work, true);
    if (!text.empty() && text.back() != '\n') text += '\n';
    CAcadLogWnd::AddText(text.c_str());
    return 0;
  }
  if (std::strcmp(s, "bittest") == 0) {
    Need(L, n, 3, "bittest");
    const std::int64_t value = static_cast<std::int64_t>(luaL_checknumber(L, 2));
    int bit = int(static_cast<std::int64_t>(luaL_checknumber(L, 3)) % kBitCount);
    if (bit < 0) bit += kBitCount;
    lua_pushnumber(L, double((value >> bit) & 1));
    return 1;
  }
  if (std::strcmp(s, "getsel") == 0) {
    CAcadDatabaseKeeper keeper;
    NeedKeeper(L, keeper, "getsel");
    host.UseWorkDatabase();
    CElemListHolder list;
    NeedFilled(L, list.FillFromSelection(0, false, true, false, true), "getsel");
    if (list.Count() == 0)
      lua_pushnil(L);
    else
      PushGuidList(L, list);
    return 1;
  }
  if (std::strcmp(s, "setsel") == 0) return SetSel(host, L, n);
  if (std::strcmp(s, "suspendgroups") == 0) {
    const bool wanted = n >= 2 ? lua_toboolean(L, 2) != 0 : true;
    lua_pushboolean(L, host.OnSuspendGroups(wanted) ? 1 : 0);
    return 1;
  }
  if (std::strcmp(s, "getcurrwindow") == 0) {
    lua_pushnumber(L, host.GetCurrWindow());
    return 1;
  }
  if (std::strcmp(s, "getall") == 0) return GetAll(host, L, n);
  if (std::strcmp(s, "filterelem") == 0) {
    Need(L, n, 3, "filterelem");
    CAcadDatabaseKeeper keeper(true);
    NeedKeeper(L, keeper, "filterelem");
    GS::Guid guid;
    guid.FromString(luaL_checkstring(L, 2));
    const API_Guid g = guid;
    lua_pushboolean(L, HostElementFilter(&g, UInt32(luaL_checknumber(L, 3)), 0, nullptr) ? 1 : 0);
    return 1;
  }
  if (std::strcmp(s, "findattr") == 0) {
    Need(L, n, 3, "findattr");
    const Int32 type = Int32(luaL_checknumber(L, 2));
    const std::string text = host.FromScriptStr(luaL_checkstring(L, 3), work, true);
    lua_pushnumber(L, FindAttrIndex(type, text.c_str(), nullptr));
    return 1;
  }
  if (std::strcmp(s, "filedialog") == 0) return FileDialogSelector(L, n);
  if (std::strcmp(s, "luacomchars") == 0) {
    Need(L, n, 2, "luacomchars");
    const Int32 previous = gLuaComCodePage;
    gLuaComCodePage = Int32(luaL_checknumber(L, 2));
    lua_pushnumber(L, previous);
    return 1;
  }
  if (std::strcmp(s, "acver") == 0) {
    lua_pushnumber(L, kAcVersion);
    return 1;
  }
  if (std::strcmp(s, "solidsub") == 0) return SolidSub(L);
  if (std::strcmp(s, "shellopen") == 0) {
    Need(L, n, 2, "shellopen");
    const char* target = luaL_checkstring(L, 2);
    const std::string mbs = host.IsScriptUtf8() ? Utf8ToMbs(target) : std::string(target);
    lua_pushboolean(L, ShellOpen(mbs.c_str()) ? 1 : 0);
    return 1;
  }
  if (std::strcmp(s, "setclipboard") == 0) {
    // The text on the system clipboard, read in the script's encoding; false when
    // the clipboard refused it.
    Need(L, n, 2, "setclipboard");
    lua_pushboolean(L, CopyTextToClipboard(luaL_checkstring(L, 2), host.IsScriptUtf8()) ? 1 : 0);
    return 1;
  }
  RaiseLuaError(L, "ac_environment: bad selector");
}

}  // namespace kl
