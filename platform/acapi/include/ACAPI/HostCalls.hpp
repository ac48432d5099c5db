// The add-on side of the host's function table.
//
// The add-on reaches the host's API only through the table handed to
// SetImportedFuncAddrs. Every wrapper below carries the name the add-on code uses
// (ACAPI_Element_Get, HostElementGetMemo, ...), passes the token first and answers
//   APIERR_GENERAL      before the table is imported,
//   APIERR_MISSINGCODE  for a slot the host leaves empty.
// Each module (the add-on, each test executable) links its own copy of this state.
//
// Requests: besides the untyped entries (HostDatabase(HostSel("CABO"), par1, par2,
// par3)), every request of HostAPI/Selectors.def has a typed call named
// <entry>_<name> that takes the request's own parameter types:
//   API_Box3D box{};
//   HostDatabase_GetElementBox(&element.header, &box);
// Both reach the same host code; the typed call cannot pass a wrong type.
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

// A four-character request through its entry: the parameters in the places of
// par1..par3, the places after them null.
template <HostAPI::Slot Entry, class... P>
GSErrCode Request(UInt32 selector, P*... pars) {
  static_assert(sizeof...(P) <= 3, "a request takes at most three parameters");
  void* par[3] = {const_cast<void*>(static_cast<const void*>(pars))...};
  return Call<Entry>(selector, par[0], par[1], par[2]);
}

}  // namespace ACAPI

#define SP_HOST_FN(number, name, params, args) GSErrCode name params;
#include "HostAPI/Slots.def"

#define SP_HOST_SEL(entry, code, name, params, args) GSErrCode entry##_##name params;
#include "HostAPI/Selectors.def"

// Runs the command as one undo step; an exception escaping it fails the step
// (APIERR_GENERAL) and is reported to the host's fault log with its type and text.
GSErrCode ACAPI_CallUndoableCommand(const char* undoName, const std::function<GSErrCode()>& command);
