// Reads the model's records into a PlanStory. Memo polygons are 1-based with every
// contour closed by a repeat of its first point; arc edges (parcs) are flattened into
// short chords so that the plan shows the curve.
#include "SpSvg/ModelPlan.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpHost/DrawingData.hpp"

namespace svg {

namespace {

constexpr double kPi = GS::Pi;
// Flattened arcs get a chord at least every this many radians (about 11 degrees).
constexpr double kArcStep = kPi / 16.0;
// An arc angle smaller than this is a straight edge.
constexpr double kMinArcAngle = 1e-9;

Point P(const API_Coord& c) { return {c.x, c.y}; }

// A zero-terminated UTF-16 field of at most `max` units as UTF-8.
std::string Utf8(const char16_t* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return GS::FromUtf16(std::u16string_view(text, n), CC_UTF8);
}

// Points strictly between a and b on the arc of the given signed angle (ccw positive).
void AppendArc(Point a, Point b, double angle, Contour& out) {
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  if (chord <= 0.0 || std::fabs(angle) < kMinArcAngle) return;
  const double radius = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
  // Centre: on the chord's perpendicular bisector, to the left for a ccw arc.
  const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
  const double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
  const double d = (chord / 2.0) / std::tan(angle / 2.0);
  const Point c{mx + nx * d, my + ny * d};
  const double start = std::atan2(a.y - c.y, a.x - c.x);
  const int steps = std::max(2, int(std::ceil(std::fabs(angle) / kArcStep)));
  for (int k = 1; k < steps; ++k) {
    const double t = start + angle * k / steps;
    out.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
  }
}

// Contours of a memo polygon, each without its closing repeat; arcs flattened.
// Indices out of range (a damaged memo) end the reading rather than overrun.
std::vector<Contour> Contours(const SpHost::Polygon& poly) {
  std::vector<Contour> out;
  const Int32 n = Int32(poly.coords.size());
  for (size_t c = 1; c < poly.pends.size(); ++c) {
    const Int32 first = poly.pends[c - 1] + 1, last = poly.pends[c];
    if (first < 1 || last >= n || last <= first) break;
    Contour contour;
    for (Int32 i = first; i < last; ++i) {
      contour.push_back(P(poly.coords[size_t(i)]));
      for (const HostPolyArc& arc : poly.parcs)
        if (arc.begIndex == i && arc.endIndex == i + 1)
          AppendArc(P(poly.coords[size_t(i)]), P(poly.coords[size_t(i) + 1]), arc.arcAngle, contour);
    }
    out.push_back(std::move(contour));
  }
  return out;
}

std::vector<Point> OpenPoints(const SpHost::Polygon& poly) {
  std::vector<Point> out;
  for (size_t i = 1; i < poly.coords.size(); ++i) out.push_back(P(poly.coords[i]));
  return out;
}

PlanWall WallOf(const SpHost::Model& model, const SpHost::Element& e) {
  const HostWallPart& w = e.rec.wall;
  PlanWall wall;
  wall.id = e.Guid().ToString();
  wall.begin = P(w.begC);
  wall.end = P(w.endC);
  wall.thickness = w.thickness;
  // The body lies left of the reference line from `offset` on; a flipped wall mirrors it.
  const double middle = w.offset + w.thickness / 2.0;
  wall.offset = w.flipped ? -middle : middle;
  for (const API_Guid& g : model.OpeningsOf(e.rec.header.guid)) {
    const SpHost::Element* o = model.Find(g);
    if (o == nullptr) continue;
    PlanOpening opening;
    opening.kind = o->Type() == HostElemType::Door ? OpeningKind::Door : OpeningKind::Window;
    opening.id = o->Guid().ToString();
    opening.position = o->rec.opening.objLoc;
    opening.width = o->rec.opening.width;
    opening.hingeAtEnd = o->rec.opening.reflected != 0;
    opening.opensLeft = o->rec.opening.oside == 0;
    wall.openings.push_back(opening);
  }
  return wall;
}

PlanObject ObjectOf(const SpHost::Model& model, const SpHost::Element& e) {
  const HostObjectPart& o = e.rec.object;
  PlanObject obj;
  obj.id = e.Guid().ToString();
  obj.origin = P(o.pos);
  obj.angle = o.angle;
  obj.sizeA = o.xRatio;
  obj.sizeB = o.yRatio;
  if (const SpHost::LibPart* part = model.FindLibPart(o.libInd)) {
    obj.name = Utf8(part->rec.docu_UName, sizeof part->rec.docu_UName / sizeof part->rec.docu_UName[0]);
    if (!o.fixedSize) {  // sizes are ratios of the part's defaults
      obj.sizeA *= part->details.a;
      obj.sizeB *= part->details.b;
    }
  }
  return obj;
}

void AddDrawing(const SpHost::Model& model, const SpHost::Element& e, PlanStory& into);

// Adds what the plan shows of one element to `into` (nothing for kinds it does not
// show). A drawing's content is added with inDrawing set: it shows no drawings itself.
void AddElement(const SpHost::Model& model, const SpHost::Element& e, PlanStory& into, bool inDrawing) {
  const std::string id = e.Guid().ToString();
  switch (e.Type()) {
    case HostElemType::Wall:
      into.walls.push_back(WallOf(model, e));
      break;
    case HostElemType::Slab:
      into.slabs.push_back({id, Contours(e.memo.poly)});
      break;
    case HostElemType::Roof:
      into.roofs.push_back({id, Contours(e.memo.poly)});
      break;
    case HostElemType::Hatch:
      into.fills.push_back({id, Contours(e.memo.poly)});
      break;
    case HostElemType::Object:
    case HostElemType::Lamp:
      into.objects.push_back(ObjectOf(model, e));
      break;
    case HostElemType::Line:
      into.lines.push_back({id, P(e.rec.line.begC), P(e.rec.line.endC)});
      break;
    case HostElemType::Arc:
      into.arcs.push_back({id, P(e.rec.arc.origC), e.rec.arc.r, e.rec.arc.begAng, e.rec.arc.endAng});
      break;
    case HostElemType::Circle:
      into.arcs.push_back({id, P(e.rec.arc.origC), e.rec.arc.r, 0.0, 2.0 * kPi});
      break;
    case HostElemType::PolyLine:
      into.polylines.push_back({id, OpenPoints(e.memo.poly), false});
      break;
    case HostElemType::Text:
    case HostElemType::Label:
      into.texts.push_back(
          {id, P(e.rec.text.loc), e.memo.textContent, e.rec.text.size / 1000.0 * kPlanScale, e.rec.text.angle});
      break;
    case HostElemType::Drawing:
      if (!inDrawing) AddDrawing(model, e, into);
      break;
    default:
      break;
  }
}

// Moves everything drawn by `by`.
void Move(PlanStory& s, Point by) {
  auto move = [&](Point& p) { p = {p.x + by.x, p.y + by.y}; };
  for (PlanWall& w : s.walls) {
    move(w.begin);
    move(w.end);
  }
  for (std::vector<PlanArea>* areas : {&s.slabs, &s.roofs, &s.fills})
    for (PlanArea& a : *areas)
      for (Contour& c : a.contours)
        for (Point& p : c) move(p);
  for (PlanObject& o : s.objects) move(o.origin);
  for (PlanLine& l : s.lines) {
    move(l.a);
    move(l.b);
  }
  for (PlanArc& a : s.arcs) move(a.centre);
  for (PlanPolyline& p : s.polylines)
    for (Point& q : p.points) move(q);
  for (PlanText& t : s.texts) move(t.at);
}

// A Drawing element: the elements its data holds, moved by its origin. Data that
// cannot be read shows nothing.
void AddDrawing(const SpHost::Model& model, const SpHost::Element& e, PlanStory& into) {
  SpHost::DrawingData data;
  if (e.memo.drawingData.empty() || !SpHost::DecodeDrawingData(e.memo.drawingData, data)) return;
  PlanDrawing d;
  d.id = e.Guid().ToString();
  for (const SpHost::Element& item : data.elements) AddElement(model, item, d.content, true);
  Move(d.content, P(e.rec.drawing.origin));
  into.drawings.push_back(std::move(d));
}

// A group's parent in the picture: none when the parent is unknown or the chain of
// parents above it leads back to the group.
API_Guid ParentOf(const SpHost::Model& model, const API_Guid& group) {
  auto it = model.Links().groups.find(GS::Guid(group));
  if (it == model.Links().groups.end()) return API_Guid{};
  const API_Guid parent = it->second.parent;
  if (IsNullGuid(parent) || model.Links().groups.count(GS::Guid(parent)) == 0) return API_Guid{};
  API_Guid at = parent;
  for (size_t steps = 0; !IsNullGuid(at) && steps <= model.Links().groups.size(); ++steps) {
    if (at == group) return API_Guid{};
    auto up = model.Links().groups.find(GS::Guid(at));
    if (up == model.Links().groups.end()) break;
    at = up->second.parent;
  }
  return parent;
}

// The story's elements by group, and the groups in the order their first element
// (or that of a group inside them) comes in the model.
struct GroupTree {
  std::map<GS::Guid, PlanStory> members;
  std::vector<API_Guid> order;
  std::set<GS::Guid> seen;

  // Where an element of this group goes: the group's members, or the story for none.
  PlanStory& Into(const SpHost::Model& model, const API_Guid& group, PlanStory& story) {
    if (IsNullGuid(group) || model.Links().groups.count(GS::Guid(group)) == 0) return story;
    for (API_Guid at = group; !IsNullGuid(at) && seen.insert(GS::Guid(at)).second; at = ParentOf(model, at))
      order.push_back(at);
    return members[GS::Guid(group)];
  }

  PlanGroup Build(const SpHost::Model& model, const API_Guid& group) {
    PlanGroup g;
    g.id = GS::Guid(group).ToString();
    auto it = members.find(GS::Guid(group));
    if (it != members.end()) g.members = std::move(it->second);
    for (const API_Guid& inner : order)
      if (ParentOf(model, inner) == group) g.members.groups.push_back(Build(model, inner));
    return g;
  }
};

}  // namespace

PlanStory PlanFromModel(const SpHost::Model& model, Int16 story) {
  PlanStory plan;
  if (const SpHost::Story* s = model.FindStory(story)) plan.name = Utf8(s->name.c_str(), s->name.size());
  GroupTree tree;
  for (const SpHost::Element& e : model.Elements()) {
    // The plan shows the floor plan's elements only, not those of view databases.
    if (e.deleted || !IsNullGuid(e.database) || e.rec.header.floorInd != story) continue;
    AddElement(model, e, tree.Into(model, e.rec.header.groupGuid, plan), false);
  }
  for (const API_Guid& g : tree.order)
    if (IsNullGuid(ParentOf(model, g))) plan.groups.push_back(tree.Build(model, g));
  return plan;
}

WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path) {
  return WriteTextFile(path, PlanToSvg(PlanFromModel(model, story)));
}

}  // namespace svg
