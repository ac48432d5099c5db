// A groove added by a line clicked on a plank face (machining code 301 with no
// operation): the face the line lies on, the line in that face's coordinates, the
// outline of the groove the line makes, and the grooves on a list of planks.
//
// Guarantees: the face choice is the same for the preview and the result (both go
// through ChooseGrooveLineFace); a groove is added only to a plank its fit test
// accepts, once per plank.
#pragma once
#include <array>
#include <vector>

#include "KlgeoSpace/Space3D.hpp"

class CFramePlankBody;
class CFramePlankList;

// The face index (0..5) of a groove line from p1 to p2: target surface k above 0
// (1 Top .. 6 End) gives face k - 1; with 0 (automatic) the faces are ordered by the
// sum of the squared distances of both points from the face plane and the nearest is
// taken, the second nearest when `second` (Alt held). -1 for a k above 6.
int ChooseGrooveLineFace(const CFramePlankBody& body, const Vec3D& p1, const Vec3D& p2, int targetSurface,
                         bool second);

// The line's two points in the face's plane coordinates: x1, y1, x2, y2.
std::array<double, 4> GrooveLineOnFace(const CFramePlankBody& body, int face, const Vec3D& p1, const Vec3D& p2);

// The twelve edges of the groove the line makes on the face, in model coordinates:
// the line, the line moved across by the width, both sunk by the depth, then per end
// the four corners joined surface, surface + width, depth + width, depth. Empty for
// a line of 0.00001 or shorter.
std::vector<Sector3D> GrooveLineOutline(const CFramePlankBody& body, int face, const std::array<double, 4>& line,
                                        double width, double depth);

// One groove (301: par1..par4 the line, par5 depth, par6 width, par8 side face + 1,
// par10 groove type) on every plank of the list that it fits (machining state new);
// the number of planks that received it.
int AddGroovesByLine(CFramePlankList& planks, int face, const std::array<double, 4>& line, double depth,
                     double width, int grooveType);
