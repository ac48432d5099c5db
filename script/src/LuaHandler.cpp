// The add-on's script host: planks as open objects, the sp_request dispatch and
// the script options dialog (see Script/LuaHandler.hpp).
#include "Script/LuaHandler.hpp"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"

namespace {

// Longest part of an exception's own text, in bytes, that goes into a script error message.
constexpr std::size_t kExceptionTextMax = 495;

// What Lua's C++ build throws for a script error: it must pass on untouched.
bool IsLuaThrow(const std::type_info* type) {
  // The type is null when the current exception is not a C++ one. Some ABIs put a '*' before the
  // name, which is skipped. The literal is the mangled form of a pointer to lua_longjmp: P for
  // pointer, 11 for the length of the name.
  if (type == nullptr) return false;
  const char* name = type->name();
  if (*name == '*') ++name;
  return std::strcmp(name, "P11lua_longjmp") == 0;
}

// The demangled name is allocated with malloc, so the unique_ptr releases it with free. If
// demangling fails, the raw name is used.
std::string TypeNameOf(const std::exception& e) {
  const char* raw = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> nice(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
  return status == 0 && nice != nullptr ? std::string(nice.get()) : std::string(raw);
}

// Entry point of sp_request in Lua. It normalises the selector and hands over to the host that
// owns the state. The count passed on still includes the selector: sp_request("PlankInfo", x)
// arrives as "plankinfo" with argc 2.
int LuaSpRequest(lua_State* L) {
  const int argc = lua_gettop(L);
  if (argc < 1) RaiseLuaError(L, "sp_request: missing selector");
  std::size_t length = 0;
  const char* given = luaL_checklstring(L, 1, &length);
  char selector[kSelectorMax + 1];
  const std::size_t n = length < kSelectorMax ? length : kSelectorMax;
  // The cast matters because tolower is undefined for negative char values. Text beyond
  // kSelectorMax is dropped, not reported.
  for (std::size_t i = 0; i < n; ++i)
    selector[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(given[i])));
  selector[n] = '\0';
  auto* host = dynamic_cast<CFrameLuaHandler*>(CLuaHandler::FromL(L));
  if (host == nullptr) RaiseLuaError(L, "sp_request: no script host");
  return host->OnRequest(L, selector, argc);
}

}  // namespace

CFrameLuaHooks& LuaHooks() { return Program().Get<CFrameLuaHooks>(); }

// --- the host --------------------------------------------------------------------------

CFrameLuaHandler::CFrameLuaHandler(const CFrameServices& services, bool loadAutotext, bool withOptionsDialog,
                                   ScriptLibraries libraries)
    : services_(services) {
  // The state has to exist before the dialog and sp_request can register their functions in it.
  InitState(loadAutotext, libraries);
  if (withOptionsDialog) {
    optDlg_ = std::make_unique<CFrameLuaOptDlg>(services, EnvOwn().LangRecord().strBase + kLuaOptDlgOffset);
    optDlg_->RegisterLua(*this);
  }
  RegisterFunction(LuaSpRequest, "sp_request");
}

CFrameLuaHandler::CFrameLuaHandler(const CFrameCmdContext& ctx, bool loadAutotext, bool withOptionsDialog,
                                   ScriptLibraries libraries)
    : CFrameLuaHandler(ctx.Services(), loadAutotext, withOptionsDialog, libraries) {
  // Set only after the delegated constructor has run, so the setup works without a context. Only
  // the address is kept: the context must outlive this host.
  ctx_ = &ctx;
}

const CFrameCmdContext& CFrameLuaHandler::ContextX() const {
  if (ctx_ == nullptr) {
    kl::CAcadException none("CFrameSettings::GetOpEnvX: No environment");
    none.errorCode = kFrameError;
    throw none;
  }
  return *ctx_;
}

CFrameLuaHandler::~CFrameLuaHandler() {
  // The dialog registered itself with this host, so it goes while the Lua state is still open.
  optDlg_.reset();
  Close();
}

// The stored pointer is looked up in the command's container before it is dereferenced. A plank
// that has left the container during the script therefore reads as "none open" instead of being
// reached through a stale pointer. Without a context the result is null as well.
IFramePlankHandler* CFrameLuaHandler::CurrentPlank() const {
  if (currentPlank_ == nullptr) return nullptr;
  if (ctx_ == nullptr || !ctx_->Container().Contains(currentPlank_)) return nullptr;
  return currentPlank_->ToPlank();
}

IFramePlankHandler& CFrameLuaHandler::CurrentPlankX(lua_State* L, const char* error) {
  IFramePlankHandler* plank = CurrentPlank();
  // RaiseLuaError does not come back, so the dereference below never sees null. The text goes in
  // as an argument, so percent signs in it are not taken as format directives.
  if (plank == nullptr) RaiseLuaError(L, "%s", error);
  return *plank;
}

std::string CFrameLuaHandler::PlankRef(CFrameElemBase& handler) const {
  return ctx_ != nullptr ? MakePlankRef(*ctx_, handler) : std::string();
}

IFramePlankHandler* CFrameLuaHandler::FindPlank(const char* ref) {
  return ctx_ != nullptr ? FindPlankByRef(*ctx_, ref != nullptr ? ref : "") : nullptr;
}

// Makes the plank the open object and restarts its change flag, so that Changed() later tells
// whether the script itself wrote something. The earlier state is kept in changedBeforeOpen_ and
// put back by ReleaseCurrentPlank or CloseCurrentPlank. Releasing the previous plank must come
// first, because it still needs the old value of that member.
void CFrameLuaHandler::SetCurrentPlank(IFramePlankHandler& plank) {
  ReleaseCurrentPlank();
  kl::CParamHandler& params = plank.GetParams();
  params.SetGrowArrays(true);
  // The machining table parameters are to be current: a changed list goes into
  // them, and the next machining request reads them again.
  if (plank.McListLoaded()) plank.SaveAndFreeMcList();
  currentPlank_ = &plank;
  // Read after the machining list was saved, so that a change made by that saving counts as one
  // from before the opening and is not lost by ClearChanged.
  changedBeforeOpen_ = params.Changed();
  params.ClearChanged();
  *kl::CAcadLuaHandler::GetObjElem() = plank.Elem();
  *kl::CAcadLuaHandler::GetObjMask() = plank.Mask();
}

// Lets go of the plank without the update that CloseCurrentPlank runs. If the flag was set before
// the opening and the script wrote nothing, it is set again; otherwise the command would lose
// sight of the earlier change.
void CFrameLuaHandler::ReleaseCurrentPlank() {
  IFramePlankHandler* plank = CurrentPlank();
  currentPlank_ = nullptr;
  if (plank == nullptr || !plank->HasParams()) return;
  if (!plank->GetParams().Changed() && changedBeforeOpen_) plank->GetParams().SetChanged();
}

// For an open plank this is its live parameter set, so script writes land directly in the
// command's handler. GetObjElem and GetObjMask follow the same pattern, with the base class as the
// fallback.
kl::CParamHandler* CFrameLuaHandler::GetObjParams() {
  IFramePlankHandler* plank = CurrentPlank();
  return plank != nullptr ? &plank->GetParams() : kl::CAcadLuaHandler::GetObjParams();
}

HostElementRecord* CFrameLuaHandler::GetObjElem() {
  IFramePlankHandler* plank = CurrentPlank();
  return plank != nullptr ? &plank->Elem() : kl::CAcadLuaHandler::GetObjElem();
}

HostElementMask* CFrameLuaHandler::GetObjMask() {
  IFramePlankHandler* plank = CurrentPlank();
  return plank != nullptr ? &plank->Mask() : kl::CAcadLuaHandler::GetObjMask();
}

// A plank known to the command is answered from its handler, so the script sees changes the
// command holds. The record is copied, but the parameter handler is the plank's own and must not
// be freed by the caller.
GSErrCode CFrameLuaHandler::GetElemWithParams(const API_Guid& guid, HostElementRecord& record,
                                              kl::CParamHandler** handler) {
  if (ctx_ != nullptr) {
    if (IFramePlankHandler* plank = ctx_->GetPlank(guid, false)) {
      record = plank->Elem();
      if (handler != nullptr) *handler = &plank->GetParams();
      return NoError;
    }
  }
  return kl::CAcadLuaHandler::GetElemWithParams(guid, record, handler);
}

bool CFrameLuaHandler::OnSuspendGroups(bool want) {
  if (ctx_ == nullptr) return kl::CAcadLuaHandler::OnSuspendGroups(want);
  CFrameOpEnv* env = &ctx_->Scope();
  // A request to resume is only logged; the code then goes on and suspends the groups all the
  // same.
  if (!want) ctx_->Log(nullptr, "LUA-WARNING: CFrameLuaHandler::OnSuspendGroups: Can only suspend groups");
  env->SuspendGroups();
  // A refused suspension fails the script's command rather than end it with the
  // groups not suspended as asked.
  bool on = false;
  if (HostEnvironment_GetGroupsSuspended(&on) != NoError || !on)
    RaiseLuaError(State(), "ac_environment: groups could not be suspended");
  // The script asked for suspended groups: they stay so after the command.
  env->KeepGroupsSuspended();
  return !env->TurnedGroupsSuspensionOn();
}

Int32 CFrameLuaHandler::GetCurrWindow() {
  // A command may have switched to the floor plan; the script sees where the user was.
  if (ctx_ != nullptr) return ctx_->Scope().OwnStartDatabase().typeID;
  return kl::CAcadLuaHandler::GetCurrWindow();
}

// Takes one of three ways: nil tries the default object, a text starting with '>' opens an element
// directly by GUID, and other text is looked up as a plank reference of the command, with the base
// class as the fallback. The arguments are checked before the current plank is released, so a bad
// call leaves it open.
int CFrameLuaHandler::ObjectOpen(lua_State* L) {
  CheckObjectOpenArgs(L);
  ReleaseCurrentPlank();
  plainGuid_ = API_Guid{};
  // If no default object could be opened, nil runs on into luaL_checkstring, which raises the
  // argument error.
  if (lua_isnil(L, 1) && OpenDefaultObject()) return 0;
  const char* text = luaL_checkstring(L, 1);
  if (text[0] == '>') {
    CheckObjectOpenArgs(L);
    OpenObjectByGuid(L, text + 1);
    // Remembered so that ObjectClose can tell whether the directly opened element is also held by
    // the command.
    plainGuid_ = kl::CAcadLuaHandler::GetObjElem()->header.guid;
    return 0;
  }
  IFramePlankHandler* plank = FindPlank(text);
  if (plank == nullptr) return kl::CAcadLuaHandler::ObjectOpen(L);
  SetCurrentPlank(*plank);
  return 0;
}

void CFrameLuaHandler::CloseCurrentPlank() {
  if (IFramePlankHandler* plank = CurrentPlank()) {
    // Cleared before the update runs, so nothing called from there finds this plank as the open
    // object. The local pointer carries on the work.
    currentPlank_ = nullptr;
    kl::CParamHandler& params = plank->GetParams();
    if (params.Changed()) {
      plank->FreeMcList();  // the parameters are newer than the cached list
      plank->RunUpdateBeforeSave();
    } else if (changedBeforeOpen_) {
      params.SetChanged();
    }
  }
  // Also drops a pointer that CurrentPlank rejected because the container no longer holds it.
  currentPlank_ = nullptr;
}

int CFrameLuaHandler::ObjectClose(lua_State* L) {
  CloseCurrentPlank();
  // One writer per element: the command saves its handler at its close, and a
  // plain write now would be overwritten or would overwrite it.
  const API_Guid plain = plainGuid_;
  // Cleared before the check, since the error raised below leaves the function and would otherwise
  // keep the old GUID for the next close.
  plainGuid_ = API_Guid{};
  // Calls the base version explicitly: it is the parameters of the directly opened object that
  // matter here, not those of a plank.
  kl::CParamHandler* params = kl::CAcadLuaHandler::GetObjParams();
  if (IsObjectOpen() && ctx_ != nullptr && !IsNullGuid(plain) && params->IsEdit() && params->Changed() &&
      ctx_->Container().Find(plain) != nullptr) {
    // The order counts: the edits are discarded, then the base class closes the object, and only
    // then comes the error, because nothing after the raise is executed. The script can go on to
    // open another object if it catches the error.
    params->Discard();
    kl::CAcadLuaHandler::ObjectClose(L);
    RaiseLuaError(L, "ac_objectclose: element %s is held by the command - open it by its reference to change it",
                  GS::Guid(plain).ToString().c_str());
  }
  return kl::CAcadLuaHandler::ObjectClose(L);
}

// --- dispatch --------------------------------------------------------------------------

const CFrameLuaHandler::RequestEntry CFrameLuaHandler::kRequests[] = {
    {"matlist", &CFrameLuaHandler::MatList},
    {"singlemat", &CFrameLuaHandler::SingleMat},
    {"plankinfo", &CFrameLuaHandler::PlankInfo},
    {"plankx", &CFrameLuaHandler::PlankX},
    {"getpoly", &CFrameLuaHandler::GetPoly},
    {"mc_getenv", &CFrameLuaHandler::McGetEnv},
    {"mc_swapgroref", &CFrameLuaHandler::McSwapGroRefRequest},
    {"mc_rotgro", &CFrameLuaHandler::McRotGro},
    {"mc_getgroinfo", &CFrameLuaHandler::McGetGroInfo},
    {"mc_gettenoninfo", &CFrameLuaHandler::McGetTenonInfo},
    {"mc_getcutinfo", &CFrameLuaHandler::McGetCutInfo},
    {"mc_getnewmcid", &CFrameLuaHandler::McGetNewMcId},
    {"mc_findtextpos", &CFrameLuaHandler::McFindTextPos},
    {"op_get", &CFrameLuaHandler::OpGet},
    {"op_del", &CFrameLuaHandler::OpDel},
    {"getselplanks", &CFrameLuaHandler::GetSelPlanks},
    {"getsellisting", &CFrameLuaHandler::GetSelListing},
    {"mc_reinforcecalcsupport", &CFrameLuaHandler::McReinforceCalcSupport},
    {"mc_reinforce2planks", &CFrameLuaHandler::McReinforce2Planks},
    {"mc_reinforce2tbl", &CFrameLuaHandler::McReinforce2Tbl},
    {"mc_explodepanel", &CFrameLuaHandler::McExplodePanel},
    {"mc_nailings", &CFrameLuaHandler::McNailings},
    {"mc_sawcuts", &CFrameLuaHandler::McSawcuts},
    {"elem_runscript", &CFrameLuaHandler::ElemRunScript},
    {"mc_getacc", &CFrameLuaHandler::McGetAcc},
    {"getbegendplane", &CFrameLuaHandler::GetBegEndPlane},
    {"adjustbegend", &CFrameLuaHandler::AdjustBegEnd},
    {"cutplank", &CFrameLuaHandler::CutPlank},
    {"joinplanks", &CFrameLuaHandler::JoinPlanks},
    {"adjusttoside", &CFrameLuaHandler::AdjustToSide},
    {"delplank", &CFrameLuaHandler::DelPlank},
    {"editplank", &CFrameLuaHandler::EditPlank},
    {"boardgap", &CFrameLuaHandler::BoardGap},
    {"cmpplanks", &CFrameLuaHandler::CmpPlanks},
    {"splang", &CFrameLuaHandler::SpLang},
    {"sppaths", &CFrameLuaHandler::SpPaths},
    {"elem_userfiles", &CFrameLuaHandler::ElemUserFiles},
};

int CFrameLuaHandler::DispatchRequest(lua_State* L, const char* selector, int argc) {
  return RunGuarded(L, [&]() -> int {
    // Selectors arrive in lower case, so an entry with a capital letter would never match. The
    // selector stays at stack index 1, hence a handler finds its arguments from index 2 on and
    // gets their count without it. An unknown selector returns no values and raises no error.
    for (const RequestEntry& entry : kRequests)
      if (std::strcmp(entry.selector, selector) == 0) return (this->*entry.run)(L, argc - 1);
    return 0;
  });
}

// Turns C++ exceptions from a request into Lua errors, so that they do not travel through the
// interpreter. The message is built in a local buffer and raised after the catch blocks, when the
// caught exception is already gone.
int CFrameLuaHandler::RunGuarded(lua_State* L, const std::function<int()>& body) {
  // With a full 495-byte text, the fixed words leave room for a type name of 104 characters.
  // Beyond that snprintf cuts the end of the text instead of overrunning the buffer.
  char message[kExceptionTextMax + 128];
  try {
    return body();
  } catch (const std::exception& e) {
    std::string text = e.what();
    if (text.size() > kExceptionTextMax) text.resize(kExceptionTextMax);
    std::snprintf(message, sizeof message, "sp_request exception %s: %s", TypeNameOf(e).c_str(), text.c_str());
  } catch (...) {
    // A Lua error raised inside the body is a thrown pointer, not a std::exception, so it lands
    // here. Rethrowing keeps the script's own error value; wrapping it would replace that with
    // "unknown".
    if (IsLuaThrow(abi::__cxa_current_exception_type())) throw;
    std::snprintf(message, sizeof message, "sp_request exception unknown: unknown");
  }
  RaiseLuaError(L, "%s", message);
}

// --- the options dialog -----------------------------------------------------------------

bool IsHelpAnchorText(const char* text) {
  // Accepts letters, digits, '_' and '-' only: "doors-2" passes, while "a/b", "a b" and an empty
  // text are refused.
  if (text == nullptr || text[0] == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
  return true;
}

CFrameLuaOptDlg::CFrameLuaOptDlg(const CFrameServices& services, Int32 resourceId)
    : kl::CAcadLuaOptDlg(resourceId), services_(services) {}

CFrameLuaOptDlg::~CFrameLuaOptDlg() = default;

const char* CFrameLuaOptDlg::LoadValues(const kl::CAcadLuaOptSet& set, const kl::CAcadChunk** header, int) {
  // Cleared first, so the caller does not keep an old header when the id is refused.
  if (header != nullptr) *header = nullptr;
  if (CFrameConfigStore::IsReservedTag(set.id)) {
    // With a Lua state the refusal becomes a script error; without one there is nothing to raise
    // it in, so a C++ exception is thrown.
    lua_State* L = Host() != nullptr ? Host()->State() : nullptr;
    if (L == nullptr) throw std::invalid_argument("ac_optiondlg: reserved option id");
    RaiseLuaError(L, "ac_optiondlg: option id \"%s\" is reserved", set.id);
  }
  return static_cast<const char*>(services_.Config().GetBlock(set.id, header, 1));
}

void CFrameLuaOptDlg::SaveValues(const kl::CAcadLuaOptSet& set, Int32 length, Int32 version, const char* packed) {
  // Loading refused the id already; a reserved block is never written.
  if (CFrameConfigStore::IsReservedTag(set.id)) throw std::invalid_argument("ac_optiondlg: reserved option id");
  // Uses the same id and the same last argument as GetBlock in LoadValues; the two calls need to
  // stay in step for saved values to be found again.
  services_.Config().SetBlock(set.id, length, version, packed, 1);
}

void CFrameLuaOptDlg::PanelOpened(const DG::PanelOpenEvent& ev) {
  kl::CAcadLuaOptDlg::PanelOpened(ev);
  // The dialog object can be opened more than once, so the anchor and helper of an earlier opening
  // are dropped before the script's current gHelpAnchor is read. A missing or refused anchor then
  // means no help, not the previous one.
  anchor_.clear();
  help_.reset();
  std::string anchor;
  if (Host() == nullptr || !Host()->GetGlobalString("gHelpAnchor", anchor)) return;
  if (!IsHelpAnchorText(anchor.c_str())) {
    services_.LogF(nullptr, "CFrameLuaOptDlg: help anchor \"%.64s\" refused, the dialog has no help", anchor.c_str());
    return;
  }
  anchor_ = anchor;
  // The helper gets the text of the member, which lives on after this call, not that of the local
  // string.
  help_ = std::make_unique<CFrameModalDlgHelp>(services_, *this, anchor_.c_str());
  // The opening event has already arrived by the time the helper exists, so it is told directly.
  help_->OnOpened(*this);
}
