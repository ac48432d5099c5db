// The truss palette joins the palette set at the add-on's start: palette type 4.
#pragma once

class CFrameServices;
struct CFrameSettingsBlock;

// The five truss preset files copied into a new user settings folder that has none of
// them yet, from the previous folder.
void CopyTrussPresetsToNewFolder(const CFrameServices& services, const CFrameSettingsBlock* previous);
void InstallTrussPages(const CFrameServices& services);
