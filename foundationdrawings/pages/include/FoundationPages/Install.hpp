// The foundation palette joins the palette set (type 5) with the add-on's services;
// the foundation settings object lives from here to the end of the run.
#pragma once
#include "Core/Services.hpp"
#include "FoundationDrawings/PermitSettings.hpp"

void InstallFoundationPalette(const CFrameServices& services);
// The run's foundation settings; std::logic_error before the installation.
CPermitSettings& FoundationSettings();
// For tests: forgets the settings object (the palette closed first).
void ResetFoundationForTest();
