/*
 * Checks that numbers stored by a big-endian or a little-endian writer come back with the right
 * value: the raw bytes are copied into a number, which is then converted in place according to the
 * writer's sign. An unknown sign must return false and leave the number alone.
 */
#include "GSRoot/ByteOrder.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads a number as a reader of a stored image does: raw bytes, then the conversion.
template <class T>
T ReadAs(const unsigned char* bytes, GS::PlatformSign sign, bool (*convert)(GS::PlatformSign, T*)) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  EXPECT_TRUE(convert(sign, &value));
  return value;
}

TEST(ByteOrder, ReadsBothWritersOrders) {
  // 258 is 0x0102, so the two arrays hold the same number in mirrored order, and only the sign
  // tells the conversion which one it has.
  const unsigned char big32[] = {0x00, 0x00, 0x01, 0x02};
  const unsigned char little32[] = {0x02, 0x01, 0x00, 0x00};
  EXPECT_EQ(ReadAs<UInt32>(big32, GS::Big_Endian_Sign, IVULong), 258u);
  EXPECT_EQ(ReadAs<UInt32>(little32, GS::Win_Platform_Sign, IVULong), 258u);

  const unsigned char big16[] = {0x12, 0x34};
  EXPECT_EQ(ReadAs<UInt16>(big16, GS::Big_Endian_Sign, IVUShort), 0x1234u);
  EXPECT_EQ(ReadAs<UInt16>(big16, GS::Win_Platform_Sign, IVUShort), 0x3412u);

  const unsigned char bigMinus2[] = {0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(ReadAs<Int32>(bigMinus2, GS::Big_Endian_Sign, IVLong), -2);

  const unsigned char bigOneAndHalf[] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadAs<double>(bigOneAndHalf, GS::Big_Endian_Sign, IVDouble), 1.5);
}

TEST(ByteOrder, UnknownSignIsRefusedAndChangesNothing) {
  UInt32 v = 0x11223344;
  EXPECT_FALSE(IVULong(0x1234, &v));
  EXPECT_EQ(v, 0x11223344u);
  UInt16 s = 0xABCD;
  EXPECT_FALSE(IVUShort(0, &s));
  EXPECT_EQ(s, 0xABCDu);
}

}  // namespace
