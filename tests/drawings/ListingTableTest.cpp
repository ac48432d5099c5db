// The plank table of listings: the ID order, the sort types and their keys, and the
// same-ID check, on planks of a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ListingsFixture.hpp"
#include "Script/ListingTable.hpp"

namespace {

using listtest::ListingsFixture;
using listtest::PlankSpec;

TEST(ListingIds, DigitIdsCompareByValueAtAnyLengthAndTextIdsWithoutCase) {
  // The 25-digit pair differs only in its last digit, beyond what a 64-bit integer or a double can
  // tell apart, so the comparison must not go through either. Leading zeros count for nothing and
  // an empty ID counts as 0. As text, 10 comes before 9 because the character 1 does.
  struct Case {
    const char* a;
    const char* b;
    bool numeric;
    int expected;
  } cases[] = {
      {"9", "10", true, -1},
      {"100", "10", true, 1},
      {"007", "7", true, 0},
      {"", "0", true, 0},
      {"1234567890123456789012345", "1234567890123456789012346", true, -1},
      {"99999999999999999999999999", "100000000000000000000000000", true, -1},
      {"10", "9", false, -1},
      {"a7", "A7", false, 0},
      {"A1", "9", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(CompareListingIds(c.a, c.b, c.numeric), c.expected);
    // Swapping the arguments must flip the sign, which a sort relies on.
    EXPECT_EQ(CompareListingIds(c.b, c.a, c.numeric), -c.expected);
  }
  EXPECT_TRUE(IsDigitId(""));
  EXPECT_FALSE(IsDigitId("1a"));
}

struct ListingTable : ListingsFixture {
  // The IDs of the table after the sort, with the lengths (mm) where asked.
  static std::vector<std::string> Sorted(const std::vector<API_Guid>& planks, int type, bool lengths = false) {
    std::vector<std::string> out;
    // The rows point to planks of the command's context, so the texts are copied out before it
    // ends. A gtest ASSERT needs a void function, hence EXPECT here. Lengths are rounded to whole
    // millimetres: 2.0004 prints as 2000.
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CFrameListingTable table;
                for (const API_Guid& g : planks) table.AddPlank(*ctx.GetPlank(g, true));
                table.Sort(type);
                for (const CFrameListingPlank& p : table.Planks())
                  out.push_back(lengths ? p.id + "/" + std::to_string(std::lround(p.frame.L * 1000)) : p.id);
              }),
              NoError);
    return out;
  }
};

TEST_F(ListingTable, IdsSortAsNumbersOnlyWhenEveryIdIsOne) {
  std::vector<API_Guid> planks = {MakePlank("10", "C24-45x95", 0), MakePlank("9", "C24-45x95", 1),
                                  MakePlank("100", "C24-45x95", 2)};
  EXPECT_EQ(Sorted(planks, kListSortId), (std::vector<std::string>{"9", "10", "100"}));
  planks.push_back(MakePlank("A1", "C24-45x95", 3));
  // One text ID turns the whole table to text order, the digit IDs included.
  EXPECT_EQ(Sorted(planks, kListSortId), (std::vector<std::string>{"10", "100", "9", "A1"}));
}

TEST_F(ListingTable, SectionSortsPutIdsOrTheLongestFirstWithinOneSection) {
  // One section (C24-45x95) apart from one wider plank; lengths 3, 2 and 2.0004
  // (one step of half a millimetre is no difference).
  const std::vector<API_Guid> planks = MakePlanks({
      {"B", "C24-45x95", {0, 0, 0}, {2, 0, 0}},
      {"A", "C24-45x95", {0, 1, 0}, {2.0004, 1, 0}},
      {"B", "C24-45x95", {0, 2, 0}, {3, 2, 0}},
      {"A", "C24-45x195", {0, 3, 0}, {4, 3, 0}},
      {"C", "C24-45x95", {0, 4, 0}, {2.5, 4, 0}},
  });
  // Within the section the ID decides first, then the longer plank: B of 3000 before B of 2000.
  EXPECT_EQ(Sorted(planks, kListSortSectionId, true),
            (std::vector<std::string>{"A/4000", "A/2000", "B/3000", "B/2000", "C/2500"}));
  // Here the length comes before the ID, so C with 2500 overtakes A with 2000.
  EXPECT_EQ(Sorted(planks, kListSortSectionLength, true),
            (std::vector<std::string>{"A/4000", "B/3000", "C/2500", "A/2000", "B/2000"}));
}

TEST_F(ListingTable, TheIdOrderThenTheCncPackage) {
  const std::vector<API_Guid> planks = {MakePlank("7", "C24-45x95", 0), MakePlank("7", "C24-45x95", 1),
                                        MakePlank("3", "C24-45x95", 2)};
  // The packages run against the order of adding, P2 first, so a sort that merely kept equal IDs
  // in place would fail.
  SetText({planks[0]}, "iCncPackage", "P2");
  SetText({planks[1]}, "iCncPackage", "P1");
  std::vector<std::string> order;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CFrameListingTable table;
              for (const API_Guid& g : planks) table.AddPlank(*ctx.GetPlank(g, true));
              table.Sort(kListSortId);
              // Two of the IDs read 7, so GUIDs have to tell the planks apart.
              for (const CFrameListingPlank& p : table.Planks()) order.push_back(GS::Guid(p.plank->Guid()).ToString());
            }),
            NoError);
  EXPECT_EQ(order, (std::vector<std::string>{listtest::GuidText(planks[2]), listtest::GuidText(planks[1]),
                                             listtest::GuidText(planks[0])}));
}

// Sizes within a step of each other: a comparison with a tolerance would not be a
// strict weak order, and the result would hang on the input's order.
TEST_F(ListingTable, AShuffledTableSortsTheSame) {
  std::vector<PlankSpec> specs;
  // With a tolerance of half a millimetre 2.0 would equal 2.0004 and 2.0004 would equal 2.0006,
  // but 2.0 would not equal 2.0006. Equality has to carry over from pair to pair for the sort to
  // have one answer.
  const double lengths[] = {2.0, 2.0002, 2.0004, 2.0006, 2.0009, 2.0011};
  for (int i = 0; i < 12; ++i)
    specs.push_back({std::to_string(i % 4),
                     i % 3 == 0 ? "C24-45x195" : "C24-45x95",
                     {0, double(i), 0},
                     {lengths[i % 6], double(i), 0}});
  std::vector<API_Guid> planks = MakePlanks(specs);
  for (int type : {kListSortSectionId, kListSortSectionLength}) {
    const std::vector<std::string> first = Sorted(planks, type, true);
    // The fixed seed makes a failure repeatable with the same library; each round shuffles the
    // order the last one left.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
      std::shuffle(planks.begin(), planks.end(), random);
      EXPECT_EQ(Sorted(planks, type, true), first) << "type " << type;
    }
  }
}

TEST_F(ListingTable, SameIdsWithoutCaseFormOneGroupAndOnlyADifferenceIsReported) {
  const std::vector<API_Guid> planks = MakePlanks({
      {"a7", "C24-45x95", {0, 0, 0}, {3, 0, 0}},
      {"A7", "C24-45x95", {0, 1, 0}, {2, 1, 0}},  // shorter: differs
      {"B1", "C24-45x95", {0, 2, 0}, {3, 2, 0}},
      {"b1", "C24-45x95", {0, 3, 0}, {3, 3, 0}},  // equal
  });
  // Reporting off comes first, so the log cannot yet hold the notice of the other pass when its
  // absence is checked.
  for (bool report : {false, true}) {
    SCOPED_TRACE(report);
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CFrameListings listings(Services(), report);
                for (const API_Guid& g : planks) listings.AddPlank(*ctx.GetPlank(g, true));
                listings.Sort(kListSortId);
                // The group is returned whether or not it is reported, under one spelling of the
                // ID. a7 and A7 are 3 and 2 long; B1 and b1 agree in section and length and are
                // left out.
                EXPECT_EQ(listings.CheckSameIds(ctx, 0), std::vector<std::string>{"a7"});
                EXPECT_TRUE(listings.CheckSameIds(ctx, 1).empty()) << "a flag skips the check";
              }),
              NoError);
    const bool logged = Notices().find("PLANKS WITH SAME ID ARE DIFFERENT (a7)- PLEASE RENUMBER") != std::string::npos;
    EXPECT_EQ(logged, report);
  }
}

}  // namespace
