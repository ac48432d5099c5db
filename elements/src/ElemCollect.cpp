// Source walls along a drawn segment (ElemCollect.hpp).
#include "Elements/ElemCollect.hpp"

#include <algorithm>
#include <cmath>

#include "KlHost/WallRelations.hpp"

namespace {

// Directions (sum of the absolute differences of unit vectors) and distances closer
// than this are the same: the drawing's snap accuracy.
constexpr double kAlongTolerance = 5e-4;
// A wall on the same line lies within this of it, and meets a chained one within kOverlap.
constexpr double kSameLine = 0.0005;
constexpr double kOverlap = 0.001;

double Cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

struct Line {
  API_Coord p{};
  double ux = 1, uy = 0, length = 0;
};

bool LineOf(const HostElementRecord& wall, Line& line) {
  line.p = wall.wall.begC;
  const double dx = wall.wall.endC.x - line.p.x, dy = wall.wall.endC.y - line.p.y;
  line.length = std::hypot(dx, dy);
  if (line.length < kAlongTolerance) return false;
  line.ux = dx / line.length;
  line.uy = dy / line.length;
  return true;
}

double Along(const Line& l, const API_Coord& q) { return (q.x - l.p.x) * l.ux + (q.y - l.p.y) * l.uy; }
double Across(const Line& l, const API_Coord& q) { return Cross(l.ux, l.uy, q.x - l.p.x, q.y - l.p.y); }

}  // namespace

void CFrameElemFromLinesCollect::AddWall(const HostElementRecord& wall) { sources.push_back({wall, false}); }

int CFrameElemFromLinesCollect::CollectAlong(const API_Coord& a, const API_Coord& b, std::vector<Edge>* edges,
                                             std::vector<API_Guid>* items) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (len < kAlongTolerance) return 0;
  const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
  int found = 0;
  for (Source& s : sources) {
    if (s.used) continue;
    Line l;
    if (!LineOf(s.wall, l)) continue;
    const double same = std::fabs(l.ux - dx) + std::fabs(l.uy - dy);
    const double opposite = std::fabs(l.ux + dx) + std::fabs(l.uy + dy);
    if (std::min(same, opposite) >= kAlongTolerance) continue;
    double lo = Along(l, a), hi = Along(l, b);
    if (lo > hi) std::swap(lo, hi);
    if (hi <= kAlongTolerance || lo >= l.length - kAlongTolerance) continue;
    lo = std::max(lo, 0.0);
    hi = std::min(hi, l.length);
    API_Coord p1{}, p2{}, r1{}, r2{};
    kl::WallSideSegments(lo, hi, p1, p2, r1, r2, s.wall);
    // The segment between the two faces: on one side of neither face line's outside.
    const double f1 = Across(l, p1), f2 = Across(l, r1);
    const double low = std::min(f1, f2) - kAlongTolerance, high = std::max(f1, f2) + kAlongTolerance;
    const double ea = Across(l, a), eb = Across(l, b);
    if (ea < low || ea > high || eb < low || eb > high) continue;
    s.used = true;
    ++found;
    if (edges != nullptr) {
      edges->push_back({p1, p2});
      edges->push_back({p2, r2});
      edges->push_back({r2, r1});
      edges->push_back({r1, p1});
    }
    if (items == nullptr) continue;
    items->push_back(s.wall.header.guid);
    // The walls on the same line, chained by their overlaps.
    std::vector<std::pair<double, double>> spans{{0.0, l.length}};
    for (bool added = true; added;) {
      added = false;
      for (Source& o : sources) {
        if (o.used) continue;
        const API_Coord& ob = o.wall.wall.begC;
        const API_Coord& oe = o.wall.wall.endC;
        if (std::fabs(Across(l, ob)) > kSameLine || std::fabs(Across(l, oe)) > kSameLine) continue;
        double t1 = Along(l, ob), t2 = Along(l, oe);
        if (t1 > t2) std::swap(t1, t2);
        bool overlaps = false;
        for (const auto& span : spans) overlaps = overlaps || std::min(t2, span.second) - std::max(t1, span.first) >= -kOverlap;
        if (!overlaps) continue;
        o.used = true;
        items->push_back(o.wall.header.guid);
        spans.push_back({t1, t2});
        added = true;
      }
    }
  }
  return found;
}
