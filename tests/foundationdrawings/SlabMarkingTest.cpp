// Slab level markings: the slab's outline snapped onto the faces of the plinth walls
// near it (and only where nothing of the outline is in the way), the marker's table,
// texts and placement, its failures, and the marking all or nothing.
#include <algorithm>
#include <cmath>

#include "FoundationDrawings/SlabMarking.hpp"
#include "KlHost/ParamArray.hpp"
#include "PermitFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

struct LevelTexts : IPermitInfoText {
  Int32 GetInfoText(const HostElementRecord*, std::vector<std::string>& out) override {
    out = {"Plinth top +0.00", "Finished floor +0.20"};
    return 7;
  }
};

std::string SettingsXml(const char* maxdist) {
  std::string polygon = maxdist != nullptr ? std::string("<polygon maxdist=\"") + maxdist + "\"/>" : "";
  return R"(<permit><settings><destination><floor/><layer/></destination><markingdef/>
    <findplinth><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.2</elemparam>
    </findsingle></findgroup><create/></item></findplinth></settings>
    <base><slab>)" + polygon + R"(<settings><objparam name="iDimX">0.5</objparam></settings></slab></base></permit>)";
}

struct SlabMarkingTest : permittest::PermitFixture {
  void SetUp() override {
    PermitFixture::SetUp();
    LoadText(SettingsXml(nullptr));
  }
  // A ring of 0.2 plinth walls around (0, 0)-(6, 4), their bodies inside: the faces
  // towards the slab are x 0.2 and 5.8, y 0.2 and 3.8. A 0.3 wall that is no plinth
  // stands across the middle.
  void Plinths() {
    Wall({0, 0}, {6, 0}, 0.2);
    Wall({6, 0}, {6, 4}, 0.2);
    Wall({6, 4}, {0, 4}, 0.2);
    Wall({0, 4}, {0, 0}, 0.2);
    Wall({3, 1}, {3, 3.5}, 0.3);
  }
  // The marking of a slab over the outline: its outline as made (table rows from the position).
  std::vector<API_Coord> Mark(const std::vector<API_Coord>& outline, IPermitInfoText* page = nullptr,
                              const CPermitSlabOptions& options = {}, API_Guid* made = nullptr) {
    const HostElementRecord slab = Read(Test().Create(SpHost::MakeSlab(outline, 0, 0.25)));
    HostElementRecord marker{};
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) { CreateSlabMarking(ctx, *settings, page, slab, marker, options); }),
              NoError)
        << LogText();
    if (made != nullptr) *made = marker.header.guid;
    kl::CParamHandler p(true);
    EXPECT_TRUE(p.OpenElem(HostElemType::Object, marker.header.guid, false, false));
    kl::CParamArrayRef table;
    EXPECT_TRUE(p.GetArrayParam("iPolyTbl", table));
    const HostElementRecord placed = Read(marker.header.guid);
    std::vector<API_Coord> out;
    for (Int32 r = 0; r < table.Rows(); ++r)
      out.push_back({placed.object.pos.x + table.GetNum(r, 0), placed.object.pos.y + table.GetNum(r, 1)});
    return out;
  }
};

bool Holds(const std::vector<API_Coord>& points, double x, double y) {
  return std::any_of(points.begin(), points.end(),
                     [&](const API_Coord& p) { return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9; });
}

TEST_F(SlabMarkingTest, OutlinesSnapOntoPlinthFacesWithinReach) {
  Plinths();
  struct Case {
    const char* what;
    std::vector<API_Coord> slab;
    std::vector<API_Coord> expected;  // points the marking's outline holds
  };
  const Case cases[] = {
      {"0.05 inside the faces: onto them",
       {{0.25, 0.25}, {5.75, 0.25}, {5.75, 3.75}, {0.25, 3.75}},
       {{0.2, 0.2}, {5.8, 0.2}, {5.8, 3.8}, {0.2, 3.8}}},
      {"0.2 away: stays",
       {{0.4, 0.4}, {5.6, 0.4}, {5.6, 3.6}, {0.4, 3.6}},
       {{0.4, 0.4}, {5.6, 0.4}, {5.6, 3.6}, {0.4, 3.6}}},
      // Below the south wall, 0.05 from its outside face: the top edge runs along that
      // face over 0.05 only, so it is no target; over 0.5, it is.
      {"an overlap under 0.1",
       {{5.95, -2}, {8, -2}, {8, -0.05}, {5.95, -0.05}},
       {{5.95, -0.05}, {8, -0.05}}},
      {"an overlap of 0.5", {{5.5, -2}, {8, -2}, {8, -0.05}, {5.5, -0.05}}, {{5.5, 0}, {8, 0}}},
      // A slab reaching across a plinth: the face crosses its outline, nothing moves.
      {"across a plinth", {{5.75, 0.25}, {8, 0.25}, {8, 2}, {5.75, 2}}, {{5.75, 0.25}, {5.75, 2}}},
      // A notch reaching 0.1 from the south face: its tip would cross the slab's own
      // bottom edge on its way, so it stays.
      {"its own outline in the way",
       {{1, 0.25}, {5, 0.25}, {5, 3}, {3.5, 3}, {3, 0.3}, {2.5, 3}, {1, 3}},
       {{1, 0.2}, {5, 0.2}, {3, 0.3}}},
  };
  for (const Case& c : cases) {
    const std::vector<API_Coord> outline = Mark(c.slab);
    EXPECT_EQ(outline.size(), c.slab.size()) << c.what << ": one row per vertex";
    for (const API_Coord& p : c.expected) EXPECT_TRUE(Holds(outline, p.x, p.y)) << c.what << ": " << p.x << "," << p.y;
  }
}

TEST_F(SlabMarkingTest, TheMarkersPlacementTableAndTexts) {
  Plinths();
  LevelTexts page;
  API_Guid made{};
  const std::vector<API_Coord> outline = Mark({{0.25, 0.25}, {5.75, 0.25}, {5.75, 3.75}, {0.25, 3.75}}, &page, {}, &made);
  const HostElementRecord marker = Read(made);
  EXPECT_NEAR(marker.object.pos.x, 0.2, 1e-9);
  EXPECT_NEAR(marker.object.pos.y, 0.2, 1e-9);
  EXPECT_EQ(marker.object.angle, 0.0);
  EXPECT_EQ(marker.header.floorInd, 0);
  EXPECT_EQ(Num(made, "iTypeID"), 7.0);
  EXPECT_EQ(Num(made, "iCenterText"), 1.0);
  EXPECT_NEAR(Num(made, "iTextXoff"), 2.8, 1e-9);
  EXPECT_NEAR(Num(made, "iTextYoff"), 1.8, 1e-9);
  EXPECT_EQ(Num(made, "iDimX"), 0.5) << "base/slab/settings applied";
  EXPECT_EQ(Str(made, "iText1"), "Plinth top +0.00");
  EXPECT_EQ(Str(made, "iText2"), "Finished floor +0.20");
  // Without the page's texts: none.
  Mark({{10, 10}, {12, 10}, {12, 12}}, nullptr, {}, &made);
  EXPECT_EQ(Str(made, "iText1"), "");
}

// The candidate faces from the boxes give what every face gives.
TEST_F(SlabMarkingTest, BoxCandidatesGiveTheResultOfAllFaces) {
  Plinths();
  Wall({20, 0}, {26, 0}, 0.2);
  const std::vector<std::vector<API_Coord>> slabs = {{{0.25, 0.25}, {5.75, 0.25}, {5.75, 3.75}, {0.25, 3.75}},
                                                     {{5.75, 0.25}, {8, 0.25}, {8, 2}, {5.75, 2}},
                                                     {{19, 0.25}, {27, 0.25}, {27, 2}}};
  CPermitSlabOptions all;
  all.allFaces = true;
  for (const auto& slab : slabs) {
    const std::vector<API_Coord> boxed = Mark(slab), every = Mark(slab, nullptr, all);
    ASSERT_EQ(boxed.size(), every.size());
    for (std::size_t i = 0; i < boxed.size(); ++i) {
      EXPECT_EQ(boxed[i].x, every[i].x);
      EXPECT_EQ(boxed[i].y, every[i].y);
    }
  }
}

// An arc edge becomes chords at most 10 degrees apart, closer on a large arc so that
// no chord strays more than 0.1 from it.
TEST_F(SlabMarkingTest, ArcsBecomeShortChords) {
  struct Case {
    double size;
    double angle;  // the arc's turn over the edge from (size, 0) to (size, size)
  };
  for (const Case& c : {Case{4, kHalfPi}, Case{40, kHalfPi}, Case{4, -kHalfPi}}) {
    SpHost::Element e = SpHost::MakeSlab({{0, 0}, {c.size, 0}, {c.size, c.size}, {0, c.size}}, 0, 0.25);
    e.memo().poly.parcs.push_back({2, 3, c.angle});
    const HostElementRecord slab = Read(Test().Create(e));
    HostElementRecord marker{};
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { CreateSlabMarking(ctx, *settings, nullptr, slab, marker); }),
              NoError);
    kl::CParamHandler p(true);
    ASSERT_TRUE(p.OpenElem(HostElemType::Object, marker.header.guid, false, false));
    kl::CParamArrayRef table;
    ASSERT_TRUE(p.GetArrayParam("iPolyTbl", table));
    const HostElementRecord placed = Read(marker.header.guid);
    // The arc's circle: through both ends, its centre half the chord off the middle.
    const double r = c.size / 2 / std::sin(kHalfPi / 2);
    std::vector<API_Coord> onArc;
    for (Int32 row = 0; row < table.Rows(); ++row) {
      const API_Coord q{placed.object.pos.x + table.GetNum(row, 0), placed.object.pos.y + table.GetNum(row, 1)};
      for (double cx : {c.size / 2, 3 * c.size / 2})
        if (std::fabs(std::hypot(q.x - cx, q.y - c.size / 2) - r) < 1e-6) {
          onArc.push_back(q);
          break;
        }
    }
    ASSERT_GE(onArc.size(), 10u) << c.size;
    double steps = 0;
    for (std::size_t i = 0; i + 1 < onArc.size(); ++i) {
      const double chord = std::hypot(onArc[i + 1].x - onArc[i].x, onArc[i + 1].y - onArc[i].y);
      if (chord > r) continue;  // not neighbours on the arc
      const double turn = 2 * std::asin(chord / 2 / r);
      EXPECT_LE(turn, 0.17453292519943295 + 1e-9) << c.size;
      EXPECT_LE(r * (1 - std::cos(turn / 2)), 0.1 + 1e-9) << c.size;
      steps += turn;
    }
    EXPECT_NEAR(steps, kHalfPi, 1e-6) << c.size << ": the whole arc";
  }
}

TEST_F(SlabMarkingTest, MaxdistZeroReadsNoPlinths) {
  LoadText(R"(<permit><settings><destination><floor/><layer/></destination></settings>
    <base><slab><polygon maxdist="0"/></slab></base></permit>)");
  Plinths();
  const std::vector<API_Coord> outline = Mark({{0.25, 0.25}, {5.75, 0.25}, {5.75, 3.75}, {0.25, 3.75}});
  EXPECT_TRUE(Holds(outline, 0.25, 0.25)) << "no snapping, and no findplinth needed";
  // With snapping, "settings/findplinth" is required.
  LoadText(R"(<permit><settings><destination><floor/><layer/></destination></settings></permit>)");
  const HostElementRecord slab = Read(Test().Create(SpHost::MakeSlab({{0, 0}, {1, 0}, {1, 1}}, 0, 0.25)));
  HostElementRecord marker{};
  const std::string error =
      ErrorOf([&](CFrameCmdContext& ctx) { CreateSlabMarking(ctx, *settings, nullptr, slab, marker); });
  EXPECT_NE(error.find("Path settings/findplinth is missing."), std::string::npos) << error;
}

TEST_F(SlabMarkingTest, TheMarkingIsAllOrNothing) {
  Plinths();
  const HostElementRecord slab = Read(Test().Create(SpHost::MakeSlab({{0.25, 0.25}, {5.75, 0.25}, {5.75, 3.75}}, 0, 0.25)));
  LoadText(R"(<permit><settings><destination><floor>Foundation</floor><layer>Foundation</layer></destination>
    <findplinth><item><create/></item></findplinth></settings></permit>)");
  LevelTexts page;
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport r = Sweep(
      [&] {
        HostElementRecord marker{};
        CFrameOpEnv env;
        return RunEnvCommand(
            env, false, [&] { CreateSlabMarking(env.Context(), *settings, &page, slab, marker); }, true);
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

// A marker part without the outline table.
struct SlabMarkingWithoutTable : SlabMarkingTest {
  std::string MarkerPart() const override { return permittest::DataPath("DetMarkerNoTable.xml"); }
};

TEST_F(SlabMarkingWithoutTable, NamesTheMissingParameter) {
  const HostElementRecord slab = Read(Test().Create(SpHost::MakeSlab({{0, 0}, {1, 0}, {1, 1}}, 0, 0.25)));
  HostElementRecord marker{};
  const std::string error =
      ErrorOf([&](CFrameCmdContext& ctx) { CreateSlabMarking(ctx, *settings, nullptr, slab, marker); });
  EXPECT_NE(error.find("Obj parameter missing: iPolyTbl"), std::string::npos) << error;
  EXPECT_TRUE(Live(HostElemType::Object).empty());
}

}  // namespace
