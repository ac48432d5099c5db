// The add-on side of the host's function table.
//
// The add-on reaches the host's API only through the table handed to
// SetImportedFuncAddrs. Every wrapper below carries the name the add-on code uses
// (ACAPI_Element_Get, HostElementGetMemo, ...), passes the token first and answers
//   APIERR_GENERAL      before the table is imported,
//   APIERR_MISSINGCODE  for a slot the host leaves empty.
// Each module (the add-on, each test executable) links its own copy of this state.
#pragma once
#include <functional>
#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "HostAPI/Records.hpp"

namespace ACAPI {

// Copies the host's table (SetImportedFuncAddrs does this) and marks it imported.
void ImportTable(const HostAPI::FunctionTable& table);
// Forgets the table; every wrapper answers APIERR_GENERAL again.
void ClearTable();
bool IsImported();
void SetToken(HostToken token);
HostToken Token();

namespace detail {
extern HostAPI::FunctionTable gTable;
extern bool gImported;
extern HostToken gToken;
}  // namespace detail

template <HostAPI::Slot S, class... A>
GSErrCode Call(A... args) {
  if (!detail::gImported) return APIERR_GENERAL;
  void* p = detail::gTable.slot[static_cast<int>(S)];
  if (p == nullptr) return APIERR_MISSINGCODE;
  return reinterpret_cast<HostAPI::SlotFn<S>>(p)(detail::gToken, args...);
}

}  // namespace ACAPI

#define SP_HOST_FN(number, name, params, args) GSErrCode name params;
#include "HostAPI/Slots.def"
#undef SP_HOST_FN

// Runs the command as one undo step; an exception escaping it fails the step.
GSErrCode ACAPI_CallUndoableCommand(const char* undoName, const std::function<GSErrCode()>& command);
