// InstallTrusses: renumbering opens trusses as trusses (CFrameTruss, with the shape
// classes of a run settled before its items are ordered) instead of leaving them out.
// The module calls it once at its start.
#pragma once

class CFrameServices;

void InstallTrusses(const CFrameServices& services);
