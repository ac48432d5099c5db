/*
 * Checks how the text buffer grows, appends, formats and reports a growth that fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "KlUi/TextBuf.hpp"

TEST(TextBuf, GrowthSteps) {
  struct Case {
    std::size_t before;
    std::size_t add;
    std::size_t capacity;
  } cases[] = {{16380, 3, 16384}, {16380, 10, 49152}, {0, 16383, 16384}, {0, 16384, 32768}, {32760, 10, 65536}};
  // The terminator counts towards the capacity: 16380 + 3 + 1 is exactly 16384 and fits, while
  // 16384 characters need 16385 bytes and so a larger block.
  for (const Case& c : cases) {
    kl::CTextBuf b;
    std::string fill(c.before, 'a');
    b.Append(fill.c_str());
    std::string more(c.add, 'b');
    ASSERT_NE(b.Append(more.c_str(), static_cast<long>(more.size())), nullptr);
    EXPECT_EQ(b.GetCapacity(), c.capacity) << c.before << "+" << c.add;
    EXPECT_EQ(b.GetLength(), c.before + c.add);
    EXPECT_EQ(b.GetText()[b.GetLength()], '\0');
  }
}

TEST(TextBuf, AppendFormsAndError) {
  kl::CTextBuf b;
  EXPECT_EQ(b.Append(""), b.GetText());
  b.Append("abcdef", 3);
  b.AppendNum(-0.5);
  b.Append(" ");
  b.AppendNum(100);
  b.Printf("/%d", 7);
  EXPECT_STREQ(b.GetText(), "abc-0.5 100/7");
  // The source lies inside the buffer being extended, so Append must cope with overlapping its own
  // text.
  b.Append(b.GetText(), 3);  // a part of its own text
  EXPECT_STREQ(b.GetText(), "abc-0.5 100/7abc");

  b.Clear();
  std::string longText(5000, 'x');
  b.Printf("%s", longText.c_str());
  // Printf cuts its output at 4095 characters, whereas PrintfLong below adds all 5000.
  EXPECT_EQ(b.GetLength(), 4095u);
  b.PrintfLong("%s", longText.c_str());
  EXPECT_EQ(b.GetLength(), 4095u + 5000u);

  // A growth that cannot be made leaves the text and sets the flag until Clear.
  std::string before = b.GetText();
  EXPECT_EQ(b.Append("x", LONG_MAX), nullptr);
  EXPECT_EQ(b.GetError(), 1);
  EXPECT_EQ(std::string(b.GetText()), before);
  // A later success does not reset the flag, so a caller can make a series of appends and test for
  // an error once at the end.
  EXPECT_NE(b.Append("y"), nullptr);
  EXPECT_EQ(b.GetError(), 1);
  b.Clear();
  EXPECT_EQ(b.GetError(), 0);
  EXPECT_STREQ(b.GetText(), "");
  EXPECT_EQ(b.GetCapacity(), 16384u);
}
