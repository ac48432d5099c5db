// Generation: a face's type program makes its planks, the set is finished with its
// holder, relations, group and set data.
#include <gtest/gtest.h>

#include "CoverFixture.hpp"

namespace covertest {
namespace {

struct CoverGenerate : CoverFixture {};

TEST_F(CoverGenerate, AWindowGetsOneBoardPerEdgeWithTheHolderFirst) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"casing\""))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  EXPECT_EQ(CountGroup("casing"), 4u) << LogText();
  const std::vector<API_Guid> holders = Holders(window);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(Related(holders[0], kRelCoverMember).size(), 4u);
  EXPECT_EQ(Holders(wall), holders);
}

}  // namespace
}  // namespace covertest
#include <fstream>
#include <sstream>
#include "Plank/PlankBody.hpp"
namespace covertest {
TEST_F(CoverGenerate, Debug) {
  std::ifstream in(SP_COVER_TYPES_FILE);
  std::stringstream ss; ss << in.rdbuf();
  WriteTypes(ss.str());
  std::ifstream bin(SPARVIK_SOURCE_DIR "/data/SparvikBlocks.xml");
  std::stringstream bs; bs << bin.rdbuf();
  coretest::TimberFixture::LoadBlocks(bs.str());
  const API_Guid wall = Wall();
  Window(wall, 3.0);
  Door(wall, 5.0);
  CFrameCoverToolSettings st = Settings1(getenv("TYPE") ? getenv("TYPE") : "Casing 22x120 mitred", 0.0);
  ASSERT_EQ(Create({wall}, st), NoError) << LogText();
  printf("%s\n", LogText().c_str());
  CFrameOpEnv env(Settings().Services(), true);
  env.Open();
  for (auto& p : Planks()) {
    IFramePlankHandler* h = env.GetContainer().FindOrOpenPlank(p.guid, true);
    CFramePlankBody body(h);
    API_Box3D b = body.GetBoundBox();
    printf("%-14s %-8s x %.3f..%.3f y %.3f..%.3f z %.3f..%.3f\n", p.group.c_str(), p.id.c_str(), b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  }
  env.Close();
}
}
