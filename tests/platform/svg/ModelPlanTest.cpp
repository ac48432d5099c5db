// Reading the model into a plan: what a story shows, arc edges bulging the right way,
// wall bodies on the right side of their reference line, object sizes from ratios.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SpSvg/ModelPlan.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-9;

TEST(ModelPlan, ShowsLiveElementsOfTheStoryOnly) {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 0);
  m.Add(wall);
  SpHost::Element door = SpHost::MakeOpening(HostElemType::Door, wall.rec.header.guid, 0, 1.0, 0.9, 2.1, 0.0);
  m.Add(door);
  SpHost::Element upper = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 1);
  m.Add(upper);
  SpHost::Element gone = SpHost::MakeLine({0, 0}, {1, 1}, 0);
  m.Add(gone);
  m.MarkDeleted(gone.rec.header.guid);
  SpHost::Element text = SpHost::MakeText({1, 1}, "Hall", 2.5, 0.0, 0);
  m.Add(text);
  // A line of a section's own drawing lies in another database, not on the plan.
  SpHost::Element inSection = SpHost::MakeLine({0, 0}, {2, 2}, 0);
  inSection.database = m.AddDatabase(HostDatabaseType::Section, u"A-A").databaseUnId;
  m.Add(inSection);

  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.walls.size(), 1u);
  EXPECT_EQ(plan.walls[0].id, wall.Guid().ToString());
  ASSERT_EQ(plan.walls[0].openings.size(), 1u);
  EXPECT_EQ(plan.walls[0].openings[0].kind, svg::OpeningKind::Door);
  EXPECT_DOUBLE_EQ(plan.walls[0].openings[0].position, 1.0);
  EXPECT_TRUE(plan.lines.empty()) << "neither a deleted line nor one of a section is drawn";
  ASSERT_EQ(plan.texts.size(), 1u);
  EXPECT_EQ(plan.texts[0].text, "Hall");
  EXPECT_NEAR(plan.texts[0].height, 0.25, kEps) << "2.5 mm on paper at 1:100";
}

TEST(ModelPlan, WallBodySide) {
  const struct {
    const char* name;
    double offset;
    bool flipped;
    double middle;  // of the body, left of the reference line
  } cases[] = {
      {"plain: body left of the line", 0.0, false, 0.1},
      {"offset moves the body", 0.05, false, 0.15},
      {"flipped: body right of the line", 0.0, true, -0.1},
  };
  for (const auto& c : cases) {
    SpHost::Model m = SpHost::Model::Fresh();
    SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 0);
    wall.rec.wall.offset = c.offset;
    wall.rec.wall.flipped = c.flipped ? 1 : 0;
    m.Add(wall);
    const svg::PlanStory plan = svg::PlanFromModel(m, 0);
    ASSERT_EQ(plan.walls.size(), 1u) << c.name;
    EXPECT_NEAR(plan.walls[0].offset, c.middle, kEps) << c.name;
  }
}

TEST(ModelPlan, ArcEdgesBulgeToTheirSide) {
  // A 2 x 2 square whose bottom edge (0,0)->(2,0) is a half circle. A counter-clockwise
  // arc bulges to the right of its direction of travel: here below the chord.
  for (double angle : {kPi, -kPi}) {
    SpHost::Model m = SpHost::Model::Fresh();
    SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0.0, 0.2, 0);
    slab.memo.poly.parcs.push_back({1, 2, angle});
    m.Add(slab);
    const svg::PlanStory plan = svg::PlanFromModel(m, 0);
    ASSERT_EQ(plan.slabs.size(), 1u);
    ASSERT_EQ(plan.slabs[0].contours.size(), 1u);
    const svg::Contour& c = plan.slabs[0].contours[0];
    EXPECT_GT(c.size(), 4u) << "the arc was flattened into points";
    double low = 0.0;
    for (const svg::Point& p : c) {
      const bool corner = std::fabs(p.y - 2.0) < kEps;  // (2,2) and (0,2); the others are the arc's ends
      if (!corner) {
        EXPECT_NEAR(std::hypot(p.x - 1.0, p.y), 1.0, kEps) << "arc points lie on the circle";
      }
      low = std::min(low, p.y);
    }
    // A clockwise half circle bulges up, into the square, so nothing lies below y = 0.
    EXPECT_NEAR(low, angle > 0 ? -1.0 : 0.0, kEps) << "arc angle " << angle;
  }
}

TEST(ModelPlan, ObjectSizeFromRatiosOfThePart) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Bench",
                                                      GS::Guid::Parse("11111111-2222-4333-8444-555555555555"), 2.0, 1.0));
  SpHost::Element fixed = SpHost::MakeObject(part, {1, 1}, 0.0, 1.5, 0.4, 0);
  m.Add(fixed);
  SpHost::Element ratio = SpHost::MakeObject(part, {3, 1}, 0.0, 0.5, 2.0, 0);
  ratio.rec.object.fixedSize = 0;
  m.Add(ratio);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.objects.size(), 2u);
  EXPECT_EQ(plan.objects[0].name, "Bench");
  EXPECT_DOUBLE_EQ(plan.objects[0].sizeA, 1.5);
  EXPECT_DOUBLE_EQ(plan.objects[0].sizeB, 0.4);
  EXPECT_DOUBLE_EQ(plan.objects[1].sizeA, 1.0);
  EXPECT_DOUBLE_EQ(plan.objects[1].sizeB, 2.0);
}

}  // namespace
