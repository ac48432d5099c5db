// The demo's command for the porch of the demo's house:
//   "dpcs": the copy text of the porch's planks (those south of the front wall)
//           and the studs standing at the inner wall: each with its material, its
//           sizes and ends, then its machinings and operations as "dmcs" copies
//           them, put on the clipboard as Unicode text.
// (The demo converts and grooves the porch on the plank palette's pages.) Replaced
// by a data-folder script writing the text through the add-on's script requests
// (a selection automation), or by the host program from the saved project. Not
// yet: the text shares "dmcs"'s plank paragraph, whose operation lines name each
// operation's role (master or partner), which no script request gives ("op_get"
// has none), and the host program does not read the add-on's blocks.
//
// Guarantees:
//   - the command reads only; a failure is answered as the command's error (logged
//     when silent, alerted otherwise).
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/Records.hpp"

constexpr UInt32 kDemoPorchCopyCommandCode = 0x64706373;  // 'dpcs'
constexpr Int32 kDemoPorchCommandVersion = 1;

// The porch lies south of the front wall (y below this); the studs stand east of
// the inner wall's face, at most this far from it.
constexpr double kDemoPorchFrontY = 0.0;
constexpr double kDemoInnerWallFaceX = 6.0;
constexpr double kDemoStudReach = 0.1;

// The copy text of the porch's planks and the studs at the inner wall.
std::string PorchPlanksText();

GSErrCode DemoPorchCopyCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the command with the host (at the add-on's start).
GSErrCode RegisterDemoPorchCommands();
