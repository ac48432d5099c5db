// The add-on's demo command "dren": every timber plank of the ground floor gets an
// ID counted from "P-001", y first, alike planks sharing theirs, as one undoable
// command. A failure leaves the IDs as they were and answers the command's error
// (logged when silent, alerted otherwise).
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

constexpr UInt32 kDemoRenumberCommandCode = 0x6472656E;  // 'dren'
constexpr Int32 kDemoRenumberCommandVersion = 1;
constexpr const char* kDemoRenumberStart = "P-001";

// Numbers the ground floor's planks; `given` and `different` receive the counts.
GSErrCode RenumberGroundFloorPlanks(bool silent, Int32* given, Int32* different);
GSErrCode DemoRenumberCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the command with the host (at the add-on's start).
GSErrCode RegisterDemoRenumberCommand();
