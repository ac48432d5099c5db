// The convex overlay against the segment overlay it stands in for: the same
// relation and the same pieces, in the same order, every coordinate the same
// double; and the pairs it must leave to the segment overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Outline.hpp"

namespace {

using pg::Contour;
using pg::Edge;
using pg::Outline;

constexpr double kEps = 1e-5;
constexpr double kPi = 3.14159265358979323846;

Outline Polygon(const std::vector<std::pair<double, double>>& pts) {
  Contour c;
  for (const auto& p : pts) {
    Edge e;
    e.x = p.first;
    e.y = p.second;
    c.edges.push_back(e);
  }
  return Outline{{c}};
}

Outline Turned(Outline o, double angle, double dx = 0, double dy = 0) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (Contour& r : o.contours)
    for (Edge& e : r.edges) {
      const double x = e.x, y = e.y;
      e.x = c * x - s * y + dx;
      e.y = s * x + c * y + dy;
    }
  return o;
}

Outline Rect(double x1, double y1, double x2, double y2) { return Polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}); }

std::string Describe(const pg::BoolAnswer& answer) {
  std::ostringstream out;
  out.precision(17);
  out << "relation " << answer.relation << "\n";
  for (const Outline& o : answer.pieces) {
    out << "piece:";
    for (const Contour& c : o.contours) {
      out << " [";
      for (const Edge& e : c.edges) out << " (" << e.x << "," << e.y << ")";
      out << " ]";
    }
    out << "\n";
  }
  return out.str();
}

bool Identical(const pg::BoolAnswer& p, const pg::BoolAnswer& q) {
  if (p.relation != q.relation || p.pieces.size() != q.pieces.size()) return false;
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    const auto& c = p.pieces[i].contours;
    const auto& d = q.pieces[i].contours;
    if (c.size() != d.size()) return false;
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k].edges.size() != d[k].edges.size()) return false;
      for (size_t e = 0; e < c[k].edges.size(); ++e)
        if (std::memcmp(&c[k].edges[e].x, &d[k].edges[e].x, sizeof(double)) != 0 ||
            std::memcmp(&c[k].edges[e].y, &d[k].edges[e].y, sizeof(double)) != 0)
          return false;
    }
  }
  return true;
}

// Snaps and cleans both as a boolean does; true when the convex overlay took the
// pair, after checking all three operations against the segment overlay.
bool ExpectAsSegmentOverlay(Outline a, Outline b, const std::string& name) {
  pg::SnapAndClean({&a, &b}, kEps);
  if (a.Empty() || b.Empty()) return false;
  const std::unique_ptr<pg::Overlay> convex = pg::MakeConvexOverlay(a, b);
  if (!convex) return false;
  const std::unique_ptr<pg::Overlay> segments = pg::MakeStraightOverlay(a, b);
  for (pg::BoolKind kind : {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference}) {
    const pg::BoolAnswer fast = pg::Decide(*convex, kind, kEps);
    const pg::BoolAnswer slow = pg::Decide(*segments, kind, kEps);
    EXPECT_TRUE(Identical(fast, slow)) << name << " kind " << int(kind) << "\nconvex:\n"
                                       << Describe(fast) << "segments:\n"
                                       << Describe(slow);
  }
  return true;
}

TEST(ConvexOverlay, GivesTheSegmentOverlaysPiecesBitForBit) {
  // Planks turned across each other, as the benchmark's, and a plank's face
  // against a slanted cut.
  EXPECT_TRUE(ExpectAsSegmentOverlay(Turned(Rect(0, 0, 4800, 195), kPi / 6), Turned(Rect(2000, -100, 2045, 400), kPi / 6),
                                     "turned plank across plank"));
  EXPECT_TRUE(ExpectAsSegmentOverlay(Rect(0, 0, 4800, 195), Polygon({{4700, -50}, {4900, -50}, {4760, 300}}),
                                     "plank end and a slanted cut"));
  // Random convex pairs in a building's coordinates: crossings almost never a
  // double, two to many of them, differences in several pieces.
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<double> unit(0, 1);
  auto convex = [&]() {
    const int n = 3 + int(unit(rng) * 6);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 2 * kPi);
    std::sort(angles.begin(), angles.end());
    const double cx = unit(rng) * 600, cy = unit(rng) * 600;
    const double rx = 50 + unit(rng) * 500, ry = 20 + unit(rng) * 300, turn = unit(rng) * kPi;
    std::vector<std::pair<double, double>> pts;
    for (double t : angles) {
      const double x = rx * std::cos(t), y = ry * std::sin(t);
      pts.emplace_back(cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn));
    }
    return Polygon(pts);
  };
  auto plank = [&]() {
    const double l = 200 + unit(rng) * 4000, w = 20 + unit(rng) * 200;
    return Turned(Rect(0, 0, l, w), unit(rng) * 2 * kPi, unit(rng) * 600, unit(rng) * 600);
  };
  constexpr int kPairs = 3000;
  int taken = 0;
  for (int i = 0; i < kPairs && !HasFailure(); ++i) {
    const Outline a = i % 3 == 0 ? plank() : convex();
    const Outline b = i % 2 == 0 ? plank() : convex();
    taken += ExpectAsSegmentOverlay(a, b, "pair " + std::to_string(i)) ? 1 : 0;
  }
  // Pairs apart, one inside the other or not convex after all go the other way.
  EXPECT_GT(taken, kPairs / 3);
}

TEST(ConvexOverlay, LeavesOtherPairsToTheSegmentOverlay) {
  const Outline square = Rect(0, 0, 4, 4);
  Outline framed = Rect(-1, -1, 5, 5);
  framed.contours.push_back(Polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}}).contours[0]);
  Outline arc = Rect(2, 2, 6, 6);
  arc.contours[0].edges[1].arc = true;
  arc.contours[0].edges[1].cx = 6;
  arc.contours[0].edges[1].cy = 4;
  arc.contours[0].edges[1].r = 2;
  const struct {
    const char* name;
    Outline b;
  } cases[] = {
      {"apart", Rect(10, 10, 12, 12)},
      {"inside", Rect(1, 1, 2, 2)},
      {"around", Rect(-1, -1, 5, 5)},
      {"not convex", Polygon({{2, 2}, {6, 2}, {6, 6}, {5, 3}, {2, 6}})},
      {"clockwise", Polygon({{2, 2}, {2, 6}, {6, 6}, {6, 2}})},
      {"a corner on an edge", Polygon({{2, 4}, {5, 1}, {6, 6}})},
      {"sharing a corner", Polygon({{4, 4}, {6, 3}, {6, 6}})},
      {"edges on one line", Rect(2, 0, 6, 2)},
      {"three points on a line", Polygon({{2, 2}, {4, 2}, {6, 2}, {6, 6}})},
      {"a hole", framed},
      {"an arc", arc},
  };
  for (const auto& c : cases) {
    Outline a = square, b = c.b;
    EXPECT_EQ(pg::MakeConvexOverlay(a, b), nullptr) << c.name;
  }
  // Crossing properly, the same square is taken.
  const Outline crossing = Turned(Rect(0, 0, 3, 1), 0.4, 2, 1);
  EXPECT_NE(pg::MakeConvexOverlay(square, crossing), nullptr);
}

}  // namespace

namespace {

bool SamePieces(const std::vector<Outline>& p, const std::vector<Outline>& q) {
  pg::BoolAnswer a, b;
  a.pieces = p;
  b.pieces = q;
  return Identical(a, b);
}

// A certified outline is regularised on the inexact-constructions kernel: the same
// pieces, every ring from the same vertex, as through the exact kernel. Random
// convex and star-shaped contours either way round, some with a hole either way
// round, some on whole numbers.
TEST(PlainRegularise, GivesTheExactKernelsPiecesBitForBit) {
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr int kOutlines = 4000;
  int compared = 0;
  for (int i = 0; i < kOutlines && !HasFailure(); ++i) {
    const int n = 3 + int(unit(rng) * 9);
    std::vector<double> angles;
    for (int k = 0; k < n; ++k) angles.push_back(unit(rng) * 2 * kPi);
    std::sort(angles.begin(), angles.end());
    if (i % 2 == 0) std::reverse(angles.begin(), angles.end());
    const double cx = unit(rng) * 100, cy = unit(rng) * 100, r = 1 + unit(rng) * 50;
    std::vector<std::pair<double, double>> pts;
    for (double t : angles) {
      const double rr = i % 4 >= 2 ? r * (0.3 + 0.7 * unit(rng)) : r;
      double x = cx + rr * std::cos(t), y = cy + rr * 0.5 * std::sin(t);
      if (i % 3 == 0) x = std::round(x), y = std::round(y);
      pts.emplace_back(x, y);
    }
    Outline o = Polygon(pts);
    if (i % 5 == 0) {
      std::vector<std::pair<double, double>> hole;
      for (int k = 0; k < 4; ++k) hole.emplace_back(cx + 0.2 * r * std::cos(k * kPi / 2 + 0.3), cy + 0.1 * r * std::sin(k * kPi / 2 + 0.3));
      if (i % 10 == 0) std::reverse(hole.begin(), hole.end());
      o.contours.push_back(Polygon(hole).contours[0]);
    }
    pg::SnapAndClean({&o}, kEps);
    if (o.Empty() || !pg::IsPlainValid(o, 1e-9, 0)) continue;
    ++compared;
    EXPECT_TRUE(SamePieces(pg::Regularise(o, kEps), pg::RegularisePlainExact(o, kEps))) << "outline " << i;
  }
  EXPECT_GT(compared, kOutlines / 2);
}

}  // namespace
