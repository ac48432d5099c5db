// Elements as shape primitives: the builder that each element kind's look
// (ElementKind::look, in the Kinds*.cpp files) draws with, and what the looks share.
// Internal to sp_host.
//
// Every primitive's header carries the element's GUID and layer, its pen, line type
// and drawing order; an outline without a line type of its own gets the solid line, 1.
#pragma once
#include <string>
#include <vector>

#include "SpHost/PlanLook.hpp"

namespace SpHost {

// Builds the primitive list of one element: each kind's look (ElementKind::plan)
// draws with it.
class PlanBuilder {
 public:
  PlanBuilder(const Model& m, const Element& e, double scale) : model(m), elem(e), scale(scale) {}

  std::vector<Primitive> out;
  const Model& model;
  const Element& elem;
  double scale;  // the drawing scale

  // Header values of the primitives made next.
  void Style(Int16 pen, Int32 ltype, double width, UInt8 order);
  Primitive& New(Int32 kind);
  void Line(API_Coord a, API_Coord b);
  void Arc(API_Coord c, double r, double mainAxisDir, double ratio, double beg, double end, bool whole,
           bool reflected);
  void Text(const std::string& utf8, API_Coord at, double sizeMm, double angle, Int16 font, Int16 face, Int32 just,
            double widthFactor = 1.0, double spacingFactor = 1.0);
  // A polygon in the memo form (coords 1-based, contours closed by a repeat).
  void Polygon(const SpHost::Polygon& poly, bool filled, Int32 fill = 0, Int16 fillPen = 0, Int16 bkgPen = 0);
  void Hatch(Int32 beg, Int32 fill, Int16 fillPen, Int16 bkgPen);
  // A filled area announced as a cut fill, then (when contour) its outline.
  void CutArea(const SpHost::Polygon& poly, Int32 fill, Int16 fillPen, bool contour);
  void Point(API_Coord at);
  void Picture(const API_Box& box);
  // A text size in mm on paper: a paper-sized text's own, a model-sized text's (mm in
  // the model) at the plan's scale.
  double PaperSize(double size, bool paperSized) const;
  // The outline of the memo polygon, unfilled.
  void Outline(Int16 pen, UInt8 order);

 private:
  Int16 pen_ = 1;
  Int32 ltype_ = 1;
  double width_ = 0.0;
  UInt8 order_ = 5;
};

// Drawing orders of the kinds whose records carry none.
constexpr UInt8 kOrderArea = 2;   // slabs, roofs, zones, meshes
constexpr UInt8 kOrderModel = 5;  // walls, openings, columns, beams, objects
constexpr UInt8 kOrderNotes = 7;  // labels, dimensions
constexpr UInt8 kOrderFront = 14; // the front-most order: where bringing to the front ('OFR0') puts an element
constexpr double kNoteSize = 2.5; // mm on paper: zone names, dimension texts
constexpr Int32 kSolidLine = 1;

inline Int32 LineType(Int32 own) { return own != 0 ? own : kSolidLine; }
inline Int16 PenOr(Int16 own, Int16 fallback) { return own != 0 ? own : fallback; }
inline API_Coord Add(API_Coord a, API_Coord b) { return {a.x + b.x, a.y + b.y}; }
inline API_Coord Mul(API_Coord a, double k) { return {a.x * k, a.y * k}; }
inline SpHost::Polygon Quad(API_Coord a, API_Coord b, API_Coord c, API_Coord d) {
  return SpHost::Polygon::FromContours({{a, b, c, d}});
}
// The cut fill and its pen of a building material; fill 0 when the attribute is missing.
void CutFillOf(const Model& m, Int32 buildingMaterial, Int16 pen, Int32& fill, Int16& fillPen);
// The convex hull of plan points, counter-clockwise, collinear points dropped.
std::vector<API_Coord> ConvexHull(std::vector<API_Coord> points);

}  // namespace SpHost
