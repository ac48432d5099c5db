// The function table and the four-character requests, walked from their lists:
// every entry of Slots.def is registered or deliberately empty and nothing else is;
// every request of Selectors.def reaches its implementation under its own entry
// only, by its typed call and by the untyped entry alike.
#include <cstring>
#include <iterator>

#include "SpTest/TestHost.hpp"

namespace {

TEST(RegistrationTest, EveryListedEntryIsRegisteredOrDeliberatelyEmptyAndNoOtherIs) {
  SpTest::TestHost test;
  const HostAPI::FunctionTable& table = test.Host().Table();
  struct Listed {
    int number;
    const char* name;
    bool registered;
  };
  const Listed listed[] = {
#define SP_HOST_FN(number, name, params, args) {number, #name, true},
#define SP_HOST_EMPTY(number, name, params, args) {number, #name, false},
#include "HostAPI/Slots.def"
  };
  ASSERT_GT(std::size(listed), 80u);
  std::vector<bool> seen(HostAPI::kFunctionCount, false);
  for (const Listed& l : listed) {
    ASSERT_GE(l.number, 0);
    ASSERT_LT(l.number, HostAPI::kFunctionCount) << l.name;
    EXPECT_FALSE(seen[size_t(l.number)]) << l.name << ": slot listed twice";
    seen[size_t(l.number)] = true;
    EXPECT_STREQ(HostAPI::SlotName(l.number), l.name);
    EXPECT_EQ(table.slot[l.number] != nullptr, l.registered) << l.name;
  }
  for (int slot = 0; slot < HostAPI::kFunctionCount; ++slot) {
    if (seen[size_t(slot)]) continue;
    EXPECT_EQ(table.slot[slot], nullptr) << "slot " << slot << " is filled but not listed";
  }
}

using UntypedEntry = GSErrCode (*)(UInt32, void*, void*, void*);

struct Request {
  const char* name;
  UntypedEntry entry;
  UInt32 code;
};
const Request kRequests[] = {
#define SP_HOST_SEL(entry, code, name, params, args) {#entry "_" #name, &entry, HostSel(#code)},
#include "HostAPI/Selectors.def"
};
const UntypedEntry kEntries[] = {&HostEnvironment, &HostDatabase, &HostInteraction, &HostUtility, &HostDoCommand};

struct RequestsTest : SpTest::HostFixture {};

TEST_F(RequestsTest, EveryListedRequestIsAnsweredUnderItsEntryAndTakesNullParametersSafely) {
  ASSERT_GT(std::size(kRequests), 30u);
  for (const Request& r : kRequests) {
    EXPECT_NE(r.entry(r.code, nullptr, nullptr, nullptr), APIERR_NOTSUPPORTED) << r.name;
    // Under every other entry the code means nothing unless listed there too.
    for (UntypedEntry other : kEntries) {
      if (other == r.entry) continue;
      bool listedThere = false;
      for (const Request& o : kRequests) listedThere |= o.entry == other && o.code == r.code;
      if (!listedThere) {
        EXPECT_EQ(other(r.code, nullptr, nullptr, nullptr), APIERR_NOTSUPPORTED) << r.name;
      }
    }
  }
  for (UntypedEntry entry : kEntries) EXPECT_EQ(entry(HostSel("ZZZZ"), nullptr, nullptr, nullptr), APIERR_NOTSUPPORTED);
}

TEST_F(RequestsTest, TypedCallAndUntypedEntryReachTheSameRequest) {
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7);
  ASSERT_EQ(Host().Create(wall), NoError);
  API_Box3D typed{}, untyped{};
  ASSERT_EQ(HostDatabase_GetElementBox(&wall.rec.header(), &typed), NoError);
  ASSERT_EQ(HostDatabase(HostSel("CABO"), &wall.rec.header(), &untyped, nullptr), NoError);
  EXPECT_EQ(std::memcmp(&typed, &untyped, sizeof typed), 0);
  EXPECT_DOUBLE_EQ(typed.xMax - typed.xMin, 4.0);

  // The typed call goes through its entry: the entry's faults and counts apply to it.
  const UInt64 calls = Host().CallCount(HostAPI::Slot::HostDatabase);
  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_NOTEDITABLE, 1);
  EXPECT_EQ(HostDatabase_GetElementBox(&wall.rec.header(), &typed), APIERR_NOTEDITABLE);
  EXPECT_EQ(Host().CallCount(HostAPI::Slot::HostDatabase), calls + 1);
}

}  // namespace
