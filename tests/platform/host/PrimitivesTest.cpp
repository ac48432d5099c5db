// Elements drawn as shape primitives through the table: which primitives each kind
// gives, the values that matter to a caller that rebuilds 2D elements from them, and
// the call's errors and early stop.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SpTest/TestHost.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One primitive as the caller's function saw it, with copies of what it pointed to.
struct Seen {
  // The record is copied by value; the vectors and strings below hold what the call passed by
  // pointer, so a test can read them after the drawing has returned.
  HostPrimElement rec{};
  // For a polygon, entry 0 is a slot before the first corner, so corner i stands at i + 1; for a
  // polyline, entry 0 is already the first point.
  std::vector<API_Coord> coords;
  std::vector<Int32> pends;
  std::vector<HostPolyArc> arcs;
  std::string text8;
  std::u16string text16;
  Int32 Kind() const { return rec.header.typeID; }
};

// The function handed to the drawing call gets no pointer to data of the caller's own, so Collect
// and the tests share these three globals. SetUp resets them, as they outlive each test.
std::vector<Seen> g_seen;
GSErrCode g_stopWith = NoError;
// Counts primitives from 1. With 0 the drawing is not stopped, since the list holds at least one
// entry by the time Collect compares its size.
size_t g_stopAfter = 0;

// What par1 to par3 point to depends on the primitive's kind, so each case casts them its own way:
// two encodings for a text; coordinates, sub-polygon ends and arcs for a polygon.
GSErrCode Collect(const HostPrimElement* prim, const void* par1, const void* par2, const void* par3) {
  Seen s;
  s.rec = *prim;
  switch (prim->header.typeID) {
    case HostPrimKind::Text:
      s.text8 = static_cast<const char*>(par1);
      s.text16 = static_cast<const char16_t*>(par2);
      break;
    case HostPrimKind::PolyLine: {
      const auto* c = static_cast<const API_Coord*>(par1);
      // nCoords is the index of the last point here, not their number: a polyline of four points
      // says 3 and four entries are copied.
      s.coords.assign(c, c + prim->pline.nCoords + 1);
      break;
    }
    case HostPrimKind::Polygon: {
      const auto* c = static_cast<const API_Coord*>(par1);
      const auto* p = static_cast<const Int32*>(par2);
      const auto* a = static_cast<const HostPolyArc*>(par3);
      // One more entry than nCoords, for the slot at index 0: a rectangle has nCoords 5 (four
      // corners and the first one again) and six entries.
      s.coords.assign(c, c + prim->poly.nCoords + 1);
      // The ends start with a 0 before the first sub-polygon, hence one more entry than nSubPolys:
      // a plain rectangle gives {0, 5}.
      s.pends.assign(p, p + prim->poly.nSubPolys + 1);
      // par3 is left alone when the polygon counts no arcs, so nothing here depends on what it
      // holds then.
      if (prim->poly.nArcs > 0) s.arcs.assign(a, a + prim->poly.nArcs);
      break;
    }
    case HostPrimKind::Point:
      s.coords.assign(static_cast<const API_Coord*>(par1), static_cast<const API_Coord*>(par1) + 1);
      break;
    // Lines, arcs and the begin and end marks of hatches have their values in the record itself,
    // which is already copied.
    default:
      break;
  }
  // Stored before the stop is decided, so the primitive that is answered with g_stopWith is in the
  // list too: stopping after 2 leaves two entries.
  g_seen.push_back(s);
  return g_seen.size() == g_stopAfter ? g_stopWith : NoError;
}

struct PrimitivesTest : SpTest::HostFixture {
  void SetUp() override {
    // The base fixture goes first, because the library parts below are added through its Test().
    SpTest::HostFixture::SetUp();
    g_seen.clear();
    g_stopWith = NoError;
    g_stopAfter = 0;
    objectPart = Test().AddLibPart(
        SpHost::MakeLibPart(HostLibType::Object, u"Table", GS::Guid::Parse("5A3D0000-0000-4000-8000-000000000001"),
                            1.0, 1.0));
    windowPart = Test().AddLibPart(
        SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Parse("5A3D0000-0000-4000-8000-000000000002"),
                            1.2, 1.2));
  }
  std::vector<Seen> Texts() const {
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
      if (s.Kind() == HostPrimKind::Text) out.push_back(s);
    return out;
  }
  // Draws one element by its guid; the rest of the record stays zero. The list is emptied first,
  // so the checks after a call see that element's primitives and no earlier ones, and a call that
  // fails at once leaves it empty.
  GSErrCode Draw(const API_Guid& guid) {
    g_seen.clear();
    HostElementRecord rec{};
    rec.header.guid = guid;
    return HostElementDrawPrimitives(&rec, Collect);
  }
  std::vector<Int32> Kinds() const {
    std::vector<Int32> k;
    for (const Seen& s : g_seen) k.push_back(s.Kind());
    return k;
  }
  Int32 objectPart = 0, windowPart = 0;
};

// Compares each axis on its own with a tolerance of 1e-9, as the coordinates come out of
// floating-point arithmetic.
bool Near(API_Coord a, API_Coord b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

using namespace HostPrimKind;

TEST_F(PrimitivesTest, EachKindGivesItsPrimitives) {
  // Created ahead of the table because the label below needs the guid of an existing element as
  // its parent.
  const API_Guid wallGuid = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7));
  SpHost::Element circular = SpHost::MakeColumn({5, 5}, 0.4, 0.4, 3.0);
  // Turns the column's outline from a Polygon into an Arc; its cut fill still comes as a Polygon.
  circular.memo().columnSegments[0].seg.circleBased = 1;
  SpHost::Element arcPolyline = SpHost::MakePolyLine({{0, 0}, {1, 0}, {1, 1}});
  // An arc of 0.5 radians from point 1 to point 2. It changes the kind the polyline is drawn as,
  // from PolyLine to Polygon, the one that hands over arcs.
  arcPolyline.memo().poly.parcs = {{1, 2, 0.5}};
  SpHost::Element label = SpHost::MakeLabel({2, 3}, "W1");
  // The parent is what gives the label its leader line; the free label in the table has none and
  // draws its text alone.
  label.rec.label().parent = wallGuid;
  SpHost::Element hotspot;
  hotspot.rec.header().typeID = HostElemType::Hotspot;
  hotspot.rec.header().layer = 1;
  hotspot.rec.hotspot().pos = {7, 8};
  // Both angles are 0, and the type is then changed to Circle; it is still expected to come out as
  // an Arc primitive.
  SpHost::Element circle = SpHost::MakeArc({1, 1}, 0.5, 0, 0);
  circle.rec.header().typeID = HostElemType::Circle;
  SpHost::Element composite = SpHost::MakeWall({0, 5}, {4, 5}, 0.2, 2.7);
  composite.rec.wall().structureKind = 1;
  composite.rec.wall().composite = 1;  // three skins

  const struct {
    const char* name;
    SpHost::Element element;
    std::vector<Int32> kinds;
  } cases[] = {
      {"slab", SpHost::MakeSlab({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, 0, 0.2), {Polygon}},
      {"single-plane roof with its pivot line",
       SpHost::MakeRoof({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {0, 0}, {3, 0}, 3.0, 0.5, 0.2),
       {Polygon, Line}},
      {"column", SpHost::MakeColumn({5, 5}, 0.3, 0.3, 3.0), {HatchBorderBeg, Polygon, HatchBorderEnd, Polygon}},
      {"circular column", circular, {HatchBorderBeg, Polygon, HatchBorderEnd, Arc}},
      {"beam", SpHost::MakeBeam({0, 0}, {5, 0}, 0.2, 0.4, 3.0), {Polygon}},
      {"object", SpHost::MakeObject(objectPart, {1, 1}, 0.3, 1.0, 0.5), {Polygon}},
      {"lamp", SpHost::MakeObject(objectPart, {1, 1}, 0.3, 1.0, 0.5, 0, HostElemType::Lamp), {PictureBeg}},
      {"zone", SpHost::MakeZone({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, "Kitchen"), {Polygon, Text}},
      {"hatch", SpHost::MakeHatch({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, 3), {HatchLinesBeg, Polygon, HatchLinesEnd, Polygon}},
      {"polyline", SpHost::MakePolyLine({{0, 0}, {1, 0}, {1, 1}}), {PolyLine}},
      {"polyline with an arc", arcPolyline, {Polygon}},
      {"line", SpHost::MakeLine({0, 0}, {1, 1}), {Line}},
      {"circle", circle, {Arc}},
      {"text", SpHost::MakeText({0, 0}, "A", 2.5), {Text}},
      {"label with its leader", label, {Text, Line}},
      {"free label", SpHost::MakeLabel({2, 3}, "free"), {Text}},
      {"dimension of two segments: its line, a tick per point, a text per segment",
       SpHost::MakeDimension({{0, 0}, {4, 0}, {6, 0}}), {Line, Line, Line, Line, Text, Text}},
      {"hotspot", hotspot, {Point}},
      {"composite wall: a cut area per skin, then the contour",
       composite,
       {HatchBorderBeg, Polygon, HatchBorderEnd, HatchBorderBeg, Polygon, HatchBorderEnd, HatchBorderBeg, Polygon,
        HatchBorderEnd, Polygon}},
  };
  // The order of the kinds is compared as well as their number, because a caller relies on a
  // hatch's begin and end marks standing around its polygon.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid guid = Test().Create(c.element);
    ASSERT_EQ(Draw(guid), NoError);
    EXPECT_EQ(Kinds(), c.kinds);
    // Read back from the database, so the layer is compared with what the host stored for the
    // element and not with the table's input.
    const SpHost::Element* stored = Host().Db().Find(guid);
    for (const Seen& s : g_seen) {
      EXPECT_EQ(s.rec.header.elemGuid, guid);
      EXPECT_EQ(s.rec.header.layer, stored->rec.header().layer);
      EXPECT_NE(s.rec.header.pen, 0);
      // An outline always has a line type: a caller drops outlines without one.
      if (s.Kind() == Polygon && !s.rec.poly.filled) {
        EXPECT_NE(s.rec.header.ltypeInd, 0);
      }
    }
  }
}

TEST_F(PrimitivesTest, WallIsItsCutFillAnnouncedAndItsContourWithGapsAtOpenings) {
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7);
  wall.rec.wall().pen = 2;
  const API_Guid guid = Test().Create(wall);
  ASSERT_EQ(Draw(guid), NoError);
  // An ASSERT, because the checks below reach into the list by position: 0 announces the fill, 1
  // is the fill, 3 is the contour.
  ASSERT_EQ(Kinds(), (std::vector<Int32>{HatchBorderBeg, Polygon, HatchBorderEnd, Polygon}));
  // Building material 1 cuts with fill 4; its fill pen falls back to the wall's pen.
  const Seen& beg = g_seen[0];
  EXPECT_EQ(beg.rec.hatch.fillInd, 4);
  EXPECT_EQ(beg.rec.hatch.fillPen, 2);
  const Seen& fill = g_seen[1];
  EXPECT_EQ(fill.rec.poly.filled, 1);
  EXPECT_EQ(fill.rec.poly.fillInd, 4);
  EXPECT_EQ(fill.rec.poly.fillPen, 2);
  EXPECT_EQ(fill.rec.header.pen, 2);
  ASSERT_EQ(fill.rec.poly.nCoords, 5);
  ASSERT_EQ(fill.pends, (std::vector<Int32>{0, 5}));
  const API_Coord corners[] = {{0, 0}, {4, 0}, {4, 0.3}, {0, 0.3}, {0, 0}};
  // The i + 1 skips the slot at index 0. The fifth corner repeats the first and closes the
  // outline.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Near(fill.coords[size_t(i + 1)], corners[i])) << i;
  EXPECT_EQ(g_seen[3].rec.poly.filled, 0);
  EXPECT_EQ(g_seen[3].coords.size(), 6u);

  // A window at 2 of width 1 cuts a gap from 1.5 to 2.5: two pieces.
  SpHost::Element window = SpHost::MakeOpening(HostElemType::Window, guid, windowPart, 2.0, 1.0, 1.2, 0.9);
  // The window names the wall as its owner, so the wall itself is unchanged here and yet draws
  // differently the next time.
  const API_Guid windowGuid = Test().Create(window);
  ASSERT_EQ(Draw(guid), NoError);
  // Two pieces of four primitives each, so the contours are at 3 and 7. The gap's ends are 2.0
  // less and plus half of the width 1.0: the first piece's second corner is at 1.5, the other
  // piece's first corner at 2.5.
  ASSERT_EQ(g_seen.size(), 8u);
  EXPECT_TRUE(Near(g_seen[3].coords[2], {1.5, 0}));
  EXPECT_TRUE(Near(g_seen[7].coords[1], {2.5, 0}));
  // The window draws its jambs and glass in the gap.
  ASSERT_EQ(Draw(windowGuid), NoError);
  ASSERT_EQ(Kinds(), (std::vector<Int32>{Line, Line, Line}));
  EXPECT_TRUE(Near(g_seen[0].rec.line.c1, {1.5, 0}));
  // The glass runs along the middle of the wall: half of the thickness 0.3 is 0.15.
  EXPECT_TRUE(Near(g_seen[2].rec.line.c1, {1.5, 0.15}));
  EXPECT_TRUE(Near(g_seen[2].rec.line.c2, {2.5, 0.15}));
  EXPECT_EQ(g_seen[0].rec.header.elemGuid, windowGuid);

  // A door: jambs, the leaf from its hinge, and a quarter-turn swing to the gap's other end.
  SpHost::Element door = SpHost::MakeOpening(HostElemType::Door, guid, windowPart, 2.0, 1.0, 2.1, 0.0);
  // The door takes the same place in the wall as the window, so the window is deleted first.
  ASSERT_EQ(Host().Delete({windowGuid}), NoError);
  ASSERT_EQ(Draw(Test().Create(door)), NoError);
  ASSERT_EQ(Kinds(), (std::vector<Int32>{Line, Line, Line, Arc}));
  EXPECT_TRUE(Near(g_seen[2].rec.line.c1, {1.5, 0.3}));
  // The leaf is as long as the opening is wide: from the hinge on the wall's far face at y 0.3 it
  // reaches 0.3 + 1.0 = 1.3.
  EXPECT_TRUE(Near(g_seen[2].rec.line.c2, {1.5, 1.3}));
  const HostPrimArc& swing = g_seen[3].rec.arc;
  EXPECT_TRUE(Near(swing.origC, {1.5, 0.3}));
  EXPECT_DOUBLE_EQ(swing.r, 1.0);
  // Angle 0 at radius 1 is the point (2.5, 0.3), the gap's other end; a quarter turn on is (1.5,
  // 1.3), the tip of the open leaf.
  EXPECT_NEAR(swing.begAng, 0.0, 1e-12);
  EXPECT_NEAR(swing.endAng, kPi / 2.0, 1e-12);
}

TEST_F(PrimitivesTest, TextsCarryBothEncodingsAndTheirSizeOnPaper) {
  // "Küche": ü is one byte (0xFC) in the host's 8-bit code.
  SpHost::Element paper = SpHost::MakeText({1, 2}, "K\xC3\xBC" "che", 2.5, 0.5);
  paper.rec.text().font = 2;
  SpHost::Element model = SpHost::MakeText({1, 2}, "x", 500);
  model.rec.text().paperSized = 0;  // 500 mm in the model at the scale of 1:100 is 5 mm on paper
  const struct {
    const char* name;
    SpHost::Element element;
    std::string text8;
    std::u16string text16;
    double size;
  } cases[] = {{"paper size", paper, "K\xFC" "che", u"K\u00FCche", 2.5}, {"model size", model, "x", u"x", 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Draw(Test().Create(c.element)), NoError);
    ASSERT_EQ(Kinds(), std::vector<Int32>{Text});
    const HostPrimText& t = g_seen[0].rec.text;
    EXPECT_EQ(g_seen[0].text8, c.text8);
    EXPECT_EQ(g_seen[0].text16, c.text16);
    EXPECT_DOUBLE_EQ(t.size, c.size);
    EXPECT_EQ(t.font, c.element.rec.text().font);
    EXPECT_TRUE(Near(t.loc, {1, 2}));
    EXPECT_DOUBLE_EQ(t.angle, c.element.rec.text().angle);
  }
}

TEST_F(PrimitivesTest, GeometryOfPolylinesArcsDimensionsAndPoints) {
  const std::vector<API_Coord> points = {{0, 0}, {2, 0}, {2, 1}, {3, 3}};
  ASSERT_EQ(Draw(Test().Create(SpHost::MakePolyLine(points))), NoError);
  ASSERT_EQ(Kinds(), std::vector<Int32>{PolyLine});
  EXPECT_EQ(g_seen[0].rec.pline.nCoords, 3);  // points 0..3
  for (size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(Near(g_seen[0].coords[i], points[i])) << i;

  SpHost::Element arc = SpHost::MakeArc({3, 4}, 2.0, 0.25, 1.5);
  arc.rec.arc().drwIndex = 9;
  arc.rec.arc().pen = 3;
  ASSERT_EQ(Draw(Test().Create(arc)), NoError);
  ASSERT_EQ(Kinds(), std::vector<Int32>{Arc});
  const HostPrimArc& a = g_seen[0].rec.arc;
  EXPECT_TRUE(Near(a.origC, {3, 4}));
  EXPECT_DOUBLE_EQ(a.r, 2.0);
  EXPECT_DOUBLE_EQ(a.ratio, 1.0);
  EXPECT_DOUBLE_EQ(a.begAng, 0.25);
  EXPECT_DOUBLE_EQ(a.endAng, 1.5);
  // An arc from 0.25 to 1.5 is not a full turn, so it is not marked whole.
  EXPECT_EQ(a.whole, 0);
  EXPECT_EQ(a.head.drwIndex, 9);
  EXPECT_EQ(a.head.pen, 3);

  // Dimension texts: the measured lengths in the dimension units (metres, 3 decimals),
  // over the middle of their segments.
  ASSERT_EQ(Draw(Test().Create(SpHost::MakeDimension({{0, 0}, {4, 0}, {6.5, 0}}))), NoError);
  const std::vector<Seen> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text8, "4.000");
  EXPECT_EQ(texts[1].text8, "2.500");
  // The middle of the second segment: (4 + 6.5) / 2 = 5.25.
  EXPECT_NEAR(texts[1].rec.text.loc.x, 5.25, 1e-9);
  EXPECT_GT(texts[1].rec.text.loc.y, 0.0) << "above the line";

  SpHost::Element hotspot;
  hotspot.rec.header().typeID = HostElemType::Hotspot;
  hotspot.rec.hotspot().pos = {7, 8};
  ASSERT_EQ(Draw(Test().Create(hotspot)), NoError);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(Near(g_seen[0].coords[0], {7, 8}));
  // The position comes twice, through par1 and in the record's first line point, and both have to
  // agree.
  EXPECT_TRUE(Near(g_seen[0].rec.line.c1, {7, 8}));
}

TEST_F(PrimitivesTest, HatchKeepsItsArcsAndFill) {
  SpHost::Element hatch = SpHost::MakeHatch({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 3);
  // An arc of 1.0 radian from corner 2 to corner 3. The polygon's arc below begins at index 2 as
  // well, so corner numbers pass through unchanged.
  hatch.memo().poly.parcs = {{2, 3, 1.0}};
  hatch.rec.hatch().fillPen = 4;
  hatch.rec.hatch().bkgPen = 5;
  ASSERT_EQ(Draw(Test().Create(hatch)), NoError);
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].rec.hatch.fillInd, 3);
  const Seen& fill = g_seen[1];
  EXPECT_EQ(fill.rec.poly.filled, 1);
  EXPECT_EQ(fill.rec.poly.fillInd, 3);
  EXPECT_EQ(fill.rec.poly.fillPen, 4);
  EXPECT_EQ(fill.rec.poly.bkgPen, 5);
  ASSERT_EQ(fill.arcs.size(), 1u);
  EXPECT_EQ(fill.arcs[0].begIndex, 2);
  EXPECT_DOUBLE_EQ(fill.arcs[0].arcAngle, 1.0);
}

TEST_F(PrimitivesTest, NonZeroAnswerStopsTheDrawingAndIsTheResult) {
  const API_Guid guid = Test().Create(SpHost::MakeDimension({{0, 0}, {4, 0}, {4, 2}}));
  // Without a stop this dimension gives more than two primitives, so the count below shows that
  // the answer ended the drawing and not the element running out.
  g_stopAfter = 2;
  g_stopWith = APIERR_CANCEL;
  HostElementRecord rec{};
  rec.header.guid = guid;
  g_seen.clear();
  EXPECT_EQ(HostElementDrawPrimitives(&rec, Collect), APIERR_CANCEL);
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(PrimitivesTest, RefusesBadArgumentsAndDeletedElements) {
  const API_Guid guid = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  HostElementRecord rec{};
  rec.header.guid = guid;
  EXPECT_EQ(HostElementDrawPrimitives(nullptr, Collect), APIERR_BADPARS);
  EXPECT_EQ(HostElementDrawPrimitives(&rec, nullptr), APIERR_BADPARS);
  ASSERT_EQ(Host().Delete({guid}), NoError);
  // A deleted element's guid is still told apart from one the host has not seen: this one gives
  // APIERR_DELETED, the made-up one below APIERR_BADID.
  EXPECT_EQ(Draw(guid), APIERR_DELETED);
  EXPECT_TRUE(g_seen.empty());
  rec.header.guid = API_Guid{};
  rec.header.guid.time_low = 12345;
  EXPECT_EQ(HostElementDrawPrimitives(&rec, Collect), APIERR_BADID);
}

// A dimension's look: witness lines from a point off the line (less the gap) to
// just past it, custom texts in place of values (an empty one shows nothing), a text
// at its fixed place and angle, the cumulative values from the first point.
TEST_F(PrimitivesTest, DimensionWitnessLinesAndTexts) {
  auto point = [](API_Coord at) {
    HostDimPoint p{};
    p.loc = at;
    p.free = 1;
    p.witnessKind = 1;
    p.witnessGap = 1.0;
    return p;
  };
  SpHost::Element dim;
  dim.rec.header().typeID = HostElemType::Dimension;
  HostDimensionPart& d = dim.rec.dimension();
  // The dimension line runs along x at height 1 and the points are measured by their projection on
  // it: (1.2, 0) counts as 1.2. The first two points lie off the line, the last two on it.
  d.refC = {0, 1};
  d.direction = {1, 0};
  d.textSize = 2.5;
  d.markerType = 2;
  // A point carries the text of the segment that ends at it, so the first point's text settings
  // are not used. The custom text differs from the measured 1.200, which shows which of the two
  // was drawn.
  HostDimPoint second = point({1.2, 0});
  second.customText = 1;
  std::strcpy(second.text, "2.400");
  HostDimPoint third = point({2, 1});
  third.customText = 1;  // empty: shows nothing
  HostDimPoint fourth = point({3, 1});
  fourth.fixedPos = 1;
  fourth.textPos = {2.5, 3};
  fourth.textAngle = kPi / 2;
  dim.memo().drafting().dimPoints = {point({0, 0}), second, third, fourth};
  // Set by hand to the number of points in the list above.
  d.pointCount = 4;
  const API_Guid guid = Test().Create(dim);
  ASSERT_EQ(Draw(guid), NoError);
  std::vector<Seen> lines, arcs;
  for (const Seen& s : g_seen) {
    if (s.Kind() == HostPrimKind::Line) lines.push_back(s);
    if (s.Kind() == HostPrimKind::Arc) arcs.push_back(s);
  }
  EXPECT_EQ(arcs.size(), 4u) << "a dot per point";
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(Near(lines[0].rec.line.c1, {0, 1}) && Near(lines[0].rec.line.c2, {3, 1})) << "the line";
  const HostPrimLine& witness = lines[1].rec.line;
  EXPECT_NEAR(witness.c1.x, 0.0, 1e-12);
  EXPECT_GT(witness.c1.y, 0.0) << "the gap off the point";
  EXPECT_GT(witness.c2.y, 1.0) << "past the line";
  const std::vector<Seen> texts = Texts();
  // Three segments but two texts, as the third point's empty custom text leaves the segment from
  // 1.2 to 2 without one.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text8, "2.400");
  // A text without a fixed place sits over its segment's middle: (0 + 1.2) / 2 = 0.6.
  EXPECT_NEAR(texts[0].rec.text.loc.x, 0.6, 1e-9);
  // The fourth point has no custom text, so its measured length 3 - 2 shows, at the fixed place
  // and angle given to it.
  EXPECT_EQ(texts[1].text8, "1.000");
  EXPECT_TRUE(Near(texts[1].rec.text.loc, {2.5, 3}));
  EXPECT_NEAR(texts[1].rec.text.angle, kPi / 2, 1e-12);

  SpHost::Element cumulative = dim;
  cumulative.rec.dimension().cumulative = 1;
  // Custom texts and fixed places are switched off, so every segment shows its value. Measured one
  // by one they would be 1.200, 0.800 and 1.000; counted from the first point they are 1.200,
  // 2.000 and 3.000.
  for (HostDimPoint& p : cumulative.memo().drafting().dimPoints) p.customText = p.fixedPos = 0;
  ASSERT_EQ(Draw(Test().Create(cumulative)), NoError);
  std::vector<std::string> values;
  for (const Seen& s : Texts()) values.push_back(s.text8);
  EXPECT_EQ(values, (std::vector<std::string>{"1.200", "2.000", "3.000"}));
}

// An angle dimension: its arc between the arms and its angle in degrees.
TEST_F(PrimitivesTest, AngleDimensionDrawsItsArcAndAngle) {
  SpHost::Element angle;
  angle.rec.header().typeID = HostElemType::AngleDimension;
  angle.rec.angleDimension().centre = {1, 1};
  // Seen from the centre (1, 1), this arm points along x and the next one along y, so the angle is
  // a quarter turn. Both arms are 2 long, while the arc keeps its own radius of 1.
  angle.rec.angleDimension().arm1 = {3, 1};
  angle.rec.angleDimension().arm2 = {1, 3};
  angle.rec.angleDimension().radius = 1.0;
  angle.rec.angleDimension().textPoint = {2, 2};
  ASSERT_EQ(Draw(Test().Create(angle)), NoError);
  ASSERT_FALSE(g_seen.empty());
  ASSERT_EQ(g_seen[0].Kind(), HostPrimKind::Arc);
  EXPECT_TRUE(Near(g_seen[0].rec.arc.origC, {1, 1}));
  EXPECT_DOUBLE_EQ(g_seen[0].rec.arc.r, 1.0);
  EXPECT_NEAR(g_seen[0].rec.arc.endAng - g_seen[0].rec.arc.begAng, kPi / 2, 1e-12);
  const std::vector<Seen> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  // Checked in the 16-bit text, where the degree sign is the single unit 0x00B0.
  EXPECT_EQ(texts[0].text16, u"90.00\u00b0");
  EXPECT_TRUE(Near(texts[0].rec.text.loc, {2, 2}));
}

}  // namespace
