// The convex shortcut of regularisation against the full path: on named outlines
// and thousands of random ones near the shortcut's limits (corners nearly in line,
// edges and widths about eps, nearly axis-parallel sides, clockwise and crossing
// contours), whatever the shortcut accepts the full path leaves unchanged, and the
// library's answer is the full path's, piece for piece.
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

constexpr double kEps = 1e-5;

using Points = std::vector<std::pair<double, double>>;

// A polygon behind a descriptor: its edge records, or the pieces written into it.
struct Poly {
  std::vector<PGEDGEEXT> edges;
  PGPOLYEXT desc{};
  Poly() {
    desc.eps = kEps;
    desc.owner = this;
    desc.getEdge = [](const PGPOLYEXT* d, PGEDGEEXT* e, Int32 i) -> Int32 {
      auto* p = static_cast<Poly*>(d->owner);
      if (i < 1 || size_t(i) > p->edges.size()) return 1;
      *e = p->edges[size_t(i) - 1];
      return 0;
    };
    desc.addEdge = [](PGPOLYEXT* d, const PGEDGEEXT* e) {
      auto* p = static_cast<Poly*>(d->owner);
      p->edges.push_back(*e);
      if (!(e->status & PGEdgeSentinel)) p->desc.nEdges = Int32(p->edges.size());
    };
  }
  explicit Poly(const Points& pts) : Poly() {
    for (size_t i = 0; i < pts.size(); ++i) {
      PGEDGEEXT e;
      std::memset(&e, 0, sizeof e);
      e.x = pts[i].first;
      e.y = pts[i].second;
      e.invlen = -1;
      if (i + 1 == pts.size()) e.status = PGEdgeContourEnd;
      edges.push_back(e);
    }
    desc.nEdges = Int32(edges.size());
  }
  Poly(const Poly&) = delete;
};

struct Result {
  Int16 error = 0;
  std::vector<std::unique_ptr<Poly>> pieces;
  std::string Describe() const {
    std::ostringstream out;
    out.precision(17);
    out << "error " << error << ", " << pieces.size() << " pieces:";
    for (const auto& p : pieces) {
      out << "\n ";
      for (const PGEDGEEXT& e : p->edges) out << " " << int(e.status) << "(" << e.x << "," << e.y << ")";
    }
    return out.str();
  }
};

template <typename F>
Result Run(F regularise, const Poly& poly) {
  Result r;
  PGRESPOLYEXT rec{&r.pieces, [](PGRESPOLYEXT* res, PGPOLYEXT** d) -> Int32 {
                     auto* list = static_cast<std::vector<std::unique_ptr<Poly>>*>(res->list);
                     list->push_back(std::make_unique<Poly>());
                     *d = &list->back()->desc;
                     return 0;
                   }};
  pg::ForgetRegular();
  r.error = regularise(&poly.desc, &rec);
  return r;
}

std::string Name(const Points& pts) {
  std::ostringstream out;
  out.precision(17);
  for (const auto& p : pts) out << " (" << p.first << "," << p.second << ")";
  return out.str();
}

// Whether the shortcut takes the outline; either way the library's answer must be
// the full path's, and what the shortcut takes the full path leaves unchanged.
bool Check(const Points& pts) {
  Poly poly(pts);
  const bool quick = pg::PlainConvex(&poly.desc);
  const Result full = Run(pg::MakeRegularFull, poly);
  const Result lib = Run(PGPolyMakeRegularExt, poly);
  EXPECT_EQ(lib.Describe(), full.Describe()) << Name(pts);
  if (quick) {
    EXPECT_TRUE(full.error == 0 && full.pieces.empty()) << Name(pts) << "\n" << full.Describe();
  }
  return quick;
}

Points Turn(Points pts, double angle, double dx, double dy) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (auto& p : pts) p = {dx + c * p.first - s * p.second, dy + s * p.first + c * p.second};
  return pts;
}

TEST(ConvexRegular, NamedOutlines) {
  struct Case {
    const char* name;
    Points pts;
    bool quick;
  };
  const std::vector<Case> cases = {
      {"rectangle", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, true},
      {"triangle", {{0, 0}, {1, 0}, {0.3, 0.8}}, true},
      {"turned section", Turn({{0, 0}, {0.2, 0}, {0.2, 0.045}, {0, 0.045}}, 0.3, 5, -2), true},
      {"clockwise", {{0, 0}, {0, 1}, {2, 1}, {2, 0}}, false},
      {"crossing", {{0, 0}, {2, 1}, {2, 0}, {0, 1}}, false},
      {"concave", {{0, 0}, {2, 0}, {2, 1}, {1, 0.5}, {0, 1}}, false},
      {"corner in line", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, false},
      {"repeated corner", {{0, 0}, {2, 0}, {2, 0}, {2, 1}, {0, 1}}, false},
      {"corners under eps", {{0, 0}, {2, 0}, {2 + 4e-6, 3e-6}, {2, 1}, {0, 1}}, false},
      {"side nearly upright", {{0, 0}, {2, 0}, {2 + 1e-7, 1}, {0, 1}}, false},
      {"sliver", {{0, 0}, {2, 0}, {2, 1.5e-5}, {0, 1.5e-5}}, false},
      {"two edges", {{0, 0}, {1, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.pts), c.quick) << c.name;
}

TEST(ConvexRegular, HoleArcAndEarlyEndGoTheFullWay) {
  Poly hole({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 2}, {2, 2}, {2, 1}});
  hole.edges[3].status = PGEdgeContourEnd;
  hole.edges[4].status = PGEdgeHoleBegin;
  EXPECT_FALSE(pg::PlainConvex(&hole.desc));
  Poly arc({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  arc.edges[1].status |= PGEdgeArc;
  arc.edges[1].cx = 2, arc.edges[1].cy = 0.5, arc.edges[1].r = 0.5;
  arc.edges[1].fi1 = -GS::HalfPi, arc.edges[1].fi2 = GS::HalfPi;
  EXPECT_FALSE(pg::PlainConvex(&arc.desc));
  Poly early({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  early.edges[1].status = PGEdgeContourEnd;
  EXPECT_FALSE(pg::PlainConvex(&early.desc));
}

// Random convex polygons (corners on an ellipse, turned and moved), some squeezed
// thin, some with a corner pushed nearly into line or onto its neighbour, some
// reversed or with two corners swapped; rectangles nearly along the axes.
TEST(ConvexRegular, RandomOutlinesAgreeWithTheFullPath) {
  std::mt19937 rng(1401);
  std::uniform_real_distribution<double> unit(0, 1);
  int quick = 0, total = 0;
  for (int round = 0; round < 3000; ++round) {
    const int n = 3 + int(rng() % 9);
    const double rx = std::pow(10, -4.7 + 5 * unit(rng)), ry = rx * std::pow(10, -1 + 1.2 * unit(rng));
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles) a = unit(rng) * GS::TwoPi;
    std::sort(angles.begin(), angles.end());
    Points pts;
    for (double a : angles) pts.emplace_back(rx * std::cos(a), ry * std::sin(a));
    switch (rng() % 6) {
      case 0: {  // a corner pushed towards the middle of its neighbours
        const size_t i = rng() % pts.size(), a = (i + pts.size() - 1) % pts.size(), b = (i + 1) % pts.size();
        const double t = std::pow(10, -9 + 9 * unit(rng));
        const double mx = (pts[a].first + pts[b].first) / 2, my = (pts[a].second + pts[b].second) / 2;
        pts[i] = {mx + t * (pts[i].first - mx), my + t * (pts[i].second - my)};
        break;
      }
      case 1: {  // a corner moved next to its neighbour
        const size_t i = rng() % pts.size(), b = (i + 1) % pts.size();
        const double d = kEps * 8 * unit(rng), a = unit(rng) * GS::TwoPi;
        pts[i] = {pts[b].first + d * std::cos(a), pts[b].second + d * std::sin(a)};
        break;
      }
      case 2:
        std::reverse(pts.begin(), pts.end());
        break;
      case 3:
        std::swap(pts[0], pts[1]);
        break;
      case 4: {  // a rectangle, its sides within a few eps of the axes
        const double w = rx, h = ry, s = kEps * 3 * (unit(rng) - 0.5) * (rng() % 2);
        pts = {{0, 0}, {w, s}, {w, h}, {s, h}};
        break;
      }
      default:
        break;
    }
    pts = Turn(pts, rng() % 3 == 0 ? 0 : unit(rng) * GS::TwoPi, 100 * (unit(rng) - 0.5), 100 * (unit(rng) - 0.5));
    quick += Check(pts) ? 1 : 0;
    ++total;
    if (HasFailure()) break;
  }
  // The shortcut must take the plain cases, not only refuse everything.
  EXPECT_GT(quick, total / 8);
  EXPECT_LT(quick, total);
}

// Outlines the full path rewrites are remembered with what it wrote: asked again, in
// any order and after others pushed them out, the answer is the fresh one, and an
// outline differing in one coordinate's last bit is not taken for another.
TEST(ConvexRegular, RewrittenOutlinesAreAnsweredAgainAlike) {
  std::vector<Points> outlines = {
      {{0, 0}, {0, 1}, {2, 1}, {2, 0}},                    // clockwise
      {{0, 0}, {2, 1}, {2, 0}, {0, 1}},                    // crossing: two pieces
      {{0, 0}, {2, 0}, {2, 0}, {2, 1}, {0, 1}},            // repeated corner
      {{0, 0}, {1, 0}, {2, 0}},                            // no area
      Turn({{0, 0}, {0, 0.045}, {0.2, 0.045}, {0.2, 0}}, 0.3, 5, -2),  // a turned clockwise face
  };
  Points nudged = outlines[0];
  nudged[2].first = std::nextafter(2.0, 3.0);
  outlines.push_back(nudged);
  std::mt19937 rng(461);
  std::uniform_real_distribution<double> coord(-3, 3);
  for (int i = 0; i < 40; ++i) {  // more than the memo keeps
    Points pts;
    for (int k = 0; k < 5; ++k) pts.emplace_back(coord(rng), coord(rng));
    outlines.push_back(pts);
  }
  std::vector<std::string> fresh;
  for (const Points& pts : outlines) fresh.push_back(::Run(pg::MakeRegularFull, Poly(pts)).Describe());
  pg::ForgetRegular();
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < outlines.size(); ++i) {
      // In order twice (each pushed out before it comes again; the nudged one meets
      // the first one's entry), then backwards (the last ones found).
      const size_t at = round == 2 ? outlines.size() - 1 - i : i;
      Result again;
      Poly poly(outlines[at]);
      PGRESPOLYEXT rec{&again.pieces, [](PGRESPOLYEXT* res, PGPOLYEXT** d) -> Int32 {
                         auto* list = static_cast<std::vector<std::unique_ptr<Poly>>*>(res->list);
                         list->push_back(std::make_unique<Poly>());
                         *d = &list->back()->desc;
                         return 0;
                       }};
      again.error = PGPolyMakeRegularExt(&poly.desc, &rec);
      EXPECT_EQ(again.Describe(), fresh[at]) << "round " << round << Name(outlines[at]);
    }
  }
  EXPECT_GT(pg::RegularisedStats().found, 0u) << "answers were found again";
}

}  // namespace
