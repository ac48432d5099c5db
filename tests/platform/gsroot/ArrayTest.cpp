#include "GSRoot/Array.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Array, PushInsertDeleteAndIterate) {
  GS::Array<std::string> a;
  a.Push("b");
  a.Push("d");
  a.Insert(0, "a");
  a.Insert(2, "c");
  a.Insert(a.GetSize(), "e");
  std::string joined;
  for (const auto& s : a) joined += s;
  EXPECT_EQ(joined, "abcde");
  a.Delete(1);
  EXPECT_EQ(a.GetSize(), 4u);
  EXPECT_EQ(a[1], "c");
  EXPECT_EQ(a.FindFirst("e"), 3u);
  EXPECT_EQ(a.FindFirst("b"), GS::MaxUIndex);
  EXPECT_EQ(a.Pop(), "e");
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(Array, IndicesOutsideThrowInsteadOfReadingPastTheEnd) {
  GS::Array<int> a{1, 2};
  EXPECT_THROW(a[2], std::out_of_range);
  EXPECT_THROW(a.Delete(2), std::out_of_range);
  // Through a volatile index: with a constant one, GCC 12's Release build warns about
  // the insertion that the check throws before.
  volatile UIndex past = 3;
  EXPECT_THROW(a.Insert(past, 0), std::out_of_range);
  GS::Array<int> empty;
  EXPECT_THROW(empty.GetLast(), std::out_of_range);
  EXPECT_THROW(empty.Pop(), std::out_of_range);
}

}  // namespace
