// The sill and top plates of a story's walls laid as the sample house has them from
// clicks on the plank palette's "Add and edit planks" page, placed directly as
// timber planks from materials in one operation environment and one undo step: the
// fixture of the tests of the front sill's cut and of the follow-up of a cut pair.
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

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoSpace/PlanePoly.hpp"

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

