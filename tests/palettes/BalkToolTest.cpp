// The balk joint tool: the settings block "TBBA" byte by byte, short blocks, the
// item states, the material defaults, the parameters handed to the grooving
// operation and the balk narrowing the command leaves on the balk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpAppliers.hpp"
#include "Palettes/BalkCommand.hpp"
#include "SpSystem/MessageBox.hpp"
#include "TimberFixture.hpp"

namespace {

// Follows a CFrameBalkToolPage to the places it ends up in: the 168-byte stored block, the item
// states, the groove parameters and the machining left on the balk. The material case goes the
// other way and fills a page from loaded XML. The command case makes two crossing planks, lists
// one as operator and the other as target, and hands the list to BalkToolDo.
double DoubleAt(const unsigned char* b, std::size_t offset) {
  double v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

// The measures all differ from one another, so two fields swapped in the block or in the
// parameters would show.
CFrameBalkToolPage Sample() {
  CFrameBalkToolPage p;
  p.typeEntry = 1;
  p.cutTop = 0.01;
  p.cutBottom = 0.02;
  p.cutSides = 0.005;
  p.oversizeLength = 0.05;
  p.oversizeTop = 0.001;
  p.oversizeBottom = 0.002;
  p.oversizeSides = 0.003;
  p.materialDefaults = false;
  p.search = true;
  p.depth = 0.04;
  return p;
}

struct BalkTool : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
  }
  // Undoes this fixture's own state before the base is torn down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    SpSystem::ClearMessageBoxes();
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
};

TEST_F(BalkTool, TheBlockByteByByteAndAShortBlockKeepsTheDefaults) {
  const auto b = BalkToolBytes(Sample());
  ASSERT_EQ(b.size(), 168u);
  Int32 kind;
  std::memcpy(&kind, b.data(), 4);
  EXPECT_EQ(kind, 1);
  const struct {
    std::size_t offset;
    double value;
  } fields[] = {{16, 0.01},  {24, 0.02}, {32, 0.005}, {40, 0.001}, {48, 0.002},
                {56, 0.003}, {64, 0},    {72, 0.05},  {88, 0.04},  {104, 0.003}};
  for (const auto& f : fields) EXPECT_EQ(DoubleAt(b.data(), f.offset), f.value) << "offset " << f.offset;
  // Of the two flags in the sample only search is true, so the 1 at offset 82 is its byte.
  EXPECT_EQ(b[80], 0);
  EXPECT_EQ(b[81], 0);
  EXPECT_EQ(b[82], 1);
  for (std::size_t i : {4u, 15u, 83u, 87u, 96u, 97u, 98u, 103u, 112u, 167u}) EXPECT_EQ(b[i], 0) << i;

  CFrameBalkToolPage fresh = RefreshBalkPage(Settings().Config());
  EXPECT_TRUE(fresh.materialDefaults);
  EXPECT_FALSE(BalkItemStates(fresh).cutFields);
  EXPECT_FALSE(BalkItemStates(fresh).oversizeFields);

  // The sample has materialDefaults off. Reading it as on shows that a block one byte short is
  // ignored as a whole and the page keeps its defaults.
  Settings().SetCfgBlock(kBalkSettingsTag, 167, 0, b.data(), 1);
  EXPECT_TRUE(RefreshBalkPage(Settings().Config()).materialDefaults) << "167 bytes are not shown";
  Settings().SetCfgBlock(kBalkSettingsTag, 168, 0, b.data(), 1);
  const CFrameBalkToolPage shown = RefreshBalkPage(Settings().Config());
  EXPECT_FALSE(shown.materialDefaults);
  EXPECT_EQ(shown.cutBottom, 0.02);
  EXPECT_EQ(shown.oversizeLength, 0.05);
  EXPECT_TRUE(shown.search);
}

TEST_F(BalkTool, BalkIntactDisablesTheCutFields) {
  CFrameBalkToolPage p = Sample();
  EXPECT_TRUE(BalkItemStates(p).cutFields);
  p.typeEntry = 2;
  EXPECT_FALSE(BalkItemStates(p).cutFields);
  EXPECT_TRUE(BalkItemStates(p).oversizeFields);

  CFrameGrooveParams params;
  BalkParamsFromPage(p, params);
  EXPECT_EQ(params.kind, 2);
  // The same params object is used again, so the kind must be overwritten from 2 to 1.
  BalkParamsFromPage(Sample(), params);
  EXPECT_EQ(params.kind, 1);
  EXPECT_EQ(params.overleft, 0.003);
  EXPECT_EQ(params.overright, 0.003) << "the side oversize on both sides";
  EXPECT_EQ(params.overlen, 0) << "the cut is not lengthened";
  EXPECT_EQ(params.overlen2, 0.05);
}

TEST_F(BalkTool, MaterialDefaultsComeFromTheMaterialElseTheGeneralSettings) {
  LoadBlocks(R"(<sparvik><materials>
<material id="C24-45x95" shape="rect" thickness="0.045" height="0.095">
  <settings><balkborder bordertop="0.03" overlen="0.02"/></settings>
</material>
</materials>
<settings><balkborder bordertop="0.07"/><balkcut overtop="0.004" overside="0.006"/></settings></sparvik>)");
  CFrameBalkToolPage p;
  ASSERT_TRUE(ApplyBalkMaterialDefaults(p, "C24-45x95"));
  // The material's own 0.03 wins over the general 0.07. It gives no side border, so that falls
  // back to 0.01. "Other" is not among the materials and gets the general 0.07.
  EXPECT_EQ(p.cutTop, 0.03);
  EXPECT_EQ(p.cutSides, 0.01) << "the borders default to 0.01";
  EXPECT_EQ(p.oversizeLength, 0.02);
  ASSERT_TRUE(ApplyBalkMaterialDefaults(p, "Other"));
  EXPECT_EQ(p.cutTop, 0.07);
  p.typeEntry = 2;
  // Entry 2 reads the balkcut values instead of balkborder. The cut is reset to 0, so the 0.07
  // from the call before does not linger.
  ASSERT_TRUE(ApplyBalkMaterialDefaults(p, "Other"));
  EXPECT_EQ(p.typeEntry, 2);
  EXPECT_EQ(p.cutTop, 0);
  EXPECT_EQ(p.oversizeSides, 0.006);
}

TEST_F(BalkTool, TheNarrowingIsAsLongAsTheJointPlusTwiceTheOversizeLength) {
  const API_Guid balk = Place(0, {0, 0});
  const API_Guid female = Test().Create(SpHost::MakeObject(timber, {1, -1}, M_PI / 2, 0.045, 0.095, 0));
  CFrameBalkToolPage page = Sample();
  page.search = false;
  const auto run = [&](std::string* status, bool silent) {
    CFrameOpEnv env;
    CFramePlankList list;
    IFramePlankHandler* male = GetPlankX(balk, true);
    IFramePlankHandler* cut = GetPlankX(female, true);
    // Turns a missing handler into an error code, so a run whose read is refused ends as a failed
    // run and not in a null pointer.
    if (male == nullptr || cut == nullptr) return APIERR_GENERAL;  // a refused read
    list.Add(*male, kGroEntryOperator);
    list.Add(*cut, kGroEntryTarget);
    return BalkToolDo(Settings().Services(), page, list, status, silent);
  };
  const std::size_t steps = Host().UndoDepth();
  std::string status;
  ASSERT_EQ(run(&status, false), NoError);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(status.rfind("Male joints 1,", 0), 0u) << status;
  {
    CFrameOpEnv env;
    CFrameMcList& mcs = GetPlankX(balk, true)->GetMcList();
    const CFrameMcBase* narrowing = nullptr;
    for (std::size_t i = 0; i < mcs.Count(); ++i)
      if (mcs.At(i).TypeCode() == 401) narrowing = &mcs.At(i);
    ASSERT_NE(narrowing, nullptr);
    // The crossing plank is 0.045 wide and the oversize length of 0.05 counts at both ends: 0.045
    // + 0.1 = 0.145.
    EXPECT_NEAR(narrowing->par[2], 0.045 + 2 * 0.05, 1e-6);
    EXPECT_NEAR(narrowing->par[3], 0.01, 1e-9);
  }
  ASSERT_EQ(Host().Undo(), NoError);

  AllowUnansweredPrompts();
  // The command makes its own undo step, as the depth check above shows. Asking for more than zero
  // failures proves that the sweep really hit the command.
  SpTest::SweepOptions options;
  options.undoable = false;
  EXPECT_GT(Sweep([&] { return run(nullptr, true); }, options).failures, 0u);
}

}  // namespace
