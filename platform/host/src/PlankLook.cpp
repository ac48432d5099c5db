// The timber plank's plan footprint and body (PlankLook.hpp).
//
// The plank's frame: the bottom line runs from the begin point to the end point,
// both given in the object's axes (origin at its position, x along its angle, x
// negated when the object is mirrored), the section spans the width across the
// bottom line and the height above it, turned by the rotation about the line; the
// line rises by the tilt. Tilted and vertical planks show the plan projection of
// the whole body, so the footprint is the hull of all eight corners; the body is
// the box on those corners, its level the object's above its home story.
#include "PlankLook.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "GSRoot/RealMath.hpp"
#include "LibPartLooks.hpp"
#include "Primitives.hpp"
#include "PlankCuts.hpp"

namespace SpHost {

namespace {

// Begin and end closer than this in plan keep the object's angle as the plank's direction.
constexpr double kSamePlanPoint = 0.0005;
// A tilt within one degree of straight up or down makes the plank vertical.
constexpr double kVerticalTolerance = GS::Pi / 180.0;

// 1 straight up, -1 straight down (within a degree), else 0.
int Vertical(double tilt) {
  const double t = GS::ReduceAngle(tilt);
  if (std::fabs(t - GS::Pi / 2) <= kVerticalTolerance) return 1;
  if (std::fabs(t - 3 * GS::Pi / 2) <= kVerticalTolerance) return -1;
  return 0;
}

Point3 Cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The machining table's rows (sixteen numbers each): the element's, else the part's.
std::vector<double> MachiningRows(const Element& e, const LibPart& part) {
  const Param* table = FindPartParam(e, part, "iMc");
  if (table == nullptr || !table->IsArray() || table->IsText() || table->rec.dim2 != 16) return {};
  return table->numbers;
}

// A projection copy is a drawing of its master: it has no body of its own.
bool ProjectionOnly(const Element& e, const LibPart& part) { return PartParamValue(e, part, "iIsProjOnly") != 0.0; }

// The plank cut by its machinings, in model coordinates (the story's level
// included); false for a plank without a finite, solid frame.
bool CutBody(const Model* m, const Element& e, const LibPart& part, PlankCutBody& body, PlankFrameOf& f) {
  if (!PlankFrame(e, part, m != nullptr ? StoryLevel(*m, e) : 0.0, f) || f.length <= kTiny3D || f.width <= kTiny3D ||
      f.height <= kTiny3D)
    return false;
  body = CutPlankBody(f, MachiningRows(e, part), e.rec.header().guid);
  return true;
}

std::vector<API_Coord> PlanHull(const std::vector<Point3>& points) {
  std::vector<API_Coord> plan;
  for (const Point3& p : points) plan.push_back({p.x, p.y});
  return ConvexHull(std::move(plan));
}

double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v turned about the unit axis by the angle (right hand).
Point3 Rotate(const Point3& v, const Point3& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), d = Dot(axis, v) * (1 - c);
  const Point3 k = Cross(axis, v);
  return {v.x * c + k.x * s + axis.x * d, v.y * c + k.y * s + axis.y * d, v.z * c + k.z * s + axis.z * d};
}

// A copy in a free view (projection kind 10 in the first column of iProjTbl) draws
// its plank as the view shows it: the body's corners seen along the view direction,
// relative to the plank's begin point, times the view's scale, from the object's
// position. The view of turn r, roll q and tilt t (columns 3, 4 and 6, degrees):
// D = (-cos r, -sin r, 0), X = (-sin r, cos r, 0) turned about D by t, D turned
// about that X by -q, Y = X x D. False for any other copy or plank; true with an
// empty outline for a copy that shows nothing.
bool FreeViewOutline(const Element& e, const LibPart& part, DrawnPlank& out) {
  if (PartParamValue(e, part, "iIsProjOnly") == 0.0) return false;
  const Param* tbl = FindPartParam(e, part, "iProjTbl");
  if (tbl == nullptr || !tbl->IsArray() || tbl->IsText() || tbl->numbers.size() < 9 || tbl->numbers[0] != 10)
    return false;
  const double degree = GS::Pi / 180.0;
  const double r = tbl->numbers[2] * degree, q = tbl->numbers[3] * degree, t = tbl->numbers[5] * degree;
  const double scale = tbl->numbers[8] < 0.001 ? 1.0 : tbl->numbers[8];
  Point3 d{-std::cos(r), -std::sin(r), 0};
  const Point3 x = Rotate({-std::sin(r), std::cos(r), 0}, d, t);
  d = Rotate(d, x, -q);
  const Point3 y = Cross(x, d);
  PlankFrameOf f;
  if (!PlankFrame(e, part, 0.0, f) || !f.shown) return true;
  const HostObjectPart& o = e.rec.object();
  auto seen = [&](const Point3& p) {
    const Point3 rel{p.x - f.start.x, p.y - f.start.y, p.z - f.start.z};
    return API_Coord{o.pos.x + Dot(rel, x) * scale, o.pos.y + Dot(rel, y) * scale};
  };
  std::vector<API_Coord> corners;
  for (const Point3& p : PlankCorners(f)) corners.push_back(seen(p));
  out.outline = ConvexHull(std::move(corners));
  const Point3 mid{f.start.x + f.z.x * f.height / 2, f.start.y + f.z.y * f.height / 2,
                   f.start.z + f.z.z * f.height / 2};
  out.axis[0] = seen(mid);
  out.axis[1] = seen({mid.x + f.x.x * f.length, mid.y + f.x.y * f.length, mid.z + f.x.z * f.length});
  return true;
}

// A copy in a fixed view (projection kinds 1..6: the plank seen from its side 1..6)
// draws that side as a rectangle from the object's position: the length by the
// width for sides 1 and 3, by the height for sides 2 and 4, and the width by the
// height for the end faces 5 and 6. False for any other copy or plank.
bool FixedViewOutline(const Element& e, const LibPart& part, DrawnPlank& out) {
  if (PartParamValue(e, part, "iIsProjOnly") == 0.0) return false;
  const Param* tbl = FindPartParam(e, part, "iProjTbl");
  if (tbl == nullptr || !tbl->IsArray() || tbl->IsText() || tbl->numbers.empty()) return false;
  const double kind = tbl->numbers[0];
  if (!(kind >= 1 && kind <= 6) || kind != std::floor(kind)) return false;
  PlankFrameOf f;
  if (!PlankFrame(e, part, 0.0, f) || !f.shown) return true;
  const int side = int(kind);
  const double along = side >= 5 ? f.width : f.length;
  const double across = side == 1 || side == 3 ? f.width : f.height;
  const API_Coord o = e.rec.object().pos;
  out.outline = {o, {o.x + along, o.y}, {o.x + along, o.y + across}, {o.x, o.y + across}};
  out.axis[0] = {o.x, o.y + across / 2};
  out.axis[1] = {o.x + along, o.y + across / 2};
  return true;
}

}  // namespace

bool DrawnPlankOf(const Element& e, const LibPart& part, DrawnPlank& out) {
  out = DrawnPlank();
  if (FreeViewOutline(e, part, out)) return out.outline.size() >= 3;
  if (FixedViewOutline(e, part, out)) return out.outline.size() >= 3;
  PlankCutBody body;
  PlankFrameOf f;
  if (!CutBody(nullptr, e, part, body, f) || !f.shown) {
    // A plank without a solid frame still shows where it lies.
    out.outline = PlankFootprint(e, part);
    out.cut = false;
  } else {
    std::vector<Point3> all;
    for (const ConvexCell& cell : body.cells)
      for (const Point3& p : cell.Vertices()) all.push_back(p);
    out.outline = PlanHull(all);
    for (const ConvexCell& taken : body.removed) out.removed.push_back(PlanHull(taken.Vertices()));
    for (const auto& [a, c] : body.marks) out.marks.push_back({{a.x, a.y}, {c.x, c.y}});
  }
  if (PlankFrame(e, part, 0.0, f)) {
    const Point3 mid{f.start.x + f.z.x * f.height / 2, f.start.y + f.z.y * f.height / 2, 0.0};
    out.axis[0] = {mid.x, mid.y};
    out.axis[1] = {mid.x + f.x.x * f.length, mid.y + f.x.y * f.length};
  }
  return out.outline.size() >= 3;
}

namespace {

// The plan look: the footprint of the cut body, and on it the outline of what each
// machining took away and the marking lines, as the part draws its machinings.
void Look(PlanBuilder& b, const LibPart& part) {
  DrawnPlank drawn;
  if (!DrawnPlankOf(b.elem, part, drawn)) return;
  const HostObjectPart& o = b.elem.rec.object();
  b.Style(PenOr(o.pen, 1), LineType(o.ltypeInd), 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Polygon(SpHost::Polygon::FromContours({drawn.outline}), false);
  for (const std::vector<API_Coord>& outline : drawn.removed)
    for (std::size_t k = 0; outline.size() >= 2 && k < outline.size(); ++k)
      b.Line(outline[k], outline[(k + 1) % outline.size()]);
  for (const auto& [a, c] : drawn.marks) b.Line(a, c);
}

// The body: the plank's box cut by its machinings, one closed body made of the
// outer faces of the convex cells that are left (where two cells meet there is no
// face); none for a projection copy or a plank without length, width or height.
void Bodies(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) {
  if (ProjectionOnly(e, part)) return;
  PlankCutBody body;
  PlankFrameOf f;
  if (!CutBody(&m, e, part, body, f) || body.cells.empty()) return;
  MeshBuilder mesh;
  for (const ConvexCell::Face& face : OuterSurface(body.cells)) {
    std::vector<Int32> loop;
    for (const Point3& p : face.points) loop.push_back(mesh.Vertex(p));
    mesh.Face({loop}, face.plane.n);
  }
  out.push_back(Finish(mesh, e));
}

}  // namespace

bool PlankFrame(const Element& e, const LibPart& part, double storyLevel, PlankFrameOf& f) {
  if (const Param* show = FindPartParam(e, part, "iShowIn2D");
      show != nullptr && !show->IsArray() && !show->IsText() && show->rec.value.real == 0.0)
    f.shown = false;
  const HostObjectPart& o = e.rec.object();
  double tilt = PartParamValue(e, part, "iTiltAngle");
  double rot = PartParamValue(e, part, "iRotAngle");
  const double width = PartParamValue(e, part, "iWidth"), height = PartParamValue(e, part, "iHeight");
  f.width = width != 0.0 ? width : o.xRatio;
  f.height = height != 0.0 ? height : o.yRatio;
  double bx = PartParamValue(e, part, "iBegX"), by = PartParamValue(e, part, "iBegY");
  double ex = PartParamValue(e, part, "iEndX"), ey = PartParamValue(e, part, "iEndY");
  if (o.reflected != 0) {
    bx = -bx;
    ex = -ex;
    rot = -rot;
  }
  const double projOnly = PartParamValue(e, part, "iIsProjOnly");
  if (const Param* tbl = FindPartParam(e, part, "iProjTbl");
      projOnly != 0.0 && tbl != nullptr && tbl->IsArray() && !tbl->IsText() && !tbl->numbers.empty()) {
    const double kind = tbl->numbers[0];  // the first column of the first row: the projection kind
    if (kind >= 1 && kind <= 6) tilt = 0.0;
  }
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  const API_Coord begin{bx * c - by * s, bx * s + by * c};
  const API_Coord end{ex * c - ey * s, ex * s + ey * c};
  const double dx = end.x - begin.x, dy = end.y - begin.y;
  const double dir = std::fabs(dx) + std::fabs(dy) >= kSamePlanPoint ? std::atan2(dy, dx) : o.angle;
  const double plan = std::hypot(dx, dy);
  f.start = {o.pos.x + begin.x, o.pos.y + begin.y, storyLevel + o.level};
  if (PartParamValue(e, part, "iTiltAngleConverted") != 0.0 && projOnly != 1.0) {
    const double bz = PartParamValue(e, part, "iBegZ");
    const double dz = PartParamValue(e, part, "iEndZ") - bz;
    f.length = std::sqrt(plan * plan + dz * dz);
    tilt = std::atan2(dz, plan);
    f.start.z += bz;
  } else if (Vertical(tilt) != 0) {
    f.length = std::fabs(PartParamValue(e, part, "zzyzx"));
  } else {
    f.length = plan * std::sqrt(1.0 + std::tan(tilt) * std::tan(tilt));
  }
  f.x = {std::cos(dir) * std::cos(tilt), std::sin(dir) * std::cos(tilt), std::sin(tilt)};
  const Point3 y0{-std::sin(dir), std::cos(dir), 0.0};
  const Point3 x0y0 = Cross(f.x, y0);
  f.y = {y0.x * std::cos(rot) - x0y0.x * std::sin(rot), y0.y * std::cos(rot) - x0y0.y * std::sin(rot),
         y0.z * std::cos(rot) - x0y0.z * std::sin(rot)};
  f.z = Cross(f.x, f.y);
  return std::isfinite(f.length) && std::isfinite(f.width) && std::isfinite(f.height);
}

std::vector<Point3> PlankCorners(const PlankFrameOf& f) {
  std::vector<Point3> corners;
  for (double along : {0.0, f.length})
    for (double across : {-f.width / 2, f.width / 2})
      for (double up : {0.0, f.height})
        corners.push_back({f.start.x + f.x.x * along + f.y.x * across + f.z.x * up,
                           f.start.y + f.x.y * along + f.y.y * across + f.z.y * up,
                           f.start.z + f.x.z * along + f.y.z * across + f.z.z * up});
  return corners;
}

std::vector<API_Coord> PlankFootprint(const Element& e, const LibPart& part) {
  PlankFrameOf f;
  if (!PlankFrame(e, part, 0.0, f) || !f.shown) return {};
  std::vector<API_Coord> plan;
  for (const Point3& p : PlankCorners(f)) plan.push_back({p.x, p.y});
  return ConvexHull(std::move(plan));
}

bool PlankPlanReach(const Element& e, const LibPart& part, API_Box3D& box) {
  PlankFrameOf f;
  if (ProjectionOnly(e, part) || !PlankFrame(e, part, 0.0, f)) return false;
  box = API_Box3D{1e300, 1e300, 0.0, -1e300, -1e300, 0.0};
  for (const Point3& p : PlankCorners(f)) {
    box.xMin = std::min(box.xMin, p.x);
    box.yMin = std::min(box.yMin, p.y);
    box.xMax = std::max(box.xMax, p.x);
    box.yMax = std::max(box.yMax, p.y);
  }
  return true;
}

bool TimberPlankBody(const Model& m, const Element& e, PlankCutBody& body) {
  if (e.Type() != HostElemType::Object) return false;
  const LibPart* part = m.FindLibPart(e.rec.object().libInd);
  if (part == nullptr || part->Guid() != GS::Guid::Parse(kTimberPlankGuid) || ProjectionOnly(e, *part)) return false;
  PlankFrameOf f;
  return CutBody(&m, e, *part, body, f);
}

LibPartLook TimberPlankLook() {
  LibPartLook look;
  look.look = Look;
  look.bodies = Bodies;
  look.planReach = PlankPlanReach;
  look.hotspots = TimberPlankHotspots;  // the machining hotspots (PlankHotspots.cpp)
  return look;
}

}  // namespace SpHost
