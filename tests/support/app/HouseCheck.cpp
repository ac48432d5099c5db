// The house check (HouseCheck.hpp): solids that share wood, openings without framing,
// members longer than stock, plate joints lined up; the boards' own checks are in
// HouseBoards.cpp.
#include "HouseCheck.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "HouseCheckParts.hpp"

namespace housecheck {

double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 Minus(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

std::string Mm(double metres) {
  char text[32];
  const double mm = std::round(metres * 1e3);
  std::snprintf(text, sizeof text, "%.0f", mm == 0 ? 0.0 : mm);
  return text;
}

Point3 At(const Frame& f, double u, double v, double w) {
  return {f.origin.x + f.x.x * u + f.y.x * v + f.normal.x * w, f.origin.y + f.x.y * u + f.y.y * v + f.normal.y * w,
          f.origin.z + f.x.z * u + f.y.z * v + f.normal.z * w};
}

ConvexCell BoxOf(const Point3& start, const Point3& x, const Point3& y, const Point3& z, double length, double width,
                 double height) {
  std::vector<Point3> corners;
  for (double along : {0.0, length})
    for (double across : {-width / 2, width / 2})
      for (double up : {0.0, height})
        corners.push_back({start.x + x.x * along + y.x * across + z.x * up, start.y + x.y * along + y.y * across + z.y * up,
                           start.z + x.z * along + y.z * across + z.z * up});
  return SpHost::BoxCell(corners);
}

namespace {

Extent ExtentOfPoints(const std::vector<Point3>& points, const Point3& origin, const Point3 (&axes)[3]) {
  Extent e;
  for (int k = 0; k < 3; ++k) e.lo[k] = 1e300, e.hi[k] = -1e300;
  for (const Point3& p : points)
    for (int k = 0; k < 3; ++k) {
      const double d = Dot(Minus(p, origin), axes[k]);
      e.lo[k] = std::min(e.lo[k], d);
      e.hi[k] = std::max(e.hi[k], d);
    }
  return e;
}

}  // namespace

Extent ExtentOf(const Member& m, const Point3& origin, const Point3 (&axes)[3]) {
  std::vector<Point3> points;
  for (const ConvexCell& c : m.cells)
    for (const Point3& p : c.Vertices()) points.push_back(p);
  return ExtentOfPoints(points, origin, axes);
}

std::vector<MemberCorners> CornersOf(const House& house) {
  std::vector<MemberCorners> out(house.members.size());
  for (std::size_t i = 0; i < house.members.size(); ++i) {
    MemberCorners& m = out[i];
    for (const ConvexCell& c : house.members[i].cells)
      for (const Point3& p : c.Vertices()) {
        m.points.push_back(p);
        m.lo = {std::min(m.lo.x, p.x), std::min(m.lo.y, p.y), std::min(m.lo.z, p.z)};
        m.hi = {std::max(m.hi.x, p.x), std::max(m.hi.y, p.y), std::max(m.hi.z, p.z)};
      }
  }
  return out;
}

Extent ExtentOf(const MemberCorners& m, const Point3& origin, const Point3 (&axes)[3]) {
  return ExtentOfPoints(m.points, origin, axes);
}

std::vector<std::pair<double, double>> Uncovered(std::vector<std::pair<double, double>> covered, double from,
                                                 double to) {
  std::sort(covered.begin(), covered.end());
  std::vector<std::pair<double, double>> gaps;
  double at = from;
  for (const auto& [a, b] : covered) {
    if (a > at + kSame && a < to) gaps.emplace_back(at, std::min(a, to));
    at = std::max(at, b);
    if (at >= to) break;
  }
  if (to > at + kSame) gaps.emplace_back(at, to);
  return gaps;
}

std::string Finding::Text() const {
  return kind + " " + element + ": " + ids + ": " + place + (times > 1 ? " (" + std::to_string(times) + " times)" : "");
}

std::string FindingsText(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) text += f.Text() + "\n";
  return text;
}

namespace {

// A solid of the house: a plank's body or a board's, in convex cells, with its box.
struct Solid {
  std::string id, element;
  std::vector<ConvexCell> cells;
  const Member* member = nullptr;
  const Board* board = nullptr;
  Point3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  void Bound() {
    for (ConvexCell& c : cells) {
      c.Bound();
      lo = {std::min(lo.x, c.lo.x), std::min(lo.y, c.lo.y), std::min(lo.z, c.lo.z)};
      hi = {std::max(hi.x, c.hi.x), std::max(hi.y, c.hi.y), std::max(hi.z, c.hi.z)};
    }
  }
};

bool BoxesMeet(const Point3& alo, const Point3& ahi, const Point3& blo, const Point3& bhi) {
  return alo.x < bhi.x && blo.x < ahi.x && alo.y < bhi.y && blo.y < ahi.y && alo.z < bhi.z && blo.z < ahi.z;
}

// The board's solid: its outline cut into trapezoids between the x's of its vertices
// (crossings paired even-odd, so holes stay empty), each extruded by the thickness.
std::vector<ConvexCell> BoardCells(const Board& b) {
  std::vector<double> xs;
  std::vector<std::pair<API_Coord, API_Coord>> edges;
  for (const Contour& c : b.contours)
    for (std::size_t i = 0; i < c.size(); ++i) {
      xs.push_back(c[i].x);
      edges.emplace_back(c[i], c[(i + 1) % c.size()]);
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end(), [](double a, double c) { return c - a < 1e-9; }), xs.end());
  std::vector<ConvexCell> cells;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    const double xa = xs[i], xb = xs[i + 1], xm = (xa + xb) / 2;
    struct Crossing {
      double mid, ya, yb;
    };
    std::vector<Crossing> crossings;
    for (const auto& [p, q] : edges) {
      if (std::min(p.x, q.x) >= xm || std::max(p.x, q.x) <= xm) continue;
      const auto y = [&](double x) { return p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x); };
      crossings.push_back({y(xm), y(xa), y(xb)});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& c) { return a.mid < c.mid; });
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const Crossing &low = crossings[k], &up = crossings[k + 1];
      const double y0 = std::min(low.ya, low.yb), y1 = std::max(up.ya, up.yb);
      ConvexCell cell = BoxOf(At(b.frame, xa, (y0 + y1) / 2, 0), b.frame.x, b.frame.y, b.frame.normal, xb - xa, y1 - y0,
                              b.thickness);
      // The trapezoid's slanted sides, their outward normals in the plane.
      for (const auto& [ya, yb, down] : {std::tuple<double, double, bool>{low.ya, low.yb, true},
                                         std::tuple<double, double, bool>{up.ya, up.yb, false}}) {
        if (std::fabs(ya - yb) < 1e-12) continue;
        const double dx = xb - xa, dy = yb - ya, s = down ? 1.0 : -1.0;
        const Point3 n{(b.frame.x.x * dy - b.frame.y.x * dx) * s, (b.frame.x.y * dy - b.frame.y.y * dx) * s,
                       (b.frame.x.z * dy - b.frame.y.z * dx) * s};
        SpHost::HalfSpace h;
        if (SpHost::HalfSpaceAt(At(b.frame, xa, ya, 0), n, h)) cell = SpHost::Clip(cell, h);
      }
      if (!cell.Empty()) cells.push_back(std::move(cell));
    }
  }
  return cells;
}

std::string Place(const Point3& lo, const Point3& hi) {
  return "x " + Mm(lo.x) + ".." + Mm(hi.x) + " y " + Mm(lo.y) + ".." + Mm(hi.y) + " z " + Mm(lo.z) + ".." + Mm(hi.z);
}

std::string Elements(const std::string& a, const std::string& b) {
  const std::string x = a.empty() ? "-" : a, y = b.empty() ? "-" : b;
  return x == y ? x : std::min(x, y) + " " + std::max(x, y);
}

// Whether the board's cut table takes the member out of it: a body of the table
// starts where the member's bottom line does and is as long (within a tenth of a
// millimetre), so the two share nothing.
bool CutOutOf(const Solid& board, const Solid& member) {
  if (board.board == nullptr || member.member == nullptr) return false;
  for (const auto& [start, length] : board.board->cuts) {
    const Point3 d = Minus(start, member.member->start);
    if (Dot(d, d) <= kSame * kSame && std::fabs(length - member.member->length) <= kSame) return true;
  }
  return false;
}

// Solids that share wood: boxes swept along x, the exact bodies where boxes meet;
// a board's share with a member its cut table takes out of it is none.
void CheckOverlaps(const House& house, const Limits& limits, std::vector<Finding>& out) {
  std::vector<Solid> solids;
  for (const Member& m : house.members) solids.push_back({m.id, m.element, m.cells, &m, nullptr});
  for (const Board& b : house.boards) solids.push_back({b.id, b.element, BoardCells(b), nullptr, &b});
  for (Solid& s : solids) s.Bound();
  std::vector<std::size_t> order(solids.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return solids[a].lo.x < solids[b].lo.x; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Solid& a = solids[order[i]];
    for (std::size_t j = i + 1; j < order.size() && solids[order[j]].lo.x < a.hi.x; ++j) {
      const Solid& b = solids[order[j]];
      if (!BoxesMeet(a.lo, a.hi, b.lo, b.hi) || CutOutOf(a, b) || CutOutOf(b, a)) continue;
      double shared = 0;
      for (const ConvexCell& x : a.cells)
        for (const ConvexCell& y : b.cells)
          if (BoxesMeet(x.lo, x.hi, y.lo, y.hi)) shared += SpHost::CommonVolume(x, y);
      if (shared < limits.sharedVolume) continue;
      const Point3 lo{std::max(a.lo.x, b.lo.x), std::max(a.lo.y, b.lo.y), std::max(a.lo.z, b.lo.z)};
      const Point3 hi{std::min(a.hi.x, b.hi.x), std::min(a.hi.y, b.hi.y), std::min(a.hi.z, b.hi.z)};
      char volume[32];
      std::snprintf(volume, sizeof volume, "%.0f cm3", shared * 1e6);
      out.push_back({"overlap", Elements(a.element, b.element), std::min(a.id, b.id) + " " + std::max(a.id, b.id),
                     std::string(volume) + " in " + Place(lo, hi)});
    }
  }
}

void CheckStock(const House& house, std::vector<Finding>& out) {
  for (const Member& m : house.members) {
    const auto stock = house.stock.find(m.material);
    if (stock == house.stock.end() || m.length <= stock->second + kSame) continue;
    out.push_back({"stock", m.element.empty() ? "-" : m.element, m.id,
                   m.material + " " + Mm(m.length) + " mm, stock " + Mm(stock->second) + " mm"});
  }
}

// Whether the box's plan, seen from the opening's wall line, meets the stretch
// [u0, u1] along it and the band across it: a member whose box does not has no part
// there.
bool PlanBoxMeets(const Point3& lo, const Point3& hi, const Opening& o, const Point3& across, double u0, double u1) {
  double a0 = 1e300, a1 = -1e300, c0 = 1e300, c1 = -1e300;
  for (const double x : {lo.x, hi.x})
    for (const double y : {lo.y, hi.y}) {
      const Point3 d{x - o.begin.x, y - o.begin.y, 0};
      const double a = Dot(d, o.along), c = Dot(d, across);
      a0 = std::min(a0, a), a1 = std::max(a1, a), c0 = std::min(c0, c), c1 = std::max(c1, c);
    }
  return a1 >= u0 && a0 <= u1 && c1 > -o.halfBand && c0 < o.halfBand;
}

// Each opening's head and sides: the framing element's members in its wall's band
// that lie along the wall or stand upright, those whose faces lie within the gap of
// the head (above it) or of a side (beside it), covering its width or its height.
// Only members beside the opening (within the widest of the gaps looked at) count,
// so a member whose box lies farther along the wall is passed over unmeasured.
void CheckOpenings(const House& house, const std::vector<MemberCorners>& corners, const Limits& limits,
                   std::vector<Finding>& out) {
  const double reach = std::max({limits.narrow, limits.openingGap, kSame}) + kSame;
  for (const Opening& o : house.openings) {
    const Point3 across{-o.along.y, o.along.x, 0};
    const Point3 axes[3] = {o.along, across, {0, 0, 1}};
    std::vector<std::pair<std::string, Extent>> near;
    std::map<std::string, int> elements;
    for (std::size_t i = 0; i < house.members.size(); ++i) {
      const Member& m = house.members[i];
      // The framing: members of an element on the wall's story (trims and loose planks
      // frame nothing), along the wall or upright.
      const bool aligned = std::fabs(Dot(m.axis, o.along)) > kAlong || std::fabs(m.axis.z) > kAlong;
      if (m.element.empty() || m.story != o.story || !aligned) continue;
      if (!PlanBoxMeets(corners[i].lo, corners[i].hi, o, across, o.u0 - reach, o.u1 + reach)) continue;
      const Extent e = ExtentOf(corners[i], o.begin, axes);
      if (e.hi[1] <= -o.halfBand || e.lo[1] >= o.halfBand) continue;
      near.emplace_back(m.element, e);
      // The element framing the opening: the one whose members stand around it.
      if (e.lo[0] < o.u1 + limits.narrow && e.hi[0] > o.u0 - limits.narrow &&
          e.lo[2] < o.head && e.hi[2] > o.sill)
        ++elements[m.element];
    }
    if (elements.empty()) continue;  // an unframed wall
    std::string element;
    int most = 0;
    for (const auto& [id, count] : elements)
      if (count > most) element = id, most = count;
    const Point3 mid{o.begin.x + o.along.x * (o.u0 + o.u1) / 2, o.begin.y + o.along.y * (o.u0 + o.u1) / 2, o.head};
    const std::string at = " at (" + Mm(mid.x) + ", " + Mm(mid.y) + ", " + Mm(mid.z) + ")";

    std::vector<std::pair<double, double>> head, left, right;
    double above = 1e300;
    for (const auto& [id, e] : near) {
      if (id != element) continue;
      if (e.lo[0] < o.u1 - kSame && e.hi[0] > o.u0 + kSame && e.lo[2] >= o.head - kSame) {
        above = std::min(above, e.lo[2] - o.head);
        if (e.lo[2] <= o.head + limits.openingGap) head.emplace_back(e.lo[0], e.hi[0]);
      }
      const bool beside = e.lo[2] < o.head - kSame && e.hi[2] > o.sill + kSame;
      if (beside && e.hi[0] >= o.u0 - limits.openingGap && e.hi[0] <= o.u0 + kSame) left.emplace_back(e.lo[2], e.hi[2]);
      if (beside && e.lo[0] <= o.u1 + limits.openingGap && e.lo[0] >= o.u1 - kSame) right.emplace_back(e.lo[2], e.hi[2]);
    }
    for (const auto& [a, b] : Uncovered(head, o.u0, o.u1))
      out.push_back({"opening", element, o.name,
                     "head" + at + " unframed over " + Mm(b - a) + " mm" +
                         (above < 1e300 ? ", nearest member " + Mm(above) + " mm above" : std::string())});
    for (const auto& [side, cover] : {std::make_pair("left", &left), std::make_pair("right", &right)})
      for (const auto& [a, b] : Uncovered(*cover, o.sill, o.head))
        out.push_back({"opening", element, o.name, std::string(side) + " side" + at + " unframed over z " + Mm(a) + ".." + Mm(b)});
  }
}

// A butt joint of two level members of an element lying end to end, their sections
// alike: where along the direction of their axes (from the model's origin), the
// band across and the levels of its section, the two IDs.
struct Butt {
  const Member* a = nullptr;
  const Member* b = nullptr;
  Point3 axis;
  double at = 0, across0 = 0, across1 = 0, z0 = 0, z1 = 0;
};

// The butts of an element's level members, each pair once: the members with axes
// along one direction (its x component positive, else its y) whose ends meet.
std::vector<Butt> ButtsOf(const std::vector<const Member*>& level) {
  struct Along {
    const Member* m;
    Point3 axis;
    Extent e;
  };
  std::vector<Along> members;
  for (const Member* m : level) {
    Point3 axis{m->axis.x, m->axis.y, 0};
    const double length = std::hypot(axis.x, axis.y);
    axis = {axis.x / length, axis.y / length, 0};
    if (axis.x < -kSame || (std::fabs(axis.x) <= kSame && axis.y < 0)) axis = {-axis.x, -axis.y, 0};
    const Point3 axes[3] = {axis, {-axis.y, axis.x, 0}, {0, 0, 1}};
    members.push_back({m, axis, ExtentOf(*m, {0, 0, 0}, axes)});
  }
  std::vector<Butt> butts;
  for (const Along& a : members)
    for (const Along& b : members) {
      if (&a == &b || Dot(a.axis, b.axis) < kAlong || std::fabs(a.e.hi[0] - b.e.lo[0]) > kSame) continue;
      bool alike = true;
      for (int k = 1; k < 3; ++k)
        alike = alike && std::fabs(a.e.lo[k] - b.e.lo[k]) <= kSame && std::fabs(a.e.hi[k] - b.e.hi[k]) <= kSame;
      if (alike) butts.push_back({a.m, b.m, a.axis, a.e.hi[0], a.e.lo[1], a.e.hi[1], a.e.lo[2], a.e.hi[2]});
    }
  return butts;
}

// The butts of each element's plates against the butts of the plate under them:
// a butt whose section's underside lies on the top of another's, the two sharing
// the band across, nearer along than the limit.
void CheckPlateJoints(const House& house, const Limits& limits, std::vector<Finding>& out) {
  std::map<std::string, std::vector<const Member*>> level;
  for (const Member& m : house.members)
    if (!m.element.empty() && std::fabs(m.axis.z) < 1 - kAlong && !m.cells.empty()) level[m.element].push_back(&m);
  for (const auto& [element, members] : level) {
    const std::vector<Butt> butts = ButtsOf(members);
    for (const Butt& upper : butts)
      for (const Butt& lower : butts) {
        if (Dot(upper.axis, lower.axis) < kAlong || std::fabs(upper.z0 - lower.z1) > kSame ||
            std::min(upper.across1, lower.across1) - std::max(upper.across0, lower.across0) <= kSame)
          continue;
        const double apart = std::fabs(upper.at - lower.at);
        if (apart >= limits.plateStagger - kSame) continue;
        const double across = (upper.across0 + upper.across1) / 2;
        const Point3 at{upper.axis.x * upper.at - upper.axis.y * across, upper.axis.y * upper.at + upper.axis.x * across,
                        upper.z0};
        std::set<std::string> ids{upper.a->id, upper.b->id, lower.a->id, lower.b->id};
        std::string list;
        for (const std::string& id : ids) list += (list.empty() ? "" : " ") + id;
        out.push_back({"splice", element, list,
                       "plate joints " + Mm(apart) + " mm apart at (" + Mm(at.x) + ", " + Mm(at.y) + ", " + Mm(at.z) +
                           ")"});
      }
  }
}

}  // namespace

std::vector<Finding> CheckHouse(const House& house, const Limits& limits) {
  std::vector<Finding> out;
  const std::vector<MemberCorners> corners = CornersOf(house);
  CheckOverlaps(house, limits, out);
  CheckOpenings(house, corners, limits, out);
  CheckBoards(house, corners, limits, out);
  CheckStock(house, out);
  CheckPlateJoints(house, limits, out);
  std::sort(out.begin(), out.end());
  std::vector<Finding> merged;
  for (const Finding& f : out)
    if (!merged.empty() && merged.back().kind == f.kind && merged.back().element == f.element &&
        merged.back().ids == f.ids && merged.back().place == f.place)
      ++merged.back().times;
    else
      merged.push_back(f);
  return merged;
}

}  // namespace housecheck
