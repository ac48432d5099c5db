// Saw-cut objects and the saw-cut collector: objects created, read and normalised
// (also as the follow-up of a user's edit), duplicates, the edge numbering of a saw
// group, each cut's edge and the layer's order and direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BoardFixture.hpp"
#include "Boards/SawCut.hpp"
#include "Boards/SawCutCollector.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/Lifecycle.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using boardtest::Poly;

struct SawCuts : boardtest::BoardFixture {
  Int32 part = 0;

  void SetUp() override {
    BoardFixture::SetUp();
    Test().LoadLibrary(SP_SAWCUT_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kSawCutPartGuid));
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
  }
  void TearDown() override {
    LogsNotify().RemoveListener(&Settings());
    BoardFixture::TearDown();
  }
  // A saw-cut object as a user places one: at pos, turned by angle, its line
  // (x1, y1)-(x2, y2) in its own coordinates.
  API_Guid Place(API_Coord pos, double angle, double x1, double y1, double x2, double y2, bool mirrored = false,
                 Int16 story = 0, Int32 layer = 1) {
    SpHost::Element e = SpHost::MakeObject(part, pos, angle, std::max(0.001, x2 - x1), std::max(0.001, y2 - y1), story);
    e.rec.object().reflected = mirrored ? 1 : 0;
    e.rec.header().layer = layer;
    using SpHost::NumberParam;
    const Int32 len = HostParType::Length;
    e.memo().params = std::vector<SpHost::Param>{NumberParam("iX1", len, x1),
                                                 NumberParam("iY1", len, y1),
                                                 NumberParam("iX2", len, x2),
                                                 NumberParam("iY2", len, y2),
                                                 NumberParam("iAngle", HostParType::Angle, 0.25),
                                                 NumberParam("iDepth", len, 0.012),
                                                 NumberParam("iOverCutBeg", len, 0.1),
                                                 NumberParam("iOverCutEnd", len, -0.1),
                                                 NumberParam("iToolType", HostParType::RealNum, 0),
                                                 NumberParam("A", len, std::max(0.001, x2 - x1)),
                                                 NumberParam("B", len, std::max(0.001, y2 - y1))};
    return Test().Create(e);
  }
  GSErrCode Edit(const API_Guid& guid, std::vector<SpHost::Param> params) {
    SpHost::EditStep edit;
    edit.kind = SpHost::EditStep::Edit;
    edit.guids = {guid};
    edit.params = std::move(params);
    return Host().UserEdit("Edit", {edit});
  }
  static double Param(const API_Guid& guid, const char* name) {
    kl::CParamHandler params(true);
    HostElementRecord rec = Record(guid);
    double v = std::numeric_limits<double>::quiet_NaN();
    if (params.OpenElem(rec, false, false)) params.GetNum(name, v);
    return v;
  }
  static CFrameSawLine Line(double x1, double y1, double x2, double y2, int story = 0) {
    CFrameSawLine l;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.story = story;
    return l;
  }
};

// Each cut is one object: its ends as parameters from the position, over-cuts as
// ±0.1, and the router's tool only for a short cut the blade may not run past at
// both ends.
TEST_F(SawCuts, ACreatedCutGoesToTheRouterOnlyWhenShortAndNotOverCutAtBothEnds) {
  const struct {
    const char* name;
    double length;
    int flags;
    double tool, beg, end;
  } cases[] = {
      {"short, no over-cut", 0.2, 0, 2, -0.1, -0.1},
      {"short, over-cut at the begin", 0.2, 1, 2, 0.1, -0.1},
      {"short, over-cut at both ends", 0.2, 3, 0, 0.1, 0.1},
      {"just under the limit", 0.29998, 2, 2, -0.1, 0.1},
      {"at the limit", 0.3, 0, 0, -0.1, -0.1},
      {"long", 1.5, 0, 0, -0.1, -0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostElementRecord source{}, made{};
    source.header.floorInd = 0;
    source.header.layer = 1;
    ASSERT_EQ(Command([&] {
                CreateSawLine(GetOpEnvX().Context(), "W1", source, 1, 2, 1, 2 + c.length, c.flags, 0.3, XMLItem(),
                              made);
              }),
              NoError)
        << LogText();
    const HostElementRecord stored = Record(made.header.guid);
    EXPECT_TRUE(IsSawCutObject(Settings().Kinds(), stored));
    EXPECT_DOUBLE_EQ(stored.object.pos.x, 1);
    EXPECT_DOUBLE_EQ(stored.object.pos.y, 2);
    EXPECT_NEAR(Param(made.header.guid, "iY2"), c.length, 1e-12);
    EXPECT_EQ(Param(made.header.guid, "iToolType"), c.tool);
    EXPECT_EQ(Param(made.header.guid, "iOverCutBeg"), c.beg);
    EXPECT_EQ(Param(made.header.guid, "iOverCutEnd"), c.end);
    EXPECT_NEAR(stored.object.xRatio, 0.001, 1e-12) << "A at least 0.001";
    EXPECT_NEAR(stored.object.yRatio, c.length, 1e-12);
  }
}

TEST_F(SawCuts, ARefusedCreationThrowsCreatingSawLineFailed) {
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_GENERAL);
  HostElementRecord source{}, made{};
  std::string error;
  Command([&] {
    try {
      CreateSawLine(GetOpEnvX().Context(), "W1", source, 0, 0, 1, 0, 0, 0.3, XMLItem(), made);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  Host().ClearFaults();
  EXPECT_NE(error.find("Creating saw line failed"), std::string::npos) << error;
}

// A cut read from its object: the line from the position, turned by the angle, a
// mirrored object running towards negative x with its blade on the other side and
// its angle negated; a user's iX1 is taken as a moved start.
TEST_F(SawCuts, ACutIsReadFromItsObjectMirroredTurnedOrWithAMovedStart) {
  const double pi = 3.14159265358979323846;
  const struct {
    const char* name;
    API_Coord pos;
    double angle, x1, x2, y2;
    bool mirrored;
    CFrameSawLine want;
    double blade, bladeAngle;
  } cases[] = {
      {"plain", {2, 1}, 0, 0, 1, 0, false, Line(2, 1, 3, 1), 1, 0.25},
      {"mirrored", {2, 1}, 0, 0, 1, 0, true, Line(2, 1, 1, 1), -1, -0.25},
      {"turned a quarter", {2, 1}, pi / 2, 0, 1, 0.5, false, Line(2, 1, 1.5, 2), 1, 0.25},
      {"moved start", {0, 0}, 0, 0.5, 2, 0, false, Line(0.5, 0, 2, 0), 1, 0.25},
  };
  Settings().ChangeHandler().SetStep(CFrameChangeStep::SawCuts, nullptr);  // the objects as placed
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid g = Place(c.pos, c.angle, c.x1, 0, c.x2, c.y2, c.mirrored);
    CFrameSawLine read;
    ASSERT_EQ(Command([&] { read.ReadFromObject(g); }), NoError) << LogText();
    EXPECT_NEAR(read.x1, c.want.x1, 1e-9);
    EXPECT_NEAR(read.y1, c.want.y1, 1e-9);
    EXPECT_NEAR(read.x2, c.want.x2, 1e-9);
    EXPECT_NEAR(read.y2, c.want.y2, 1e-9);
    EXPECT_EQ(read.bladeSide, c.blade);
    EXPECT_NEAR(read.angle, c.bladeAngle, 1e-12);
    EXPECT_EQ(read.overCut, 1);
    EXPECT_EQ(Param(g, "iX1"), c.x1) << "reading writes nothing back";
  }
  InstallBoards(Settings().Services());
}

// The user types a start into a turned object: the start moves into the position,
// so the line stays where it was in the plan, and A follows the line.
TEST_F(SawCuts, AUsersStartEditIsMovedIntoThePosition) {
  const double pi = 3.14159265358979323846;
  const API_Guid g = Place({1, 1}, pi / 2, 0, 0, 2, 0);
  ASSERT_EQ(Edit(g, {SpHost::NumberParam("iX1", HostParType::Length, 0.5),
                     SpHost::NumberParam("iY1", HostParType::Length, 0.25)}),
            NoError)
      << LogText();
  const HostElementRecord now = Record(g);
  EXPECT_NEAR(now.object.pos.x, 0.75, 1e-9);
  EXPECT_NEAR(now.object.pos.y, 1.5, 1e-9);
  EXPECT_EQ(Param(g, "iX1"), 0);
  EXPECT_EQ(Param(g, "iY1"), 0);
  EXPECT_NEAR(Param(g, "iX2"), 1.5, 1e-12);
  EXPECT_NEAR(Param(g, "iY2"), -0.25, 1e-12);
  EXPECT_NEAR(now.object.xRatio, 1.5, 1e-12);
  EXPECT_NEAR(Param(g, "A"), 1.5, 1e-12);
  EXPECT_NEAR(Param(g, "B"), 0.001, 1e-12);
}

TEST_F(SawCuts, AnObjectWithEndsThatAreNoNumbersIsLeftAsItIsAndLogged) {
  const API_Guid g = Place({1, 1}, 0, 0, 0, 2, 0);
  ASSERT_EQ(Edit(g, {SpHost::NumberParam("iX1", HostParType::Length, std::numeric_limits<double>::quiet_NaN())}),
            NoError);
  EXPECT_TRUE(std::isnan(Param(g, "iX1")));
  EXPECT_NEAR(Record(g).object.pos.x, 1, 1e-12);
  EXPECT_NE(LogText().find("the line's ends are not numbers"), std::string::npos) << LogText();
}

TEST_F(SawCuts, AnEditsFollowUpIsAllOrNothing) {
  const API_Guid g = Place({1, 1}, 0.3, 0, 0, 2, 0, true);
  Settings().ChangeHandler().SetStep(CFrameChangeStep::SawCuts, nullptr);  // the follow-up is the sweep's
  ASSERT_EQ(Edit(g, {SpHost::NumberParam("iX1", HostParType::Length, 0.5)}), NoError);
  AllowFaults();
  const SpTest::SweepReport r = Sweep([&] {
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, g, rec);
    UpdateSawCutObject(Settings().Services(), rec);
  });
  EXPECT_GT(r.failures, 0u);
  InstallBoards(Settings().Services());
}

// Cuts on one saw path sharing 0.01 or more are one cut: the shorter goes, of two
// equally long ones the later; less overlap, another story or another line keeps both.
TEST_F(SawCuts, DuplicatesLeaveTheListReportedAndSelected) {
  const struct {
    const char* name;
    CFrameSawLine a, b;
    std::vector<int> kept;  // 0 a, 1 b
  } cases[] = {
      {"1.2 inside 2.0", Line(0, 0, 2, 0), Line(0.4, 0, 1.6, 0), {0}},
      {"1.2 first, then 2.0", Line(0.4, 0, 1.6, 0), Line(2, 0, 0, 0), {1}},
      {"equally long", Line(0, 0, 1, 0), Line(1, 0, 0, 0), {0}},
      {"overlap 0.005", Line(0, 0, 1, 0), Line(0.995, 0, 2, 0), {0, 1}},
      {"overlap 0.01", Line(0, 0, 1, 0), Line(0.99, 0, 2, 0), {1}},
      {"another story", Line(0, 0, 2, 0), Line(0.4, 0, 1.6, 0, 1), {0, 1}},
      {"0.002 apart", Line(0, 0, 2, 0), Line(0.4, 0.002, 1.6, 0.002), {0, 1}},
      {"sloped, collinear", Line(0, 0, 2, 2), Line(0.5, 0.5, 1, 1), {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameOpEnv env(false);
    CFrameSawCutCollector collector;
    collector.AddSawCut(c.a);
    collector.AddSawCut(c.b);
    collector.RemoveDuplicates(env.Context());
    ASSERT_EQ(collector.SawCuts().size(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      const CFrameSawLine& want = c.kept[i] == 0 ? c.a : c.b;
      EXPECT_EQ(collector.SawCuts()[i]->x1, want.x1);
      EXPECT_EQ(collector.SawCuts()[i]->y1, want.y1);
    }
  }
  // Objects: the duplicate is reported with its ID and selected.
  const API_Guid a = Place({0, 0}, 0, 0, 0, 2, 0), b = Place({0.4, 0}, 0, 0, 0, 1.2, 0);
  ASSERT_EQ(Command([&] {
              CFrameSawCutCollector collector;
              collector.Collect(GetOpEnvX().Context(), 0);
              EXPECT_EQ(collector.SawCuts().size(), 1u);
            }),
            NoError);
  EXPECT_NE(LogText().find("x1=0.400 y1=0.000 x2=1.600 y2=0.000 is duplicate and not collected"), std::string::npos)
      << LogText();
  const auto& selection = Host().Db().selection;
  EXPECT_NE(std::find(selection.begin(), selection.end(), b), selection.end());
  (void)a;
}

TEST_F(SawCuts, HiddenObjectsAreSkippedWithOneNote) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  std::snprintf(layer.header.name, sizeof layer.header.name, "Hidden cuts");
  ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
  Int16 story = 0;
  ASSERT_EQ(Command([&] { story = MakeDrawingStory(100); }), NoError);
  Place({0, 0}, 0, 0, 0, 1, 0, false, story, layer.header.index);
  Place({0, 1}, 0, 0, 0, 1, 0, false, 0, layer.header.index);
  Place({0, 2}, 0, 0, 0, 1, 0);
  layer.header.flags = HostLayerFlag::Hidden;  // hidden after the cuts were placed on it
  ASSERT_EQ(HostAttributeModify(&layer, nullptr), NoError);
  ASSERT_EQ(Command([&] {
              CFrameSawCutCollector collector;
              collector.Collect(GetOpEnvX().Context(), 0);
              EXPECT_EQ(collector.SawCuts().size(), 1u);
            }),
            NoError);
  const std::string log = LogText();
  const std::string note =
      "NOTE: Skipping SparvikSawCuts from hidden layer, floor number for the first skipped=" + std::to_string(story);
  EXPECT_NE(log.find(note), std::string::npos) << log;
  EXPECT_EQ(log.find("Skipping SparvikSawCuts", log.find(note) + note.size()), std::string::npos) << "one note";
}

// A group of two outlines, the first with a hole: the first outline's edges 1, 2,
// 3, 4, its hole's 1000005 ..., the second's 1001 ...
TEST_F(SawCuts, GroupEdgesAreNumberedByOutlineAndContour) {
  CFrameSawCutCollector collector;
  CFrameSawGroup& group = collector.AddGroup(API_Guid{}, 0);
  CklgeoPoly first;
  for (const auto& p : std::vector<boardtest::Pt>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}) first.AddPoint(p.x, p.y);
  first.CloseContour();
  for (const auto& p : std::vector<boardtest::Pt>{{0.5, 0.5}, {0.5, 1}, {1, 1}, {1, 0.5}}) first.AddPoint(p.x, p.y);
  first.CloseContour();
  ASSERT_TRUE(first.Finish());
  group.outlines.push_back(first);
  group.outlines.push_back(Poly({{5, 0}, {6, 0}, {6, 1}}));
  std::vector<CFrameSawEdge> edges;
  group.GetEdges(edges);
  std::vector<int> numbers, holes;
  for (const CFrameSawEdge& e : edges) numbers.push_back(e.number), holes.push_back(e.isHole);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 1000005, 1000006, 1000007, 1000008, 1001, 1002, 1003}));
  EXPECT_EQ(holes, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
}

// One drawing of a 2 × 1 board seen from the front (the drawing's x the layer's x),
// and the layer's face plane looking the same way or the other way.
struct SawGroupLines : SawCuts {
  std::unique_ptr<CFrameSawCutCollector> collector = std::make_unique<CFrameSawCutCollector>();
  API_Guid layer{};
  CPlanePoly face;

  void SetUpGroup(bool faceOpposite) {
    layer = GS::Guid::Generate();
    CFrameSawGroup& group = collector->AddGroup(layer, 0);
    PlaneEq front;
    front.b = -1;
    group.plane.SetRect(front, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1);
    group.offsetX = 10;
    group.offsetY = 20;
    group.outlines.push_back(Poly({{10, 20}, {12, 20}, {12, 21}, {10, 21}}));
    PlaneEq eq;
    eq.b = faceOpposite ? 1 : -1;
    face.SetRect(eq, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1);
  }
  std::vector<CFrameSawLine> Lines(bool reverse) {
    std::vector<CFrameSawLine> out;
    EXPECT_EQ(Command([&] { collector->GetSawLines(GetOpEnvX().Context(), layer, face, out, reverse, 0); }), NoError)
        << LogText();
    return out;
  }
};

// Each cut takes the edge it runs along (within 0.01) and comes in the layer's
// coordinates, sorted by edge; a cut on no edge keeps 0 and sorts first.
TEST_F(SawGroupLines, CutsTakeTheirEdgeInTheLayersCoordinates) {
  SetUpGroup(false);
  collector->AddSawCut(Line(12, 20.2, 12, 20.8));     // along the right edge (2)
  collector->AddSawCut(Line(10.1, 20.005, 11.9, 20.005));  // 0.005 off the bottom edge (1)
  collector->AddSawCut(Line(10.5, 20.5, 11.5, 20.5));  // through the middle: no edge
  collector->AddSawCut(Line(10, 20.8, 10, 20.2));     // the left edge (4), against its direction
  const std::vector<CFrameSawLine> lines = Lines(false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].lineIndex, 0);
  EXPECT_EQ(lines[1].lineIndex, 1);
  EXPECT_EQ(lines[2].lineIndex, 2);
  EXPECT_EQ(lines[3].lineIndex, 4);
  EXPECT_NEAR(lines[1].x1, 0.1, 1e-9);
  EXPECT_NEAR(lines[1].y1, 0.005, 1e-9);
  EXPECT_NEAR(lines[2].x1, 2, 1e-9);
  EXPECT_NEAR(lines[2].y2, 0.8, 1e-9);
  // 0.011 off the top edge is beyond the reach.
  CFrameSawCutCollector far;
  far.AddGroup(layer, 0) = collector->Group(0);
  far.Group(0).sawCuts.clear();
  far.AddSawCut(Line(10.1, 20.989, 11.9, 20.989));
  std::vector<CFrameSawLine> out;
  ASSERT_EQ(Command([&] { far.GetSawLines(GetOpEnvX().Context(), layer, face, out, false, 0); }), NoError);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].lineIndex, 0);
}

// A face looking the other way than the drawing gives the lines reversed (ends and
// over-cuts swapped, each run of consecutive edges in reverse order, the numbers
// still ascending) unless the script asks for reverse; then as stored.
TEST_F(SawGroupLines, AFaceLookingTheOtherWayReversesUnlessAsked) {
  for (const bool opposite : {false, true})
    for (const bool asked : {false, true}) {
      SCOPED_TRACE(testing::Message() << "opposite " << opposite << " asked " << asked);
      collector = std::make_unique<CFrameSawCutCollector>();
      SetUpGroup(opposite);
      CFrameSawLine bottom = Line(10, 20, 12, 20), right = Line(12, 20, 12, 21);
      bottom.overCut = 1;
      right.overCut = 2;
      collector->AddSawCut(right);
      collector->AddSawCut(bottom);
      const std::vector<CFrameSawLine> lines = Lines(asked);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0].lineIndex, 1);
      EXPECT_EQ(lines[1].lineIndex, 2);
      const bool reversed = opposite != asked;
      const CFrameSawLine& first = lines[0];
      if (!reversed) {
        EXPECT_NEAR(first.x1, 0, 1e-9);
        EXPECT_NEAR(first.x2, 2, 1e-9);
        EXPECT_EQ(first.overCut, 1);
      } else {
        // The right edge, reversed, now first: from the top down.
        EXPECT_NEAR(first.x1, 2, 1e-9);
        EXPECT_NEAR(first.y1, 1, 1e-9);
        EXPECT_NEAR(first.y2, 0, 1e-9);
        EXPECT_EQ(first.overCut, 1);
        EXPECT_NEAR(lines[1].x1, 2, 1e-9);
        EXPECT_NEAR(lines[1].x2, 0, 1e-9);
        EXPECT_EQ(lines[1].overCut, 2);
      }
    }
}

// A cut off every outline, or on two, is left out and reported.
TEST_F(SawGroupLines, ACutOnNoGroupOrOnTwoIsLeftOutAndReported) {
  SetUpGroup(false);
  collector->AddGroup(layer, 1).outlines.push_back(Poly({{12, 20}, {14, 20}, {14, 21}, {12, 21}}));
  collector->Group(1).story = 0;
  collector->AddSawCut(Line(11.5, 20.5, 12.5, 20.5));  // across both
  collector->AddSawCut(Line(30, 0, 31, 0));            // on none
  collector->AddSawCut(Line(10.2, 20.5, 11, 20.5));    // inside the first
  EXPECT_EQ(Lines(false).size(), 1u);
  const std::string log = LogText();
  EXPECT_NE(log.find("should be related to single proj but is related to 2."), std::string::npos) << log;
  EXPECT_NE(log.find("should be related to single proj but is related to 0."), std::string::npos) << log;
}

// The collector finds duplicates and groups through a grid over the boxes: on random
// sets (sheets in rows, cuts along their edges, copies overlapping by chance, cuts
// across two sheets, on another story, far off or not numbers) it hands out exactly
// what comparing every pair gives, and reports the same.
TEST_F(SawCuts, TheGridGivesWhatEveryPairGives) {
  const API_Guid layer = GS::Guid::Generate();
  CPlanePoly face;
  PlaneEq eq;
  eq.b = -1;
  face.SetRect(eq, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<CFrameSawLine> results[2];
    std::string logs[2];
    std::size_t kept[2] = {};
    for (int mode = 0; mode < 2; ++mode) {
      std::mt19937 random(seed);
      auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
      auto pick = [&](int n) { return int(random() % unsigned(n)); };
      CFrameSawCutCollector collector;
      collector.allPairs = mode == 1;
      const int sheets = 1 + pick(30);
      std::vector<CklgeoPoly> outlines;
      for (int s = 0; s < sheets; ++s) {
        // Sheets side by side in rows, some touching, some apart.
        const double x = 1.2 * (s % 6) + (pick(3) == 0 ? 0.3 : 0), y = 2.7 * (s / 6);
        const double w = pick(2) == 0 ? 1.2 : 0.6, h = pick(3) == 0 ? 1.3 : 2.7;
        CFrameSawGroup& group = collector.AddGroup(layer, s);
        group.plane.SetRect(eq, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1);
        group.story = pick(5) == 0 ? 1 : 0;
        group.outlines.push_back(Poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}));
        outlines.push_back(group.outlines.back());
      }
      const int cuts = pick(120);
      for (int c = 0; c < cuts; ++c) {
        const auto& b = outlines[std::size_t(pick(sheets))].desc;
        CFrameSawLine l;
        switch (pick(8)) {
          case 0:  // a piece of the bottom edge, maybe off by a little
            l = Line(uniform(b.xMin, b.xMax), b.yMin + (pick(2) ? 0 : 0.002), uniform(b.xMin, b.xMax), b.yMin);
            break;
          case 1:  // the left edge, whole or a piece
            l = Line(b.xMin, b.yMin, b.xMin, pick(2) ? b.yMax : uniform(b.yMin, b.yMax));
            break;
          case 2:  // the top edge, reversed
            l = Line(b.xMax, b.yMax, b.xMin, b.yMax);
            break;
          case 3:  // across two sheets or none
            l = Line(uniform(-1, 8), uniform(-1, 12), uniform(-1, 8), uniform(-1, 12));
            break;
          case 4:  // far off, huge
            l = Line(-1e7, b.yMin, 1e7, b.yMin);
            break;
          case 5:  // not a number
            l = Line(std::numeric_limits<double>::quiet_NaN(), 0, 1, 0);
            break;
          default:  // an edge of its sheet, again
            l = Line(b.xMin, b.yMin, b.xMax, b.yMin);
            break;
        }
        l.story = pick(6) == 0 ? 1 : 0;
        collector.AddSawCut(l);
      }
      const std::size_t before = LogText().size();
      ASSERT_EQ(Command([&] { collector.GetSawLines(GetOpEnvX().Context(), layer, face, results[mode], false, 0); }),
                NoError);
      logs[mode] = LogText().substr(before);
      kept[mode] = collector.SawCuts().size();
    }
    EXPECT_EQ(kept[0], kept[1]);
    EXPECT_EQ(logs[0], logs[1]);
    ASSERT_EQ(results[0].size(), results[1].size());
    for (std::size_t i = 0; i < results[0].size(); ++i) {
      const CFrameSawLine &a = results[0][i], &b = results[1][i];
      EXPECT_TRUE(std::memcmp(&a.x1, &b.x1, 4 * sizeof(double)) == 0 && a.lineIndex == b.lineIndex &&
                  a.isHole == b.isHole && a.story == b.story)
          << i;
    }
  }
}

}  // namespace
