// The weatherboard model joins the add-on at its start: the change handler's
// weatherboard step (the automatic update) and the plank information's weatherboard
// record for scripts. The palette is added by the pages' InstallCladding().
#pragma once

class CFrameServices;

void InstallCoverModel(const CFrameServices& services);
// Takes both out again (tests, the module's unload); the types file is forgotten.
void UninstallCoverModel(const CFrameServices& services);
