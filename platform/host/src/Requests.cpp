// The dispatch of the four-character requests, generated from Selectors.def.
//
// One switch over (entry, code) pairs: a pair listed twice does not compile, and
// every listed request reaches its Impl_<entry>_<name> with the untyped pointers
// cast back to the types its line gives (each must be a pointer, or the cast does
// not compile). A code not listed under the entry answers APIERR_NOTSUPPORTED.
#include <utility>

#include "Api.hpp"

namespace SpHost {

namespace {

template <class Fn>
struct Unpack;

template <class... P>
struct Unpack<GSErrCode(P...)> {
  static_assert(sizeof...(P) <= 3, "a request takes at most three parameters");

  template <GSErrCode (*Impl)(AddOn&, P...), size_t... I>
  static GSErrCode Call(AddOn& addOn, void* const (&par)[3], std::index_sequence<I...>) {
    return Impl(addOn, static_cast<P>(par[I])...);
  }

  template <GSErrCode (*Impl)(AddOn&, P...)>
  static GSErrCode Call(AddOn& addOn, void* const (&par)[3]) {
    return Call<Impl>(addOn, par, std::index_sequence_for<P...>{});
  }
};

constexpr UInt64 Key(HostAPI::Slot entry, UInt32 selector) {
  return (UInt64(static_cast<UInt32>(entry)) << 32) | selector;
}

}  // namespace

GSErrCode Impl_HostEnvironment_ReserveElements(AddOn& a, const Int32* count, const API_Guid* guids,
                                                GSHandle* conflicts);  // ApiEnvironment.cpp

GSErrCode DispatchRequest(HostAPI::Slot entry, AddOn& addOn, UInt32 selector, void* par1, void* par2, void* par3) {
  void* const par[3] = {par1, par2, par3};
  switch (Key(entry, selector)) {
#define SP_HOST_SEL(entry, code, name, params, args)     \
  case Key(HostAPI::Slot::entry, HostSel(#code)):        \
    return Unpack<GSErrCode params>::Call<&Impl_##entry##_##name>(addOn, par);
#include "HostAPI/Selectors.def"
    // Teamwork (ACAPI/Teamwork.hpp, not in the shared list).
    case Key(HostAPI::Slot::HostEnvironment, HostSel("TWRS")):
      return Unpack<GSErrCode(const Int32*, const API_Guid*, GSHandle*)>::Call<&Impl_HostEnvironment_ReserveElements>(
          addOn, par);
    default:
      return APIERR_NOTSUPPORTED;
  }
}

}  // namespace SpHost
