// The plank palette's rafter tools run from the machining palette's library: the
// hip and valley rafter and the ending shapes, their settings blocks and their
// commands as one undo step each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Core/LangRecord.hpp"
#include "DG/ScriptedUser.hpp"
#include "KlHost/ChunkStore.hpp"
#include "McDialogs/MitreDlg.hpp"
#include "McDialogs/RafterEndDlg.hpp"
#include "McFixture.hpp"
#include "Palettes/RafterTools.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both materials share the 0.045 thickness and differ only in height, so a test can tell them
// apart by 0.195 against 0.220.
constexpr const char* kRafterBlocks = R"(<sparvik><materials>
<material id="C24-45x195" shape="rect" thickness="0.045" height="0.195"/>
<material id="C24-45x220" shape="rect" thickness="0.045" height="0.220"/>
</materials></sparvik>)";

// The scripted user is reached through static calls and outlives a test, so it is reset on both
// sides of each one; an answer left pending would otherwise be taken by the next test's dialog.
// The base set-up runs first and the base tear-down last, which keeps the host present while the
// blocks load and the script is cleared.
struct RafterTools : mctest::McFixture {
  void SetUp() override {
    McFixture::SetUp();
    LoadBlocks(kRafterBlocks);
    DG::ScriptedUser::Reset();
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    McFixture::TearDown();
  }
  // A plank hanging from a 30° slope rising along dir, its top centre line on it.
  API_Guid Rafter(FrameVec dir, FrameVec side, double across, double height = 0.195, double slope = 0.57735026919) {
    const API_Guid guid = Place();
    CFrameOpEnv env;
    // The plank is edited between Begin and Close. A failed Close marks the test as failed, but
    // the guid is still returned, because EXPECT does not stop the function.
    env.Begin(false);
    auto& p = dynamic_cast<CFramePlankHandlerPlank&>(*GetPlankX(guid, true));
    const double len = std::sqrt(1 + slope * slope);
    // Unit normal of the slope, square to the plank's run. With the default slope, len is 1.1547
    // and up is half a unit back against dir and 0.866 upward.
    const FrameVec up = (dir * -slope + FrameVec(0, 0, 1)) * (1 / len);
    // Gives the point of the bottom line under plan distance a. For a = 2 the top point is at
    // height 1.1547; going 0.195 down the normal moves it 0.0975 further along dir and lowers it
    // to about 0.986.
    const auto at = [&](double a) {
      const FrameVec q = side * across + dir * a;
      return FrameVec(q.x, q.y, slope * a) - up * height;
    };
    p.SetWidth(0.045);
    p.SetHeight(height);
    p.SetBegEnd(at(0), at(2), up, false);
    EXPECT_TRUE(env.Close());
    return guid;
  }
  std::size_t Objects() const {
    std::size_t n = 0;
    // Deleted elements stay in the table with a flag, so they have to be skipped for the count to
    // match the model. The const_cast only serves to reach Host() from a const method; the loop
    // just reads.
    for (const SpHost::Element& e : const_cast<RafterTools*>(this)->Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Object) ++n;
    return n;
  }
  // An empty log gives an empty string, since back() on an empty container is undefined; a missing
  // message then shows up as a plain text mismatch.
  static std::string LastBox() {
    const auto& log = SpSystem::MessageBoxLog();
    return log.empty() ? std::string() : log.back().text;
  }
};

// --- settings blocks ----------------------------------------------------------------

TEST(RafterBlocks, MaterialIdOfTheHipRafterBlockStaysWithinItsField) {
  CFrameMitreSettings s;
  s.matId = std::string(30, 'a') + "\xc3\xa4\xc3\xa4";  // 34 bytes, the 31st inside a character
  s.thickness = 0.045;
  const auto bytes = MitreSettingsBytes(s);
  EXPECT_EQ(bytes[8 + 30], 0);  // the cut keeps whole characters: 30 bytes and the NUL
  double thickness = 0;
  // The id field covers bytes 8 to 39, so the thickness starts at 40. An id written past its 32
  // bytes would spoil this value.
  std::memcpy(&thickness, bytes.data() + 40, sizeof thickness);
  EXPECT_EQ(thickness, 0.045);
  EXPECT_EQ(MitreSettingsFromBytes(bytes.data(), bytes.size()).matId, std::string(30, 'a'));

  // A stored field of 32 bytes without its NUL ends within the field.
  auto stored = bytes;
  std::memset(stored.data() + 8, 'b', 32);
  EXPECT_EQ(MitreSettingsFromBytes(stored.data(), stored.size()).matId, std::string(31, 'b'));
}

TEST(RafterBlocks, UntrustedBlocksReadTheirDefaults) {
  // FOMT: non-finite sizes read 0, a short block leaves its tail zero.
  CFrameMitreSettings m;
  m.shape = CFrameMitreSettings::kSecondShape;
  m.thickness = kNaN;
  m.height = std::numeric_limits<double>::infinity();
  m.gapBottom = 0.3;
  const auto mb = MitreSettingsBytes(m);
  // gapBottom was written as a finite 0.3, so its zero below can only come from the block being
  // cut to 72 bytes.
  const CFrameMitreSettings mr = MitreSettingsFromBytes(mb.data(), 72);
  EXPECT_EQ(mr.shape, CFrameMitreSettings::kSecondShape);
  EXPECT_EQ(mr.thickness, 0);
  EXPECT_EQ(mr.height, 0);
  EXPECT_EQ(mr.gapBottom, 0);

  // FORF: a shape outside 0..2 and non-finite values take the defaults; a short
  // block keeps the defaults of its tail.
  CFrameRafterEndSettings r;
  r.shape = 2;
  r.a = kNaN;
  r.c = 10 * kPi / 180;
  r.f = 0.02;
  auto rb = RafterEndSettingsBytes(r);
  const UInt32 badShape = 7;
  // The bad shape is patched into the finished bytes at offset 8, so the reader is tested whatever
  // the writer does with such a value.
  std::memcpy(rb.data() + 8, &badShape, sizeof badShape);
  // The cut at 64 bytes still holds c, which comes back as 10 degrees, but no longer f, so the
  // 0.02 gives way to the default.
  const CFrameRafterEndSettings rr = RafterEndSettingsFromBytes(rb.data(), 64);
  const CFrameRafterEndSettings defaults;
  EXPECT_EQ(rr.shape, 0);
  EXPECT_EQ(rr.a, defaults.a);
  EXPECT_DOUBLE_EQ(rr.c, 10 * kPi / 180);
  EXPECT_EQ(rr.f, defaults.f);
  EXPECT_TRUE(rr.atBegin);
}

// --- the hip and valley rafter -----------------------------------------------------------

TEST_F(RafterTools, TheEntriesAreInstalledWithThePalette) {
  // The leading :: is needed: inside the test the plain name means the fixture class, not the
  // global function.
  EXPECT_TRUE(bool(::RafterTools().endings));
  EXPECT_TRUE(bool(::RafterTools().hipValley));
}

TEST_F(RafterTools, AHipRafterIsOneUndoStep) {
  // This plank stands at x = -3 and rises with y; the other stands at y = 3 and rises towards
  // negative x. Their planes, z = 0.577y and z = -0.577x, meet over the plan diagonal y = -x that
  // starts at the origin.
  const API_Guid south = Rafter({0, 1, 0}, {1, 0, 0}, -3);
  const API_Guid east = Rafter({-1, 0, 0}, {0, 1, 0}, 3);
  Host().UserSelect({east, south});
  // Counted after the planks are placed, so the differences below belong to the command alone.
  const std::size_t objects = Objects(), undo = Host().UndoDepth();
  DG::ScriptedUser::Answer(kMitreDlgRes + EnvOwn().LangRecord().strBase)
      .Check(CFrameOpMitreDlg::kSecondShape, true)
      .SelectItem(CFrameOpMitreDlg::kMaterial, 1)
      .Accept();
  RunMitreDlg(Settings().Services());
  // Nothing pending proves that the dialog really opened and used up the script.
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  EXPECT_EQ(Objects(), objects + 1);
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  const CFrameMitreSettings stored = ReadMitreSettings(Settings().Config());
  EXPECT_EQ(stored.shape, CFrameMitreSettings::kSecondShape);
  EXPECT_EQ(stored.matId, "C24-45x195");
  EXPECT_NEAR(stored.height, 0.195, 1e-9);  // shown from the material
}

TEST_F(RafterTools, AHipRafterThatCannotBeMadeIsNeverASilentSuccess) {
  const API_Guid south = Rafter({0, 1, 0}, {1, 0, 0}, -3);
  // Two planks are selected here, so the count is not what stops the command. At slope 0.0008 each
  // rises only 1.6 mm over its plan run of 2 m, and the two rise in opposite directions.
  const API_Guid flat1 = Rafter({0, 1, 0}, {1, 0, 0}, 10, 0.195, 0.0008);
  const API_Guid flat2 = Rafter({0, -1, 0}, {1, 0, 0}, 10.1, 0.195, 0.0008);
  const std::string message = Settings().GetStr(kStrSelectTwoSlopes);
  ASSERT_EQ(message, "Please select two elements defining the two slopes.");
  struct Case {
    const char* name;
    std::vector<API_Guid> selection;
  } cases[] = {{"one plank", {south}}, {"flat slopes", {flat1, flat2}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both cases expect the same text, so a message left from the first would let the second pass
    // without showing one.
    SpSystem::ClearMessageBoxes();
    Host().UserSelect(k.selection);
    const std::size_t objects = Objects(), undo = Host().UndoDepth();
    SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    RunMitreDlg(Settings().Services());  // no dialog: none is answered
    EXPECT_EQ(LastBox(), message);
    EXPECT_EQ(Objects(), objects);
    EXPECT_EQ(Host().UndoDepth(), undo);
  }
}

TEST_F(RafterTools, AnUnknownMaterialIsReportedAfterTheCommandAndChangesNothing) {
  const API_Guid south = Rafter({0, 1, 0}, {1, 0, 0}, -3);
  const API_Guid east = Rafter({-1, 0, 0}, {0, 1, 0}, 3);
  CFrameMitreSettings s;
  s.matId = "Oak-1x1";
  WriteMitreSettings(Settings().Config(), s);
  LoadBlocks("<sparvik><materials/></sparvik>");  // the popup offers no material
  Host().UserSelect({south, east});
  const std::size_t objects = Objects(), undo = Host().UndoDepth();
  SpSystem::ClearMessageBoxes();
  // The script only accepts and picks no material, so the id in play is the one stored in the
  // settings above.
  DG::ScriptedUser::Answer(kMitreDlgRes + EnvOwn().LangRecord().strBase).Accept();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  RunMitreDlg(Settings().Services());
  EXPECT_NE(LastBox().find("Bad matid"), std::string::npos) << LastBox();
  EXPECT_EQ(Objects(), objects);
  EXPECT_EQ(Host().UndoDepth(), undo);
}

// --- rafter endings ------------------------------------------------------------------------

TEST_F(RafterTools, EndingsSkipAnotherHeightAndCutTheRestInOneStep) {
  const API_Guid first = Rafter({0, 1, 0}, {1, 0, 0}, 0);
  // The odd height sits in the middle of the selection, so the command has to carry on past it to
  // reach the third plank.
  const API_Guid tall = Rafter({0, 1, 0}, {1, 0, 0}, 0.6, 0.220);
  const API_Guid third = Rafter({0, 1, 0}, {1, 0, 0}, 1.2);
  Host().UserSelect({first, tall, third});
  const std::size_t undo = Host().UndoDepth();
  const UInt32 lines = Settings().LogLineCount();
  DG::ScriptedUser::Answer(kRafterEndDlgRes + EnvOwn().LangRecord().strBase)
      .Check(CFrameOpRafterDlg::kShape2, true)
      .Check(CFrameOpRafterDlg::kDrip, true)
      .Check(CFrameOpRafterDlg::kDripBegin, true)
      .Accept();
  RunRafterEndDlg(Settings().Services());
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(Settings().LogLineCount(), lines + 1);
  const auto count = [](const API_Guid& g, int from, int to) {
    int n = 0;
    // Each comparison adds 0 or 1, so n is the number of machinings whose type code lies from from
    // to to, both ends included.
    for (const auto& mc : Stored(g)) n += mc->TypeCode() >= from && mc->TypeCode() <= to;
    return n;
  };
  for (const API_Guid& g : {first, third}) {
    EXPECT_EQ(count(g, 100, 199), 2);  // the cut of angle C and the plumb cut
    EXPECT_EQ(count(g, 301, 301), 1);  // the drip groove
  }
  EXPECT_EQ(Stored(tall).size(), 0u);
  const CFrameRafterEndSettings stored = ReadRafterEndSettings(Settings().Config());
  EXPECT_EQ(stored.shape, 2);
  EXPECT_NEAR(stored.h, 0.195, 1e-9);
  EXPECT_NEAR(stored.e, 45 * kPi / 180, 1e-9);  // the shown default of a stored zero
}

// Both commands under the fault sweep: every failed host call or allocation leaves
// the model as it was, or the command succeeds whole.
TEST_F(RafterTools, BothCommandsAreAllOrNothing) {
  const API_Guid south = Rafter({0, 1, 0}, {1, 0, 0}, -3);
  const API_Guid east = Rafter({-1, 0, 0}, {0, 1, 0}, 3);
  const Int32 base = EnvOwn().LangRecord().strBase;
  // The sweep runs a command many times, and a run that fails early can leave its dialog answer
  // unused. Each run therefore starts from an empty script and a cleared message log, with several
  // box answers queued for whatever the failure reports.
  const auto answer = [](Int32 dialog) {
    DG::ScriptedUser::Reset();
    DG::ScriptedUser::Answer(dialog).Check(5, true).Accept();
    SpSystem::ClearMessageBoxes();
    for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  };
  {
    SCOPED_TRACE("hip rafter");
    Sweep([&] {
    // The selection is made anew inside the swept call, so each run starts from the same two
    // planks.
    Host().UserSelect({east, south});
    answer(base + kMitreDlgRes);
    return RunMitreDlg(Settings().Services());
  });
  }
  SCOPED_TRACE("rafter endings");
  Sweep([&] {
    Host().UserSelect({east, south});
    answer(base + kRafterEndDlgRes);
    return RunRafterEndDlg(Settings().Services());
  });
  SpSystem::ClearMessageBoxes();
}

TEST_F(RafterTools, EndingsWithoutASelectionAskForOne) {
  Host().UserSelect({});
  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // No dialog answer is scripted here: the command is expected to stop at the message before any
  // dialog opens.
  RunRafterEndDlg(Settings().Services());
  EXPECT_EQ(LastBox(), Settings().GetStr(3));
}

}  // namespace
