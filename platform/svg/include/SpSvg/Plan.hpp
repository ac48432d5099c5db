// The floor plan of one story as a picture, drawn from the plan look of each element:
// the host's shape primitives, the same that HostElementDrawPrimitives hands out, so
// the picture shows what the host's plan shows (a wall's pieces between its openings'
// gaps, a tapered wall's footprint, a door's leaf and swing ...).
//
// Every element is one SVG element or group carrying its kind's class (the host's
// PlanKindOf: "wall", "opening window", "opening door", "column", "beam", "slab",
// "roof", "zone", "object", "fill", "line", "arc", "polyline", "text", "label",
// "dimension", "hotspot", "drawing") and its id: an element drawn with one shape is
// that shape, one drawn with several is a group of them. Inside the group a wall's
// pieces are class="wall-part" with their cut fills class="cut", a
// door's swing is class="swing", and the shapes of a "drawing" carry the class of
// their primitive ("line", "arc", "text", "polygon", "polyline", "point", "picture").
// class="group" is one group per element group: its members (and groups) inside,
// drawn after the elements of no group. Elements are drawn in their kinds' layers
// (fills, areas, roofs, walls and columns, openings, objects, drafting, texts,
// drawings), inside a layer by the host's drawing order (a drawing's copy of what
// lies behind the framing before the framing) and then in the order given. An ID an
// object's look writes itself is drawn on a halo after the layer's last shape (over
// the framing, under the texts), at the look's size.
//
// An object with an ID text (a labelled part, always a group of its shapes) is
// labelled with it in class="labels", after every shape: a text class="id" on a
// halo, along the part in the middle of its length and width, turned with it but
// never upside down, only where the part is long enough at the plan's scale to
// carry it and never over another label (the longest parts are labelled first).
// The notes come last, in class="notes", over the labels: texts, labels, dimensions
// and markers, each with its own class and id (taken out of its group).
//
// A fill element ("fill") is painted as its fill says: a solid fill in its pen's
// colour, a hatch, cross hatch, zigzag or dots of its pen on its background pen, each
// pattern defined once per document; a fill the model does not have stays grey.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "SpHost/PlanLook.hpp"
#include "SpSvg/Canvas.hpp"

namespace svg {

// The scale a plan is drawn at unless it says another (the host's drawing scale
// when it is set). Its elements' looks are asked for at the plan's scale, a text of
// 2.5 mm on paper is 2.5 mm × scale / 1000 model units, and lines, dashes and the
// picture's pixels per model unit follow, so that a picture at 1:50 shows on paper
// (and on screen, twice the size) what one at 1:100 does.
constexpr double kPlanScale = 100.0;

// How a fill element's filled shape is painted: as its fill attribute says (its kind,
// SpHost::FillKind, the strokes' spacing in metres on paper and their angle), in its
// pen's colour on its background pen's (none when empty).
struct HatchLook {
  Int32 kind = 0;
  double spacing = 0.0;
  double angle = 0.0;
  std::string colour = "#000000";
  std::string background;
};

// One element as the plan draws it.
struct PlanItem {
  std::string cls;  // its kind's class
  std::string id;
  int layer = 0;      // lower layers are drawn first
  std::string label;  // the object's ID text; none drawn when empty
  bool timber = false;  // an object of timber (a part with a timber material): drawn as wood
  std::string colour;   // an object's own 3D colour ("#rrggbb") when it shows one: its outlines filled with it
  int order = 0;        // the host's drawing order (lower behind), within its kind's layer
  // The primitives (by index) with which the look writes the element's own ID: drawn
  // haloed after the last shape of the item's layer, at the size the look gives them.
  std::vector<std::size_t> idTexts;
  // A note: drawn last, over every shape and label (a text, a label, a dimension,
  // a marker object writing a text of its own, such as a weight).
  bool note = false;
  std::vector<SpHost::Primitive> prims;
  // The looks of the filled polygons (by primitive index) whose fill the model has:
  // a fill element paints them so; other kinds keep their own fill colour.
  std::map<std::size_t, HatchLook> hatches;
};

struct PlanGroup;

struct PlanStory {
  std::string name;
  double scale = kPlanScale;  // the drawing scale (1:scale), above 0
  std::vector<PlanItem> items;
  std::vector<PlanGroup> groups;  // last

  bool Empty() const;
  // The items of a class, in order.
  std::vector<const PlanItem*> Of(const std::string& cls) const;
};

// A group of elements; nested groups are among its members' groups.
struct PlanGroup {
  std::string id;
  PlanStory members;
};

// Draws the story into the canvas (in a group class="story").
void DrawPlan(Canvas& canvas, const PlanStory& story);

// The whole SVG document of the story, kPixelsPerPaperMetre pixels per metre on paper.
constexpr double kPixelsPerPaperMetre = 5000.0;
std::string PlanToSvg(const PlanStory& story);

// One drawing as a page to print: the story's plan over the box, clipped to it,
// on white, sized in millimetres on paper (the box × 1000 / the story's scale), so
// that a browser prints it at its scale.
std::string DrawingToSvg(const PlanStory& story, const API_Box& box);

}  // namespace svg
