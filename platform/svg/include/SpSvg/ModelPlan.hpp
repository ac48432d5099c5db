// The plan of one story of the stand-in host's model: walls with their windows and
// doors, slabs, roofs, objects and lamps, hatches, lines, arcs, circles, polylines,
// texts and labels of that story, in the model's creation order; Drawing elements with
// the elements they captured (moved by their origin). Elements of a group are drawn
// inside it, groups inside their parent group. Deleted elements and other element
// types are not drawn. ids are the elements' and groups' GUIDs.
#pragma once
#include <string>

#include "SpHost/Model.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSvg/Plan.hpp"

namespace svg {

// Plan texts are drawn at this scale: a text of 2.5 mm on paper is 0.25 model units.
constexpr double kPlanScale = 100.0;

PlanStory PlanFromModel(const SpHost::Model& model, Int16 story);

// The story's plan SVG written to path (beside it first, then renamed over it).
WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path);

}  // namespace svg
