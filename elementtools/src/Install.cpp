// Start-up of the element tools (Install.hpp).
#include "ElementTools/Install.hpp"

void InstallElementTools() {}
