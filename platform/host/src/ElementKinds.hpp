// One descriptor per element kind: everything the stand-in knows of a type of
// element, in one place. Internal to sp_host.
//
// The host's parts that differ by element type (change masks, the rules of the
// model, tool defaults, the plan look, the 3D bodies, boxes, hotspots, links and
// drawing capture) ask the kind of an element through KindOf instead of switching on
// its type. A kind leaves out what it does not have: a null hook means "none" (no
// look, no bodies, the outline's box and vertices as box and hotspots).
//
// The kinds are registered by family, each family in a file of its own:
//   KindsWalls.cpp     walls, windows, doors, skylights (and the wall footprint)
//   KindsModel.cpp     columns, beams, objects and lamps, slabs, roofs, zones, meshes
//   KindsDrafting.cpp  lines, arcs, circles, texts, labels, hatches, polylines,
//                      dimensions, hotspots, drawings, splines
//   KindsSections.cpp  sections and the elements of their windows
// Adding a kind is one descriptor in its family's Add...Kinds; adding a field to a
// kind is one line in its record view's field list (HostAPI/Records/Element.hpp).
#pragma once
#include <array>
#include <vector>

#include "Bounds.hpp"
#include "Hotspots.hpp"
#include "Mesh3D.hpp"
#include "Primitives.hpp"
#include "SpHost/Model.hpp"
#include "SpHost/ModelKind.hpp"

namespace SpHost {

// A user's move, rotation or mirror in plan (Host::UserEdit): p -> R p + t, R a
// rotation or a reflection, and a lift dz. Directions map with R alone; an angle
// of direction a maps to a + turn, or to 2 axis - a under a reflection.
struct PlanMap {
  double xx = 1.0, xy = 0.0, yx = 0.0, yy = 1.0;  // R by rows
  API_Coord t{};
  double dz = 0.0;
  bool mirrors = false;
  double turn = 0.0;  // rotation: its angle
  double axis = 0.0;  // mirror: the axis's direction angle

  static PlanMap Move(const API_Coord3D& offset);
  static PlanMap Rotate(const API_Coord& origin, double angle);
  static PlanMap Mirror(const API_Coord& origin, const API_Coord& direction);
  API_Coord Point(const API_Coord& p) const { return {xx * p.x + xy * p.y + t.x, yx * p.x + yy * p.y + t.y}; }
  double Direction(double a) const { return mirrors ? 2.0 * axis - a : a + turn; }
};
// Maps a memo polygon; a reflection reverses the sweep of its arcs.
void MapPolygon(Polygon& poly, const PlanMap& map);
// An angle reduced into [0, 2 pi).
double ReduceAngle(double a);

// The fields of a 2D element record as project files of versions 1 to 3 laid them
// out: one layout shared by every 2D type.
struct Old2DFields {
  Int16 pen = 0;
  Int32 ltypeInd = 0;
  API_Coord begC{}, endC{};
  double r = 0, begAng = 0, endAng = 0, ratio = 0, size = 0, angle = 0;
  Int32 font = 0, fillInd = 0, nCoords = 0;
};

struct ElementKind {
  Int32 type = 0;

  // The record: its view's named fields (a change mask takes those marked Whole
  // whole); none for kinds without a view of their own.
  const HostRecordField* fields = nullptr;
  int fieldCount = 0;

  // The model's rules.
  bool needsOutline = false;    // a memo polygon is required
  bool hasSolidBody = false;    // solid operations may cut or join it
  bool drawingContent = false;  // a drawing capture may hold it
  // Columns and beams: the memo's segment records and the element type a segment is read as.
  std::vector<HostSegmentRecord> Memo::*segments = nullptr;
  Int32 segmentType = 0;
  // Checks beyond layer and story (owners, library parts, sizes); NoError when null.
  GSErrCode (*check)(const Model& m, const Element& e) = nullptr;
  // Completes a new element before it is checked (story of its owner, library-part defaults).
  void (*complete)(const Model& m, Element& e) = nullptr;
  // The tool defaults: the element as the tool would make it; an empty record when null.
  void (*defaults)(const Model& m, double storyHeight, Element& out) = nullptr;

  // How it looks and what it is.
  PlanKind plan;                               // class and layer in pictures of the plan
  void (*look)(PlanBuilder& b) = nullptr;      // its primitives
  // Its bodies in the 3D model (`openings`: a wall's live windows and doors); `parts`
  // receives a segment GUID per body for kinds with segments.
  void (*bodies)(const Model& m, const Element& e, const std::vector<const Element*>& openings,
                 std::vector<Body3D>& out, std::vector<API_Guid>& parts) = nullptr;
  // Its box when it has no bodies (z: its story's level); the outline's when null.
  bool (*box)(const Model& m, const Element& e, double z, BoxAccumulator& acc) = nullptr;
  // A box in plan (z 0) holding every point its look draws, found without drawing
  // it; false (or null) where the kind cannot say so cheaply. Area selection finds
  // its candidates by it.
  bool (*planReach)(const Model& m, const Element& e, API_Box3D& box) = nullptr;
  // Its hotspots; the outline's vertices when null.
  void (*hotspots)(const Element& e, HotspotList& out) = nullptr;
  // Its name and colour in exports of the 3D model.
  ModelKind model;
  // The library part a new element's parameters are read against (its index in the
  // record); null: a new element's parameters are all its own.
  Int32 (*partOf)(const ElementRecord& rec) = nullptr;
  // The fill a cut of it shows in a section (its building material's cut fill or its
  // own section fill); null: none (fill 0, pen 1).
  void (*cutFill)(const Model& m, const Element& e, Int32& fill, Int16& fillPen) = nullptr;
  // Project files of versions 1 to 3: sets its record's fields from the old shared 2D
  // layout; null for kinds that were not stored in that layout.
  void (*fromOld2D)(HostElementRecord& rec, const Old2DFields& old) = nullptr;
  // A user's move, rotation or mirror of it (the placement mapped, a mirrored
  // object's flag toggled); null: the kind cannot be edited that way.
  void (*transform)(Element& e, const PlanMap& map) = nullptr;
  // What the model does besides storing it, inside the command that made, changed
  // or deleted it (a section's view database and its window's elements).
  void (*added)(Model& m, const Element& e) = nullptr;
  void (*replaced)(Model& m, const Element& before, const Element& after) = nullptr;
  void (*deleted)(Model& m, const Element& e) = nullptr;
};

// Sets a kind's record fields from its view.
template <class View>
void SetFields(ElementKind& k) {
  k.fields = HostRecordFields<View>::list;
  k.fieldCount = HostRecordFields<View>::count;
}

// The kinds by element type.
class KindTable {
 public:
  // The kind of `type`, registered once; its type is set.
  ElementKind& Add(Int32 type);
  const ElementKind& Of(Int32 type) const;

 private:
  std::array<ElementKind, HostElemType::Last + 1> kinds_{};
};

// The kind of an element type; an empty kind (no hooks) for types without one.
const ElementKind& KindOf(Int32 type);

// The families.
void AddWallKinds(KindTable& t);
void AddModelKinds(KindTable& t);
void AddDraftingKinds(KindTable& t);
void AddSectionKinds(KindTable& t);

// --- shared by the families ------------------------------------------------------

// The level of the element's story (0 for a missing story).
double StoryLevel(const Model& m, const Element& e);

// The plan footprint of a straight wall: the frame along its reference line (u from
// begC, n to its left) and its faces' distances across at either end. A tapered wall's
// far face runs from thickness to thickness1; a flipped wall lies right of the line.
// Primitives, bodies and boxes all read a wall's footprint from here.
struct WallFootprint {
  API_Coord begin{}, u{}, n{};
  double length = 0.0;
  double near0 = 0.0, far0 = 0.0;  // the faces' distances across at the begin point
  double near1 = 0.0, far1 = 0.0;  // ... at the end point

  API_Coord At(double along, double across) const { return Add(begin, Add(Mul(u, along), Mul(n, across))); }
  // The distance across at `along` of the line at fraction t between the near (0) and far (1) faces.
  double Across(double along, double t) const {
    const double k = length > 0.0 ? along / length : 0.0;
    const double nearAt = near0 + (near1 - near0) * k, farAt = far0 + (far1 - far0) * k;
    return nearAt + (farAt - nearAt) * t;
  }
};
WallFootprint FootprintOf(const HostWallPart& w);

// A linear dimension whose points are its memo polygon's coordinates (older projects
// and callers): each becomes a free point, the line runs through the first towards
// the last unless the record gives a direction, the polygon goes. A dimension that
// has points drops a polygon given with it (the reading MemoToHost gives of them);
// other elements are left as they are.
void DimensionPointsFromPolygon(Element& e);

}  // namespace SpHost
