// Add-on commands: registration by the add-on that answers them, the parameter
// list (a handle of HostAddOnCommandParam records the host makes, fills and frees),
// and the call, from another add-on through the table or from the host program.
//
// A parameter is checked before it joins a list: a name of 1 to 31 bytes not yet
// in the list, a known type, a text that ends within its 1024 bytes (1023 bytes of
// text at most: a longer one is refused, never cut). The handler is add-on code:
// what it throws stops here, logged as a fault, and answers APIERR_GENERAL.
#include <new>

#include "Api.hpp"

namespace SpHost {

namespace {

bool SameModule(const HostModulID& a, const HostModulID& b) {
  return a.developerID == b.developerID && a.localID == b.localID;
}

size_t ParamCount(GSConstHandle params) {
  const GSSize size = BMGetHandleSize(params);
  return size > 0 ? size_t(size) / sizeof(HostAddOnCommandParam) : 0;
}

GSErrCode CheckAddOnCommandParam(const HostAddOnCommandParam& p) {
  if (std::memchr(p.name, 0, sizeof p.name) == nullptr || p.name[0] == '\0') return APIERR_BADPARS;
  if (p.type < HostCmdParType::Text || p.type > HostCmdParType::Boolean) return APIERR_BADPARS;
  if (p.type == HostCmdParType::Text && std::memchr(p.text, 0, sizeof p.text) == nullptr) return APIERR_BADPARS;
  return NoError;
}

}  // namespace

GSErrCode Impl_ACAPI_AddOnCommand_Register(AddOn& a, const HostModulID* owner, UInt32 command, Int32 version,
                                           HostAddOnCommandHandler handler) {
  if (owner == nullptr || handler == nullptr || command == 0 || version < 1) return APIERR_BADPARS;
  for (const auto& other : a.host->addOns)
    for (const AddOnCommand& c : other->commands)
      if (SameModule(c.owner, *owner) && c.command == command) return APIERR_REFUSEDCMD;  // once per command
  a.commands.push_back(AddOnCommand{*owner, command, version, handler});
  return NoError;
}

GSErrCode Impl_ACAPI_AddOnCommand_InitParams(AddOn&, GSHandle* params) {
  if (params == nullptr) return APIERR_BADPARS;
  *params = BMAllocateHandle(0, ALLOCATE_CLEAR, 0);
  return *params == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_ACAPI_AddOnCommand_AddParam(AddOn&, GSHandle params, const HostAddOnCommandParam* param) {
  if (params == nullptr || param == nullptr) return APIERR_BADPARS;
  if (GSErrCode bad = CheckAddOnCommandParam(*param); bad != NoError) return bad;
  const size_t count = ParamCount(params);
  const auto* list = reinterpret_cast<const HostAddOnCommandParam*>(*params);
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, param->name) == 0) return APIERR_BADPARS;  // a name once per list
  if (BMReallocHandle(params, GSSize((count + 1) * sizeof(HostAddOnCommandParam)), 0, 0) == nullptr)
    return APIERR_MEMFULL;
  auto* added = reinterpret_cast<HostAddOnCommandParam*>(*params) + count;
  *added = *param;
  added->index = Int32(count + 1);
  return NoError;
}

GSErrCode Impl_ACAPI_AddOnCommand_FreeParams(AddOn&, GSHandle* params) {
  if (params == nullptr) return APIERR_BADPARS;
  BMKillHandle(params);
  return NoError;
}

GSErrCode Impl_ACAPI_AddOnCommand_Call(AddOn& a, const HostModulID* target, UInt32 command, Int32 version,
                                       GSHandle params, GSPtr resultData, bool silentMode) {
  if (target == nullptr) return APIERR_BADPARS;
  return a.host->CallAddOnCommand(&a, *target, command, version, params, resultData, silentMode);
}

GSErrCode HostImpl::CallAddOnCommand(const AddOn* caller, const HostModulID& target, UInt32 command, Int32 version,
                                     GSHandle params, GSPtr resultData, bool silent) {
  const AddOnCommand* found = nullptr;
  const AddOn* owner = nullptr;
  bool moduleKnown = false;
  for (const auto& a : addOns)
    for (const AddOnCommand& c : a->commands)
      if (SameModule(c.owner, target)) {
        moduleKnown = true;
        if (c.command == command) {
          found = &c;
          owner = a.get();
        }
      }
  if (!moduleKnown) return APIERR_MODULNOTINSTALLED;
  if (found == nullptr) return APIERR_MODULCMDNOTSUPPORTED;
  if (version > found->version) return APIERR_MODULCMDVERSNOTSUPPORTED;
  if (caller == owner) return APIERR_MODULCMDMINE;
  // Every parameter the handler reads was checked: a list built past AddParam is checked here.
  const size_t count = params != nullptr ? ParamCount(params) : 0;
  for (size_t i = 0; i < count; ++i)
    if (CheckAddOnCommandParam(reinterpret_cast<const HostAddOnCommandParam*>(*params)[i]) != NoError)
      return APIERR_BADPARS;
  const HostAddOnCommandHandler handler = found->handler;
  HostTime::AddOnCode notHostTime(hostTime);
  try {
    return handler(params, resultData, silent);
  } catch (const std::bad_alloc&) {
    faultLog.RecordCaught("add-on command handler");
    return APIERR_MEMFULL;
  } catch (...) {
    faultLog.RecordCaught("add-on command handler");
    return APIERR_GENERAL;
  }
}

// --- the host program's side ---------------------------------------------------------

std::vector<AddOnCommandInfo> Host::AddOnCommands() const {
  std::vector<AddOnCommandInfo> out;
  for (const auto& a : impl_->addOns)
    for (const AddOnCommand& c : a->commands) out.push_back({c.owner, c.command, c.version, a->name});
  return out;
}

GSErrCode Host::CallAddOnCommand(const HostModulID& target, UInt32 command, Int32 version,
                                 const std::vector<HostAddOnCommandParam>& params, bool silent) {
  GSHandle list = BMAllocateHandle(GSSize(params.size() * sizeof(HostAddOnCommandParam)), ALLOCATE_CLEAR, 0);
  if (list == nullptr) return APIERR_MEMFULL;
  for (size_t i = 0; i < params.size(); ++i) {
    auto* p = reinterpret_cast<HostAddOnCommandParam*>(*list) + i;
    *p = params[i];
    p->index = Int32(i + 1);
  }
  const GSErrCode err = impl_->CallAddOnCommand(nullptr, target, command, version, list, nullptr, silent);
  BMKillHandle(&list);
  return err;
}

GSErrCode TextCommandParam(const std::string& name, const std::string& text, HostAddOnCommandParam& out) {
  out = HostAddOnCommandParam{};
  if (name.empty() || name.size() >= sizeof out.name || text.size() >= sizeof out.text ||
      name.find('\0') != std::string::npos || text.find('\0') != std::string::npos)
    return APIERR_BADPARS;
  out.type = HostCmdParType::Text;
  std::memcpy(out.name, name.data(), name.size());
  std::memcpy(out.text, text.data(), text.size());
  return NoError;
}

}  // namespace SpHost
