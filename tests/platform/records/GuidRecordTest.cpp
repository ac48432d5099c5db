// The host's GUID record and the base library's GUID: one converts to the other
// byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"

namespace {

constexpr const char* kLogPalette = "020A5A16-0C48-4A12-B444-34D2098DD3A7";

TEST(Guid, ConvertsToAndFromTheHostRecordByteForByte) {
  const GS::Guid g = GS::Guid::Parse(kLogPalette);
  API_Guid record = g;
  EXPECT_EQ(record.time_low, 0x020A5A16u);
  EXPECT_EQ(std::memcmp(&record, &g, 16), 0);
  GS::Guid back = record;
  EXPECT_EQ(back, g);
}

}  // namespace
