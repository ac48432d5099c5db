// The plank model's part in renumbering: what the engine (Core/RenumElems.hpp)
// asks of planks through the plank steps, and the ID placeholders of a plank.
#pragma once
#include <string>

class IFramePlankHandler;

// Fills the renumbering entries of the plank steps (Core/PlankSteps.hpp).
void InstallPlankRenumSteps();
// Replaces the [name] placeholders of an ID with the plank's texts: [parentid] by the
// ID of the plank's parent, any other name by the plank's string parameter of that
// name; a placeholder that cannot be filled stays as it is. Nothing without a plank.
std::string ExpandIdPlaceholders(const std::string& text, IFramePlankHandler* plank);
