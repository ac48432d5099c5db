// The dialog library's process-wide state, and its reset between tests.
// The state is: the scripted user's queued answers, the registered dialog
// resources, the current display units and the registry of open palettes.
#pragma once

namespace DG {

// Closes every open palette (each gets PanelClosed, newest first), empties the
// scripted user's queue and the dialog resources, and restores the default
// units. Palette objects stay alive: they belong to their creators.
void ResetLibraryState();

}  // namespace DG
