// The files library parts were loaded from. The host remembers, for as long as it
// runs, the file of every part it loaded from one, by the part's main GUID and name,
// and hands that file out as the part's location (an IO::Location it keeps: a
// caller never frees it). A part made in code has none, nor has a part read from a
// project file unless the same part was loaded from a file before.
#pragma once
#include <string>

#include "HostAPI/Records.hpp"

namespace SpHost {

// Remembers the file of a part just loaded from it.
void RememberLibPartFile(const HostLibPartRecord& part, const std::string& path);
// The location of the part's file, or null.
void* LibPartFileLocation(const HostLibPartRecord& part);

}  // namespace SpHost
