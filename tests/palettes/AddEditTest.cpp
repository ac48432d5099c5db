// The add-and-edit page: its settings block, presets, the placement of new planks
// from clicks and the change sets written to the selected planks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DG/User.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/AddEditTool.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/PointInput.hpp"
#include "TimberFixture.hpp"

namespace {

// Tests the add-and-edit settings block, its preset list, the calculation that turns clicks into a
// plank, and the commands that add and edit planks. The settings cases go through the stored TBAE
// block, written by Write or as raw bytes, and read it back into a fresh object. The placement
// cases pass points straight to PlaceNewPlank. The command cases queue clicks or set the host
// selection before the call, then reopen the plank by guid to measure it.
constexpr double kPi = 3.14159265358979323846;

// Copies the bytes instead of casting the pointer, because an offset into a byte buffer gives no
// promise of alignment.
double RealAt(const unsigned char* bytes, std::size_t offset) {
  double v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

struct AddEdit : coretest::TimberFixture {
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
  }
  static CFrameAddEditSettings Stored() {
    CFrameAddEditSettings s;
    s.Read(Settings().Config());
    return s;
  }
  static void Store(const std::vector<unsigned char>& bytes, Int32 version) {
    Settings().SetCfgBlock(Tbae::kTag, Int32(bytes.size()), version, bytes.data(), 1);
  }
  // The bottom-line frame of a placed plank.
  static CFramePlankFrame FrameOf(const API_Guid& guid) {
    CFrameOpEnv env;
    CFramePlankFrame f;
    GetPlankX(guid, true)->GetBottomLine3D(f);
    return f;
  }
  // Starts from -1, so a parameter that GetNum does not fill in cannot pass for a length.
  static double Num(const API_Guid& guid, const char* name) {
    CFrameOpEnv env;
    double v = -1;
    GetPlankX(guid, true)->GetParams().GetNum(name, v);
    return v;
  }
  static CFrameAddEditSettings Plank(const char* type, double w, double h) {
    CFrameAddEditSettings s;
    s.SetDefaults("");
    s.SetText(Tbae::kPlankType, 32, type);
    s.SetReal(Tbae::kWidth, w);
    s.SetReal(Tbae::kHeight, h);
    return s;
  }
};

// Tilt, anchor, type id and usage are set here. Width 0.1 at 32, height 0.05 at 40, length 1.0 at
// 64 and maximum length 15.0 at 216 stay as SetDefaults made them, so the test pins the default
// values as well as the layout.
TEST_F(AddEdit, TheBlockHoldsEachFieldAtItsOffset) {
  CFrameAddEditSettings s;
  s.SetDefaults("Timber planks");
  s.SetText(Tbae::kPlankType, 32, "C24-45x145");
  s.SetReal(Tbae::kTilt, 0.5);
  s.SetByte(Tbae::kAnchor, 5);
  s.SetText(Tbae::kTypeId, 32, "X1");
  s.SetText(Tbae::kUsage, 256, "rafter");
  s.Write(Settings().Config());
  const kl::CAcadChunk* header = nullptr;
  const auto* b = static_cast<const unsigned char*>(Settings().GetCfgBlock("TBAE", &header, 1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(header->length, 3000u);
  EXPECT_EQ(header->version, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "C24-45x145");
  const struct {
    std::size_t offset;
    double value;
  } reals[] = {{32, 0.1}, {40, 0.05}, {56, 0}, {64, 1.0}, {72, 0.5}, {80, 0}, {216, 15.0}};
  for (const auto& r : reals) EXPECT_DOUBLE_EQ(RealAt(b, r.offset), r.value) << r.offset;
  Int32 ref;
  std::memcpy(&ref, b + 52, 4);
  EXPECT_EQ(ref, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 88), "Timber planks");
  EXPECT_EQ(b[260], 5);
  EXPECT_EQ(b[261], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 264), "X1");
  // The usage is the last field: 2744 plus its 256 bytes gives 3000, the length checked above.
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 2744), "rafter");
}

TEST_F(AddEdit, ABlockTooLongOrTooNewGivesTheDefaults) {
  for (const auto& [size, version] : {std::pair<std::size_t, Int32>{3001, 0}, {3000, 1}}) {
    std::vector<unsigned char> bytes(size, 0);
    std::memset(bytes.data() + 32, 0x40, 8);  // a width of 2.0
    bytes[260] = 2;
    Store(bytes, version);
    // Nothing of a refused block may come through. The stored anchor is 2 and the defaults checked
    // here are all nonzero, so a block taken over in part would show.
    const CFrameAddEditSettings s = Stored();
    EXPECT_DOUBLE_EQ(s.Real(Tbae::kWidth), 0.1) << size;
    EXPECT_DOUBLE_EQ(s.Real(Tbae::kHeight), 0.05);
    EXPECT_DOUBLE_EQ(s.Real(Tbae::kLength), 1.0);
    EXPECT_DOUBLE_EQ(s.Real(Tbae::kMaxLength), 15.0);
    EXPECT_EQ(s.Byte(Tbae::kAnchor), 8);
    EXPECT_EQ(s.Byte(Tbae::kLevelPos), 3);
    EXPECT_EQ(s.Int(Tbae::kLevelRef), 1);
  }
}

TEST_F(AddEdit, StoredTextsAreTerminatedAndTheOldUsageMoves) {
  std::vector<unsigned char> bytes(3000, 'A');
  std::memset(bytes.data() + 32, 0, 3000 - 32);
  // Five bytes take in the terminator. The present usage field at 2744 is empty, so Read moves
  // this text there and clears the old place.
  std::memcpy(bytes.data() + 224, "stud", 5);
  // The 120 bytes fill the first preset slot: twenty such slots from 344 end at 2744, where the
  // usage begins. Name and base both run on without an end and are cut to 31 characters.
  std::memset(bytes.data() + 344, 'B', 120);  // a preset name without its end
  Store(bytes, 0);
  const CFrameAddEditSettings s = Stored();
  EXPECT_EQ(std::string(s.Text(Tbae::kPlankType)), std::string(31, 'A'));
  EXPECT_STREQ(s.Text(Tbae::kUsage), "stud");
  EXPECT_STREQ(s.Text(Tbae::kOldUsage), "");
  EXPECT_EQ(s.Preset(0).name, std::string(31, 'B'));
  EXPECT_EQ(s.Preset(0).base, std::string(31, 'B'));
}

TEST_F(AddEdit, PresetsKeepTheLatestFirstAndAtMostTwenty) {
  CFrameAddEditSettings s;
  s.SetDefaults("");
  CFrameAddEditPreset p;
  s.SavePresetFirst(p);
  EXPECT_EQ(s.PresetCount(), 0) << "an empty name saves nothing";
  // Twenty-one saves go into twenty slots: afterwards slot n holds preset 21 - n, so P21 is at 0,
  // P2 at 19 and P1 has gone.
  for (int i = 1; i <= 21; ++i) {
    p.name = "P" + std::to_string(i);
    p.width = i;
    s.SavePresetFirst(p);
  }
  EXPECT_EQ(s.PresetCount(), 20);
  EXPECT_EQ(s.Preset(0).name, "P21");
  EXPECT_EQ(s.Preset(19).name, "P2") << "the oldest dropped";
  p.name = "P10";
  p.width = 99;
  // P10 sat in slot 11. Saving it again takes it out there and puts it in slot 0, so P21 to P11
  // move down into slots 1 to 11, while P9 stays in 12 and P2 in 19.
  s.SavePresetFirst(p);
  EXPECT_EQ(s.PresetCount(), 20);
  EXPECT_EQ(s.Preset(0).name, "P10");
  EXPECT_DOUBLE_EQ(s.Preset(0).width, 99);
  EXPECT_EQ(s.Preset(1).name, "P21");
  EXPECT_EQ(s.Preset(12).name, "P9") << "no duplicate";
  EXPECT_EQ(s.Preset(19).name, "P2");
  EXPECT_EQ(s.Preset(20).name, "") << "slots 0..19 only";
}

TEST_F(AddEdit, PresetEntriesLoadTheirSlotAndMoveItUp) {
  CFrameAddEditSettings s = Stored();
  CFrameAddEditPreset p;
  // Counts down because each save goes to the front: P20 is saved first and ends in slot 19, P1
  // ends in slot 0.
  for (int i = 20; i >= 1; --i) {
    p.name = "P" + std::to_string(i);
    p.width = 0.01 * i;
    p.height = 0.2;
    p.maxLength = 6;
    p.usage = "joist";
    s.SavePresetFirst(p);
  }
  s.Write(Settings().Config());
  ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
  auto* page = dynamic_cast<CFrameAddEditTool*>(GetPlankPalette()->CurrentPage());
  ASSERT_NE(page, nullptr);
  // Entry 21 stands for slot 19, an offset of two. Choosing it copies the preset into the
  // settings, moves it to the front and updates the stored block, which is why the settings are
  // read again below.
  page->ChoosePreset(21);  // the twentieth preset, slot 19
  s = Stored();
  EXPECT_EQ(s.Preset(0).name, "P20");
  EXPECT_STREQ(s.Text(Tbae::kTypeId), "P20");
  EXPECT_EQ(s.Byte(Tbae::kForceTypeId), 1);
  EXPECT_DOUBLE_EQ(s.Real(Tbae::kWidth), 0.2);
  EXPECT_STREQ(s.Text(Tbae::kUsage), "joist");
  EXPECT_EQ(s.PresetCount(), 20);
}

// --- placement ----------------------------------------------------------------------

TEST_F(AddEdit, PlacementFromClicksInTheFloorPlan) {
  CFrameNewPlankInput in;
  in.width = 0.045;
  in.height = 0.195;
  in.length = 2.5;
  CFrameNewPlankPlace out;

  in.tilt = kPi / 2;  // a column: one click, raised by the length
  ASSERT_TRUE(IsColumnInput(in));
  // The second point lies far off, yet a column ignores it: begin and end share their x and differ
  // by the length of 2.5 in z.
  ASSERT_TRUE(PlaceNewPlank(in, {1, 2, 0}, {9, 9, 0}, out));
  EXPECT_NEAR(out.end.z - out.begin.z, 2.5, 1e-9);
  EXPECT_NEAR(out.end.x, out.begin.x, 1e-9);

  in.tilt = 89 * kPi / 180;  // no column: asks for a line
  EXPECT_FALSE(IsColumnInput(in));

  in.tilt = kPi / 6;
  // The clicks are 2 apart in plan, so a tilt of 30 degrees rises 2 * tan(30), about 1.155. The
  // default level position puts the end at 0 and the begin at about -1.155; position 1 below puts
  // the begin at 0 instead.
  ASSERT_TRUE(PlaceNewPlank(in, {0, 0, 0}, {2, 0, 0}, out));
  EXPECT_NEAR(out.end.z - out.begin.z, 2 * std::tan(kPi / 6), 1e-9);
  EXPECT_NEAR(out.end.z, 0, 1e-9) << "anchor 8 at level 0 at the end, the default level position";
  in.levelPos = 1;
  ASSERT_TRUE(PlaceNewPlank(in, {0, 0, 0}, {2, 0, 0}, out));
  EXPECT_NEAR(out.begin.z, 0, 1e-9) << "at the begin";
  EXPECT_NEAR(out.end.z, 2 * std::tan(kPi / 6), 1e-9);

  in.tilt = 0;
  EXPECT_FALSE(PlaceNewPlank(in, {1, 1, 0}, {1, 1, 0}, out)) << "no length, no plank";
}

TEST_F(AddEdit, WithLevelZeroTheChosenAnchorLiesOnTheClickedLine) {
  CFrameNewPlankInput in;
  in.width = 0.1;
  in.height = 0.3;
  in.refLevel = 0.5;
  for (int anchor = 1; anchor <= 9; ++anchor) {
    in.anchor = anchor;
    for (double rotation : {0.0, 0.3}) {
      in.rotation = rotation;
      CFrameNewPlankPlace out;
      ASSERT_TRUE(PlaceNewPlank(in, {1, 1, 0}, {4, 5, 0}, out));
      const CFramePlankFrame f = FrameOfPlacement(out, in.width, in.height);
      const FrameVec a = AnchorPointAt(f, anchor, 1);
      // The begin is compared with the click only for an unrotated section. With the rotation of
      // 0.3 the test asks just that the anchor line stays level.
      if (rotation == 0) {
        EXPECT_NEAR(a.x, 1, 1e-9) << anchor;
        EXPECT_NEAR(a.y, 1, 1e-9) << anchor;
        EXPECT_NEAR(a.z, 0.5, 1e-9) << anchor;
      }
      const FrameVec b = AnchorPointAt(f, anchor, 3);
      EXPECT_NEAR(b.z, a.z, 1e-9) << "level along the plank";
    }
  }
}

TEST_F(AddEdit, PlacementOnADrawingPlane) {
  // A 30 degree slope rising towards +y.
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  // The first three values are the plane's unit normal. Two units in y therefore climb 2 *
  // tan(30), about 1.155, although both clicks lie at z 0.
  const double plane[4] = {0, -s, c, 0};
  CFrameNewPlankInput in;
  in.width = 0.045;
  in.height = 0.195;
  in.plane = plane;
  CFrameNewPlankPlace out;
  EXPECT_FALSE(PlaceNewPlank(in, {1, 1, 0}, {1, 1, 0}, out)) << "the same point twice";
  ASSERT_TRUE(PlaceNewPlank(in, {0, 0, 0}, {0, 2, 0}, out));
  EXPECT_NEAR(out.end.z - out.begin.z, 2 * std::tan(kPi / 6), 1e-9) << "up the slope";
  EXPECT_NEAR(out.up.Dot({0, -s, c}), 1, 1e-9) << "the section stands on the plane";

  // This normal lies flat, so the plane stands upright. Clicks reach the plane along z, and a line
  // in that direction meets an upright plane at no single point, so there is no height to use.
  const double vertical[4] = {1, 0, 0, 0};
  in.plane = vertical;
  try {
    PlaceNewPlank(in, {0, 0, 0}, {0, 2, 0}, out);
    FAIL() << "a vertical line misses the plane";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, kErrBadDrawingPlane);
    EXPECT_NE(std::string(e.what()).find("Bad drawing plane"), std::string::npos);
  }
}

// --- commands ------------------------------------------------------------------------

TEST_F(AddEdit, AddPlankTakesItsPointsFromTheClicks) {
  CFrameAddEditSettings s = Plank("C24-45x145", 0.045, 0.145);
  CFrameNewPlankInput in;
  in.width = 0.045;
  in.height = 0.145;
  in.length = 2.4;
  in.tilt = kPi / 2;
  s.SetReal(Tbae::kLength, 2.4);
  SpSystem::QueueClick(1, 1);
  API_Guid column{};
  ASSERT_EQ(AddPlank(Settings().Services(), s, in, &column), NoError);
  ASSERT_NE(column, API_Guid{});
  EXPECT_EQ(SpSystem::PendingClicks(), 0u) << "one click for a column";
  ASSERT_EQ(SpSystem::RubberLines().size(), 12u) << "the column's box at the click";
  EXPECT_NEAR(SpSystem::RubberLines()[0].end.z - SpSystem::RubberLines()[0].begin.z, 2.4, 1e-9);
  EXPECT_NEAR(Num(column, "zzyzx"), 2.4, 1e-9);
  EXPECT_NEAR(FrameOf(column).L, 2.4, 1e-6);

  in.tilt = 0;
  // The same input without tilt asks for a line. It takes two clicks, and the length of 3 comes
  // from them, not from in.length, which is still 2.4.
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueClick(3, 0);
  API_Guid beam{};
  ASSERT_EQ(AddPlank(Settings().Services(), s, in, &beam), NoError);
  ASSERT_NE(beam, API_Guid{});
  EXPECT_NEAR(FrameOf(beam).L, 3, 1e-6);
  // This count runs on over both calls: 12 edges for the column, 1 line and 12 edges for the beam
  // make 25. The input log runs on too, with one entry for the column and two for the beam, so
  // index 2 is the beam's second point.
  EXPECT_EQ(SpSystem::RubberLinesDrawn(), 12u + 1u + 12u) << "the line's rubber band and the beam's box";
  ASSERT_EQ(SpSystem::InputLog().size(), 3u);
  EXPECT_EQ(SpSystem::InputLog()[2].kind, SpSystem::InputKind::Line);
  EXPECT_EQ(SpSystem::InputLog()[2].prompt, "Enter line for the object");

  SpSystem::QueueInputCancel();
  const std::size_t before = Host().Db().ElementGuids(HostElemType::Object).size();
  EXPECT_EQ(AddPlank(Settings().Services(), s, in), NoError);
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Object).size(), before) << "cancelled: nothing";
}

TEST_F(AddEdit, WidthEditsKeepTheAnchorCorner) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid b = Place(0, {0, 2});
  CFrameAddEditSettings s = Plank("C24-45x145", 0.2, 0.145);
  s.SetByte(Tbae::kAnchor, 1);
  std::vector<FrameVec> before;
  for (const API_Guid& g : {a, b}) before.push_back(AnchorPointAt(FrameOf(g), 1, 1));
  Host().UserSelect({a, b});
  CFrameEditResult r;
  // Only the width flag is passed. The section has to grow away from anchor 1, since that point
  // may move by no more than 1e-6.
  ASSERT_EQ(EditSelectedPlanks(Settings().Services(), s, CFrameNewPlankInput{}, kChangeWidth, &r), NoError);
  EXPECT_EQ(r.edited, 2);
  int i = 0;
  for (const API_Guid& g : {a, b}) {
    const CFramePlankFrame f = FrameOf(g);
    EXPECT_NEAR(f.W, 0.2, 1e-9);
    const FrameVec p = AnchorPointAt(f, 1, 1);
    EXPECT_NEAR((p - before[i]).Length(), 0, 1e-6);
    ++i;
  }
}

TEST_F(AddEdit, AWallInTheSelectionIsSkippedAndLogged) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 5}, {4, 5}, 0.2, 2.5));
  const API_Guid plank = Place(0, {0, 0});
  Host().UserSelect({wall, plank});
  CFrameAddEditSettings s = Plank("C24-45x145", 0.045, 0.3);
  CFrameEditResult r;
  ASSERT_EQ(EditSelectedPlanks(Settings().Services(), s, CFrameNewPlankInput{}, kChangeHeight, &r), NoError);
  EXPECT_EQ(r.selected, 2);
  EXPECT_EQ(r.edited, 1);
  EXPECT_NEAR(FrameOf(plank).H, 0.3, 1e-9);
  EXPECT_NE(LogText().find("Selection contained 2 elements, of which 1 pcs were edited."), std::string::npos);
}

TEST_F(AddEdit, EachChangeSetIsAllOrNothing) {
  const API_Guid a = Place(0, {0, 0}), b = Place(0, {0, 1}), c = Place(0, {0, 2});
  Host().UserSelect({a, b, c});
  const CFrameAddEditSettings s = Plank("C24-45x145", 0.06, 0.2);
  // The casts give the entries one type, which the braced list needs.
  for (UInt32 changes : {UInt32(kChangeWidth), UInt32(kChangeHeight | kChangeMaxLength | kChangeUsage),
                         UInt32(kChangeLength | kChangeLayer), UInt32(kChangeType)})
    Sweep([&] { return EditSelectedPlanks(Settings().Services(), s, CFrameNewPlankInput{}, changes, nullptr, true); });
}

TEST_F(AddEdit, AddingIsAllOrNothing) {
  const CFrameAddEditSettings s = Plank("C24-45x145", 0.045, 0.145);
  CFrameNewPlankInput in;
  Sweep([&] {
    // A run failed before its clicks were taken leaves them for the next.
    if (SpSystem::PendingClicks() == 0) {
      // A line takes two clicks. Queuing a pair only when none is left keeps old and new points
      // from mixing.
      SpSystem::QueueClick(0, 0);
      SpSystem::QueueClick(2, 0);
    }
    return AddPlank(Settings().Services(), s, in, nullptr, true);
  });
}

}  // namespace
