// The function table the stand-in hands to add-ons, and the add-ons' tokens.
//
// Every entry is a thunk generated from the slot and its implementation; the
// thunk's type is the slot's SlotFn, so an implementation with other parameters
// does not compile. A thunk:
//   1. finds the add-on by its token (a token no host gave out: APIERR_GENERAL);
//   2. counts the call and applies the host's fault plan;
//   3. calls the implementation, turning any exception into APIERR_MEMFULL
//      (allocation) or APIERR_GENERAL, so nothing unwinds into the add-on.
// A new entry is a line in Slots.def, its Impl_<name> in the file of its area and
// one SP_REG line below; a listed entry without SP_REG stays empty (the add-on
// side answers APIERR_MISSINGCODE for it).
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
    try {
      GSErrCode fault = addOn->host->OnCall(static_cast<int>(S));
      if (fault != NoError) return fault;
      return Impl(*addOn, args...);
    } catch (const std::bad_alloc&) {
      return APIERR_MEMFULL;
    } catch (...) {
      return APIERR_GENERAL;
    }
  }
};

template <HostAPI::Slot S, auto Impl>
void Register(HostAPI::FunctionTable& table) {
  HostAPI::SlotFn<S> fn = &Thunk<S, HostAPI::SlotFn<S>>::template Call<Impl>;
  table.slot[static_cast<int>(S)] = reinterpret_cast<void*>(fn);
}
}  // namespace

void FillTable(HostAPI::FunctionTable& table) {
  using HostAPI::Slot;
#define SP_REG(name) Register<Slot::name, &Impl_##name>(table)
  SP_REG(HostGetHostVersion);
  SP_REG(ACAPI_CallUndoableCommand);
  SP_REG(HostEnvironment);
  SP_REG(HostDatabase);
  SP_REG(HostInteraction);
  SP_REG(HostUtility);
  SP_REG(HostDoCommand);
  SP_REG(HostElementTool);
  SP_REG(HostUndo);
  SP_REG(HostRedo);
  SP_REG(HostMenuRegister);
  SP_REG(HostMenuInstallHandler);
  SP_REG(ACAPI_Element_Get);
  SP_REG(HostElementGetDefaults);
  SP_REG(HostElementCreate);
  SP_REG(HostElementChange);
  SP_REG(HostElementChangeList);
  SP_REG(HostElementDelete);
  SP_REG(HostElementFilter);
  SP_REG(HostElementGetList);
  SP_REG(HostElementAttachObserver);
  SP_REG(HostElementGetHotspots);
  SP_REG(HostElementGetConnected);
  SP_REG(HostElementGet3DInfo);
  SP_REG(HostElementDecompose);
  SP_REG(Host3DGetComponent);
  SP_REG(HostElementDrawPrimitives);
  SP_REG(HostSolidGetOperators);
  SP_REG(HostSolidGetTargets);
  SP_REG(HostSolidLinkGetOperation);
  SP_REG(HostSolidLinkGetFlags);
  SP_REG(HostSolidLinkCreate);
  SP_REG(HostSolidLinkRemove);
  SP_REG(HostElementLinkGetLinked);
  SP_REG(HostElementLinkGetValue);
  SP_REG(HostElementLinkCreate);
  SP_REG(HostElementLinkRemove);
  SP_REG(HostElementGetClassifications);
  SP_REG(HostElementAddClassification);
  SP_REG(HostElementRemoveClassification);
  SP_REG(HostElementGetPropertyDefinitions);
  SP_REG(HostElementGetPropertyValues);
  SP_REG(HostElementGetPropertyValue);
  SP_REG(HostElementIsPropertyAvailable);
  SP_REG(HostPropertyDefinitionMakeAvailable);
  SP_REG(HostElementSetProperties);
  SP_REG(HostPropertyDefinitionGet);
  SP_REG(HostLibPartGetHotspots);
  SP_REG(HostElementGetMemo);
  SP_REG(HostElementMemoDispose);
  SP_REG(HostElementSetUserData);
  SP_REG(HostElementGetUserData);
  SP_REG(HostElementClearUserData);
  SP_REG(HostProjectDataGet);
  SP_REG(HostProjectDataSet);
  SP_REG(HostLibPartGetCount);
  SP_REG(HostLibPartGet);
  SP_REG(HostLibPartSearch);
  SP_REG(HostLibPartGetParams);
  SP_REG(HostLibPartGetDetails);
  SP_REG(HostLibPartParamsDispose);
  SP_REG(HostAttributeGet);
  SP_REG(HostAttributeGetCount);
  SP_REG(HostAttributeSearch);
  SP_REG(HostAttributeCreate);
  SP_REG(HostAttributeModify);
  SP_REG(HostAttributeGetDefinition);
  SP_REG(HostSelectionGet);
  SP_REG(HostSelectionSelect);
  SP_REG(HostSelectionClear);
  SP_REG(ACAPI_Selection_SetMarquee);
  SP_REG(HostGroupCreate);
  SP_REG(HostGroupGetElements);
  SP_REG(HostGroupGetParent);
  SP_REG(HostNotifyProjectEvents);
  SP_REG(HostNotifyNewElements);
  SP_REG(HostNotifyElementObserver);
  SP_REG(HostNotifySelectionChange);
  SP_REG(HostNotifyInstallMasked);
  SP_REG(HostNotifyInstallSimple);
  SP_REG(HostNotifyInstallTypeFiltered);
  SP_REG(HostNotifyGetPreviousElement);
  SP_REG(HostNotifyGetBatchRecord);
  SP_REG(HostLoadIndexedString);
  SP_REG(HostResourceModule);
  SP_REG(HostAddOnLocation);
#undef SP_REG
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
