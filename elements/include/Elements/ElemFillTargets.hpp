// Outline queries of an element's layers that feed the lintels: the openings of a
// layer's outline without the thin strips that lie along it, and the planks over
// the openings' top edges.
//
// Guarantees:
//   - a hole at most 0.0015 thick lying along an edge of its outline (both its long
//     edges on that edge's line, running opposite ways) is a strip, never an opening;
//     every other hole is one, whatever its shape;
//   - a plank is a lintel target only where it meets an opening's top edge over more
//     than a tenth of that edge's length, so a stud touching the corner is none.
#pragma once
#include <vector>

#include "Elements/Elem.hpp"
#include "KlgeoPoly/Poly.hpp"

// The hole contours of the polygons, each a polygon of its own, in contour order,
// without the strips (see the head comment). `out` is appended to.
void RemoveStripPolys(const std::vector<CklgeoPoly>& sources, std::vector<CklgeoPoly>& out);

// The planks of the layer's list (not external, not deleted, with an outline) that
// do not rise (|dy| at most 0.0005 of the line) and whose outline meets a top edge of
// an opening of the layer's outline (RemoveStripPolys), raised by 0.001, over more
// than a tenth of the edge's length; each once, in list order. True when any.
bool FindLintelTargets(CFrameElem& layer, std::vector<CFrameElemPlanks::CPlank*>& targets);
