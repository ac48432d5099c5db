// Installing the element palette and the element dialogs into the add-on at start.
#pragma once

// Puts the element palette into the palette set the palettes installed (the main
// palette's element button and RestorePalettes open it) and fills the element
// model's dialog seams with the dialogs of this library.
void InstallElementTools();
