// The truss palette joins the palette set at the add-on's start: palette type 4.
#pragma once

class CFrameServices;

void InstallTrussPages(const CFrameServices& services);
