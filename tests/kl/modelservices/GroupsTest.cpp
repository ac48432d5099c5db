// Making and taking over host groups, pending groups, and the scoped restore.
#include <algorithm>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Runs the grouping code against the simulated host of HostFixture. A test makes walls, groups
// some of them directly through the host or through kl::CAcadElemGroup and the pending map, and
// then reads the elements back, so the outcome is judged by header.groupGuid and the host's group
// table and not by return codes alone. The restore test at the end needs no host and is a plain
// TEST.
struct GroupsTest : SpTest::HostFixture {
  API_Guid Wall(double x) { return Test().Create(SpHost::MakeWall({x, 0}, {x, 3}, 0.2, 2.5)); }
  // Reads the element anew on each call, so groupGuid shows the host's state at that moment. A
  // record taken before Create still carries the old group.
  HostElementRecord Rec(const API_Guid& g) {
    HostElementRecord r{};
    r.header.guid = g;
    EXPECT_EQ(ACAPI_Element_Get(&r, 0), NoError);
    return r;
  }
  // Goes straight to the host and bypasses CAcadElemGroup, so a group made here plays the part of
  // one that existed before the command.
  API_Guid HostGroup(std::vector<API_Guid> members, const API_Guid* parent = nullptr) {
    API_Guid g{};
    EXPECT_EQ(HostGroupCreate(members.data(), Int32(members.size()), &g, parent), NoError);
    return g;
  }
  // The reference points into the host's own table. Look the group up again after a call that
  // regroups, since taking over replaces the group.
  const SpHost::Group& GroupOf(const API_Guid& g) { return Host().Db().Links().groups.at(GS::Guid(g)); }
};

TEST_F(GroupsTest, TwoOrMoreMembersMakeOneGroup) {
  const API_Guid a = Wall(0), b = Wall(1);
  kl::CAcadElemGroup single;
  single.AddElem(Rec(a));
  // A single member without a given group is no error: the call answers NoError, leaves the guid
  // null and makes nothing in the host.
  EXPECT_EQ(single.Create(false), NoError);
  EXPECT_TRUE(IsNullGuid(single.group));
  EXPECT_TRUE(Host().Db().Links().groups.empty());

  kl::CAcadElemGroup pair;
  pair.AddElem(Rec(a));
  pair.AddElem(Rec(b));
  // Wall a goes in twice, yet the group ends up with two members, so duplicates have to be dropped
  // on the way.
  pair.AddElem(Rec(a));
  ASSERT_EQ(pair.Create(false), NoError);
  ASSERT_FALSE(IsNullGuid(pair.group));
  EXPECT_EQ(GroupOf(pair.group).members.size(), 2u);
  EXPECT_EQ(Rec(a).header.groupGuid, pair.group);

  // One member with a given group: no group, the parent query's answer.
  kl::CAcadElemGroup unknown;
  // A fresh guid names no group, so asking for its parent fails. The member is inserted directly
  // instead of through AddElem.
  unknown.group = Host().MutableDb().NewGuid();
  unknown.members.insert(a);
  EXPECT_EQ(unknown.Create(true), APIERR_BADID);
  // The given guid is cleared on failure too, so a caller cannot go on with a group that was never
  // made.
  EXPECT_TRUE(IsNullGuid(unknown.group));
}

TEST_F(GroupsTest, TakingOverRegroupsOldMembersInTheOldParent) {
  const API_Guid p1 = Wall(10), p2 = Wall(11);
  const API_Guid parent = HostGroup({p1, p2});
  const API_Guid w1 = Wall(0), w2 = Wall(1), w3 = Wall(2);
  const API_Guid old = HostGroup({w1, w2, w3}, &parent);
  const API_Guid w4 = Wall(3), w5 = Wall(4);
  HostGroup({w4, w5});  // the fourth element sits in another group

  kl::CAcadElemGroup g;
  g.group = old;
  g.AddElem(Rec(w1));  // already in the group: not added
  EXPECT_TRUE(g.members.empty());
  // w4 already has a group, but a different one, so AddElem takes it.
  g.AddElem(Rec(w4));
  // Building the groups above may leave recordings as well; clearing them here ties the UGRP found
  // below to Create.
  Host().ClearRecordings();
  ASSERT_EQ(g.Create(true), NoError);

  ASSERT_FALSE(IsNullGuid(g.group));
  // Taking over makes a new group and does not extend the old one, so a caller must read g.group
  // again after Create.
  EXPECT_NE(g.group, old);
  const SpHost::Group& made = GroupOf(g.group);
  EXPECT_EQ(made.parent, parent);
  // Three old members and w4 make four. w5, which shared a group with w4, is not pulled along.
  EXPECT_EQ(made.members.size(), 4u);
  for (const API_Guid& m : {w1, w2, w3, w4})
    EXPECT_NE(std::find(made.members.begin(), made.members.end(), m), made.members.end());
  // The old members and the newcomer were ungrouped first.
  const auto& rec = Host().Recordings();
  EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const SpHost::Recorded& r) { return r.what == "UGRP"; }));
}

TEST_F(GroupsTest, UnreadableNewMemberOfATakenOverGroupThrows) {
  const API_Guid w1 = Wall(0), w2 = Wall(1), w3 = Wall(2);
  kl::CAcadElemGroup g;
  g.group = HostGroup({w1, w2});
  g.members.insert(w3);
  // w3 is deleted after it was put into members, so Create meets a guid it can no longer read.
  // That ends in an exception, not in an error code as for the unknown group above.
  ASSERT_EQ(Host().Delete({w3}), NoError);
  EXPECT_THROW(g.Create(true), kl::CAcadException);
}

TEST_F(GroupsTest, PendingGroupsAreMadeWhenTheCommandEnds) {
  const API_Guid a = Wall(0), b = Wall(1), c = Wall(2), d = Wall(3), e = Wall(4);
  const API_Guid existing = HostGroup({a, b});
  // key and lonely name no host group; they serve as map keys under which members collect. The
  // checks below do not expect the finished group to carry the key as its guid.
  const API_Guid key = Host().MutableDb().NewGuid();
  const API_Guid lonely = Host().MutableDb().NewGuid();

  kl::PendingGroups pending;
  kl::AddToNewGroup(pending, lonely, API_Guid{});  // null element: the entry still exists
  ASSERT_EQ(pending.count(lonely), 1u);
  EXPECT_FALSE(pending[lonely].existing);
  EXPECT_TRUE(pending[lonely].members.empty());
  kl::AddToHostGroup(pending, API_Guid{}, c);      // null group: nothing
  EXPECT_EQ(pending.size(), 1u);

  kl::AddToNewGroup(pending, key, c);
  kl::AddToNewGroup(pending, key, d);
  kl::AddToHostGroup(pending, existing, e);
  EXPECT_TRUE(pending[existing].existing);
  // Three entries wait here: lonely with no members, key with c and d, and existing with e. The
  // empty one must not keep the other two from being made.
  kl::CreateElemGroups(pending);

  EXPECT_EQ(Rec(c).header.groupGuid, Rec(d).header.groupGuid);
  EXPECT_FALSE(IsNullGuid(Rec(c).header.groupGuid));
  // The existing group was taken over: a, b and e now share one new group.
  const API_Guid regrouped = Rec(e).header.groupGuid;
  EXPECT_FALSE(IsNullGuid(regrouped));
  EXPECT_NE(regrouped, existing);
  EXPECT_EQ(Rec(a).header.groupGuid, regrouped);
}

TEST(ScopedDoubleRestore, PutsTheValueBackOnEveryWayOut) {
  double global = 1e-5;
  try {
    // Declared inside the try block so that unwinding destroys it before the handler runs; the
    // check after the handler therefore sees what the destructor did.
    kl::ScopedDoubleRestore keep;
    keep.Change(&global, 5e-4);
    EXPECT_EQ(global, 5e-4);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(global, 1e-5);
  kl::ScopedDoubleRestore early;
  early.Change(&global, 2.0);
  early.Restore();
  // Marks the variable after the first restore. If the saved 1e-5 were still pending, the second
  // Restore would overwrite this 3.0.
  global = 3.0;
  early.Restore();  // a second restore writes nothing
  EXPECT_EQ(global, 3.0);
}

}  // namespace
