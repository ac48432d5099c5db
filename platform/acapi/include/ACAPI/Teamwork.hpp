// The host's Teamwork requests, kept apart from HostAPI/Selectors.def so that only
// their callers see them. Each reaches the host through its entry's untyped request
// (HostEnvironment(HostSel("TWRS"), ...)) like any listed request; the host's
// dispatch (platform/host/src/Requests.cpp) answers them.
#pragma once
#include "ACAPI/HostCalls.hpp"

// Reserves the `count` listed elements for this team member. The ones another
// member holds stay theirs and come back in `conflicts` (a handle of API_Guid the
// caller frees; null when there are none) with the answer APIERR_NOTMINE; the others
// are reserved all the same. An element that is not live fails the request
// (APIERR_BADID, APIERR_DELETED) and nothing is reserved. In a project that is not
// shared the request is refused whole with APIERR_REFUSEDCMD and no conflicts.
// Null parameters, a negative count: APIERR_BADPARS.
constexpr UInt32 kHostReserveElements = HostSel("TWRS");
inline GSErrCode HostEnvironment_ReserveElements(const Int32* count, const API_Guid* guids, GSHandle* conflicts) {
  return ACAPI::Request<HostAPI::Slot::HostEnvironment>(kHostReserveElements, count, guids, conflicts);
}
