// Index type of the base library's containers and strings, in GS and, as the
// host's code uses it unqualified, at global scope as well.
#pragma once
#include "GSRoot/Definitions.hpp"

namespace GS {
using UIndex = UInt32;
constexpr UIndex MaxUIndex = 0xFFFFFFFFu;  // "not found" of the find functions
}  // namespace GS

using GS::MaxUIndex;
using GS::UIndex;
