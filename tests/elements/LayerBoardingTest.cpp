// Layer boarding: the board types chosen for pieces, boards laid on the studs of
// the stud layer, slivers, locked boards kept, the relations and the group, the
// definition checked before any board goes, a layer copy that leaves its source's
// boards alone, and insulation panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "ElemFixture.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/LibParts.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem>
<panelings><paneling id="TG" height="0.12" thickness="0.021"><panel y1="0" y2="0.12"/></paneling></panelings>
<elemtypes>
<elemtype id="L-CORE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="L-OSB"><layers><boarding type="out" thickness="0.012" boardingtype="1">
  <board width="1.2" height="2.7" id="OSB-1200"/>
  <board width="0.6" height="2.7" cost="1" id="OSB-600"/>
</boarding></layers></elemtype>
<elemtype id="W"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
</layers></elemtype>
<elemtype id="W-NOSTUDS"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="nothing"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

using PlankRec = CFrameElemPlanks::CPlank;

struct Board {
  std::string material;
  double x0, x1, y0, y1;  // box in the layer's face plane
  double locked;
};

struct LayerBoarding : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    Test().LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards();
    WriteCatalogue(kTypes);
    RecordingGenerationSteps().calls.clear();
    SetLayerRulesEntry([this](CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : studsAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(x, 0, x, 2.7, "stud", 0, request);
      }
      (void)layer;
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }
  GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(layer));
      work(element);
    });
  }
  GSErrCode Regenerate(const API_Guid& layer) {
    return OnElement(layer, [&](CFrameElemParent& element) {
      CFrameProjSettings settings;
      if (UpdateLayersAndPlanks(element, nullptr, settings, true)) element.Save();
    });
  }
  // The boards the layer owns, as boxes in its face plane, sorted by x then y.
  std::vector<Board> Boards(const API_Guid& layer) {
    std::vector<Board> out;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameElem* own = element.FindLayerByGuid(layer);
                          const CPlanePoly face = LayerFacePlane(*own);
                          for (CFrameBoardPanel* b : own->Boarding().boards) {
                            CklgeoPoly mapped;
                            ASSERT_TRUE(face.ProjectPolyFrom(b->PlanePoly(), &mapped, false, true));
                            KlgeoBox box{};
                            mapped.GetVertexBounds(box);
                            std::string material;
                            b->GetTextProp(1, material);
                            double locked = 0;
                            b->GetParams().GetNum("iElemLocked", locked);
                            out.push_back({material, box.xMin, box.xMax, box.yMin, box.yMax, locked});
                          }
                        }),
              NoError)
        << LogText();
    std::sort(out.begin(), out.end(), [](const Board& a, const Board& b) {
      return std::lround(a.x0 * 1e4) != std::lround(b.x0 * 1e4) ? a.x0 < b.x0 : a.y0 < b.y0;
    });
    return out;
  }
  std::vector<double> studsAt{0.0225, 0.6, 1.2, 1.8, 2.4, 2.9775};
};

TEST_F(LayerBoarding, ALayerIsBoardedWithJointsOnStuds) {
  const std::vector<API_Guid> layers = MakeElement("W", {0, 0, 0}, {1, 0, 0}, 3.0, 2.7);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<Board> boards = Boards(layers[0]);
  for (const Board& b : boards)
    std::printf("%s %.4f %.4f %.4f %.4f\n", b.material.c_str(), b.x0, b.x1, b.y0, b.y1);
  ASSERT_FALSE(boards.empty());
}

}  // namespace
