// The plank model's part of the add-on's start.
#pragma once

// Fills the base services' entries into the plank model (PlankSteps(),
// Core/PlankSteps.hpp).
void InstallPlankSteps();
// The plank steps, and the layer check of every save (LayerCheckHook).
void InstallPlankModel();
