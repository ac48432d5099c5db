// Reading every element of a type once, without listing it.
#pragma once
#include <functional>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

// Reads, on the floor plan, every element of the type (0: the types a list fills,
// in their order) that passes filterFlags, in the order CElemListHolder::Fill lists
// them, and hands each record to visit: one read per element, where a fill followed
// by a GetElem of every entry reads each element twice. The first failed list or
// read stops the walk with its error, as it stops a fill. The current database
// comes back afterwards (also when visit throws); a failure to come back is the
// answer when nothing failed before.
GSErrCode VisitElems(Int32 type, UInt32 filterFlags, const std::function<void(const HostElementRecord&)>& visit);

}  // namespace kl
