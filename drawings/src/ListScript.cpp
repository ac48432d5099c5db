// The host of listing and machine-file scripts and a loaded script (Drawings/ListScript.hpp).
#include "Drawings/ListScript.hpp"

#include <exception>

#include "Core/BlocksXml.hpp"
#include "Core/Services.hpp"
#include "KlLua/XlLibrary.hpp"

namespace {

// The spreadsheet library's failure is noted once while the add-on is loaded: every
// run makes a host, and the same note on each would bury the run's own lines.
bool g_xlFailureNoted = false;

}  // namespace

void ResetListXlNotice() { g_xlFailureNoted = false; }

CFrameListLuaHandler::CFrameListLuaHandler(const CFrameServices& services) : CFrameElemParentLua(services, nullptr) {
  try {
    RegisterXlLibrary(*this);
  } catch (const std::exception& e) {
    if (!g_xlFailureNoted) {
      g_xlFailureNoted = true;
      services.LogException(e, "xl is not available to listing scripts");
    }
  }
}

CFrameListLuaHandler::~CFrameListLuaHandler() = default;

CFrameListScript::CFrameListScript(const CFrameServices& services)
    : host_(std::make_unique<CFrameListLuaHandler>(services)) {}

CFrameListScript::~CFrameListScript() = default;

bool CFrameListScript::Load(const std::string& path, std::string& error) {
  CFrameListLuaHandler& host = *host_;
  host.OpenLuaCom();
  lua_State* L = host.State();
  const std::string manufacturer = GetManufacturerName(Blocks().Root());
  std::string work;
  lua_pushstring(L, host.ToScriptStr(manufacturer.c_str(), work));
  lua_setglobal(L, "gsManu");
  path_ = path;
  char text[1024] = "";
  if (host.LoadFile(false, true, path.c_str(), text, sizeof text, true, false)) return true;
  error = text;
  return false;
}
