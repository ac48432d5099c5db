// Reinforcing planks made from a reinforcement machining of a timber plank: where
// they lie, how the parent's machinings shape them, and that none of them (nor a
// piece split off one) reaches the host.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Operations/Install.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "SpHost/Model.hpp"
#include "TimberFixture.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;

// Builds a machining of the given type code and sets just the listed par slots, each pair being an
// index into par and its value; slots not listed keep what CreateByType left in them.
std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& values) {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : values) mc->par[i] = v;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& values) { return Mc(int(code), values); }

struct Reinforce : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    InstallReinforceRuns();  // as at the add-on's start
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    // The made plank goes first, while the environment it was made in still exists; the base
    // fixture is torn down last.
    made.reset();
    env.reset();
    TimberFixture::TearDown();
  }
  // A plank 2 long along +x, 0.1 wide and 0.2 high.
  IFramePlankHandler& Parent() {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, false);
    p.SetWidth(0.1);
    p.SetHeight(0.2);
    return p;
  }
  // The reinforcing plank of the reinforcement on the side index.
  CFramePlankHandlerPlank& Make(IFramePlankHandler& parent, const Pars& pars, int sideIndex,
                                std::vector<IFramePlankHandler*>* pieces = nullptr) {
    // The static_cast below holds because this machining is created with the Reinforce code. Each
    // call replaces made, so a plank reference returned by an earlier call dangles after the next
    // one.
    auto mc = Mc(McCode::Reinforce, pars);
    made = std::make_unique<CFramePlankHandlerPlank>();
    static_cast<CFrameMcReinforce&>(*mc).MakeReinforcePlank(CFramePlankBody(&parent), sideIndex, *made, pieces);
    return *made;
  }
  // Counts the elements in the host's database, so a plank that was written by mistake shows up as
  // a difference.
  std::size_t HostElements() { return Host().Db().Elements().size(); }

  std::unique_ptr<CFrameOpEnv> env;
  std::unique_ptr<CFramePlankHandlerPlank> made;
};

// Side 1 is the face at y = -0.05, half the parent's width of 0.1. With thickness 0.03 in par 5,
// par 8 = 0 puts the piece outside, from -0.08 to -0.05, and 1 puts it inside, from -0.05 to
// -0.02. Height 0.12 about z = 0.1 gives 0.04 to 0.16. The position 0.7 in par 1 has no effect
// here: the piece runs the whole 0 to 2.
TEST_F(Reinforce, WholeLengthOutsideOrInsideTheSide) {
  IFramePlankHandler& parent = Parent();
  struct Case {
    double par8;
    double yMin, yMax;
  } cases[] = {{0, -0.08, -0.05}, {1, -0.05, -0.02}};
  for (const Case& c : cases) {
    CFramePlankHandlerPlank& plank =
        Make(parent, {{1, 0.7}, {2, 0.1}, {3, 0}, {4, 0.12}, {5, 0.03}, {6, 2}, {8, c.par8}}, 1);
    const API_Box3D box = CFramePlankBody(&plank).GetBoundBox();
    EXPECT_NEAR(box.xMin, 0, 1e-9) << c.par8;
    EXPECT_NEAR(box.xMax, 2, 1e-9) << c.par8;
    EXPECT_NEAR(box.yMin, c.yMin, 1e-9) << c.par8;
    EXPECT_NEAR(box.yMax, c.yMax, 1e-9) << c.par8;
    EXPECT_NEAR(box.zMin, 0.04, 1e-9) << c.par8;
    EXPECT_NEAR(box.zMax, 0.16, 1e-9) << c.par8;
    EXPECT_NE(plank.flags & kElemFlagNeverSave, 0u);
    EXPECT_NE(plank.flags & kElemFlagReinforcePlank, 0u);
    EXPECT_EQ(plank.parentPlank, &parent);
    EXPECT_EQ(plank.parentGuid, parent.Guid());
  }
}

TEST_F(Reinforce, GivenLengthOnTheTop) {
  IFramePlankHandler& parent = Parent();
  // With par 6 = 1 the length in par 3 counts, centred on par 1: 0.7 less and plus 0.2 gives 0.5
  // to 0.9. Side 0 is the top, so the piece stands on z = 0.2 and ends at 0.23.
  CFramePlankHandlerPlank& plank = Make(parent, {{1, 0.7}, {2, 0.05}, {3, 0.4}, {4, 0.06}, {5, 0.03}, {6, 1}}, 0);
  const API_Box3D box = CFramePlankBody(&plank).GetBoundBox();
  EXPECT_NEAR(box.xMin, 0.5, 1e-9);
  EXPECT_NEAR(box.xMax, 0.9, 1e-9);
  EXPECT_NEAR(box.zMin, 0.2, 1e-9);
  EXPECT_NEAR(box.zMax, 0.23, 1e-9);
}

TEST_F(Reinforce, AngledBeginOfTheParentCutsThePiece) {
  IFramePlankHandler& parent = Parent();
  parent.GetMcList().Add(Mc(McCode::AngledEndingBegin, {{1, 60}, {2, 90}}), kMcStateNew);
  PlaneEq cut;
  // An equal machining, made again because the list took the first one, supplies the expected
  // plane; the answer is negative for a cut at the begin.
  ASSERT_LT(Mc(McCode::AngledEndingBegin, {{1, 60}, {2, 90}})->GetEndCutPlane(CFramePlankBody(&parent), cut, false), 0);
  CFramePlankHandlerPlank& plank = Make(parent, {{2, 0.1}, {4, 0.12}, {5, 0.03}, {6, 2}}, 1);
  CPlanePoly begin;
  ASSERT_TRUE(CFramePlankBody(&plank).GetEndCutFace(true, begin));
  std::vector<Seg2D> edges;
  begin.outline.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  // Without edges the loop below would check nothing and still pass.
  ASSERT_FALSE(edges.empty());
  for (const Seg2D& e : edges) EXPECT_NEAR(cut.SignedDistance(begin.PlaneToWorld(e.x1, e.y1)), 0, 1e-6);
  // Its end stays square and where it was.
  EXPECT_NEAR(CFramePlankBody(&plank).GetBoundBox().xMax, 2, 1e-9);
}

TEST_F(Reinforce, DrillingLeavesThePieceAlone) {
  IFramePlankHandler& parent = Parent();
  parent.GetMcList().Add(Mc(McCode::Drill, {{1, 1}, {2, 0.05}, {3, 0.02}, {5, 2}}), kMcStateNew);
  CFramePlankHandlerPlank& plank = Make(parent, {{2, 0.1}, {4, 0.12}, {5, 0.03}, {6, 2}}, 1);
  // The parent's drilling is not carried over into the piece's own list, and applying a drilling
  // directly, as below, answers 0.
  EXPECT_EQ(plank.ReadMcList().Count(), 0u);
  const API_Box3D box = CFramePlankBody(&plank).GetBoundBox();
  EXPECT_NEAR(box.xMax - box.xMin, 2, 1e-9);
  CFramePlankBody body(&plank);
  EXPECT_EQ(Mc(McCode::Drill, {{1, 1}, {5, 2}})->ApplyToPlank(CFramePlankBody(&parent), body), 0);
}

TEST_F(Reinforce, PiecesAGrooveSplitsOffAreNeverSaved) {
  IFramePlankHandler& parent = Parent();
  // A groove up the whole front, deeper than the reinforcement inside it is thick.
  parent.GetMcList().Add(Mc(McCode::Groove, {{1, 1.0}, {2, 0}, {3, 1.0}, {4, 0.2}, {5, 0.03}, {6, 0.1}, {8, 2}}),
                         kMcStateNew);
  // Taken after the parent is placed, so only elements added by the reinforcement could change it.
  const std::size_t before = HostElements();
  std::vector<IFramePlankHandler*> pieces;
  CFramePlankHandlerPlank& plank = Make(parent, {{2, 0.1}, {4, 0.2}, {5, 0.02}, {6, 2}, {8, 1}}, 1, &pieces);
  ASSERT_EQ(pieces.size(), 1u);
  for (IFramePlankHandler* piece : pieces) {
    EXPECT_NE(piece->flags & kElemFlagNeverSave, 0u);
    EXPECT_NE(piece->flags & kElemFlagReinforcePlank, 0u);
  }
  // The two pieces lie either side of the groove.
  const API_Box3D first = CFramePlankBody(&plank).GetBoundBox(), second = CFramePlankBody(pieces[0]).GetBoundBox();
  // The x ranges are disjoint when the smaller end lies before the larger begin, whichever piece
  // comes first: for 0 to 0.95 and 1.05 to 2, 0.95 is less than 1.05.
  EXPECT_LT(std::min(first.xMax, second.xMax), std::max(first.xMin, second.xMin) + 1e-9);
  EXPECT_EQ(HostElements(), before);
  // Counted again after closing, since planks are saved when the environment closes.
  EXPECT_TRUE(env->Close());
  EXPECT_EQ(HostElements(), before);
}

TEST_F(Reinforce, NeedsAnEnvironment) {
  // The body's faces are all the frame needs; the environment check comes first.
  CFramePlankBody body(&Parent());
  // The body is built from the parent while the environment is open; only the making itself runs
  // without one.
  EXPECT_TRUE(env->Close());
  env.reset();
  auto mc = Mc(McCode::Reinforce, {{2, 0.1}, {4, 0.12}, {5, 0.03}, {6, 2}});
  CFramePlankHandlerPlank plank;
  try {
    static_cast<CFrameMcReinforce&>(*mc).MakeReinforcePlank(body, 1, plank);
    // Reached only if nothing was thrown; the text check below tells the expected error from any
    // other exception.
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("No environment"), std::string::npos) << e.what();
  }
}

}  // namespace
