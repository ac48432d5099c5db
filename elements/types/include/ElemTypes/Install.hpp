// Puts the element type catalogue into the lifecycle: the reload of element types
// (deferred start, new preferences) and the merged document the settings dialog
// copies for support.
#pragma once

void InstallElemTypes();
