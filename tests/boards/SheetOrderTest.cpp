// The sheets to buy: first fit decreasing on small sets of pieces whose best count a
// carpenter sees at a glance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Boards/SheetOrder.hpp"

namespace {

TEST(SheetOrder, PiecesAreCutFirstFitDecreasing) {
  const struct {
    const char* name;
    std::vector<CFrameSheetPiece> pieces;
    int sheets, oversize;
  } cases[] = {
      {"no pieces", {}, 0, 0},
      {"a whole sheet", {{1.2, 2.7}}, 1, 0},
      // Full-height pieces wider than half a sheet leave offcuts no other fits.
      {"three pieces of 0.8 full height", {{0.8, 2.672}, {0.8, 2.672}, {0.8, 2.672}}, 3, 0},
      {"two of 0.6 full height share a sheet", {{0.6, 2.672}, {0.6, 2.672}}, 1, 0},
      {"a strip reuses the offcut beside a wide piece", {{0.3, 2.6}, {0.85, 2.672}}, 1, 0},
      {"a short piece goes above a short one", {{1.2, 1.3}, {1.2, 1.3}}, 1, 0},
      {"a piece laid across fits turned", {{2.4, 0.6}, {2.4, 0.6}}, 1, 0},
      {"a strip ripped beside a shorter piece", {{0.9, 2.0}, {0.3, 2.5}}, 1, 0},
      {"a piece fitting no offcut opens a sheet", {{0.9, 2.0}, {0.4, 1.0}}, 2, 0},
      // A short piece that fits the sheet as laid still goes lengthwise into the
      // strip beside a wide one.
      {"a piece fits an offcut turned", {{0.9, 2.7}, {1.0, 0.3}}, 1, 0},
      {"a piece larger than the sheet takes whole sheets", {{2.5, 2.6}, {0.2, 0.2}}, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CFrameSheetCount count = CountSheets(c.pieces, 1.2, 2.7);
    EXPECT_EQ(count.sheets, c.sheets);
    EXPECT_EQ(count.oversize, c.oversize);
    // The order the pieces come in changes nothing.
    std::vector<CFrameSheetPiece> reversed(c.pieces.rbegin(), c.pieces.rend());
    EXPECT_EQ(CountSheets(reversed, 1.2, 2.7).sheets, c.sheets);
  }
}

TEST(SheetOrder, EveryPieceFitsAndNothingIsCountedTwice) {
  // Never fewer sheets than the area needs, never more than one a piece.
  std::vector<CFrameSheetPiece> pieces;
  double area = 0;
  for (int i = 0; i < 40; ++i) {
    const CFrameSheetPiece p{0.1 + 0.027 * (i % 41), 0.2 + 0.061 * ((i * 7) % 40)};
    pieces.push_back(p);
    area += p.width * p.height;
  }
  const CFrameSheetCount count = CountSheets(pieces, 1.2, 2.7);
  EXPECT_GE(count.sheets, int(std::ceil(area / (1.2 * 2.7))));
  EXPECT_LE(count.sheets, int(pieces.size()));
  EXPECT_NEAR(SheetWastePercent(count, area, 1.2, 2.7), (count.sheets * 3.24 - area) / (count.sheets * 3.24) * 100, 1e-9);
  EXPECT_EQ(SheetWastePercent({}, 1.0, 1.2, 2.7), 0.0);
  EXPECT_EQ(CountSheets(pieces, 0, 2.7).sheets, 0) << "a sheet without area buys nothing";
}

}  // namespace
