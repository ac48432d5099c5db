// A dimension line as a drawing child: its room and its placing.
#include "Drawings/DimElem.hpp"

#include <gtest/gtest.h>

#include "ACAPI/HostCalls.hpp"
#include "CoreFixture.hpp"

namespace {

struct DimElemChild : coretest::CoreFixture {
  CFrameDimElem Line() {
    CFrameDimElem line;
    line.Init({2, 3}, {0, 2}, 0, XMLItem{});
    return line;
  }
  static std::pair<double, double> Size(const CFrameDimElem& line) {
    double w = -1, h = -1;
    line.GetSize(w, h);
    return {w, h};
  }
};

// No points, no room; otherwise the points and the values beside them, the values a
// text height across the line: 0.1 at scale 1, the record's text size on paper at 1:50.
TEST_F(DimElemChild, ItsRoomIsThePointsAndTheValuesBesideThem) {
  CFrameDimElem line = Line();
  ASSERT_EQ(Host().UserSetDrawingScale(1), NoError);
  EXPECT_EQ(Size(line), std::make_pair(0.0, 0.0));
  line.AddPosition(0);
  line.AddPosition(4);
  auto [w, h] = Size(line);
  EXPECT_NEAR(w, 0.1, 1e-12) << "a vertical line's values stand across it, along x";
  EXPECT_NEAR(h, 4, 1e-12);
  line.textOffsetFactor = -2;
  EXPECT_NEAR(Size(line).first, 0.2, 1e-12) << "the other side, twice as far";

  HostElementRecord defaults{};
  defaults.header.typeID = HostElemType::Dimension;
  ASSERT_EQ(HostElementGetDefaults(&defaults, nullptr), NoError);
  ASSERT_GT(defaults.dimension.textSize, 0);
  ASSERT_EQ(Host().UserSetDrawingScale(50), NoError);
  EXPECT_NEAR(Size(line).first, 2 * 50 * defaults.dimension.textSize * 0.001, 1e-12);
}

// SetPos lays the line through the point; its points go with it.
TEST_F(DimElemChild, SetPosMovesTheLineAndItsPoints) {
  CFrameDimElem line = Line();
  line.AddPosition(1);
  line.AddPosition(3);
  line.SetPos(10, 20, 0, 0, true);
  double x = 0, y = 0;
  line.GetPos(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(10.0, 20.0));
  const API_Guid made = line.CreateElem();
  const SpHost::Element* dim = Host().Db().Find(made);
  ASSERT_NE(dim, nullptr);
  ASSERT_EQ(dim->memo().drafting().dimPoints.size(), 2u);
  EXPECT_NEAR(dim->memo().drafting().dimPoints[0].loc.y, 21, 1e-12);
  EXPECT_NEAR(dim->memo().drafting().dimPoints[1].loc.y, 23, 1e-12);
  EXPECT_NEAR(dim->memo().drafting().dimPoints[1].loc.x, 10, 1e-12);
}

}  // namespace
