// The rafter tools' entries (Palettes/RafterTools.hpp).
#include "Palettes/RafterTools.hpp"

CFrameRafterTools& RafterTools() {
  static CFrameRafterTools tools;
  return tools;
}
