// The add-on's demo commands for the porch of the demo's house, each one undoable
// command on what the user selected:
//   "dcnv": the selected host elements become timber planks of the plank type the
//           text parameter "plank" names, with "Delete original elements" on (the
//           convert tool's settings block written as the page would);
//   "dpgr": the selected planks grooved: the plank of the greatest section is the
//           target, the others its operators (the groove tool's settings block:
//           forced dimensions of the operators' own sizes);
//   "dpcs": the copy text of the porch's planks (those south of the front wall)
//           and the studs standing at the inner wall: each with its material, its
//           sizes and ends, then its machinings and operations as "dmcs" copies
//           them, put on the clipboard as Unicode text.
//
// Guarantees:
//   - a step that fails leaves the model as its command found it and answers the
//     command's error (logged when silent, alerted otherwise);
//   - "dcnv" without a "plank" parameter, or when nothing converts, changes
//     nothing and answers an error; "dpgr" needs two selected planks.
#pragma once
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/Records.hpp"

constexpr UInt32 kDemoConvertCommandCode = 0x64636E76;      // 'dcnv'
constexpr UInt32 kDemoPorchGrooveCommandCode = 0x64706772;  // 'dpgr'
constexpr UInt32 kDemoPorchCopyCommandCode = 0x64706373;    // 'dpcs'
constexpr Int32 kDemoPorchCommandVersion = 1;

// The porch lies south of the front wall (y below this); the studs stand east of
// the inner wall's face, at most this far from it.
constexpr double kDemoPorchFrontY = 0.0;
constexpr double kDemoInnerWallFaceX = 6.0;
constexpr double kDemoStudReach = 0.1;

// The text parameter of a command's list; empty when it has none.
std::string DemoCommandTextParam(GSConstHandle params, const char* name);

// Converts the selection into planks of the type, deleting the originals (one
// command); `created` receives the planks made.
GSErrCode ConvertSelectionToPlanks(const std::string& plankType, bool silent, std::vector<API_Guid>* created);
// Grooves the selection's greatest plank by the other selected planks (one
// command); `status` receives "Male joints %d, female joints %d".
GSErrCode GrooveSelectedPlanks(bool silent, std::string* status);
// The copy text of the porch's planks and the studs at the inner wall.
std::string PorchPlanksText();

GSErrCode DemoConvertCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoPorchGrooveCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoPorchCopyCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the three commands with the host (at the add-on's start).
GSErrCode RegisterDemoPorchCommands();
