// The floor plan of one story as a picture: what the plan shows of each element,
// independent of where the elements come from (the model database fills a PlanStory).
//
// Every element is one SVG element or group carrying a class, so a reader (or a test)
// can count them:
//   class="wall"            one group per wall: the wall's solid pieces between its openings
//   class="opening window"  one group per window: the gap's jambs and the glass line
//   class="opening door"    one group per door: jambs, the leaf and its swing arc (class="swing")
//   class="slab", class="roof", class="object", class="fill"
//   class="line", class="arc", class="polyline", class="text"
//   class="drawing"         one group per Drawing element: the lines, arcs, polylines,
//                           fills and texts it captured, where it places them
//   class="group"           one group per element group: its members (and groups) inside,
//                           drawn in the same layers, after the elements of no group
// and an id when the element has one. Elements are drawn in layers (fills, slabs, roofs,
// walls, objects, 2D drawing, texts) and inside a layer in the order given.
#pragma once
#include <string>
#include <vector>

#include "SpSvg/Canvas.hpp"

namespace svg {

enum class OpeningKind { Window, Door };

struct PlanOpening {
  OpeningKind kind = OpeningKind::Window;
  std::string id;
  double position = 0.0;  // distance of the opening's centre from the wall's begin point
  double width = 0.0;
  // Doors: the leaf hangs at the end of the gap nearer the wall's end point when
  // hingeAtEnd, and swings to the wall's left side (seen from begin to end) when opensLeft.
  bool hingeAtEnd = false;
  bool opensLeft = true;
};

struct PlanWall {
  std::string id;
  Point begin, end;
  double thickness = 0.0;
  // Distance of the body's middle from the reference line, to the left (seen from
  // begin to end); 0 centres the body on the line.
  double offset = 0.0;
  std::vector<PlanOpening> openings;
};

struct PlanArea {  // slab, roof or fill: an outline with holes
  std::string id;
  std::vector<Contour> contours;
};

struct PlanObject {  // a box from its origin, size a along its x and b along its y
  std::string id;
  std::string name;  // written as a small label when not empty
  Point origin;
  double sizeA = 0.0, sizeB = 0.0;
  double angle = 0.0;  // radians
};

struct PlanLine {
  std::string id;
  Point a, b;
};

struct PlanArc {
  std::string id;
  Point centre;
  double radius = 0.0;
  double begAngle = 0.0, endAngle = 0.0;  // counter-clockwise from begin to end
};

struct PlanPolyline {
  std::string id;
  std::vector<Point> points;
  bool closed = false;
};

struct PlanText {
  std::string id;
  Point at;
  std::string text;
  double height = 0.25;
  double angle = 0.0;
};

struct PlanDrawing;
struct PlanGroup;

struct PlanStory {
  std::string name;
  std::vector<PlanWall> walls;
  std::vector<PlanArea> slabs, roofs, fills;
  std::vector<PlanObject> objects;
  std::vector<PlanLine> lines;
  std::vector<PlanArc> arcs;
  std::vector<PlanPolyline> polylines;
  std::vector<PlanText> texts;
  std::vector<PlanDrawing> drawings;  // after the texts
  std::vector<PlanGroup> groups;      // last

  bool Empty() const;
};

// A Drawing element: what it captured, already placed.
struct PlanDrawing {
  std::string id;
  PlanStory content;
};

// A group of elements; nested groups are among its members' groups.
struct PlanGroup {
  std::string id;
  PlanStory members;
};

// Draws the story into the canvas (in a group class="story").
void DrawPlan(Canvas& canvas, const PlanStory& story);

// The whole SVG document of the story.
std::string PlanToSvg(const PlanStory& story);

}  // namespace svg
