// The sample house's framing steps done directly, each one undoable command, as
// fixtures of the tests that need a house with cut, grooved and joined planks (the
// user makes the same on the machining palette's pages, which their own tests
// drive): the front wall's sill cut with a scarf; the upper floor's beam and joist
// laid and the joist grooved into the beam; a small wall panel laid flat and
// joined by the wall rules of WallRules.xml beside this file; a projection
// copy of the second sill piece on a drawing floor; and the texts the tests read
// the planks by (the copy text of their machinings with their operations).
//
// Guarantees:
//   - a step that fails leaves the model as its command found it and answers the
//     command's error (logged when silent, alerted otherwise);
//   - without the timber plank library part nothing changes.
#pragma once
#include <array>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "Plank/OpEnv.hpp"

class IFramePlankHandler;

// An operation environment opened for reading planks and ended without saving.
struct CFrameReadEnv {
  CFrameReadEnv() { env.Open(); }
  ~CFrameReadEnv() { env.End(); }
  CFrameReadEnv(const CFrameReadEnv&) = delete;
  CFrameReadEnv& operator=(const CFrameReadEnv&) = delete;
  CFrameOpEnv env;
};

// --- the front wall's sill ------------------------------------------------------------
// The sill plate of the front wall (the lowest plank lying along y = 0 .. 0.3 from
// x = 0 to x = 10) is cut and joined where the inner wall meets it (x = 6) with a
// scarf 0.6 long, two 16 mm drillings and automatic update; the cut pair is kept in
// both pieces' operation blocks.
constexpr double kHouseCutX = 6.0;
constexpr double kHouseScarfLength = 0.6;
constexpr double kHouseDrillDiameter = 0.016;
constexpr Int32 kHouseDrillCount = 2;

// Cuts the front wall's sill as one undoable command; `cut` (when given) receives
// the count of planks cut. Without such a sill nothing changes and the command
// answers kFrameError with the cut's report "Cannot find any plank to cut".
GSErrCode CutFrontSill(bool silent, int* cut);

// --- the upper floor ------------------------------------------------------------------
// The IDs of the upper floor's beam and joist.
constexpr const char* kHouseBeamId = "BEAM-1";
constexpr const char* kHouseJoistId = "JOIST-1";
constexpr Int16 kHouseUpperStory = 1;
// The beam runs along y at x = 7 from y = 2 to y = 7, standing on the floor; the
// joist runs along x at y = 4 from x = 5 to x = 9, its bottom 0.04 below the beam's top.
constexpr double kHouseBeamX = 7.0;
constexpr double kHouseBeamY0 = 2.0, kHouseBeamY1 = 7.0;
constexpr double kHouseJoistY = 4.0;
constexpr double kHouseJoistX0 = 5.0, kHouseJoistX1 = 9.0;
constexpr double kHouseJoistSink = 0.04;

// Lays the beam and the joist (one command), named by their IDs; `beam` and `joist`
// receive their GUIDs.
GSErrCode LayBeamAndJoist(bool silent, API_Guid* beam, API_Guid* joist);
// Grooves the joist (operator) into the beam (target) as one command, the groove
// kept by an operation pair with automatic update; `grooves` receives the count of
// grooves made.
GSErrCode GrooveJoistIntoBeam(const API_Guid& beam, const API_Guid& joist, bool silent, int* grooves);
// The upper floor's timber plank with that ID; the null GUID when there is none.
API_Guid UpperFloorPlankById(const char* id);

// --- the ground floor -----------------------------------------------------------------
constexpr Int16 kHouseGroundStory = 0;
// The wall panel lies flat on the ground floor, its corner at (4.2, 5): plates 1.2
// long, three of them, four studs and a nogging.
constexpr double kHousePanelX = 4.2, kHousePanelY = 5.0;
constexpr int kHousePanelPlanks = 8;

// Lays the wall panel (one command): the bottom plate, the top plate, the next
// wall's bottom plate, king stud, two studs, king stud and the nogging.
GSErrCode LayWallPanel(bool silent, std::array<API_Guid, kHousePanelPlanks>* planks);
// Runs the wall rules on the panel's planks (one command).
GSErrCode RunWallPanelRules(const std::array<API_Guid, kHousePanelPlanks>& planks, bool silent);

// --- the porch and the projection copy ------------------------------------------------
// The porch lies south of the front wall (y below this); the studs stand east of
// the inner wall's face, at most this far from it.
constexpr double kHousePorchFrontY = 0.0;
constexpr double kHouseInnerWallFaceX = 6.0;
constexpr double kHouseStudReach = 0.1;
// The drawing floor's level, well above the house, and the copy's view (the first
// fixed view).
constexpr double kHouseDrawingLevel = 20.0;
constexpr int kHouseProjectionKind = 1;

// A floor for drawings above the house and, on it, a copy of the second sill piece
// in a fixed view, linked to the piece as its projection copy; one undoable command.
// Without two sill pieces it answers kFrameError and changes nothing. `copy` (when
// given) receives the copy's GUID.
GSErrCode ProjectSecondSillPiece(bool silent, API_Guid* copy);

// --- texts ----------------------------------------------------------------------------
// One plank: its ID and GUID (then its length and bottom line, when asked), its
// machinings as they are copied, its operations with their partners.
std::string PlankMachiningsText(IFramePlankHandler& plank, bool withLength = false);
// The porch's planks and the studs at the inner wall: each with its material, its
// sizes and ends, then its plank text.
std::string PorchPlanksText();
// The front sill's pieces (their extents, lengths and plank texts) and every
// projection copy (its floor, view, iEndX and relations).
std::string SillProjectionText();
