// The foundation palette joins the palette set (type 5). The foundation settings
// object and the palette's remembered page are entries of the add-on's program: made
// on first use over its services, gone at its release.
#pragma once
#include "Core/Services.hpp"
#include "FoundationDrawings/PermitSettings.hpp"

void InstallFoundationPalette();
// The run's foundation settings.
CPermitSettings& FoundationSettings();
// For tests: the palette closed, the settings and the remembered page as at the start.
void ResetFoundationForTest();
