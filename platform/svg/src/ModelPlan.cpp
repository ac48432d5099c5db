// Reads the model's records into a PlanStory. Memo polygons are 1-based with every
// contour closed by a repeat of its first point; arc edges (parcs) are flattened into
// short chords so that the plan shows the curve.
#include "SpSvg/ModelPlan.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/CharConv.hpp"

namespace svg {

namespace {

constexpr double kPi = 3.14159265358979323846;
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

}  // namespace

PlanStory PlanFromModel(const SpHost::Model& model, Int16 story) {
  PlanStory plan;
  if (const SpHost::Story* s = model.FindStory(story)) plan.name = Utf8(s->name.c_str(), s->name.size());
  for (const SpHost::Element& e : model.Elements()) {
    // The plan shows the floor plan's elements only, not those of view databases.
    if (e.deleted || !IsNullGuid(e.database) || e.rec.header.floorInd != story) continue;
    const std::string id = e.Guid().ToString();
    switch (e.Type()) {
      case HostElemType::Wall:
        plan.walls.push_back(WallOf(model, e));
        break;
      case HostElemType::Slab:
        plan.slabs.push_back({id, Contours(e.memo.poly)});
        break;
      case HostElemType::Roof:
        plan.roofs.push_back({id, Contours(e.memo.poly)});
        break;
      case HostElemType::Hatch:
        plan.fills.push_back({id, Contours(e.memo.poly)});
        break;
      case HostElemType::Object:
      case HostElemType::Lamp:
        plan.objects.push_back(ObjectOf(model, e));
        break;
      case HostElemType::Line:
        plan.lines.push_back({id, P(e.rec.line.begC), P(e.rec.line.endC)});
        break;
      case HostElemType::Arc:
        plan.arcs.push_back({id, P(e.rec.arc.origC), e.rec.arc.r, e.rec.arc.begAng, e.rec.arc.endAng});
        break;
      case HostElemType::Circle:
        plan.arcs.push_back({id, P(e.rec.arc.origC), e.rec.arc.r, 0.0, 2.0 * kPi});
        break;
      case HostElemType::PolyLine:
        plan.polylines.push_back({id, OpenPoints(e.memo.poly), false});
        break;
      case HostElemType::Text:
      case HostElemType::Label:
        plan.texts.push_back(
            {id, P(e.rec.text.loc), e.memo.textContent, e.rec.text.size / 1000.0 * kPlanScale, e.rec.text.angle});
        break;
      default:
        break;
    }
  }
  return plan;
}

WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path) {
  return WriteTextFile(path, PlanToSvg(PlanFromModel(model, story)));
}

}  // namespace svg
