// The add-on's commands for the upper floor of the demo's house, each step one
// undoable command:
//   "dgrv": a 90 × 270 beam laid across the floor with a 45 × 195 joist sunk
//   0.04
//           into its top (one command), then the joist grooved into the beam
//           (another);
//   "djon": the sill plate under the back wall laid as two 45 × 145 pieces end
//   to
//           end (one command), then the pieces joined into one plank (another);
//   "dmcs": the copy text of every timber plank of the upper floor (its element
//           ID and GUID, its machinings as they are copied, its operations) put
//           on the clipboard as Unicode text.
//
// Guarantees:
//   - a step that fails leaves the model as its command found it and answers
//   the
//     command's error (logged when silent, alerted otherwise);
//   - without the timber plank library part nothing changes.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

constexpr UInt32 kDemoGrooveCommandCode = 0x64677276;  // 'dgrv'
constexpr UInt32 kDemoJoinCommandCode = 0x646A6F6E;    // 'djon'
constexpr UInt32 kDemoCopyCommandCode = 0x646D6373;    // 'dmcs'
constexpr Int32 kDemoFloorCommandVersion = 1;

// The story of the demo's upper floor.
constexpr Int16 kDemoUpperStory = 1;
// The beam runs along y at x = 7 from y = 2 to y = 7, standing on the floor;
// the joist runs along x at y = 4 from x = 5 to x = 9, its bottom 0.04 below
// the beam's top.
constexpr double kDemoBeamX = 7.0;
constexpr double kDemoBeamY0 = 2.0, kDemoBeamY1 = 7.0;
constexpr double kDemoJoistY = 4.0;
constexpr double kDemoJoistX0 = 5.0, kDemoJoistX1 = 9.0;
constexpr double kDemoJoistSink = 0.04;
// The back wall's sill is laid in two pieces meeting this far along the wall.
constexpr double kDemoPlateSplit = 5.0;

// Lays the beam and the joist (one command); `beam` and `joist` receive their
// GUIDs.
GSErrCode LayBeamAndJoist(bool silent, API_Guid* beam, API_Guid* joist);
// Grooves the joist (operator) into the beam (target) as one command; `grooves`
// receives the count of grooves made.
GSErrCode GrooveJoistIntoBeam(const API_Guid& beam, const API_Guid& joist, bool silent, int* grooves);
// Lays the back wall's sill in two pieces (one command).
GSErrCode LayBackSillPieces(bool silent, API_Guid* first, API_Guid* second);
// Joins the two pieces into one as one command; `joined` receives the joins
// made.
GSErrCode JoinSillPieces(const API_Guid& first, const API_Guid& second, bool silent, int* joined);

// The copy text of the upper floor's timber planks, in the model's order.
std::string UpperFloorMachiningsText();

GSErrCode DemoGrooveCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoJoinCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoCopyCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the three commands with the host (at the add-on's start).
GSErrCode RegisterDemoFloorCommands();
