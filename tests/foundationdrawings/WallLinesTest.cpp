// Foundation wall lines: the face a wall gives (flipped, offset, exterior detection),
// joints and tees, merges and their refusals, log walls cut back to the walls they
// cross, footprint trims, mitred faces and the queries.
#include <cmath>

#include "FoundationDrawings/WallLines.hpp"
#include "KlHost/ElemList.hpp"
#include "PermitFixture.hpp"

namespace {

constexpr double kEps = 1e-9;

// Every wall is made from the one item below; "other" items only for walls 0.25 thick.
constexpr const char* kSettings = R"(<permit><settings><destination><floor/><layer/></destination></settings>
<base logoverhang_max="%s">
  <item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.25</elemparam></findsingle></findgroup><create name="other"/></item>
  <item><findgroup><findsingle><elemtype>1</elemtype></findsingle></findgroup><create name="walls"/></item>
</base></permit>)";

struct WallLinesTest : permittest::PermitFixture {
  std::unique_ptr<CPermitWallLines> lines;

  void SetUp() override {
    PermitFixture::SetUp();
    Settings(nullptr);
  }
  void Settings(const char* overhang) {
    std::string xml = kSettings;
    const std::string value = overhang != nullptr ? overhang : "";
    xml.replace(xml.find("%s"), 2, value);
    if (overhang == nullptr) xml.replace(xml.find(" logoverhang_max=\"\""), 19, "");
    LoadText(xml);
  }
  // Builds the set from the walls in one command; the command's answer.
  GSErrCode Build(const std::vector<API_Guid>& walls, bool merge = true, bool trim = false, bool detect = false) {
    lines = std::make_unique<CPermitWallLines>(*settings);
    kl::CElemListHolder list;
    EXPECT_EQ(list.AddGuidVector(walls), NoError);
    return InCommand([&](CFrameCmdContext& ctx) {
      lines->Build(ctx, list, settings->GetNode("base"), settings->GetNode("base"), merge, nullptr, trim, detect);
    });
  }
  const CPermitWallLine& Line(const API_Guid& wall) {
    const CPermitWallLine* l = lines->Find(wall);
    EXPECT_NE(l, nullptr);
    static CPermitWallLine none;
    return l != nullptr ? *l : none;
  }
};

void ExpectSegment(const CLine2D& l, double x1, double y1, double x2, double y2, const char* what) {
  EXPECT_NEAR(l.x1, x1, 1e-7) << what;
  EXPECT_NEAR(l.y1, y1, 1e-7) << what;
  EXPECT_NEAR(l.x2, x2, 1e-7) << what;
  EXPECT_NEAR(l.y2, y2, 1e-7) << what;
}

// The host's walls lie left of their reference lines (a flipped one right of it):
// without detection the line is the reference line's face, with the body on its
// right, so an upright wall's line runs backwards; detection picks by its mode.
TEST_F(WallLinesTest, TheFaceOfAWall) {
  struct Case {
    bool flipped;
    double offset;
    bool detect;
    int mode;
    double x1, y1, x2, y2;
    bool reversed;
  };
  // The wall from (0, 0) to (4, 0), 0.3 thick.
  const Case cases[] = {
      {false, 0.0, false, 0, 4, 0, 0, 0, true},      {true, 0.0, false, 0, 0, 0, 4, 0, false},
      {false, 0.1, false, 0, 4, 0.1, 0, 0.1, true},  {true, 0.1, false, 0, 0, -0.1, 4, -0.1, false},
      {false, 0.0, true, 0, 0, 0.3, 4, 0.3, false},  {true, 0.0, true, 0, 4, -0.3, 0, -0.3, true},
      {false, 0.0, true, 1, 4, 0, 0, 0, true},       {true, 0.0, true, 1, 0, 0, 4, 0, false},
  };
  for (const Case& c : cases) {
    SpHost::Element e = SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.8);
    e.rec.wall().flipped = c.flipped;
    e.rec.wall().offset = c.offset;
    const HostElementRecord wall = Read(Test().Create(e));
    settings->exteriorMode = c.mode;
    CPermitWallLine line;
    kl::CAcadStoryInfo stories;
    stories.Load();
    MakeWallLine(line, wall, c.detect, settings.get(), stories);
    const std::string what = std::string(c.flipped ? "flipped" : "upright") + " offset " + std::to_string(c.offset) +
                             (c.detect ? " mode " + std::to_string(c.mode) : " no detection");
    ExpectSegment(line.line, c.x1, c.y1, c.x2, c.y2, what.c_str());
    EXPECT_EQ(line.reversed, c.reversed) << what;
    EXPECT_EQ(line.thickness, 0.3);
    // The body lies on the line's right: its middle is half a thickness right of it.
    const CLine2D middle = PermitMovedRight(line.line, 0.15);
    const double side = c.flipped ? -1 : 1;
    EXPECT_NEAR(middle.y1, side * (c.offset + 0.15), 1e-7) << what;
  }
}

// Mode 2: the side whose strip lies more inside the picked interior area is inside;
// alike on both sides, the run stops.
TEST_F(WallLinesTest, TheInteriorAreaPicksTheSide) {
  const HostElementRecord wall = Read(Wall({0, 0}, {4, 0}, 0.3));
  settings->exteriorMode = 2;
  kl::CAcadStoryInfo stories;
  stories.Load();
  struct Case {
    double y0, y1;
    bool reversed;
  };
  for (const Case& c : {Case{0.3, 5, false}, Case{-5, 0, true}}) {
    settings->interiorArea.clear();
    CklgeoPoly area;
    area.SetRect(-1, c.y0, 5, c.y1);
    settings->interiorArea.push_back(area);
    CPermitWallLine line;
    MakeWallLine(line, wall, true, settings.get(), stories);
    EXPECT_EQ(line.reversed, c.reversed) << c.y0;
  }
  settings->interiorArea.clear();
  CklgeoPoly both;
  both.SetRect(-1, -5, 5, 5);
  settings->interiorArea.push_back(both);
  CPermitWallLine line;
  try {
    MakeWallLine(line, wall, true, settings.get(), stories);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot find exterior side"), std::string::npos) << e.what();
  }
}

// A ring of four walls drawn anticlockwise, its bodies inside, and a wall ending
// against the middle of the first (reference lines meet): joints at both ends, the tee at the inner wall's
// start; the lines run backwards, so their joint lists change places.
TEST_F(WallLinesTest, JointsAndTeesOfAReversedRing) {
  const API_Guid s = Wall({0, 0}, {6, 0}), e = Wall({6, 0}, {6, 4}), n = Wall({6, 4}, {0, 4}), w = Wall({0, 4}, {0, 0});
  const API_Guid tee = Wall({3, 0}, {3, 2}, 0.1);
  ASSERT_EQ(Build({s, e, n, w, tee}, false), NoError) << LogText();
  const CPermitWallLine& south = Line(s);
  EXPECT_TRUE(south.reversed);
  ExpectSegment(south.line, 6, 0, 0, 0, "south");
  // Its start (6, 0) meets the east wall's start, its end the west wall's end.
  ASSERT_EQ(south.startJoints.size(), 1u);
  EXPECT_EQ(south.startJoints[0].kind, CPermitWallJoint::kEndToEnd);
  EXPECT_EQ(GS::Guid(south.startJoints[0].wallGuid), GS::Guid(e));
  EXPECT_TRUE(south.startJoints[0].endFlag) << "the east wall touches with its start";
  ASSERT_EQ(south.endJoints.size(), 1u);
  EXPECT_EQ(GS::Guid(south.endJoints[0].wallGuid), GS::Guid(w));
  EXPECT_FALSE(south.endJoints[0].endFlag);
  // The tee wall's start lies on the south wall's side: a tee joint at its line's end.
  const CPermitWallLine& inner = Line(tee);
  EXPECT_TRUE(inner.reversed);
  bool found = false;
  for (const CPermitWallJoint& j : inner.endJoints)
    found = found || (j.kind == CPermitWallJoint::kTee && GS::Guid(j.wallGuid) == GS::Guid(s) && j.endFlag);
  EXPECT_TRUE(found) << "tee at the source wall's start, the reversed line's end";
  for (const auto& [guid, line] : lines->Lines()) {
    EXPECT_FALSE(line.merged);
    EXPECT_EQ(line.item.GetAttr("name"), std::string("walls"));
  }
}

TEST_F(WallLinesTest, CollinearWallsOfOneItemMerge) {
  // Three collinear walls end to end: one line over all three.
  const API_Guid a = Wall({0, 0}, {2, 0}), b = Wall({2, 0}, {5, 0}), c = Wall({5, 0}, {6, 0});
  ASSERT_EQ(Build({a, b, c}), NoError) << LogText();
  int live = 0;
  const CPermitWallLine* survivor = nullptr;
  for (const auto& [guid, line] : lines->Lines())
    if (!line.merged) ++live, survivor = &line;
  ASSERT_EQ(live, 1);
  EXPECT_EQ(survivor->mergedLines.size(), 2u);
  EXPECT_NEAR(survivor->line.length, 6.0, 1e-9);
  EXPECT_EQ(std::fmin(survivor->line.x1, survivor->line.x2), 0.0);
  EXPECT_EQ(std::fmax(survivor->line.x1, survivor->line.x2), 6.0);
  for (const API_Guid g : {a, b, c}) EXPECT_NE(lines->Find(g), nullptr) << "merged lines stay in the map";
  // Without merge, three lines.
  ASSERT_EQ(Build({a, b, c}, false), NoError);
  for (const auto& [guid, line] : lines->Lines()) EXPECT_FALSE(line.merged);
}

TEST_F(WallLinesTest, MergesAreRefusedAcrossItemsBottomsThicknessesAndCorners) {
  struct Case {
    const char* what;
    double thickness, bottom;
    API_Coord end;
  };
  const Case cases[] = {{"another item", 0.25, 0, {5, 0}},
                        {"another thickness", 0.35, 0, {5, 0}},
                        {"a bottom 0.002 higher", 0.3, 0.002, {5, 0}},
                        {"a corner", 0.3, 0, {2, 3}}};
  for (const Case& c : cases) {
    const API_Guid a = Wall({0, 0}, {2, 0});
    SpHost::Element e = SpHost::MakeWall({2, 0}, c.end, c.thickness, 2.8);
    e.rec.wall().bottomOffset = c.bottom;
    const API_Guid b = Test().Create(e);
    ASSERT_EQ(Build({a, b}), NoError) << c.what;
    EXPECT_FALSE(Line(a).merged) << c.what;
    EXPECT_FALSE(Line(b).merged) << c.what;
    EXPECT_TRUE(Line(a).mergedLines.empty()) << c.what;
    ASSERT_EQ(Host().UserDelete({a, b}), NoError);
  }
}

// A log wall crossing two walls 0.2 before its ends: with "logoverhang_max" 0.3 it
// ends at both crossings and joins them; without it only crossings at its very
// ends trim, and one crossing wall alone trims nothing.
TEST_F(WallLinesTest, LogWallsEndAtTheWallsTheyCross) {
  const API_Guid log = Wall({0, 0}, {6, 0}, 0.2, 2.8, 0, 0.15);
  const API_Guid left = Wall({0.2, -1}, {0.2, 3}, 0.2), right = Wall({5.8, -1}, {5.8, 3}, 0.2);
  struct Case {
    const char* overhang;
    std::vector<API_Guid> crossing;
    double from, to;
    bool joined;
  };
  const Case cases[] = {{"0.3", {left, right}, 0.2, 5.8, true},
                        {"0.1", {left, right}, 0.0, 6.0, false},
                        {nullptr, {left, right}, 0.0, 6.0, false},
                        {"0.3", {left}, 0.0, 6.0, false}};
  for (const Case& c : cases) {
    Settings(c.overhang);
    if (c.crossing.size() == 1) {
      ASSERT_EQ(Host().UserDelete({right}), NoError);
    }
    ASSERT_EQ(Build({log}, false, true), NoError) << LogText();
    const CPermitWallLine& l = Line(log);
    const std::string what = c.overhang != nullptr ? c.overhang : "none";
    EXPECT_NEAR(std::fmin(l.line.x1, l.line.x2), c.from, 1e-6) << what;
    EXPECT_NEAR(std::fmax(l.line.x1, l.line.x2), c.to, 1e-6) << what;
    bool joinedLeft = false;
    for (const auto* list : {&l.startJoints, &l.endJoints})
      for (const CPermitWallJoint& j : *list) joinedLeft = joinedLeft || GS::Guid(j.wallGuid) == GS::Guid(left);
    EXPECT_EQ(joinedLeft, c.joined) << what;
  }
  // A plain wall is not a log wall: no overhang trim.
  Settings("0.3");
  const API_Guid plain = Wall({0, 5}, {6, 5}, 0.2);
  const API_Guid a = Wall({0.2, 4}, {0.2, 7}, 0.2), b = Wall({5.8, 4}, {5.8, 7}, 0.2);
  ASSERT_EQ(Build({plain}, false, true), NoError);
  EXPECT_NEAR(Line(plain).line.length, 6.0, 1e-6);
  (void)a, (void)b;
}

// The footprint trim cuts nothing of a plain wall and leaves its copies behind in no
// case; a wall whose reference plane misses its body keeps its line.
TEST_F(WallLinesTest, TheFootprintTrimLeavesNoCopies) {
  const API_Guid plain = Wall({0, 0}, {4, 0});
  SpHost::Element off = SpHost::MakeWall({0, 2}, {4, 2}, 0.3, 2.8);
  off.rec.wall().offset = 0.2;
  const API_Guid offset = Test().Create(off);
  const std::size_t before = Live(HostElemType::Wall).size();
  ASSERT_EQ(Build({plain, offset}, false, true), NoError) << LogText();
  EXPECT_EQ(Live(HostElemType::Wall).size(), before);
  EXPECT_NEAR(Line(plain).line.length, 4.0, 1e-6);
  EXPECT_NEAR(Line(offset).line.length, 4.0, 1e-6);
}

// A wall whose bottom band holds nothing of its body (a door over its whole length)
// gives no line.
TEST_F(WallLinesTest, AWallWithAnEmptyBottomBandIsLeftOut) {
  const API_Guid gate = Wall({0, 0}, {1, 0}, 0.3, 2.8);
  Door(gate, 0.5, 1.0, 2.1, 0);
  const API_Guid plain = Wall({0, 2}, {1, 2}, 0.3, 2.8);
  ASSERT_EQ(Build({gate, plain}, false, true), NoError) << LogText();
  EXPECT_EQ(lines->Find(gate), nullptr);
  EXPECT_NE(lines->Find(plain), nullptr);
}

// An L of two thicknesses: the far faces are mitred against the neighbour's far face
// at the neighbour's thickness (or this line's, without useOtherThickness).
TEST_F(WallLinesTest, FacesAreMitredAtEndToEndJoints) {
  const API_Guid a = Wall({0, 0}, {4, 0}, 0.3), b = Wall({4, 0}, {4, 3}, 0.2);
  ASSERT_EQ(Build({a, b}), NoError);
  const CPermitWallLine& south = Line(a);
  CLine2D inner, outer;
  south.GetFaceLines(inner, outer, false, nullptr);
  ExpectSegment(outer, 4, 0.3, 0, 0.3, "unmitred");
  south.GetFaceLines(inner, outer, true, lines.get());
  ExpectSegment(inner, 4, 0, 0, 0, "inner");
  ExpectSegment(outer, 3.8, 0.3, 0, 0.3, "the neighbour's thickness");
  south.GetFaceLines(inner, outer, false, lines.get());
  ExpectSegment(outer, 3.7, 0.3, 0, 0.3, "this line's thickness");
}

TEST_F(WallLinesTest, Queries) {
  // A ring 6 x 4 of 0.3 walls, bodies inside.
  const API_Guid s = Wall({0, 0}, {6, 0}), e = Wall({6, 0}, {6, 4}), n = Wall({6, 4}, {0, 4}), w = Wall({0, 4}, {0, 0});
  ASSERT_EQ(Build({s, e, n, w}), NoError);
  // NearestCorner: the far (inside) faces' corners.
  API_Coord p{};
  ASSERT_TRUE(lines->NearestCorner(5.5, 3.5, p));
  EXPECT_NEAR(p.x, 5.7, 1e-9);
  EXPECT_NEAR(p.y, 3.7, 1e-9);
  // CoversSegment: along an inner or outer face, either way, overlapping 0.001 or more.
  struct Case {
    CLine2D seg;
    bool inner, outer, expected;
  };
  auto L = [](double x1, double y1, double x2, double y2) {
    CLine2D l;
    l.Set(x1, y1, x2, y2);
    return l;
  };
  const Case cases[] = {{L(1, 0, 2, 0), true, false, true},        {L(2, 0.0004, 1, 0.0004), true, false, true},
                        {L(1, 0, 2, 0), false, true, false},       {L(1, 0.3, 2, 0.3), false, true, true},
                        {L(1, 0.001, 2, 0.001), true, true, false}, {L(6, 0, 7, 0), true, true, false},
                        {L(5.9995, 0, 7, 0), true, true, false},    {L(5.998, 0, 7, 0), true, true, true}};
  for (const Case& c : cases)
    EXPECT_EQ(lines->CoversSegment(c.seg, c.inner, c.outer), c.expected)
        << c.seg.x1 << "," << c.seg.y1 << " " << c.seg.x2 << "," << c.seg.y2;
  // FindLineUnder: a 0.1 wall standing on the south wall's body is found; one beside it is not.
  CPermitWallLine over;
  over.line = L(1, 0.1, 3, 0.1);
  over.thickness = 0.1;
  const CPermitWallLine* under = lines->FindLineUnder(over);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(GS::Guid(under->wallGuid), GS::Guid(s));
  over.line = L(1, -0.5, 3, -0.5);
  EXPECT_EQ(lines->FindLineUnder(over), nullptr);
  over.line = L(1, 0.1, 1.5, 0.5);  // across it
  EXPECT_EQ(lines->FindLineUnder(over), nullptr);
  CPermitWallLines empty(*settings);
  EXPECT_FALSE(empty.NearestCorner(0, 0, p));
}

}  // namespace
