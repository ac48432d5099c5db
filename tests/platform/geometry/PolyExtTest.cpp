// The geometry library through its own contract: a plain edge vector behind a
// descriptor, results collected edge by edge as the library writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Geometry/PolyExt.hpp"

namespace {

// Drives the polygon calls with small outlines whose areas, relations and arcs can be worked out
// by hand. A Poly serves both as input, read through getEdge, and as output, filled through
// addEdge once Results has handed out its descriptor. Output pieces carry no edge count until
// Results::Count sets it, so that step comes before a piece's area is taken. Regularising an
// outline that is already regular succeeds without a piece, and the input then stands as the
// answer.
constexpr double kPi = 3.14159265358979323846;

// The callbacks find their vector through desc.owner, which holds this object's own address. A
// Poly must therefore stay where it was built.
struct Poly {
  std::vector<PGEDGEEXT> edges;
  PGPOLYEXT desc;

  Poly() {
    std::memset(&desc, 0, sizeof desc);
    desc.eps = 1e-5;
    desc.owner = this;
    desc.getEdge = [](const PGPOLYEXT* d, PGEDGEEXT* e, Int32 i) -> Int32 {
      auto* p = static_cast<Poly*>(d->owner);
      // Edge numbers run from 1 to the vector's size; a number outside that gives a nonzero return
      // and leaves *e untouched.
      if (i < 1 || size_t(i) > p->edges.size()) return 1;
      *e = p->edges[size_t(i) - 1];
      return 0;
    };
    // Appends without touching nEdges, because the library also writes a sentinel record through
    // here that is no edge.
    desc.addEdge = [](PGPOLYEXT* d, const PGEDGEEXT* e) { static_cast<Poly*>(d->owner)->edges.push_back(*e); };
  }
  // A copy's owner would still point at the source, so its callbacks would read and write the
  // wrong vector. Deleting the copy constructor also leaves no implicit move.
  Poly(const Poly&) = delete;

  // Adds the start point of an edge that runs to the next point, or back to the contour's first
  // point once closed. nEdges is refreshed on each call, so the descriptor is usable after any
  // step of the chain.
  Poly& Point(double x, double y, UInt8 status = 0) {
    PGEDGEEXT e;
    std::memset(&e, 0, sizeof e);
    e.status = status;
    e.x = x;
    e.y = y;
    edges.push_back(e);
    desc.nEdges = Int32(edges.size());
    return *this;
  }
  // (x, y) is the arc's start and must match angle fi1 on the circle; the arc ends at fi2, where
  // the next edge has to start. Nothing here checks that the two descriptions agree.
  Poly& Arc(double x, double y, double cx, double cy, double r, double fi1, double fi2, bool cw, UInt8 extra = 0) {
    Point(x, y, UInt8(PGEdgeArc | (cw ? PGEdgeClockwise : 0) | extra));
    PGEDGEEXT& e = edges.back();
    e.cx = cx, e.cy = cy, e.r = r, e.fi1 = fi1, e.fi2 = fi2;
    return *this;
  }
  // Marks the last edge as a contour end.
  Poly& Close() {
    // Or-ed in, so an arc or hole flag already on that edge survives. There must be an edge to
    // mark.
    edges.back().status |= PGEdgeContourEnd;
    return *this;
  }
  int Contours() const {
    int n = 0;
    for (const auto& e : edges) n += (e.status & PGEdgeContourEnd) ? 1 : 0;
    return n;
  }
  int Arcs() const {
    int n = 0;
    for (const auto& e : edges) n += (e.status & PGEdgeArc) ? 1 : 0;
    return n;
  }
  double Area() const { return PGPolyAreaExt(&desc, nullptr); }
};

// rec.list holds this object's address, so it too must stay in place while rec is in use. Pieces
// pile up over successive calls; a test that wants a clean count takes a new Results.
struct Results {
  std::vector<std::unique_ptr<Poly>> polys;
  PGRESPOLYEXT rec;
  Results() {
    rec.list = this;
    rec.newPoly = [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
      auto* self = static_cast<Results*>(r->list);
      // Held by pointer so that growth of the vector does not move earlier pieces, whose
      // descriptors the library may still be writing to.
      self->polys.push_back(std::make_unique<Poly>());
      *d = &self->polys.back()->desc;
      return 0;
    };
  }
  // The descriptors' counts, as the caller would recompute them.
  void Count() {
    for (auto& p : polys) {
      // Starting from zero makes a repeated call harmless. A square written as four edges and a
      // sentinel counts 4.
      p->desc.nEdges = 0;
      for (const auto& e : p->edges)
        if (!(e.status & PGEdgeSentinel)) ++p->desc.nEdges;
    }
  }
};

}  // namespace

TEST(PolyExt, RegularOutlinesGiveNoPiece) {
  Poly sq;
  sq.Point(0, 0).Point(2, 0).Point(2, 2).Point(0, 2).Close();
  Results res;
  EXPECT_EQ(PGPolyMakeRegularExt(&sq.desc, &res.rec), 0);
  EXPECT_TRUE(res.polys.empty());
  Poly disc;
  disc.Arc(1, 0, 0, 0, 1, 0, kPi, false).Arc(-1, 0, 0, 0, 1, kPi, 2 * kPi, false).Close();
  EXPECT_EQ(PGPolyMakeRegularExt(&disc.desc, &res.rec), 0);
  EXPECT_TRUE(res.polys.empty());
}

TEST(PolyExt, RegularisationTable) {
  struct Case {
    const char* name;
    std::function<void(Poly&)> build;
    size_t pieces;
    double area;  // total
  };
  // The figure eight crosses itself at (1, 1) and falls into two triangles of area 1, hence two
  // pieces and a total of 2.
  const std::vector<Case> cases = {
      {"clockwise square", [](Poly& p) { p.Point(0, 0).Point(0, 2).Point(2, 2).Point(2, 0).Close(); }, 1, 4},
      {"figure eight", [](Poly& p) { p.Point(0, 0).Point(2, 2).Point(2, 0).Point(0, 2).Close(); }, 2, 2},
      {"corner-touching squares in one contour",
       [](Poly& p) { p.Point(0, 0).Point(1, 0).Point(1, 1).Point(2, 1).Point(2, 2).Point(1, 2).Point(1, 1).Point(0, 1).Close(); },
       2, 2},
      {"closing repeat and points within eps",
       [](Poly& p) { p.Point(0, 0).Point(1, 0).Point(1.000001, 0).Point(1, 1).Point(0, 1).Point(0, 0).Close(); }, 1, 1},
      {"spike back along an edge",
       [](Poly& p) { p.Point(0, 0).Point(2, 0).Point(3, 0).Point(2, 0).Point(2, 2).Point(0, 2).Close(); }, 1, 4},
      {"hole given counter-clockwise",
       [](Poly& p) {
         // Both contours run counter-clockwise, while a regular hole runs clockwise, so a piece is
         // needed: 16 for the outline less 4 for the hole leaves 12.
         p.Point(0, 0).Point(4, 0).Point(4, 4).Point(0, 4).Close();
         p.Point(1, 1, PGEdgeHoleBegin).Point(3, 1).Point(3, 3).Point(1, 3).Close();
       },
       1, 12},
  };
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Poly p;
    c.build(p);
    Results res;
    ASSERT_EQ(PGPolyMakeRegularExt(&p.desc, &res.rec), 0);
    res.Count();
    ASSERT_EQ(res.polys.size(), c.pieces);
    double area = 0;
    for (auto& piece : res.polys) {
      EXPECT_GT(piece->Area(), 0);  // outer counter-clockwise
      // The last record written has the sentinel status and nothing else, which is why Count
      // passes over it.
      EXPECT_EQ(piece->edges.back().status, PGEdgeSentinel);
      area += piece->Area();
    }
    EXPECT_NEAR(area, c.area, 1e-9);
  }
}

TEST(PolyExt, ArcsComeBackJoined) {
  // A disc given as four quarter arcs comes back as two half circles on its circle.
  Poly disc;
  for (int k = 0; k < 4; ++k)
    disc.Arc(std::cos(k * kPi / 2), std::sin(k * kPi / 2), 0, 0, 1, k * kPi / 2, (k + 1) * kPi / 2, false);
  disc.Close();
  // Clockwise: the library turns it round.
  Poly cw;
  // Clockwise arcs have falling angles: 0 to -pi along the lower half, then pi to 0 over the upper
  // half back to (1, 0).
  cw.Arc(1, 0, 0, 0, 1, 0, -kPi, true).Arc(-1, 0, 0, 0, 1, kPi, 0, true).Close();
  for (Poly* p : {&disc, &cw}) {
    Results res;
    ASSERT_EQ(PGPolyMakeRegularExt(&p->desc, &res.rec), 0);
    res.Count();
    ASSERT_EQ(res.polys.size(), p == &cw ? 1u : 0u);
    // With no piece returned the input itself is measured, so the checks below apply to both
    // discs.
    const Poly& out = res.polys.empty() ? *p : *res.polys[0];
    EXPECT_EQ(out.Arcs(), p == &disc ? 4 : 2);  // the regular disc is kept as given
    for (const auto& e : out.edges)
      if (e.status & PGEdgeArc) {
        EXPECT_NEAR(e.cx, 0, 1e-12);
        EXPECT_NEAR(e.r, 1, 1e-12);
        EXPECT_FALSE(e.status & PGEdgeClockwise);
      }
    EXPECT_NEAR(out.Area(), kPi, 1e-12);
  }
}

TEST(PolyExt, BooleanRelations) {
  auto rect = [](Poly& p, double x1, double y1, double x2, double y2) {
    p.Point(x1, y1).Point(x2, y1).Point(x2, y2).Point(x1, y2).Close();
  };
  struct Case {
    const char* name;
    double a[4], b[4];
    Int32 relation;
  } cases[] = {
      {"apart", {0, 0, 1, 1}, {3, 3, 4, 4}, PGRelApart},
      {"corner", {0, 0, 1, 1}, {1, 1, 2, 2}, PGRelApart},
      {"edge", {0, 0, 1, 1}, {1, 0, 2, 1}, PGRelEdgeTouch},
      {"equal", {0, 0, 1, 1}, {0, 0, 1, 1}, PGRelEqual},
      {"equal within eps", {0, 0, 1, 1}, {0.000001, 0, 1, 1.000002}, PGRelEqual},
      {"second in first", {0, 0, 4, 4}, {1, 1, 2, 2}, PGRelSecondInFirst},
      {"first in second", {1, 1, 2, 2}, {0, 0, 4, 4}, PGRelFirstInSecond},
      {"overlap", {0, 0, 2, 2}, {1, 1, 3, 3}, PGRelOverlap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Poly a, b;
    rect(a, c.a[0], c.a[1], c.a[2], c.a[3]);
    rect(b, c.b[0], c.b[1], c.b[2], c.b[3]);
    Results res;
    Int32 rel = -1;
    ASSERT_EQ(PGPolyUnionExt(&a.desc, &b.desc, &res.rec, &rel), 0);
    EXPECT_EQ(rel, c.relation);
    // Touching at a corner counts as apart, and then the union writes nothing and the caller keeps
    // both operands. A shared edge is enough to give a result.
    EXPECT_EQ(res.polys.empty(), c.relation == PGRelApart);
  }
}

TEST(PolyExt, DifferenceCancelsOnRequest) {
  Poly a, b;
  a.Point(0, 0).Point(1, 0).Point(1, 1).Close();
  b.Point(0, 0).Point(1, 0).Point(0, 1).Close();
  Results res;
  Int32 rel = 0;
  // A nonzero return from the callback asks the operation to stop.
  PGAbortExt abort{nullptr, [](void*) -> Int32 { return 1; }};
  EXPECT_EQ(PGPolyDifferenceExt(&a.desc, &b.desc, &res.rec, &rel, &abort), PGErrCancelled);
  EXPECT_EQ(PGPolyDifferenceExt(&a.desc, &b.desc, &res.rec, &rel, nullptr), 0);
  // Both calls share res, so a single piece also shows that the cancelled one left nothing behind.
  ASSERT_EQ(res.polys.size(), 1u);
  res.Count();
  // The triangles, each of area 0.5, overlap in (0,0), (1,0), (0.5,0.5), which has area 0.25; the
  // same amount of the first is left.
  EXPECT_NEAR(res.polys[0]->Area(), 0.25, 1e-12);
}

TEST(PolyExt, NewPolygonFailureIsReported) {
  Poly a;
  a.Point(0, 0).Point(0, 1).Point(1, 1).Point(1, 0).Close();  // clockwise: needs a piece
  // The callback hands out no polygon, so its error code has to come back unchanged from the call.
  PGRESPOLYEXT rec{nullptr, [](PGRESPOLYEXT*, PGPOLYEXT**) -> Int32 { return PGErrMemFull; }};
  EXPECT_EQ(PGPolyMakeRegularExt(&a.desc, &rec), PGErrMemFull);
}

TEST(PolyExt, PointPosition) {
  Poly half;  // upper half disc over (-1,0)-(1,0), with a square hole
  // The straight edge runs along the diameter to (1, 0), and the arc closes the contour from there
  // back to (-1, 0).
  half.Point(-1, 0).Arc(1, 0, 0, 0, 1, 0, kPi, false).Close();
  half.Point(-0.2, 0.2, PGEdgeHoleBegin).Point(-0.2, 0.4).Point(0.2, 0.4).Point(0.2, 0.2).Close();
  struct Case {
    double x, y;
    Int32 pos, outerOnly;
  } cases[] = {
      {0, 0.1, PGPosInside, PGPosInside},     {0, 0.3, PGPosOutside, PGPosInside},
      {0, 0.95, PGPosInside, PGPosInside},    {0, 1, PGPosOnBoundary, PGPosOnBoundary},
      {0.5, 0, PGPosOnBoundary, PGPosOnBoundary}, {0.2, 0.3, PGPosOnBoundary, PGPosInside},
      {0.8, 0.8, PGPosOutside, PGPosOutside}, {0, -0.1, PGPosOutside, PGPosOutside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PGCoordInPolyExt(&half.desc, c.x, c.y, false), c.pos) << c.x << "," << c.y;
    // With the last argument true the hole is ignored: (0, 0.3) lies in it and turns from outside
    // to inside, and (0.2, 0.3) on its rim is no longer on a boundary.
    EXPECT_EQ(PGCoordInPolyExt(&half.desc, c.x, c.y, true), c.outerOnly) << c.x << "," << c.y;
  }
}

// Boxes are min x, min y, max x, max y. The arc runs counter-clockwise from beg to end, so pi/2 to
// -pi/2 passes through pi and covers the left half, and equal angles mean the full circle.
TEST(PolyExt, ArcBounds) {
  struct Case {
    double beg, end;
    double box[4];
  } cases[] = {
      {0, kPi / 2, {0, 0, 1, 1}},
      {kPi / 4, 3 * kPi / 4, {-std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5), 1}},
      {-kPi / 2, kPi / 2, {0, -1, 1, 1}},
      {kPi / 2, -kPi / 2, {-1, -1, 0, 1}},
      {1, 1, {-1, -1, 1, 1}},
  };
  for (const Case& c : cases) {
    double b[4];
    PGCircleArcBoundsExt(0, 0, 1, c.beg, c.end, &b[0], &b[1], &b[2], &b[3]);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], c.box[i], 1e-12) << c.beg << " " << c.end << " " << i;
  }
}

namespace {
// Counts first, since the pieces come with nEdges at zero. An empty result sums to 0, which the
// case shrunk to nothing relies on.
double TotalArea(Results& res) {
  res.Count();
  double a = 0;
  for (auto& p : res.polys) a += p->Area();
  return a;
}
}  // namespace

TEST(PolyExt, ResizeContourTable) {
  struct Case {
    const char* name;
    std::function<void(Poly&)> build;
    Int32 contour;
    double distance;
    size_t pieces;
    double area;
    int arcs;
  };
  // A positive distance enlarges the chosen contour. In the rounded plank the straight part
  // becomes 4.5 by 3 and the end a half circle of radius 1.5. In the U, the base is 1 high and
  // loses 0.6 from both sides, so it vanishes, while each arm shrinks from 3 by 10 to 1.8 by 8.8.
  const std::vector<Case> cases = {
      {"square grown, sharp corners", [](Poly& p) { p.Point(0, 0).Point(2, 0).Point(2, 2).Point(0, 2).Close(); }, 1,
       0.5, 1, 9, 0},
      {"square shrunk", [](Poly& p) { p.Point(0, 0).Point(2, 0).Point(2, 2).Point(0, 2).Close(); }, 1, -0.5, 1, 1, 0},
      {"square shrunk to nothing", [](Poly& p) { p.Point(0, 0).Point(2, 0).Point(2, 2).Point(0, 2).Close(); }, 1,
       -1.5, 0, 0, 0},
      {"disc grown keeps its centre",
       [](Poly& p) { p.Arc(1, 0, 0, 0, 1, 0, kPi, false).Arc(-1, 0, 0, 0, 1, kPi, 2 * kPi, false).Close(); }, 1, 1, 1,
       4 * kPi, 2},
      {"rounded end grown",  // a plank end rounded by a half circle
       [](Poly& p) { p.Point(0, 0).Arc(4, 0, 4, 1, 1, -kPi / 2, kPi / 2, false).Point(4, 2).Point(0, 2).Close(); }, 1,
       0.5, 1, 4 * 3 + 0.5 * 3 + kPi * 1.5 * 1.5 / 2, 1},
      {"U shape shrunk: the arms part",
       [](Poly& p) { p.Point(0, 0).Point(10, 0).Point(10, 10).Point(7, 10).Point(7, 1).Point(3, 1).Point(3, 10).Point(0, 10).Close(); },
       1, -0.6, 2, 2 * 1.8 * 8.8, 0},  // the base strip goes, two arms stay
      {"hole grown",
       [](Poly& p) {
         p.Point(0, 0).Point(6, 0).Point(6, 6).Point(0, 6).Close();
         // Contour 2 is this hole; growing it by 0.5 turns 2 by 2 into 3 by 3 and the outer 36
         // stays.
         p.Point(2, 2, PGEdgeHoleBegin).Point(2, 4).Point(4, 4).Point(4, 2).Close();
       },
       2, 0.5, 1, 36 - 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Poly p;
    c.build(p);
    Results res;
    ASSERT_EQ(PGPolyResizeContourExt(&p.desc, c.contour, c.distance, &res.rec), 0);
    ASSERT_EQ(res.polys.size(), c.pieces);
    // The tolerance scales with the area, and the added 1 keeps it above zero when nothing is
    // left.
    EXPECT_NEAR(TotalArea(res), c.area, 1e-9 * (1 + c.area));
    int arcs = 0;
    for (auto& piece : res.polys) arcs += piece->Arcs();
    EXPECT_EQ(arcs, c.arcs);
  }
}

TEST(PolyExt, OffsetEdgeMovesOneEdge) {
  Poly sq;
  sq.Point(0, 0).Point(2, 0).Point(2, 2).Point(0, 2).Close();
  Results res;
  ASSERT_EQ(PGPolyOffsetEdgeExt(&sq.desc, 2, 1, &res.rec), 0);  // the right edge, outward
  EXPECT_NEAR(TotalArea(res), 6, 1e-12);
  Results in;
  ASSERT_EQ(PGPolyOffsetEdgeExt(&sq.desc, 1, -0.5, &in.rec), 0);  // the bottom edge, inward
  // Worked from the original square, not the widened one: 2 by 1.5 gives 3.
  EXPECT_NEAR(TotalArea(in), 3, 1e-12);
  // A triangle's edge moved along neighbours that meet at a slant.
  Poly tri;
  tri.Point(0, 0).Point(4, 0).Point(0, 4).Close();
  Results t;
  ASSERT_EQ(PGPolyOffsetEdgeExt(&tri.desc, 1, 1, &t.rec), 0);
  // The bottom edge drops to y = -1, where the slanted side x + y = 4 reaches x = 5; the legs grow
  // from 4 to 5.
  EXPECT_NEAR(TotalArea(t), 0.5 * 5 * 5, 1e-9);
  Results bad;
  // Edge and contour numbers start at 1, so edge 4 of a triangle and contour 2 of a single outline
  // are out of range and must be refused.
  EXPECT_NE(PGPolyOffsetEdgeExt(&tri.desc, 4, 1, &bad.rec), 0);
  EXPECT_NE(PGPolyResizeContourExt(&tri.desc, 2, 1, &bad.rec), 0);
}

// An outline enclosing nothing is no regular outline: it must not pass as one.
TEST(PolyExt, NoAreaIsAnError) {
  Poly flat;
  flat.Point(0, 0).Point(1, 1).Point(2, 2).Close();
  Results res;
  // A regular outline gives no piece either, so the error code is what tells the two apart.
  EXPECT_EQ(PGPolyMakeRegularExt(&flat.desc, &res.rec), PGErrNoArea);
  EXPECT_TRUE(res.polys.empty());
}

TEST(PolyExt, OffsetEdgeOfAnArcKeepsItsCentre) {
  // The upper half of a unit disc moves out to radius 1.5; straight steps join it
  // to the lower half, whose circle it never meets.
  Poly disc;
  disc.Arc(1, 0, 0, 0, 1, 0, kPi, false).Arc(-1, 0, 0, 0, 1, kPi, 2 * kPi, false).Close();
  Results res;
  ASSERT_EQ(PGPolyOffsetEdgeExt(&disc.desc, 1, 0.5, &res.rec), 0);
  // Half of a disc of radius 1.5 plus half of a unit disc.
  EXPECT_NEAR(TotalArea(res), kPi * 2.25 / 2 + kPi / 2, 1e-9);
  ASSERT_EQ(res.polys.size(), 1u);
  bool bigArc = false;
  for (const auto& e : res.polys[0]->edges)
    if (e.status & PGEdgeArc) {
      EXPECT_NEAR(std::hypot(e.cx, e.cy), 0, 1e-12);
      // One arc of radius 1.5 is enough, as the lower half keeps radius 1; both must stay centred
      // on the origin.
      bigArc = bigArc || std::fabs(e.r - 1.5) < 1e-12;
    }
  EXPECT_TRUE(bigArc);
}

// Coordinates far beyond any model must not overflow the snapping grid.
TEST(PolyExt, FarCoordinatesStayDefined) {
  Poly far;
  // Divided by an eps of 1e-5 these reach about 1e105, far past a 64-bit integer.
  far.Point(1e100, 0).Point(2e100, 0).Point(2e100, 1e100).Close();
  Results res;
  EXPECT_EQ(PGPolyMakeRegularExt(&far.desc, &res.rec), 0);
  // At x = 1.5e100 the slanted side is at y = 0.5e100, so a point at 0.1e100 lies well inside.
  EXPECT_EQ(PGCoordInPolyExt(&far.desc, 1.5e100, 0.1e100, false), PGPosInside);
}
