// Installing the element palette and the element dialogs into the add-on at start.
#pragma once
#include "Core/Services.hpp"

// Puts the element palette into the palette set the palettes installed (the main
// palette's element button and RestorePalettes open it) and fills the element
// model's dialog seams with the dialogs of this library. The services outlive them all.
void InstallElementTools(const CFrameServices& services);
