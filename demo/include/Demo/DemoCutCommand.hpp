// The demo's command "dcut": the front wall's sill cut with a scarf, kept as a cut
// pair in both pieces' operation blocks. Also the module id under which the demo's
// commands are offered.
//
// Replaced by the machining palette's operation page "Cut and join"
// (`CFrameOpCutDlg`): "Simple scarf" with its length and drills and "Automatic
// update", which records the cut pair. The plank palette's "Cut and join" page is no
// path for this step: its joint popup offers "Perpendicular cut" and "Perpendicular
// to drawing plane" only, and reading the page stores the fields only the operation
// page sets (automatic update, joint length, drills) as zero, so its cuts keep
// neither a scarf nor a cut pair, and cut-join.txt would lose both.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

// The add-on's module id (developer id, local id) under which it offers its commands.
constexpr HostModulID kSparvikModulId{0x5350564B, 1};  // 'SPVK', 1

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
