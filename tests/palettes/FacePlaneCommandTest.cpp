// The drawing plane from a face of the selected plank, run without the page: the
// face's plane, the selection of that plank alone cleared, and what the user is told
// when nothing fits.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Palettes/FacePlaneCommand.hpp"
#include "SpSystem/MessageBox.hpp"
#include "TimberFixture.hpp"

namespace {

struct FacePlane : coretest::TimberFixture {
  static std::string LastMessage() {
    return SpSystem::MessageBoxLog().empty() ? std::string() : SpSystem::MessageBoxLog().back().text;
  }
};

TEST_F(FacePlane, TheLastSelectedPlanksFaceIsThePlane) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid b = Place(0, {0, 3});
  struct Case {
    int face;
    double a, c;  // |normal x| and normal z of the plane
  };
  for (const Case& c : {Case{0, 0, 1}, Case{4, 1, 0}, Case{5, 1, 0}}) {
    SCOPED_TRACE(c.face);
    Host().UserSelect({a});
    PlaneEq plane{0, 0, 0, 0};
    ASSERT_TRUE(PickPlankFacePlane(Settings().Services(), c.face, plane));
    EXPECT_NEAR(std::fabs(plane.a), c.a, 1e-9);
    EXPECT_NEAR(plane.c, c.c, 1e-9);
    EXPECT_TRUE(Host().Db().selection.empty()) << "the plank alone: its selection goes";
  }
  // Two selected: the last one's face; the selection stays.
  Host().UserSelect({a, b});
  PlaneEq top{0, 0, 0, 0};
  ASSERT_TRUE(PickPlankFacePlane(Settings().Services(), 0, top));
  EXPECT_NEAR(top.c, 1, 1e-9);
  EXPECT_EQ(Host().Db().selection.size(), 2u);
  EXPECT_THROW(PickPlankFacePlane(Settings().Services(), 6, top), std::out_of_range);
}

TEST_F(FacePlane, NothingSelectedOrNoPlankIsTold) {
  const PlaneEq untouched{1, 2, 3, 4};
  PlaneEq plane = untouched;
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(PickPlankFacePlane(Settings().Services(), 0, plane));
  EXPECT_EQ(LastMessage(), "Please select targets with ArchiCAD selection tool");

  Host().UserSelect({Place(chair, {0, 0})});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(PickPlankFacePlane(Settings().Services(), 0, plane));
  EXPECT_EQ(LastMessage(), "Drawing plane can be picked only from slab,roof or Frame-plank.");
  EXPECT_EQ(plane.d, untouched.d);
  EXPECT_EQ(Host().Db().selection.size(), 1u) << "a refused pick keeps the selection";
}

}  // namespace
