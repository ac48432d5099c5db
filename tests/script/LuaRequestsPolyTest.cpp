// The outline polygon request of sp_request (getpoly).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "ScriptFixture.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::InCommand;
using coretest::Script;
using coretest::TimberFixture;

// Runs Lua getpoly requests against planks placed in the test model and checks the polygons, areas
// and error texts that come back. Each test places its planks, then opens env, cuts any groove
// through it and runs the script while env is still alive. The scripts leave their results in Lua
// globals, which Num reads back by name. TearDown drops env before the base fixture is taken down.
struct Outline : Script {
  std::unique_ptr<CFrameOpEnv> env;
  void TearDown() override {
    env.reset();
    Script::TearDown();
  }
  // A groove on the top face (side 1) of the plank.
  static void AddGroove(IFramePlankHandler& plank, double x1, double y1, double x2, double y2, double width) {
    auto groove = CFrameMcBase::CreateByType(McCode::Groove);
    // Slot 0 is a filler, so that the indexes here match par, which is filled from 1. The groove's
    // end points come first, then its depth of 0.01 and its width.
    const double p[] = {0, x1, y1, x2, y2, 0.01, width, 0, 1, 0};
    for (int i = 1; i <= 9; ++i) groove->par[i] = p[i];
    plank.GetMcList().Add(std::move(groove), kMcStateNew);
  }
};

TEST_F(Outline, AGrooveAcrossASideSplitsItInTwo) {
  const API_Guid g = Place();
  env = std::make_unique<CFrameOpEnv>();
  // The groove runs past both long edges of the side, so it leaves two separate pieces and no
  // hole.
  AddGroove(*GetPlankX(g, true), 0.8, -0.01, 0.8, 0.06, 0.1);
  const std::string guid = "'" + Text(g) + "'";
  // Without givelist, poly holds the points of one polygon; with givelist = 1 it holds polygons,
  // so its length means something else in c than in a.
  EXPECT_RUNS("a = sp_request('getpoly', {side = 1}, " + guid +
              ") n, x1, first = a.numpolys, a.x1, #a.poly"
              " b = sp_request('getpoly', {side = 1, polynum = 2}, " +
              guid +
              ") bx1 = b.x1"
              " c = sp_request('getpoly', {side = 1, polynum = 2, givelist = 1}, " +
              guid +
              ") nc = #c.poly"
              " d = sp_request('getpoly', {side = 2}, " +
              guid + ") nd, ad = d.numpolys, d.area");
  EXPECT_EQ(Num("n"), 2);
  EXPECT_NEAR(Num("x1"), 0, 1e-6);
  EXPECT_GE(Num("first"), 4) << "a polygon table of points";
  EXPECT_GT(Num("bx1"), 0.79) << "the second piece lies beyond the groove";
  EXPECT_EQ(Num("nc"), 1) << "a list of one polygon";
  EXPECT_EQ(Num("nd"), 1);
  // The side is 2 long and 0.095 high, and the groove takes out 0.1 by 0.01: 0.19 - 0.001 = 0.189.
  EXPECT_NEAR(Num("ad"), 2 * 0.095 - 0.1 * 0.01, 1e-6) << "the groove notches the side's top edge";
  // In Lua 0/0 is NaN and 1/0 is infinity, so the range checks must refuse these as well as plain
  // numbers out of range. Polygon 3 is one past the two pieces.
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"{side = 5}", "sp_request/getpoly: bad side number"},
      {"{side = 0/0}", "sp_request/getpoly: bad side number"},
      {"{side = 1, polynum = 3}", "sp_request/getpoly: bad polygon number"},
      {"{side = 1, polynum = 1/0}", "sp_request/getpoly: bad polygon number"},
      {"{fromboard = 2}", "sp_request/getpoly: fromboard=2 supported only for board objects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_FAILS_WITH(std::string("sp_request('getpoly', ") + c.options + ", " + guid + ")", c.error);
  }
}

TEST_F(Outline, HolesCanBeLeftOutOrSplitOff) {
  const API_Guid g = Place();
  env = std::make_unique<CFrameOpEnv>();
  // This groove ends within the side, so its outline is a closed hole.
  AddGroove(*GetPlankX(g, true), 0.5, 0.01, 0.7, 0.01, 0.02);
  const std::string guid = "'" + Text(g) + "'";
  EXPECT_RUNS("a = sp_request('getpoly', {side = 1}, " + guid +
              ").area"
              " b = sp_request('getpoly', {side = 1, holes = 0}, " +
              guid +
              ").area"
              " c = sp_request('getpoly', {side = 1, holes = 1}, " +
              guid + ") nc = c.numpolys");
  EXPECT_NEAR(Num("b"), 2 * 0.045, 1e-6) << "the outer contour alone";
  EXPECT_LT(Num("a"), Num("b") - 0.001) << "the hole counts with holes -1";
  EXPECT_EQ(Num("nc"), 2) << "the outline and its hole";
}

TEST_F(Outline, ListedPlanksAreUnitedInTheCameraPlane) {
  // The second plank starts 1 further along x, so the two cover 0..2 and 1..3 and overlap by half.
  const API_Guid a = Place(), b = Place(0, {1, 0});
  env = std::make_unique<CFrameOpEnv>();
  EXPECT_RUNS("t = sp_request('getpoly', {side = 2, tblguids = {'" + Text(a) + "', '" + Text(b) +
              "'}, begc = {x = 0, y = 0, z = 0}, vecx = {x = 1, y = 0, z = 0}, vecy = {x = 0, y = 0, z = 1},"
              " vecz = {x = 0, y = -1, z = 0}}) x1, x2, area, n = t.x1, t.x2, t.area, #t.poly");
  EXPECT_NEAR(Num("x1"), 0, 1e-6);
  EXPECT_NEAR(Num("x2"), 3, 1e-6);
  // The overlap counts once: 3 * 0.095 = 0.285, where the two planks summed would give 0.38.
  EXPECT_NEAR(Num("area"), 3 * 0.095, 1e-6);
  EXPECT_GE(Num("n"), 4) << "one united polygon";
}

}  // namespace
