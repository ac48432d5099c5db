// boards.txt's sheets to buy: a first-fit-decreasing cut on small sets of pieces
// whose count a carpenter sees at a glance.
#include <gtest/gtest.h>

#include <vector>

#include "SpApp/Demo.hpp"

namespace {

TEST(DemoBoards, SheetsToBuyCutPiecesFirstFitDecreasing) {
  const struct {
    const char* name;
    std::vector<spapp::DemoSheetPiece> pieces;
    double width, height;
    int sheets, oversize;
  } cases[] = {
      {"no pieces", {}, 1.2, 2.7, 0, 0},
      {"a sheet without area buys nothing", {{0.5, 0.5}}, 0, 2.7, 0, 0},
      {"two of 0.6 full height share a sheet", {{0.6, 2.672}, {0.6, 2.672}}, 1.2, 2.7, 1, 0},
      {"a piece fits an offcut turned", {{0.9, 2.7}, {1.0, 0.3}}, 1.2, 2.7, 1, 0},
      // A floor deck's rows (sheets of 2.4 x 1.2 laid across): the first row's
      // 1.8225 pieces leave rests of 0.5775 x 1.2 that the last row's 0.1775 strips,
      // cut 1.2 long, fill lengthwise.
      {"deck strips go into the rests of the first row",
       {{1.2, 1.8225}, {1.2, 0.1775}, {1.2, 1.8225}, {1.2, 0.1775}}, 2.4, 1.2, 2, 0},
      {"a piece larger than the sheet takes whole sheets", {{2.5, 2.6}, {0.2, 0.2}}, 1.2, 2.7, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int oversize = -1;
    EXPECT_EQ(spapp::DemoSheetsToBuy(c.pieces, c.width, c.height, oversize), c.sheets);
    EXPECT_EQ(oversize, c.oversize);
    // The order the pieces come in changes nothing.
    const std::vector<spapp::DemoSheetPiece> reversed(c.pieces.rbegin(), c.pieces.rend());
    EXPECT_EQ(spapp::DemoSheetsToBuy(reversed, c.width, c.height, oversize), c.sheets);
  }
}

}  // namespace
