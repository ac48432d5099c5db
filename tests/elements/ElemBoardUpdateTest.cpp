// The element model's share in keeping boards up to date: the insulation boards a
// layer owns get cut tables from the layer's planks, and a board the layer lists but
// another layer owns (as a host copy of a layer still lists its source's boards) is
// left alone.
#include <gtest/gtest.h>

#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemBoardUpdate.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/PlankContainer.hpp"

namespace {

struct ElemBoardUpdate : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    Test().LoadLibrary(SP_BOARD_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards();
  }
  // A new insulation board standing along x, owned by `owner`.
  static API_Guid Insulation(const API_Guid& owner) {
    CFrameBoardPanel board;
    board.InitForLayer(0, 1, 0.145, true);
    board.UpdatePlane(false);
    CklgeoPoly outline;
    outline.SetRect(0, 0, 4, 2.7);
    board.SetOutline(outline);
    board.GetRelations().Add(kRelMemberOf, owner);
    EXPECT_EQ(board.SaveElem(true, false), kSaveCreated);
    return board.Guid();
  }
  std::size_t CutRows(const API_Guid& board) {
    std::size_t rows = 0;
    Command([&] {
      kl::CParamArrayRef t;
      IFramePlankHandler* b = GetOpEnvX().GetContainer().FindOrOpenPlank(board, true);
      if (b != nullptr && b->GetParams().GetArrayParam("iCutTbl", t)) rows = std::size_t(t.Rows());
    });
    return rows;
  }
};

TEST_F(ElemBoardUpdate, OnlyTheBoardsALayerOwnsGetItsPlanksAsCutBodies) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const API_Guid other = MakeElement("L-CORE", {0, 5, 0}).front();
  std::vector<API_Guid> studs;
  for (double x : {0.6, 1.2, 1.8}) studs.push_back(Place(timber, {x, 0}));
  API_Guid own{}, foreign{};
  ASSERT_EQ(Command([&] {
              own = Insulation(layer);
              foreign = Insulation(other);  // listed by the layer, owned by the other one
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(layer));
              CFrameElem& master = element.GetMasterElemX();
              master.Relations().Add(kRelLayerBoard, own);
              master.Relations().Add(kRelLayerBoard, foreign);
              for (const API_Guid& s : studs) master.Relations().Add(kRelLayerPlank, s);
              element.Save();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(Command([&] { UpdateLayerCutTables({layer}); }), NoError) << LogText();
  EXPECT_EQ(CutRows(own), 72u);
  EXPECT_EQ(CutRows(foreign), 1u);
}

}  // namespace
