// The polygon record: building, finishing, copying and the host callbacks.
#include <gtest/gtest.h>

#include <cstring>

#include "PolyFixtures.hpp"
#include "SpXml/XMLItem.hpp"

using namespace fixtures;

// Takes the polygon record from raw vertices to a finished outline and back out through its other
// interfaces. Points and arcs are appended first; Finish then regularises the contours, closes the
// vertex list with one sentinel and either keeps a single outline or hands several pieces to a
// result list. The descriptor's owner must point at the record holding it, because the host
// callbacks receive only the descriptor. Copying, edge merging and XML are checked against that
// finished or half-built state, with errors read from err.
TEST(PolyRecord, ArcSweepTable) {
  struct Case {
    double fi1, fi2;
    bool cw;
    // Sweep is the positive angle travelled from fi1 to fi2 in the given direction, and equal
    // angles mean a full turn rather than nothing. In the last row 7π falls on the same direction
    // as π, so going clockwise to π/2 covers π/2.
    double sweep;
  } cases[] = {
      {0, kPi / 2, false, kPi / 2}, {0, kPi / 2, true, 3 * kPi / 2}, {1, 1, false, 2 * kPi},
      {1, 1, true, 2 * kPi},        {0, 2 * kPi, false, 2 * kPi},    {0, 2 * kPi, true, 2 * kPi},
      {-kPi / 2, kPi / 2, false, kPi}, {7 * kPi, kPi / 2, true, kPi / 2},
  };
  for (const Case& c : cases) EXPECT_NEAR(CklgeoPoly::ArcSweep(c.fi1, c.fi2, c.cw), c.sweep, 1e-12) << c.fi1 << " " << c.fi2;
}

TEST(PolyRecord, AddArcSplitsLongArcs) {
  CklgeoPoly p;
  // The full circle starts at (1, 0) and is cut at half its sweep: the first arc ends at π, where
  // the second begins at (-1, 0) and runs on to 2π.
  p.AddArc(1, 0, 0, 0, 1, 0, 2 * kPi, false);
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_EQ(p.vertices[0].status, PGEdgeArc);
  EXPECT_NEAR(p.vertices[0].fi2, kPi, 1e-12);
  EXPECT_NEAR(p.vertices[1].x, -1, 1e-12);
  EXPECT_NEAR(p.vertices[1].y, 0, 1e-12);
  EXPECT_NEAR(p.vertices[1].fi1, kPi, 1e-12);
  EXPECT_NEAR(p.vertices[1].fi2, 2 * kPi, 1e-12);
  // A quarter arc stays one vertex; a clockwise one carries 0x02.
  CklgeoPoly q;
  q.AddArc(1, 0, 0, 0, 1, 0, -kPi / 2, true);
  ASSERT_EQ(q.vertices.size(), 1u);
  EXPECT_EQ(q.vertices[0].status, PGEdgeArc | PGEdgeClockwise);
  EXPECT_EQ(q.vertices[0].invlen, -1.0);
}

TEST(PolyRecord, HoleFlagsAndFinishErrors) {
  CklgeoPoly p;
  // Yields (0,0), (4,0), (4,4), (0,4).
  for (int i = 0; i < 4; ++i) p.AddPoint(i == 1 || i == 2 ? 4 : 0, i >= 2 ? 4 : 0);
  p.CloseContour();
  p.AddPoint(1, 1);
  p.AddPoint(1, 2);
  p.AddPoint(2, 2);
  EXPECT_EQ(p.vertices[0].status, 0);
  EXPECT_EQ(p.vertices[3].status, PGEdgeContourEnd);
  EXPECT_EQ(p.vertices[4].status, PGEdgeHoleBegin);
  // The hole's last vertex carries no end flag yet, since only CloseContour or Finish ends a
  // contour.
  EXPECT_EQ(p.vertices[5].status, 0);
  ASSERT_TRUE(p.Finish());
  EXPECT_EQ(CountSentinels(p), 1);
  // The hole is a right triangle with legs of 1, so it takes 0.5 from the 4 × 4 square.
  EXPECT_NEAR(Area(p), 16 - 0.5, 1e-12);
  // Finishing again keeps one sentinel.
  ASSERT_TRUE(p.Finish());
  EXPECT_EQ(CountSentinels(p), 1);
  EXPECT_EQ(p.desc.owner, &p);

  CklgeoPoly empty;
  EXPECT_FALSE(empty.Finish());
  EXPECT_EQ(empty.err, KLGEO_ERR_NOVERTICES);
  CklgeoPoly sticky;
  sticky.AddPoint(0, 0);
  // An error already set makes Finish refuse before touching the vertices, so not even the
  // sentinel is added.
  sticky.err = 7;
  EXPECT_FALSE(sticky.Finish());
  EXPECT_EQ(sticky.vertices.size(), 1u);  // unchanged
}

TEST(PolyRecord, FinishRegularises) {
  // A clockwise square comes back counter-clockwise; a figure eight falls apart.
  CklgeoPoly cw = FromPoints({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
  ASSERT_EQ(cw.err, 0);
  double a = 0;
  PGPOLYEXT d = cw.desc;
  EXPECT_GT(PGPolyAreaExt(&d, nullptr), 0);
  EXPECT_TRUE(cw.GetArea(a));
  EXPECT_NEAR(a, 4, 1e-12);

  CklgeoPoly eight;
  for (auto xy : {std::make_pair(0.0, 0.0), {2.0, 2.0}, {2.0, 0.0}, {0.0, 2.0}}) eight.AddPoint(xy.first, xy.second);
  // The copy is taken before finishing because a failed Finish leaves err set, which would block a
  // second attempt on the same record.
  CklgeoPoly copy(eight);
  // The outline crosses itself at (1, 1) and splits into two triangles of area 1 each. Without a
  // result list there is nowhere to put two pieces, so this call fails while the one with a list
  // succeeds.
  EXPECT_FALSE(eight.Finish());
  EXPECT_EQ(eight.err, KLGEO_ERR_SPLIT);
  CklgeoPolyResultList pieces;
  ASSERT_TRUE(copy.Finish(&pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(Area(pieces), 2, 1e-12);

  // A regular outline finished into a list comes back as one copy of itself.
  CklgeoPoly sq = FromPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  CklgeoPolyResultList one;
  ASSERT_TRUE(sq.Finish(&one));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].desc.owner, &one[0]);
  EXPECT_EQ(one[0].vertices.size(), sq.vertices.size());

  // An outline enclosing no area does not finish.
  CklgeoPoly flat;
  flat.AddPoint(0, 0);
  flat.AddPoint(1, 1);
  flat.AddPoint(2, 2);
  EXPECT_FALSE(flat.Finish());
  EXPECT_EQ(flat.err, PGErrNoArea);

  // A closing repeat and a repeated point are accepted.
  CklgeoPoly rep = FromPoints({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_EQ(rep.err, 0);
  // Six points go in; the second (1,0) and the closing (0,0) add no edge, which leaves four.
  EXPECT_EQ(rep.desc.nEdges, 4);
}

TEST(PolyRecord, SetRectAndLineStrip) {
  CklgeoPoly r;
  ASSERT_TRUE(r.SetRect(0, 0, 2, 3));
  EXPECT_NEAR(Area(r), 6, 1e-12);
  struct Case {
    double w;
    // A positive width lays the strip to the right of the line's direction, a negative one to the
    // left: along +x, 2 covers y from -2 to 0 and -2 covers y from 0 to 2.
    double pts[8];
  } cases[] = {{2, {0, 0, 0, -2, 10, -2, 10, 0}}, {-2, {0, 2, 0, 0, 10, 0, 10, 2}}};
  CLine2D line;
  line.Set(0, 0, 10, 0);
  for (const Case& c : cases) {
    CklgeoPoly p;
    ASSERT_TRUE(p.SetLineStrip(line, c.w));
    // Already counter-clockwise, so the built vertices are kept as they are.
    ASSERT_EQ(p.desc.nEdges, 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(p.vertices[size_t(i)].x, c.pts[2 * i]) << c.w << " " << i;
      EXPECT_DOUBLE_EQ(p.vertices[size_t(i)].y, c.pts[2 * i + 1]) << c.w << " " << i;
    }
  }
}

TEST(PolyRecord, AssignCopiesAndMoves) {
  CklgeoPoly p = Rect(0, 0, 1, 1);
  p.hostErr = 5;
  // Self-assignment must change nothing, so hostErr survives here, whereas assigning to another
  // record below leaves that record's hostErr at 0.
  EXPECT_TRUE(p.Assign(p));
  EXPECT_EQ(p.hostErr, 5);
  CklgeoPoly q;
  q.Assign(p);
  EXPECT_EQ(q.desc.owner, &q);
  EXPECT_EQ(q.hostErr, 0);
  EXPECT_EQ(q.vertices.size(), p.vertices.size());
  // Polygons kept by value in a growing list still answer through their own record.
  CklgeoPolyList list;
  // Growth moves the elements to new storage, so each copy or move has to point owner at its new
  // address; a stale one would refer to freed memory.
  for (int i = 0; i < 20; ++i) list.push_back(Rect(i, 0, i + 1, 1));
  for (const CklgeoPoly& x : list) EXPECT_EQ(x.desc.owner, &x);
  EXPECT_TRUE(list[7].IsPointInside(7.5, 0.5, false));
}

TEST(PolyRecord, CopyOuterContour) {
  const CklgeoPoly holed = SquareWithHole(4, 2);
  CklgeoPoly outer;
  ASSERT_TRUE(holed.CopyOuterContour(outer));
  // 16 is the whole 4 × 4 square; with the 2 × 2 hole still present it would be 12.
  EXPECT_NEAR(Area(outer), 16, 1e-12);
  CklgeoPoly empty, target;
  EXPECT_FALSE(empty.CopyOuterContour(target));
  // The source is const, so the failure is recorded in the target.
  EXPECT_EQ(target.err, KLGEO_ERR_NOVERTICES);
}

namespace {
PGEDGEEXT Edge(UInt8 status, double x, double y) {
  PGEDGEEXT e;
  std::memset(&e, 0, sizeof e);
  e.status = status;
  e.x = x;
  e.y = y;
  // A marker unrelated to the geometry, which shows whether merging keeps the rest of the edge
  // record.
  e.hostValue1 = 42;
  return e;
}
}  // namespace

TEST(PolyRecord, HostAddEdgeMergesStraightRuns) {
  struct Case {
    const char* name;
    std::vector<PGEDGEEXT> in;
    std::vector<std::pair<double, double>> out;
  } cases[] = {
      {"run along the bottom",
       {Edge(0, 0, 0), Edge(0, 1, 0), Edge(0, 2, 0), Edge(0, 2, 2), Edge(PGEdgeContourEnd, 0, 2)},
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"closing run into the first vertex",
       {Edge(0, 0, 0), Edge(0, 2, 0), Edge(0, 2, 2), Edge(0, 0, 2), Edge(PGEdgeContourEnd, 0, 1)},
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"first vertex inside the closing run",
       {Edge(0, 1, 0), Edge(0, 2, 0), Edge(0, 2, 2), Edge(0, 0, 2), Edge(PGEdgeContourEnd, 0, 0)},
       {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CklgeoPoly p;
    // Sets up the descriptor before any edge arrives, as it is the callback's only way to reach p.
    p.UpdateDescriptor(false);
    for (const auto& e : c.in) CklgeoPoly::HostAddEdge(&p.desc, &e);
    ASSERT_EQ(p.vertices.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(p.vertices[i].x, c.out[i].first);
      EXPECT_EQ(p.vertices[i].y, c.out[i].second);
      EXPECT_EQ(p.vertices[i].hostValue1, 42u);  // every field copied
    }
    // The end flag must outlive the vertex that brought it: in the second case (0,1) lies between
    // (0,2) and (0,0) and is dropped, so (0,2) takes over the flag.
    EXPECT_EQ(p.vertices.back().status, PGEdgeContourEnd);
  }
}

TEST(PolyRecord, HostGetEdgeIsOneBased) {
  CklgeoPoly p = Rect(0, 0, 1, 1);
  PGEDGEEXT e;
  EXPECT_EQ(CklgeoPoly::HostGetEdge(&p.desc, &e, 1), 0);
  EXPECT_EQ(e.x, p.vertices[0].x);
  // Four edges occupy indices 1 to 4, the sentinel is 5, and 6 is the first index refused.
  EXPECT_EQ(CklgeoPoly::HostGetEdge(&p.desc, &e, 5), 0);  // the sentinel
  EXPECT_EQ(e.status, PGEdgeSentinel);
  EXPECT_NE(CklgeoPoly::HostGetEdge(&p.desc, &e, 6), 0);
  EXPECT_EQ(p.err, KLGEO_ERR_EDGEINDEX);
  EXPECT_EQ(e.x, 0);
}

namespace {
struct StringBuf {
  std::string text;
  const char* Append(const char* bytes, long count) {
    // Takes exactly count bytes and does not look for a terminator.
    text.append(bytes, size_t(count));
    return text.c_str();
  }
};
}  // namespace

TEST(PolyXml, WriteForms) {
  StringBuf empty;
  CklgeoPoly().WriteXml(empty, "profile");
  // The points attribute is the vertex count minus one, hence -1 for none and 1 for the two
  // vertices below.
  EXPECT_EQ(empty.text, "<profile points=\"-1\">\n</profile>\n");
  CklgeoPoly open;
  open.AddPoint(1.5, 2.0);
  // Clockwise arc, so status is written as 3, the arc and clockwise bits together; x is cut to six
  // significant digits, 0.123457.
  open.AddArcVertex(0.1234567, -1, 0, 0, 1, 0, 3, true);
  StringBuf buf;
  open.WriteXml(buf, "profile");
  EXPECT_EQ(buf.text,
            "<profile points=\"1\">\n"
            "<point status=\"0\" invlen=\"-1\" x=\"1.5\" y=\"2\" cx=\"0\" cy=\"0\" r=\"0\" fi1=\"0\" fi2=\"0\"/>\n"
            "<point status=\"3\" invlen=\"-1\" x=\"0.123457\" y=\"-1\" cx=\"0\" cy=\"0\" r=\"1\" fi1=\"0\" "
            "fi2=\"3\"/>\n"
            "</profile>\n");
}

TEST(PolyXml, RoundTripAndErrors) {
  const CklgeoPoly holed = SquareWithHole(4, 2);
  StringBuf buf;
  holed.WriteXml(buf, "profile");
  CklgeoPoly back;
  ASSERT_TRUE(back.ReadXml(XMLItem::Parse(buf.text.c_str())));
  EXPECT_EQ(back.desc.nEdges, holed.desc.nEdges);
  // Compares area rather than vertices, because numbers written with six digits need not come back
  // bit for bit.
  EXPECT_TRUE(CklgeoPoly::IsSameArea(back, holed));

  // Element names are case-sensitive, so Point is passed over and the three point children form
  // the triangle. A missing attribute fails the read, and a large points value cannot stand in for
  // absent children.
  struct Case {
    const char* name;
    const char* xml;
    bool ok;
  } cases[] = {
      {"other children skipped",
       "<p points=\"3\"><Point status=\"0\"/><point status=\"0\" invlen=\"-1\" x=\"0\" y=\"0\" cx=\"0\" cy=\"0\" "
       "r=\"0\" fi1=\"0\" fi2=\"0\"/><point status=\"0\" invlen=\"-1\" x=\"1\" y=\"0\" cx=\"0\" cy=\"0\" r=\"0\" "
       "fi1=\"0\" fi2=\"0\"/><point status=\"8\" invlen=\"-1\" x=\"0\" y=\"1\" cx=\"0\" cy=\"0\" r=\"0\" "
       "fi1=\"0\" fi2=\"0\"/></p>",
       true},
      {"missing fi2",
       "<p points=\"1\"><point status=\"0\" invlen=\"-1\" x=\"0\" y=\"0\" cx=\"0\" cy=\"0\" r=\"0\" fi1=\"0\"/></p>",
       false},
      {"missing points", "<p/>", false},
      {"negative points", "<p points=\"-2\"/>", false},
      {"huge points, no children", "<p points=\"2000000000\"/>", false},
  };
  for (const Case& c : cases) {
    CklgeoPoly p;
    EXPECT_EQ(p.ReadXml(XMLItem::Parse(c.xml)), c.ok) << c.name;
  }
}
