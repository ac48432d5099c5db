// Four-character request selectors of the host ('GSTO', 'SUSP' ...) as numbers.
#pragma once
#include "HostAPI/Types.hpp"

namespace kl {
constexpr UInt32 Selector(const char (&code)[5]) { return HostSel(code); }
}  // namespace kl
