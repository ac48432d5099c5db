// Projection copies of timber planks: making a copy on a drawing floor, the view
// table, a copy following its master, a master following an edited or mirrored
// copy, and the drawing that shows a plank.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Plank/PlankProjection.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kEps = 1e-6;
constexpr double kDrawingLevel = 100;

// The checks are non-fatal and go component by component, so one bad vector reports each wrong
// coordinate together with the caller's text.
void ExpectNear(const FrameVec& a, const FrameVec& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}

// The data folder's timber plank (every parameter a copy uses) with the test
// materials file; planks are made in an environment as the tools make them.
struct PlankProjection : coretest::CoreFixture {
  Int32 timber = 0;

  // The base fixture comes up first. The library part is obtained before the GUID map is built,
  // the order the tests that add their own parts also keep, and the blocks with the test materials
  // are loaded last.
  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    timber = Test().TimberPlankPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    coretest::TimberFixture::LoadBlocks(coretest::kTimberBlocks);
  }
  // The blocks are state shared beyond this fixture, so they are reset here, before the base
  // fixture goes down, and the next test does not start with these materials.
  void TearDown() override {
    ResetBlocksForTest();
    CoreFixture::TearDown();
  }

  // The cast is to a reference, so a handler of another class throws std::bad_cast and ends the
  // test at this point instead of letting it go on with the wrong type.
  static CFramePlankHandlerPlank& Timber(IFramePlankHandler* plank) {
    EXPECT_NE(plank, nullptr);
    return dynamic_cast<CFramePlankHandlerPlank&>(*plank);
  }
  // Row and column count from 1 for a table and stay 0 for a plain parameter: the first cell of
  // iProjTbl is read as 1, 1. The start value -1 is what a test sees if nothing gets written.
  static double Num(CFrameElemBase& h, const char* name, Int32 row = 0, Int32 column = 0) {
    double v = -1;
    h.GetParams().GetNum(name, v, row, column);
    return v;
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) {
    CFramePlankFrame frame;
    plank.GetBottomLine3D(frame);
    return frame;
  }
  // A created plank from begin to end, a drilling 0.5 from its begin on the top
  // when asked.
  API_Guid MakePlank(const FrameVec& begin, const FrameVec& end, bool drilled = false) {
    // The plank is made in an environment of its own, so it exists as a saved element before a
    // test opens it by GUID. The handler belongs to that environment, so its GUID is read after
    // Close has created the element and before env goes out of scope.
    CFrameOpEnv env;
    CFramePlankHandlerPlank& plank = Timber(env.GetContainer().NewPlank());
    // Floor 0, layer 1 and no material.
    plank.InitNewPlank(0, 1, nullptr);
    plank.SetBegEnd(begin, end, FrameVec{0, 0, 1}, false);
    if (drilled) {
      std::unique_ptr<CFrameMcBase> drill = CFrameMcBase::CreateByType(McCode::Drill);
      // This is the value DrillAt reads back: the distance from the plank's begin, not a world
      // coordinate. It therefore stays 0.5 when the whole plank moves and changes when the plank
      // is turned end for end.
      drill->par[1] = 0.5;
      drill->par[2] = 0.02;
      drill->par[3] = 0.01;
      drill->par[5] = 1;
      plank.GetMcList().Add(std::move(drill), kMcStateNew);
    }
    EXPECT_TRUE(env.Close());
    return plank.Guid();
  }
  // The first drilling's distance from the begin, -1 without one.
  static double DrillAt(IFramePlankHandler& plank) {
    const CFrameMcList& list = plank.ReadMcList();
    // The first match in list order wins. The code 302 has to stay the one that a machining
    // created as McCode::Drill reports, or the tests with a drilled plank would get -1.
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).TypeCode() == 302) return list.At(i).par[1];
    return -1;
  }
  // Opens the relations by GUID, apart from the handlers, so it shows what has been stored for the
  // element and not what an open handler holds. The entry is returned by value because the
  // relation set it comes from ends with this function.
  static std::optional<CFrameRelation> RelationOf(const API_Guid& owner, Int32 type) {
    CFrameElemRelations read;
    read.OpenGuid(owner, false);
    for (const auto& entry : read.relations.Relations())
      if (entry.second.type == type) return entry.second;
    return std::nullopt;
  }
};

TEST_F(PlankProjection, AFixedViewCopyLiesAlongItsAxisOnTheDrawingFloor) {
  // A tilted master: its copy lies from 0 to the master's length, without tilt,
  // at the master's height on a floor 100 up.
  const API_Guid masterGuid = MakePlank({1, 2, 0.5}, {3, 2, 1.5});
  API_Guid copyGuid{};
  double length = 0;
  {
    // The inner block closes its environment before the checks start, and the copy is then opened
    // again by GUID. What is checked below is therefore the saved copy, not the handler that made
    // it.
    CFrameOpEnv env;
    const Int16 drawing = MakeDrawingStory(kDrawingLevel);
    EXPECT_EQ(drawing, 1);
    CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
    // Kept in a variable because the master's handler goes with this environment. From (1, 2, 0.5)
    // to (3, 2, 1.5) it is the square root of 2² + 1², about 2.236, the true length along the tilt
    // and not the 2 seen from above.
    length = master.GetLength();
    CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, 3, drawing));
    copyGuid = copy.Guid();
    ASSERT_FALSE(IsNullGuid(copyGuid)) << "the copy is created at once";
    ASSERT_TRUE(env.Close());
  }
  CFrameOpEnv env;
  CFramePlankHandlerPlank& copy = Timber(GetPlankX(copyGuid, true));
  EXPECT_EQ(Num(copy, "iIsProjOnly"), 1);
  EXPECT_EQ(Num(copy, "iProjTbl", 1, 1), 3);
  EXPECT_EQ(copy.IsProjection(nullptr), 3);
  EXPECT_EQ(Num(copy, "iBegX"), 0);
  EXPECT_NEAR(Num(copy, "iEndX"), length, kEps);
  EXPECT_EQ(Num(copy, "iTiltAngle"), 0);
  EXPECT_EQ(copy.Elem().object.angle, 0);
  EXPECT_EQ(copy.Elem().header.floorInd, 1);
  // The offset is the drawing floor's height negated. The frame read below comes out at the
  // master's own 0.5 and not at 100.5.
  EXPECT_NEAR(Num(copy, "iProjLevelOff"), -kDrawingLevel, kEps);
  const CFramePlankFrame frame = Frame(copy);
  EXPECT_NEAR(frame.L, length, kEps);
  ExpectNear(frame.Z, {0, 0, 1}, "a fixed view shows no tilt");
  EXPECT_NEAR(frame.S.z, 0.5, kEps) << "at the master's height";

  // The link is kept on both sides: the master names its copy under kRelProjCopy and the copy
  // names its master under kRelMaster. Updates run in both directions, so neither side may be
  // dropped alone.
  const std::optional<CFrameRelation> toCopy = RelationOf(masterGuid, kRelProjCopy);
  ASSERT_TRUE(toCopy);
  EXPECT_EQ(toCopy->guid, copyGuid);
  const std::optional<CFrameRelation> toMaster = RelationOf(copyGuid, kRelMaster);
  ASSERT_TRUE(toMaster);
  EXPECT_EQ(toMaster->guid, masterGuid);
  EXPECT_EQ(copy.ProjMasterGuid(), masterGuid);

  CFrameProjGeom geom;
  geom.viewDir = {7, 7, 7};
  // The same copy answered 3 when asked without a record. With a record, a fixed view answers 0
  // but still fills in the master's data, so a caller has to look at valid and not at the return
  // value to know whether the master was found.
  EXPECT_EQ(copy.IsProjection(&geom), 0) << "a fixed view has no free-view placement";
  EXPECT_TRUE(geom.valid) << "the master was found";
  ExpectNear(geom.masterBegin, {1, 2, 0.5}, "the master's begin");
}

TEST_F(PlankProjection, AFreeViewCopyFollowsAMovedMasterAtItsScale) {
  const struct {
    double scale;  // the view's; 0 leaves column 9 at 0
    // What GetProjScale answers. A stored 0 counts as 1, so a table whose scale was left at 0
    // still gives a full-size view.
    double expected;
  } cases[] = {{1, 1}, {0.5, 0.5}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0});
    CFrameOpEnv env;
    const Int16 drawing = MakeDrawingStory(kDrawingLevel);
    CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
    CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, kProjFree, drawing, c.scale));
    EXPECT_NEAR(copy.GetProjScale(), c.expected, kEps);
    FrameVec x, y, d;
    // For a master along the world's X, drawing Y crossed with drawing X gives the view direction:
    // (0, 0, 1) × (1, 0, 0) = (0, 1, 0). The world's Z is up on the sheet.
    EXPECT_EQ(copy.GetProjAxes(CFramePlankBody(&master), x, y, d), kProjFree);
    ExpectNear(x, {1, 0, 0}, "drawing X");
    ExpectNear(y, {0, 0, 1}, "drawing Y");
    ExpectNear(d, {0, 1, 0}, "view direction");

    // Both earlier states are taken before the master moves. The update measures the move from
    // them; taken after it, they would show no difference to carry over.
    std::unique_ptr<CFramePlankHandlerPlank> masterBefore = master.ScratchCopy();
    std::unique_ptr<CFramePlankHandlerPlank> copyBefore = copy.ScratchCopy();
    const API_Coord at = copy.Elem().object.pos;
    master.Move(1, 0, 0);
    // The order is the element to update, how it relates to the source, the source, the source's
    // earlier state and last the target's own. At scale 0.5 the master's move of 1 comes out as
    // 0.5 in the drawing.
    UpdateFromMaster(copy, kRelProjCopy, master, masterBefore.get(), copyBefore.get());
    EXPECT_NEAR(copy.Elem().object.pos.x - at.x, c.expected, kEps);
    EXPECT_NEAR(copy.Elem().object.pos.y - at.y, 0, kEps);
    // The scale acts on where the copy stands, not on its parameters: the length stays 2 at each
    // of the scales.
    EXPECT_NEAR(Num(copy, "iEndX"), 2, kEps);

    CklgeoPoly outline;
    CFrameProjGeom geom;
    // The caller owns the polygon and lends it through the record; IsProjection fills it.
    geom.outline = &outline;
    EXPECT_EQ(copy.IsProjection(&geom), kProjFree);
    EXPECT_TRUE(geom.valid);
    EXPECT_NEAR(geom.bottomLine.x1, copy.Elem().object.pos.x, kEps);
    EXPECT_NEAR(geom.bottomLine.length, 2, kEps) << "the master's begin-to-end vector seen in the view";
    double area = 0;
    ASSERT_TRUE(outline.GetArea(area));
    // The area's sign depends on the direction the contour runs, so its size is compared. It is
    // the length 2 times the master's height, in model units also at scale 0.5.
    EXPECT_NEAR(std::fabs(area), 2 * Num(master, "iHeight"), 1e-4) << "the master's side as the view sees it";
    ASSERT_TRUE(env.Close());
  }
}

TEST_F(PlankProjection, CopiesOfAStandingMasterShowItsLength) {
  // A free view keeps the master's tilt and length; a fixed view lies flat, and
  // its axes are the master body's X and height axis.
  const API_Guid masterGuid = MakePlank({1, 1, 0}, {1, 1, 2.5});
  CFrameOpEnv env;
  const Int16 drawing = MakeDrawingStory(kDrawingLevel);
  CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
  CFramePlankHandlerPlank& free = Timber(&MakeProjectionCopy(master, kProjFree, drawing));
  CFramePlankHandlerPlank& fixed = Timber(&MakeProjectionCopy(master, 4, drawing));
  EXPECT_NEAR(Num(free, "iEndX"), 2.5, kEps);
  EXPECT_NEAR(Num(free, "iTiltAngle"), Num(master, "iTiltAngle"), kEps);
  const CFramePlankFrame standing = Frame(free);
  EXPECT_NEAR(standing.L, 2.5, kEps);
  ExpectNear(standing.X, {0, 0, 1}, "the free view's copy stands as its master");
  const CFramePlankFrame lying = Frame(fixed);
  EXPECT_NEAR(lying.L, 2.5, kEps);
  ExpectNear(lying.X, {1, 0, 0}, "the fixed view's copy lies along its x axis");

  const CFramePlankBody body(&master);
  FrameVec x, y, d;
  // The return value alone does not tell whether the axes were filled. A fixed view answers
  // kProjNone and fills them from the master's body; the model plank below answers kProjNone as
  // well and fills nothing.
  EXPECT_EQ(fixed.GetProjAxes(body, x, y, d), kProjNone);
  ExpectNear(x, body.frame.X, "X");
  ExpectNear(y, body.frame.Z, "Y");
  ExpectNear(d, body.frame.Z.Cross(body.frame.X), "D");
  // A value no axis can have, so that a write by the next call would show.
  x = y = d = FrameVec{9, 9, 9};
  EXPECT_EQ(master.GetProjAxes(body, x, y, d), kProjNone);
  ExpectNear(x, {9, 9, 9}, "a model plank fills nothing");
  EXPECT_EQ(master.IsProjection(nullptr), kProjNone);
  ASSERT_TRUE(env.Close());
}

TEST_F(PlankProjection, StretchingAFixedViewCopyStretchesItsMaster) {
  // The copy's begin pulled back by 0.2 lengthens the master at its begin; its end
  // pushed on by 0.3 lengthens it at its end. The master takes the copy's
  // machining rows, which the update moves with the begin.
  const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0}, true);
  CFrameOpEnv env;
  const Int16 drawing = MakeDrawingStory(kDrawingLevel);
  CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
  CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, 1, drawing));
  // With no earlier state on either side this refreshes the copy just made. It has to come before
  // the edit, since the master later takes the copy's machining rows and the drilling must be
  // among them.
  UpdateFromMaster(copy, kRelProjCopy, master, nullptr, nullptr);
  EXPECT_NEAR(DrillAt(copy), 0.5, kEps) << "the copy carries the master's machinings";

  // Taken after the refresh, so the only differences from the edited copy are the two stretched
  // ends.
  std::unique_ptr<CFramePlankHandlerPlank> copyBefore = copy.ScratchCopy();
  copy.GetParams().SetNum("iBegX", -0.2);
  copy.GetParams().SetNum("iEndX", 2.3);
  // The reverse direction uses the same function: the master is now the target, and kRelMaster
  // says that it is the master of the source. The new length is 2.3 + 0.2 = 2.5. The drilling
  // keeps its 0.5 from the begin, so in the world it goes from 0.5 to 0.3.
  UpdateFromMaster(master, kRelMaster, copy, copyBefore.get(), nullptr);
  const CFramePlankFrame frame = Frame(master);
  ExpectNear(frame.S, {-0.2, 0, 0}, "the master's begin");
  ExpectNear(frame.E, {2.3, 0, 0}, "the master's end");
  EXPECT_NEAR(DrillAt(master), 0.5, kEps);
  ASSERT_TRUE(env.Close());
}

TEST_F(PlankProjection, AFreeViewCopyEditedInItsDrawingMovesItsMaster) {
  // At scale 0.5: a drawing move of 0.5 is a model move of 1.
  const struct {
    const char* what;
    // In drawing units: the master moves by this divided by the scale, 0.5 / 0.5 = 1.
    double dragX;     // the copy dragged in the drawing
    // In model units, unlike the drag: the master rises by the full 0.1, and the drawing then
    // shows 0.1 × 0.5 = 0.05 upwards.
    double raise;     // the copy's level raised
    // In drawing units: -0.1 / 0.5 = -0.2, so the master's begin goes to -0.2 while its end stays
    // at 2.
    double begOffX;   // iProjBegX: the copy's begin stretched in the drawing
    FrameVec begin, end;
    API_Coord copyMoved;  // how far the copy stands from its position before the edit
  } cases[] = {
      {"dragged", 0.5, 0, 0, {1, 0, 0}, {3, 0, 0}, {0.5, 0}},
      {"stretched at its begin", 0, 0, -0.1, {-0.2, 0, 0}, {2, 0, 0}, {-0.1, 0}},
      // The raise shows in the drawing (its Y is up); the drag is not made twice.
      {"dragged and raised", 0.5, 0.1, 0, {1, 0, 0.1}, {3, 0, 0.1}, {0.5, 0.05}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0});
    CFrameOpEnv env;
    const Int16 drawing = MakeDrawingStory(kDrawingLevel);
    CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
    CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, kProjFree, drawing, 0.5));
    // The earlier state must precede both the move and the stretch, as the master's change is
    // worked out from the difference.
    std::unique_ptr<CFramePlankHandlerPlank> copyBefore = copy.ScratchCopy();
    const API_Coord at = copy.Elem().object.pos;
    copy.Move(c.dragX, 0, c.raise);
    copy.GetParams().SetNum("iProjBegX", c.begOffX);
    UpdateFromMaster(master, kRelMaster, copy, copyBefore.get(), nullptr);
    const CFramePlankFrame frame = Frame(master);
    ExpectNear(frame.S, c.begin, "the master's begin");
    ExpectNear(frame.E, c.end, "the master's end");
    EXPECT_NEAR(copy.Elem().object.pos.x - at.x, c.copyMoved.x, kEps) << "the copy stays on its master's begin";
    EXPECT_NEAR(copy.Elem().object.pos.y - at.y, c.copyMoved.y, kEps);
    // The offset is used up: once the master has taken it, the copy itself stands 0.1 further left
    // and the parameter is back at 0. Its iEndX follows the master in model units, 2.2 in the
    // stretched case.
    EXPECT_EQ(Num(copy, "iProjBegX"), 0);
    EXPECT_NEAR(Num(copy, "iEndX"), frame.L, kEps);
    ASSERT_TRUE(env.Close());
  }
}

TEST_F(PlankProjection, MirroringAFreeViewCopyMirrorsItsMaster) {
  // The copy (drawing X the world's X, at the master's begin) mirrored across the
  // drawing's vertical line 3 model units right of it: the master from 0 to 2 comes
  // to lie from 4 to 6, turned to run along the drawing's X, its drilling 1.5 from
  // its begin. At scale 0.5 that line stands 1.5 right of the copy in the drawing.
  for (double scale : {1.0, 0.5}) {
    SCOPED_TRACE(scale);
    // Mirrored at 3, the begin 0 goes to 6 and the end 2 goes to 4. Turned to run along the
    // drawing's X again, the plank begins at 4. The drilling at 0.5 goes to 5.5, which is 5.5 - 4
    // = 1.5 from the new begin.
    const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0}, true);
    CFrameOpEnv env;
    const Int16 drawing = MakeDrawingStory(kDrawingLevel);
    CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
    CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, kProjFree, drawing, scale));
    CFramePlankHandlerPlank& fixed = Timber(&MakeProjectionCopy(master, 2, drawing));
    std::unique_ptr<CFramePlankHandlerPlank> copyBefore = copy.ScratchCopy();
    std::unique_ptr<CFramePlankHandlerPlank> fixedBefore = fixed.ScratchCopy();
    HostEditTransformation mirror{};
    mirror.typeID = HostEditCode::Mirror;
    // The line is given in drawing coordinates, so the 3 model units are scaled: at 0.5 it stands
    // 1.5 right of the copy.
    mirror.origin = {copy.Elem().object.pos.x + 3 * scale, 0, 0};
    mirror.direction = {0, 1};

    // Both refusals are tried on the untouched master. The frame checked below is reckoned from
    // its first place at 0 to 2, so a refused call must leave it alone.
    EXPECT_FALSE(MirrorMasterFromProjection(master, fixed, fixedBefore.get(), mirror)) << "only a free view";
    EXPECT_FALSE(MirrorMasterFromProjection(master, copy, nullptr, mirror)) << "not without the earlier state";
    ASSERT_TRUE(MirrorMasterFromProjection(master, copy, copyBefore.get(), mirror));
    const CFramePlankFrame frame = Frame(master);
    ExpectNear(frame.S, {4, 0, 0}, "the master's begin");
    ExpectNear(frame.E, {6, 0, 0}, "the master's end");
    ExpectNear(frame.Z, {0, 0, 1}, "still upright");
    EXPECT_NEAR(DrillAt(master), 1.5, kEps);
    ASSERT_TRUE(env.Close());
  }
}

TEST_F(PlankProjection, ACopyUnlikeItsMasterDoesNotCompareEqual) {
  const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0}, true);
  CFrameOpEnv env;
  const Int16 drawing = MakeDrawingStory(kDrawingLevel);
  CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
  CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, 1, drawing));
  CFramePlankHandlerPlank& free = Timber(&MakeProjectionCopy(master, kProjFree, drawing, 0.5));
  // A copy just made compares equal whichever view it has; the scale 0.5 of the free view is no
  // difference.
  EXPECT_EQ(CompareProjectionWithMaster(copy, master), 0);
  EXPECT_EQ(CompareProjectionWithMaster(free, master), 0);
  master.SetWidth(0.1);
  EXPECT_NE(CompareProjectionWithMaster(copy, master), 0) << "another width";
  // The width is put back, so the next comparison can differ by length alone. No update runs in
  // between, so the copies keep the sizes they were made with.
  master.SetWidth(copy.GetWidth());
  master.Placement().SetLength(2.5);
  EXPECT_NE(CompareProjectionWithMaster(free, master), 0) << "another length";
  ASSERT_TRUE(env.Close());
}

TEST_F(PlankProjection, AMirroredCopyWithoutItsEarlierStateStaysAsItIs) {
  const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0});
  CFrameOpEnv env;
  const Int16 drawing = MakeDrawingStory(kDrawingLevel);
  CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
  CFramePlankHandlerPlank& copy = Timber(&MakeProjectionCopy(master, 1, drawing));
  copy.flags |= kElemFlagProjMirrored;
  // The master's length now differs from the copy's 2, so an update that went through would show
  // as 3. Without the earlier state the mirrored copy is left alone and the user gets a message in
  // the log.
  master.Placement().SetLength(3);
  MasterToProj(1, copy, master, nullptr, nullptr);
  EXPECT_NEAR(Num(copy, "iEndX"), 2, kEps) << "unchanged";
  EXPECT_NE(LogText().find("MasterToProj: no previous projection - please update element manually"),
            std::string::npos);
  ASSERT_TRUE(env.Close());
}

// iProjTbl comes from the element: a short row is read as far as it goes, and a
// column that is needed but missing is an error naming the parameter.
TEST_F(PlankProjection, AShortProjectionTableIsReadAsFarAsItGoes) {
  // The parameter list is built without iProjTbl and then given a table of one row and six
  // columns. The second part below gets no such table at all.
  std::vector<SpHost::Param> params = coretest::TimberParams({"iProjTbl"});
  params.push_back(
      SpHost::NumberArrayParam("iProjTbl", HostParType::RealNum, 1, 6, {10, 0, -90, 0, 1, 0}));
  const Int32 shortPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Timber plank",
                                                                GS::Guid(TimberPlankGuid()), 0.045, 0.095, params));
  const Int32 withoutPart = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Timber plank", GS::Guid(TimberPlankGuid()), 0.045, 0.095, coretest::TimberParams({"iProjTbl"})));
  // The map is built again once both parts are added, before planks of them are opened.
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  // Opens a plank of the given part outside any environment and marks it as a projection copy,
  // which makes IsProjection turn to the table. Ownership goes from the interface pointer to one
  // of the concrete type; the handler stays the same object.
  auto open = [&](Int32 part) {
    const API_Guid guid = Test().Create(SpHost::MakeObject(part, {0, 0}, 0, 0.045, 0.095));
    const HostElementRecord rec = coretest::TimberFixture::Record(guid);
    std::unique_ptr<IFramePlankHandler> h = CFrameTypePlank().CreateHandler(&rec, nullptr);
    h->GetParams().SetNum("iIsProjOnly", 1);
    return std::unique_ptr<CFramePlankHandlerPlank>(&Timber(h.release()));
  };
  // A read that does not throw is itself a failure. Exceptions of another type are not caught here
  // and fail the test through the framework.
  auto expectError = [](const std::function<void()>& read, const char* text) {
    try {
      read();
      ADD_FAILURE() << "no error for " << text;
    } catch (const kl::CAcadException& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  };
  std::unique_ptr<CFramePlankHandlerPlank> shortTable = open(shortPart);
  EXPECT_EQ(shortTable->IsProjection(nullptr), kProjFree);
  FrameVec x, y, d;
  shortTable->GetFreeViewAxes(x, y, d);
  ExpectNear(x, {1, 0, 0}, "the free view's X from columns 3, 4 and 6");
  // A column that is not there is an error, unlike a column 9 that holds 0, which reads as scale
  // 1.
  expectError([&] { shortTable->GetProjScale(); }, "[iProjTbl] has no column 9");

  std::unique_ptr<CFramePlankHandlerPlank> without = open(withoutPart);
  expectError([&] { without->IsProjection(nullptr); }, "does not have parameter [iProjTbl]");
  const API_Guid masterGuid = MakePlank({0, 0, 0}, {2, 0, 0});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
  // Setting up a free view needs columns past the sixth, and the error names the first of them, 7.
  expectError([&] { shortTable->ProjInit(MakeProjView(kProjFree, 0.5, master), master, 0); },
              "[iProjTbl] has no column 7");
  ASSERT_TRUE(env.Close());
}

TEST_F(PlankProjection, ThePlankShownInADrawingHandsOverTheDrawingAndItsParts) {
  const API_Guid plankGuid = MakePlank({0, 0, 0}, {2, 0, 0});
  // Plain lines do for the drawing and its elements, as the test looks at nothing but their GUIDs
  // and relations.
  const API_Guid drawing = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid item = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  const API_Guid part = Test().Create(SpHost::MakeLine({0, 2}, {1, 2}));
  const API_Guid other = Test().Create(SpHost::MakeLine({0, 3}, {1, 3}));
  {
    CFrameElemRelations links;
    links.OpenGuid(drawing, true);
    // Four kinds of link on the drawing: its source plank, a numbered drawing item, a part under
    // type 0 and a layer plank. The item and the part are to be collected along with the drawing;
    // the source plank and the layer plank are not.
    links.relations.Add(kRelDrawingSource, plankGuid);
    links.relations.Add(kRelDrawingItemFirst + 3, item);
    links.relations.Add(0, part);
    links.relations.Add(kRelLayerPlank, other);
    ASSERT_EQ(links.Save(false), NoError);
  }
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(GetPlankX(plankGuid, true));
  kl::GuidSet found;
  // The drawing already names this plank as its source, yet nothing is found: the search starts
  // from the plank's own kRelProjLink, which is added next.
  plank.PrepareProjUpdate(&found, true);
  EXPECT_TRUE(found.empty()) << "a plank in no drawing";

  plank.GetRelations().Add(kRelProjLink, drawing);
  plank.PrepareProjUpdate(nullptr, false);
  EXPECT_EQ(Num(plank, "iForceUpdateProj"), 1) << "without a set the drawing is to be updated";
  plank.PrepareProjUpdate(&found, false);
  EXPECT_EQ(found, (kl::GuidSet{drawing, item, part}));
  EXPECT_EQ(plank.GetRelations().Size(), 1u) << "kept without the unlink flag";
  // Emptied, so the count of 3 comes from the unlinking call alone: it still collects the drawing
  // and its elements although it removes the link.
  found.clear();
  plank.PrepareProjUpdate(&found, true);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(plank.GetRelations().Empty()) << "unlinked";
  ASSERT_TRUE(env.Close());
}

TEST_F(PlankProjection, ResettingThePlacementRecordKeepsTheOutlineAndTheViewDirection) {
  CklgeoPoly outline;
  outline.SetRect(0, 0, 1, 1);
  CFrameProjGeom geom;
  geom.outline = &outline;
  // From (0, 0) to (3, 4) the length is 5, so the 0 after the reset is a real change. Only the
  // length is cleared, so the end point must not be taken as a sign of a valid line.
  geom.bottomLine.Set(0, 0, 3, 4);
  geom.x = geom.y = 1;
  geom.valid = true;
  geom.axisX = geom.axisY = geom.viewDir = {1, 1, 1};
  ResetPolyResult(geom);
  EXPECT_EQ(geom.outline, &outline);
  EXPECT_FALSE(outline.IsFinished()) << "emptied";
  EXPECT_EQ(geom.bottomLine.length, 0);
  EXPECT_EQ(geom.bottomLine.x2, 3) << "the line's other fields stay";
  EXPECT_FALSE(geom.valid);
  ExpectNear(geom.axisX, {}, "X");
  ExpectNear(geom.viewDir, {1, 1, 1}, "D stays");
}

TEST_F(PlankProjection, IdLabelsOfAProjectionDrawing) {
  const API_Guid plankGuid = MakePlank({0, 0, 0}, {2, 0, 0});
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = Timber(GetPlankX(plankGuid, true));
  CklgeoPoly outline;
  outline.SetRect(0, 0, 2, 0.1);
  CFrameProjLabelBox box;
  box.corner1 = {0, 0};
  box.corner2 = {2, 0.1};
  IFrameCleanupProj::ItemList items;
  plank.GetParams().SetNum("iShowID", 0);
  CreateIdCleanupItem(plank, 7, items, box, outline);
  ASSERT_EQ(items.size(), 1u) << "without a shown ID only the outline";
  EXPECT_EQ(items[0]->kind1, 0);
  EXPECT_EQ(items[0]->kind2, 2);
  EXPECT_EQ(items[0]->owner, 7);

  // A framed horizontal label of four characters centred on the box: height
  // 10 × 0.0115 × 1.25, length 4 × height × 0.8, moved by the ID offsets.
  plank.SetId("AB12");
  kl::CParamHandler& p = plank.GetParams();
  p.SetNum("iShowID", 1);
  p.SetNum("iFontSizeBase", 10);
  p.SetNum("iShowIDStyle", 2);
  p.SetNum("iFillPenIDFrame", 3);
  p.SetNum("iIDPlace", 0);
  p.SetNum("iXoffID", 0.1);
  p.SetNum("iYoffID", 0);
  items.clear();
  CreateIdCleanupItem(plank, 7, items, box, outline);
  ASSERT_EQ(items.size(), 2u);
  IFrameCleanupProj::CFrameCleanupProjItem& label = *items[1];
  EXPECT_EQ(label.kind1, 2);
  EXPECT_EQ(label.kind2, 4);
  // With these settings h is 0.14375 and length 0.46. Around the box's centre (1, 0.05) the label
  // runs from 1 - 0.23 + 0.1 = 0.87 to 1.33 in x, and from -0.021875 to 0.121875 in y.
  const double h = 10 * 0.0115 * 1.25, length = 4 * h * 0.8;
  KlgeoBox bounds;
  label.poly.GetVertexBounds(bounds);
  EXPECT_NEAR(bounds.xMin, 1 - length / 2 + 0.1, kEps);
  EXPECT_NEAR(bounds.xMax, 1 + length / 2 + 0.1, kEps);
  EXPECT_NEAR(bounds.yMin, 0.05 - h / 2, kEps);
  EXPECT_NEAR(bounds.yMax, 0.05 + h / 2, kEps) << "the strip on the left of its base line";
  EXPECT_NEAR(label.dirX, 1, kEps);
  EXPECT_NEAR(label.negX, -1, kEps);

  // Along the box's direction, placed at its first corner: pushed back by its whole length.
  box.cosA = 0;
  box.sinA = 1;
  p.SetNum("iShowIDStyle", 0);
  p.SetNum("iIDPlace", -1);
  p.SetNum("iXoffID", 0);
  items.clear();
  CreateIdCleanupItem(plank, 7, items, box, outline);
  ASSERT_EQ(items.size(), 2u);
  items[1]->poly.GetVertexBounds(bounds);
  EXPECT_NEAR(bounds.yMin, -length, kEps);
  EXPECT_NEAR(bounds.yMax, 0, kEps);
  EXPECT_NEAR(bounds.xMin, -h / 2, kEps);
  EXPECT_NEAR(bounds.xMax, h / 2, kEps);

  // Moving the label turns the move into the label's axes.
  IFrameCleanupProj::CFrameCleanupProjItem& turned = *items[1];
  // The answer 1 - 0.071875 = 0.928125 is the gap between x = 1 and the strip's edge. With false
  // as the last argument the ID offsets stay as they were.
  EXPECT_NEAR(CalcIdTextPos(plank, turned, 1, 0, false), 1 - h / 2, kEps) << "a look without moving";
  EXPECT_NEAR(Num(plank, "iXoffID"), 0, kEps);
  EXPECT_NEAR(CalcIdTextPos(plank, turned, 0.3, 0.2, true), 0, kEps);
  // The label's own axes are (0, 1) along the text and (-1, 0) to its left. The move (0.3, 0.2) is
  // 0.2 along and -0.3 to the left, which is what the two offsets store, while the polygon itself
  // shifts by the plain drawing move.
  EXPECT_NEAR(Num(plank, "iXoffID"), 0.2, kEps);
  EXPECT_NEAR(Num(plank, "iYoffID"), -0.3, kEps);
  turned.poly.GetVertexBounds(bounds);
  EXPECT_NEAR(bounds.xMin, 0.3 - h / 2, kEps);
  ASSERT_TRUE(env.Close());
}

}  // namespace
