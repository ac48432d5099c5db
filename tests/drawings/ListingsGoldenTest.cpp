// The data folder's listing and BTLx scripts against their golden files: the
// material list of six planks, and the BTLx of a plank carrying one machining of
// each kind, read back for one processing per mapped machining. SPARVIK_UPDATE_GOLDEN
// set writes the golden files anew.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ListingsFixture.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

using listtest::ListingsFixture;
using listtest::ReadFile;

struct Golden : ListingsFixture {
  // Loads the script, collects every plank and runs the descriptor of that name
  // into `out`; RunScript's answer and the status count.
  bool RunInto(const std::string& script, int mode, const std::string& descriptor, const std::string& out,
               int& status) {
    bool written = false;
    SpSystem::QueueFileDialogAnswer(out);
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CFrameListings listings(Services(), true);
                ASSERT_TRUE(listings.LoadScript(mode, script));
                for (const auto& d : listings.Descriptors()) {
                  if (d.strName != descriptor) continue;
                  listings.Collect(ctx, d.nCollectType, kListNoSort, true, &d);
                  written = listings.RunScript(ctx, d);
                  status = listings.StatusCount();
                }
              }),
              NoError);
    return written;
  }
  static void ExpectGolden(const std::string& actualPath, const std::string& goldenName) {
    const std::string actual = ReadFile(actualPath);
    if (std::getenv("SPARVIK_UPDATE_GOLDEN") != nullptr) std::ofstream(Data(goldenName), std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadFile(Data(goldenName))) << "golden " << goldenName << ", written to " << actualPath;
  }
};

TEST_F(Golden, MaterialListOfSixPlanks) {
  MakePlanks({
      {"1", "C24-45x195", {0, 0, 0}, {4.2, 0, 0}},
      {"1", "C24-45x195", {0, 1, 0}, {4.2, 1, 0}},
      {"2", "C24-45x195", {0, 2, 0}, {3.0, 2, 0}},
      {"10", "C24-45x95", {0, 3, 0}, {2.4, 3, 0}},
      {"3", "C24-45x95", {0, 4, 0}, {2.4, 4, 0}},
      {"4", "GL30-90x270", {0, 5, 0}, {6.0, 5, 0}},
  });
  int status = 0;
  ASSERT_TRUE(
      RunInto(DataScript("SparvikListing.lua"), kListModeListing, "Material list", Path("listing.csv"), status));
  EXPECT_EQ(status, 5) << "a row per ID";
  ExpectGolden(Path("listing.csv"), "listing.csv");
  EXPECT_FALSE(std::filesystem::exists(Path("listing.csv.tmp")));
}

// One machining of each kind the BTLx writer maps, and two it cannot.
TEST_F(Golden, BtlxOfAPlankWithEveryMachiningKind) {
  const std::vector<std::vector<double>> rows = {
      {101, 60, 90, 0, 0, 0},                               // angled end at the begin
      {214, 1, 0.1, 0, 45, 135, 45, 90},                    // V-cut at the end
      {212, 90, 90, 0, 0, 0.05, 3, 1, 0, 0.04, 0.02, 0.1},  // tenon at the end
      {301, 1, 0, 1, 0.045, 0.02, 0.095, 0, 1, 0},          // groove across the top: lap
      {301, 2, 0.01, 3, 0.01, 0.01, 0.01, 0, 1, 0},         // groove stopping short: slot
      {302, 0.5, 0.1, 0.012, 0, 2},                         // drilling through the front
      {303, 1.5, 0, 1.5, 0.045, 0, 0, 0, 1},                // marking across the top
      {305, 1, 3.5, 0.5, 0.01, 0, 10, 0},                   // sawing
      {400, 2.5, 0.05, 0.03, 0.045, 0.095, 0, 0, 0, 2},     // joint to the side
      {901, 3, 0.05, 2, 0.09, 1, 0.03, 0, 0.1},             // beam mortise
      {113, 1, 0.1, 0.3},                                   // end joint at the begin
      {307, 0.2, 0.01, 3.8, 0.01, 0.15, 0, 1},              // nail line: no processing
      {903, 1, 0, 0.5, 0.6},                                // cut shape: no processing
  };
  const API_Guid plank = MakePlank("B-7", "C24-45x195", 0, 4);
  const API_Guid twin = MakePlank("B-7", "C24-45x195", 1, 4);
  // The rows as another program left them: written into the parameters as they
  // are, without the plank model fitting them to the plank.
  ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
              for (const API_Guid& g : {plank, twin}) {
                kl::CParamHandler params;
                ASSERT_TRUE(params.OpenElem(HostElemType::Object, g, true, false));
                params.SetGrowArrays(true);
                for (std::size_t r = 0; r < rows.size(); ++r)
                  for (std::size_t c = 0; c < 16; ++c)
                    params.SetNum("iMc", c < rows[r].size() ? rows[r][c] : 0.0, Int32(r + 1), Int32(c + 1));
                ASSERT_TRUE(params.Close());
              }
            }),
            NoError);
  int status = 0;
  ASSERT_TRUE(RunInto(DataScript("SparvikCncBtlx.lua"), kListModeCnc, "Planks (BTLx)", Path("house.btlx"), status));
  EXPECT_EQ(status, 2);
  ExpectGolden(Path("house.btlx"), "house.btlx");
  EXPECT_NE(Notices().find("B-7 200 mm no BTLx processing for nail line, left out\n"
                           "B-7 1000 mm no BTLx processing for cut shape, left out\n"),
            std::string::npos)
      << Notices();

  // Read back: one part of two planks, one processing per mapped machining.
  const XMLItem root = XMLItem::Parse(ReadFile(Path("house.btlx")).c_str(), "BTLx");
  ASSERT_FALSE(root.IsEmpty());
  EXPECT_STREQ(root.GetAttr("Version"), "2.1.0");
  const XMLItem parts = root.GetChildByPath("Project/Parts");
  ASSERT_EQ(parts.CountChildren("Part"), 1);
  const XMLItem part = parts.GetChildNth("Part", 0);
  EXPECT_STREQ(part.GetAttr("Count"), "2");
  EXPECT_STREQ(part.GetAttr("Designation"), "B-7");
  EXPECT_STREQ(part.GetAttr("Length"), "4000.000");
  EXPECT_EQ(part.GetChildByPath("Transformations").CountChildren("Transformation"), 2);
  const XMLItem processings = part.GetChildByPath("Processings");
  std::vector<std::string> names;
  XMLItem child;
  for (XMLItemIter it(processings); it.Get(child); it.Next()) names.push_back(child.GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"JackRafterCut", "DoubleCut", "Tenon", "Lap", "Slot", "Drilling",
                                             "Marking", "JackRafterCut", "Mortise", "Mortise", "Lap"}));
}

}  // namespace
