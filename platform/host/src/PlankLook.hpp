// The look of the timber plank part: its plan footprint and its body where the
// plank lies, computed from its placement parameters. Internal to sp_host;
// registered in the library-part look registry by the part's main GUID.
#pragma once
#include <utility>
#include <vector>

#include "LibPartLooks.hpp"

namespace SpHost {

// The timber plank part's main GUID.
constexpr const char* kTimberPlankGuid = "B42736C9-1A6B-4166-BC7C-6F3634E90C73";

// The plank's frame: the begin point of its bottom line (in the middle of the
// width), its unit axes (along, across to the left, up through the height), its
// length, width and height; whether it is drawn on floor plans. False when the
// parameters give no finite frame.
struct PlankFrameOf {
  Point3 start, x, y, z;
  double length = 0, width = 0, height = 0;
  bool shown = true;
};
bool PlankFrame(const Element& e, const LibPart& part, double storyLevel, PlankFrameOf& f);
// The eight corners: index along * 4 + across * 2 + up (each 0 or 1; across 0 is -Y).
std::vector<Point3> PlankCorners(const PlankFrameOf& f);

// The plank's footprint in model coordinates: the convex hull of the plan
// projection of its eight corners, counter-clockwise; empty when the plank is not
// drawn on floor plans ("iShowIn2D" 0).
std::vector<API_Coord> PlankFootprint(const Element& e, const LibPart& part);

// What the plank's plan look draws: the outline (the hull of its cut body, or of
// its corners without a solid frame; a copy in a free view as the view shows it),
// the outlines of what its machinings took away, its marking lines, and the ends
// of its axis (the middle of its section at its begin and at its end) where the
// look shows them. False when the outline has fewer than three corners.
struct DrawnPlank {
  std::vector<API_Coord> outline;
  std::vector<std::vector<API_Coord>> removed;
  std::vector<std::pair<API_Coord, API_Coord>> marks;
  API_Coord axis[2]{};
  bool cut = true;
};
bool DrawnPlankOf(const Element& e, const LibPart& part, DrawnPlank& out);

// A box in plan holding everything the plank's look draws, from its placement
// parameters alone: its uncut frame's corners (machinings only take away, and its
// markings lie on its sides). False for a projection copy, which may draw anywhere
// (a free view), and for a frame that is not finite.
bool PlankPlanReach(const Element& e, const LibPart& part, API_Box3D& box);

LibPartLook TimberPlankLook();

struct PlankCutBody;
// The timber plank's body in model coordinates, cut by its machinings, as the 3D
// model builds it; false for an element that is no timber plank, a projection copy
// or a plank without a solid frame.
bool TimberPlankBody(const Model& m, const Element& e, PlankCutBody& body);

// Machining hotspots (PlankHotspots.cpp): one per machining row that carries an
// id (par14, a whole number from 1), code 200000 + 100 * id, on the top of the
// plank's centre line where the row lies: at the begin for the begin kinds
// (100-199), at the end for the end kinds (200-299), else par1 along the plank
// (kept on the plank). A projection copy has none of these but the corners of its
// drawn outline (kind 2) and the ends of its drawn axis (kind 4), which its drawing's
// dimensions attach to.
void TimberPlankHotspots(const Model& m, const Element& e, const LibPart& part, std::vector<LookHotspot>& out);

}  // namespace SpHost
