// The element layer's plan look and body (ElementLayerLook.hpp).
//
// The body is the prism of the outline: its face in the layer plane, the same face
// moved by the thickness along the normal, and a side face per outline edge. The
// plan of an upright layer that the floor plan's cut plane (1.1 above the story)
// passes through shows the cut: one strip per run of the cut line inside the
// outline, so windows and doors leave gaps. Any other layer shows the hull of the
// prism's corners seen from above (a floor layer its outline's hull).
#include "ElementLayerLook.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "GSRoot/RealMath.hpp"
#include "LibPartLooks.hpp"
#include "Primitives.hpp"

namespace SpHost {

namespace {

// Two outline points closer than this are one (a contour closed by repetition).
constexpr double kSamePoint = 1e-4;

Point3 Cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point3 At(const ElementLayerFrame& f, API_Coord p, double along) {
  return {f.origin.x + f.x.x * p.x + f.y.x * p.y + f.normal.x * along,
          f.origin.y + f.x.y * p.x + f.y.y * p.y + f.normal.y * along,
          f.origin.z + f.x.z * p.x + f.y.z * p.y + f.normal.z * along};
}

double SignedArea(const std::vector<API_Coord>& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const API_Coord& p = c[i];
    const API_Coord& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// The floor plan's cut plane above the story (the host's preference).
constexpr double kPlanCutHeight = 1.1;

// The runs of the plane line y = yc inside the contours (even-odd), in x order.
std::vector<std::pair<double, double>> RunsAt(const ElementLayerFrame& f, double yc) {
  std::vector<double> xs;
  for (const auto& c : f.contours)
    for (size_t i = 0; i < c.size(); ++i) {
      const API_Coord& a = c[i];
      const API_Coord& b = c[(i + 1) % c.size()];
      if ((a.y > yc) == (b.y > yc)) continue;
      xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
    }
  std::sort(xs.begin(), xs.end());
  std::vector<std::pair<double, double>> runs;
  for (size_t i = 0; i + 1 < xs.size(); i += 2)
    if (xs[i + 1] - xs[i] > kSamePoint) runs.push_back({xs[i], xs[i + 1]});
  return runs;
}

void Look(PlanBuilder& b, const LibPart& part) {
  ElementLayerFrame f;
  if (ElementLayerFrameOf(b.elem, part, 0.0, f)) DrawExtrudedOutline(b, f);
}

void Bodies(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) {
  ElementLayerFrame f;
  if (ElementLayerFrameOf(e, part, StoryLevel(m, e), f)) AddExtrudedOutlineBody(e, f, out);
}

}  // namespace

Point3 ExtrudedOutlinePoint(const ElementLayerFrame& f, API_Coord p, double along) { return At(f, p, along); }

void DrawExtrudedOutline(PlanBuilder& b, const ElementLayerFrame& f) {
  const HostObjectPart& obj = b.elem.rec.object();
  b.Style(PenOr(obj.pen, 1), LineType(obj.ltypeInd), 0.0, obj.drwIndex != 0 ? obj.drwIndex : kOrderModel);
  if (std::fabs(f.x.z) < 1e-9 && std::fabs(f.normal.z) < 1e-9 && std::fabs(f.y.z) > 0.5) {
    const double yc = (kPlanCutHeight - f.origin.z) / f.y.z;
    const std::vector<std::pair<double, double>> runs = RunsAt(f, yc);
    if (!runs.empty()) {
      for (const auto& [x0, x1] : runs) {
        std::vector<API_Coord> quad;
        for (auto [x, along] : {std::pair<double, double>{x0, 0.0}, {x1, 0.0}, {x1, f.thickness}, {x0, f.thickness}}) {
          const Point3 q = At(f, {x, yc}, along);
          quad.push_back({q.x, q.y});
        }
        b.Polygon(SpHost::Polygon::FromContours({quad}), false);
      }
      return;
    }
  }
  std::vector<API_Coord> plan;
  for (const auto& contour : f.contours)
    for (API_Coord p : contour)
      for (double along : {0.0, f.thickness}) {
        const Point3 q = At(f, p, along);
        plan.push_back({q.x, q.y});
      }
  const std::vector<API_Coord> hull = ConvexHull(std::move(plan));
  if (hull.size() >= 3) b.Polygon(SpHost::Polygon::FromContours({hull}), false);
}

void AddExtrudedOutlineBody(const Element& e, const ElementLayerFrame& f, std::vector<Body3D>& out) {
  if (f.thickness <= kTiny3D) return;
  MeshBuilder mesh;
  std::vector<std::vector<Int32>> front, back;
  for (size_t c = 0; c < f.contours.size(); ++c) {
    // The outline counter-clockwise, holes clockwise: then every side's normal below
    // points out of the solid.
    std::vector<API_Coord> contour = f.contours[c];
    if ((SignedArea(contour) > 0) != (c == 0)) std::reverse(contour.begin(), contour.end());
    std::vector<Int32> a, z;
    for (API_Coord p : contour) {
      a.push_back(mesh.Vertex(At(f, p, 0.0)));
      z.push_back(mesh.Vertex(At(f, p, f.thickness)));
    }
    for (size_t i = 0; i < contour.size(); ++i) {
      const size_t j = (i + 1) % contour.size();
      const API_Coord d{contour[j].x - contour[i].x, contour[j].y - contour[i].y};
      // Plane coordinates turn about -normal, so normal x edge points out of the
      // solid here; the builder turns the loop to the normal.
      const Point3 side =
          Cross(f.normal, Point3{f.x.x * d.x + f.y.x * d.y, f.x.y * d.x + f.y.y * d.y, f.x.z * d.x + f.y.z * d.y});
      mesh.Face({{a[i], a[j], z[j], z[i]}}, side);
    }
    front.push_back(std::move(a));
    back.push_back(std::move(z));
  }
  mesh.Face(front, {-f.normal.x, -f.normal.y, -f.normal.z});
  mesh.Face(back, f.normal);
  out.push_back(Finish(mesh, e));
}

bool ElementLayerFrameOf(const Element& e, const LibPart& part, double storyLevel, ElementLayerFrame& f,
                         ContourEnds ends) {
  const HostObjectPart& o = e.rec.object();
  const double r = o.angle;
  const double t = PartParamValue(e, part, "iTiltAngle", GS::Pi / 2) - GS::Pi / 2;
  f.origin = {o.pos.x, o.pos.y, storyLevel + o.level};
  f.x = {std::cos(r), std::sin(r), 0.0};
  // The plan normal (-sin r, cos r, 0) turned about x by t.
  const Point3 n0{-std::sin(r), std::cos(r), 0.0};
  const Point3 xn = Cross(f.x, n0);
  f.normal = {n0.x * std::cos(t) + xn.x * std::sin(t), n0.y * std::cos(t) + xn.y * std::sin(t),
              n0.z * std::cos(t) + xn.z * std::sin(t)};
  f.y = Cross(f.x, f.normal);
  f.thickness = PartParamValue(e, part, "iThickness");
  const bool mirrored = o.reflected != 0;
  const bool marked = ends == ContourEnds::ByMarkedRow || PartParamValue(e, part, "iVersion") != 0.0;
  f.contours.clear();
  const Param* table = FindPartParam(e, part, "iPolygon");
  if (table == nullptr || !table->IsArray() || table->IsText()) return false;
  const Int32 columns = std::max<Int32>(table->rec.dim2, 1);
  if (columns < 3) return false;
  std::vector<API_Coord> contour;
  auto close = [&]() {
    if (contour.size() >= 3) f.contours.push_back(contour);
    contour.clear();
  };
  for (size_t row = 0; (row + 1) * size_t(columns) <= table->numbers.size(); ++row) {
    const double* v = &table->numbers[row * size_t(columns)];
    if (!std::isfinite(v[0]) || !std::isfinite(v[1])) return false;
    const API_Coord p{mirrored ? -v[0] : v[0], v[1]};
    if (!marked && !contour.empty() && std::hypot(p.x - contour.front().x, p.y - contour.front().y) < kSamePoint) {
      close();
      continue;
    }
    contour.push_back(p);
    if (marked && v[2] < 0) close();
  }
  close();
  return !f.contours.empty() && std::isfinite(f.thickness) && std::isfinite(r) && std::isfinite(t);
}

LibPartLook ElementLayerLook() {
  LibPartLook look;
  look.look = Look;
  look.bodies = Bodies;
  return look;
}

}  // namespace SpHost
