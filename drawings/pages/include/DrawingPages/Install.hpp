// The drawing pages' part of the module's start: the plank palette's factory of its
// drawing pages (Palettes/ToolPalette.hpp) builds the dimension drawings page in
// slot 9 and the listing page in slot 10.
#pragma once

class CFrameServices;

void InstallDrawingPages(const CFrameServices& services);
