// A drawing's dimension line: its points in order along the line, and its host
// dimension: attachment to the nearest qualifying hotspot, texts off scale and
// turned, reuse of an earlier build's dimension, arm lines, refusals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Drawings/HostDimension.hpp"
#include "GSRoot/Memory.hpp"
#include "SpXml/XMLException.hpp"
#include "SpTest/TestHost.hpp"

namespace {

TEST(DimPoints, PointsKeepTheirOrderAndNearOnesAreOne) {
  struct Case {
    const char* name;
    double gap;
    std::size_t points;
  } cases[] = {{"2e-6 apart: one point", 2e-6, 1}, {"2e-5 apart: two", 2e-5, 2}};
  for (const Case& c : cases) {
    CFrameDimPoints line;
    line.SetLine({0, 1}, {2, 0});
    EXPECT_NE(line.AddPoint(nullptr, 1.0, 0.0, false), 0) << c.name;
    double pos = 0;
    const Int32 id = line.AddPoint(nullptr, 1.0 + c.gap, 5.0, false, &pos);
    EXPECT_DOUBLE_EQ(pos, 1.0 + c.gap) << c.name;
    EXPECT_EQ(line.Count(), c.points) << c.name;
    EXPECT_EQ(id != 0, c.points == 2) << c.name;
  }
}

// The list's binary search gives what a walk from the start gives.
TEST(DimPoints, InsertingBySearchGivesTheWalksList) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> along(-5, 5);
  CFrameDimPoints line;
  line.SetLine({0, 0}, {1, 0});
  std::vector<double> walked;
  for (int i = 0; i < 400; ++i) {
    // Positions on a coarse grid, so that many fall within the tolerance of others.
    const double p = std::round(along(random) * 2e4) / 2e4 + (i % 3) * 4e-6;
    line.AddPoint(nullptr, p, 1.0, false);
    bool near = false;
    auto at = walked.begin();
    for (; at != walked.end(); ++at) {
      if (std::fabs(*at - p) < CFrameDimPoints::kSamePosition) near = true;
      if (near || *at > p) break;
    }
    if (!near) walked.insert(at, p);
  }
  std::vector<double> listed;
  for (const SFrameDimPoint& p : line.Points()) listed.push_back(p.pos);
  EXPECT_EQ(listed, walked);
}

TEST(DimPoints, RemovingAndPlacingTheLine) {
  CFrameDimPoints line;
  line.SetLine({0, 0}, {1, 0});
  const Int32 a = line.AddPoint(nullptr, 3, 2, false);
  const Int32 b = line.AddPoint(nullptr, 1, 2, true);
  const Int32 c = line.AddPoint(nullptr, 2, 2, false);
  EXPECT_TRUE(line.RemovePoint(b));
  EXPECT_FALSE(line.RemovePoint(b));
  ASSERT_EQ(line.Count(), 2u);
  EXPECT_EQ(line.Points()[0].id, c);
  EXPECT_EQ(line.Points()[1].id, a);
  EXPECT_EQ(line.AddPoint(nullptr, 0, 0, false), 4) << "ids go on past removed ones";
  ASSERT_TRUE(line.PlaceLineAt(7, -1));
  EXPECT_DOUBLE_EQ(line.Start().x, 0);
  EXPECT_DOUBLE_EQ(line.Start().y, -1);
  EXPECT_DOUBLE_EQ(line.Points()[2].pos, 3);
  CFrameDimPoints empty;
  EXPECT_FALSE(empty.PlaceLineAt(1, 1));
}

TEST(DimPoints, CustomTextsAreCutOnACharacterBoundary) {
  const std::string text = std::string(62, 'a') + "\xc3\xa4" + "b";  // 62 bytes, a two-byte letter, then one more
  EXPECT_EQ(CutUtf8(text, 63), std::string(62, 'a'));
  EXPECT_EQ(CutUtf8(text, 64), std::string(62, 'a') + "\xc3\xa4");
  EXPECT_EQ(CutUtf8("short", 63), "short");
}

struct HostDimensionTest : SpTest::HostFixture {
  HostElementRecord Record() {
    HostElementRecord rec{};
    rec.header.typeID = HostElemType::Dimension;
    EXPECT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
    return rec;
  }
  // A horizontal line at y = 1 with points at x = 0 and x = 1.2 (free).
  CFrameDimPoints Line(double y = 1, double shift = 0) {
    CFrameDimPoints line;
    line.SetLine({0, y}, {1, 0});
    line.AddPoint(nullptr, 0 + shift, 0, false);
    line.AddPoint(nullptr, 1.2 + shift, 0, false);
    return line;
  }
  std::vector<HostDimPoint> Points(const API_Guid& dim) {
    const SpHost::Element* e = Host().Db().Find(dim);
    return e != nullptr ? e->memo().drafting().dimPoints : std::vector<HostDimPoint>();
  }
  static XMLItem Node(const char* xml) {
    XMLItem node = XMLItem::Parse(xml);
    EXPECT_FALSE(node.IsEmpty()) << xml;
    return node;
  }
};

TEST_F(HostDimensionTest, OffScaleTheModelsLengthsAreWritten) {
  HostElementRecord rec = Record();
  SFrameHostDimArgs args;
  args.zoom = 0.5;
  const SFrameHostDimResult made = CreateHostDimension(rec, Line(), args);
  ASSERT_TRUE(made.created);
  const std::vector<HostDimPoint> points = Points(made.guid);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].customText, 1);
  EXPECT_EQ(std::string(points[1].text), DimValueText(2.4));
  EXPECT_NE(std::string(points[1].text).find("2.4"), std::string::npos) << points[1].text;
  const HostElementRecord& stored = Host().Db().Find(made.guid)->rec;
  EXPECT_EQ(stored.dimension.dirCode, HostDimDir::Horizontal);
  EXPECT_EQ(stored.dimension.pointCount, 2);
  EXPECT_DOUBLE_EQ(stored.dimension.refC.y, 1);
}

// The earlier build's dimension stays when its points lie within 0.0001 along the
// line, even with the line 0.0009 off; it moves only when asked and more than 0.001 off.
TEST_F(HostDimensionTest, AnEarlierDimensionIsReusedAndMovesOnlyWhenAsked) {
  HostElementRecord rec = Record();
  const SFrameHostDimResult first = CreateHostDimension(rec, Line(1.0), SFrameHostDimArgs{});
  ASSERT_TRUE(first.created);
  struct Case {
    const char* name;
    double y, shift;
    bool moveLine, reused;
    double refY;
  } cases[] = {
      {"line 0.0009 off, points 0.00005 along", 1.0009, 0.00005, true, true, 1.0},
      {"line 0.002 off, not asked to move", 1.002, 0, false, true, 1.0},
      {"line 0.002 off, asked to move", 1.002, 0, true, true, 1.002},
      {"points 0.0002 along: a new one", 1.002, 0.0002, false, false, 1.002},
  };
  for (const Case& c : cases) {
    SFrameHostDimArgs args;
    args.previous = first.guid;
    args.moveLine = c.moveLine;
    HostElementRecord next = Record();
    const size_t before = Host().Db().ElementGuids(HostElemType::Dimension).size();
    const SFrameHostDimResult r = CreateHostDimension(next, Line(c.y, c.shift), args);
    EXPECT_EQ(r.reused, c.reused) << c.name;
    EXPECT_EQ(r.created, !c.reused) << c.name;
    EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Dimension).size(), before + (c.reused ? 0 : 1)) << c.name;
    EXPECT_DOUBLE_EQ(Host().Db().Find(first.guid)->rec.dimension().refC.y, c.refY) << c.name;
  }
}

TEST_F(HostDimensionTest, TurnedTextNumbersThatAreNotFiniteAreRefusedByName) {
  for (const char* def : {"<dimline textrot=\"nan\"/>", "<dimline textrot=\"90\" textrotoffx=\"inf\"/>",
                          "<dimline textrot=\"90\" textrotoffy=\"-inf\"/>"}) {
    HostElementRecord rec = Record();
    SFrameHostDimArgs args;
    args.definition = Node(def);
    Int32 unattached = 0;
    try {
      FrameHostDimPoints(rec, Line(), args, unattached);
      ADD_FAILURE() << def;
    } catch (const XMLException& e) {
      EXPECT_NE(std::string(e.what()).find("Bad number in attribute textrot"), std::string::npos) << e.what();
    }
  }
}

// "textrot" 90: the texts stand beside the line, on its left for a horizontal line
// and on its right for a vertical one (the default offset's sign turns).
TEST_F(HostDimensionTest, TurnedTextsStandOnTheSideTheLinesSlopeGives) {
  const XMLItem def = Node("<dimline textrot=\"90\"/>");
  for (const bool vertical : {false, true}) {
    CFrameDimPoints line;
    line.SetLine({1, 1}, vertical ? API_Coord{0, 1} : API_Coord{1, 0});
    line.AddPoint(nullptr, 1, 1, false);
    line.AddPoint(nullptr, vertical ? 1 : 3, vertical ? 3 : 1, false);
    HostElementRecord rec = Record();
    SFrameHostDimArgs args;
    args.definition = def;
    const SFrameHostDimResult r = CreateHostDimension(rec, line, args);
    ASSERT_TRUE(r.created);
    const std::vector<HostDimPoint> points = Points(r.guid);
    ASSERT_EQ(points.size(), 2u);
    const API_Coord left{-line.Direction().y, line.Direction().x};
    const double side = (points[1].textPos.x - 1) * left.x + (points[1].textPos.y - 1) * left.y;
    EXPECT_EQ(points[1].fixedPos, 1);
    EXPECT_NEAR(points[1].textAngle, 3.14159265358979323846 / 2, 1e-12);
    if (vertical)
      EXPECT_LT(side, 0) << "right of a vertical line";
    else
      EXPECT_GT(side, 0) << "left of a horizontal line";
  }
}

// A point attaches to the hotspot nearest the line among those whose foot lies at
// its position; hotspots outside its outline lose to those inside; a point of an
// element with no qualifying hotspot stays free and is counted.
TEST_F(HostDimensionTest, PointsAttachToTheNearestQualifyingHotspot) {
  const API_Guid poly = Test().Create(SpHost::MakePolyLine({{1, 0.3}, {1, -0.5}, {1.00005, 0}, {5, 5}}));
  HostElementHeader head{};
  head.typeID = HostElemType::PolyLine;
  head.guid = poly;
  struct Case {
    const char* name;
    std::vector<API_Coord> outline;
    double x;
    Int32 hotspot;
    Int32 unattached;
  } cases[] = {
      {"nearest the line", {}, 1, 1, 0},
      {"the one inside the outline", {{0, -1}, {2, -1}, {2, 0.1}, {0, 0.1}}, 1, 3, 0},
      {"none at its position", {}, 2, 0, 1},
  };
  for (const Case& c : cases) {
    CFrameDimPoints line;
    line.SetLine({0, 1}, {1, 0});
    line.AddPoint(nullptr, 0, 1, false);
    line.AddPoint(&head, c.x, 0, false, nullptr, &c.outline);
    HostElementRecord rec = Record();
    const SFrameHostDimResult r = CreateHostDimension(rec, line, SFrameHostDimArgs{});
    ASSERT_TRUE(r.created) << c.name;
    EXPECT_EQ(r.unattached, c.unattached) << c.name;
    const std::vector<HostDimPoint> points = Points(r.guid);
    ASSERT_EQ(points.size(), 2u) << c.name;
    EXPECT_EQ(points[1].hotspotIndex, c.hotspot) << c.name;
    EXPECT_EQ(points[1].free, c.hotspot == 0 ? 1 : 0) << c.name;
  }
}

TEST_F(HostDimensionTest, ArmLinesAndRefusals) {
  HostElementRecord angle{};
  angle.header.typeID = HostElemType::AngleDimension;
  angle.header.layer = 1;
  angle.angleDimension.centre = {0, 0};
  angle.angleDimension.arm1 = {1, 0};
  angle.angleDimension.arm2 = {0, 1};
  SFrameHostDimArgs args;
  args.armLines = true;
  args.defaults = Node("<dimlinesettings><line><pen>3</pen></line></dimlinesettings>");
  const SFrameHostDimResult arms = CreateHostDimension(angle, CFrameDimPoints(), args);
  ASSERT_EQ(arms.arms.size(), 2u);
  EXPECT_FALSE(arms.created);
  const SpHost::Element* second = Host().Db().Find(arms.arms[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_DOUBLE_EQ(second->rec.line().endC.y, 1);

  // A dimension the host refuses (a layer it does not have) is no exception.
  HostElementRecord rec = Record();
  rec.header.layer = 999;
  const SFrameHostDimResult refused = CreateHostDimension(rec, Line(), SFrameHostDimArgs{});
  EXPECT_FALSE(refused.created);
  EXPECT_NE(refused.error, NoError);
}

// An angle dimension of a detail drawing: arms at the radius along the direction and
// turned by the angle (either way), the value halfway; a direction too short to have
// one puts every point at the centre; the node's settings come after the projbase's.
TEST_F(HostDimensionTest, AnAngleDimensionsArmsAndValueStandAtItsRadius) {
  const double quarter = 1.5707963267948966;
  struct Case {
    const char* name;
    API_Coord dir;
    double t;
    API_Coord arm1, arm2, text;
  };
  const double h = 0.5 * std::sqrt(0.5);
  const Case cases[] = {
      {"a quarter left", {2, 0}, quarter, {1.5, 1}, {1, 1.5}, {1 + h, 1 + h}},
      {"a quarter right", {2, 0}, -quarter, {1.5, 1}, {1, 0.5}, {1 + h, 1 - h}},
      {"no direction", {0.000001, 0}, quarter, {1, 1}, {1, 1}, {1, 1}},
  };
  const XMLItem projBase =
      Node(R"(<projbase><elemparam name="pen">4</elemparam><elemparam name="radius">9</elemparam></projbase>)");
  const XMLItem own = Node(R"(<dim_mcdetangle><elemparam name="radius">0.7</elemparam></dim_mcdetangle>)");
  for (const Case& c : cases) {
    const HostElementRecord rec = AngleDimensionRecord(2, 3, {1, 1}, c.dir, c.t, 0.5, own, projBase);
    const HostAngleDimensionPart& a = rec.angleDimension;
    EXPECT_EQ(rec.header.typeID, HostElemType::AngleDimension) << c.name;
    EXPECT_EQ(rec.header.floorInd, 2) << c.name;
    EXPECT_EQ(rec.header.layer, 3) << c.name;
    EXPECT_EQ(a.textPen, 4) << c.name << ": projbase";
    EXPECT_DOUBLE_EQ(a.radius, 0.7) << c.name << ": the node after projbase";
    for (const auto& [got, want] : {std::pair{a.centre, API_Coord{1, 1}}, std::pair{a.arm1, c.arm1},
                                    std::pair{a.arm2, c.arm2}, std::pair{a.textPoint, c.text}}) {
      EXPECT_NEAR(got.x, want.x, 1e-12) << c.name;
      EXPECT_NEAR(got.y, want.y, 1e-12) << c.name;
    }
  }
}

}  // namespace
