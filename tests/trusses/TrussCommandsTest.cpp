// The truss commands: a new line's parameters and data, its levels, the pick, select
// and clear commands, the update of a row (checked before it deletes, only its own
// trusses deleted, over trusses deleted by hand), the settings of trusses, a picked
// shape onto trusses, and every undoable command all or nothing under the fault sweep.
#include <cmath>
#include <cstring>

#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/Relations.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TrussFixture.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/TrussCommands.hpp"

namespace {

using namespace trusstest;

// A symmetric 45 degree gable, 0.3 high at both supports. It holds enough for UpdateLineTrusses to
// make a row, while a default CFrameTrussShape is turned down with an alert, so the tests store
// one or the other to choose the outcome.
CFrameTrussShape Gable() {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.supportleft = s.supportright = 0.3;
  s.roofanglea = s.roofangleb = 45;
  s.eaver1 = s.eaver2 = s.rafterthicky = 0.2;
  return s;
}

struct TrussCommands : TrussFixture {
  // Stands in for the palette page: commands append to its messages and alerts, and the tests read
  // back() right after the command they ask about.
  RecordingPage page;

  void SetUp() override {
    TrussFixture::SetUp();
    page.settings.thickness = 0.05;
  }
  // Wraps the body in a host command. A body that throws comes back as an error code, so tests
  // compare the result with NoError instead of expecting an exception.
  GSErrCode Run(const std::function<void(const CFrameCmdContext&)>& body) {
    return InCommand([&](CFrameCmdContext& ctx) { body(ctx); });
  }
  // Reads the stored lists in a command of its own. The command's result isn't checked here: if
  // opening or loading fails, the copy is not reached and the caller gets empty lists.
  CFrameTrussLists Lists(const API_Guid& line) {
    CFrameTrussLists lists;
    Run([&](const CFrameCmdContext&) {
      CFramePlacementLine l;
      l.Open(line);
      l.LoadLists();
      // Closes the parameters without writing, so that reading the lists leaves the line as it
      // was.
      l.Params().Discard();
      lists = l.lists;
    });
    return lists;
  }
  // Overwrites one list directly, without the checks of the pick command, so a test can give a
  // line guids that belong to another line. It returns void because ASSERT_EQ needs that.
  void SetList(const API_Guid& line, TrussList which, const std::vector<API_Guid>& guids) {
    ASSERT_EQ(Run([&](const CFrameCmdContext&) {
                CFramePlacementLine l;
                l.Open(line);
                l.LoadLists();
                // Starts from a copy of the loaded lists because SaveLists takes the whole set:
                // the lists other than this one are written back unchanged.
                CFrameTrussLists lists = l.lists;
                lists[which] = guids;
                l.SaveLists(lists);
              }),
              NoError);
  }
  void StoreShape(const API_Guid& line, const CFrameTrussShape& shape) {
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { StoreTrussShape(ctx, line, shape, shape.type); }), NoError);
  }
  // Searches the host's database and not a line's lists, so that trusses left behind by an update
  // are found even when no list names them.
  std::vector<API_Guid> Trusses() {
    std::vector<API_Guid> out;
    for (const API_Guid& g : Host().Db().ElementGuids(HostElemType::Object)) {
      const SpHost::Element* e = Host().Db().Find(g);
      // The database can still find a deleted element, with its flag set, so finding it is not
      // enough to count it as present.
      if (e != nullptr && !e->deleted && e->rec.object().libInd == trussPart) out.push_back(g);
    }
    return out;
  }
  static bool Readable(const API_Guid& guid) {
    HostElementRecord e{};
    return kl::GetElemByGuid(0, guid, e) == NoError;
  }
  // Gives 0 for an unreadable element, for one without a chunk store and for a missing tag alike.
  // A positive length therefore shows that the chunk is really there.
  static UInt32 ChunkLength(const API_Guid& guid, const char* tag) {
    HostElementRecord e{};
    if (kl::GetElemByGuid(0, guid, e) != NoError) return 0;
    kl::CAcadChunkStore store;
    if (store.ReadFromElem(e.header, false) != NoError) return 0;
    const kl::CAcadChunk* header = nullptr;
    return store.GetChunk(tag, &header) != nullptr && header != nullptr ? header->length : 0;
  }
};

// --- a new line -------------------------------------------------------------------------

TEST_F(TrussCommands, ANewLineFromThreeClicks) {
  // The corners are in the line's own system: x runs from p0 towards p1, and positive y lies to
  // the left. From (2, 1) to (2, 8.2) the length is 7.2, and the click at x = 8 lies 6 to the
  // right, which gives y = -6.
  SPlacementLineCorners in;
  in.p0 = {2, 1, 0};
  in.p1 = {2, 8.2, 0};
  in.p2 = {8, 4, 0};  // right of the direction north: a negative width
  ASSERT_TRUE(ComputePlacementLineCorners(in, {in.p2.x, in.p2.y}));
  EXPECT_NEAR(in.corners[1].x, 7.2, 1e-12);
  EXPECT_NEAR(in.corners[2].y, -6, 1e-12);
  EXPECT_NEAR(in.corners[3].y, -6, 1e-12);
  SPlacementLineCorners left = in;
  // The second argument alone decides the width: x = -1 lies 3 to the left of the line at x = 2,
  // so y becomes +3 although p2 is still on the right.
  ASSERT_TRUE(ComputePlacementLineCorners(left, {-1, 4}));
  EXPECT_NEAR(left.corners[2].y, 3, 1e-12) << "left of the direction: positive";
  SPlacementLineCorners flat = in;
  // With both points equal there is no direction to measure a width against, and the computation
  // answers false.
  flat.p1 = flat.p0;
  EXPECT_FALSE(ComputePlacementLineCorners(flat, {8, 4}));

  API_Guid made{};
  // Two absolute heights. The object takes the lower one, 3.0, as its level, and the points store
  // what is left: 3.2 - 3.0 = 0.2 at one side and 0 at the other.
  const SPlacementLineLevels levels{3.2, 3.0};
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { made = CreatePlacementLine(ctx, page.settings, 0, levels, in); }),
            NoError)
      << LogText();
  HostElementRecord e{};
  ASSERT_EQ(kl::GetElemByGuid(0, made, e), NoError);
  EXPECT_NEAR(e.object.level, 3.0, 1e-12) << "the lower level, above story 0 at 0";
  EXPECT_NEAR(e.object.angle, GS::HalfPi, 1e-12);
  EXPECT_NEAR(e.object.pos.x, 2, 1e-12);
  // The computed corners as library parameters: x2 and x4 carry the length 7.2, y3, y4 and diry1
  // the width -6, and z1 to z4 the heights above the object's level.
  const std::vector<std::pair<const char*, double>> expected = {
      {"x2", 7.2}, {"y3", -6}, {"x4", 7.2}, {"y4", -6}, {"z1", 0}, {"z2", 0}, {"z3", 0.2}, {"z4", 0.2},
      {"diry0", 0}, {"diry1", -6}, {"spacingMode", 1}, {"spacingValue", 0.9}, {"trussType", 1}};
  for (const auto& [name, value] : expected) EXPECT_NEAR(Param(made, name), value, 1e-9) << name;
  // A line without elements still stores four 32-bit counts, so 16 bytes, and a four-byte
  // placeholder where the guids would be.
  EXPECT_EQ(ChunkLength(made, "FTR1"), 16u);
  EXPECT_EQ(ChunkLength(made, "FTR2"), 4u);
  EXPECT_EQ(ChunkLength(made, "FTPL"), 496u);
  kl::CElemListHolderNoDup selection;
  selection.FillFromSelection(0, false, false, false, true);
  // The new line replaces whatever was selected, so the commands that work on the selected line
  // can follow at once.
  ASSERT_EQ(selection.Count(), 1u);
  EXPECT_EQ(selection.GetItem(0)->guid, made);
}

TEST_F(TrussCommands, TheLevelsOfASelectedLine) {
  const API_Guid line = Line({0, 0}, 0, 6, 4, 0);
  Host().UserSelect({line});
  SPlacementLineLevels levels{3.2, 3.0};
  double spacing = 0;
  // With 0 as the third argument the levels are written, and the spacing of 0 is not looked at.
  // Further down the same command gets 4, and there the spacing decides.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { ModifySelectedPlacementLine(ctx, page, 0, levels, spacing); }),
            NoError)
      << LogText();
  HostElementRecord e{};
  ASSERT_EQ(kl::GetElemByGuid(0, line, e), NoError);
  EXPECT_NEAR(e.object.level, 3.0, 1e-12);
  // The command writes back into levels: afterwards they are heights above the line's new level,
  // 3.2 - 3.0 = 0.2 and 3.0 - 3.0 = 0.
  EXPECT_NEAR(levels.right, 0.2, 1e-12);
  EXPECT_NEAR(levels.left, 0, 1e-12);
  EXPECT_NEAR(Param(line, "z1"), 0, 1e-12);
  EXPECT_NEAR(Param(line, "z3"), 0.2, 1e-12);
  EXPECT_NEAR(Param(line, "z4"), 0.2, 1e-12);
  EXPECT_EQ(page.messages.back(), "Worked on 1 element(s).");

  // A spacing that is no number, or too small, never reaches the line.
  for (double bad : {std::nan(""), 0.005, -1.0}) {
    // NaN compares false with every number, so a check written only as "less than the minimum"
    // would let it pass. That is why it is listed beside a small and a negative value.
    spacing = bad;
    bool ok = true;
    // A refused spacing is a false result of a command that itself succeeds. The test needs both
    // answers, the error code and ok.
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { ok = ModifySelectedPlacementLine(ctx, page, 4, levels, spacing); }),
              NoError);
    EXPECT_FALSE(ok);
    bool set = true;
    // The second way to set a spacing, by the line's guid and not by the selection, has to keep
    // the same limits.
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { set = SetLineSpacingValue(ctx, page, line, bad); }), NoError);
    EXPECT_FALSE(set);
    // 0.6 is what the fixture gave the line. It is read after both refusals, so a write from
    // either one would show here.
    EXPECT_NEAR(Param(line, "spacingValue"), 0.6, 1e-12) << bad;
  }
  // No line selected.
  Host().UserSelect({});
  // Unlike a bad spacing, a missing selection fails the command itself.
  EXPECT_NE(Run([&](const CFrameCmdContext& ctx) { ModifySelectedPlacementLine(ctx, page, 0, levels, spacing); }),
            NoError);
}

// --- picks -------------------------------------------------------------------------------

TEST_F(TrussCommands, PicksKeepEachElementOnceAndDropTheGoneOnes) {
  AllowUnansweredPrompts();
  const API_Guid line = Line({0, 0}, 0, 6, 4, 2.4);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {6, 0}, 0.2, 2.4));
  // The wall is given twice in one call and once more in the next, so duplicates have to be
  // dropped within the picked elements as well as against the stored list.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { PickLineElems(ctx, page, line, kListSupport, {wall, wall}); }),
            NoError);
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { PickLineElems(ctx, page, line, kListSupport, {wall}); }),
            NoError);
  EXPECT_EQ(Lists(line)[kListSupport], std::vector<API_Guid>{wall});
  EXPECT_EQ(page.messages.back(), "Picked selected elements (1 pcs)");

  // A deleted element goes; two new ones count 2.
  ASSERT_EQ(Host().Delete({wall}), NoError);
  const API_Guid a = Test().Create(SpHost::MakeWall({0, 4}, {6, 4}, 0.2, 2.4));
  const API_Guid b = Test().Create(SpHost::MakeWall({0, 2}, {6, 2}, 0.2, 2.4));
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { PickLineElems(ctx, page, line, kListSupport, {a, b}); }),
            NoError);
  // The deleted wall's guid was still stored before this pick. The pick cleans the list as it
  // adds, so the result holds a and b and not three entries.
  EXPECT_EQ(Lists(line)[kListSupport], (std::vector<API_Guid>{a, b}));
  EXPECT_EQ(page.messages.back(), "Picked selected elements (2 pcs)");

  // Select: the list's elements; an empty list says "Empty" and selects nothing.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { SelectLineElems(ctx, page, line, kListSupport); }), NoError);
  kl::CElemListHolderNoDup selection;
  selection.FillFromSelection(0, false, false, false, true);
  EXPECT_EQ(selection.Count(), 2u);
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { SelectLineElems(ctx, page, line, kListAvoid); }), NoError);
  EXPECT_EQ(page.messages.back(), "Empty");
  // Filling the same holder again starts from nothing. If it added to the two elements of before,
  // this count would be 2 even with an empty selection.
  selection.FillFromSelection(0, false, false, false, true);
  EXPECT_EQ(selection.Count(), 0u);

  // Clear empties the one list.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { ClearLineElems(ctx, line, kListSupport); }), NoError);
  EXPECT_TRUE(Lists(line)[kListSupport].empty());
}

// --- the row -------------------------------------------------------------------------------

TEST_F(TrussCommands, AnUpdateReplacesOnlyItsOwnRow) {
  // The line is 1.2 long with a spacing of 0.6: two gaps, so a row of three trusses.
  const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.8, 0.6);
  StoreShape(line, Gable());
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError) << LogText();
  const std::vector<API_Guid> first = Lists(line)[kListTrusses];
  ASSERT_EQ(first.size(), 3u);

  // Hand-deleted trusses: the update makes the row again without an error.
  ASSERT_EQ(Host().Delete({first[0], first[1]}), NoError);
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError) << LogText();
  const std::vector<API_Guid> second = Lists(line)[kListTrusses];
  EXPECT_EQ(second.size(), 3u);
  EXPECT_EQ(Trusses().size(), 3u);

  // A copied line naming the source's row: its update deletes none of them.
  const API_Guid copy = Line({0, 10}, 0, 1.2, 6, 2.8, 0.6);
  StoreShape(copy, Gable());
  // The copy's list names trusses that belong to the first line. Ownership has to be decided from
  // the trusses and not from the list, or this update would delete the neighbour's row. Afterwards
  // there are 3 + 3 = 6.
  SetList(copy, kListTrusses, second);
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, copy); }), NoError) << LogText();
  EXPECT_EQ(Trusses().size(), 6u);
  for (const API_Guid& g : second) EXPECT_TRUE(Readable(g));

  // A line that cannot make a row deletes nothing: the old row and its list stay.
  StoreShape(line, CFrameTrussShape{});
  // The refusal is an alert and not an error, so the command ends with NoError. What shows that
  // the check came before the deletion is the unchanged list and its still readable trusses.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError);
  EXPECT_EQ(page.alerts.back(), "Use 'Pick elems for shape' or manually specify truss dimensions from 'Edit truss shape'.");
  EXPECT_EQ(Lists(line)[kListTrusses], second);
  for (const API_Guid& g : second) EXPECT_TRUE(Readable(g));
  StoreShape(line, Gable());
  // Written straight into the parameters, past the limits of SetLineSpacingValue, so the update
  // has to check the spacing itself. At 0.001 a line of 1.2 would ask for about 1200 trusses.
  SetParams(line, {{"spacingValue", 0.001}});
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError);
  EXPECT_EQ(Trusses().size(), 6u);
}

TEST_F(TrussCommands, UpdatingARowIsAllOrNothing) {
  AllowUnansweredPrompts();
  const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.8, 0.6);
  StoreShape(line, Gable());
  // A row exists before the sweep begins, so the swept command both deletes trusses and makes new
  // ones. A failure between the two is the case that matters.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError);
  AllowFaults();
  Sweep([&](std::string& result) {
    const GSErrCode err = Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); });
    // Counts living trusses in the database. A half replaced row would show as a number other than
    // 3.
    int trusses = 0;
    for (const API_Guid& g : Host().Db().ElementGuids(HostElemType::Object)) {
      const SpHost::Element* e = Host().Db().Find(g);
      trusses += e != nullptr && !e->deleted && e->rec.object().libInd == trussPart;
    }
    result = std::to_string(trusses) + " trusses";
    return err;
  });
}

// --- trusses ---------------------------------------------------------------------------------

TEST_F(TrussCommands, EachSettingReachesTheTrusses) {
  // The polygon is a flat list of x, y and flag: these nine values are the triangle (0, 0), (6,
  // 0), (3, 2).
  const API_Guid a = Truss({0, 0}, 0, 0.045, {0, 0, 0, 6, 0, 0, 3, 2, 0});
  const API_Guid b = Truss({0, 1}, 0, 0.045, {0, 0, 0, 6, 0, 0, 3, 2, 0});
  // The values differ from what the trusses were made with, for example a thickness of 0.07
  // against 0.045, so a setting that does not arrive cannot pass unnoticed.
  CFrameTrussSettings s = page.settings;
  s.thickness = 0.07;
  s.level = 2.5;
  s.lineContour = 2, s.penContour = 5, s.lineMid = 3, s.penMid = 6, s.wireBeam = 1, s.wireOther = 1;
  s.material = 2;
  struct Case {
    int kind;
    const char* param;  // null: an element field
    double value;
  };
  const Case cases[] = {{kSetLineContour, "iLineContour", 2}, {kSetPenContour, "iPenContour", 5},
                        {kSetLineMid, "iLineMid", 3},         {kSetPenMid, "iPenMid", 6},
                        {kSetWireBeam, "iWireBeam", 1},       {kSetWireOther, "iWireOther", 1}};
  for (const Case& c : cases) {
    int n = 0;
    // One kind is applied per call although s carries all the values. The returned number counts
    // the trusses changed.
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { n = ApplyTrussSettings(ctx, c.kind, {a, b}, s, 0); }), NoError);
    EXPECT_EQ(n, 2) << c.kind;
    EXPECT_EQ(Param(a, c.param), c.value) << c.param;
    EXPECT_EQ(Param(b, c.param), c.value) << c.param;
  }
  // These four kinds end in fields of the element and not in library parameters: thickness in
  // yRatio, the others in level, mat and the header's layer. The layer comes from the last
  // argument, 3, and not from s.
  for (int kind : {int(kSetThickness), int(kSetLevel), int(kSetMaterial), int(kSetLayer)})
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { ApplyTrussSettings(ctx, kind, {a}, s, 3); }), NoError);
  HostElementRecord e{};
  ASSERT_EQ(kl::GetElemByGuid(0, a, e), NoError);
  EXPECT_EQ(e.object.yRatio, 0.07);
  EXPECT_EQ(e.object.level, 2.5);
  EXPECT_EQ(e.object.mat, 2);
  EXPECT_EQ(e.header.layer, 3);
}

TEST_F(TrussCommands, APickedShapeSitsWhereItsLineSaysOrAtTheOrigin) {
  const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.8, 0.6);
  CFrameTrussShape shape = Gable();
  shape.eaveleft = 0.5;
  StoreShape(line, shape);
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError);
  const API_Guid ofLine = Lists(line)[kListTrusses].front();
  const API_Guid loose = Truss({0, 5}, 0, 0.045, {0, 0, 0, 6, 0, 0, 3, 2, 0});
  // The outline starts at (2, 1), away from its origin, to show that applying the shape moves it.
  // It is 6 - 2 = 4 wide, and this width must survive.
  const API_Guid source = Truss({0, 9}, 0, 0.045, {2, 1, 0, 6, 1, 0, 4, 3, 0});
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { PickTrussShapePolygon(ctx, page, {source}); }), NoError);
  EXPECT_EQ(page.messages.back(), "Worked on 1 element(s).");
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { ApplyShapeToTrusses(ctx, page, {ofLine, loose}); }), NoError)
      << LogText();
  // The truss of the line takes its left edge from the line's eaveleft of 0.5, so x starts at
  // -0.5. The loose one has no line to ask and starts at 0. Both stand on y = 0.
  for (const auto& [guid, x0] : {std::pair{ofLine, -0.5}, std::pair{loose, 0.0}}) {
    ASSERT_EQ(Run([&](const CFrameCmdContext&) {
                CFrameTruss t;
                t.Open(guid);
                t.Params().Discard();
                KlgeoBox box;
                t.Polygon().GetVertexBounds(box);
                EXPECT_NEAR(box.xMin, x0, 1e-9);
                EXPECT_NEAR(box.yMin, 0, 1e-9);
                EXPECT_NEAR(box.xMax - box.xMin, 4, 1e-9);
              }),
              NoError);
  }
  // The shape as a fill where the user clicked, with the truss's ID.
  API_Guid fill{};
  // The fill keeps the polygon's own offset: its first corner (2, 1) plus the click (10, 20) gives
  // (12, 21).
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { fill = TrussPolygonToFill(ctx, source, {10, 20}); }), NoError)
      << LogText();
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&fill, &memo, HostMemoMask::Polygon | HostMemoMask::ElemInfoString), NoError);
  CklgeoPoly outline;
  EXPECT_TRUE(outline.FromMemoPolygon(memo, true));
  ASSERT_NE(memo.elemInfoString, nullptr);
  EXPECT_EQ(memo.elemInfoString->ToUtf8(), "");  // the truss has no ID yet
  // The memo is released only after the outline and the ID have been read from it.
  kl::DisposeElemMemo(memo);
  KlgeoBox box;
  outline.GetVertexBounds(box);
  EXPECT_NEAR(box.xMin, 12, 1e-9) << "the truss's polygon moved by the click";
  EXPECT_NEAR(box.yMin, 21, 1e-9);
  // Nothing with a polygon selected.
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { PickTrussShapePolygon(ctx, page, {}); }), NoError);
  EXPECT_EQ(page.alerts.back(), "Please select targets with ArchiCAD selection tool");
}

}  // namespace

namespace {

using namespace trusstest;

// Every undoable command of the page, each under the fault sweep: a failed host call
// fails the command and leaves the model as it was.
TEST_F(TrussCommands, EveryCommandIsAllOrNothing) {
  AllowUnansweredPrompts();
  const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.8, 0.6);
  StoreShape(line, Gable());
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {6, 0}, 0.2, 2.8));
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError);
  const std::vector<API_Guid> row = Lists(line)[kListTrusses];
  ASSERT_FALSE(row.empty());
  // No pick runs in this test, so the page is given a shape by hand for the "set shape" command to
  // put on the row.
  page.shape.SetRect(0, 0, 4, 1);
  SPlacementLineCorners in;
  // p0 keeps its default, so the line runs 4 along x, and the click at y = 3 gives the width.
  in.p1 = {4, 0, 0};
  ASSERT_TRUE(ComputePlacementLineCorners(in, {0, 3}));
  const std::vector<std::pair<const char*, std::function<void(const CFrameCmdContext&)>>> commands = {
      {"new line", [&](const CFrameCmdContext& ctx) { CreatePlacementLine(ctx, page.settings, 0, {2.5, 2.5}, in); }},
      {"pick", [&](const CFrameCmdContext& ctx) { PickLineElems(ctx, page, line, kListSupport, {wall}); }},
      {"clear", [&](const CFrameCmdContext& ctx) { ClearLineElems(ctx, line, kListSupport); }},
      {"type", [&](const CFrameCmdContext& ctx) { SetLineTrussType(ctx, line, 2); }},
      {"spacing", [&](const CFrameCmdContext& ctx) { SetLineSpacingValue(ctx, page, line, 0.4); }},
      {"shape", [&](const CFrameCmdContext& ctx) { StoreTrussShape(ctx, line, Gable(), 1); }},
      {"settings", [&](const CFrameCmdContext& ctx) { ApplyTrussSettings(ctx, kSetPenMid, row, page.settings, 0); }},
      {"set shape", [&](const CFrameCmdContext& ctx) { ApplyShapeToTrusses(ctx, page, row); }},
  };
  AllowFaults();
  for (const auto& [name, body] : commands) {
    SCOPED_TRACE(name);
    // A lambda cannot capture a structured binding by reference in C++17, so body is copied into a
    // capture of its own. Run's error code is what the sweep gets.
    Sweep([&, body = body] { return Run(body); });
  }
}

}  // namespace
