// The script's request that turns a profiled board into planks for the script alone.
#include <gtest/gtest.h>

#include <string>

#include "BoardToPlanksFixture.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Script/LuaHandler.hpp"

namespace {

using boardtest::BoardToPlanks;
using boardtest::OnePanel;
using boardtest::Poly;

// The script's request hands back references of the new planks, which live in the
// script's environment only.
TEST_F(BoardToPlanks, TheExplodeRequestHandsBackReferencesOfTheNewPlanks) {
  const API_Guid board = Profiled(Poly({{0, 0}, {0.3, 0}, {0.3, 2.7}, {0, 2.7}}), OnePanel(90));
  const size_t before = Objects();
  {
    CFrameOpEnv env;
    CFrameLuaHandler lua(env.Context(), false, false);
    char error[2048] = "";
    const std::string script = "t = sp_request('mc_explodepanel', '" + GS::Guid(board).ToString() +
                               "')\nn = #t\nfirst = t[1]\n";
    ASSERT_TRUE(lua.LoadString(false, "test", script.c_str(), error, sizeof error, true)) << error;
    double n = 0;
    lua.GetGlobalNumber("n", n);
    EXPECT_EQ(n, 3);
    std::string first;
    lua.GetGlobalString("first", first);
    CFrameElemBase* plank = env.GetContainer().FindByRef(first);
    ASSERT_NE(plank, nullptr) << first;
    EXPECT_NE(dynamic_cast<CFramePlankHandlerPlank*>(plank), nullptr);
  }
  EXPECT_EQ(Objects(), before);
}

}  // namespace
