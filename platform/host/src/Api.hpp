// The host-side implementations of the function table's entries. Internal to sp_host.
//
// Impl_<name> implements the table entry <name>: the same parameters as the entry,
// with the calling add-on in place of its token; Impl_<entry>_<name> implements the
// request <name> of Selectors.def with its typed parameters (Requests.cpp
// dispatches the untyped entries to them). The registry (Registry.cpp) wraps each
// entry in a thunk that checks the token, counts the call, applies faults and turns
// every exception into an error code, logged as a fault; implementations may throw.
#pragma once
#include <cstring>
#include <string>

#include "GSRoot/Memory.hpp"
#include "ElementRules.hpp"
#include "HostImpl.hpp"

namespace SpHost {

#define SP_WITH_ADDON(...) (AddOn & addOn __VA_OPT__(, ) __VA_ARGS__)
#define SP_HOST_FN(number, name, params, args) GSErrCode Impl_##name SP_WITH_ADDON params;
#define SP_HOST_REQ(number, name)
#define SP_HOST_EMPTY(number, name, params, args)
#include "HostAPI/Slots.def"
#define SP_HOST_SEL(entry, code, name, params, args) GSErrCode Impl_##entry##_##name SP_WITH_ADDON params;
#include "HostAPI/Selectors.def"
#undef SP_WITH_ADDON

// The request `selector` of a request-carrying entry (SP_HOST_REQ), dispatched to
// its Impl_<entry>_<name>; APIERR_NOTSUPPORTED for a code Selectors.def does not
// list under that entry (Requests.cpp).
GSErrCode DispatchRequest(HostAPI::Slot entry, AddOn& addOn, UInt32 selector, void* par1, void* par2, void* par3);

// Four-character selector codes as numbers.
constexpr UInt32 Sel(const char (&c)[5]) { return HostSel(c); }
std::string SelText(UInt32 selector);

// --- shared helpers (Memo.cpp) ---------------------------------------------------
// Fills the requested parts of a zeroed memo from the model's memo (host handles).
GSErrCode MemoToHost(const Memo& from, UInt64 mask, HostElementMemo& to);
// Reads the parts of a host memo named by mask into `to` (other parts unchanged).
// Checks every count and size; APIERR_BADPOLY / APIERR_BADPARS on inconsistent data.
// `alsoShare`, when given, is a second list whose records (at the same positions)
// a record read from the handle shares when it holds the same, after `to`'s own.
GSErrCode MemoFromHost(const HostElementMemo& from, UInt64 mask, Int32 typeID, Memo& to,
                       const ParamList* alsoShare = nullptr);
void DisposeHostMemo(HostElementMemo& memo);
// Library-part parameters as one handle of 1600-byte records (array data in own handles).
GSErrCode ParamsToHandle(const ParamList& params, GSHandle& out);
GSErrCode ParamsFromHandle(GSConstHandle handle, std::vector<Param>& out);
GSErrCode ParamsFromHandle(GSConstHandle handle, ParamList& out, const ParamList* alsoShare = nullptr);
void DisposeParamsHandle(GSHandle& handle);
// Leases `params` (HostElementLeaseParams) / gives a lease back (HostParamLeaseRelease).
GSErrCode LeaseParams(HostImpl& h, const ParamList& params, HostParamLease& out);
GSErrCode ReleaseParamLease(HostImpl& h, HostParamLease& lease);

// 'UGRP': takes the elements out of their groups (groups left empty go too); one command.
GSErrCode Ungroup(HostImpl& h, const API_Guid* guids, Int32 count);
// 'OFR0': brings the elements to the front (the drawing order kOrderFront, for the
// kinds whose records carry one); one command, refused whole when one element may
// not be changed.
GSErrCode BringToFront(HostImpl& h, const API_Guid* guids, Int32 count);

// The element of a GUID for reading: live or tombstone, in the current database.
// Fills `err` for missing ones (APIERR_BADDATABASE for one of another database,
// APIERR_DELETED for a deleted one, which is still returned). ApiElements.cpp.
const Element* Lookup(HostImpl& h, const API_Guid& guid, GSErrCode& err);

// The image of a profile attribute in host memory (ApiAttributes.cpp); APIERR_MEMFULL
// when it cannot be given, both handles null then.
GSErrCode ProfileImageToHost(const Attribute& profile, GSHandle& items, GSHandle& points);
// The image of a segment's profile attribute when the segment is profiled; null
// handles for others.
GSErrCode SegmentProfileImage(const Model& m, const HostSegmentRecord& segment, HostProfileImage& out);

// A handle holding a copy of `bytes`; null on memory failure.
GSHandle HandleOf(const void* bytes, size_t size);
template <class T>
GSHandle HandleOfVector(const std::vector<T>& v) {
  return HandleOf(v.data(), v.size() * sizeof(T));
}
template <class T>
bool VectorOfHandle(GSConstHandle h, std::vector<T>& out) {
  GSSize size = BMGetHandleSize(h);
  if (size < 0 || size % GSSize(sizeof(T)) != 0) return false;
  out.resize(size_t(size) / sizeof(T));
  if (size > 0) std::memcpy(out.data(), *h, size_t(size));
  return true;
}


}  // namespace SpHost
