// Every weatherboard command all or nothing under the fault sweep: create, recreate,
// a setting change and the follow-up of a moved window. The sets are small (one
// board per opening) so that every host call and allocation can be failed in turn.
#include <gtest/gtest.h>

#include "Cladding/CoverUpdate.hpp"
#include "Core/Lifecycle.hpp"
#include "CoverFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace covertest {
namespace {

struct CoverSweep : CoverFixture {
  API_Guid wall{}, a{}, b{};
  void SetUp() override {
    CoverFixture::SetUp();
    WriteTypes(TypesFile(SimpleType("T", Rule("horizontaltop", "group=\"head\""))));
    wall = Wall();
    a = Window(wall, 1.5);
    b = Window(wall, 3.0);
  }
  void Covered() { ASSERT_EQ(Create({a, b}, Settings1("T")), NoError) << LogText(); }
};

TEST_F(CoverSweep, CreateIsAllOrNothing) {
  AllowFaults();
  Sweep([&] { return RunCoverCreate(Settings().Services(), {wall}, Settings1("T"), kCoverCodeCreate, true); });
}

TEST_F(CoverSweep, RecreateAndAMaterialChangeAreAllOrNothing) {
  Covered();
  AllowFaults();
  Sweep([&] {
    int count = 0;
    return RunCoverRecreate(Settings().Services(), {a}, count, true);
  });
  CFrameCoverToolSettings s = Settings1("T");
  s.side1.materialIndex = 2;
  Sweep([&] { return RunCoverCreate(Settings().Services(), {wall}, s, kCoverCodeMaterial1, true); });
}

// The follow-up of a moved window, as the change handler runs it: the moved window's
// set is rebuilt, the other one kept.
TEST_F(CoverSweep, AMovedWindowsFollowUpIsAllOrNothing) {
  LogsNotify().AddListener(&Settings(), 1);
  ASSERT_EQ(LogsNotify().Install(), NoError);
  Covered();
  HostElementRecord before{};
  kl::GetElemByGuidX(0, a, before);
  Settings().ChangeHandler().SetStep(CFrameChangeStep::Covers, nullptr);  // the follow-up is the sweep's
  ASSERT_EQ(Host().UserMove({a}, {-0.4, 0, 0}), NoError);
  AllowFaults();
  Sweep([&] {
    CFrameChangeHandler::ChangeMap changes;
    CFrameChangeRecord& change = changes[a];
    change.flags = kChangeChanged | kChangeFromHost;
    change.elemType = HostElemType::Window;
    change.previous = before;
    CFrameOpEnv env(Settings().Services(), true);
    return RunEnvCommand(env, false, [&] {
      kl::GuidSet deleteList;
      ApplyCoverChanges(env.Context(), changes, deleteList);
      for (const API_Guid& g : deleteList) env.DeleteElem(g);
    }, true);
  });
}

}  // namespace
}  // namespace covertest
