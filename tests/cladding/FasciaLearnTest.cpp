// Learning a fascia type from beams modelled beside a roof: which edge a beam belongs
// to, how it is anchored, and what the user is told when the selection will not do.
#include <gtest/gtest.h>

#include "FasciaFixture.hpp"

namespace fasciatest {
namespace {

struct FasciaLearning : FasciaFixture {
  API_Guid roof{};
  const SRoofPart* south = nullptr;  // the plane over the eaves along y 0
  CFramePolyRoofConverter planes;

  void SetUp() override {
    FasciaFixture::SetUp();
    roof = HipRoof(0, 0, 10, 8);
    ASSERT_TRUE(planes.Collect());
    for (const SRoofPart& p : planes.Parts())
      for (const SRoofEdge& e : p.edges)
        if (e.type == kEdgeEaves && std::fabs(e.beg.y) < 1e-9 && std::fabs(e.end.y) < 1e-9) south = &p;
    ASSERT_NE(south, nullptr);
  }
  // Learns into a fresh type; the node's "eaves" children afterwards.
  bool TryLearn(const std::vector<API_Guid>& selection, CFasciaPtr& type) {
    Host().UserSelect(selection);
    type = List().AddType();
    return RunLearnFromSelection(Settings().Services(), List(), *type);
  }
  std::vector<SFasciaBeam> Learned(const std::vector<API_Guid>& beams) {
    std::vector<API_Guid> sel{roof};
    sel.insert(sel.end(), beams.begin(), beams.end());
    CFasciaPtr type;
    EXPECT_TRUE(TryLearn(sel, type)) << LogText();
    std::vector<SFasciaBeam> defs;
    EXPECT_TRUE(ReadFasciaBeams(type->node, defs));
    return defs;
  }
};

// The beam's start decides the anchor: at the eaves line itself, against the top
// surface measured vertically, or square to the plane; a beam drawn the other way is
// anchored at the edge's end and runs against the edge.
TEST_F(FasciaLearning, TheNearestOfEdgeTopAndSquareAnchorsTheBeam) {
  const double top = 0.3 / std::cos(kSlope);
  const SFasciaPoint n = south->normalThickness;
  struct Case {
    const char* name;
    API_Coord beg, end;
    double level;
    int closerToTop, closerTo90, begAtBeg;
    double cosAngle;
  } cases[] = {
      {"at the edge", {-0.011, -0.011}, {10.011, -0.011}, 2.8, 0, 0, 1, 1},
      {"against the top", {-0.011, -0.011}, {10.011, -0.011}, 2.8 + top, 1, 0, 1, 1},
      {"square to the plane", {n.x, n.y}, {10 + n.x, n.y}, 2.8 + n.z, 0, 1, 1, 1},
      {"drawn backwards", {10.011, -0.011}, {-0.011, -0.011}, 2.8 + top, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid beam = Beam(c.beg, c.end, 0.022, 0.195, c.level);
    const std::vector<SFasciaBeam> defs = Learned({beam});
    ASSERT_EQ(defs.size(), 1u);
    const SFasciaBeam& d = defs[0];
    EXPECT_EQ(d.edge.type, kEdgeEaves);
    EXPECT_EQ(d.closerToTop, c.closerToTop);
    EXPECT_EQ(d.closerTo90, c.closerTo90);
    EXPECT_EQ(d.begAnchoredToEdgeBeg, c.begAtBeg);
    EXPECT_EQ(d.endAnchoredToEdgeBeg, 1 - c.begAtBeg);
    EXPECT_NEAR(d.cosAngle, c.cosAngle, 1e-9);
    EXPECT_NEAR(d.width, 0.022, 1e-12);
    EXPECT_NEAR(d.height, 0.195, 1e-12);
    EXPECT_NEAR(d.roofAngle, kSlope, 1e-6);  // the type's text keeps six decimals
    // The start in its anchor's frame: 0.011 before the corner, 0.011 outside.
    EXPECT_NEAR(d.begX, c.begAtBeg != 0 ? c.beg.x : 10 - c.beg.x, 1e-9);
    EXPECT_NEAR(d.begY, c.begAtBeg != 0 ? c.beg.y : -c.beg.y, 1e-9);
    EXPECT_NEAR(d.begZ, c.level - 2.8, 1e-6);
    ASSERT_EQ(Host().UserDelete({beam}), NoError);
  }
}

// Two roofs, or a roof without a beam: the information box, and the type keeps its
// content. A beam across every edge adds no beam, but learning still succeeds with an
// empty profile list. A beam the host gives no segments is an error shown to the user.
TEST_F(FasciaLearning, TheSelectionMustHoldOneRoofAndBeamsAlongItsEdges) {
  const API_Guid board = Beam({-0.011, -0.011}, {10.011, -0.011}, 0.022, 0.195, 2.8);
  const API_Guid other = HipRoof(20, 0, 30, 8);
  for (const std::vector<API_Guid>& sel : {std::vector<API_Guid>{roof, other, board}, std::vector<API_Guid>{roof}}) {
    SpSystem::ClearMessageBoxes();
    SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    CFasciaPtr type;
    EXPECT_FALSE(TryLearn(sel, type));
    ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
    EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Select at least one beam and only one roof.");
    EXPECT_TRUE(type->node.GetChildByName("eaves").IsEmpty());
  }
  SpSystem::ClearMessageBoxes();

  // 30 degrees off every edge in plan.
  const API_Guid across = Beam({2, 2}, {2 + 2 * std::cos(kSlope), 2 + 2 * std::sin(kSlope)}, 0.022, 0.195, 3);
  CFasciaPtr type;
  ASSERT_TRUE(TryLearn({roof, across}, type));
  const XMLItem eaves = type->node.GetChildByName("eaves");
  ASSERT_FALSE(eaves.IsEmpty());
  const XMLItem prof = eaves.GetChildByName("beamprof");
  ASSERT_FALSE(prof.IsEmpty());
  EXPECT_EQ(prof.GetChildCount(), 0);
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());

  SpHost::Element bare = SpHost::MakeBeam({-0.011, -0.011}, {10.011, -0.011}, 0.022, 0.195, 2.8);
  bare.rec.beam().nSegments = 0;
  bare.memo().beamSegments.clear();
  const API_Guid noSegments = Test().Create(bare);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(TryLearn({roof, noSegments}, type));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("Beam does not have segments?"), std::string::npos)
      << SpSystem::MessageBoxLog()[0].text;
  SpSystem::ClearMessageBoxes();
}

}  // namespace
}  // namespace fasciatest
