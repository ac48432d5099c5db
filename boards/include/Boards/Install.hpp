// InstallBoards: the board kind joins the plank kinds (the fourth factory, after the
// timber plank, the log and the log column), and the plank model's and the
// operations' entries for boards are filled: a cut's board cut and the board
// outline a plank body reads, and the change application's board pass and its
// step after the passes.
#pragma once

#include "Core/Services.hpp"

// The saw cuts' change step reaches the kinds and the log through the services,
// which outlive the installation.
void InstallBoards(const CFrameServices& services);
