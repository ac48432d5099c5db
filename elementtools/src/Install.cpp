// Start-up of the element tools (Install.hpp).
#include "ElementTools/Install.hpp"

#include "ElementTools/ElemPalette.hpp"

void InstallElementTools() { InstallElemPalette(); }
