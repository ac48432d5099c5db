/*
 * Checks number and printf-style formatting into fixed buffers and strings, together with two
 * tolerant numeric helpers. The two buffer functions differ when space runs out: NumToText returns
 * null and leaves an empty text, StrPrintf keeps what fits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "SpText/TextFormat.hpp"

// At most six decimals are kept. Zeros go only after the point, so 100 stays whole, and a tiny
// negative number keeps its sign as "-0".
TEST(NumToText, DropsTrailingZerosAndBarePoint) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1.5, "1.5"}, {2, "2"}, {0, "0"}, {-0.0000001, "-0"}, {100, "100"}, {-0.5, "-0.5"},
               {0.1234567, "0.123457"}};
  for (const Case& c : cases) {
    char buf[kNumTextMax];
    EXPECT_STREQ(NumToText(buf, c.value), c.text) << c.value;
  }
}

TEST(NumToText, NumberThatDoesNotFitIsAnErrorNotACut) {
  char small[8];
  // "123456.5" has eight characters and needs a ninth byte for the terminator.
  EXPECT_EQ(NumToText(small, 123456.5), nullptr);
  EXPECT_STREQ(small, "");
  char big[kNumTextMax];
  EXPECT_NE(NumToText(big, -1.7976931348623157e308), nullptr);  // the longest finite text fits
}

// The result is the number of characters stored, not the number needed: 3 for the cut text as well
// as for the one that just fits.
TEST(StrPrintf, CutsAndReportsTheCut) {
  char buf[4];
  EXPECT_EQ(StrPrintf(buf, sizeof buf, "%s", "0123456789"), 3);
  EXPECT_STREQ(buf, "012");
  EXPECT_EQ(StrPrintf(buf, sizeof buf, "%s", "012"), 3);  // exactly full
  EXPECT_EQ(StrPrintf(buf, sizeof buf, "%d", 7), 1);
  EXPECT_EQ(StrPrintf(buf, 0, "%d", 7), 0);
}

TEST(ThrowRuntimeError, CarriesTheFormattedText) {
  try {
    ThrowRuntimeError("bad %s #%d", "value", 3);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "bad value #3");
  }
  std::string s = "x=";
  AppendFormat(s, "%.2f", 1.5);
  EXPECT_EQ(s, "x=1.50");
}

TEST(NumericHelpers, SignAndPosFmod) {
  EXPECT_EQ(Sign(0.000009), 0);
  EXPECT_EQ(Sign(-0.00002), -1);
  EXPECT_EQ(Sign(3), 1);
  EXPECT_DOUBLE_EQ(PosFmod(-1, 360), 359);
  // A value just short of a full turn counts as the full turn and becomes 0.
  EXPECT_DOUBLE_EQ(PosFmod(359.999999, 360), 0);
  EXPECT_DOUBLE_EQ(PosFmod(725, 360), 5);
}
