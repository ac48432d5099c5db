// The sample house's framing steps the tests build on: the wall plates lie flat
// along each wall, centred in its thickness, in one undo step (without the plank
// part nothing changes); the front sill's cut, the upper floor's groove and the
// ground floor's joints, each a step of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "HouseSteps.hpp"
#include "FrameChecks.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/McList.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/JointParams.hpp"
#include "Operations/LapJoint.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpBlock.hpp"
#include "Plank/OpContainer.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/Tenons.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"
#include "WallPlates.hpp"

namespace {

// One absolute tolerance serves lengths and the components of unit vectors alike; the tenoned
// stud's length near the end is the exception, with a looser 1e-4.
constexpr double kTol = 1e-6;

// Input and expected result in one row: the fields up to bottomOffset shape the wall, material
// says what the command should lay on it. The rows are filled by position, so a field moved or
// inserted here shifts the values in the initialisers below.
struct WallCase {
  const char* name;
  API_Coord begin, end;
  double thickness;
  double offset;  // reference line to the near face
  // Puts the wall's body on the other side of the reference line; the expected middle changes sign
  // with it.
  bool flipped;
  // Measured from the story's level, so a wall on a story at 3.0 with 0 here has its sill bottom
  // at 3.0.
  double bottomOffset;
  const char* material;  // the plates' material, null for none
};

// The height is fixed at 2.5, and the expected top plate positions add that same 2.5, so the two
// must change together. The element is only built here; it enters the model when the caller passes
// it to Test().Create.
SpHost::Element MakeCaseWall(const WallCase& c, Int16 story = 0) {
  SpHost::Element wall = SpHost::MakeWall(c.begin, c.end, c.thickness, 2.5, story);
  wall.rec.wall().offset = c.offset;
  wall.rec.wall().flipped = c.flipped ? 1 : 0;
  wall.rec.wall().bottomOffset = c.bottomOffset;
  return wall;
}

// Common base of the fixtures below. Tests build walls with MakeCaseWall, run a command, then read
// the result back from the model's elements instead of relying on what the command reports.
struct HouseSteps : coretest::TimberFixture {
  // The frames of the timber planks of the model, by GUID order of creation.
  std::vector<std::pair<CFramePlankFrame, std::string>> Planks() {
    std::vector<std::pair<CFramePlankFrame, std::string>> out;
    CFrameOpEnv env;
    for (const SpHost::Element& e : Host().Db().Elements()) {
      // The element list can still hold entries marked deleted, and it holds the walls too; both
      // are passed over so that the size of the result is the number of live planks.
      if (e.deleted || e.Type() != HostElemType::Object) continue;
      CFramePlankHandlerPlank& plank = Timber(GetPlankX(e.rec.header().guid, true));
      CFramePlankFrame frame;
      plank.GetBottomLine3D(frame);
      out.emplace_back(frame, plank.GetMatId());
    }
    return out;
  }
};

// Six plates are expected from four walls: a sill and a top plate on three of them, none on the
// 0.07 lining. The planks come back in one flat list, so each wall has to find its own by
// position.
TEST_F(HouseSteps, PlatesLieFlatAlongTheirWallsCentredInTheThickness) {
  // The walls begin at different points, which is what lets a plank be assigned to its wall by its
  // start point alone. A new case needs a begin point away from the others.
  const WallCase cases[] = {
      {"outer wall", {0, 0}, {4, 0}, 0.3, 0, false, 0, "C24-45x145"},
      {"inner wall", {2, 0.3}, {2, 3}, 0.12, 0, false, 0, "C24-45x95"},
      {"flipped with an offset, raised", {5, 3}, {5, 0}, 0.25, 0.05, true, 0.1, "C24-45x145"},
      {"a thin lining", {7, 0}, {9, 0}, 0.07, 0, false, 0, nullptr},
  };
  for (const WallCase& c : cases) Test().Create(MakeCaseWall(c));
  // Read after the walls are created, so that their creation is not counted in the command's one
  // step.
  const size_t stepsBefore = Host().UndoDepth();

  // Starts at -1, a value no count can have, so a result of 0 or more shows that the command wrote
  // it.
  int placed = -1;
  ASSERT_EQ(PlaceWallPlates(0, true, &placed), NoError) << LogText();
  EXPECT_EQ(placed, 6);
  ASSERT_EQ(Host().UndoDepth(), stepsBefore + 1) << "one undo step";
  EXPECT_EQ(Host().UndoNames().back(), "Sparvik");

  const auto planks = Planks();
  ASSERT_EQ(planks.size(), 6u);
  std::map<std::string, int> matched;
  for (const WallCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double dx = c.end.x - c.begin.x, dy = c.end.y - c.begin.y, length = std::hypot(dx, dy);
    // The normal is the wall's direction turned 90° to the left: direction (1, 0) gives normal (0,
    // 1).
    const double ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
    // The wall's faces across its reference line, and the middle between them.
    const double side = c.flipped ? -1 : 1;
    // For the flipped wall the direction is (0, -1) and the normal (1, 0). The middle is -(0.05 +
    // 0.25 / 2) = -0.175 across, so its plates are centred on x = 5 - 0.175 = 4.825.
    const double middle = side * (c.offset + c.thickness / 2);
    int plates = 0;
    for (const auto& [f, material] : planks) {
      const double along = (f.S.x - c.begin.x) * ux + (f.S.y - c.begin.y) * uy;
      const double across = (f.S.x - c.begin.x) * nx + (f.S.y - c.begin.y) * ny;
      // A plank belongs to the wall if it starts level with the wall's begin and inside its
      // thickness. The second test must leave room, because the start lies on an edge of the
      // section: a 0.145 high plate starts 0.0725 off the middle, within the 0.15 allowed for a
      // 0.3 wall.
      if (std::fabs(along) > kTol || std::fabs(across - middle) > c.thickness / 2) continue;
      ++plates;
      // Reached only for a plank lying in this wall, so for the lining a single match already
      // fails the test.
      ASSERT_NE(c.material, nullptr) << "a wall too thin for plates got one";
      EXPECT_EQ(material, c.material);
      // Begin and end on the wall's line, the whole line long.
      EXPECT_NEAR(f.L, length, kTol);
      framechecks::ExpectVec(f.X, {ux, uy, 0}, "along the reference line", kTol);
      // Flat: the width upright, the height axis through the thickness, the section
      // centred between the faces.
      EXPECT_NEAR(std::fabs(f.Y.z), 1, kTol);
      // The sign is left open: the height axis may point to either face, and the centre computed
      // below follows whichever way it goes.
      EXPECT_NEAR(std::fabs(f.Z.x * nx + f.Z.y * ny), 1, kTol);
      EXPECT_NEAR(f.W, 0.045, kTol);
      // The start is on the section's edge, so half the height along Z leads to its centre. In the
      // 0.3 wall a start at 0.0775 with Z along the normal gives 0.0775 + 0.0725 = 0.15, the
      // middle.
      const double centre = across + (f.Z.x * nx + f.Z.y * ny) * f.H / 2;
      EXPECT_NEAR(centre, middle, kTol);
      // A sill on the wall's bottom or a top plate under its top.
      const double bottom = f.S.z - f.W / 2;
      // With the width upright, the start's z is at mid-width, hence the half width taken off for
      // the underside. On the wall raised by 0.1 the sill's underside is at 0.1 and the top
      // plate's upper side at 2.6.
      EXPECT_TRUE(std::fabs(bottom - c.bottomOffset) < kTol || std::fabs(bottom + f.W - (c.bottomOffset + 2.5)) < kTol)
          << "plate from " << bottom;
      // A sill adds 1 and a top plate 10, so 11 can only mean one of each; two sills would give 2
      // and two top plates 20, which the plain count of 2 would let through.
      matched[c.name] += bottom < c.bottomOffset + 1 ? 1 : 10;
    }
    EXPECT_EQ(plates, c.material != nullptr ? 2 : 0);
    if (c.material != nullptr) {
      EXPECT_EQ(matched[c.name], 11) << "one sill and one top plate";
    }
  }
}

// The straight wall stands on story 1, while the two unsuitable ones stand on story 0. One run per
// story therefore shows both the filter by shape and the filter by story.
TEST_F(HouseSteps, OnlyStraightWallsOfTheStoryGetPlates) {
  SpHost::Story upper;
  upper.index = 1;
  upper.level = 3;
  upper.height = 3;
  upper.name = u"Upper";
  Host().MutableDb().stories.push_back(upper);
  const WallCase straight{"straight", {0, 0}, {4, 0}, 0.3, 0, false, 0, "C24-45x145"};
  Test().Create(MakeCaseWall(straight, 1));
  SpHost::Element curved = MakeCaseWall(straight);
  // A non-zero angle is all that sets this wall apart from the straight case.
  curved.rec.wall().angle = 0.5;
  Test().Create(curved);
  SpHost::Element tapered = MakeCaseWall(straight);
  // The second thickness of 0.2 against 0.3 at the other end makes the wall taper, so no single
  // middle line or plate size would fit it.
  tapered.rec.wall().thickness1 = 0.2;
  Test().Create(tapered);

  int placed = -1;
  // A story with no suitable wall is not an error: the call returns NoError with a count of 0.
  ASSERT_EQ(PlaceWallPlates(0, true, &placed), NoError) << LogText();
  EXPECT_EQ(placed, 0) << "the ground floor has no straight wall of even thickness";
  ASSERT_EQ(PlaceWallPlates(1, true, &placed), NoError) << LogText();
  EXPECT_EQ(placed, 2);
  const auto planks = Planks();
  ASSERT_EQ(planks.size(), 2u);
  // The order of the two planks is not relied on; the smaller underside is taken as the sill and
  // the larger as the top plate.
  const double bottoms[] = {planks[0].first.S.z - planks[0].first.W / 2, planks[1].first.S.z - planks[1].first.W / 2};
  EXPECT_NEAR(std::min(bottoms[0], bottoms[1]), 3, kTol) << "the sill on the upper story's level";
  EXPECT_NEAR(std::max(bottoms[0], bottoms[1]), 3 + 2.5 - 0.045, kTol) << "the top plate under the wall's top";
}

TEST_F(HouseSteps, WithoutThePlankPartNothingChanges) {
  // This wall would get plates if the part were there, so the failure checked below comes from the
  // missing part and not from a lack of walls.
  Test().Create(MakeCaseWall({"outer", {0, 0}, {4, 0}, 0.3, 0, false, 0, "C24-45x145"}));
  kl::GetLibPartGuidMap().clear();  // as when the part is not among the loaded libraries
  const size_t stepsBefore = Host().UndoDepth();
  const size_t elements = Host().Db().ElementGuids().size();
  int placed = -1;
  EXPECT_EQ(PlaceWallPlates(0, true, &placed), kFrameError);
  EXPECT_EQ(placed, 0);
  // The undo depth and the element count are checked separately: an empty undo step would show in
  // the first only, a stray element in the second.
  EXPECT_EQ(Host().UndoDepth(), stepsBefore);
  EXPECT_EQ(Host().Db().ElementGuids().size(), elements);
  EXPECT_NE(LogText().find("Cannot find Sparvik library part"), std::string::npos) << LogText();
}

TEST_F(HouseSteps, PlacingThePlatesIsOneStepUnderEveryFault) {
  Test().Create(MakeCaseWall({"outer", {0, 0}, {4, 0}, 0.3, 0, false, 0, "C24-45x145"}));
  Test().Create(MakeCaseWall({"inner", {2, 0.3}, {2, 3}, 0.12, 0, false, 0, "C24-45x95"}));
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [] {
        int placed = 0;
        return PlaceWallPlates(0, true, &placed);
      },
      options);
  // A sweep in which no run failed would pass without having tested anything, so at least one
  // failure is required.
  EXPECT_GT(r.failures, 0u);
}

// The front wall of the sample house with its plates, and the inner wall meeting it.
struct HouseCut : HouseSteps {
  // The front wall runs along x and the inner one along y from x = 6; the tests tell their plates
  // apart by that direction. An ASSERT in a helper leaves only the helper, so after a failure here
  // the calling test still runs on.
  void PlaceFrontWallPlates() {
    Test().Create(MakeCaseWall({"front", {0, 0}, {10, 0}, 0.3, 0, false, 0, "C24-45x145"}));
    Test().Create(MakeCaseWall({"inner", {6, 0.3}, {6, 3}, 0.12, 0, false, 0, "C24-45x95"}));
    ASSERT_EQ(PlaceWallPlates(0, true, nullptr), NoError) << LogText();
  }
};

TEST_F(HouseCut, TheFrontSillIsCutWithAScarfAtTheInnerWallInOneStep) {
  PlaceFrontWallPlates();
  const size_t stepsBefore = Host().UndoDepth();
  int cut = -1;
  ASSERT_EQ(CutFrontSill(true, &cut), NoError) << LogText();
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(Host().UndoDepth(), stepsBefore + 1) << "one undo step";

  // Front wall planks: the top plate whole, the sill in two pieces overlapping by
  // the scarf around x = 6, each keeping one side of the cut pair.
  CFrameOpEnv env;
  std::vector<IFramePlankHandler*> sill;
  int topPlates = 0;
  for (const SpHost::Element& e : Host().Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object) continue;
    IFramePlankHandler* plank = GetPlankX(e.rec.header().guid, true);
    CFramePlankFrame f;
    plank->GetBottomLine3D(f);
    // Plates of the front wall have an X axis of (±1, 0, 0), those of the inner wall have no x
    // component; 0.5 parts them clearly.
    if (std::fabs(f.X.x) < 0.5) continue;  // the inner wall's plates
    // The sill's start is at z = 0.0225 and the top plate's at 2.5 - 0.0225 = 2.4775, so any limit
    // well between them would do.
    if (f.S.z > 1) {
      ++topPlates;
      EXPECT_NEAR(f.L, 10, kTol);
      EXPECT_EQ(plank->GetOps().Count(), 0u);
    } else {
      sill.push_back(plank);
    }
  }
  EXPECT_EQ(topPlates, 1);
  ASSERT_EQ(sill.size(), 2u);
  CFramePlankFrame a, b;
  sill[0]->GetBottomLine3D(a);
  sill[1]->GetBottomLine3D(b);
  // The pieces may come in either order. Frames and handlers are swapped together, so that index 0
  // is the left piece in both, as the master check below needs.
  if (a.S.x > b.S.x) std::swap(a, b), std::swap(sill[0], sill[1]);
  EXPECT_NEAR(a.S.x, 0, kTol);
  // The cut is at 6 and the scarf 0.6 long, so the left piece ends at 6.3 and the right one starts
  // at 5.7. Together they are 10.6 long, the wall's 10 plus the overlap.
  EXPECT_NEAR(a.E.x, kHouseCutX + kHouseScarfLength / 2, kTol);
  EXPECT_NEAR(b.S.x, kHouseCutX - kHouseScarfLength / 2, kTol);
  EXPECT_NEAR(b.E.x, 10, kTol);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sill[i]->GetOps().Count(), 1u);
    const CFrameOpBase& op = sill[i]->GetOps().At(0);
    EXPECT_EQ(op.type, kOpCut);
    EXPECT_EQ(op.IsMaster(), i == 0);
  }
}

TEST_F(HouseCut, WithoutAFrontSillNothingChanges) {
  // The wall runs along y, so plates do exist in the model but none of them lies along the front;
  // the command has to turn them down, not merely find an empty model.
  Test().Create(MakeCaseWall({"side", {0, 0}, {0, 8}, 0.3, 0, false, 0, "C24-45x145"}));
  ASSERT_EQ(PlaceWallPlates(0, true, nullptr), NoError) << LogText();
  const size_t stepsBefore = Host().UndoDepth();
  const size_t elements = Host().Db().ElementGuids().size();
  int cut = -1;
  EXPECT_NE(CutFrontSill(true, &cut), NoError);
  EXPECT_EQ(cut, 0);
  EXPECT_EQ(Host().UndoDepth(), stepsBefore);
  EXPECT_EQ(Host().Db().ElementGuids().size(), elements);
  EXPECT_NE(LogText().find("Cannot find any plank to cut"), std::string::npos) << LogText();
}

TEST_F(HouseCut, CuttingTheSillIsOneStepUnderEveryFault) {
  // Laid before the sweep, so that the faults fall in the cut alone.
  PlaceFrontWallPlates();
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [] {
        int cut = 0;
        return CutFrontSill(true, &cut);
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

// The second sill piece's projection copy: a fixed view on a new drawing floor,
// from 0 to the piece's length, linked to the piece; the floor and the copy come
// and go together.
TEST_F(HouseCut, TheSecondSillPieceGetsAProjectionCopyOnADrawingFloor) {
  PlaceFrontWallPlates();
  // The projection depends on the cut: while the sill is in one piece there is no second piece,
  // and the call must report an error.
  EXPECT_NE(ProjectSecondSillPiece(true, nullptr), NoError) << "the sill is not cut yet";
  ASSERT_EQ(CutFrontSill(true, nullptr), NoError) << LogText();
  const size_t stepsBefore = Host().UndoDepth();
  API_Guid copyGuid{};
  ASSERT_EQ(ProjectSecondSillPiece(true, &copyGuid), NoError) << LogText();
  EXPECT_EQ(Host().UndoDepth(), stepsBefore + 1) << "one undo step";
  const SpHost::Element* copy = Host().Db().Find(copyGuid);
  ASSERT_NE(copy, nullptr);
  EXPECT_GT(copy->rec.header().floorInd, 0) << "on the drawing floor";

  const std::string text = SillProjectionText();
  // 5.7 is the cut at 6 less half the scarf, and 10 - 5.7 = 4.3 is the length, which the view's
  // iEndX must repeat.
  EXPECT_NE(text.find("sill piece from x 5.7000 to 10.0000, length 4.3000"), std::string::npos) << text;
  EXPECT_NE(text.find(", view 1, iEndX 4.3000"), std::string::npos) << text;
  EXPECT_NE(text.find("relation 2000 (master) "), std::string::npos) << text;

  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  // Takes back the projection just made, the latest undo step, so the sweep starts from a cut sill
  // without a copy.
  Host().Undo();
  EXPECT_GT(SpTest::Sweep(
                Test(), [] { return ProjectSecondSillPiece(true, nullptr); }, options)
                .failures,
            0u);
}

// The rows sit on both sides of the limits: 0.2 still takes the wide plate and 0.1999 the narrow
// one, 0.095 is exactly as thick as the narrow plate is high, and 0.09 gets none.
TEST(PlateMaterial, ByTheWallsThickness) {
  const struct {
    double thickness;
    const char* material;
  } cases[] = {{0.3, "C24-45x145"}, {0.2, "C24-45x145"},  {0.1999, "C24-45x95"},
               {0.12, "C24-45x95"}, {0.095, "C24-45x95"}, {0.09, nullptr}};
  for (const auto& c : cases) {
    const char* got = PlateMaterialFor(c.thickness);
    // Null is turned into "none" on both sides, because a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(got != nullptr ? std::string(got) : "none", c.material != nullptr ? c.material : "none") << c.thickness;
  }
}

}  // namespace

// The upper floor of the sample house (story 1 at 3.0) with its back wall.
struct HouseFloor : HouseSteps {
  void SetUp() override {
    HouseSteps::SetUp();
    std::string blocks = coretest::kTimberBlocks;
    // The beam and joist materials go in just before the closing tag. The tag must be present in
    // the block text: otherwise find gives npos and insert throws.
    blocks.insert(blocks.find("</materials>"),
                  "<material id=\"GL30c-90x270\" shape=\"rect\" thickness=\"0.09\" height=\"0.27\"/>\n"
                  "<material id=\"C24-45x195\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"/>\n");
    LoadBlocks(blocks);
    // The story is added before the wall that refers to it by index 1.
    Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
    // Drawn from x = 10 back to 0, so its left-hand normal is (0, -1) and the body lies between y
    // = 7.7 and y = 8, inside the house.
    Test().Create(MakeCaseWall({"back", {10, 8}, {0, 8}, 0.3, 0, false, 0, "C24-45x145"}, 1));
  }
};

TEST_F(HouseFloor, TheJoistIsGroovedIntoTheBeamInASecondStep) {
  const size_t steps = Host().UndoDepth();
  API_Guid beam{}, joist{};
  ASSERT_EQ(LayBeamAndJoist(true, &beam, &joist), NoError) << LogText();
  EXPECT_FALSE(IsNullGuid(beam));
  EXPECT_FALSE(IsNullGuid(joist));
  EXPECT_TRUE(UpperFloorPlankById(kHouseBeamId) == beam) << "the groove command finds the planks by their IDs";
  EXPECT_TRUE(UpperFloorPlankById(kHouseJoistId) == joist);
  // An ID that no plank carries gives the null GUID, so callers have to test for it.
  EXPECT_TRUE(IsNullGuid(UpperFloorPlankById("RAFTER-1")));
  int grooves = 0;
  ASSERT_EQ(GrooveJoistIntoBeam(beam, joist, true, &grooves), NoError) << LogText();
  EXPECT_EQ(grooves, 1);
  EXPECT_EQ(Host().UndoDepth(), steps + 2) << "laying and grooving, a step each";

  CFrameOpEnv env;
  IFramePlankHandler* b = GetPlankX(beam, true);
  CFramePlankFrame f;
  b->GetBottomLine3D(f);
  EXPECT_NEAR(f.S.z, 3.0, kTol) << "the beam stands on the upper floor";
  // The joint shows in two places: the beam carries the machining itself, while beam and joist
  // each hold one operation for it.
  ASSERT_EQ(b->ReadMcList().Count(), 1u);
  const CFrameMcBase& groove = b->ReadMcList().At(0);
  EXPECT_EQ(groove.TypeCode(), 301);
  EXPECT_NEAR(groove.par[5], kHouseJoistSink, kTol);
  ASSERT_EQ(b->GetOps().Count(), 1u);
  EXPECT_EQ(b->GetOps().At(0).type, kOpGroove);
  EXPECT_EQ(GetPlankX(joist, true)->GetOps().Count(), 1u);
}

TEST_F(HouseFloor, EveryStepIsOneStepUnderEveryFault) {
  SpTest::SweepOptions options;
  options.undoable = false;  // the commands make their own undo steps
  EXPECT_GT(SpTest::Sweep(
                Test(), [] { return LayBeamAndJoist(true, nullptr, nullptr); }, options)
                .failures,
            0u);
  API_Guid beam{}, joist{};
  // The sweep above passes null for the GUIDs, so the planks are laid once more to get the two
  // that grooving needs.
  ASSERT_EQ(LayBeamAndJoist(true, &beam, &joist), NoError) << LogText();
  EXPECT_GT(SpTest::Sweep(
                Test(), [&] { return GrooveJoistIntoBeam(beam, joist, true, nullptr); }, options)
                .failures,
            0u);
}

// The ground floor's wall panel and its rules; the add-on's joint executors and
// appliers in place as at its start.
struct HouseJoints : HouseFloor {
  // The appliers and executors are shared state outside the fixture, so they are cleared before
  // being installed. The executors' reset has to come before InstallJoinExecutors, since a later
  // assignment would overwrite what was installed.
  void SetUp() override {
    HouseFloor::SetUp();
    ResetOpAppliers();
    InstallGrooveApplier();
    InstallTenonApplier();
    InstallLapApplier();
    JoinExecutors() = CFrameJoinExecutors();
    InstallJoinExecutors();
  }
  // Puts the shared state back for tests that follow, and calls the base last, in the reverse
  // order of SetUp.
  void TearDown() override {
    JoinExecutors() = CFrameJoinExecutors();
    TenonJointRun() = savedRun;
    ResetOpAppliers();
    HouseFloor::TearDown();
  }
  // Initialised when the fixture is constructed, which is before SetUp runs, so it holds the value
  // from before anything was installed.
  CFrameTenonJointRun savedRun = TenonJointRun();
};

TEST_F(HouseJoints, EveryJointStepIsOneStepUnderEveryFault) {
  SpTest::SweepOptions options;
  options.undoable = false;  // the commands make their own undo steps
  EXPECT_GT(SpTest::Sweep(
                Test(), [] { return LayWallPanel(true, nullptr); }, options)
                .failures,
            0u);
  std::array<API_Guid, kHousePanelPlanks> panel{};
  ASSERT_EQ(LayWallPanel(true, &panel), NoError) << LogText();
  EXPECT_GT(SpTest::Sweep(
                Test(), [&] { return RunWallPanelRules(panel, true); }, options)
                .failures,
            0u);
}

// The rules file's wall rules on the panel: studs tenoned into both plates, the
// nogging housed in every stud, the bottom plates joined at the corner.
TEST_F(HouseJoints, TheWallRulesJoinThePanelInOneStep) {
  std::array<API_Guid, kHousePanelPlanks> panel{};
  ASSERT_EQ(LayWallPanel(true, &panel), NoError) << LogText();
  const size_t steps = Host().UndoDepth();
  ASSERT_EQ(RunWallPanelRules(panel, true), NoError) << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  CFrameOpEnv env;
  // Machining codes by plank ID; a multiset because a plank can carry the same code several times
  // and the number matters.
  std::map<std::string, std::multiset<int>> codes;
  std::map<std::string, double> lengths;
  for (const SpHost::Element& e : Host().Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object) continue;
    IFramePlankHandler& p = *GetPlankX(e.rec.header().guid, true);
    CFramePlankFrame f;
    p.GetBottomLine3D(f);
    lengths[p.GetId()] = f.L;
    // Indexing creates the entry even for a plank with no machining, so the map's size counts the
    // planks. Two planks sharing an ID would fall into one entry and make the count come out
    // short.
    std::multiset<int>& c = codes[p.GetId()];
    for (std::size_t i = 0; i < p.ReadMcList().Count(); ++i) c.insert(p.ReadMcList().At(i).TypeCode());
  }
  ASSERT_EQ(codes.size(), std::size_t(kHousePanelPlanks)) << "no plank added or lost";
  for (const char* stud : {"STUD-1", "STUD-2"}) {
    EXPECT_EQ(codes[stud].count(112), 1u) << stud << ": tenoned into the bottom plate at its begin";
    EXPECT_EQ(codes[stud].count(212), 1u) << stud << ": and into the top plate at its end";
    EXPECT_EQ(codes[stud].count(401), 1u) << stud << ": the nogging's balk cut";
  }
  for (const char* king : {"KING-1", "KING-2"}) {
    EXPECT_EQ(codes[king], (std::multiset<int>{401})) << king << ": nailed, only the nogging's balk cut";
    EXPECT_NEAR(lengths[king], 1.2 - 0.045, 1e-6) << king << ": between the plates' faces, not into them";
  }
  EXPECT_EQ(codes["PLATE-2"], (std::multiset<int>{400, 400})) << "a side mortise for each stud";
  EXPECT_EQ(codes["PLATE-1"].count(400), 2u) << "the bottom plate mortised for each stud too";
  // Four housings, one each for STUD-1, STUD-2, KING-1 and KING-2.
  EXPECT_EQ(codes["NOGGING-1"], (std::multiset<int>{301, 301, 301, 301})) << "housed in every stud";
  EXPECT_EQ(codes["PLATE-1"].count(201), 1u) << "the bottom plates joined end to end";
  EXPECT_EQ(codes["PLATE-3"].count(201), 1u);
  // Mitred at the corner with the 2 mm gap, half of it off each plate across
  // the 45° mitre.
  EXPECT_NEAR(lengths["PLATE-1"], 1.2 + 0.0225 - 0.001 * std::sqrt(2.0), 1e-6);
  // 0.0225 is half of a 0.045 width, reaching out to the mitre's corner. Half the gap is 1 mm
  // square to the mitre, which is 1.414 mm along the plate at 45°, so the length is 0.4 + 0.0225 -
  // 0.001414 = 0.421086.
  EXPECT_NEAR(lengths["PLATE-3"], 0.4 + 0.0225 - 0.001 * std::sqrt(2.0), 1e-6);
  // 101 is the begin-side counterpart of 201, as 112 is of 212 on the studs.
  for (const char* plate : {"PLATE-1", "PLATE-3"}) EXPECT_EQ(codes[plate].count(101), 0u) << plate << ": its far end uncut";
  // The clear height is 1.2 - 0.045 = 1.155, as for the king studs, and a 0.05 tenon at both ends
  // makes it 1.255.
  EXPECT_NEAR(lengths["STUD-1"], 1.2 + 0.05 + 0.05 - 0.045, 1e-4) << "between the plates, a tenon into each";
}
