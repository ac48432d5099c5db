// The demo's commands registered at start (DemoCommands.hpp).
#include "Demo/DemoCommands.hpp"

#include "Demo/DemoCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoPorchCommands.hpp"
#include "Demo/DemoProjectionCommands.hpp"

void InstallDemoCommands() {
  (void)RegisterDemoCommand();
  (void)RegisterDemoCutCommand();
  (void)RegisterDemoFloorCommands();
  (void)RegisterDemoProjectionCommands();
  (void)RegisterDemoPorchCommands();
}
