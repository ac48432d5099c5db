// The looks of the truss and its placement line (TrussLook.hpp).
#include "TrussLook.hpp"

#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "Mesh3D.hpp"

namespace SpHost {

namespace {

// The tick of a placement line is this part of its span long.
constexpr double kTickShare = 0.1;

using Contour = std::vector<Point2>;

// The outline's contours from "iPolyOther"; a contour of fewer than three points is left out.
std::vector<Contour> TrussContours(const Element& e, const LibPart& part) {
  std::vector<Contour> contours(1);
  const Param* p = FindPartParam(e, part, "iPolyOther");
  if (p == nullptr || !p->IsArray() || p->IsText()) return {};
  const std::vector<double>& v = p->numbers;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    contours.back().push_back({v[i], v[i + 1]});
    if (v[i + 2] < 0) contours.emplace_back();
  }
  std::vector<Contour> kept;
  for (Contour& c : contours) {
    // A closing repeat of the first point is no point of its own.
    if (c.size() > 1 && std::hypot(c.back().x - c.front().x, c.back().y - c.front().y) < 1e-9) c.pop_back();
    if (c.size() >= 3 && std::isfinite(c.front().x)) kept.push_back(std::move(c));
  }
  return kept;
}

double TwiceArea(const Contour& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Point2& p = c[i];
    const Point2& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

struct TrussFrame {
  double px, py, z, c, s, half;
  // Plan point of the truss plane's (u, w): u along the truss, w across it.
  API_Coord Plan(double u, double w) const { return {px + u * c + w * s, py + u * s - w * c}; }
  Point3 Model(double u, double v, double w) const {
    const API_Coord p = Plan(u, w);
    return {p.x, p.y, z + v};
  }
};

TrussFrame FrameOf(const Model* m, const Element& e) {
  const HostObjectPart& o = e.rec.object();
  return {o.pos.x, o.pos.y, (m != nullptr ? StoryLevel(*m, e) : 0.0) + o.level, std::cos(o.angle), std::sin(o.angle),
          o.yRatio / 2};
}

void Look(PlanBuilder& b, const LibPart& part) {
  const Element& e = b.elem;
  const HostObjectPart& o = e.rec.object();
  const std::vector<Contour> contours = TrussContours(e, part);
  if (contours.empty()) return;
  const TrussFrame f = FrameOf(nullptr, e);
  const UInt8 order = o.drwIndex != 0 ? o.drwIndex : kOrderModel;
  const Int16 pen = Int16(PartParamValue(e, part, "iPenContour", PenOr(o.pen, 1)));
  b.Style(PenOr(pen, 1), LineType(Int32(PartParamValue(e, part, "iLineContour"))), 0.0, order);
  if (PartParamValue(e, part, "projectionmode2D") == 1) {
    std::vector<std::vector<API_Coord>> flat;
    for (const Contour& c : contours) {
      flat.emplace_back();
      for (const Point2& p : c) flat.back().push_back({f.px + p.x * f.c - p.y * f.s, f.py + p.x * f.s + p.y * f.c});
    }
    b.Polygon(SpHost::Polygon::FromContours(flat), false);
    return;
  }
  double x0 = contours.front().front().x, x1 = x0;
  for (const Point2& p : contours.front()) {
    x0 = std::fmin(x0, p.x);
    x1 = std::fmax(x1, p.x);
  }
  b.Polygon(Quad(f.Plan(x0, -f.half), f.Plan(x1, -f.half), f.Plan(x1, f.half), f.Plan(x0, f.half)), false);
  const Int16 midPen = Int16(PartParamValue(e, part, "iPenMid"));
  b.Style(PenOr(midPen, PenOr(pen, 1)), LineType(Int32(PartParamValue(e, part, "iLineMid"))), 0.0, order);
  b.Line(f.Plan(x0, 0), f.Plan(x1, 0));
}

// The outline extruded across the truss's plane: the two faces of the outline and one
// face per contour edge, built in model coordinates.
void Bodies(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) {
  if (IsDrawingOnly(m, e)) return;
  if (PartParamValue(e, part, "iWireBeam") != 0 || PartParamValue(e, part, "iWireOther") != 0) return;
  if (PartParamValue(e, part, "projectionmode2D") == 1) return;
  std::vector<Contour> contours = TrussContours(e, part);
  const TrussFrame f = FrameOf(&m, e);
  if (contours.empty() || !(f.half > kTiny3D)) return;
  // The outline counter-clockwise, the holes clockwise: the solid lies left of each edge.
  for (std::size_t i = 0; i < contours.size(); ++i)
    if ((TwiceArea(contours[i]) > 0) != (i == 0)) std::reverse(contours[i].begin(), contours[i].end());
  if (!(std::fabs(TwiceArea(contours.front())) > kTiny3D * kTiny3D)) return;
  MeshBuilder mesh;
  const Point3 across{f.s, -f.c, 0};
  for (const double side : {-1.0, 1.0}) {
    std::vector<std::vector<Int32>> loops;
    for (const Contour& c : contours) {
      loops.emplace_back();
      for (const Point2& p : c) loops.back().push_back(mesh.Vertex(f.Model(p.x, p.y, side * f.half)));
    }
    mesh.Face(loops, {across.x * side, across.y * side, 0});
  }
  for (const Contour& c : contours)
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Point2& a = c[i];
      const Point2& b = c[(i + 1) % c.size()];
      const double du = b.x - a.x, dv = b.y - a.y, len = std::hypot(du, dv);
      if (!(len > 0)) continue;
      // Right of the edge in the truss plane: (dv, -du) in (u, v).
      const double nu = dv / len, nv = -du / len;
      const Int32 q[4] = {mesh.Vertex(f.Model(a.x, a.y, -f.half)), mesh.Vertex(f.Model(b.x, b.y, -f.half)),
                          mesh.Vertex(f.Model(b.x, b.y, f.half)), mesh.Vertex(f.Model(a.x, a.y, f.half))};
      mesh.Face({{q[0], q[1], q[2], q[3]}}, {nu * f.c, nu * f.s, nv});
    }
  out.push_back(Finish(mesh, e));
}

void LineLook(PlanBuilder& b, const LibPart& part) {
  const Element& e = b.elem;
  const HostObjectPart& o = e.rec.object();
  const double c = std::cos(o.angle), s = std::sin(o.angle), mirror = o.reflected != 0 ? -1.0 : 1.0;
  API_Coord p[4];
  const char* xs[] = {"x1", "x2", "x3", "x4"};
  const char* ys[] = {"y1", "y2", "y3", "y4"};
  for (int i = 0; i < 4; ++i) {
    const double x = mirror * PartParamValue(e, part, xs[i]), y = PartParamValue(e, part, ys[i]);
    p[i] = {o.pos.x + x * c - y * s, o.pos.y + x * s + y * c};
  }
  b.Style(PenOr(o.pen, 1), LineType(o.ltypeInd), 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Polygon(Quad(p[0], p[1], p[3], p[2]), false);
  const API_Coord mid{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
  b.Line(mid, {mid.x + (p[2].x - p[0].x) * kTickShare, mid.y + (p[2].y - p[0].y) * kTickShare});
}

}  // namespace

LibPartLook TrussLook() {
  LibPartLook look;
  look.look = Look;
  look.bodies = Bodies;
  return look;
}

LibPartLook PlacementLineLook() {
  LibPartLook look;
  look.look = LineLook;
  return look;
}

}  // namespace SpHost
