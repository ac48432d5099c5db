// The plan of a story: walls are cut at their openings, every element is countable by
// its class, door swings end where they should, output is the same on every run.
#include <gtest/gtest.h>

#include <string>

#include "SpSvg/Plan.hpp"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

svg::PlanWall Wall(std::vector<svg::PlanOpening> openings) {
  svg::PlanWall w;
  w.id = "w";
  w.begin = {0, 0};
  w.end = {4, 0};
  w.thickness = 0.2;
  w.openings = std::move(openings);
  return w;
}

svg::PlanOpening Window(double position, double width) {
  svg::PlanOpening o;
  o.kind = svg::OpeningKind::Window;
  o.position = position;
  o.width = width;
  return o;
}

TEST(SvgPlan, WallPiecesBetweenGaps) {
  const struct {
    const char* name;
    std::vector<svg::PlanOpening> openings;
    size_t pieces;
  } cases[] = {
      {"no opening", {}, 1},
      {"one inside", {Window(2, 1)}, 2},
      {"two apart", {Window(1, 0.5), Window(3, 0.5)}, 3},
      {"overlapping gaps merge", {Window(1.5, 1), Window(2, 1)}, 2},
      {"at the begin", {Window(0.25, 0.5)}, 1},
      {"wider than the wall", {Window(2, 10)}, 0},
  };
  for (const auto& c : cases) {
    svg::PlanStory story;
    story.walls.push_back(Wall(c.openings));
    const std::string doc = svg::PlanToSvg(story);
    EXPECT_EQ(Count(doc, "class=\"wall\""), 1u) << c.name;
    EXPECT_EQ(Count(doc, "class=\"wall-part\""), c.pieces) << c.name << "\n" << doc;
    EXPECT_EQ(Count(doc, "class=\"opening window\""), c.openings.size()) << c.name;
  }
}

TEST(SvgPlan, GapIsEmptyOfWall) {
  // Window from 1.5 to 2.5: the wall pieces end and start exactly at the jambs.
  svg::PlanStory story;
  story.walls.push_back(Wall({Window(2, 1)}));
  const std::string doc = svg::PlanToSvg(story);
  EXPECT_NE(doc.find("d=\"M 0 0.1 L 1.5 0.1 L 1.5 -0.1 L 0 -0.1 Z\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("d=\"M 2.5 0.1 L 4 0.1 L 4 -0.1 L 2.5 -0.1 Z\""), std::string::npos) << doc;
}

TEST(SvgPlan, DoorLeafAndSwingEndAtTheJambs) {
  const struct {
    const char* name;
    bool hingeAtEnd, opensLeft;
    const char* leaf;
    const char* swing;
  } cases[] = {
      // Gap 0.6..1.4 on a wall along +x of thickness 0.2; faces at y = +-0.1.
      {"begin hinge, left", false, true, "x1=\"0.6\" y1=\"-0.1\" x2=\"0.6\" y2=\"-0.9\"",
       "d=\"M 0.6 -0.9 A 0.8 0.8 0 0 1 1.4 -0.1\""},
      {"end hinge, left", true, true, "x1=\"1.4\" y1=\"-0.1\" x2=\"1.4\" y2=\"-0.9\"",
       "d=\"M 1.4 -0.9 A 0.8 0.8 0 0 0 0.6 -0.1\""},
      {"begin hinge, right", false, false, "x1=\"0.6\" y1=\"0.1\" x2=\"0.6\" y2=\"0.9\"",
       "d=\"M 0.6 0.9 A 0.8 0.8 0 0 0 1.4 0.1\""},
  };
  for (const auto& c : cases) {
    svg::PlanOpening door;
    door.kind = svg::OpeningKind::Door;
    door.position = 1.0;
    door.width = 0.8;
    door.hingeAtEnd = c.hingeAtEnd;
    door.opensLeft = c.opensLeft;
    svg::PlanStory story;
    story.walls.push_back(Wall({door}));
    const std::string doc = svg::PlanToSvg(story);
    EXPECT_EQ(Count(doc, "class=\"opening door\""), 1u) << c.name;
    EXPECT_NE(doc.find(c.leaf), std::string::npos) << c.name << "\n" << doc;
    EXPECT_NE(doc.find(c.swing), std::string::npos) << c.name << "\n" << doc;
  }
}

TEST(SvgPlan, EveryKindIsCountableAndOutputIsStable) {
  svg::PlanStory story;
  story.walls.push_back(Wall({Window(1, 0.6)}));
  story.slabs.push_back({"s", {{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}});
  story.roofs.push_back({"r", {{{-0.5, -0.5}, {4.5, -0.5}, {4.5, 3.5}, {-0.5, 3.5}}}});
  story.fills.push_back({"f", {{{1, 1}, {2, 1}, {2, 2}}}});
  story.objects.push_back({"o1", "Table", {1, 1}, 1.2, 0.8, 0.3});
  story.objects.push_back({"o2", "", {3, 1}, 0.5, 0.5, 0.0});
  story.lines.push_back({"l", {0, 0}, {1, 1}});
  story.arcs.push_back({"a", {2, 2}, 0.5, 0.0, 1.0});
  story.polylines.push_back({"p", {{0, 0}, {1, 0}, {1, 1}}, false});
  story.texts.push_back({"t", {0, 3}, "Room <1>", 0.2, 0.0});
  const std::string doc = svg::PlanToSvg(story);
  for (const char* cls : {"wall", "opening window", "slab", "roof", "fill", "line", "arc", "polyline", "text"})
    EXPECT_EQ(Count(doc, std::string("class=\"") + cls + "\""), 1u) << cls << "\n" << doc;
  EXPECT_EQ(Count(doc, "class=\"object\""), 2u);
  EXPECT_NE(doc.find(">Room &lt;1&gt;</text>"), std::string::npos);
  EXPECT_EQ(doc, svg::PlanToSvg(story)) << "the same story gives the same bytes";
}

}  // namespace
