// The support library's script host (see KlLua/AcadLuaHandler.hpp).
#include "KlLua/AcadLuaHandler.hpp"

#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "AcadLuaFunctions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/ParamValues.hpp"
#include "SpText/TextFormat.hpp"

namespace kl {
namespace {

// Sets up a script state with the ac_ functions, loads the autotexts on request and holds the one
// object a script may have open. ObjectOpen fills the record and parameter handler that later gets
// and sets share with the change mask. ObjectClose closes the parameters with that record and mask
// if they were switched to editing, then clears all three; OnAfterCall clears them without that
// step. GetElemWithParams keeps a second handler for reads by GUID, so such reads leave the open
// object alone.
constexpr Int32 kAutotextKind = 7;  // the project's autotexts
constexpr std::size_t kApiErrorSize = 256;

// The autotext block: key and value texts (UTF-8), each zero-terminated, in
// pairs. A block that ends inside a pair keeps the complete pairs only.
void ReadAutotexts(GSHandle block, std::vector<std::pair<std::string, std::string>>& out) {
  if (block == nullptr) return;
  const char* p = *block;
  const char* end = p + BMGetHandleSize(block);
  while (p < end) {
    const char* keyEnd = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    if (keyEnd == nullptr) break;
    const char* value = keyEnd + 1;
    // A key that ends the block leaves value equal to end, and nothing is searched there. The
    // bytes "A\0x\0B\0" give the pair A, x; then B finds no value and the loop stops.
    const char* valueEnd =
        value < end ? static_cast<const char*>(std::memchr(value, 0, static_cast<std::size_t>(end - value))) : nullptr;
    if (valueEnd == nullptr) break;
    out.emplace_back(std::string(p, keyEnd), std::string(value, valueEnd));
    p = valueEnd + 1;
  }
}

}  // namespace

CAcadLuaHandler::CAcadLuaHandler() = default;

CAcadLuaHandler::~CAcadLuaHandler() {
  objParams_.Discard();
  Close();  // the state goes before the records its functions use
}

bool CAcadLuaHandler::InitState(bool loadAutotext, ScriptLibraries libraries) {
  if (!CreateState(libraries)) return false;
  const struct {
    lua_CFunction fn;
    const char* name;
  } functions[] = {
      {LuaElemGet, "ac_elemget"},       {LuaFindObj, "ac_findobj"},        {LuaGetObjParam, "ac_getobjparam"},
      {LuaGetAttrInfo, "ac_getattrinfo"}, {LuaEnvironment, "ac_environment"},
      {LuaObjectOpen, "ac_objectopen"}, {LuaObjectGet, "ac_objectget"},    {LuaObjectSet, "ac_objectset"},
      {LuaObjectClose, "ac_objectclose"}, {LuaMsgBox, "ac_msgbox"},
      {LuaMbsToUtf8, "ac_mbstoutf8"},   {LuaUtf8ToMbs, "ac_utf8tombs"},    {LuaGeo, "ac_geo"},
  };
  for (const auto& f : functions) RegisterFunction(f.fn, f.name);
  // The functions are registered by now, so a false result from here on means only that the
  // autotexts could not be loaded.
  if (!loadAutotext) return true;
  return LoadAutotexts(autotexts_);
}

bool LoadAutotexts(AutotextTable& table) {
  table.clear();
  GSHandle block = nullptr;
  Int32 kind = kAutotextKind;
  const GSErrCode err = HostUtility_GetAutoTexts(&block, &kind);
  if (err == NoError) ReadAutotexts(block, table);
  BMKillHandle(&block);
  return err == NoError;
}

CAcadLuaHandler& CAcadLuaHandler::FromLX(lua_State* L) {
  auto* host = dynamic_cast<CAcadLuaHandler*>(CLuaHandler::FromL(L));
  if (host == nullptr) throw std::runtime_error("CAcadLuaHandler::FromLX");
  return *host;
}

void CAcadLuaHandler::OnAfterCall() {
  openElem_ = HostElementRecord{};
  openMask_ = HostElementMask{};
  objParams_.Discard();
}

bool CAcadLuaHandler::OnSuspendGroups(bool want) {
  bool current = false;
  HostEnvironment_GetGroupsSuspended(&current);
  // The call carries no wanted state, so it is made only when the current state differs. The old
  // state is returned for the caller to pass back later: if groups are not suspended, want true
  // switches and returns false.
  if (current != want) HostElementTool(nullptr, 0, HostSel("SUSP"), nullptr);
  return current;
}

Int32 CAcadLuaHandler::GetCurrWindow() { return GetCurrWindowType(); }

GSErrCode CAcadLuaHandler::GetElemWithParams(const API_Guid& guid, HostElementRecord& record,
                                             CParamHandler** handler) {
  record = HostElementRecord{};
  record.header.guid = guid;
  const GSErrCode err = ACAPI_Element_Get(&record, 0);
  if (err != NoError) return err;
  if (handler == nullptr) return NoError;
  *handler = &elemParams_;
  // Repeated reads of one element reuse the open handler. The whole header is compared byte by
  // byte, so any change in it, not just another GUID, opens the parameters again.
  if (elemParams_.OpenedKind() == CParamHandler::Closed ||
      std::memcmp(&record.header, &cachedHead_, sizeof cachedHead_) != 0) {
    elemParams_.CloseOrDiscard();
    if (!elemParams_.OpenElem(record, false, false)) {
      // A failed open forgets the header, so the next call cannot take the handler for that of an
      // element opened earlier.
      cachedHead_ = HostElementHeader{};
      return elemParams_.GetErrCode() != NoError ? elemParams_.GetErrCode() : APIERR_GENERAL;
    }
    cachedHead_ = record.header;
  }
  return NoError;
}

int CAcadLuaHandler::CheckObjectOpenArgs(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1) RaiseLuaError(L, "ac_objectopen: missing parameter");
  if (IsObjectOpen()) RaiseLuaError(L, "ac_objectopen: already opened - cannot nest");
  return n;
}

int CAcadLuaHandler::ObjectOpen(lua_State* L) {
  CheckObjectOpenArgs(L);
  // When no default object can be opened, nil falls through to luaL_checkstring, which raises the
  // argument error.
  if (lua_isnil(L, 1) && OpenDefaultObject()) return 0;
  OpenObjectByGuid(L, luaL_checkstring(L, 1));
  return 0;
}

void CAcadLuaHandler::OpenObjectByGuid(lua_State* L, const char* text) {
  API_Guid guid{};
  GS::Guid parsed;
  if (parsed.FromString(text)) guid = parsed;
  openElem_ = HostElementRecord{};
  openMask_ = HostElementMask{};
  openElem_.header.guid = guid;
  if (ACAPI_Element_Get(&openElem_, 0) != NoError) {
    openElem_ = HostElementRecord{};
    RaiseLuaError(L, "ac_objectopen: ACAPI_Element_Get failed");
  }
  if (!objParams_.OpenElem(openElem_, false, true)) {  // edit only once a script sets a value
    openElem_ = HostElementRecord{};  // a failed open leaves no object behind
    objParams_.Discard();
    RaiseLuaError(L, "ac_objectopen: Opening object parameters failed");
  }
}

int CAcadLuaHandler::ObjectClose(lua_State* L) {
  if (!IsObjectOpen()) return 0;
  CParamHandler* params = GetObjParams();
  GSErrCode err = NoError;
  // Parameters that were never switched to editing skip Close, so an object that was only read is
  // just discarded below.
  if (params != nullptr && params->OpenedKind() != CParamHandler::Closed && params->IsEdit()) {
    if (!params->Close(GetObjElem(), GetObjMask()))
      err = params->GetErrCode() != NoError ? params->GetErrCode() : APIERR_GENERAL;
  }
  // Cleared before the error is raised, because raising does not return; otherwise a failed close
  // would leave the object's record and parameters behind.
  openElem_ = HostElementRecord{};
  openMask_ = HostElementMask{};
  objParams_.Discard();
  if (err != NoError) LuaRaiseApiError(L, err);
  return 0;
}

int LuaObjectOpen(lua_State* L) { return CAcadLuaHandler::FromLX(L).ObjectOpen(L); }
int LuaObjectClose(lua_State* L) { return CAcadLuaHandler::FromLX(L).ObjectClose(L); }

}  // namespace kl

void LuaRaiseApiError(lua_State* L, GSErrCode code) {
  char text[kl::kApiErrorSize];
  StrPrintf(text, sizeof text, "ArchiCAD API-error %s", kl::AcadErrName(code));
  std::string work;
  CLuaHandler* host = CLuaHandler::FromL(L);
  // The text is passed as an argument, so a percent sign in it is not read as a format; without a
  // host it goes out unconverted.
  RaiseLuaError(L, "%s", host != nullptr ? host->ToScriptStr(text, work) : text);
}
