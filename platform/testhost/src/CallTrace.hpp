// A copy of the host's function table that records the slot of every call before
// passing it on unchanged: the fault sweep names the call it fails with it.
#pragma once
#include <vector>

#include "HostAPI/FunctionTable.hpp"

namespace SpTest {

// The traced copy of `real`; an entry empty in `real` stays empty. The calls go
// to the `real` of the last table made here.
HostAPI::FunctionTable TracingTable(const HostAPI::FunctionTable& real);
// Where the slots of traced calls are appended; null stops recording.
void SetCallTrace(std::vector<int>* trace);

}  // namespace SpTest
