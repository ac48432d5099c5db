// The host's selection as a plank list for the rafter tools: every selected
// element of any type (section elements as what they show) through the list's
// flags. A selected element the host fails to read fails the command (throws
// kl::CAcadException) instead of being passed over, so a command never works on
// part of what the user selected; one deleted meanwhile is passed over.
#pragma once
#include "GSRoot/Definitions.hpp"

class CFramePlankList;

void AddSelectedPlanks(CFramePlankList& planks, UInt32 flags);
