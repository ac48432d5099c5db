// The function table: what a call answers before the table is imported, for a
// slot the host leaves empty, for a token the host did not give; faults on demand;
// nothing thrown inside the host reaches the caller.
#include <stdexcept>

#include "SpTest/TestHost.hpp"

namespace {

// Calls the host through the functions an add-on uses and compares the error codes that come back.
// The first two tests disturb the add-on's side of the link, its imported table and its token,
// with a TestHost built inside the test. The FaultTest cases disturb the host's side instead,
// through planned faults and replaced services, and move its clock.
TEST(TableTest, CallsBeforeImportAndEmptySlotsAnswerErrorsNotCrashes) {
  ACAPI::ClearTable();
  HostElementRecord rec{};
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), GSErrCode(0x81060001));
  Int32 version = 0;
  EXPECT_EQ(HostGetHostVersion(&version), GSErrCode(0x81060001));

  // Building the TestHost is what makes the same call succeed, so the checks without a table have
  // to come before it.
  SpTest::TestHost test;
  EXPECT_EQ(HostGetHostVersion(&version), NoError);
  EXPECT_EQ(version, 24);
  // A copy: emptying its slot leaves the host's own table whole, and the add-on sees the gap only
  // once the copy is imported.
  HostAPI::FunctionTable table = test.Host().Table();
  table.slot[static_cast<int>(HostAPI::Slot::HostGetHostVersion)] = nullptr;
  ACAPI::ImportTable(table);
  EXPECT_EQ(HostGetHostVersion(&version), GSErrCode(0x810603E9));
  EXPECT_EQ(HostGetHostVersion(&version), APIERR_MISSINGCODE);
}

TEST(TableTest, TokenTheHostDidNotGiveIsRefused) {
  SpTest::TestHost test;
  Int32 version = 0;
  HostToken stale = test.Host().AttachAddOn("Other");
  test.Host().DetachAddOn(stale);
  // No token at all, one that was valid until it was detached, and the address of a local
  // variable.
  for (HostToken bad : {HostToken(nullptr), stale, reinterpret_cast<HostToken>(&version)}) {
    ACAPI::SetToken(bad);
    EXPECT_EQ(HostGetHostVersion(&version), APIERR_GENERAL);
  }
}

struct FaultTest : SpTest::HostFixture {};

TEST_F(FaultTest, CommandWhoseThirdHostCallFailsTakesItsErrorPathAndTheModelIsAsItWas) {
  const size_t elements = Host().Db().Elements().size();
  bool errorPath = false;
  GSErrCode err = ACAPI_CallUndoableCommand("Three calls", [&] {
    Host().FailNthCall(3, APIERR_NOTEDITABLE);
    for (int i = 0; i < 3; ++i) {
      HostElementRecord rec{};
      rec.header.typeID = HostElemType::Line;
      rec.line.endC = {1.0, double(i)};
      if (GSErrCode e = HostElementCreate(&rec, nullptr)) {
        errorPath = true;
        EXPECT_EQ(i, 2);
        return e;
      }
    }
    return NoError;
  });
  EXPECT_TRUE(errorPath);
  EXPECT_EQ(err, APIERR_NOTEDITABLE);
  EXPECT_EQ(Host().Db().Elements().size(), elements);
  EXPECT_EQ(Host().UndoDepth(), 0u);
}

TEST_F(FaultTest, ChosenFunctionFailsForTheChosenNumberOfCalls) {
  Int32 count = 0;
  Host().FailFunction(HostAPI::Slot::HostAttributeGetCount, APIERR_MEMFULL, 1);
  EXPECT_EQ(HostAttributeGetCount(HostAttrType::Layer, &count), APIERR_MEMFULL);
  EXPECT_EQ(HostAttributeGetCount(HostAttrType::Layer, &count), NoError);
  EXPECT_GT(count, 0);

  // Without a count the fault lasts until ClearFaults.
  Host().FailFunction(HostAPI::Slot::HostAttributeGetCount, APIERR_DELETED);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(HostAttributeGetCount(HostAttrType::Layer, &count), APIERR_DELETED);
  Int32 version = 0;
  EXPECT_EQ(HostGetHostVersion(&version), NoError) << "other functions are not affected";
  Host().ClearFaults();
  EXPECT_EQ(HostAttributeGetCount(HostAttrType::Layer, &count), NoError);
}

TEST_F(FaultTest, ExceptionsInsideTheHostBecomeErrorCodes) {
  ExpectFault("std::runtime_error", "bad file");
  Host().GetServices().loadString = [](Int32, Int32, std::string&) -> bool { throw std::runtime_error("bad file"); };
  char buffer[16] = "x";
  EXPECT_EQ(HostLoadIndexedString(1, 31200, 1, buffer, sizeof buffer), APIERR_GENERAL);
  Host().GetServices().loadString = [](Int32, Int32, std::string& t) {
    t = "A text longer than the buffer";
    return true;
  };
  EXPECT_EQ(HostLoadIndexedString(1, 31200, 1, buffer, sizeof buffer), NoError);
  // 15 characters and the terminating zero fill the 16 bytes.
  EXPECT_STREQ(buffer, "A text longer t");
}

TEST_F(FaultTest, ClockIsMonotonicAndMovedByTests) {
  SpHost::Clock& clock = Host().GetClock();
  UInt64 t0 = clock.NowMs();
  // Two readings agree because time moves only by Advance.
  EXPECT_EQ(clock.NowMs(), t0);
  clock.Advance(1500);
  EXPECT_EQ(clock.NowMs(), t0 + 1500);
}

}  // namespace
