// The database keeper and the suspended-groups guard.
#include <gtest/gtest.h>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/Guards.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace {

struct Guards : SpTest::HostFixture {
  Int32 CurrentType() { return Host().Db().currentDatabase.typeID; }
  bool Suspended() { return Host().Db().suspendGroups; }
};

TEST_F(Guards, KeeperOnFloorPlanDoesNothing) {
  const UInt64 before = Host().CallCount();
  {
    kl::CAcadDatabaseKeeper keeper(true);
    EXPECT_EQ(CurrentType(), HostDatabaseType::FloorPlan);
  }
  EXPECT_EQ(CurrentType(), HostDatabaseType::FloorPlan);
  EXPECT_EQ(Host().CallCount() - before, 2u) << "one read at the start, one at the end, no switch";
}

TEST_F(Guards, KeeperReturnsToTheUsersDatabase) {
  Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"S-1");
  // Two sections exist and the second is made current: a keeper that remembered only the type
  // could return to the wrong one.
  const HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"S-2");
  ASSERT_EQ(SetCurrentDatabase(HostDatabaseType::Section, &section.databaseUnId), NoError);
  {
    kl::CAcadDatabaseKeeper keeper(true);
    EXPECT_EQ(CurrentType(), HostDatabaseType::FloorPlan);
  }
  EXPECT_EQ(CurrentType(), HostDatabaseType::Section);
  EXPECT_EQ(Host().Db().currentDatabase.databaseUnId, section.databaseUnId) << "the same section again";
  {
    kl::CAcadDatabaseKeeper keeper(true);
    // Release goes back to the section at once and ends the keeper's duty. The move to the floor
    // plan that follows makes any later restore by the destructor visible.
    EXPECT_EQ(keeper.Release(), NoError);
    EXPECT_EQ(CurrentType(), HostDatabaseType::Section);
    ASSERT_EQ(SetCurrentDatabase(HostDatabaseType::FloorPlan), NoError);
  }
  EXPECT_EQ(CurrentType(), HostDatabaseType::FloorPlan) << "a released keeper restores nothing at its end";
}

TEST_F(Guards, KeeperReportsARefusedSwitch) {
  ASSERT_EQ(SetCurrentDatabase(HostDatabaseType::ThreeD), NoError);
  kl::CAcadDatabaseKeeper keeper(true);
  // The fault is set after the keeper has switched to the floor plan, so it is the way back that
  // fails.
  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_BADDATABASE);
  EXPECT_NE(keeper.Restore(), NoError);
  // Cleared while the keeper is still alive, so its destructor meets a working host.
  Host().ClearFaults();
}

TEST_F(Guards, SetCurrentDatabaseOfTheCurrentOneChangesNothing) {
  const API_Guid id = Host().Db().currentDatabase.databaseUnId;
  const UInt64 before = Host().CallCount();
  EXPECT_EQ(SetCurrentDatabase(HostDatabaseType::FloorPlan, &id), NoError);
  // The single call is the read of the current database; a switch would be a second one.
  EXPECT_EQ(Host().CallCount() - before, 1u);
  API_Guid unknown{};
  unknown.time_low = 99;
  EXPECT_EQ(SetCurrentDatabase(HostDatabaseType::Layout, &unknown), APIERR_BADDATABASE);
}

TEST_F(Guards, SuspendGroups) {
  struct Case {
    const char* name;
    bool onBefore;
    bool keep;
    bool onAfter;
  } cases[] = {
      {"switches on and back off", false, false, false},
      {"leaves the user's mode on", true, false, true},
      {"keep leaves it on", false, true, true},
  };
  for (const Case& c : cases) {
    Host().MutableDb().suspendGroups = c.onBefore;
    {
      kl::CAcadSuspendGroups guard;
      guard.keep = c.keep;
      EXPECT_EQ(guard.Suspend(), NoError) << c.name;
      // The host's switch is a toggle, so a second Suspend that used it again would turn the mode
      // off.
      EXPECT_EQ(guard.Suspend(), NoError) << c.name;  // a second call changes nothing
      EXPECT_TRUE(Suspended()) << c.name;
    }
    EXPECT_EQ(Suspended(), c.onAfter) << c.name;
  }
  Host().MutableDb().suspendGroups = false;
  kl::CAcadSuspendGroups early;
  early.Suspend();
  // After an early Restore the guard has nothing left to undo, whatever the user does with the
  // mode later.
  early.Restore();
  EXPECT_FALSE(Suspended());
  Host().MutableDb().suspendGroups = true;  // the destructor must not toggle again
}

TEST_F(Guards, SuspendReportsARefusedQuery) {
  Host().FailFunction(HostAPI::Slot::HostEnvironment, APIERR_GENERAL, 1);
  kl::CAcadSuspendGroups guard;
  EXPECT_EQ(guard.Suspend(), APIERR_GENERAL);
  EXPECT_FALSE(Suspended());
  // When the state cannot be read nothing is toggled, and turnedOn stays false so that the
  // destructor does not switch a mode the guard never set.
  EXPECT_FALSE(guard.turnedOn);
}

}  // namespace
