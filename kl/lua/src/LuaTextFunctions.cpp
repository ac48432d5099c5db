// ac_msgbox, ac_mbstoutf8 and ac_utf8tombs: a message box and the text
// conversions between the host's multibyte code and UTF-8. A script's text is
// shown as it is: it is never used as a format.
#include <string>

#include "AcadLuaFunctions.hpp"
#include "GSRoot/UniString.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlUi/Messages.hpp"
#include "SpText/CharCodes.hpp"

namespace kl {
namespace {

constexpr Int32 kStopBox = 16;  // OK button with the stop icon

}  // namespace

int LuaMsgBox(lua_State* L) {
  if (lua_gettop(L) < 1) RaiseLuaError(L, "ac_msgbox: missing param");
  const char* text = luaL_checkstring(L, 1);
  CLuaHandler* host = CLuaHandler::FromL(L);
  std::string utf8 = host != nullptr && host->IsScriptUtf8() ? std::string(text) : MbsToUtf8(text);
  kl::MsgBox(kStopBox, utf8.c_str(), nullptr);
  return 0;
}

int LuaMbsToUtf8(lua_State* L) {
  if (lua_gettop(L) < 1) RaiseLuaError(L, "ac_mbstoutf8: missing param");
  const std::string out = MbsToUtf8(luaL_checkstring(L, 1));
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int LuaUtf8ToMbs(lua_State* L) {
  if (lua_gettop(L) < 1) RaiseLuaError(L, "ac_utf8tombs: missing param");
  const char* text = luaL_checkstring(L, 1);
  const GSCharCode code = lua_gettop(L) >= 2 ? static_cast<GSCharCode>(luaL_checknumber(L, 2)) : CC_Default;
  const GS::UniString wide(text, CC_UTF8);
  const std::string out = wide.ToCStr(code).Str();
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

}  // namespace kl
