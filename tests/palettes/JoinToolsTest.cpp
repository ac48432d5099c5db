// The join tools: the blocks "TBJE", "TBAD" and "TBSI" byte by byte, the page
// states, what the join-ends, adjust and join-to-side commands hand to the
// operations (recording executors), their results on real planks, and one undo
// step under every host fault.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/PlankContainer.hpp"
#include "KlHost/AcadException.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "Palettes/JoinCommands.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the bytes out with memcpy, so any offset works whatever the block's alignment. There is
// no range check: the caller must make sure that offset plus sizeof v lies inside the block, which
// the size assertions in the tests below do first.
Int32 IntAt(const unsigned char* b, std::size_t offset) {
  Int32 v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}
double DoubleAt(const unsigned char* b, std::size_t offset) {
  double v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

// --- "TBJE" and "TBAD" ---------------------------------------------------------------------------

TEST(JoinEndBlock, TheGapAndAShortBlockKeepsIt) {
  CFrameJoinEndToolSettings s;
  s.gap = 0.004;
  const auto bytes = s.ToBytes();
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_EQ(DoubleAt(bytes.data(), 0), 0.004);
  CFrameJoinEndToolSettings shown;
  // Preset to a value other than the stored 0.004, so that a refused read which had already copied
  // something would show in the gap.
  shown.gap = 0.01;
  EXPECT_FALSE(shown.FromBytes(bytes.data(), 7)) << "under 8 bytes";
  EXPECT_EQ(shown.gap, 0.01);
  ASSERT_TRUE(shown.FromBytes(bytes.data(), 8));
  EXPECT_EQ(shown.gap, 0.004);
}

TEST(JoinSideBlock, TheFieldsAtTheirOffsets) {
  CFrameJoinSideToolSettings fresh;
  const auto defaults = fresh.ToBytes();
  ASSERT_EQ(defaults.size(), 112u);
  EXPECT_EQ(defaults[16], 1) << "adjust to operators";
  EXPECT_EQ(IntAt(defaults.data(), 96), 1);
  EXPECT_EQ(IntAt(defaults.data(), 100), 1);

  // The values here are picked to differ from the defaults where the fresh block above shows them:
  // the adjust byte goes from 1 to 0, the two text positions from 1 and 1 to 2 and 0. A writer
  // that left a default in place would fail.
  CFrameJoinSideToolSettings s;
  s.gap = 0.002;
  s.cutMode = 3;
  s.endShape = 4;
  s.adjust = false;
  s.mark = true;
  s.textInLineDir = true;
  s.trimLines = true;
  s.markLines = 1;
  s.targetSurface = 5;
  s.markText = "<ID> <L>";
  s.textPosX = 2;
  s.textPosY = 0;
  s.fontSize = 3.5;
  const auto b = s.ToBytes();
  EXPECT_EQ(DoubleAt(b.data(), 0), 0.002);
  EXPECT_EQ(IntAt(b.data(), 8), 3);
  EXPECT_EQ(IntAt(b.data(), 12), 4);
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ(b[17], 1);
  EXPECT_EQ(b[18], 1);
  EXPECT_EQ(b[19], 1);
  // The four switches end at byte 19 and the next integer starts at 24. The gap must be written as
  // zeros, because the round trip below compares whole blocks and stray bytes there would make
  // equal settings differ.
  for (std::size_t i = 20; i < 24; ++i) EXPECT_EQ(b[i], 0) << "padding " << i;
  EXPECT_EQ(IntAt(b.data(), 24), 1);
  EXPECT_EQ(IntAt(b.data(), 28), 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[32]), "<ID> <L>");
  EXPECT_EQ(IntAt(b.data(), 96), 2);
  EXPECT_EQ(IntAt(b.data(), 100), 0);
  EXPECT_EQ(DoubleAt(b.data(), 104), 3.5);

  // Reads the block into a fresh object and writes it again. Comparing the bytes covers all the
  // fields at once, so a field that is written but not read back shows up as its default.
  CFrameJoinSideToolSettings back;
  back.FromBytes(b.data(), b.size());
  EXPECT_EQ(back.ToBytes(), b);
}

TEST(JoinSideBlock, ShortBlocksKeepTheTailAndTextsEndInTheirField) {
  CFrameJoinSideToolSettings s;
  // The text field runs from byte 32 to byte 95, 64 bytes. Of the 70 letters 63 fit, and byte 95
  // holds the terminator; byte 96 already belongs to the next field and must still hold its
  // default 1.
  s.markText = std::string(70, 'M');
  const auto cut = s.ToBytes();
  EXPECT_EQ(cut[95], 0) << "a long text is cut inside its field";
  EXPECT_EQ(IntAt(cut.data(), 96), 1) << "the next field is untouched";

  // All 64 bytes of the field are letters and the byte after it is 0. A reader that simply ran to
  // the next zero would return 64 letters; the expected 63 shows that the read is bounded by the
  // field, with its last byte left out.
  std::vector<unsigned char> stored(112, 0);
  std::memset(stored.data() + 32, 'T', 64);  // no terminator in the marking text
  CFrameJoinSideToolSettings read;
  read.FromBytes(stored.data(), stored.size());
  EXPECT_EQ(read.markText, std::string(63, 'T'));

  // A block of 20 bytes: the gap and the switches from it, the rest the defaults.
  CFrameJoinSideToolSettings old;
  old.gap = 0.01;
  old.mark = true;
  const auto head = old.ToBytes();
  CFrameJoinSideToolSettings shown;
  shown.markText = "kept";
  // Twenty bytes end exactly behind the four switches at 16 to 19. The marking text at 32 and the
  // text position at 96 lie beyond the end, so they keep what the object held before the call, be
  // it a set value or a default.
  shown.FromBytes(head.data(), 20);
  EXPECT_EQ(shown.gap, 0.01);
  EXPECT_TRUE(shown.mark);
  EXPECT_EQ(shown.markText, "kept");
  EXPECT_EQ(shown.textPosX, 1);
}

TEST(JoinSideBlock, ARefreshShowsOldEndShapesAsRemovingAndResetsTheSurface) {
  // Shapes 0 and 1 become 2, while 2, 3 and 4 pass unchanged. The surface is set to 4 anew in each
  // pass, so its reset is checked for every shape and not just for the converted ones.
  for (Int32 shape : {0, 1, 2, 3, 4}) {
    CFrameJoinSideToolSettings s;
    s.endShape = shape;
    s.targetSurface = 4;
    s.ForRefresh();
    EXPECT_EQ(s.endShape, shape < 2 ? 2 : shape) << shape;
    EXPECT_EQ(s.targetSurface, 0) << shape;
  }
}

TEST(JoinSidePage, ThePlaneAndTheOperatorsAndTheCutModeTexts) {
  CFrameJoinSideOperators ops;
  EXPECT_FALSE(ops.PlaneInUse());
  // One empty GUID is enough here, since the state depends on whether the operator list is empty
  // and not on what it holds. The plane counts as in use when one has been picked and the list is
  // empty; before any pick an empty list alone does not make it so.
  ops.picked = {API_Guid{}};
  ops.PlanePicked({0, 0, 1, -2.5});
  EXPECT_TRUE(ops.picked.empty()) << "a picked plane empties the operators";
  EXPECT_TRUE(ops.PlaneInUse());
  ops.picked = {API_Guid{}};
  EXPECT_FALSE(ops.PlaneInUse()) << "operators picked again win";

  // Commas separate the entries and a tab separates an entry's two wordings: the first is for
  // operators, the second for a picked plane. "Keep" has no tab and serves both cases, so both
  // lists come out with three entries in the same order.
  const std::string list =
      "Cut to operator\tCut at the plane,Cut upwards\tCut and remove part above drawing plane,Keep";
  EXPECT_EQ(CutModeTexts(list, false), (std::vector<std::string>{"Cut to operator", "Cut upwards", "Keep"}));
  EXPECT_EQ(CutModeTexts(list, true),
            (std::vector<std::string>{"Cut at the plane", "Cut and remove part above drawing plane", "Keep"}));
}

// --- the fixture --------------------------------------------------------------------------------

struct JoinTools : coretest::TimberFixture {
  // What reached the operations' executors.
  std::optional<CFrameJoinEndsSettings> joinEnds;
  std::optional<CFrameAdjustSettings> adjust;
  // Kept apart from the settings because those hold the plane by pointer. The recorder copies the
  // value while the call runs, so a test need not follow that pointer afterwards.
  std::optional<PlaneEq> cutPlane;
  std::vector<UInt32> targetFlags;

  // The executors and the input flag are reached through functions that return references to
  // shared state, so they outlast a single test. They are put back to their defaults here and
  // again in TearDown, and no test depends on what an earlier one left.
  void SetUp() override {
    TimberFixture::SetUp();
    JoinExecutors() = CFrameJoinExecutors();
    InteractiveInputFlag() = 0;
  }
  void TearDown() override {
    JoinExecutors() = CFrameJoinExecutors();
    SpSystem::ReleaseAllModifierKeys();
    SpSystem::ClearMessageBoxes();
    InteractiveInputFlag() = 0;
    TimberFixture::TearDown();
  }
  // Replaces two executors with lambdas that store their arguments and change no plank. They
  // capture this, so TearDown must replace them before the fixture goes away. The join recorder
  // returns 0, which is why the recorded runs report "Adjusted 0 pcs". Both AdjustPlanks and
  // JoinToSide arrive at the second one.
  void Record() {
    CFrameJoinExecutors& ex = JoinExecutors();
    ex.joinEndsAtPoints = [this](CFrameJointPointMap&, const CFramePlankBody&, const CFrameJoinEndsSettings& s,
                                 CFramePlankList&) {
      joinEnds = s;
      return 0;
    };
    ex.adjustTargetToCandidates = [this](CFrameCandidateMap&, const CFramePlankBody&, UInt32 flags,
                                         CFrameAdjustSettings& s, CFramePlankList&) {
      adjust.emplace(s);
      // Cleared on each call, so that a run without a plane does not show the plane of an earlier
      // run. The target flags, in contrast, pile up: their number tells how many targets were
      // handed over.
      cutPlane.reset();
      if (s.cutPlane != nullptr) cutPlane = *s.cutPlane;
      targetFlags.push_back(flags);
    };
  }
  // A plank of 0.045 x 0.095 from (x, y) at the angle, 2 m long.
  API_Guid Plank(double x, double y, double angle = 0) {
    return Test().Create(SpHost::MakeObject(timber, {x, y}, angle, 0.045, 0.095));
  }
  // Looks the plank up afresh on each call, so the length is the one after the last command. A
  // GUID without a plank gives -1, which cannot be mistaken for a measured length.
  static double Length(const API_Guid& guid) {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    return plank != nullptr ? plank->GetLength() : -1;
  }
  // Counts elements of the host's object type, the type planks are made as. Walls and texts are
  // left out, so a plank split in two raises the count by exactly one.
  std::size_t Objects() {
    kl::CElemListHolder list;
    list.Fill(HostElemType::Object, 0, true);
    return list.Count();
  }
};

// --- "TBSI" and the join-to-side page -------------------------------------------------------------

TEST_F(JoinTools, JoinToSideBlockWritesThePagesFieldsAndKeepsTheRest) {
  // Nothing stored: shown all zero with the record-set byte; written on a fresh record.
  const CFrameJointParams shown = ReadJoinToSideShown(Settings().Config());
  EXPECT_EQ(shown.flags120[0], 1);
  EXPECT_EQ(shown.extendmaxlen, 0);
  EXPECT_EQ(ReadJoinToSideForWriting(Settings().Config()).extendmaxlen, 50.0);

  // A stored record with fields the page does not write.
  CFrameJointParams stored{};
  // These three have no counterpart among the page's items. Writing the page must therefore start
  // from the stored record and overlay its own fields; building a new record would lose them.
  stored.removepart = 2;
  stored.extendmaxlen = 7;
  stored.expandopfind = 0.3;
  Settings().SetCfgBlock("TBSI", sizeof stored, 0, &stored, 1);

  CFrameJoinToSideItems items;
  items.type = kJointDovetail;
  items.tenonLength = 0.05;
  items.borderTop = 0.01;
  items.borderBottom = 0.02;
  items.sidesOrWidth = 0.06;
  items.rounding = 0.5;
  items.bottomGap = 0.001;
  items.sideGap = 0.002;
  items.topGap = 0.003;
  items.angle = 0.2;
  items.useDefaults = true;
  // Longer than the field on purpose: 23 letters and the terminator are kept. The cut happens on
  // writing, so reading the items back further down also gives 23 letters and not 30.
  items.shoeId = std::string(30, 'S');
  WriteJoinToSideSettings(Settings().Config(), items);

  const kl::CAcadChunk* header = nullptr;
  const auto* b = static_cast<const unsigned char*>(Settings().GetCfgBlock("TBSI", &header, 1));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(header->length, 280u);
  EXPECT_EQ(IntAt(b, 0), kJointDovetail);
  EXPECT_EQ(IntAt(b, 4), 2) << "remove mode kept";
  EXPECT_EQ(DoubleAt(b, 8), 7) << "maximum extension kept";
  EXPECT_EQ(DoubleAt(b, 48), 0.05);
  EXPECT_EQ(DoubleAt(b, 56), 0.01);
  EXPECT_EQ(DoubleAt(b, 64), 0.02);
  // One page item feeds two record fields, chosen by the joint type. For the dovetail its 0.06
  // goes to offset 184 and the side border at 72 stays 0; for the mortise below, the value comes
  // back through the side border.
  EXPECT_EQ(DoubleAt(b, 72), 0) << "a dovetail's width is no border";
  EXPECT_EQ(DoubleAt(b, 80), 0.5);
  EXPECT_EQ(DoubleAt(b, 88), 0.001);
  EXPECT_EQ(DoubleAt(b, 96), 0.002);
  EXPECT_EQ(DoubleAt(b, 104), 0.003);
  EXPECT_EQ(DoubleAt(b, 112), 0.2);
  EXPECT_EQ(b[120], 1);
  EXPECT_EQ(b[121], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 128)), std::string(23, 'S'));
  EXPECT_EQ(DoubleAt(b, 168), 0.3) << "kept";
  EXPECT_EQ(DoubleAt(b, 184), 0.06) << "dovetail width";

  // Tenon and mortise: item 18 is the side border.
  items.type = kJointMortise;
  items.sidesOrWidth = 0.015;
  WriteJoinToSideSettings(Settings().Config(), items);
  const CFrameJoinToSideItems back = JoinToSideItemsFrom(ReadJoinToSideShown(Settings().Config()));
  EXPECT_EQ(back.sidesOrWidth, 0.015);
  EXPECT_EQ(back.shoeId, std::string(23, 'S'));
  EXPECT_TRUE(back.useDefaults);
}

TEST_F(JoinTools, AStoredShoeIdEndsInItsField) {
  CFrameJointParams stored{};
  // Fills the whole field and leaves no room for a terminator. The expected 23 letters show that
  // the reader drops the field's last byte and does not search for a zero behind it.
  std::memset(stored.shoeid, 'X', sizeof stored.shoeid);
  stored.shoedrilly1 = 1.0;
  Settings().SetCfgBlock("TBSI", sizeof stored, 0, &stored, 1);
  EXPECT_EQ(JoinToSideItemsFrom(ReadJoinToSideShown(Settings().Config())).shoeId, std::string(23, 'X'));
}

TEST_F(JoinTools, ItemStatesByType) {
  // Each row lists items that must not be shown and items that must not be enabled. The last row
  // repeats the mortise with defaults on: the same items are hidden, but the values that a preset
  // would supply are locked.
  const struct {
    Int32 type;
    bool defaults;
    std::vector<int> hidden;
    std::vector<int> disabled;
    const char* label;
  } cases[] = {
      {kJointMortise, false, {30, 31}, {}, "Border sides:"},
      {kJointDovetail, false, {30, 31}, {}, "Dovetail width:"},
      {kJointHiddenShoe, false, {11, 12, 20, 21, 28, 29}, {}, "Dovetail width:"},
      {kJointBalkWedge, false, {21, 22, 25, 28, 30, 31}, {}, "Dovetail width:"},
      {kJointMortise, true, {30, 31}, {11, 18, 28}, "Border sides:"},
  };
  for (const auto& c : cases) {
    const CFrameJoinToSideItemStates s = JoinToSideItemStates(Settings().Texts(), c.type, c.defaults);
    for (int item : c.hidden) EXPECT_FALSE(s.shown[item]) << c.type << " item " << item;
    for (int item : c.disabled) EXPECT_FALSE(s.enabled[item]) << c.type << " item " << item;
    // Checked for every row, including the hidden shoe, where item 29 is not shown at all. Shown
    // and enabled are separate states, and turning the defaults on must not lock the box that
    // turns them off again.
    EXPECT_TRUE(s.enabled[29]) << "the defaults box itself";
    EXPECT_EQ(s.sidesLabel, c.label) << c.type;
  }
  // The table proves only that items are hidden. These checks cover the other direction, so hiding
  // too much, such as the shoe's own items 30 and 31, fails as well.
  const CFrameJoinToSideItemStates wedge = JoinToSideItemStates(Settings().Texts(), kJointBalkWedge, false);
  for (int item : {11, 18, 19, 20, 29}) EXPECT_TRUE(wedge.shown[item]) << item;
  const CFrameJoinToSideItemStates shoe = JoinToSideItemStates(Settings().Texts(), kJointHiddenShoe, false);
  EXPECT_TRUE(shoe.shown[30]);
  EXPECT_TRUE(shoe.shown[31]);
}

TEST_F(JoinTools, TheShoeEntriesFromTheBlocksFile) {
  EXPECT_TRUE(ReadShoeEntries().empty());
  LoadBlocks(R"(<sparvik><materials/><settings><balkhiddenjoints>
<shoe id="S1" name="Shoe 90"/><shoe id="S2"/><shoe id="S3" name="Shoe 140"/>
</balkhiddenjoints></settings></sparvik>)");
  const std::vector<CFrameShoeEntry> entries = ReadShoeEntries();
  ASSERT_EQ(entries.size(), 2u) << "only children with an id and a name";
  EXPECT_EQ(entries[1].name, "Shoe 140");
  // Entry numbers count from 1: S2 has no name and is skipped, so S3 is the second entry. An id
  // that is not in the list gives 1, the first entry, so the result can always select something in
  // a list that is not empty.
  EXPECT_EQ(ShoeEntryOf(entries, "S3"), 2);
  EXPECT_EQ(ShoeEntryOf(entries, "gone"), 1);
}

TEST_F(JoinTools, MaterialDefaultsFromTheBlocksFile) {
  LoadBlocks(R"(<sparvik><materials>
<material id="GL30c" shape="rect" thickness="0.09" height="0.27">
  <settings><mortisetenon len="0.08" bordertop="0.03"/></settings>
</material>
</materials>
<settings><mortisetenon len="0.05" bordertop="0.02"/><dovetail len="0.04" bordertop="0.01"/></settings></sparvik>)");
  CFrameJoinToSideItems items;
  items.useDefaults = true;
  // The mortise preset in the file says nothing about rounding. The 0.7 must vanish all the same,
  // because loading a preset replaces the old values and does not merge with them.
  items.rounding = 0.7;
  ASSERT_TRUE(ReadJoinToSideDefaults(Settings().Services(), kJointMortise, nullptr, items));
  EXPECT_EQ(items.tenonLength, 0.05);
  EXPECT_EQ(items.borderTop, 0.02);
  EXPECT_TRUE(items.useDefaults) << "the box keeps its state";
  EXPECT_NE(items.rounding, 0.7) << "every field from the preset";

  // A plank of the material takes the material's own preset.
  const API_Guid plank = Plank(0, 0);
  {
    CFrameOpEnv env;
    // The material id is changed on the handler and reaches the host when the environment closes
    // inside the undoable command. A failed close is turned into an error code, so the assertion
    // stops the test before it looks up a preset for the wrong material.
    Timber(GetPlankX(plank, true)).SetMatId("GL30c", nullptr);
    ASSERT_EQ(kl::CallUndoableCommand("mat", [&] { return env.Close(nullptr, false) ? NoError : APIERR_CANCEL; }),
              NoError);
  }
  // The lookup tries the plank's material first and then the file's general settings. GL30c has
  // its own mortise preset, so the length is 0.08 and not 0.05; it has no dovetail, so that one
  // comes from the general settings with 0.04.
  ASSERT_TRUE(ReadJoinToSideDefaults(Settings().Services(), kJointMortise, &plank, items));
  EXPECT_EQ(items.tenonLength, 0.08);
  ASSERT_TRUE(ReadJoinToSideDefaults(Settings().Services(), kJointDovetail, &plank, items))
      << "the file's, the material has none";
  EXPECT_EQ(items.tenonLength, 0.04);
  EXPECT_EQ(items.type, kJointDovetail);
  EXPECT_FALSE(ReadJoinToSideDefaults(Settings().Services(), kJointBalkWedge, &plank, items)) << "no such preset";
  EXPECT_FALSE(ReadJoinToSideDefaults(Settings().Services(), kJointHiddenShoe, &plank, items));
  // Still the dovetail's value: a lookup that finds no preset returns false and leaves the length
  // alone.
  EXPECT_EQ(items.tenonLength, 0.04);
}

// --- picking the plane --------------------------------------------------------------------------

TEST_F(JoinTools, PickingThePlane) {
  CFrameJoinSideOperators ops;
  ops.picked = {Plank(0, 0)};
  std::string status;
  // Starts at -1, a value the flag never takes in this test, so a picker that was not called
  // cannot look like one that saw 0 or 1.
  int flagDuringPick = -1;
  const auto picker = [&](std::array<double, 4>& plane) {
    flagDuringPick = InteractiveInputFlag();
    plane = {0, 0, 1, -1.5};
    return true;
  };
  EXPECT_FALSE(PickAdjustPlane(Settings().Texts(), ops, picker, status)) << "floor plan";
  EXPECT_EQ(status, "Only 3D-window supported");
  EXPECT_EQ(ops.picked.size(), 1u);

  Host().MutableDb().windowType = HostDatabaseType::ThreeD;
  // Stands for an input already running elsewhere. The pick must refuse and leave the flag at 1;
  // clearing it would let a second input start while the first is still waiting.
  InteractiveInputFlag() = 1;
  status.clear();
  EXPECT_FALSE(PickAdjustPlane(Settings().Texts(), ops, picker, status)) << "another input waits";
  EXPECT_EQ(InteractiveInputFlag(), 1) << "not ours to clear";
  InteractiveInputFlag() = 0;

  ASSERT_TRUE(PickAdjustPlane(Settings().Texts(), ops, picker, status));
  EXPECT_EQ(flagDuringPick, 1);
  EXPECT_EQ(InteractiveInputFlag(), 0);
  EXPECT_TRUE(ops.picked.empty());
  EXPECT_EQ(ops.plane, (std::array<double, 4>{0, 0, 1, -1.5}));
  EXPECT_FALSE(status.empty());

  // Cancelled or failed: nothing changes and the flag is free again.
  ops.picked = {Plank(0, 3)};
  EXPECT_FALSE(PickAdjustPlane(
      Settings().Texts(), ops, [](std::array<double, 4>&) { return false; }, status));
  // The exception passes through to the caller, so the flag has to be released while the stack
  // unwinds. If it stayed at 1, later picks and commands would be refused.
  EXPECT_THROW(
      PickAdjustPlane(
          Settings().Texts(), ops, [](std::array<double, 4>&) -> bool { throw std::runtime_error("x"); }, status),
      std::runtime_error);
  EXPECT_EQ(InteractiveInputFlag(), 0);
  EXPECT_EQ(ops.picked.size(), 1u);
}

// --- what the commands hand over ----------------------------------------------------------------

TEST_F(JoinTools, JoinEndsHandsOverModeExtensionGapAndTheRuleFlag) {
  Record();
  const API_Guid a = Plank(0, 0);
  const API_Guid b = Plank(1, -1, kPi / 2);
  CFrameJoinToolResult result;
  ASSERT_EQ(JoinEnds(Settings().Services(), {a, b}, 0.004, nullptr, &result, true), NoError) << LogText();
  ASSERT_TRUE(joinEnds.has_value());
  // Of the values checked here the caller passes in just the gap. Mode 1 and the maximum extension
  // of 50 are set by the command itself.
  EXPECT_EQ(joinEnds->mode, 1);
  EXPECT_EQ(joinEnds->maxExtension, 50.0);
  EXPECT_EQ(joinEnds->jointGap, 0.004);
  EXPECT_TRUE(joinEnds->fromRules);
  EXPECT_FALSE(joinEnds->useRefPoint);
  EXPECT_TRUE(joinEnds->fixedPoints.empty());
  EXPECT_TRUE(result.ran);
  EXPECT_EQ(result.targetsText, "Picked selected elements (2 pcs)");
  EXPECT_EQ(result.text, "Adjusted 0 pcs");
}

TEST_F(JoinTools, WithoutTargetsNothingRuns) {
  Record();
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5));
  const std::size_t steps = Host().UndoDepth();
  CFrameJoinToolResult result;
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // A wall is no valid target, so nothing is left to work on. The command still returns NoError,
  // and a caller must look at result.ran to tell this from a real run.
  EXPECT_EQ(JoinEnds(Settings().Services(), {wall}, 0, nullptr, &result, false), NoError);
  EXPECT_FALSE(result.ran);
  EXPECT_EQ(Host().UndoDepth(), steps);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please select targets with ArchiCAD selection tool");
  EXPECT_FALSE(joinEnds.has_value());
}

TEST_F(JoinTools, AdjustHandsOverTheCutAndTheMarkingModes) {
  Record();
  const API_Guid target = Plank(0, 0);
  const API_Guid op = Plank(1, -1, kPi / 2);
  const struct {
    bool mark;
    Int32 surface;
    unsigned char domark;
    // The expected side is the surface plus one when a surface is chosen: 2 gives 3 and 5 gives 6,
    // both with mode 2. Surface 0 gives mode 1 and no side, and with marking off the chosen
    // surface 3 is ignored.
    unsigned char side;
  } cases[] = {{false, 3, 0, 0}, {true, 0, 1, 0}, {true, 2, 2, 3}, {true, 5, 2, 6}};
  for (const auto& c : cases) {
    CFrameJoinSideToolSettings s;
    s.gap = 0.003;
    s.cutMode = 2;
    s.endShape = 3;
    s.adjust = false;
    s.mark = c.mark;
    s.targetSurface = c.surface;
    s.markText = "<ID>";
    s.markLines = 1;
    s.textPosX = 2;
    s.textPosY = 0;
    s.fontSize = 2.5;
    s.textInLineDir = true;
    s.trimLines = true;
    CFrameJoinSideOperators ops;
    ops.picked = {op};
    // Emptied in each pass, so a command that never reaches the executor fails the has_value check
    // and cannot pass on the values of the previous case.
    adjust.reset();
    targetFlags.clear();
    CFrameJoinToolResult result;
    ASSERT_EQ(AdjustPlanks(Settings().Services(), s, {target}, ops, nullptr, &result, true), NoError) << LogText();
    ASSERT_TRUE(adjust.has_value());
    const CFrameJointParams& j = adjust->joint;
    EXPECT_EQ(j.type, 1000);
    EXPECT_EQ(j.removepart, 2);
    EXPECT_EQ(j.endshape, 3);
    EXPECT_EQ(j.jointgap, 0.003);
    EXPECT_EQ(j.extendmaxlen, 50.0);
    // The switch is turned round on the way: adjust false becomes dontcuttarget 1. The default
    // settings at the end of the test give 0.
    EXPECT_EQ(j.dontcuttarget, 1);
    EXPECT_EQ(adjust->marks.domark, c.domark) << c.surface;
    EXPECT_EQ(adjust->marks.markside, c.side) << c.surface;
    EXPECT_EQ(adjust->marks.marktext, "<ID>");
    EXPECT_EQ(adjust->marks.marklines, 1);
    EXPECT_EQ(adjust->marks.markposx, 2);
    EXPECT_EQ(adjust->marks.markposy, 0);
    EXPECT_EQ(adjust->marks.markfontsize, 2.5);
    EXPECT_EQ(adjust->marks.markdir, 1);
    EXPECT_TRUE(adjust->markClip);
    EXPECT_TRUE(adjust->dropRemnants) << "Shift not held";
    EXPECT_FALSE(cutPlane.has_value());
    ASSERT_EQ(targetFlags.size(), 1u);
    // 5 is 1 plus 4. Turning marking on drops the bit 4 and leaves the 1, which is set in both
    // cases.
    EXPECT_EQ(targetFlags[0] & 0xF, c.mark ? 1u : 5u) << "marking host elements: not limited to own kinds";
    EXPECT_EQ(result.operatorsText, "1 elements");
    EXPECT_EQ(result.text, "Adjusted 0 pcs, markings 0 pcs");
  }
  CFrameJoinSideToolSettings stored;
  ASSERT_TRUE(ReadJoinSideSettings(Settings().Config(), stored)) << "written before running";
  // The 5 comes from the last row of the table, so the settings are stored on each run and the
  // latest ones win.
  EXPECT_EQ(stored.targetSurface, 5);

  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  CFrameJoinSideOperators ops;
  ops.picked = {op};
  ASSERT_EQ(AdjustPlanks(Settings().Services(), CFrameJoinSideToolSettings(), {target}, ops, nullptr, nullptr, true),
            NoError);
  EXPECT_FALSE(adjust->dropRemnants) << "Shift held";
  EXPECT_EQ(adjust->joint.dontcuttarget, 0);
}

TEST_F(JoinTools, AdjustWithoutOperatorsTakesAllStructuralElementsAndAPlaneNone) {
  Record();
  const API_Guid target = Plank(0, 0);
  Plank(1, -1, kPi / 2);
  Plank(5, 5);
  Test().Create(SpHost::MakeWall({0, 3}, {4, 3}, 0.2, 2.5));
  Test().Create(SpHost::MakeText({1, 1}, "Hall", 1));
  CFrameJoinToolResult result;
  ASSERT_EQ(AdjustPlanks(Settings().Services(), CFrameJoinSideToolSettings(), {target}, CFrameJoinSideOperators(),
                         nullptr, &result, true),
            NoError)
      << LogText();
  EXPECT_EQ(result.operatorsText, "Picked all elements (3 pcs)") << "two planks and the wall, not the target again";
  // Counts the second and third plank and the wall. The text is not structural and drops out, and
  // the target is left out so that it is not adjusted to itself.
  EXPECT_EQ(result.operators, 3);

  CFrameJoinSideOperators plane;
  plane.PlanePicked({0, 0, 1, -0.05});
  ASSERT_EQ(AdjustPlanks(Settings().Services(), CFrameJoinSideToolSettings(), {target}, plane, nullptr, &result, true),
            NoError);
  EXPECT_EQ(result.operatorsText, "Not selected and drawing plane exists - using it");
  EXPECT_EQ(result.operators, 0);
  ASSERT_TRUE(cutPlane.has_value());
  EXPECT_EQ(cutPlane->c, 1);
  EXPECT_EQ(cutPlane->d, -0.05);
}

TEST_F(JoinTools, JoinToSideHandsOverTheStoredJoint) {
  Record();
  const API_Guid target = Plank(0, 0);
  const API_Guid op = Plank(1, -1, kPi / 2);
  CFrameJoinToSideItems items;
  items.type = kJointBalkWedge;
  items.borderTop = 0;
  items.sidesOrWidth = 0.07;
  items.bottomGap = 0.01;
  items.sideGap = 0.02;
  items.topGap = 0.005;
  items.angle = 0.3;
  CFrameJoinToolResult result;
  ASSERT_EQ(JoinToSide(Settings().Services(), items, {target}, {op}, nullptr, &result, true), NoError) << LogText();
  ASSERT_TRUE(adjust.has_value());
  const CFrameJointParams& j = adjust->joint;
  EXPECT_EQ(j.type, kJointBalkWedge);
  // For the wedge a border top of 0 is replaced by -0.04, and the bottom gap, side gap and angle
  // entered above are handed over as 0. The top gap passes through unchanged.
  EXPECT_EQ(j.bordertop, -0.04);
  EXPECT_EQ(j.endgap, 0);
  EXPECT_EQ(j.sidegap, 0);
  EXPECT_EQ(j.angle, 0);
  EXPECT_EQ(j.topgap, 0.005);
  EXPECT_EQ(j.tenonusewidth, 1);
  EXPECT_EQ(j.bottomwidth, 0.07);
  EXPECT_EQ(j.extendmaxlen, 50.0);
  EXPECT_EQ(j.flags120[0], 1);
  EXPECT_EQ(result.operatorsText, "1 elements");
  EXPECT_EQ(result.text, "Male joints 0, female joints 0");
  // The replacement is made in the copy given to the executor. If it were stored, the page would
  // show -0.04 the next time it opens, and not the 0 the user entered.
  EXPECT_EQ(ReadJoinToSideShown(Settings().Config()).bordertop, 0) << "the block keeps what the page shows";

  // A set border top stays; tenon and mortise keeps its gaps and uses no width.
  items.borderTop = 0.01;
  ASSERT_EQ(JoinToSide(Settings().Services(), items, {target}, {op}, nullptr, &result, true), NoError);
  EXPECT_EQ(adjust->joint.bordertop, 0.01);
  items.type = kJointMortise;
  ASSERT_EQ(JoinToSide(Settings().Services(), items, {target}, {op}, nullptr, &result, true), NoError);
  EXPECT_EQ(adjust->joint.sidegap, 0.02);
  EXPECT_EQ(adjust->joint.angle, 0.3);
  EXPECT_EQ(adjust->joint.tenonusewidth, 0);
  // The same 0.07 that the wedge used as its bottom width now arrives as the side border, since
  // the item's meaning depends on the joint type.
  EXPECT_EQ(adjust->joint.borderside, 0.07);
}

// --- real runs and faults -----------------------------------------------------------------------

TEST_F(JoinTools, AdjustCutsTheTargetAtTheOperatorInOneStep) {
  InstallJoinExecutors();
  const API_Guid target = Plank(0, 0);
  const API_Guid op = Plank(1, -1, kPi / 2);
  CFrameJoinSideOperators ops;
  ops.picked = {op};
  const std::size_t steps = Host().UndoDepth();
  CFrameJoinToolResult result;
  ASSERT_EQ(AdjustPlanks(Settings().Services(), CFrameJoinSideToolSettings(), {target}, ops, nullptr, &result, true),
            NoError)
      << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one undo step";
  EXPECT_EQ(result.text, "Adjusted 2 pcs, markings 0 pcs");
  EXPECT_EQ(Objects(), 3u) << "the target split at the operator";
  // The operator's centre line crosses at x = 1 and it is 0.045 wide, so its near face lies at 1 -
  // 0.0225 = 0.9775. The part beyond it runs from 1.0225 to 2 and has the same length.
  EXPECT_NEAR(Length(target), 0.9775, 1e-6);
  EXPECT_EQ(InteractiveInputFlag(), 0);
}

TEST_F(JoinTools, JoinEndsMeetsTheEndsInOneStep) {
  InstallJoinExecutors();
  // Two planks crossing near their ends: both are cut back to meet.
  const API_Guid a = Plank(0, 0);
  // Runs upwards from y = -0.5 and crosses the first plank at (1.9, 0). That leaves 0.1 of the
  // first plank and 0.5 of the second beyond the crossing, so joining the ends shortens both from
  // 2 m.
  const API_Guid b = Plank(1.9, -0.5, kPi / 2);
  const std::size_t steps = Host().UndoDepth();
  CFrameJoinToolResult result;
  ASSERT_EQ(JoinEnds(Settings().Services(), {a, b}, 0, nullptr, &result, true), NoError) << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_GT(result.first, 0);
  EXPECT_LT(Length(a), 2.0);
  EXPECT_LT(Length(b), 2.0);
  EXPECT_EQ(result.text, "Adjusted " + std::to_string(result.first) + " pcs");
}

TEST_F(JoinTools, JoinEndsOnlyWhereTheCrossingLiesInTheMarquee) {
  InstallJoinExecutors();
  const API_Guid a = Plank(0, 0);
  const API_Guid b = Plank(1.9, -0.5, kPi / 2);
  CklgeoPoly away;
  // This rectangle covers the start of the first plank but not the crossing at (1.9, 0). Nothing
  // is joined, which shows that the crossing point decides and not whether a plank touches the
  // marquee. The second rectangle contains that point.
  away.SetRect(-0.5, -0.5, 0.5, 0.5);
  CFrameJoinToolResult result;
  ASSERT_EQ(JoinEnds(Settings().Services(), {a, b}, 0, &away, &result, true), NoError) << LogText();
  EXPECT_EQ(result.first, 0);
  EXPECT_NEAR(Length(a), 2.0, 1e-9);
  CklgeoPoly around;
  around.SetRect(1.5, -0.5, 2.5, 0.5);
  ASSERT_EQ(JoinEnds(Settings().Services(), {a, b}, 0, &around, &result, true), NoError) << LogText();
  EXPECT_GT(result.first, 0);
  EXPECT_LT(Length(a), 2.0);
}

TEST_F(JoinTools, EveryCommandIsOneStepUnderEveryFault) {
  InstallJoinExecutors();
  const API_Guid target = Plank(0, 0);
  const API_Guid op = Plank(1, -1, kPi / 2);
  // This pair lies at y = 3.5 and above, clear of the target and operator, which end at y = 1. The
  // join sweep therefore works on planks that the adjust sweep has not cut.
  const API_Guid a = Plank(0, 4);
  const API_Guid b = Plank(1.9, 3.5, kPi / 2);
  SpTest::SweepOptions options;
  options.undoable = false;  // each command makes its own undo step
  CFrameJoinSideOperators ops;
  ops.picked = {op};
  const auto adjustRun = [&] {
    return AdjustPlanks(Settings().Services(), CFrameJoinSideToolSettings(), {target}, ops, nullptr, nullptr, true);
  };
  // At least one run must have failed; otherwise the sweep would have proved nothing about faults.
  // The flag is checked after each sweep, because a command that left it set would make the next
  // one return without doing anything.
  EXPECT_GT(Sweep(adjustRun, options).failures, 0u);
  EXPECT_EQ(InteractiveInputFlag(), 0);
  const auto joinRun = [&] { return JoinEnds(Settings().Services(), {a, b}, 0.002, nullptr, nullptr, true); };
  EXPECT_GT(Sweep(joinRun, options).failures, 0u);
  EXPECT_EQ(InteractiveInputFlag(), 0);
  CFrameJoinToSideItems items;
  items.type = kJointMortise;
  items.tenonLength = 0.04;
  const auto sideRun = [&] { return JoinToSide(Settings().Services(), items, {target}, {op}, nullptr, nullptr, true); };
  Sweep(sideRun, options);
  EXPECT_EQ(InteractiveInputFlag(), 0);
}

TEST_F(JoinTools, ACommandWaitsForNoOtherInput) {
  Record();
  const API_Guid target = Plank(0, 0);
  // With the flag already set the command returns NoError at once, does not run, adds no undo step
  // and leaves the flag as it found it. TearDown clears it for the next test.
  InteractiveInputFlag() = 1;
  const std::size_t steps = Host().UndoDepth();
  CFrameJoinToolResult result;
  EXPECT_EQ(JoinEnds(Settings().Services(), {target}, 0, nullptr, &result, true), NoError);
  EXPECT_FALSE(result.ran);
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_EQ(InteractiveInputFlag(), 1);
}

}  // namespace
