// Arcs drawn as chords: the one place that turns an arc edge into points, for the
// 3D model and for pictures alike. The number of chords is bounded whatever the arc's
// angle says, so a damaged or hostile angle costs no more than a full circle.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"

namespace SpHost {

// The most chords any arc is drawn with.
constexpr int kMaxArcChords = 256;

// The chords an arc turning by `angle` (radians, either sign) gets when each chord
// turns by at most `step`: at least `least`, at most kMaxArcChords (also for a
// non-finite angle).
int ArcChordCount(double angle, double step, int least = 1);

// The chord points of the arc edge from a to b turning by `angle` (counter-clockwise
// when positive), without a, ending with b. A straight edge (angle about 0, a full
// turn or more, not finite, or a and b together) gives b alone.
std::vector<API_Coord> ArcEdgePoints(const API_Coord& a, const API_Coord& b, double angle, double step);

}  // namespace SpHost
