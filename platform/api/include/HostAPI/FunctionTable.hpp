// The host's function table: 577 pointers handed to the add-on's SetImportedFuncAddrs.
//
// Every entry takes the add-on's token first and returns a host error code; results
// come back through out-parameters. Slots.def lists the entries the stand-in knows,
// each once, with its slot number, its name as the add-on calls it and its
// parameters. From that one list come:
//   - HostAPI::Slot, the slot numbers;
//   - HostAPI::SlotFn<S>, the pointer type stored in slot S;
//   - the add-on-side wrappers (platform/acapi), which carry the names;
//   - the host-side registration (platform/host), which is type-checked against SlotFn.
// The four-character requests of the request-carrying entries are listed likewise in
// Selectors.def (typed add-on calls and the host's dispatch).
// A slot the host leaves empty is null; the add-on side answers APIERR_MISSINGCODE for it.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "HostAPI/Types.hpp"

namespace HostAPI {

constexpr int kFunctionCount = 577;

struct FunctionTable {
  void* slot[kFunctionCount];
};
static_assert(sizeof(FunctionTable) == 4616, "the host's table is 577 pointers");

enum class Slot : int {
#define SP_HOST_FN(number, name, params, args) name = number,
#include "HostAPI/Slots.def"
};

template <class F>
struct WithToken;
template <class... A>
struct WithToken<GSErrCode(A...)> {
  using type = GSErrCode (*)(HostToken, A...);
};

template <Slot S>
struct SlotInfo;
#define SP_HOST_FN(number, name, params, args)                                   \
  template <>                                                                    \
  struct SlotInfo<Slot::name> {                                                  \
    using Fn = WithToken<GSErrCode params>::type;                                \
    static constexpr const char* Name = #name;                                   \
  };
#include "HostAPI/Slots.def"

template <Slot S>
using SlotFn = typename SlotInfo<S>::Fn;

// Name of a slot for messages ("ACAPI_Element_Get"); null for a slot not in the list.
const char* SlotName(int slot);

}  // namespace HostAPI
