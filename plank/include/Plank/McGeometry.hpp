// Geometry of side machinings that drawing and the plank operations share.
#pragma once
#include <vector>

#include "Plank/PlankFrame.hpp"

class CFramePlankBody;

// Appends the twelve edges of the box spanned by the corners a[0..3] and b[0..3]
// (a[i] facing b[i]) and one diagonal a[i]–b[i+1] on each of its four side faces.
void GetBoxEdges(const FrameVec a[4], const FrameVec b[4], std::vector<Sector3D>& edges);

// The twelve edges and four side diagonals of the body's box, from its frame.
void DrawBodyBox(const CFramePlankBody& body, std::vector<Sector3D>& edges);

// The two planes meet inside the plank: their common line, trimmed to the inside
// of the six faces, keeps a piece of some length.
bool PlanesMeetInBody(const PlaneEq& first, const PlaneEq& second, const CFramePlankBody& body);
