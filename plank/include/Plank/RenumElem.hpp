// The renumbering interface lies in the base services (Core/RenumElem.hpp), where
// the renumbering engine is; plank handlers implement it.
#pragma once
#include "Core/RenumElem.hpp"
