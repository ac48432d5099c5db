// The weatherboards join the add-on at its start: the model's steps (the automatic
// update, the scripts' weatherboard record) and the weatherboard palette, palette
// type 3 of the palette set.
#pragma once

class CFrameServices;

void InstallCladding(const CFrameServices& services);
