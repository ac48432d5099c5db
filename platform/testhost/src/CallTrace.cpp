// The tracing copy of the function table: one forwarding entry per slot of
// HostAPI/Slots.def, each with the slot's own signature.
#include "CallTrace.hpp"

namespace SpTest {
namespace {

HostAPI::FunctionTable gReal{};
std::vector<int>* gTrace = nullptr;

template <HostAPI::Slot S, class Fn>
struct Forward;
template <HostAPI::Slot S, class... A>
struct Forward<S, GSErrCode (*)(HostToken, A...)> {
  static GSErrCode Call(HostToken token, A... args) {
    if (gTrace != nullptr) gTrace->push_back(static_cast<int>(S));
    return reinterpret_cast<HostAPI::SlotFn<S>>(gReal.slot[static_cast<int>(S)])(token, args...);
  }
};

}  // namespace

HostAPI::FunctionTable TracingTable(const HostAPI::FunctionTable& real) {
  gReal = real;
  HostAPI::FunctionTable traced = real;  // a slot the list does not know passes untraced
#define SP_HOST_FN(number, name, params, args)                                                            \
  if (real.slot[number] != nullptr)                                                                        \
    traced.slot[number] = reinterpret_cast<void*>(                                                         \
        &Forward<HostAPI::Slot::name, HostAPI::SlotFn<HostAPI::Slot::name>>::Call);
#include "HostAPI/Slots.def"
#undef SP_HOST_FN
  return traced;
}

void SetCallTrace(std::vector<int>* trace) { gTrace = trace; }

}  // namespace SpTest
