// The fault sweep against commands with planted faults: each kind of fault is
// found, a sound command passes, and a command that fails without faults is not
// swept as if it worked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpTest/TestHost.hpp"

namespace {

struct FaultSweepTest : SpTest::HostFixture {
  API_Guid wall{};
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  }
  // Moves the wall by dx; `swallow` takes a failed read as "nothing to do".
  static GSErrCode Move(const API_Guid& g, double dx, bool swallowRead) {
    HostElementRecord rec{};
    rec.header.guid = g;
    GSErrCode err = ACAPI_Element_Get(&rec, 0);
    if (err != NoError) return swallowRead ? NoError : err;
    rec.wall.begC.x += dx;
    HostElementMask mask{};
    std::memset(&mask.wall.begC, 0xFF, sizeof mask.wall.begC);
    return HostElementChange(&rec, &mask, nullptr, 0, false);
  }
  bool Has(const SpTest::SweepReport& r, const std::string& text) {
    for (const std::string& f : r.faults)
      if (f.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FaultSweepTest, SoundCommandPassesEveryRun) {
  SpTest::SweepReport r = Sweep([&] {
    GSErrCode err = Move(wall, 1.0, false);
    return err != NoError ? err : Move(wall, 1.0, false);
  });
  EXPECT_EQ(r.calls, 5u) << "the command and two reads and changes";
  // Two codes per call, three for the changes (also not the user's), one run per allocation.
  EXPECT_EQ(r.runs, 2u + 2u + 3u + 2u + 3u + r.allocations);
  EXPECT_EQ(r.failures, r.runs) << "every faulted run reported its failure";
}

TEST_F(FaultSweepTest, FindsHalfDoneCommandsReportedAsSuccess) {
  // The second read's failure is swallowed: the first move stays, success is reported.
  SpTest::SweepReport r = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&] {
    GSErrCode err = Move(wall, 1.0, false);
    return err != NoError ? err : Move(wall, 1.0, true);
  }));
  EXPECT_TRUE(Has(r, "call 4/5 ACAPI_Element_Get failing with APIERR_MEMFULL: reported success, but the model is "
                     "not the command's complete result"));
  EXPECT_EQ(r.faults.size(), 2u) << "the second read, failed with either code";
}

// Split into shards, the sweep makes every faulted run of the whole once: the
// shards' runs and faults together are the whole's.
TEST_F(FaultSweepTest, ShardsTogetherMakeEveryFaultedRunOnce) {
  auto halfDone = SpTest::detail::Adapt([&] {
    GSErrCode err = Move(wall, 1.0, false);
    return err != NoError ? err : Move(wall, 1.0, true);
  });
  const SpTest::SweepReport whole = SpTest::RunSweep(Test(), halfDone);
  ASSERT_EQ(whole.points, whole.runs);
  ASSERT_EQ(whole.faults.size(), 2u);
  for (size_t shards : {2u, 3u, 50u}) {
    SCOPED_TRACE(shards);
    size_t runs = 0, failures = 0;
    std::vector<std::string> faults;
    for (size_t shard = 0; shard < shards; ++shard) {
      SpTest::SweepOptions options;
      options.shard = shard;
      options.shards = shards;
      const SpTest::SweepReport r = SpTest::RunSweep(Test(), halfDone, options);
      EXPECT_EQ(r.points, whole.points);
      EXPECT_EQ(r.calls, whole.calls);
      runs += r.runs;
      failures += r.failures;
      faults.insert(faults.end(), r.faults.begin(), r.faults.end());
    }
    EXPECT_EQ(runs, whole.runs);
    EXPECT_EQ(failures, whole.failures);
    std::sort(faults.begin(), faults.end());
    std::vector<std::string> expected = whole.faults;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(faults, expected);
  }
  SpTest::SweepOptions none;
  none.shard = 2;
  none.shards = 2;
  const SpTest::SweepReport r = SpTest::RunSweep(Test(), halfDone, none);
  EXPECT_EQ(r.runs, 0u);
  EXPECT_TRUE(Has(r, "shard 2 of 2 does not exist")) << "a shard past the count sweeps nothing and says so";
}

TEST_F(FaultSweepTest, FindsFailuresThatLeaveTheModelChangedOutsideACommand) {
  SpTest::SweepOptions outside;
  outside.undoable = false;  // nothing takes the first move back
  SpTest::SweepReport r = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&] {
    GSErrCode err = Move(wall, 1.0, false);
    return err != NoError ? err : Move(wall, 1.0, false);
  }), outside);
  EXPECT_TRUE(Has(r, "call 3/4 ACAPI_Element_Get failing with APIERR_GENERAL: reported failure, but the model is "
                     "half-changed"));
}

TEST_F(FaultSweepTest, FindsLeaksWrongResultsAndCommandsThatNeverWork) {
  SpTest::SweepReport leak = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&] {
    GSHandle list = nullptr;
    const GSErrCode err = HostElementGetList(0, &list, 0, 0, nullptr);
    if (err == NoError) BMKillHandle(&list);
    return err;  // a refused list that still handed out a handle would leak here
  }));
  EXPECT_TRUE(leak.faults.empty()) << "the host hands out nothing with an error";

  std::vector<GSHandle> kept;  // alive when each run ends; freed by the test afterwards
  SpTest::SweepReport leaked = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&] {
    GSHandle list = nullptr;
    const GSErrCode err = HostElementGetList(0, &list, 0, 0, nullptr);
    kept.push_back(list);
    return err;
  }));
  for (GSHandle& h : kept) BMKillHandle(&h);
  EXPECT_TRUE(Has(leaked, "without faults: 1 memory blocks left alive"));

  SpTest::SweepReport result = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&](std::string& out) {
    GSHandle list = nullptr;
    if (HostElementGetList(HostElemType::Wall, &list, 0, 0, nullptr) == NoError)
      out = std::to_string(BMGetHandleSize(list) / GSSize(sizeof(API_Guid))) + " elements";
    BMKillHandle(&list);
    return true;  // a failed list answered as an empty one
  }));
  EXPECT_TRUE(Has(result, "reported success with another result instead of (1 elements)"))
      << (result.faults.empty() ? "" : result.faults[0]);

  SpTest::SweepReport never = SpTest::RunSweep(Test(), SpTest::detail::Adapt([] { return false; }));
  ASSERT_EQ(never.faults.size(), 1u);
  EXPECT_EQ(never.faults[0], "the command fails without any fault");
}

// Giving a parameter lease back cannot fail: the host answers it even when a fault
// is planned on it, and the sweep fails it in no run. A lease a command keeps is
// found like a memory block left alive.
TEST_F(FaultSweepTest, LeasesAreGivenBackWithoutFailAndCountedWhenKept) {
  HostParamLease lease{};
  ASSERT_EQ(HostElementLeaseParams(&wall, &lease), NoError);
  Host().FailNthCall(1, APIERR_GENERAL);
  EXPECT_EQ(HostParamLeaseRelease(&lease), NoError) << "the release is not failed";
  GSHandle list = nullptr;
  EXPECT_EQ(HostElementGetList(0, &list, 0, 0, nullptr), NoError) << "nor is the planned fault moved on";
  BMKillHandle(&list);
  Host().ClearFaults();
  EXPECT_EQ(Host().LiveParamLeases(), 0u);

  SpTest::SweepReport given = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&] {
    HostParamLease l{};
    const GSErrCode err = HostElementLeaseParams(&wall, &l);
    if (err != NoError) return err;
    if (HostParamLeaseRelease(&l) != NoError) return APIERR_GENERAL;  // a failed release would show here
    return Move(wall, 1, false);
  }));
  EXPECT_TRUE(given.faults.empty()) << (given.faults.empty() ? "" : given.faults[0]);

  std::vector<HostParamLease> kept;  // given back by the test afterwards
  SpTest::SweepReport keeping = SpTest::RunSweep(Test(), SpTest::detail::Adapt([&] {
    HostParamLease l{};
    const GSErrCode err = HostElementLeaseParams(&wall, &l);
    if (err == NoError) kept.push_back(l);
    return err;
  }));
  for (HostParamLease& l : kept) HostParamLeaseRelease(&l);
  EXPECT_TRUE(Has(keeping, "without faults: 1 parameter leases left alive"));
}

TEST_F(FaultSweepTest, TracedCallsNameTheCallToFail) {
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { Move(wall, 1.0, false); });
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(SpTest::NthCallOf(trace, HostAPI::Slot::HostElementChange), 2u);
  EXPECT_EQ(SpTest::NthCallOf(trace, HostAPI::Slot::HostElementChange, 2), 0u);
  Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostElementChange), APIERR_NOTMINE);
  EXPECT_EQ(Move(wall, 1.0, false), APIERR_NOTMINE);
}

}  // namespace
