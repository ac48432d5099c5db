// The table of element kinds; see ElementKinds.hpp.
#include "ElementKinds.hpp"

#include <cmath>

#include "GSRoot/RealMath.hpp"

namespace SpHost {

// A type outside the table makes at() throw. Storing the type marks the slot as registered, which
// Of checks.
ElementKind& KindTable::Add(Int32 type) {
  ElementKind& k = kinds_.at(size_t(type));
  k.type = type;
  return k;
}

const ElementKind& KindTable::Of(Int32 type) const {
  static const ElementKind none;
  // An unregistered slot still holds type 0, so it fails the comparison and yields the empty kind.
  if (type < 0 || type > HostElemType::Last || kinds_[size_t(type)].type != type) return none;
  return kinds_[size_t(type)];
}

const ElementKind& KindOf(Int32 type) {
  // Built once, at the first call; the Add...Kinds functions must not call KindOf, as that would
  // re-enter this initialisation.
  static const KindTable table = [] {
    KindTable t;
    AddWallKinds(t);
    AddModelKinds(t);
    AddDraftingKinds(t);
    AddSectionKinds(t);
    return t;
  }();
  return table.Of(type);
}

double StoryLevel(const Model& m, const Element& e) {
  const Story* s = m.FindStory(e.rec.header().floorInd);
  return s != nullptr ? s->level : 0.0;
}

WallFootprint FootprintOf(const HostWallPart& w) {
  WallFootprint f;
  f.begin = w.begC;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y;
  f.length = std::hypot(dx, dy);
  // With coinciding end points u and n stay zero, so At gives the begin point for every distance.
  if (f.length > 0.0) f.u = {dx / f.length, dy / f.length};
  f.n = {-f.u.y, f.u.x};
  // The body lies left of the reference line from `offset` on; a flipped wall mirrors it.
  const double t0 = std::fabs(w.thickness), t1 = w.thickness1 > 0.0 ? w.thickness1 : t0;
  // Offset 0.1 and thickness 0.3 give faces at 0.1 and 0.4, or at -0.1 and -0.4 when flipped.
  const double side = w.flipped ? -1.0 : 1.0;
  f.near0 = f.near1 = side * w.offset;
  f.far0 = side * (w.offset + t0);
  f.far1 = side * (w.offset + t1);
  return f;
}


// --- user edits in plan ----------------------------------------------------------

PlanMap PlanMap::Move(const API_Coord3D& offset) {
  PlanMap m;
  m.t = {offset.x, offset.y};
  m.dz = offset.z;
  return m;
}

PlanMap PlanMap::Rotate(const API_Coord& origin, double angle) {
  PlanMap m;
  const double c = std::cos(angle), s = std::sin(angle);
  m.xx = c, m.xy = -s, m.yx = s, m.yy = c;
  // t = origin - R origin keeps the origin fixed: a quarter turn about (1, 0) has t = (1, -1) and
  // takes (2, 0) to (1, 1).
  m.t = {origin.x - (c * origin.x - s * origin.y), origin.y - (s * origin.x + c * origin.y)};
  m.turn = angle;
  return m;
}

PlanMap PlanMap::Mirror(const API_Coord& origin, const API_Coord& direction) {
  PlanMap m;
  m.mirrors = true;
  m.axis = std::atan2(direction.y, direction.x);
  // A reflection takes twice the axis angle: an upright axis gives c = -1, s = 0, negating x and
  // keeping y.
  const double c = std::cos(2.0 * m.axis), s = std::sin(2.0 * m.axis);
  m.xx = c, m.xy = s, m.yx = s, m.yy = -c;
  m.t = {origin.x - (c * origin.x + s * origin.y), origin.y - (s * origin.x - c * origin.y)};
  return m;
}

void MapPolygon(Polygon& poly, const PlanMap& map) {
  // Points start at index 1; entry 0 stays unmapped.
  for (size_t i = 1; i < poly.coords.size(); ++i) poly.coords[i] = map.Point(poly.coords[i]);
  if (map.mirrors)
    for (HostPolyArc& a : poly.parcs) a.arcAngle = -a.arcAngle;
}

double ReduceAngle(double a) {
  a = std::fmod(a, 2.0 * GS::Pi);
  if (a < 0.0) a += 2.0 * GS::Pi;
  // A tiny negative angle plus 2 pi can round to 2 pi itself, outside the half-open range.
  if (a >= 2.0 * GS::Pi) a = 0.0;
  return a;
}

}  // namespace SpHost
