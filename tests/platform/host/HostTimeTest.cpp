// Host time: counted from the first reset, the wall time inside function-table
// calls and the host's own work on a user's edit grows with them, leaves out add-on
// code the host runs from inside either, and starts again from zero.
#include <chrono>
#include <thread>

#include "SpTest/TestHost.hpp"

namespace {

struct HostTimeTest : SpTest::HostFixture {};

TEST_F(HostTimeTest, CountsTableCallsButNotTheAddOnsCodeInsideThem) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  HostElementFilter(&line, 0, 0, nullptr);
  EXPECT_EQ(Host().HostTimeNs(), 0u) << "nothing is counted before a reset asks for it";
  Host().ResetHostTime();
  EXPECT_EQ(Host().HostTimeNs(), 0u);
  for (int i = 0; i < 100; ++i) HostElementFilter(&line, 0, 0, nullptr);
  const UInt64 afterCalls = Host().HostTimeNs();
  EXPECT_GT(afterCalls, 0u);

  // The command's body is add-on code: its sleep is not host time, its calls are.
  constexpr auto kNap = std::chrono::milliseconds(40);
  const GSErrCode err = ACAPI_CallUndoableCommand("Nap", [&]() -> GSErrCode {
    std::this_thread::sleep_for(kNap);
    return HostElementFilter(&line, 0, 0, nullptr) == 1 ? NoError : APIERR_GENERAL;
  });
  ASSERT_EQ(err, NoError);
  const UInt64 afterCommand = Host().HostTimeNs();
  EXPECT_GT(afterCommand, afterCalls);
  EXPECT_LT(afterCommand - afterCalls, UInt64(std::chrono::nanoseconds(kNap).count()) / 2);

  Host().ResetHostTime();
  EXPECT_EQ(Host().HostTimeNs(), 0u);
}

// A user's edit is the host's work (the change, its undo step, the batch's
// delivery), but the element handlers its batch reaches are add-on code.
constexpr auto kHandlerNap = std::chrono::milliseconds(40);
GSErrCode NappingHandler(const HostElementEvent*) {
  std::this_thread::sleep_for(kHandlerNap);
  return NoError;
}

TEST_F(HostTimeTest, CountsAUsersEditButNotTheHandlersItsBatchReaches) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  ASSERT_EQ(HostNotifyElementObserver(&NappingHandler), NoError);
  ASSERT_EQ(HostElementAttachObserver(&line, 0), NoError);
  Host().ResetHostTime();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Host().UserMove({line}, {1, 0, 0}), NoError);
  const UInt64 wall =
      UInt64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  const UInt64 host = Host().HostTimeNs();
  EXPECT_GT(host, 0u) << "the edit itself is host time";
  EXPECT_GE(wall - host, UInt64(std::chrono::nanoseconds(kHandlerNap).count())) << "the handler's nap is not";
  HostNotifyElementObserver(nullptr);
}

}  // namespace
