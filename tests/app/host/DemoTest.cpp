// The demo: its plan pictures show what the sample project holds, counted two ways
// (the plan SVG and the model read back from the demo's project file).
#include <gtest/gtest.h>

#include <filesystem>

#include "HostAPI/ErrorCodes.hpp"
#include "SpApp/Demo.hpp"
#include "TestFiles.hpp"

namespace {

using apptest::Count;

int ModelCount(const SpHost::Model& db, Int32 type, Int16 story) {
  int n = 0;
  for (const SpHost::Element& e : db.Elements())
    if (!e.deleted && e.Type() == type && e.rec.header.floorInd == story) ++n;
  return n;
}

TEST(Demo, PlansShowWhatTheProjectHolds) {
  spapp::DemoOptions options;
  options.outDir = apptest::FreshFolder("demo");
  const spapp::DemoResult result = spapp::RunDemo(options);
  ASSERT_TRUE(result.status.ok) << result.status.error;

  const std::vector<spapp::DemoStoryCounts> counts = spapp::SampleProjectCounts();
  ASSERT_EQ(counts.size(), 2u) << "two stories";
  ASSERT_EQ(result.planFiles.size(), counts.size());
  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;

  int windows = 0, doors = 0, slabs = 0, roofs = 0, objects = 0;
  for (size_t s = 0; s < counts.size(); ++s) {
    SCOPED_TRACE("story " + std::to_string(s));
    const spapp::DemoStoryCounts& c = counts[s];
    const std::string svg = apptest::ReadFile(result.planFiles[s]);
    const Int16 story = Int16(s);
    EXPECT_EQ(Count(svg, "class=\"wall\""), size_t(c.walls));
    EXPECT_EQ(Count(svg, "class=\"opening window\""), size_t(c.windows));
    EXPECT_EQ(Count(svg, "class=\"opening door\""), size_t(c.doors));
    EXPECT_EQ(Count(svg, "class=\"swing\""), size_t(c.doors));
    EXPECT_EQ(Count(svg, "class=\"slab\""), size_t(c.slabs));
    EXPECT_EQ(Count(svg, "class=\"roof\""), size_t(c.roofs));
    EXPECT_EQ(Count(svg, "class=\"object\""), size_t(c.objects));
    // Every opening of the sample lies inside its wall: each cuts one gap, so a wall
    // with k openings is drawn as k + 1 pieces.
    EXPECT_EQ(Count(svg, "class=\"wall-part\""), size_t(c.walls + c.windows + c.doors));

    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Wall, story), c.walls);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Window, story), c.windows);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Door, story), c.doors);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Slab, story), c.slabs);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Roof, story), c.roofs);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Object, story), c.objects);
    windows += c.windows, doors += c.doors, slabs += c.slabs, roofs += c.roofs, objects += c.objects;
  }
  // What the sample project promises: windows and doors, a slab, a roof, a few objects.
  EXPECT_GT(windows, 0);
  EXPECT_GT(doors, 0);
  EXPECT_GE(slabs, 1);
  EXPECT_EQ(roofs, 1);
  EXPECT_GE(objects, 3);
}

TEST(Demo, AddOnProblemsAreReportedAndFilesStillWritten) {
  const struct {
    const char* name;
    std::string addOn;
    bool ok;
    const char* logged;
  } cases[] = {
      {"without an add-on", "", true, "no add-on module"},
      {"with the test add-on", TEST_ADDON, true, "loaded add-on \"Handshake test\""},
      {"with a broken add-on", TEST_ADDON_BAD_VERSION, false, "version word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spapp::DemoOptions options;
    options.outDir = apptest::FreshFolder("demo-addon");
    options.addOnPath = c.addOn;
    const spapp::DemoResult result = spapp::RunDemo(options);
    EXPECT_EQ(result.status.ok, c.ok) << result.status.error;
    std::string log;
    for (const std::string& line : result.log) log += line + "\n";
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(result.projectFile));
    EXPECT_EQ(result.planFiles.size(), 2u);
  }
}

}  // namespace
