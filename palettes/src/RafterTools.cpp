// The rafter tools' entries (Palettes/RafterTools.hpp).
#include "Palettes/RafterTools.hpp"

#include "Core/Program.hpp"

CFrameRafterTools& RafterTools() { return Program().Get<CFrameRafterTools>(); }
