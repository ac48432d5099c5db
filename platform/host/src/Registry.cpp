// The function table the stand-in hands to add-ons, and the add-ons' tokens.
//
// Every entry is a thunk generated from the slot and its implementation; the
// thunk's type is the slot's SlotFn, so an implementation with other parameters
// does not compile. A thunk:
//   1. finds the add-on by its token (a token no host gave out: APIERR_GENERAL);
//   2. counts the call and applies the host's fault plan;
//   3. counts its wall time as host time (HostTime: outermost calls only);
//   4. calls the implementation, turning any exception into APIERR_MEMFULL
//      (allocation) or APIERR_GENERAL, so nothing unwinds into the add-on; what it
//      caught goes to the host's fault log. While it runs, the entry is the one in
//      progress for faults caught deeper (commands, notification handlers).
// The table is filled from Slots.def alone: an SP_HOST_FN entry is registered with
// its Impl_<name> (an entry without one does not link), an SP_HOST_REQ entry with
// the request dispatch of Selectors.def (Requests.cpp), and an SP_HOST_EMPTY entry
// stays null (the add-on side answers APIERR_MISSINGCODE for it). A new entry is
// therefore a line in Slots.def and its Impl_<name> in the file of its area.
#include <new>
#include <set>

#include "Api.hpp"

namespace SpHost {

namespace {
// Every live add-on of every host in the process; a token is valid while listed.
std::set<const AddOn*>& LiveAddOns() {
  static std::set<const AddOn*> live;
  return live;
}

template <HostAPI::Slot S, class Fn>
struct Thunk;

template <HostAPI::Slot S, class... A>
struct Thunk<S, GSErrCode (*)(HostToken, A...)> {
  template <GSErrCode (*Impl)(AddOn&, A...)>
  static GSErrCode Call(HostToken token, A... args) {
    AddOn* addOn = HostImpl::FromToken(token);
    if (addOn == nullptr) return APIERR_GENERAL;
    HostImpl& host = *addOn->host;
    FaultLog::SlotScope inProgress(host.faultLog, static_cast<int>(S));
    struct Timed {
      HostTime& t;
      ~Timed() { t.Leave(); }
    } timed{host.hostTime};
    host.hostTime.Enter();
    try {
      GSErrCode fault = host.OnCall(static_cast<int>(S));
      if (fault != NoError) return fault;
      return Impl(*addOn, args...);
    } catch (const std::bad_alloc&) {
      host.faultLog.RecordCaught("table entry");
      return APIERR_MEMFULL;
    } catch (...) {
      host.faultLog.RecordCaught("table entry");
      return APIERR_GENERAL;
    }
  }
};

template <HostAPI::Slot S, auto Impl>
void Register(HostAPI::FunctionTable& table) {
  HostAPI::SlotFn<S> fn = &Thunk<S, HostAPI::SlotFn<S>>::template Call<Impl>;
  table.slot[static_cast<int>(S)] = reinterpret_cast<void*>(fn);
}

template <HostAPI::Slot S>
GSErrCode Requests(AddOn& addOn, UInt32 selector, void* par1, void* par2, void* par3) {
  return DispatchRequest(S, addOn, selector, par1, par2, par3);
}
}  // namespace

void FillTable(HostAPI::FunctionTable& table) {
  table = HostAPI::FunctionTable{};
#define SP_HOST_FN(number, name, params, args) Register<HostAPI::Slot::name, &Impl_##name>(table);
#define SP_HOST_REQ(number, name) Register<HostAPI::Slot::name, &Requests<HostAPI::Slot::name>>(table);
#define SP_HOST_EMPTY(number, name, params, args)  // left empty on purpose
#include "HostAPI/Slots.def"
}

HostImpl::HostImpl() : model(Model::Fresh()), services(SystemServices()) { FillTable(table); }

HostImpl::~HostImpl() {
  for (auto& a : addOns) LiveAddOns().erase(a.get());
}

HostToken HostImpl::Attach(const std::string& name) {
  auto a = std::make_unique<AddOn>();
  a->host = this;
  a->name = name;
  LiveAddOns().insert(a.get());
  HostToken token = reinterpret_cast<HostToken>(a.get());
  addOns.push_back(std::move(a));
  return token;
}

void HostImpl::Detach(HostToken token) {
  for (auto it = addOns.begin(); it != addOns.end(); ++it)
    if (reinterpret_cast<HostToken>(it->get()) == token) {
      LiveAddOns().erase(it->get());
      addOns.erase(it);
      return;
    }
}

AddOn* HostImpl::FromToken(HostToken token) {
  auto* a = reinterpret_cast<const AddOn*>(token);
  if (token == nullptr || LiveAddOns().count(a) == 0) return nullptr;
  return const_cast<AddOn*>(a);
}

GSErrCode HostImpl::OnCall(int slot) { return faults.OnCall(slot); }

}  // namespace SpHost
