// Neighbour types of elements (API_Neig.neigID). Internal to sp_host.
#pragma once
#include "GSRoot/Definitions.hpp"

namespace SpHost {
// The neighbour type of a whole element of a type; 0 for types without one.
Int32 NeigIdOfType(Int32 elementType);
// The element type of a neighbour type; 0 when unknown.
Int32 TypeOfNeigId(Int32 neigID);
}  // namespace SpHost
