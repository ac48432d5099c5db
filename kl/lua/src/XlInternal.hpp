// Shared by the sources of the xl script library; not part of its interface.
#pragma once
#include "SpSheet/Module.hpp"

namespace klxl {

// The entry point of the loaded layer, or null when it is not loaded.
SpSheet::CreateBookEntry CreateBookEntry(bool xml);

}  // namespace klxl
