// The foundation palette's cross dimensions page, used as the user uses it: pairs of
// corner clicks until Esc, each pair one step; Esc between a pair's corners, and a plan
// with nothing to measure, make nothing.
#include "FoundationDrawings/CrossDims.hpp"
#include "FoundationPages/PermitCrossDimTool.hpp"
#include "PermitPageFixture.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"

namespace {

struct CrossDimPage : permittest::PermitPageFixture<CPermitCrossDimTool> {
  void SetUp() override {
    PermitPageFixture::SetUp();
    OpenPage(permittest::PlinthSettings(
                 R"(<crossdim><texts crossdim="Diagonal" plinth="Plinth " wood="Wood " plinthwood="Plinth and wood "/></crossdim>)"),
             CPermitToolPalette::kCrossDim);
  }
  void TearDown() override {
    InteractiveInputFlag() = 0;
    PermitPageFixture::TearDown();
  }
};

TEST_F(CrossDimPage, PairsUntilEscEachPairOneStep) {
  Ring();
  page->status.SetText("ready");
  page->RefreshPage();
  const std::size_t steps = Host().UndoDepth();
  // The diagonal, the bottom face, then Esc at the next first corner.
  for (const API_Coord& p : {API_Coord{-0.1, -0.1}, API_Coord{6.1, 4.1}, API_Coord{-0.1, -0.3}, API_Coord{6.3, -0.1}})
    SpSystem::QueueClick(p.x, p.y);
  SpSystem::QueueInputCancel();
  page->DoCommand(CPermitCrossDimTool::kCreate);
  EXPECT_EQ(Live(HostElemType::Dimension).size(), 2u) << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 2) << "one step a pair";
  EXPECT_EQ(page->status.GetText(), "ready") << "the page's line as it was";
  EXPECT_TRUE(page->create.IsEnabled());
  EXPECT_EQ(InteractiveInputFlag(), 0);
}

TEST_F(CrossDimPage, NothingToMeasureOrEscBetweenTheCornersMakesNothing) {
  // Nothing to measure: no plinth, no wood line, no slab marker; no click asked for.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  page->DoCommand(CPermitCrossDimTool::kCreate);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, FoundationSettings().GetStr(PermitText::kNothingToMeasure));
  EXPECT_TRUE(SpSystem::InputLog().empty());

  // Esc at the second corner: the pair is dropped, no step.
  Ring();
  const std::size_t steps = Host().UndoDepth();
  SpSystem::QueueClick(-0.1, -0.1);
  SpSystem::QueueInputCancel();
  page->DoCommand(CPermitCrossDimTool::kCreate);
  EXPECT_TRUE(Live(HostElemType::Dimension).empty());
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_TRUE(page->create.IsEnabled());
}

}  // namespace
