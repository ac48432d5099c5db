// The demo's commands registered at start (DemoCommands.hpp).
#include "Demo/DemoCommands.hpp"

#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoPorchCommands.hpp"
#include "Demo/DemoProjectionCommands.hpp"

// Registers four groups of commands with the host; each result is discarded, so a failed
// registration does not stop the later ones.
void InstallDemoCommands() {
  (void)RegisterDemoCutCommand();
  (void)RegisterDemoFloorCommands();
  (void)RegisterDemoProjectionCommands();
  (void)RegisterDemoPorchCommands();
}
