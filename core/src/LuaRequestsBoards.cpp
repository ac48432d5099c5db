// The reinforcement, board, nailing, saw-cut and accessory requests of sp_request.
// Board panels, element layers, nailing, listings and accessories are not part of
// this build: their requests check what the script gave and then say so, changing
// nothing.
#include <cctype>
#include <cmath>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/LuaHandler.hpp"
#include "Core/OpEnv.hpp"
#include "Core/PlankContainer.hpp"
#include "Core/PlankHandler.hpp"
#include "GSRoot/Guid.hpp"

namespace {

bool FieldNumber(lua_State* L, int index, const char* name, double& out) {
  lua_getfield(L, index, name);
  // Tests the actual type, so a numeric string such as "12" is refused although lua_tonumber would
  // convert it. On failure out keeps its value, and the pop leaves the stack as it was either way.
  const bool ok = lua_type(L, -1) == LUA_TNUMBER;
  if (ok) out = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return ok;
}

}  // namespace

int CFrameLuaHandler::McReinforceCalcSupport(lua_State* L, int argc) {
  // argc does not count the value at stack index 1, so the first parameter sits at index 2; the
  // other requests here read theirs the same way.
  if (argc < 1 || !lua_istable(L, 2)) RaiseLuaError(L, "sp_request/McReinforceCalcSupport: reinforce tbl");
  static const char* const kFields[] = {"xmid", "ymid", "width", "height", "side", "bothsides", "thickness", "begend"};
  // Filled in the order of kFields: v[4] is side and v[7] is begend.
  double v[8] = {};
  for (int i = 0; i < 8; ++i)
    if (!FieldNumber(L, 2, kFields[i], v[i]))
      RaiseLuaError(L, "sp_request/McReinforceCalcSupport: missing paramtable.%s", kFields[i]);
  // NaN would slip through both comparisons, so isfinite comes first. The bounds fit a value whose
  // fraction is dropped: 4.9 passes as 4, while 0.9 and 5 are refused.
  if (!std::isfinite(v[4]) || v[4] < 1 || v[4] >= 5)
    RaiseLuaError(L, "sp_request/McReinforceCalcSupport: side must be 1...4");
  // The same idea with either sign: -1.5 passes, 0.5 and 2 do not.
  if (!std::isfinite(v[7]) || std::fabs(v[7]) < 1 || std::fabs(v[7]) >= 2)
    RaiseLuaError(L, "sp_request/McReinforceCalcSupport: begend must be -1 or 1");
  CurrentPlankX(L, "sp_request/McReinforceCalcSupport: no plank opened");
  RaiseLuaError(L, "sp_request/McReinforceCalcSupport: reinforcing planks are not available");
}

int CFrameLuaHandler::McReinforce2Planks(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McReinforce2Planks: missing plank guid param");
  const char* text = lua_tostring(L, 2);
  GS::Guid guid;
  IFramePlankHandler* plank = nullptr;
  // A missing text, a malformed one, a null GUID and an unknown plank all leave plank null and end
  // in the one error below.
  if (text != nullptr && guid.FromString(text) && !guid.IsNull()) plank = GetPlankX(guid, false);
  if (plank == nullptr) RaiseLuaError(L, "sp_request/McReinforce2Planks: cannot find given plank GUID");
  RaiseLuaError(L, "sp_request/McReinforce2Planks: reinforcing planks are not available");
}

int CFrameLuaHandler::McReinforce2Tbl(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McReinforce2Tbl: missing plank ID base str");
  std::string work;
  const char* given = lua_tostring(L, 2);
  // lua_tostring gives null for a value that is neither string nor number; the base is then empty
  // and is turned down below for having no digit.
  const std::string base = given != nullptr ? FromScriptStr(given, work, true) : "";
  // An ID base numbers its planks: without a number part there is nothing to count.
  bool hasNumber = false;
  // One digit anywhere is enough: "W12" passes, "WALL" does not.
  for (char c : base) hasNumber = hasNumber || std::isdigit(static_cast<unsigned char>(c)) != 0;
  if (!hasNumber) {
    Settings().LogF(nullptr, "RenumReinforcePlanks - bad id base (no renumbering): %s", base.c_str());
    // A bad base is logged, not raised: the script runs on and gets no result values.
    return 0;
  }
  GetOpEnvX();
  RaiseLuaError(L, "sp_request/McReinforce2Tbl: listings are not available");
}

int CFrameLuaHandler::McExplodePanel(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McExplodePanel: missing board guid");
  const char* text = lua_tostring(L, 2);
  if (text != nullptr) FindPlank(text);
  // No board panel opens in this build: whatever the text names is no board.
  RaiseLuaError(L, "sp_request/mc_explodepanel: cannot open board");
}

int CFrameLuaHandler::McNailings(lua_State* L, int argc) {
  // Three parameters are required, but the third is checked only if it is a table; otherwise the
  // key checks are skipped.
  if (argc < 3) RaiseLuaError(L, "sp_request/McNailings: missing parameters");
  if (!lua_istable(L, 2)) RaiseLuaError(L, "sp_request/McNailings: excpected table of guids");
  CFramePlankList list;
  list.AddLuaTable(L, 2, 0xFFFF6005);
  list.AddLuaTable(L, 3, 0x16002);
  if (lua_istable(L, 4)) {
    static const char* const kKeys[] = {"spacing_edge",        "spacing_mid",           "mindist_board",
                                        "maxdist_board",       "mindist_plank",         "mindist_nails",
                                        "spacing_plank_cross", "spacing_plank_parallel"};
    for (const char* key : kKeys) {
      lua_getfield(L, 4, key);
      // Absent keys are allowed here, unlike in McReinforceCalcSupport, so presence and type are
      // noted apart: a missing key passes, 0.15 passes, while 0, -1 and the string "0.15" raise
      // the error.
      const bool present = !lua_isnil(L, -1);
      const bool number = lua_type(L, -1) == LUA_TNUMBER;
      const double value = number ? lua_tonumber(L, -1) : 0;
      // Popped before the check, so each pass of the loop starts with the same stack.
      lua_pop(L, 1);
      // A spacing or distance must be a positive length: zero would nail forever.
      if (present && (!number || !std::isfinite(value) || value <= 0))
        RaiseLuaError(L, "sp_request/McNailings: bad %s", key);
    }
  }
  RaiseLuaError(L, "sp_request/McNailings: nailing is not available");
}

int CFrameLuaHandler::McSawcuts(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McSawcuts: missing element guid");
  GetOpEnvX();
  RaiseLuaError(L, "sp_request/McSawcuts: element layers are not available");
}

int CFrameLuaHandler::McGetAcc(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/mc_getacc: missing element guid");
  GetOpEnvX();
  lua_pushnil(L);  // the accessory index is empty in this build
  // One result is returned, the nil, so the script can test for it instead of having to catch an
  // error.
  return 1;
}
