// The add and edit page's element commands run with no palette open, on a site of
// the test's own: the stored "FEAE" settings make the element, each command is one
// undoable step and shows its outcome on the site, and a command that needs what
// only a page holds (an offset group list) does nothing without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DG/ScriptedUser.hpp"
#include "ElemFixture.hpp"
#include "ElementTools/ElemAddEditCommands.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/ElemList.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="EW" name="EW"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

// A site that keeps every text the command shows, in order.
struct RecordingSite : CFrameElemCommandSite {
  RecordingSite() : CFrameElemCommandSite(Settings().Services()) {}
  void ShowResult(const std::string& text) override {
    shown.push_back(text);
    CFrameElemCommandSite::ShowResult(text);
  }
  std::vector<std::string> shown;
};

struct AddEditCommands : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kTypes);
    SetLayerRulesEntry([](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : {0.0225, 2.0, 3.9775}) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(x, 0, x, 2.7, "stud", 0, request);
      }
    });
    CFrameElemSettings record;
    LoadStoredElemSettings(Settings().Services(), record);
    std::snprintf(record.typeId, sizeof record.typeId, "EW");
    StoreElemSettings(Settings().Services(), record);
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    SpSystem::ClearMessageBoxes();
    ElemFixture::TearDown();
  }
  std::vector<API_Guid> Selected() {
    kl::CElemListHolder list;
    std::vector<API_Guid> out;
    if (list.FillFromSelection(0, false, false, false, true) != NoError) return out;
    for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->guid);
    return out;
  }
  std::size_t PlanksOf(const API_Guid& layer) {
    std::size_t n = 0;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer, true, nullptr, kElemOpenPlanks));
                n = element.FindLayerByGuid(layer)->OpenPlanks(false, false).Planks().size();
              }),
              NoError);
    return n;
  }
};

// Create from a selected wall, create planks on the new layers, swap: each one step,
// its outcome on the site, and no palette ever opened.
TEST_F(AddEditCommands, CreatePlanksAndSwapRunWithoutThePalette) {
  ASSERT_EQ(ElemPalette(), nullptr);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7));
  Host().UserSelect({wall});
  RecordingSite site;
  std::size_t undo = Host().UndoDepth();
  elemcmd::CreateFromSelection(site);
  ASSERT_EQ(site.Result(), "Worked on 1 element(s).") << LogText();
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  const std::vector<API_Guid> layers = Selected();
  ASSERT_EQ(layers.size(), 2u) << "the new element's layers are selected";

  undo = Host().UndoDepth();
  elemcmd::RegenerateSelection(site, 2, 0);
  EXPECT_EQ(site.Result(), "Worked on 2 element(s).") << LogText();
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  for (const API_Guid& layer : layers) EXPECT_GE(PlanksOf(layer), 3u) << "the rules frame every layer";

  undo = Host().UndoDepth();
  elemcmd::SwapViewingDirection(site);
  EXPECT_EQ(site.Result(), "Worked on 1 element(s).");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(ElemPalette(), nullptr);
}

// The warning that an element can be tilted only in its planks' direction is for a
// tilted element: a wall or a level floor made the same way gets none.
TEST_F(AddEditCommands, OnlyATiltedElementIsWarnedOfItsDirection) {
  const std::vector<API_Coord> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const struct {
    const char* what;
    SpHost::Element source;
    bool warned;
  } cases[] = {
      {"wall", SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7), false},
      {"slab", SpHost::MakeSlab(square, 0.0, 0.2), false},
      {"roof", SpHost::MakeRoof(square, {0, 0}, {4, 0}, 2.7, 0.6, 0.2), true},
  };
  for (const auto& c : cases) {
    const std::size_t from = LogText().size();
    Host().UserSelect({Test().Create(c.source)});
    if (c.source.rec.header().typeID != HostElemType::Wall) {  // a slab or roof asks for the planks' direction
      SpSystem::QueueClick(0, 0);
      SpSystem::QueueClick(0, 4);
    }
    RecordingSite site;
    elemcmd::CreateFromSelection(site);
    ASSERT_EQ(site.Result(), "Worked on 1 element(s).") << c.what << LogText();
    const std::string logged = LogText().substr(std::min(from, LogText().size()));
    EXPECT_EQ(logged.find("UNSUPPORTED DIRECTION") != std::string::npos, c.warned) << c.what << logged;
  }
}

// Codes 10 and 12 run the offsets dialog over the site's list: a site with none
// asks no dialog and changes nothing; code 9 on the same site saves the element as
// it is, one step.
TEST_F(AddEditCommands, AnOffsetsSettingWithoutAListAsksNothingAndChangesNothing) {
  const std::vector<API_Guid> layers = MakeElement("EW");
  Host().UserSelect(layers);
  RecordingSite site;
  CFrameElemSettings record = site.CurrentSettings();
  for (const int code : {10, 12}) {
    const std::size_t undo = Host().UndoDepth();
    elemcmd::ApplyToSelection(site, record, code);
    EXPECT_EQ(Host().UndoDepth(), undo) << code;
    EXPECT_TRUE(site.shown.empty()) << code;
    EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u) << code;
  }
  const std::size_t undo = Host().UndoDepth();
  elemcmd::ApplyToSelection(site, record, 9);
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(site.shown, (std::vector<std::string>{""})) << "no failure";
}

}  // namespace
