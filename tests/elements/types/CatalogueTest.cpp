// The element type catalogue: the installed file, lookups by id and by position,
// layer references, loading with its change check, and the refresh after new
// preferences. Fixture catalogues are written into the user settings folder, where
// they are found before the installed file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "CoreFixture.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "SpXml/XMLException.hpp"

namespace {

struct Catalogue : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    ResetElemTypesForTest();
    Blocks().Load(true);
  }
  void TearDown() override {
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  // A catalogue of the user's own, found before the installed one.
  static void UserCatalogue(const std::string& types) {
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName))
        << "<sparvik><elem><elemtypes>" << types << "</elemtypes></elem></sparvik>";
  }
};

TEST_F(Catalogue, EveryInstalledTypeOpensWithItsMaterials) {
  ASSERT_TRUE(ElemTypes().Load(false));
  EXPECT_EQ(LogText(), "") << "the installed file loads cleanly";
  const std::size_t count = ElemTypes().IndexElemTypes();
  ASSERT_GT(count, 0u);
  std::vector<std::string> listed;
  for (Int32 i = 0; i < static_cast<Int32>(count); ++i) {
    std::string id, name;
    CFrameElemTypeDef def;
    ASSERT_FALSE(ElemTypes().GetElemTypeAt(i, &id, &name, &def).IsEmpty());
    SCOPED_TRACE(id);
    EXPECT_FALSE(def.layers.empty());
    for (const CFrameElemTypeLayer& layer : def.layers) {
      EXPECT_STRNE(layer.GetAttr("type", true), "");
      EXPECT_GT(std::atof(layer.GetAttr("thickness", true)), 0.0);
      const XMLItem& defining = layer.DefiningNode();
      for (Int32 c = 0; c < defining.GetChildCount(); ++c) {
        const XMLItem rule = defining.GetChild(c);
        if (const char* board = rule.GetAttr("id")) {
          EXPECT_NE(Blocks().FindMaterial(board), nullptr) << board;
        }
        for (const char* path : {"material", "opening_side/material", "opening_top/material", "opening_bot/material"}) {
          if (const char* material = rule.GetChildByPath(path).GetAttr("id")) {
            EXPECT_NE(Blocks().FindMaterial(material), nullptr) << material;
          }
        }
      }
    }
    if (std::strcmp(ElemTypes().GetElemTypeAt(i).GetAttrStr("tolist"), "0") != 0) listed.push_back(id);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"EW-195", "IW-95", "F-220", "R-220"}));
}

}  // namespace
