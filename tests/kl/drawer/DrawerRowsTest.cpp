// Member centres along an edge, stepping over the elements to avoid.
#include "DrawerTestUtil.hpp"
#include "KlHost/AcadException.hpp"

namespace {

using namespace DrawerTest;
using Drawer = CAcadElemDrawer;

struct RowsTest : Fixture {
  // The edge runs from (10, 5) along +y; across it is -x. u = y - 5, v = 10 - x.
  Drawer::RowFrame Frame(double along) {
    Drawer::RowFrame f;
    f.origin = {10, 5, 1};
    f.axisA = {0, 1, 0};
    f.axisB = {-1, 0, 0};
    f.along = along;
    f.across = 3.0;
    return f;
  }
  // A hatch covering u0..u1 by v0..v1 of the frame.
  API_Guid Obstacle(double u0, double u1, double v0, double v1) {
    return Test().Create(
        SpHost::MakeHatch({{10 - v0, 5 + u0}, {10 - v0, 5 + u1}, {10 - v1, 5 + u1}, {10 - v1, 5 + u0}}, 1));
  }
};

TEST_F(RowsTest, CentresStepOverTheElementsToAvoid) {
  const API_Guid across = Obstacle(1.0, 1.3, 0.0, 3.0);
  const API_Guid outside = Obstacle(6.0, 7.0, 0.0, 3.0);
  const API_Guid enclosing = Obstacle(-1.0, 6.0, -1.0, 4.0);
  struct Case {
    const char* name;
    Int32 mode;
    double along, spacing;
    std::vector<API_Guid> avoid;
    std::vector<double> centres;
  } cases[] = {
      {"fixed spacing", 3, 4.25, 1.0, {}, {0.125, 1.125, 2.125, 3.125, 4.125}},
      {"divided evenly", 1, 4.25, 1.0, {}, {0.125, 1.125, 2.125, 3.125, 4.125}},
      {"divided, uneven rest", 1, 4.25, 1.1, {}, {0.125, 1.125, 2.125, 3.125, 4.125}},
      {"no last member", 2, 4.25, 1.0, {}, {0.125, 1.125, 2.125, 3.125}},
      {"stepping over an obstacle", 3, 4.25, 1.0, {across}, {0.125, 0.875, 1.425, 2.425, 3.425, 4.125}},
      {"obstacles without a corner on the edge", 3, 4.25, 1.0, {outside, enclosing},
       {0.125, 1.125, 2.125, 3.125, 4.125}},
      {"edge shorter than a member", 3, 0.2, 0.9, {}, {0.125}},
      {"no spacing", 1, 4.25, 0.0, {}, {0.125, 4.125}},
  };
  for (const Case& c : cases) {
    std::vector<API_Coord3D> positions{{9, 9, 9}};
    Drawer::CalcRotBoundBox(positions, c.mode, c.avoid, Frame(c.along), 2.0, c.spacing, 0.25);
    ASSERT_EQ(positions.size(), c.centres.size()) << c.name;
    for (size_t i = 0; i < positions.size(); ++i) {
      EXPECT_TRUE(Near(positions[i].x, 10.0) && Near(positions[i].y, 5.0 + c.centres[i], 1e-9))
          << c.name << " #" << i << ": " << positions[i].y - 5.0;
      EXPECT_EQ(positions[i].z, 3.0) << c.name;
    }
  }
}

TEST_F(RowsTest, AnElementWithoutBoundsStopsTheRow) {
  UseScriptedDrawing();  // draws nothing
  const API_Guid obstacle = Obstacle(1.0, 1.3, 0.0, 3.0);
  // Unreadable elements are passed over.
  std::vector<API_Coord3D> positions;
  Drawer::CalcRotBoundBox(positions, 3, {Host().MutableDb().NewGuid()}, Frame(4.25), 0.0, 1.0, 0.25);
  EXPECT_EQ(positions.size(), 5u);
  // One the host fails to read is no element gone: the row is not made without it.
  Host().FailFunction(HostAPI::Slot::ACAPI_Element_Get, APIERR_MEMFULL);
  try {
    Drawer::CalcRotBoundBox(positions, 3, {obstacle}, Frame(4.25), 0.0, 1.0, 0.25);
    FAIL() << "no exception";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_MEMFULL);
    EXPECT_EQ(GS::Guid(e.elemGuid), GS::Guid(obstacle));
  }
  Host().ClearFaults();
  // Readable, but neither drawn nor boxed by the host.
  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_GENERAL);
  try {
    Drawer::CalcRotBoundBox(positions, 3, {obstacle}, Frame(4.25), 0.0, 1.0, 0.25);
    FAIL() << "no exception";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_GENERAL);
    EXPECT_EQ(std::string(e.what()).rfind("CAcadElemDrawer::CalcRotBoundBox: failed to find elements bounding box", 0),
              0u)
        << e.what();
  }
  Host().ClearFaults();
}

}  // namespace
