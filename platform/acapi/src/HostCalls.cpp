#include "ACAPI/HostCalls.hpp"

#include <cstring>

#include "HostAPI/CaughtException.hpp"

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

#define SP_HOST_SEL_ARGS(...) (HostSel(SP_HOST_SEL_CODE) __VA_OPT__(, ) __VA_ARGS__)
#define SP_HOST_SEL(entry, code, name, params, args)                                \
  GSErrCode entry##_##name params {                                                 \
    constexpr const char SP_HOST_SEL_CODE[5] = #code;                               \
    return ACAPI::Request<HostAPI::Slot::entry> SP_HOST_SEL_ARGS args;               \
  }
#include "HostAPI/Selectors.def"
#undef SP_HOST_SEL_ARGS

namespace {
GSErrCode RunStdFunction(void* userData) {
  // Nothing may unwind through the host's frames (its runtime is not ours): the
  // exception stops here, fails the step, and is reported to the host's fault log
  // with its type and text.
  HostAPI::CaughtException caught;
  try {
    return (*static_cast<const std::function<GSErrCode()>*>(userData))();
  } catch (...) {
    try {
      caught = HostAPI::DescribeCaught();
    } catch (...) {  // no memory left to describe it: reported as of unknown type
    }
  }
  HostReportFault("undoable command", caught.type.c_str(), caught.text.c_str());
  return APIERR_GENERAL;
}
}  // namespace

GSErrCode ACAPI_CallUndoableCommand(const char* undoName, const std::function<GSErrCode()>& command) {
  return ACAPI_CallUndoableCommand(undoName, &RunStdFunction, const_cast<std::function<GSErrCode()>*>(&command));
}
