/*
 * Checks the text form of GUIDs, their parsing, order and generation. Text and fields must agree
 * in both directions: malformed text is refused without touching the target, and Compare must give
 * the same order as comparing the texts. Generate also supplies random values for the parsing and
 * ordering tests, and its own test asks for version 4 and distinct results.
 */
#include "GSRoot/Guid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr const char* kLogPalette = "020A5A16-0C48-4A12-B444-34D2098DD3A7";

TEST(Guid, TextFormFollowsFieldOrderAndRoundTrips) {
  GS::Guid g = GS::Guid::Parse(kLogPalette);
  EXPECT_EQ(g.time_low, 0x020A5A16u);
  EXPECT_EQ(g.time_mid, 0x0C48u);
  EXPECT_EQ(g.time_hi_and_version, 0x4A12u);
  EXPECT_EQ(g.clock_seq_hi_and_reserved, 0xB4u);
  EXPECT_EQ(g.clock_seq_low, 0x44u);
  EXPECT_EQ(g.node[0], 0x34u);
  EXPECT_EQ(g.node[5], 0xA7u);
  EXPECT_EQ(g.ToString(), kLogPalette);
}

TEST(Guid, ParsingAcceptsBracesAndEitherCase) {
  const GS::Guid expected = GS::Guid::Parse(kLogPalette);
  for (const char* text : {"{020A5A16-0C48-4A12-B444-34D2098DD3A7}", "020a5a16-0c48-4a12-b444-34d2098dd3a7",
                           "{020a5A16-0C48-4a12-B444-34d2098DD3A7}"}) {
    GS::Guid g;
    EXPECT_TRUE(g.FromString(text)) << text;
    EXPECT_EQ(g, expected) << text;
    EXPECT_EQ(g.ToString(), kLogPalette) << "text form is always upper case without braces";
  }
}

TEST(Guid, MalformedTextIsRefusedAndLeavesTheValue) {
  const char* bad[] = {
      "",
      "020A5A16-0C48-4A12-B444-34D2098DD3A",      // one digit short
      "020A5A16-0C48-4A12-B444-34D2098DD3A78",    // one digit long
      "020A5A16+0C48-4A12-B444-34D2098DD3A7",     // wrong separator
      "020A5A160C484A12B44434D2098DD3A7",         // no dashes
      "{020A5A16-0C48-4A12-B444-34D2098DD3A7",    // unbalanced brace
      "020A5A16-0C48-4A12-B444-34D2098DD3A7}",
      "020A5A16-0C48-4A12-B444-34D2098DD3G7",     // not hexadecimal
      " 020A5A16-0C48-4A12-B444-34D2098DD3A7",    // text around it
  };
  // A random starting value makes a partial overwrite by a failed parse visible, which a null GUID
  // could hide.
  const GS::Guid before = GS::Guid::Generate();
  for (const char* text : bad) {
    GS::Guid g = before;
    EXPECT_FALSE(g.FromString(text)) << text;
    EXPECT_EQ(g.ConvertFromString(text), GS::GuidTextError) << text;
    EXPECT_EQ(g, before) << text;
    // Parse has no place for an error code, so it answers malformed text with the null GUID; a
    // caller that must tell this from parsed zeros needs FromString or ConvertFromString.
    EXPECT_TRUE(GS::Guid::Parse(text).IsNull()) << text;
  }
}

// The pair 000000FF and 00000100 separates the two ways of comparing: in little-endian memory they
// are FF 00 00 00 and 00 01 00 00, which a bytewise comparison would put the other way round.
TEST(Guid, OrderIsTotalAndFollowsTheTextForm) {
  // Sorted by text; the numeric fields must compare by value, not by memory bytes.
  const char* sorted[] = {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000001",
                          "00000000-0000-0000-0000-010000000000", "00000000-0000-0000-0001-000000000000",
                          "00000000-0000-0000-0100-000000000000", "00000000-0000-0001-0000-000000000000",
                          "00000000-0000-0100-0000-000000000000", "00000000-0001-0000-0000-000000000000",
                          "00000000-0100-0000-0000-000000000000",
                          "000000FF-0000-0000-0000-000000000000", "00000100-0000-0000-0000-000000000000",
                          "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"};
  constexpr int n = sizeof(sorted) / sizeof(sorted[0]);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      GS::Guid a = GS::Guid::Parse(sorted[i]), b = GS::Guid::Parse(sorted[k]);
      EXPECT_EQ(a.Compare(b), (i < k) ? -1 : (i > k ? 1 : 0)) << sorted[i] << " vs " << sorted[k];
    }
  EXPECT_TRUE(GS::Guid::Parse(sorted[0]).IsNull());
  EXPECT_FALSE(GS::Guid::Parse(sorted[1]).IsNull());
  // Random GUIDs, and pairs sharing a leading part, order as their texts do.
  std::vector<GS::Guid> guids;
  for (int i = 0; i < 64; ++i) guids.push_back(GS::Guid::Generate());
  for (int i = 0; i < 64; ++i) {
    GS::Guid near = guids[std::size_t(i)];
    // The value is 1 to 64, never zero, so the copy always differs from its original in one node
    // byte; every third copy also differs in clock_seq_low, which ranks before the node.
    near.node[i % 6] ^= static_cast<UInt8>(1 + i);
    if (i % 3 == 0) near.clock_seq_low ^= 0x80;
    guids.push_back(near);
  }
  for (const GS::Guid& a : guids)
    for (const GS::Guid& b : guids) {
      // The standard string comparison promises only a sign, so it is reduced to -1, 0 or 1 before
      // it is held against Compare.
      const int text = a.ToString().compare(b.ToString());
      EXPECT_EQ(a.Compare(b), text < 0 ? -1 : (text > 0 ? 1 : 0)) << a.ToString() << " vs " << b.ToString();
    }
}

TEST(Guid, GenerateGivesDistinctVersion4Guids) {
  std::set<GS::Guid> seen;
  for (int i = 0; i < 1000; ++i) {
    GS::Guid g = GS::Guid::Generate();
    // The top four bits of this field are the version, and the top two bits of
    // clock_seq_hi_and_reserved, binary 10, are the variant.
    EXPECT_EQ(g.time_hi_and_version >> 12, 4);
    EXPECT_EQ(g.clock_seq_hi_and_reserved & 0xC0, 0x80);
    EXPECT_EQ(GS::Guid::Parse(g.ToString()), g);
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
