/*
 * Checks memory blocks reached through handles and pointers: their size, zero filling, resizing
 * and what is left when an allocation fails. A handle points to the block's pointer, so resizing
 * can keep the handle while the bytes move, and the tests read them through the handle again
 * afterwards. The shared fixture compares the number of live blocks before and after, so each test
 * has to free what it allocates.
 */
#include "GSRoot/Memory.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Memory : public ::testing::Test {
 protected:
  void SetUp() override { live_ = BMLiveBlockCount(); }
  // The failure countdown is reset here so that one left pending by a test cannot make an
  // allocation in the next test fail.
  void TearDown() override {
    BMFailAfter(0);
    EXPECT_EQ(BMLiveBlockCount(), live_) << "a block was leaked";
  }
  Int32 live_ = 0;
};

bool AllZero(const char* p, GSSize n) {
  for (GSSize i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST_F(Memory, HandleKnowsItsSizeAndIsZeroFilledOnRequest) {
  GSHandle h = BMAllocateHandle(4096, ALLOCATE_CLEAR, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BMGetHandleSize(h), 4096);
  EXPECT_TRUE(AllZero(*h, 4096));
  GSHandle empty = BMAllocateHandle(0, 0, 0);
  ASSERT_NE(empty, nullptr) << "an empty handle is still a handle";
  EXPECT_EQ(BMGetHandleSize(empty), 0);
  EXPECT_EQ(BMGetHandleSize(nullptr), 0);
  BMKillHandle(&h);
  BMKillHandle(&empty);
  EXPECT_EQ(h, nullptr);
  BMKillHandle(&h);  // killing null is harmless
}

// The host's own storage lent to add-ons is no block a caller has to give back: left
// out of the live count once, and freed as any handle without counting twice.
TEST_F(Memory, AHandleKeptOutOfTheLiveCountIsStillAHandle) {
  GSHandle h = BMAllocateHandle(16, ALLOCATE_CLEAR, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BMLiveBlockCount(), live_ + 1);
  BMKeepOutOfLiveCount(h);
  BMKeepOutOfLiveCount(h);
  EXPECT_EQ(BMLiveBlockCount(), live_);
  EXPECT_EQ(BMGetHandleSize(h), 16);
  ASSERT_EQ(BMReallocHandle(h, 32, ALLOCATE_CLEAR, 0), h);
  EXPECT_EQ(BMGetHandleSize(h), 32);
  // The count is already back at live_, so if freeing lowered it again, TearDown would find it one
  // too low.
  BMKillHandle(&h);
  BMKeepOutOfLiveCount(nullptr);
}

TEST_F(Memory, ReallocKeepsTheHandleAndItsBytes) {
  GSHandle h = BMAllocateHandle(8, 0, 0);
  // Seven characters and the terminator fill the eight bytes exactly.
  std::memcpy(*h, "timber!", 8);
  ASSERT_EQ(BMReallocHandle(h, 100000, ALLOCATE_CLEAR, 0), h);
  EXPECT_EQ(BMGetHandleSize(h), 100000);
  EXPECT_STREQ(*h, "timber!");
  EXPECT_TRUE(AllZero(*h + 8, 100000 - 8)) << "grown bytes are zero-filled with the flag";
  ASSERT_EQ(BMReallocHandle(h, 3, 0, 0), h);
  EXPECT_EQ(BMGetHandleSize(h), 3);
  // Three bytes leave no room for a terminator, so the content is compared by length and not as a
  // string.
  EXPECT_EQ(std::memcmp(*h, "tim", 3), 0);
  BMhKill(h);
}

TEST_F(Memory, FailedAllocationsAreNullAndLeaveTheOldBlock) {
  EXPECT_EQ(BMAllocateHandle(-1, 0, 0), nullptr);
  EXPECT_EQ(BMAllocatePtr(-1, 0, 0), nullptr);

  GSHandle h = BMAllocateHandle(4, ALLOCATE_CLEAR, 0);
  std::memcpy(*h, "abc", 4);
  // A countdown of 1 fails the very next allocation, here the one for growing; the caller still
  // owns the old block and must find it unchanged.
  BMFailAfter(1);
  EXPECT_EQ(BMReallocHandle(h, 1 << 20, 0, 0), nullptr);
  EXPECT_EQ(BMGetHandleSize(h), 4);
  EXPECT_STREQ(*h, "abc");
  BMFailAfter(2);
  GSHandle second = BMAllocateHandle(1, 0, 0);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(BMAllocateHandle(1, 0, 0), nullptr) << "the second allocation from now fails";
  BMKillHandle(&second);
  BMKillHandle(&h);
}

TEST_F(Memory, PointersKnowTheirSizeAndAreAligned) {
  GSPtr p = BMAllocatePtr(24, ALLOCATE_CLEAR, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BMGetPtrSize(p), 24);
  EXPECT_TRUE(AllZero(p, 24));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
  BMKillPtr(&p);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
