// Cross dimensions: clicks snapped to plinth, wood and slab corners, the pair's
// dimension and its worded text in the dimension units, a slab corner that is no nearer
// losing to the plinth's, one corner twice, sills on the plinths' corners or of their
// own, the words missing from the settings.
#include <cmath>

#include "FoundationDrawings/CrossDims.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ParamArray.hpp"
#include "PermitFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

const std::string kSettings = permittest::PlinthSettings(
    R"(<crossdim><texts crossdim="Diagonal" plinth="Plinth " wood="Wood " plinthwood="Plinth and wood "/></crossdim>)");

struct CrossDimsTest : permittest::PermitFixture {
  std::unique_ptr<CPermitWallLines> plinths, wood;
  std::unique_ptr<CPermitDimContainer> container;

  // A clockwise 6 x 4 ring of 0.2 plinths: the outer corners at (-0.2, -0.2) ... (6.2, 4.2).
  void Ring() {
    const API_Coord c[] = {{0, 0}, {0, 4}, {6, 4}, {6, 0}};
    for (int i = 0; i < 4; ++i) Wall(c[i], c[(i + 1) % 4], 0.2);
  }
  void SlabMarker(const std::vector<std::pair<double, double>>& rows) {
    MarkerSpec m;
    m.type = 7;
    m.rows = rows;
    Marker(m);
  }
  void Read() {
    plinths = std::make_unique<CPermitWallLines>(*settings);
    wood = std::make_unique<CPermitWallLines>(*settings);
    container = std::make_unique<CPermitDimContainer>(0);
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                kl::CElemListHolderNoDup list;
                ASSERT_EQ(list.Fill(HostElemType::Wall, HostFilter::OnVisLayer, true), NoError);
                plinths->BuildFromPath(ctx, list, "settings/findplinth", false, false, false);
                wood->BuildFromPath(ctx, list, "autodim/wood", false, false, false);
                ASSERT_EQ(list.Fill(HostElemType::Object, HostFilter::OnVisLayer, true), NoError);
                container->CollectTargets(ctx, *settings, list, "autodim/dimwalls", "autodim/dimobjs",
                                          "autodim/dimcols");
              }),
              NoError);
  }
  // The pair's dimensions made; their custom texts.
  std::vector<std::string> Pair(API_Coord a, API_Coord b) {
    const CPermitCrossClick one = PermitSnapClick(*plinths, *wood, *container, a.x, a.y);
    const CPermitCrossClick two = PermitSnapClick(*plinths, *wood, *container, b.x, b.y);
    const std::size_t before = Live(HostElemType::Dimension).size();
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                PermitCreateCrossDim(ctx, *settings, PermitCrossTexts(*settings), one, two);
              }),
              NoError);
    std::vector<std::string> texts;
    const std::vector<API_Guid> dims = Live(HostElemType::Dimension);
    for (std::size_t i = before; i < dims.size(); ++i) {
      HostElementMemo memo{};
      EXPECT_EQ(HostElementGetMemo(&dims[i], &memo, HostMemoMask::DimensionPoints), NoError);
      texts.push_back(reinterpret_cast<const HostDimPoint*>(*memo.dimPoints)[1].text);
      kl::DisposeElemMemo(memo);
    }
    return texts;
  }
};

TEST_F(CrossDimsTest, PlinthCornersSlabCornersAndTheirWords) {
  LoadText(kSettings);
  Ring();
  SlabMarker({{1, 1}, {5, 1}, {5, 3}, {1, 3}});
  Read();
  // Two clicks near the ends of the bottom plinth's outer face: the plinth word.
  std::vector<std::string> texts = Pair({-0.1, -0.1}, {6.1, -0.3});
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Plinth 6.4", 0), 0u) << texts[0];
  // A slab corner and a plinth corner: the cross word, a blank, the plinth word.
  texts = Pair({1.1, 1.1}, {6.3, 4.3});
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Diagonal Plinth ", 0), 0u) << texts[0];
  // One corner twice: no dimension.
  EXPECT_TRUE(Pair({-0.2, -0.2}, {-0.21, -0.21}).empty());
}

// The length in the text follows the dimension unit preference.
TEST_F(CrossDimsTest, TheLengthInTheTextFollowsTheDimensionUnits) {
  LoadText(kSettings);
  Ring();
  Read();
  struct Case {
    Int32 unit, decimals;
    const char* text;
  };
  for (const Case& c : {Case{0, 3, "Plinth 6.400"}, Case{3, 0, "Plinth 6400"}, Case{2, 1, "Plinth 640.0"}}) {
    Host().MutableDb().dimensionUnits.units.lengthUnit = c.unit;
    Host().MutableDb().dimensionUnits.units.lengthDecimals = c.decimals;
    const std::vector<std::string> texts = Pair({-0.1, -0.1}, {6.1, -0.3});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.text);
  }
}

TEST_F(CrossDimsTest, ASlabCornerNoNearerLosesToThePlinths) {
  LoadText(kSettings);
  Ring();
  SlabMarker({{-0.2, -0.2}, {3, -0.2}, {3, 2}});
  Read();
  const CPermitCrossClick click = PermitSnapClick(*plinths, *wood, *container, -0.1, -0.1);
  EXPECT_TRUE(click.plinthFound);
  EXPECT_FALSE(click.slabFound) << "as near as the plinth's corner";
}

TEST_F(CrossDimsTest, MissingWords) {
  LoadText(R"(<permit><autodim><crossdim><texts crossdim="x" plinth="y" wood="z"/></crossdim></autodim></permit>)");
  EXPECT_THROW(PermitCrossTexts(*settings), std::exception);
  try {
    PermitCrossTexts(*settings);
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("XML-Attribute plinthwood missing."), std::string::npos) << e.what();
  }
}

// Sills whose corners lie on the plinths' corners (within 0.001) give one dimension
// worded for both; sills of their own corners give the plinths' and the sills' each.
TEST_F(CrossDimsTest, SillsOnThePlinthsCornersOrOfTheirOwn) {
  LoadText(kSettings);
  struct Case {
    const char* sills;
    std::vector<API_Coord> ring;  // the sills' reference lines, their bodies on their left
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"flush outside", {{-0.055, -0.055}, {-0.055, 4.055}, {6.055, 4.055}, {6.055, -0.055}},
       {"Plinth and wood 6.400"}},
      {"0.0005 out", {{-0.0555, -0.0555}, {-0.0555, 4.0555}, {6.0555, 4.0555}, {6.0555, -0.0555}},
       {"Plinth and wood 6.400"}},
      {"0.001 out", {{-0.056, -0.056}, {-0.056, 4.056}, {6.056, 4.056}, {6.056, -0.056}},
       {"Plinth 6.400", "Wood 6.402"}},
      {"inside", {{0, 4}, {0, 0}, {6, 0}, {6, 4}}, {"Plinth 6.400", "Wood 5.710"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Host().Delete(Live(HostElemType::Wall)), NoError);
    Ring();
    for (std::size_t i = 0; i < c.ring.size(); ++i) Wall(c.ring[i], c.ring[(i + 1) % c.ring.size()], 0.145);
    Read();
    EXPECT_EQ(Pair({-0.1, -0.1}, {6.1, -0.3}), c.texts) << c.sills;
  }
}

// One pair is one step, all or nothing under every single failure of the host.
TEST_F(CrossDimsTest, APairIsAllOrNothing) {
  LoadText(kSettings);
  Ring();
  SlabMarker({{1, 1}, {5, 1}, {5, 3}, {1, 3}});
  Read();
  const CPermitCrossClick one = PermitSnapClick(*plinths, *wood, *container, 1.1, 1.1);
  const CPermitCrossClick two = PermitSnapClick(*plinths, *wood, *container, 6.3, 4.3);
  const CPermitCrossTexts texts = PermitCrossTexts(*settings);
  SpTest::SweepOptions options;
  options.allocations = false;
  options.codes = {APIERR_GENERAL};
  const SpTest::SweepReport r = Sweep(
      [&] {
        CFrameOpEnv env;
        return RunEnvCommand(
            env, false, [&] { PermitCreateCrossDim(env.Context(), *settings, texts, one, two); }, true);
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
