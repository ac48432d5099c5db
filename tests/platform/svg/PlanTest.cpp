// The plan of a story drawn from the elements' plan looks: walls are cut at their
// openings, door swings end where they should, every kind is countable by its class,
// arcs cost a bounded number of chords, output is the same on every run.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "GSRoot/RealMath.hpp"
#include "SpSvg/ModelPlan.hpp"

namespace {

constexpr double kPi = GS::Pi;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Plan {
  SpHost::Model m = SpHost::Model::Fresh();
  API_Guid Add(SpHost::Element e) { return m.Add(e); }
  Int32 Part(Int32 type, const std::u16string& name = u"Part") {
    return m.AddLibPart(SpHost::MakeLibPart(type, name, GS::Guid::Generate(), 1.0, 1.0));
  }
  // A 4 m wall along +x, 0.2 thick, centred on its reference line.
  API_Guid Wall() {
    SpHost::Element w = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5);
    w.rec.wall().offset = -0.1;
    return m.Add(w);
  }
  std::string Svg() { return svg::PlanToSvg(svg::PlanFromModel(m, 0)); }
};

TEST(SvgPlan, WallPiecesEndAtTheJambs) {
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> openings;  // position, width
    size_t pieces;
  } cases[] = {
      {"no opening", {}, 1},
      {"one window", {{2, 1}}, 2},
      {"at the begin", {{0.25, 0.5}}, 1},
      {"overlapping gaps merge", {{1.5, 1}, {2, 1}}, 2},
      {"two apart", {{1, 0.5}, {3, 0.5}}, 3},
  };
  for (const auto& c : cases) {
    Plan p;
    const API_Guid wall = p.Wall();
    const Int32 part = p.Part(HostLibType::Window);
    for (const auto& [at, width] : c.openings)
      p.Add(SpHost::MakeOpening(HostElemType::Window, wall, part, at, width, 1.0, 0.9));
    const std::string doc = p.Svg();
    EXPECT_EQ(Count(doc, "class=\"wall\""), 1u) << c.name;
    EXPECT_EQ(Count(doc, "class=\"wall-part\""), c.pieces) << c.name << "\n" << doc;
    EXPECT_EQ(Count(doc, "class=\"cut\""), c.pieces) << c.name;
    EXPECT_EQ(Count(doc, "class=\"opening window\""), c.openings.size()) << c.name;
  }
  // Window from 1.5 to 2.5: the contours end and start exactly at the jambs.
  Plan p;
  const API_Guid wall = p.Wall();
  p.Add(SpHost::MakeOpening(HostElemType::Window, wall, p.Part(HostLibType::Window), 2, 1, 1.0, 0.9));
  const std::string doc = p.Svg();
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
       "d=\"M 1.4 -0.1 A 0.8 0.8 0 0 0 0.6 -0.9\""},
      {"end hinge, left", true, true, "x1=\"1.4\" y1=\"-0.1\" x2=\"1.4\" y2=\"-0.9\"",
       "d=\"M 1.4 -0.9 A 0.8 0.8 0 0 0 0.6 -0.1\""},
      {"begin hinge, right", false, false, "x1=\"0.6\" y1=\"0.1\" x2=\"0.6\" y2=\"0.9\"",
       "d=\"M 0.6 0.9 A 0.8 0.8 0 0 0 1.4 0.1\""},
  };
  for (const auto& c : cases) {
    Plan p;
    SpHost::Element door = SpHost::MakeOpening(HostElemType::Door, p.Wall(), p.Part(HostLibType::Door), 1.0, 0.8,
                                               2.1, 0.0);
    door.rec.opening().reflected = c.hingeAtEnd ? 1 : 0;
    door.rec.opening().oside = c.opensLeft ? 0 : 1;
    p.Add(door);
    const std::string doc = p.Svg();
    EXPECT_EQ(Count(doc, "class=\"opening door\""), 1u) << c.name;
    EXPECT_EQ(Count(doc, "class=\"swing\""), 1u) << c.name;
    EXPECT_NE(doc.find(c.leaf), std::string::npos) << c.name << "\n" << doc;
    EXPECT_NE(doc.find(c.swing), std::string::npos) << c.name << "\n" << doc;
  }
}

TEST(SvgPlan, EveryKindIsCountableAndOutputIsStable) {
  Plan p;
  const API_Guid wall = p.Wall();
  p.Add(SpHost::MakeOpening(HostElemType::Window, wall, p.Part(HostLibType::Window), 1, 0.6, 1.0, 0.9));
  p.Add(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2));
  p.Add(SpHost::MakeRoof({{-0.5, -0.5}, {4.5, -0.5}, {4.5, 3.5}, {-0.5, 3.5}}, {-0.5, -0.5}, {4.5, -0.5}, 2.5,
                           0.5, 0.3));
  p.Add(SpHost::MakeHatch({{1, 1}, {2, 1}, {2, 2}}, 1));
  const Int32 table = p.Part(HostLibType::Object, u"Table");
  p.Add(SpHost::MakeObject(table, {1, 1}, 0.3, 1.2, 0.8));
  p.Add(SpHost::MakeObject(table, {3, 1}, 0.0, 0.5, 0.5));
  p.Add(SpHost::MakeLine({0, 0}, {1, 1}));
  p.Add(SpHost::MakeArc({2, 2}, 0.5, 0.0, 1.0));
  p.Add(SpHost::MakePolyLine({{0, 0}, {1, 0}, {1, 1}}));
  p.Add(SpHost::MakeText({0, 3}, "Room <1>", 2.5));
  p.Add(SpHost::MakeColumn({5, 5}, 0.3, 0.3, 2.5));
  const std::string doc = p.Svg();
  for (const char* cls : {"wall", "opening window", "slab", "roof", "fill", "line", "arc", "polyline", "text", "column"})
    EXPECT_EQ(Count(doc, std::string("class=\"") + cls + "\""), 1u) << cls << "\n" << doc;
  EXPECT_EQ(Count(doc, "class=\"object\""), 2u);
  EXPECT_NE(doc.find(">Room &lt;1&gt;</text>"), std::string::npos);
  // Layers: areas under walls, walls under drafting, texts last.
  EXPECT_LT(doc.find("class=\"slab\""), doc.find("class=\"wall\""));
  EXPECT_LT(doc.find("class=\"wall\""), doc.find("class=\"line\""));
  EXPECT_LT(doc.find("class=\"line\""), doc.find("class=\"text\""));
  EXPECT_EQ(doc, p.Svg()) << "the same model gives the same bytes";
}

TEST(SvgPlan, ArcsCostBoundedChords) {
  // Angles no arc can have: a slab edge turning 4e7 rad, 1e300 rad and NaN, and an
  // ellipse sweeping 4e7 rad. Each is drawn quickly with a bounded number of points.
  for (double angle : {4e7, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    Plan p;
    SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0.0, 0.2);
    slab.memo().poly.parcs.push_back({1, 2, angle});
    p.Add(slab);
    SpHost::Element ellipse = SpHost::MakeArc({5, 5}, 1.0, 0.0, angle);
    ellipse.rec.arc().ratio = 0.5;
    p.Add(ellipse);
    const auto start = std::chrono::steady_clock::now();
    const std::string doc = p.Svg();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << angle;
    EXPECT_LT(doc.size(), 64u * 1024u) << angle;
    EXPECT_EQ(Count(doc, "class=\"slab\""), 1u) << angle;
  }
  // A real half circle still bulges out of the square, through (1, -1).
  Plan p;
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0.0, 0.2);
  slab.memo().poly.parcs.push_back({1, 2, kPi});
  p.Add(slab);
  EXPECT_NE(p.Svg().find(" 1 1 "), std::string::npos) << "(1, -1) in model coordinates, y flipped";
}

}  // namespace
