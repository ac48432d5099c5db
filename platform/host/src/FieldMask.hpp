// Applying a change mask to an element record. Internal to sp_host.
#pragma once
#include "HostAPI/Records.hpp"
#include "SpHost/ElementRecord.hpp"

namespace SpHost {

// Copies into target the fields and bytes of source that mask marks; type, GUID and
// modification stamp of target stay.
void ApplyMask(HostElementRecord& target, const HostElementRecord& source, const HostElementMask& mask);
void ApplyMask(ElementRecord& target, const HostElementRecord& source, const HostElementMask& mask);

}  // namespace SpHost
