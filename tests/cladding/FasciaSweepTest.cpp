// Every fascia command all or nothing under the fault sweep: laying a type, deleting
// a roof's fascias, switching its automatic update, learning, and the follow-up of a
// moved roof. One single-plane roof with one eave keeps the runs small. The host's
// notifications are not followed up here: the sweep's outer command would deliver the
// commands' own changes after their environments closed, which a page's command never
// does; the follow-up is swept by itself.
#include <gtest/gtest.h>

#include "FasciaFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace fasciatest {
namespace {

struct FasciaSweep : FasciaFixture {
  API_Guid roof{}, board{};
  CFasciaPtr type;
  void SetUp() override {
    listen = false;
    FasciaFixture::SetUp();
    roof = Test().Create(SpHost::MakeRoof({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {0, 0}, {4, 0}, 2.8, kSlope, 0.3));
    board = Beam({-0.011, -0.011}, {4.011, -0.011}, 0.022, 0.195, 2.8 + 0.3 / std::cos(kSlope));
  }
  void Learned() {
    type = Learn("Eaves", roof, {board});
    ASSERT_EQ(Host().UserDelete({board}), NoError);
  }
};

TEST_F(FasciaSweep, LearningIsAllOrNothing) {
  Host().UserSelect({roof, board});
  AllowFaults();
  Sweep([&] {
    CFascia t;
    t.node = XMLItem::Parse("<fascia id=\"x\"></fascia>").GetChild(0);
    CFrameOpEnv env(Settings().Services(), true);
    bool learned = false;
    const GSErrCode err = RunEnvCommand(env, true, [&] { learned = LearnFasciaFromSelection(env.Context(), t.node); }, true);
    return err == NoError && learned;
  });
}

TEST_F(FasciaSweep, LayingDeletingAndTheSwitchAreAllOrNothing) {
  Learned();
  AllowFaults();
  Sweep([&] {
    std::string message;
    return Run([&](CFrameOpEnv& env) { ApplyFasciaToSelection(env.Context(), *type, {roof}, message); });
  });
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  Sweep([&] { return Run([&](CFrameOpEnv& env) { DeleteRoofFascias(env.Context(), {roof}); }); });
  Sweep([&] {
    return Run([&](CFrameOpEnv&) {
      HostElementRecord r{};
      kl::GetElemByGuidX(0, roof, r);
      WriteAutoUpdateFlag(r, true);
    });
  });
}

// The follow-up of a moved roof as the change handler runs it: its board laid again
// on the moved eave, the same beam.
TEST_F(FasciaSweep, AMovedRoofsFollowUpIsAllOrNothing) {
  Learned();
  ASSERT_EQ(Run([&](CFrameOpEnv&) { WriteAutoUpdateFlag(Get(roof), true); }), NoError);
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  const HostElementRecord before = Get(roof);
  ASSERT_EQ(Host().UserMove({roof}, {1, 0, 0}), NoError);
  AllowFaults();
  Sweep([&] {
    CFrameChangeHandler::ChangeMap changes;
    CFrameChangeRecord& change = changes[roof];
    change.flags = kChangeChanged | kChangeFromHost;
    change.elemType = HostElemType::Roof;
    change.previous = before;
    return Run([&](CFrameOpEnv& env) { ApplyFasciaChanges(env.Context(), List(), changes, HostEditCode::Drag); });
  });
}

}  // namespace
}  // namespace fasciatest
