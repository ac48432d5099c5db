// The label clean-up of one view of an element drawing: the ID labels of the
// planks' copies are moved off each other and off the boxes the view's markings
// take (Drawings/LabelCleanup.hpp), each along its own plank, before the view's
// markings, dimension lines and texts are made.
//
// Guarantees:
//   - nothing is read or moved when the run's no-cleanup flag is set;
//   - a label moves through its copy's "iXoffID"/"iYoffID" (the offset turned into
//     the label's axis), and only a copy whose label moved is saved;
//   - a label slides along its plank, at most the plank's drawn length either way;
//     the plank outlines stand in the way of board IDs only, never of plank IDs;
//   - labels that stand free are left alone, so a rebuild of a view whose labels
//     were cleaned up writes nothing.
#pragma once
#include <vector>

#include "KlgeoPoly/Poly.hpp"

class CFrameCmdContext;
class CFrameElem;
class CFrameProjGroup;
struct CFrameProjSettings;

// Cleans up the ID labels of the view's copies (CreateProjElems first) against the
// obstacle boxes; the number of labels moved.
int CleanupViewLabels(CFrameProjGroup& view, CFrameElem& layer, const CFrameCmdContext& ctx,
                      const CFrameProjSettings& settings, const std::vector<KlgeoBox>& obstacles);
