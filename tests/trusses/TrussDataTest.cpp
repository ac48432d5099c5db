// The trusses' stored forms without a host: the polygon parameter format, the element
// lists of a placement line and their untrusted counts, a line's frame.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "KlHost/AcadException.hpp"
#include "Trusses/PlacementLine.hpp"
#include "Trusses/Truss.hpp"

namespace {

std::size_t VertexCount(const CklgeoPoly& poly) {
  std::size_t n = 0;
  for (const CklgeoVertex& v : poly.vertices)
    if ((v.status & PGEdgeSentinel) == 0) ++n;
  return n;
}

TEST(TrussPolygonFormat, ValuesToPolygon) {
  const std::vector<double> triangle = {0, 0, 0, 2, 0, 0, 1, 1, -1};
  struct Case {
    std::size_t values;
    std::size_t vertices;
  } cases[] = {{0, 0}, {3, 0}, {6, 0}, {8, 0}, {9, 3}};
  for (const Case& c : cases) {
    std::vector<double> values(triangle.begin(), triangle.begin() + std::ptrdiff_t(c.values));
    CklgeoPoly poly;
    EXPECT_TRUE(PolygonFromValues(values, poly)) << c.values;
    EXPECT_EQ(VertexCount(poly), c.vertices) << c.values;
  }
  // A trailing incomplete triple is ignored; a flag below 0 starts a hole.
  std::vector<double> withHole = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, -1, 1, 1, 0, 2, 1, 0, 2, 2, -1, 7, 7};
  CklgeoPoly poly;
  ASSERT_TRUE(PolygonFromValues(withHole, poly));
  int holes = 0;
  for (const CklgeoVertex& v : poly.vertices) holes += (v.status & PGEdgeHoleBegin) != 0;
  EXPECT_EQ(holes, 1);
}

// A square of four vertices and one of five whose fifth repeats the first are both
// written as five triples, the fifth closing with -1; a hole follows as its own contour.
TEST(TrussPolygonFormat, PolygonToValues) {
  const std::vector<double> expected = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, -1};
  for (bool closed : {false, true}) {
    CklgeoPoly square;
    square.AddPoint(0, 0);
    square.AddPoint(1, 0);
    square.AddPoint(1, 1);
    square.AddPoint(0, 1);
    if (closed) square.AddPoint(0.00005, 0);
    square.CloseContour();
    std::vector<double> values = PolygonToValues(square);
    if (closed) values[12] = 0;  // the repeat as it was given
    EXPECT_EQ(values, expected) << closed;
  }
  CklgeoPoly both;
  ASSERT_TRUE(PolygonFromValues({0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, -1, 1, 1, 0, 1, 2, 0, 2, 2, -1}, both));
  const std::vector<double> written = PolygonToValues(both);
  ASSERT_EQ(written.size(), 27u) << "five triples for the outline, four for the hole";
  CklgeoPoly again;
  ASSERT_TRUE(PolygonFromValues(written, again));
  EXPECT_TRUE(CklgeoPoly::IsSameArea(both, again));
}

std::vector<unsigned char> Counts(UInt32 a, UInt32 b, UInt32 c, UInt32 d) {
  std::vector<unsigned char> bytes(16);
  const UInt32 counts[4] = {a, b, c, d};
  std::memcpy(bytes.data(), counts, 16);
  return bytes;
}

// "FTR1"'s counts are checked against "FTR2" before anything is taken.
API_Guid G(UInt32 n) {
  API_Guid g{};
  g.time_low = n;
  return g;
}

TEST(TrussLists, CountsAreCheckedAgainstTheGuids) {
  CFrameTrussLists lists;
  lists[2] = {G(1)};
  // No "FTR2": the lists stay.
  ParseTrussLists(Counts(1, 0, 0, 0).data(), 16, nullptr, 0, lists);
  EXPECT_EQ(lists[2].size(), 1u);
  // A new line's four zero bytes: empty lists.
  const unsigned char zeros[4] = {};
  ParseTrussLists(Counts(0, 0, 0, 0).data(), 16, zeros, 4, lists);
  for (const auto& l : lists) EXPECT_TRUE(l.empty());
  // Counts (1, 0, 0, 2) need 48 bytes; 32 are not enough, and nothing changes.
  lists[0] = {G(7)};
  std::vector<unsigned char> guids(32, 1);
  EXPECT_THROW(ParseTrussLists(Counts(1, 0, 0, 2).data(), 16, guids.data(), 32, lists), std::runtime_error);
  EXPECT_EQ(lists[0].size(), 1u);
  // Counts whose sum would wrap in 32 bits are refused before any list is sized.
  EXPECT_THROW(ParseTrussLists(Counts(0x40000000, 0x40000000, 0x40000000, 0x40000000).data(), 16, guids.data(), 32,
                               lists),
               std::runtime_error);
  EXPECT_THROW(ParseTrussLists(Counts(0, 0, 0, 0).data(), 12, zeros, 4, lists), kl::CAcadException);
  // Written and read back.
  CFrameTrussLists written;
  written[0] = {G(1), G(2)};
  written[3] = {G(3)};
  std::vector<unsigned char> ftr1, ftr2;
  SerializeTrussLists(written, ftr1, ftr2);
  EXPECT_EQ(ftr2.size(), 48u);
  CFrameTrussLists read;
  ParseTrussLists(ftr1.data(), UInt32(ftr1.size()), ftr2.data(), UInt32(ftr2.size()), read);
  EXPECT_EQ(read, written);
}

// A line drawn from (0, 0) along x with the span towards y = 4: the frame starts at
// point 1 and points across to point 3; with the direction points reversed it starts
// at point 3 and points back.
TEST(TrussLineFrame, ReversedDirectionPoints) {
  SPlacementLinePoints p;
  const double xs[4] = {0, 6, 0, 6}, ys[4] = {0, 0, 4, 4}, zs[4] = {2.5, 2.5, 2.7, 2.7};
  std::memcpy(p.x, xs, sizeof xs);
  std::memcpy(p.y, ys, sizeof ys);
  std::memcpy(p.z, zs, sizeof zs);
  p.diry1 = 4;
  const double turn = 3.14159265358979323846 / 2;  // the object turned a quarter
  CFramePlacementLineFrame f = ComputePlacementLineFrame(p, {10, 20}, turn, false, 1.0);
  EXPECT_FALSE(f.reversed);
  EXPECT_NEAR(f.origin.x, 10, 1e-12);
  EXPECT_NEAR(f.origin.y, 20, 1e-12);
  EXPECT_NEAR(f.origin.z, 3.5, 1e-12);
  EXPECT_NEAR(f.along.y, 1, 1e-12);
  EXPECT_NEAR(f.across.x, -0.99875, 1e-5);
  EXPECT_NEAR(f.lengthAlong, 6, 1e-12);
  p.diry0 = 5;  // the span's direction runs from y = 5 down to 4: against point 1 -> 3
  f = ComputePlacementLineFrame(p, {10, 20}, turn, false, 1.0);
  EXPECT_TRUE(f.reversed);
  EXPECT_NEAR(f.origin.x, 6, 1e-12) << "point 3, turned";
  EXPECT_NEAR(f.origin.y, 20, 1e-12);
  EXPECT_NEAR(f.origin.z, 3.7, 1e-12);
  EXPECT_NEAR(f.across.x, 0.99875, 1e-5) << "back towards point 1";
  p.x[1] = p.x[0];
  EXPECT_THROW(ComputePlacementLineFrame(p, {0, 0}, 0, false, 0), std::runtime_error);
}

}  // namespace
