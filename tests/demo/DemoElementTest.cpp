// The demo's command "delm" over the ground floor of the demo's house: each wall of
// its table becomes an element of its type (the inner wall one of the user's own
// composite), and the command as a whole is one step under every fault the host
// can give.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Demo/DemoElementCommand.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/LibParts.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

std::string ReadData(const char* name) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The house's ground floor walls of the command's table, the data folder's catalogue
// and the demo user's own-elements file in the user folder.
struct DemoElements : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    Test().ElementLayerPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << ReadData("SparvikElements.xml");
    std::ofstream(GetUserSettingsPath(Settings().Block(), "SparvikOwnElems.xml")) << ReadData("SparvikTemplates.xml");
    ResetElemTypesForTest();
    ElemTypes().Load(true);
    InstallElemTypes();
    ElemTemplates().Load();
    for (const SDemoWallElement& spec : kDemoWallElements)
      if (!(withoutInnerWall && std::string(spec.id) == "W5"))
        Test().Create(SpHost::MakeWall(spec.begin, spec.end, 0.2, 2.8, 0));
  }
  void TearDown() override {
    ElemTemplates().instances.clear();
    ElemTemplates().templates.clear();
    ResetElemTypesForTest();
    TimberFixture::TearDown();
  }
  // The layer objects of the element layer part, by their elements' IDs.
  std::map<std::string, int> LayersById() {
    std::map<std::string, int> layers;
    const Int32 part = Host().Db().FindLibPartByGuid(GS::Guid::Parse("62E4BE5A-8A8D-4332-BCEF-576D35CFDF77"));
    for (const SpHost::Element& e : Host().Db().Elements()) {
      if (e.deleted || e.Type() != HostElemType::Object || e.rec.object.libInd != part) continue;
      std::string id;
      for (char16_t c : e.memo.idText) id += char(c);
      ++layers[id];
    }
    return layers;
  }
  bool withoutInnerWall = false;
};

struct DemoElementsWithoutInnerWall : DemoElements {
  DemoElementsWithoutInnerWall() { withoutInnerWall = true; }
};

TEST_F(DemoElements, EveryWallOfTheTableBecomesAnElementOfItsType) {
  int made = 0;
  ASSERT_EQ(MakeWallElements(true, &made), NoError) << LogText();
  EXPECT_EQ(made, 5);
  EXPECT_EQ(LayersById(), (std::map<std::string, int>{{"W1", 3}, {"W2", 3}, {"W3", 3}, {"W4", 3}, {"W5", 3}}));
  // The inner wall's element opens with the own composite's layers and thicknesses.
  CFrameOpEnv env;
  bool opened = false;
  for (const SpHost::Element& e : Host().Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object || e.memo.idText != u"W5") continue;
    CFrameElemParent element;
    ASSERT_TRUE(element.Open(e.rec.header.guid));
    EXPECT_EQ(element.typeId, "EW-145 own");
    ASSERT_EQ(element.layers.size(), 3u);
    EXPECT_EQ(element.layers[1]->GetElemTypeId(), "Studs 45x145 own");
    EXPECT_NEAR(element.GetThickness(), 0.17, 1e-9);
    opened = true;
    break;
  }
  EXPECT_TRUE(opened);
}

TEST_F(DemoElementsWithoutInnerWall, AMissingWallFailsTheCommandAndChangesNothing) {
  const std::size_t before = Host().Db().ElementGuids().size();
  int made = -1;
  EXPECT_NE(MakeWallElements(true, &made), NoError);
  EXPECT_EQ(made, -1);
  EXPECT_EQ(Host().Db().ElementGuids().size(), before) << "the elements made before the missing wall are undone";
  EXPECT_NE(LogText().find("delm: the wall of W5"), std::string::npos) << LogText();
}

TEST_F(DemoElements, MakingTheElementsIsOneStepUnderEveryFault) {
  AllowFaults();
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [] {
        int made = 0;
        return MakeWallElements(true, &made);
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
