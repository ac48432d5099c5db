// The plan look of the timber plank part: its footprint where the plank lies,
// computed from its placement parameters. Internal to sp_host; registered in the
// library-part look registry by the part's main GUID.
#pragma once
#include <vector>

#include "LibPartLooks.hpp"

namespace SpHost {

// The timber plank part's main GUID.
constexpr const char* kTimberPlankGuid = "B42736C9-1A6B-4166-BC7C-6F3634E90C73";

// The plank's footprint in model coordinates: the convex hull of the plan
// projection of its eight corners, counter-clockwise; empty when the plank is not
// drawn on floor plans ("iShowIn2D" 0).
std::vector<API_Coord> PlankFootprint(const Element& e, const LibPart& part);

LibPartLook TimberPlankLook();

}  // namespace SpHost
