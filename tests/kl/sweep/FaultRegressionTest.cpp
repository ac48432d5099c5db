// Regression tests of the faults the sweep found, each named after its fault: a
// failed host call was taken as an answer, the command went on and reported success
// with the model half-changed (or left memory behind).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "SweepProject.hpp"

namespace {

using HostAPI::Slot;
using Regression = sweep::SweepProject;

bool GroupsSuspended() {
  bool on = false;
  EXPECT_EQ(HostEnvironment(HostSel("ISSG"), &on, nullptr, nullptr), NoError);
  return on;
}

TEST_F(Regression, CopyOfAWallWhoseOpeningCannotBeReadFailsInsteadOfLosingTheWindow) {
  const size_t walls = Count(HostElemType::Wall), windows = Count(HostElemType::Window);
  const GSErrCode err = WithNthFailing(Slot::ACAPI_Element_Get, 2, APIERR_MEMFULL, [&] {
    HostElementRecord rec = Rec(wall);  // the first read; the second is the window's
    return kl::DuplicateElem(rec);
  });
  EXPECT_EQ(err, APIERR_MEMFULL);
  EXPECT_EQ(Count(HostElemType::Wall), walls) << "no copy without its window";
  EXPECT_EQ(Count(HostElemType::Window), windows);
}

TEST_F(Regression, DeletionFailsWhenTheLayerCannotBeHiddenAgain) {
  const struct {
    const char* name;
    std::function<GSErrCode()> remove;
  } cases[] = {
      {"a list",
       [&] {
         kl::CElemListHolder list;
         const GSErrCode err = list.AddGuidVector({hiddenWall});
         return err != NoError ? err : list.DeleteElems();
       }},
      {"one element", [&] { return kl::DeleteElemShowLayer(Rec(hiddenWall).header); }},
  };
  for (const auto& c : cases) {
    // The first change of the layer shows it, the second hides it again.
    EXPECT_EQ(WithNthFailing(Slot::HostAttributeModify, 2, APIERR_NOTMINE, c.remove), APIERR_NOTMINE) << c.name;
    EXPECT_TRUE(Alive(hiddenWall)) << c.name;
    EXPECT_EQ(LayerFlags(sweep::kHiddenLayer), HostLayerFlag::Hidden) << c.name;
  }
}

TEST_F(Regression, ListFromGuidsReportsAnElementItCannotReadAndSkipsOnlyDeletedOnes) {
  kl::CElemListHolderNoDup list;
  Host().FailFunction(Slot::ACAPI_Element_Get, APIERR_MEMFULL, 1);
  EXPECT_EQ(list.AddGuidSet({wall, column}), APIERR_MEMFULL);
  Host().ClearFaults();

  ASSERT_EQ(Command([&] { return HostElementDelete(&column, 1); }), NoError);
  kl::CElemListHolder again;
  EXPECT_EQ(again.AddGuidVector({wall, column, plank1}), NoError);
  EXPECT_EQ(again.Count(), 2u) << "the deleted column is not there to list";
}

TEST_F(Regression, ParamHandlerCloseLeavesSuspendGroupsAsItWas) {
  ASSERT_FALSE(GroupsSuspended());
  // The grouped object's length written through a handler; HostElementTool call 1
  // switches suspend-groups on, call 2 back off.
  auto write = [this](double length) {
    return [this, length] {
      kl::CParamHandler h;
      if (!h.OpenElem(Rec(plank1), true, false) || !h.SetNum("iLength", length)) return APIERR_BADPARS;
      return h.Close() ? NoError : h.GetErrCode();
    };
  };
  // The switch back is refused once: it is tried again, and the write stands.
  EXPECT_EQ(WithNthFailing(Slot::HostElementTool, 2, APIERR_GENERAL, write(3.5)), NoError);
  EXPECT_FALSE(GroupsSuspended());
  // Switching on refused: nothing is written and Close says so.
  EXPECT_EQ(WithNthFailing(Slot::HostElementTool, 1, APIERR_NOTMINE, write(4.5)), APIERR_NOTMINE);
  EXPECT_FALSE(GroupsSuspended());
}

TEST_F(Regression, SuspendGroupsGuardReportsASwitchBackRefusedTwice) {
  ASSERT_EQ(Command([&] {
              kl::CAcadSuspendGroups guard;
              EXPECT_EQ(guard.Suspend(), NoError);
              EXPECT_TRUE(GroupsSuspended());
              Host().FailFunction(Slot::HostElementTool, APIERR_GENERAL, 2);
              EXPECT_EQ(guard.Restore(), APIERR_GENERAL);
              EXPECT_TRUE(guard.turnedOn) << "still on, and the guard knows it";
              EXPECT_EQ(guard.Restore(), NoError) << "a guard ends once";
              Host().ClearFaults();
              return NoError;
            }),
            NoError);
}

TEST_F(Regression, GroupingFailsWithoutTheOldGroupsParentMembersOrDissolving) {
  // The old group (column, hidden wall) sits in a parent group with the two roofs.
  const API_Guid roofs[] = {roof, hip}, members[] = {column, hiddenWall};
  API_Guid parent{}, old{};
  ASSERT_EQ(Command([&] { return HostGroupCreate(roofs, 2, &parent, nullptr); }), NoError);
  ASSERT_EQ(Command([&] { return HostGroupCreate(members, 2, &old, &parent); }), NoError);
  const struct {
    const char* name;
    Slot slot;
  } cases[] = {
      {"the parent's read", Slot::HostGroupGetParent},
      {"the members' read", Slot::HostGroupGetElements},
      {"dissolving the old group", Slot::HostElementTool},
  };
  for (const auto& c : cases) {
    API_Guid made{};
    const GSErrCode err = WithNthFailing(c.slot, 1, APIERR_MEMFULL, [&] {
      kl::CAcadElemGroup g;
      g.group = old;
      g.AddElem(Rec(wall));
      const GSErrCode result = g.Create(true);
      made = g.group;
      return result;
    });
    EXPECT_EQ(err, APIERR_MEMFULL) << c.name;
    EXPECT_TRUE(IsNullGuid(made)) << c.name;
    EXPECT_EQ(Rec(column).header.groupGuid, old) << c.name << ": the old group stands";
    EXPECT_TRUE(IsNullGuid(Rec(wall).header.groupGuid)) << c.name;
  }
}

TEST_F(Regression, RefusedMemoDisposeLeavesNoMemoryBehind) {
  const Int32 live = BMLiveBlockCount();
  Host().FailFunction(Slot::HostElementMemoDispose, APIERR_GENERAL);
  EXPECT_EQ(Command([&] {
              HostElementRecord rec = Rec(wall);
              return kl::DuplicateElem(rec);
            }),
            NoError);
  Host().ClearFaults();
  EXPECT_EQ(BMLiveBlockCount(), live);
}

TEST_F(Regression, ChunkStoreReadOfAnElementReportsAFailedReadInsteadOfAnEmptyStore) {
  kl::CAcadChunkStore store;
  store.SetChunk("AAA1", 3, 1, "abc");
  store.SetChunk("BBB2", 3, 1, "def");
  store.SetChunk("CCC3", 3, 1, "ghi");
  ASSERT_EQ(Command([&] { return store.WriteToElem(Rec(wall).header, false); }), NoError);

  // Read, change one chunk, write back: a failed read must not write one chunk over three.
  const GSErrCode err = WithNthFailing(Slot::HostElementGetUserData, 1, APIERR_MEMFULL, [&] {
    kl::CAcadChunkStore s;
    const GSErrCode read = s.ReadFromElem(Rec(wall).header, true);
    if (read != NoError) return read;
    s.SetChunk("BBB2", 2, 2, "xy");
    return s.WriteToElem(Rec(wall).header, false);
  });
  EXPECT_EQ(err, APIERR_MEMFULL);
  kl::CAcadChunkStore back;
  EXPECT_EQ(back.ReadFromElem(Rec(wall).header, true), NoError);
  EXPECT_EQ(back.GetCount(), 3);

  kl::CAcadChunkStore none;
  EXPECT_EQ(none.ReadFromElem(Rec(column).header, true), NoError) << "no data block is an empty store";
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(Regression, AColumnsOutlineFailsWhenItsShapeCannotBeReadInsteadOfTakingItsBounds) {
  HostElementRecord head{};
  head.header.typeID = HostElemType::Column;
  head.header.guid = column;
  CklgeoPoly poly;
  // The first memo read finds no polygon; the second is the one of the column's shape.
  const GSErrCode err = WithNthFailing(Slot::HostElementGetMemo, 2, APIERR_MEMFULL, [&] {
    return kl::FromElemMemo(poly, &head, true, false) ? NoError : GSErrCode(poly.hostErr);
  });
  EXPECT_EQ(err, APIERR_MEMFULL);
}

}  // namespace
