// The cut of bodies by a section's vertical plane; see SectionCut.hpp.
//
// A closed body meets the plane in closed loops: every face the plane crosses gives
// segments between the crossings of its edges (paired along the face's line of
// crossing), and every crossed edge is shared by exactly two faces, so joining the
// segments at their edges closes the loops without comparing coordinates. A vertex
// on the plane counts as lying behind it, so each edge is crossed or not the same way
// for both its faces. A loop inside an odd number of others is a hole.
#include "SectionCut.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

#include "Bodies3D.hpp"
#include "ElementIndexes.hpp"
#include "ElementKinds.hpp"
#include "FixedTexts.hpp"

namespace SpHost {

namespace {

constexpr double kMinLine = 1e-9;
constexpr double kMinArea = 1e-12;

using Loop = std::vector<API_Coord>;

Point3 ToModel(const Body3D& b, const Point3& v) {
  const auto& t = b.tranmat;
  return {t[0][0] * v.x + t[0][1] * v.y + t[0][2] * v.z + t[0][3],
          t[1][0] * v.x + t[1][1] * v.y + t[1][2] * v.z + t[1][3],
          t[2][0] * v.x + t[2][1] * v.y + t[2][2] * v.z + t[2][3]};
}

double Area(const Loop& l) {
  double a = 0.0;
  for (size_t i = 0, n = l.size(); i < n; ++i) {
    const API_Coord &p = l[i], &q = l[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2.0;
}

bool Inside(const Loop& l, const API_Coord& p) {
  bool in = false;
  for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
    const API_Coord &a = l[i], &b = l[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The loops in which the plane cuts one body, in window coordinates.
void BodyLoops(const Body3D& body, const SectionFrame& f, std::vector<Loop>& loops) {
  std::vector<Point3> verts(body.verts.size());
  std::vector<double> side(body.verts.size());
  for (size_t i = 0; i < body.verts.size(); ++i) {
    verts[i] = ToModel(body, body.verts[i]);
    side[i] = f.Side(verts[i].x, verts[i].y);
  }
  // The crossing of each crossed edge (1-based edge index).
  std::map<Int32, API_Coord> crossing;
  auto crossingOf = [&](Int32 edge, API_Coord& out) {
    auto it = crossing.find(edge);
    if (it != crossing.end()) {
      out = it->second;
      return true;
    }
    if (edge < 1 || size_t(edge) > body.edges.size()) return false;
    const Body3D::Edge& e = body.edges[size_t(edge - 1)];
    const size_t a = size_t(e.vert1 - 1), b = size_t(e.vert2 - 1);
    if (a >= verts.size() || b >= verts.size()) return false;
    if ((side[a] > 0.0) == (side[b] > 0.0)) return false;
    const double t = side[a] / (side[a] - side[b]);
    const Point3 &p = verts[a], &q = verts[b];
    const double x = p.x + t * (q.x - p.x), y = p.y + t * (q.y - p.y), z = p.z + t * (q.z - p.z);
    out = {f.U(x, y), z};
    crossing.emplace(edge, out);
    return true;
  };
  // Segments joined at their edges.
  std::map<Int32, std::vector<Int32>> next;
  for (const Body3D::Face& face : body.faces) {
    std::vector<std::pair<API_Coord, Int32>> hits;
    for (Int32 k = face.fpedg; k >= 1 && k <= face.lpedg && size_t(k) <= body.pedgs.size(); ++k) {
      const Int32 edge = std::abs(body.pedgs[size_t(k - 1)]);
      API_Coord at{};
      if (edge != 0 && crossingOf(edge, at)) hits.push_back({at, edge});
    }
    if (hits.size() < 2) continue;
    double uLo = 1e300, uHi = -1e300, vLo = 1e300, vHi = -1e300;
    for (const auto& h : hits) {
      uLo = std::min(uLo, h.first.x), uHi = std::max(uHi, h.first.x);
      vLo = std::min(vLo, h.first.y), vHi = std::max(vHi, h.first.y);
    }
    const bool alongU = uHi - uLo >= vHi - vLo;
    std::sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
      return alongU ? a.first.x < b.first.x : a.first.y < b.first.y;
    });
    for (size_t i = 0; i + 1 < hits.size(); i += 2) {
      next[hits[i].second].push_back(hits[i + 1].second);
      next[hits[i + 1].second].push_back(hits[i].second);
    }
  }
  // Walks the loops; a chain that does not close (a body that is not closed) is left out.
  std::map<Int32, bool> used;
  for (const auto& start : next) {
    if (used[start.first]) continue;
    Loop loop;
    Int32 prev = 0, at = start.first;
    bool closed = false;
    while (true) {
      used[at] = true;
      loop.push_back(crossing[at]);
      const std::vector<Int32>& n = next[at];
      Int32 step = 0;
      for (Int32 c : n)
        if (c != prev || n.size() == 1) {
          step = c;
          break;
        }
      if (n.size() != 2 || step == 0) break;
      if (step == start.first) {
        closed = true;
        break;
      }
      if (used[step]) break;
      prev = at;
      at = step;
    }
    if (!closed) continue;
    Loop clean;
    for (const API_Coord& p : loop)
      if (clean.empty() || std::hypot(p.x - clean.back().x, p.y - clean.back().y) > kMinLine) clean.push_back(p);
    while (clean.size() > 1 && std::hypot(clean.front().x - clean.back().x, clean.front().y - clean.back().y) <= kMinLine)
      clean.pop_back();
    if (clean.size() >= 3 && std::fabs(Area(clean)) > kMinArea) loops.push_back(std::move(clean));
  }
}

// Clips a loop to the half-plane where keep(p) >= 0 (Sutherland-Hodgman).
template <class F>
Loop ClipHalf(const Loop& in, F value) {
  Loop out;
  for (size_t i = 0, n = in.size(); i < n; ++i) {
    const API_Coord &p = in[i], &q = in[(i + 1) % n];
    const double a = value(p), b = value(q);
    if (a >= 0.0) out.push_back(p);
    if ((a >= 0.0) != (b >= 0.0)) {
      const double t = a / (a - b);
      out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  return out;
}

Loop ClipToFrame(Loop l, const SectionFrame& f) {
  l = ClipHalf(l, [&](const API_Coord& p) { return p.x - f.uMin; });
  l = ClipHalf(l, [&](const API_Coord& p) { return f.uMax - p.x; });
  if (f.limited) {
    l = ClipHalf(l, [&](const API_Coord& p) { return p.y - f.zMin; });
    l = ClipHalf(l, [&](const API_Coord& p) { return f.zMax - p.y; });
  }
  return l;
}

// Live floor-plan elements a section may cut.
bool Cuttable(const Element& e) {
  return !e.deleted && IsNullGuid(e.database) && e.Type() != HostElemType::CutPlane &&
         e.Type() != HostElemType::SectElem;
}

// How far an element's box must lie from the plane, or beyond the line's ends, for
// the element to be passed over without building its bodies. A wall's box is built
// without its openings, whose corners its cut bodies hold only to rounding, and a
// crossing is interpolated between two corners: a micron is far beyond either.
constexpr double kMissMargin = 1e-6;

// Whether the section surely cuts nothing of the element: its kept box (the box of
// its bodies, ElementIndexes.hpp) lies wholly on one side of the plane, where no
// edge of its bodies crosses it, or wholly beyond one end of the line, where the
// cut would be clipped away. An element without a box has no bodies. A window is
// bounded by its gap rather than by its bodies, so it is always cut.
bool Missed(const Model& m, const Element& e, const SectionFrame& f) {
  if (e.Type() == HostElemType::Window) return false;
  API_Box3D b{};
  if (!m.Indexes().bounds.BoundsOf(m, e, b)) return true;
  double sideLo = 1e300, sideHi = -1e300, uLo = 1e300, uHi = -1e300;
  for (const API_Coord& c : {API_Coord{b.xMin, b.yMin}, API_Coord{b.xMax, b.yMin}, API_Coord{b.xMin, b.yMax},
                             API_Coord{b.xMax, b.yMax}}) {
    const double side = f.Side(c.x, c.y), u = f.U(c.x, c.y);
    sideLo = std::min(sideLo, side), sideHi = std::max(sideHi, side);
    uLo = std::min(uLo, u), uHi = std::max(uHi, u);
  }
  return sideLo > kMissMargin || sideHi < -kMissMargin || uHi < f.uMin - kMissMargin || uLo > f.uMax + kMissMargin;
}

}  // namespace

bool SectionFrame::Of(const Element& section, SectionFrame& out) {
  const std::vector<API_Coord>& line = section.memo().drafting().sectionLine;
  const std::vector<API_Coord>& depth = section.memo().drafting().sectionDepth;
  if (line.size() != 2 || depth.empty()) return false;
  const API_Coord p0 = line[0], p1 = line[1], d = depth[0];
  for (const API_Coord& c : {p0, p1, d})
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
  if (!(len > kMinLine)) return false;
  const API_Coord u{(p1.x - p0.x) / len, (p1.y - p0.y) / len};
  const double left = u.x * (d.y - p0.y) - u.y * (d.x - p0.x);
  if (left == 0.0) return false;
  SectionFrame f;
  f.begin = p0;
  f.end = p1;
  // Looking at the depth side: the window's x runs to the viewer's right, the
  // normal points back to the viewer.
  if (left > 0.0) {
    f.xDir = u;
    f.normal = {u.y, -u.x};
  } else {
    f.xDir = {-u.x, -u.y};
    f.normal = {-u.y, u.x};
  }
  const double a = f.U(p0.x, p0.y), b = f.U(p1.x, p1.y);
  f.uMin = std::min(a, b);
  f.uMax = std::max(a, b);
  const HostCutPlanePart& c = section.rec.cutPlane();
  f.limited = c.vertLimited != 0;
  f.zMin = c.zMin;
  f.zMax = c.zMax;
  out = f;
  return true;
}

void CutElement(const Model& m, const Element& e, const SectionFrame& f, std::vector<Polygon>& out) {
  std::vector<const Element*> openings;
  for (const API_Guid& g : m.OpeningsOf(e.rec.header().guid))
    if (const Element* o = m.Find(g)) openings.push_back(o);
  std::vector<Body3D> bodies;
  ElementBodies(m, e, openings, bodies);
  for (const Body3D& body : bodies) {
    std::vector<Loop> loops;
    BodyLoops(body, f, loops);
    if (loops.empty()) continue;
    // Nesting on the whole loops, clipping after.
    std::vector<int> depth(loops.size(), 0);
    for (size_t i = 0; i < loops.size(); ++i)
      for (size_t j = 0; j < loops.size(); ++j)
        if (i != j && std::fabs(Area(loops[j])) > std::fabs(Area(loops[i])) && Inside(loops[j], loops[i].front()))
          ++depth[i];
    for (size_t i = 0; i < loops.size(); ++i) {
      if (depth[i] % 2 != 0) continue;
      std::vector<Loop> contours;
      Loop outer = ClipToFrame(loops[i], f);
      if (outer.size() < 3 || std::fabs(Area(outer)) <= kMinArea) continue;
      if (Area(outer) < 0.0) std::reverse(outer.begin(), outer.end());
      contours.push_back(std::move(outer));
      for (size_t j = 0; j < loops.size(); ++j) {
        if (depth[j] != depth[i] + 1 || !Inside(loops[i], loops[j].front())) continue;
        Loop hole = ClipToFrame(loops[j], f);
        if (hole.size() < 3 || std::fabs(Area(hole)) <= kMinArea) continue;
        if (Area(hole) > 0.0) std::reverse(hole.begin(), hole.end());
        contours.push_back(std::move(hole));
      }
      out.push_back(Polygon::FromContours(contours));
    }
  }
}

void CutFillOfElement(const Model& m, const Element& e, Int32& fill, Int16& fillPen) {
  fill = 0;
  fillPen = 1;
  if (const auto cutFill = KindOf(e.Type()).cutFill) cutFill(m, e, fill, fillPen);
}

void SyncSectionWindow(Model& m, const Element& section) {
  const API_Guid guid = section.rec.header().guid;
  bool listed = false;
  for (const HostDatabaseInfo& d : m.databases) listed = listed || d.databaseUnId == guid;
  if (!listed) {
    HostDatabaseInfo info{};
    info.typeID = HostDatabaseType::Section;
    info.index = 1 + Int32(std::count_if(m.databases.begin(), m.databases.end(), [](const HostDatabaseInfo& d) {
                   return d.typeID == HostDatabaseType::Section;
                 }));
    info.databaseUnId = guid;
    std::string name = FieldText(section.rec.cutPlane().cutId);
    if (name.empty()) name = "S-" + std::to_string(info.index);
    for (size_t i = 0; i < name.size() && i < 63; ++i) info.name[i] = char16_t(static_cast<unsigned char>(name[i]));
    m.databases.push_back(info);
  }
  for (const API_Guid& g : m.ElementGuids(HostElemType::SectElem))
    if (m.Find(g)->database == guid) m.MarkDeleted(g);
  SectionFrame f;
  if (!SectionFrame::Of(section, f)) return;
  std::vector<Element> shown;
  for (const Element& e : m.Elements()) {
    if (!Cuttable(e) || Missed(m, e, f)) continue;
    std::vector<Polygon> areas;
    CutElement(m, e, f, areas);
    if (areas.empty()) continue;
    Element s;
    s.rec.header().typeID = HostElemType::SectElem;
    s.rec.header().floorInd = section.rec.header().floorInd;
    s.rec.header().layer = e.rec.header().layer;
    s.rec.sectElem().parentGuid = e.rec.header().guid;
    s.rec.sectElem().parentType = e.Type();
    s.database = guid;
    shown.push_back(s);
  }
  for (Element& s : shown) m.Add(s);
}

void DropSectionWindow(Model& m, const API_Guid& section) {
  for (const API_Guid& g : m.ElementGuids(HostElemType::SectElem))
    if (m.Find(g)->database == section) m.MarkDeleted(g);
  m.databases.erase(std::remove_if(m.databases.begin(), m.databases.end(),
                                   [&](const HostDatabaseInfo& d) { return d.databaseUnId == section; }),
                    m.databases.end());
  if (m.currentDatabase.databaseUnId == section) m.ShowFloorPlan();
}

}  // namespace SpHost
