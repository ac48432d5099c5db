// Outlines to and from host element memos, edges as host 2D elements, and arcs
// flattened into chords.
#include <gtest/gtest.h>

#include <cstring>

#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "PolyFixtures.hpp"

using namespace fixtures;

namespace {

// T must be plain data, since its bytes are copied as they are. Whoever receives the handle has to
// free it; MemoFixture does so for its own.
template <typename T>
GSHandle Handle(const std::vector<T>& items) {
  GSHandle h = BMAllocateHandle(GSSize(items.size() * sizeof(T)), ALLOCATE_CLEAR, 0);
  if (!items.empty()) std::memcpy(*h, items.data(), items.size() * sizeof(T));
  return h;
}

// The element count comes from the handle's size in bytes. The items are copied, so the vector
// stays valid after the handle is freed.
template <typename T>
std::vector<T> Items(GSHandle h) {
  const size_t n = size_t(BMGetHandleSize(h)) / sizeof(T);
  const T* p = reinterpret_cast<const T*>(*h);
  return std::vector<T>(p, p + n);
}

// A memo holding only the polygon handles; disposed with the test.
struct MemoFixture {
  HostElementMemo memo;
  MemoFixture(const std::vector<API_Coord>& coords, const std::vector<Int32>& ends,
              const std::vector<HostPolyArc>& arcs = {}) {
    // Zeroing the whole memo leaves unset handles null, so a test can tell an absent array from a
    // present one.
    std::memset(&memo, 0, sizeof memo);
    memo.coords = Handle(coords);
    memo.pends = Handle(ends);
    // Without arcs the handle stays null rather than pointing to an empty block.
    memo.parcs = arcs.empty() ? nullptr : Handle(arcs);
  }
  MemoFixture() { std::memset(&memo, 0, sizeof memo); }
  // vertexIDs is freed too, although the constructors never fill it, because ToElemMemo does.
  ~MemoFixture() {
    BMKillHandle(&memo.coords);
    BMKillHandle(&memo.pends);
    BMKillHandle(&memo.parcs);
    BMKillHandle(&memo.vertexIDs);
  }
};

}  // namespace

TEST(PolyMemo, FromMemoTakesClosingRepeatsArcsAndHoles) {
  {
    // The memo arrays count from 1: coordinate 0 is a placeholder and the ends begin with 0. The
    // corners take 1 to 4, and the end index 5 names the closing repeat of the first corner.
    MemoFixture m({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {0, 5});
    CklgeoPoly p;
    ASSERT_TRUE(p.FromMemoPolygon(m.memo, false));
    EXPECT_NEAR(Area(p), 1, 1e-12);
    EXPECT_TRUE(p.IsPointInside(0.5, 0.5, false));
  }
  {
    // Half circle of radius 1 around (1, 0): the arc's centre is mid-chord.
    MemoFixture m({{0, 0}, {0, 0}, {2, 0}, {0, 0}}, {0, 3}, {{2, 3, kPi}});
    CklgeoPoly p;
    ASSERT_TRUE(p.FromMemoPolygon(m.memo, false));
    // The number of stored arcs is left open, so each one is checked for the same centre and
    // radius.
    ASSERT_GE(CountArcs(p), 1);
    for (const auto& v : p.vertices)
      if (v.status & PGEdgeArc) {
        EXPECT_NEAR(v.cx, 1, 1e-12);
        EXPECT_NEAR(v.cy, 0, 1e-12);
        EXPECT_NEAR(v.r, 1, 1e-12);
      }
    EXPECT_NEAR(Area(p), kPi / 2, 1e-12);
  }
  {
    // Outer square and a hole drawn counter-clockwise: normalised, the hole runs clockwise.
    MemoFixture m({{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}},
                  {0, 5, 10});
    CklgeoPoly p;
    // The hole's coordinates follow at 6 to 10, right after the outer contour's end at 5. The net
    // area is 16 - 1.
    ASSERT_TRUE(p.FromMemoPolygon(m.memo, true));
    EXPECT_NEAR(Area(p), 15, 1e-12);
    EXPECT_TRUE(p.IsPointInHole(1.5, 1.5, false));
  }
}

TEST(PolyMemo, FromMemoRefusesInconsistentArrays) {
  struct Case {
    const char* name;
    std::vector<Int32> ends;
    std::vector<HostPolyArc> arcs;
  } cases[] = {
      {"contour end past the coordinates", {0, 9}, {}},
      {"falling contour ends", {0, 4, 2}, {}},
      {"arc index past the coordinates", {0, 4}, {{1, 12, 1.0}}},
      {"negative arc index", {0, 4}, {{-3, 1, 1.0}}},
  };
  // Each case shares the same five coordinates, so the highest valid index is 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoFixture m({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}}, c.ends, c.arcs);
    CklgeoPoly p;
    EXPECT_FALSE(p.FromMemoPolygon(m.memo, false));
    EXPECT_EQ(p.hostErr, APIERR_BADPOLY);
  }
  // A memo without a polygon is refused too, but hostErr stays 0, which tells a missing polygon
  // from a damaged one.
  MemoFixture none;
  CklgeoPoly p;
  EXPECT_FALSE(p.FromMemoPolygon(none.memo, false));
  EXPECT_EQ(p.hostErr, 0);
}

TEST(PolyMemo, ToMemoWritesCoordinatesEndsIdsAndSweeps) {
  const CklgeoPoly holed = SquareWithHole(4, 2);
  MemoFixture m;
  KlgeoPolySize size;
  CklgeoPoly copy(holed);
  ASSERT_TRUE(copy.ToElemMemo(m.memo, true, &size));
  // Eight corners and two closing repeats make 10; the placeholder at index 0 is not counted.
  EXPECT_EQ(size.nCoords, 10);
  EXPECT_EQ(size.nSubPolys, 2);
  EXPECT_EQ(Items<Int32>(m.memo.pends), (std::vector<Int32>{0, 5, 10}));
  // Slot 0 holds the highest ID in use, 8. Each closing repeat carries the ID of its contour's
  // first corner, 1 and 5.
  EXPECT_EQ(Items<UInt32>(m.memo.vertexIDs), (std::vector<UInt32>{8, 1, 2, 3, 4, 1, 5, 6, 7, 8, 5}));
  // Round trip.
  CklgeoPoly back;
  ASSERT_TRUE(back.FromMemoPolygon(m.memo, false));
  EXPECT_TRUE(CklgeoPoly::IsSameArea(back, holed));

  // Equal angles mean a full turn: +2 pi counter-clockwise, -2 pi clockwise.
  for (bool cw : {false, true}) {
    CklgeoPoly c;
    c.AddArcVertex(1, 0, 0, 0, 1, 0.5, 0.5, cw);
    c.AddPoint(0, 0);
    MemoFixture mm;
    ASSERT_TRUE(c.ToElemMemo(mm.memo, true, nullptr));
    const auto arcs = Items<HostPolyArc>(mm.memo.parcs);
    ASSERT_EQ(arcs.size(), 1u);
    // Equal start and end angles would otherwise read as no sweep at all; the sign carries the
    // direction.
    EXPECT_NEAR(arcs[0].arcAngle, cw ? -2 * kPi : 2 * kPi, 1e-12);
    EXPECT_EQ(arcs[0].begIndex, 1);
    EXPECT_EQ(arcs[0].endIndex, 2);
  }
}

// Building a memo used to write through handles it could not get.
TEST(PolyMemo, ToMemoReportsExhaustedMemory) {
  // Each round lets the build get further before an allocation fails, so the cleanup is tried with
  // different amounts already allocated.
  for (Int32 failAt = 1; failAt <= 4; ++failAt) {
    CklgeoPoly p = Rect(0, 0, 1, 1);
    MemoFixture m;
    // Counted after the polygon and fixture exist, so any difference afterwards comes from
    // ToElemMemo itself.
    const Int32 before = BMLiveBlockCount();
    BMFailAfter(failAt);
    EXPECT_FALSE(p.ToElemMemo(m.memo, true, nullptr)) << failAt;
    // Failure injection is switched off before the checks so that it can't reach later
    // allocations.
    BMFailAfter(0);
    EXPECT_EQ(p.hostErr, APIERR_MEMFULL);
    EXPECT_EQ(m.memo.coords, nullptr);
    EXPECT_EQ(BMLiveBlockCount(), before);
  }
}

TEST(PolyMemo, ForEachEdgeElem) {
  struct Ctx {
    int calls = 0;
    int stopAt = -1;
    std::vector<Int32> types;
  } ctx;
  auto cb = [](KlgeoEdgeCallbackRec* rec) {
    auto* c = static_cast<Ctx*>(rec->context);
    // Edge indices start at 0 and rise by one per call. ctx therefore has to be reset before each
    // walk, or the old count would not match.
    EXPECT_EQ(rec->edgeIndex, c->calls);
    ++c->calls;
    c->types.push_back(rec->elem.header.typeID);
    return rec->edgeIndex == c->stopAt ? 7 : 0;
  };
  const CklgeoPoly tri = FromPoints({{0, 0}, {2, 0}, {1, 1}});
  EXPECT_EQ(tri.ForEachEdgeElem(&ctx, cb, false), 0);
  EXPECT_EQ(ctx.calls, 3);
  ctx = Ctx();
  ctx.stopAt = 1;
  EXPECT_EQ(tri.ForEachEdgeElem(&ctx, cb, false), 7);
  // The edge that returns non-zero has already been counted: indices 0 and 1 make two calls.
  EXPECT_EQ(ctx.calls, 2);
  ctx = Ctx();
  EXPECT_EQ(HalfDisc(0, 0, 1).ForEachEdgeElem(&ctx, cb, false), 0);
  EXPECT_EQ(ctx.types, (std::vector<Int32>{KLGEO_ELEM_LINE, KLGEO_ELEM_ARC}));
  ctx = Ctx();
  HalfDisc(0, 0, 1).ForEachEdgeElem(&ctx, cb, true);
  // The last argument hands the arc over as a straight line; the edge count stays the same.
  EXPECT_EQ(ctx.types, (std::vector<Int32>{KLGEO_ELEM_LINE, KLGEO_ELEM_LINE}));
}

TEST(PolyMemo, ArcsToLines) {
  // A quarter circle of radius 10 closed through the centre.
  CklgeoPoly q;
  q.AddPoint(0, 0);
  q.AddArcVertex(10, 0, 0, 0, 10, 0, kPi / 2, false);
  q.AddPoint(0, 10);
  q.Finish();
  struct Case {
    double step, dev;
    int chords;
  } cases[] = {{kPi / 8, 0, 4}, {kPi / 8, 0.1, 6}, {kPi, 0, 1}};
  // A quarter turn in steps of pi/8 takes 4 chords. A deviation of 0.1 at radius 10 allows about
  // 0.283 radians per chord, from 10 * (1 - cos(step / 2)) = 0.1, and pi/2 divided by that is 5.5,
  // rounded up to 6. A deviation of 0 sets no limit, and a step wider than the arc still gives one
  // chord.
  for (const Case& c : cases) {
    CklgeoPoly flat;
    ASSERT_TRUE(q.ArcsToLines(flat, c.step, c.dev)) << c.step << " " << c.dev;
    EXPECT_EQ(CountArcs(flat), 0);
    // The two straight radii add 2 edges to the chords.
    EXPECT_EQ(flat.desc.nEdges, c.chords + 2) << c.step << " " << c.dev;
    EXPECT_LT(Area(flat), Area(q));
  }
}

// A step of zero or below used to loop without end.
TEST(PolyMemo, ArcsToLinesRefusesUnusableSteps) {
  const CklgeoPoly disc = Disc(0, 0, 1);
  // NaN fails every ordered comparison, so a plain test for step <= 0 would let it through. 1e-12
  // is positive but would ask for trillions of chords.
  for (double step : {0.0, -1.0, 1e-12, std::nan("")}) {
    CklgeoPoly flat;
    EXPECT_FALSE(disc.ArcsToLines(flat, step, 0)) << step;
    EXPECT_EQ(flat.err, KLGEO_ERR_BADSTEP);
  }
}

TEST(PolyMemo, ColumnAndBeamShapes) {
  HostElementRecord elem;
  std::memset(&elem, 0, sizeof elem);
  HostSegmentRecord seg;
  std::memset(&seg, 0, sizeof seg);
  MemoFixture m;
  // Both pointers refer to the local record, which the fixture's destructor leaves alone. Changes
  // to seg are therefore seen by the next FromElemShape call.
  m.memo.columnSegments = &seg;
  m.memo.beamSegments = &seg;

  elem.header.typeID = 2;
  elem.column.nSegments = 1;
  elem.column.origoPos = {5, 5};
  // For a round column the width is the diameter, so the radius is 0.2; the circle is stored as
  // two arcs.
  seg.seg.width = 0.4;
  seg.seg.circleBased = 1;
  CklgeoPoly round;
  ASSERT_TRUE(round.FromElemShape(elem, m.memo));
  EXPECT_EQ(CountArcs(round), 2);
  EXPECT_NEAR(round.vertices[0].r, 0.2, 1e-12);
  EXPECT_NEAR(Area(round), kPi * 0.04, 1e-12);
  seg.veneer.veneerThick = 0.05;  // the outline is the outer face of the veneer
  ASSERT_TRUE(round.FromElemShape(elem, m.memo));
  EXPECT_NEAR(round.vertices[0].r, 0.25, 1e-12);
  EXPECT_NEAR(round.vertices[0].x, 5.25, 1e-12);
  // The record is reused, so the veneer is cleared before the rectangle is measured.
  seg.veneer.veneerThick = 0;

  seg.seg.circleBased = 0;
  seg.seg.height = 0.2;
  elem.column.origoPos = {0, 0};
  elem.column.axisRotationAngle = kPi / 2;
  CklgeoPoly rect;
  ASSERT_TRUE(rect.FromElemShape(elem, m.memo));
  EXPECT_NEAR(Area(rect), 0.08, 1e-12);
  EXPECT_NEAR(rect.desc.xMax, 0.1, 1e-12);  // turned a quarter: 0.2 wide along x
  EXPECT_NEAR(rect.desc.yMax, 0.2, 1e-12);

  elem.header.typeID = 3;
  elem.beam.nSegments = 1;
  elem.beam.begC = {0, 0};
  elem.beam.endC = {4, 0};
  elem.beam.offset = 0;
  CklgeoPoly beam;
  ASSERT_TRUE(beam.FromElemShape(elem, m.memo));
  // The beam is 4 long and takes its plan width of 0.4 from the same segment record, not the
  // height of 0.2.
  EXPECT_NEAR(Area(beam), 1.6, 1e-12);
  EXPECT_NEAR(beam.desc.yMin, -0.2, 1e-12);  // centred on the reference line
  EXPECT_NEAR(beam.desc.yMax, 0.2, 1e-12);

  elem.header.typeID = 1;
  // Type 1 is refused, unlike the column (2) and beam (3) above.
  EXPECT_FALSE(beam.FromElemShape(elem, m.memo));
  EXPECT_NEAR(Area(beam), 1.6, 1e-12);  // unchanged
}
