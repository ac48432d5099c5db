// The weight and quantities of boards: a board weighs by its outline in its plane
// extruded by its thickness, wherever it stands and whatever its shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/BoardUpdate.hpp"
#include "Boards/Install.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemBoardUpdate.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "Elements/SelectionWeight.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

struct ElemBoardWeight : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    Test().LoadLibrary(SP_BOARD_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
  }
  // A standing 12 mm board of 600 kg/m3 at (x, y), turned by angle, with the outline.
  static API_Guid Board(double x, double y, double angle, const CklgeoPoly& outline) {
    API_Guid guid{};
    Command([&] {
      CFrameBoardPanel board;
      board.InitNewBoard(0, 1, 0.012, false);
      board.GetParams().SetNum("iTiltAngle", kHalfPi);
      board.GetParams().SetNum("iWeightM3", 600);
      board.Elem().object.pos.x = x;
      board.Elem().object.pos.y = y;
      board.Elem().object.angle = angle;
      board.UpdatePlane(false);
      board.SetOutline(outline);
      EXPECT_EQ(board.SaveElem(true, false), kSaveCreated);
      guid = board.Guid();
    });
    return guid;
  }
  // A 4 x 2.7 m slab of 145 mm wool standing on y 0 .. 0.145 in the layer, the
  // members the layer's planks, and the layer's cut tables written.
  static API_Guid WoolSlab(const API_Guid& layer, const std::vector<API_Guid>& members) {
    API_Guid slab{};
    EXPECT_EQ(Command([&] {
                CFrameBoardPanel board;
                board.InitNewBoard(0, 1, 0.145, true);
                board.GetParams().SetNum("iTiltAngle", kHalfPi);
                board.UpdatePlane(false);
                CklgeoPoly outline;
                outline.SetRect(0, 0, 4, 2.7);
                board.SetOutline(outline);
                board.GetRelations().Add(kRelMemberOf, layer);
                ASSERT_EQ(board.SaveElem(true, false), kSaveCreated);
                slab = board.Guid();
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                element.GetMasterElemX().Relations().Add(kRelLayerBoard, slab);
                for (const API_Guid& plank : members) element.GetMasterElemX().Relations().Add(kRelLayerPlank, plank);
                element.Save();
              }),
              NoError);
    EXPECT_EQ(Command([&] { UpdateLayerCutTables(GetOpEnvX().Context(), {layer}); }), NoError) << LogText();
    return slab;
  }
  // A timber plank from begin to end, its height along up; of the part's own 45 x 95
  // unless a width and height are given.
  API_Guid Member(const FrameVec& begin, const FrameVec& end, const FrameVec& up, double width = 0, double height = 0) {
    const API_Guid plank = Place(timber);
    EXPECT_EQ(Command([&] {
                auto& t = Timber(GetOpEnvX().GetContainer().FindOrOpenPlank(plank, true));
                if (width > 0) {
                  t.SetWidth(width);
                  t.SetHeight(height);
                }
                t.SetBegEnd(begin, end, up, false);
                t.SaveElem(true, false);
              }),
              NoError);
    return plank;
  }
};

TEST_F(ElemBoardWeight, ABoardWeighsByItsOutlineTimesItsThicknessNotByItsPlacementBox) {
  CklgeoPoly sheet;
  sheet.SetRect(0, 0, 1.2, 2.7);
  // The same sheet with its upper right 0.6 x 1.0 cut away: area 2.64, centroid
  // (1.944 - 0.54, 4.374 - 1.32) / 2.64 on the board.
  CklgeoPoly notched;
  for (const auto& [px, py] : {std::pair{0.0, 0.0}, {1.2, 0.0}, {1.2, 1.7}, {0.6, 1.7}, {0.6, 2.7}, {0.0, 2.7}})
    notched.AddPoint(px, py);
  notched.CloseContour();
  ASSERT_TRUE(notched.Finish());
  const double cx = 1.404 / 2.64, cy = 3.054 / 2.64;
  struct Case {
    const char* name;
    double x, y, angle;
    const CklgeoPoly* outline;
    double volume;
    Vec3D centre, boxMin, boxMax;
    double width, height;
  } cases[] = {
      {"an OSB sheet along x", 0, 0, 0, &sheet, 0.03888, {0.6, 0.006, 1.35}, {0, 0, 0}, {1.2, 0.012, 2.7}, 1.2, 2.7},
      {"a notched sheet along y", 2, 3, kHalfPi, &notched, 0.03168, {1.994, 3 + cx, cy}, {1.988, 3, 0},
       {2, 4.2, 2.7}, 1.2, 2.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid guid = Board(c.x, c.y, c.angle, *c.outline);
    SFrameBoardInfo info;
    ASSERT_TRUE(BoardQuery().GetBoard(guid, 0.05, info));
    EXPECT_NEAR(info.volume, c.volume, 1e-6);
    EXPECT_NEAR(info.weight.density * 1000 * info.volume, 600 * c.volume, 1e-4) << "the board's own density";
    EXPECT_NEAR(info.centre.x, c.centre.x, 1e-4);
    EXPECT_NEAR(info.centre.y, c.centre.y, 1e-4);
    EXPECT_NEAR(info.centre.z, c.centre.z, 1e-4);
    EXPECT_NEAR(info.width, c.width, 1e-6);
    EXPECT_NEAR(info.height, c.height, 1e-6);
    for (const auto& [got, want] : {std::pair{info.boxMin, c.boxMin}, {info.boxMax, c.boxMax}}) {
      EXPECT_NEAR(got.x, want.x, 1e-6);
      EXPECT_NEAR(got.y, want.y, 1e-6);
      EXPECT_NEAR(got.z, want.z, 1e-6);
    }
  }
}


// An insulation slab weighs what its cut table leaves of it (the host cuts the studs
// out of it), at the layer's insulation density when it has none of its own: the
// studs are framing, weighed once.
TEST_F(ElemBoardWeight, AnInsulationSlabLosesItsCutBodiesAndWeighsAsInsulation) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const API_Guid stud = Place(timber, {0.5, 0.07});  // 2 m along x, inside the slab
  const API_Guid slab = WoolSlab(layer, {stud});
  ASSERT_FALSE(HasFailure());

  // The stud's own body, and the slab as a whole: 4 x 2.7 x 0.145 standing on y 0 .. 0.145.
  double studVolume = 0;
  Vec3D studCentre{};
  ASSERT_EQ(Command([&] {
              IFramePlankHandler* plank = GetOpEnvX().GetContainer().FindOrOpenPlank(stud, true);
              ASSERT_NE(plank, nullptr);
              CFrameWeightInfo info;
              plank->GetWeightInfo(info);
              FrameVec at{};
              studVolume = CFramePlankBody(plank).CalcCentreOfGravity(at, info);
              studCentre = at;
            }),
            NoError);
  ASSERT_GT(studVolume, 0.008);
  const double slabVolume = 4 * 2.7 * 0.145;
  const Vec3D slabCentre{2, 0.0725, 1.35};
  const double left = slabVolume - studVolume;
  const Vec3D centre = (slabCentre * slabVolume - studCentre * studVolume) * (1 / left);

  SFrameBoardInfo info;
  ASSERT_TRUE(BoardQuery().GetBoard(slab, 0.05, info));
  EXPECT_EQ(info.kind, kBoardKindInsulation);
  EXPECT_NEAR(info.volume, left, 1e-6);
  EXPECT_NEAR(info.centre.x, centre.x, 1e-5);
  EXPECT_NEAR(info.centre.y, centre.y, 1e-5);
  EXPECT_NEAR(info.centre.z, centre.z, 1e-5);

  std::string details;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
              CFrameElemWeightSettings settings;  // insulation 30 kg/m3, boards 1100
              CFrameElemWeight weight;
              element.GetMasterElemX().CalcWeight(GetOpEnvX().Context(), settings, weight);
              details = weight.details;
            }),
            NoError);
  char expected[64];
  std::snprintf(expected, sizeof expected, ", %.3f kg, %.3f liters", left * 30, left * 1000);
  EXPECT_NE(details.find(expected), std::string::npos) << details;

  // Selected on its own, the slab weighs as its layer weighs it: the same line, not
  // the whole slab at the board density. (The add-on's start names its board part.)
  Settings().Kinds().PartGuids()[static_cast<int>(FramePart::Board)] = GS::Guid(BoardPanelGuid());
  std::string layerDetails;
  double layerKg = 0;
  CFrameElemWeight selected;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
              CFrameElemWeightSettings settings;
              element.GetMasterElemX().GetWeightSettings(settings);
              layerKg = settings.insulationKg;
              CFrameElemWeight weight;
              element.GetMasterElemX().CalcWeight(GetOpEnvX().Context(), settings, weight);
              layerDetails = weight.details;
              SFrameSelectionWeight context;
              context.selection = {slab};
              CalcSelectionWeight(GetOpEnvX().Context(), context, selected);
            }),
            NoError);
  ASSERT_FALSE(selected.details.empty());
  EXPECT_NE(layerDetails.find(selected.details), std::string::npos) << selected.details << "\n" << layerDetails;
  EXPECT_NEAR(selected.total, left * layerKg, 1e-6);
  EXPECT_NEAR(selected.centre.x, centre.x, 1e-5);
  EXPECT_NEAR(selected.centre.z, centre.z, 1e-5) << selected.details << "\n" << layerDetails;
}

// A piece of wool loses what of each member stands in it, not the member whole: a
// stud within it, a stud on its end (half in), a header running through it and past
// both its ends, a nogging lying flat across its top edge (20 mm in).
TEST_F(ElemBoardWeight, AnInsulationPieceLosesWhatOfEachMemberStandsInIt) {
  const API_Guid layer = MakeElement("L-CORE").front();
  // The piece: 4 x 2.7 standing along x, y 0 .. 0.145 its depth.
  const struct Member {
    const char* name;
    FrameVec begin, end, up;
    double width, height;  // 0: the plank's own 45 x 95
    double within;         // its volume in the piece
  } members[] = {
      {"stud", {1, 0.05, 0}, {1, 0.05, 1.9}, {0, 1, 0}, 0, 0, 0.045 * 0.095 * 1.9},
      {"end stud", {4, 0.05, 0}, {4, 0.05, 1.9}, {0, 1, 0}, 0, 0, 0.0225 * 0.095 * 1.9},
      {"header", {-0.5, 0.0725, 2}, {4.5, 0.0725, 2}, {0, 0, 1}, 0.09, 0.27, 4 * 0.09 * 0.27},
      {"flat nogging", {0.5, 0.0725, 2.68}, {1.5, 0.0725, 2.68}, {0, 0, 1}, 0.145, 0.045, 1 * 0.145 * 0.02},
  };
  std::vector<API_Guid> planks;
  for (const Member& m : members) {
    planks.push_back(Place(timber));
    ASSERT_EQ(Command([&] {
                auto& t = Timber(GetOpEnvX().GetContainer().FindOrOpenPlank(planks.back(), true));
                if (m.width > 0) {
                  t.SetWidth(m.width);
                  t.SetHeight(m.height);
                }
                t.SetBegEnd(m.begin, m.end, m.up, false);
                t.SaveElem(true, false);
              }),
              NoError);
  }
  const API_Guid slab = WoolSlab(layer, planks);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(Command([&] {
              auto* board = dynamic_cast<CFrameBoardPanel*>(GetOpEnvX().GetContainer().FindOrOpenPlank(slab, true));
              ASSERT_NE(board, nullptr);
              EXPECT_EQ(CutTableBodies(*board).size(), std::size(members)) << "every member reaches into the piece";
            }),
            NoError);
  double left = 4 * 2.7 * 0.145;
  for (const Member& m : members) left -= m.within;
  SFrameBoardInfo info;
  ASSERT_TRUE(BoardQuery().GetBoard(slab, 0.05, info));
  EXPECT_NEAR(info.volume, left, 1e-7);
}

// Members that share wood inside one piece of wool are taken out of it once where
// they overlap: a nogging lying flat across a stud, and a stud listed twice (a
// doubled stud drawn over the first), which weighs as the stud once, centre and all.
TEST_F(ElemBoardWeight, MembersOverlappingInAPieceAreTakenOutOfItOnce) {
  const double slab = 4 * 2.7 * 0.145;
  const double stud = 0.045 * 0.095 * 1.9;  // at x 1, y 0.05 .. 0.145, z 0 .. 1.9
  const double nogging = 1 * 0.145 * 0.045;  // x 0.5 .. 1.5, the whole depth, z 1.2 .. 1.245
  const double crossing = 0.045 * 0.095 * 0.045;
  const auto studAt = [&] { return Member({1, 0.05, 0}, {1, 0.05, 1.9}, {0, 1, 0}); };
  const auto weigh = [&](const std::vector<API_Guid>& members) {
    SFrameBoardInfo info;
    EXPECT_TRUE(BoardQuery().GetBoard(WoolSlab(MakeElement("L-CORE").front(), members), 0.05, info));
    return info;
  };
  const SFrameBoardInfo crossed =
      weigh({studAt(), Member({0.5, 0.0725, 1.2}, {1.5, 0.0725, 1.2}, {0, 0, 1}, 0.145, 0.045)});
  EXPECT_NEAR(crossed.volume, slab - stud - nogging + crossing, 1e-7) << "the crossing taken out once";

  const SFrameBoardInfo once = weigh({studAt()});
  const SFrameBoardInfo twice = weigh({studAt(), studAt()});
  ASSERT_FALSE(HasFailure());
  EXPECT_NEAR(once.volume, slab - stud, 1e-7);
  EXPECT_NEAR(twice.volume, once.volume, 1e-9);
  EXPECT_NEAR(twice.centre.x, once.centre.x, 1e-9);
  EXPECT_NEAR(twice.centre.y, once.centre.y, 1e-9);
  EXPECT_NEAR(twice.centre.z, once.centre.z, 1e-9);
}

}  // namespace
