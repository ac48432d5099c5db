// The plan of one story of the stand-in host's model: every live element of the
// story's floor plan whose kind has a plan look, with the primitives the host draws
// it with, in the model's creation order (Drawing elements show the elements they
// captured, moved by their origin). Elements of a group are drawn inside it, groups
// inside their parent group. ids are the elements' and groups' GUIDs. The looks are
// asked for at the scale given (the host's drawing scale), the default 1:100 when
// none is (or one not above 0).
#pragma once
#include <string>

#include "SpHost/Model.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSvg/Plan.hpp"

namespace svg {

PlanStory PlanFromModel(const SpHost::Model& model, Int16 story, double scale = kPlanScale);

// The closed rings that runs of consecutive lines make (each ends where the next
// starts, the last where the first began), each ring once, as one outline polygon
// (even-odd: a ring inside another is a hole); empty when they close none. A board's
// drawing copy draws its faces' edges as lines: its colour fills these rings.
std::vector<SpHost::Primitive> RingsOfLines(const std::vector<SpHost::Primitive>& prims);

// The story's plan SVG written to path (beside it first, then renamed over it).
WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path,
                           double scale = kPlanScale);

// The plan limited to a box: only the elements whose whole plan look lies inside
// it (within 1e-6), so one drawing of a story of drawings goes to one picture.
PlanStory PlanFromModel(const SpHost::Model& model, Int16 story, const API_Box& box, double scale = kPlanScale);
WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path, const API_Box& box,
                           double scale = kPlanScale);

// One drawing of the story, the page of a print frame: the elements whose plan look
// lies inside the box or reaches into it (one that only touches its edge from
// outside does not), to be clipped to the box.
PlanStory DrawingFromModel(const SpHost::Model& model, Int16 story, const API_Box& box, double scale);
// That drawing as a page to print (DrawingToSvg), written beside the path, then renamed over it.
WriteResult WriteDrawing(const SpHost::Model& model, Int16 story, const API_Box& box, double scale,
                         const std::string& path);

// The live elements of a view database (a layout, a master layout) as a plan, their
// looks at the scale given.
PlanStory PlanOfDatabase(const SpHost::Model& model, const API_Guid& database, double scale);
// The captured content of a Drawing element as a plan, in the content's own
// coordinates, its looks at the scale given; empty when it cannot be read.
PlanStory PlanOfDrawingContent(const SpHost::Model& model, const SpHost::Element& drawing, double scale);

}  // namespace svg
