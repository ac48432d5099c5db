// Outline queries of an element's layers: the openings of a layer's outline without
// the thin strips that lie along it, the planks over the openings' top edges that
// lintels are made on, and the saw lines along the edges of a layer's boards.
//
// Guarantees:
//   - a hole at most 0.0015 thick lying along an edge of its outline (both its long
//     edges on that edge's line, running opposite ways) is a strip, never an opening;
//     every other hole is one, whatever its shape;
//   - a plank is a lintel target only where it meets the top edge of an opening or of
//     a door's notch in the outline's foot over more than a tenth of that edge's
//     length, so a stud touching the corner is none.
#pragma once
#include <vector>

#include "Elements/Elem.hpp"
#include "KlgeoPoly/Poly.hpp"

// The hole contours of the polygons, each a polygon of its own, in contour order,
// without the strips (see the head comment). `out` is appended to.
void RemoveStripPolys(const std::vector<CklgeoPoly>& sources, std::vector<CklgeoPoly>& out);

// The planks of the layer's list (not external, not deleted, with an outline) that
// do not rise (|dy| at most 0.0005 of the line) and whose outline meets a top edge of
// an opening of the layer's outline (RemoveStripPolys) or of a notch cut into its
// outer contour from below (a door at the wall's foot), raised by 0.001, over more
// than a tenth of the edge's length; each once, in the openings' order, then the
// notches'. True when any.
bool FindLintelTargets(CFrameElem& layer, std::vector<CFrameElemPlanks::CPlank*>& targets);

// A saw line along a straight edge of a layer's boards: its ends and its over-cut
// flags (bit 0 at the start, bit 1 at the end: the saw may run on past that end).
struct CFrameLayerSawLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int flags = 0;
};
// The saw lines along every straight edge of the outlines, in edge order: an end
// gets its over-cut flag when the edge, carried on past it by twice the thickness,
// runs inside the outlines for less than min(0.001, thickness), so the saw never
// over-cuts into a board at an inner corner.
std::vector<CFrameLayerSawLine> LayerSawLines(const std::vector<CklgeoPoly>& outlines, double thickness);
