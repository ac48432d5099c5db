// The demo's commands registered at start (DemoCommands.hpp).
#include "Demo/DemoCommands.hpp"

#include "Demo/DemoCornerCommand.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoEdgeCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoNailCommand.hpp"
#include "Demo/DemoPorchCommands.hpp"
#include "Demo/DemoProjectionCommands.hpp"
#include "Demo/DemoSawCommand.hpp"

void InstallDemoCommands() {
  (void)RegisterDemoCutCommand();
  (void)RegisterDemoFloorCommands();
  (void)RegisterDemoProjectionCommands();
  (void)RegisterDemoPorchCommands();
  (void)RegisterDemoEdgeCommand();
  (void)RegisterDemoCornerCommand();
  (void)RegisterDemoSawCommand();
  (void)RegisterDemoNailCommand();
}
