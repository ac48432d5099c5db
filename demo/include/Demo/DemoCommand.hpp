// The add-on's command "demo": the sill and top plates of a story's walls, placed
// as timber planks from materials in one operation environment and one undo step.
//
// Guarantees:
//   - every plate lies in its wall's vertical plane, flat (its section's short side
//     upright, its long side across the wall) and centred in the wall's thickness,
//     as long as the wall's reference line (its begin to end point);
//   - only straight walls with parallel faces get plates (a straight plank cannot
//     follow a curved or tapered wall), and only walls thick and high enough for
//     them;
//   - without the timber plank library part nothing changes and the command answers
//     the missing part's error.
#pragma once
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoSpace/PlanePoly.hpp"

// The add-on's module id (developer id, local id) under which it offers its commands.
constexpr HostModulID kSparvikModulId{0x5350564B, 1};  // 'SPVK', 1
// The command "demo", version 1.
constexpr UInt32 kDemoCommandCode = 0x64656D6F;  // 'demo'
constexpr Int32 kDemoCommandVersion = 1;

// The material id of the plates of a wall of the thickness; null for a wall too
// thin for any plate.
const char* PlateMaterialFor(double thickness);

// Where the plates of one wall go: the wall's vertical plane (origin at the
// reference line's begin point on the wall's bottom, x along the reference line, y
// up, normal horizontal to the line's left, so that normal × y runs along x) and,
// per plate, its line in plane coordinates and its offset along the normal.
struct CFrameWallPlates {
  CPlanePoly plane;
  std::string material;
  double length = 0;  // of the reference line
  double sillY = 0;   // the plates' lines run from (0, y) to (length, y)
  double topY = 0;
  double offset = 0;
};

// The plates of the wall with the bottom at `bottom` (the story level plus the
// wall's bottom offset) for plates of the section width × height (the material's
// thickness lies upright, its height across the wall); false for a wall that gets
// none (see the guarantees).
bool WallPlatesOf(const HostWallPart& wall, double bottom, double width, double height, CFrameWallPlates& out);

// Places the plates of every wall of the story as one undoable command; `placed`
// (when given) receives the count of planks placed. Answers the command's error:
// the missing timber plank part's (nothing changed, alerted unless silent), or
// the environment's.
GSErrCode PlaceWallPlates(Int16 story, bool silent, int* placed);

// The command's handler: the plates of the ground floor (story 0).
GSErrCode DemoCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the command with the host (at the add-on's start).
GSErrCode RegisterDemoCommand();

// The command "dcut", version 1: the sill plate of the front wall of the demo's
// house (the lowest plank lying along y = 0 .. 0.3 from x = 0 to x = 10) cut and
// joined where the inner wall meets it (x = 6) with a scarf 0.6 long, two 16 mm
// drillings and automatic update, as one undoable command; the cut pair is kept
// in both pieces' operation blocks.
constexpr UInt32 kDemoCutCommandCode = 0x64637574;  // 'dcut'
constexpr Int32 kDemoCutCommandVersion = 1;
// Where the sill is cut and the joint's settings.
constexpr double kDemoCutX = 6.0;
constexpr double kDemoScarfLength = 0.6;
constexpr double kDemoDrillDiameter = 0.016;
constexpr Int32 kDemoDrillCount = 2;

// Cuts the front wall's sill as one undoable command; `cut` (when given) receives
// the count of planks cut. Without such a sill nothing changes and the command
// answers kFrameError with the cut's report "Cannot find any plank to cut".
GSErrCode CutFrontSill(bool silent, int* cut);
GSErrCode DemoCutCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode RegisterDemoCutCommand();
