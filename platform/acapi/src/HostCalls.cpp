#include "ACAPI/HostCalls.hpp"

#include <cstring>

namespace ACAPI {
namespace detail {
HostAPI::FunctionTable gTable{};
bool gImported = false;
HostToken gToken = nullptr;
}  // namespace detail

void ImportTable(const HostAPI::FunctionTable& table) {
  std::memcpy(&detail::gTable, &table, sizeof table);
  detail::gImported = true;
}

void ClearTable() {
  std::memset(&detail::gTable, 0, sizeof detail::gTable);
  detail::gImported = false;
  detail::gToken = nullptr;
}

bool IsImported() { return detail::gImported; }
void SetToken(HostToken token) { detail::gToken = token; }
HostToken Token() { return detail::gToken; }

}  // namespace ACAPI

#define SP_HOST_FN(number, name, params, args) \
  GSErrCode name params { return ACAPI::Call<HostAPI::Slot::name> args; }
#include "HostAPI/Slots.def"
#undef SP_HOST_FN

namespace {
GSErrCode RunStdFunction(void* userData) {
  // The host catches what escapes; keeping the catch here too means a foreign
  // exception never unwinds through the host's frames.
  try {
    return (*static_cast<const std::function<GSErrCode()>*>(userData))();
  } catch (...) {
    return APIERR_GENERAL;
  }
}
}  // namespace

GSErrCode ACAPI_CallUndoableCommand(const char* undoName, const std::function<GSErrCode()>& command) {
  return ACAPI_CallUndoableCommand(undoName, &RunStdFunction, const_cast<std::function<GSErrCode()>*>(&command));
}
